#pragma once

#include "OVActionSteps.h"
#include "OVDefaultLAF.h"
#include "OVDrawableButton.h"
#include "OVManager.h"
#include "OVPresetList.h"
#include "OVPresetTagComboLAF.h"
#include "OVSampleButton.h"
#include "OVSampleList.h"
#include "OVSavePresetPanel.h"
#include "OVSearchBox.h"
#include "OVTextButton.h"

/** The library overlay: the concertina of the preset and sample trees, the list of the chosen
    folder, the six sample lanes with "Randomize All", and the search, genre and close controls
    along the top. It is the drag container of every drag that starts inside it. */
class OVLibraryPanel : public juce::Component, public juce::DragAndDropContainer, private OVManager::Listener, private juce::Timer
{
public:
    explicit OVLibraryPanel (OVManager& manager);
    ~OVLibraryPanel() override;

    /** Re-reads both libraries and shows the preset or the sample browser. */
    void reloadLibrary (bool showSamples);

    /** Switches between the browsers; does nothing when the requested one already shows. */
    void showBrowser (bool samples, bool expandTree);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The header of one of the concertina's trees; the panel sets its toggle state. */
    class BrowserHeader : public juce::Button
    {
    public:
        explicit BrowserHeader (bool isSamples);
        std::function<void()> onDoubleClick;
        const bool isSamples;

        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    class RandomizeButton : public juce::Button
    {
    public:
        RandomizeButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    /** The lanes' track buttons: lit while the track sounds, in the lane colour while held. */
    class OVTrackButtonLAF : public OVDefaultLAF
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour, bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    };

    /** One track's drop target and control strip. */
    class SampleLane : public juce::Component, public juce::DragAndDropTarget, public juce::FileDragAndDropTarget, private OVAudioFile::Listener, private OVTrack::Listener, private OVDiceTrack::Listener
    {
    public:
        SampleLane (unsigned char track, OVLibraryPanel* panel);
        ~SampleLane() override;

        /** Flashes the dice, fading out over 450 ms. */
        void blink();

        /** Lights the track button while the track sounds. */
        void showSounding (bool sounding);

        bool isDropHighlighted() const noexcept { return dropHighlight; }

        void paint (juce::Graphics& g) override;
        void resized() override;

        bool isInterestedInDragSource (const SourceDetails& details) override;
        void itemDragEnter (const SourceDetails& details) override;
        void itemDragExit (const SourceDetails& details) override;
        void itemDropped (const SourceDetails& details) override;

        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        void fileDragEnter (const juce::StringArray& files, int x, int y) override;
        void fileDragExit (const juce::StringArray& files) override;
        void filesDropped (const juce::StringArray& files, int x, int y) override;

    private:
        class BlinkImage : public juce::Component
        {
        public:
            void paint (juce::Graphics& g) override;
        };

        static bool isPresetDrag (const SourceDetails& details);
        void highlightForDrag (const SourceDetails& details, bool on);
        void highlightForFiles (const juce::StringArray& files, bool on);
        void inEditStep (const std::function<void()>& edit);
        void chooseFile();

        void audioFileChanged() override;
        void soloChanged (unsigned char, bool solo) override;
        void muteChanged (unsigned char, bool mute) override;
        void sampleLockedChanged (unsigned char, bool locked) override;

        const unsigned char track;
        bool dropHighlight = false;
        OVLibraryPanel* const panel;
        OVManager& manager;
        OVTrack* const trackObject;
        OVAudioFile* const audioFile;
        std::unique_ptr<juce::TextButton> sLTrack;
        std::unique_ptr<OVTextButton> sLSolo, sLMute;
        std::unique_ptr<OVDrawableButton> sLDice, sLLock, sLClear;
        std::unique_ptr<OVSampleButton> sLSample;
        BlinkImage blinkImage;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLane)
    };

    OVDrawableButton& getCloseButton() const noexcept { return *closeButton; }
    OVPresetList& getPresetList() const noexcept { return *presetList; }
    OVSampleList& getSampleList() const noexcept { return *sampleList; }
    SampleLane& getLane (int track) const noexcept { return *lanes[(size_t) track]; }
    juce::Button& getRandomizeButton() const noexcept { return *randomizeButton; }
    juce::ComboBox& getGenreCombo() const noexcept { return *genreCombo; }
    OVSearchBox& getSearchBox() const noexcept { return *searchBox; }

    /** The trees' places in the concertina; their items come with the tree views. */
    juce::TreeView& getPresetsTree() const noexcept { return *presetsTree; }
    juce::TreeView& getSamplesTree() const noexcept { return *samplesTree; }

    /** Shows the save-preset form over the lists, filled from the loaded preset, or hides it. */
    void showSavePresetPanel (bool show);
    bool isSavePresetPanelShowing() const noexcept { return savePresetPanel->isVisible(); }
    OVSavePresetPanel& getSavePresetPanel() const noexcept { return *savePresetPanel; }

    /** Gives every track that is neither sample-locked nor empty another sample of its folder,
        as one undo step, and flashes the lanes it changed one after the other. */
    void randomizeAll();

private:
    void activeTrackChanged (unsigned char) override;
    void timerCallback() override;
    void searchChanged (const juce::String& text);
    void genreChanged();

    OVManager& manager;
    OVPresetManager* const presetManager;
    OVSampleManager* const sampleManager;
    OVActionSteps actionSteps;
    BrowserHeader presetsHeader { false };
    BrowserHeader samplesHeader { true };
    OVTrackButtonLAF trackButtonLAF;
    OVPresetTagComboLAF genreComboLAF { 1 };
    std::unique_ptr<OVDrawableButton> closeButton;
    std::unique_ptr<juce::TreeView> presetsTree, samplesTree;
    std::unique_ptr<juce::ConcertinaPanel> concertina;
    std::unique_ptr<OVPresetList> presetList;
    std::unique_ptr<OVSampleList> sampleList;
    std::unique_ptr<OVSavePresetPanel> savePresetPanel;
    std::unique_ptr<RandomizeButton> randomizeButton;
    std::array<std::unique_ptr<SampleLane>, 6> lanes;
    std::unique_ptr<OVSearchBox> searchBox;
    std::unique_ptr<juce::ComboBox> genreCombo;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::File lastSampleFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVLibraryPanel)
};
