#pragma once

#include "OVActionSteps.h"
#include "OVDefaultLAF.h"
#include "OVDrawableButton.h"
#include "OVManager.h"
#include "OVPresetList.h"
#include "OVPresetTagComboLAF.h"
#include "OVSampleList.h"
#include "OVSavePresetPanel.h"
#include "OVSearchBox.h"

/** The library overlay: the concertina of the preset and sample trees, the list of the chosen
    folder, the six sample lanes with "Randomize All", and the search, genre and close controls
    along the top. It is the drag container of every drag that starts inside it. */
class OVLibraryPanel : public juce::Component, public juce::DragAndDropContainer, private OVManager::Listener, private OVPresetManager::Listener, private OVSampleManager::Listener, private juce::Timer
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

    /** The trees' rows, the pack header and the lanes; each has a header of its own named after
        it (OVBrowserPresetItem.h, OVBrowserSampleItem.h, OVPackHeader.h, OVSampleLane.h). */
    class BrowserPresetItem;
    class BrowserSampleItem;
    class PackHeader;
    class SampleLane;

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

    OVDrawableButton& getCloseButton() const noexcept { return *closeButton; }
    OVPresetList& getPresetList() const noexcept { return *presetList; }
    OVSampleList& getSampleList() const noexcept { return *sampleList; }
    SampleLane& getLane (int track) const noexcept { return *lanes[(size_t) track]; }
    juce::Button& getRandomizeButton() const noexcept { return *randomizeButton; }
    juce::ComboBox& getGenreCombo() const noexcept { return *genreCombo; }
    OVSearchBox& getSearchBox() const noexcept { return *searchBox; }

    juce::TreeView& getPresetsTree() const noexcept { return *presetsTree; }
    juce::TreeView& getSamplesTree() const noexcept { return *samplesTree; }
    BrowserPresetItem& getPacksItem() const noexcept { return *packsItem; }
    PackHeader& getPackHeader() const noexcept { return *packHeader; }

    /** The row of the pack at index under the Packs node; null when that row is not a pack's,
        as when the packs changed and the rows were not rebuilt yet. */
    BrowserPresetItem* findPackItem (int index) const;

    /** The pack index of the row named packName, -1 once that row has gone. Pack names are unique,
        and a row's component may be recreated while a dialog about it is open. */
    int16_t findPackIndex (const juce::String& packName) const;

    /** Asks for a folder and adds it to the sample library's custom folders. */
    void addDirectory();

    /** The folder chooser's answer: nothing when cancelled, a local folder is added, anything
        else is refused with a popup. */
    void directoryChosen (const juce::URL& result);
    const juce::File& getLastSampleFolder() const noexcept { return lastSampleFolder; }

    /** Asks for a pack archive and imports it into the preset and sample libraries. */
    void importPack();

    /** Imports the archive a chooser returned; a cancelled, non-local or missing result does nothing. */
    void importChosenPack (const juce::URL& result);

    /** Shows the save-preset form over the lists, filled from the loaded preset, or hides it. */
    void showSavePresetPanel (bool show);
    bool isSavePresetPanelShowing() const noexcept { return savePresetPanel->isVisible(); }
    OVSavePresetPanel& getSavePresetPanel() const noexcept { return *savePresetPanel; }

    /** Gives every track that is neither sample-locked nor empty another sample of its folder,
        as one undo step, and flashes the lanes it changed one after the other. */
    void randomizeAll();

private:
    void activeTrackChanged (unsigned char) override;
    void presetFolderChanged() override;
    void packsChanged() override;
    void sampleFolderChanged() override;
    void directoriesChanged() override;

    /** Shows or hides the pack header above the preset list, laying the lists out again. */
    void showPackHeader (bool show);

    /** Selects the preset tree's row of the browser's folder, quietly, keeping other selections. */
    void reselectPresetFolder();

    void timerCallback() override;
    void searchChanged (const juce::String& text);
    void genreChanged();

    OVManager& manager;
    OVPresetManager* const presetManager;
    OVSampleManager* const sampleManager;
    OVActionSteps actionSteps;
    BrowserHeader presetsHeader { false };
    BrowserHeader samplesHeader { true };
    std::unique_ptr<BrowserPresetItem> presetRoot;
    std::unique_ptr<BrowserSampleItem> sampleRoot;
    OVTrackButtonLAF trackButtonLAF;
    OVPresetTagComboLAF genreComboLAF { 1 };
    std::unique_ptr<OVDrawableButton> closeButton;
    std::unique_ptr<juce::TreeView> presetsTree, samplesTree;
    std::unique_ptr<juce::ConcertinaPanel> concertina;
    std::unique_ptr<OVPresetList> presetList;
    std::unique_ptr<PackHeader> packHeader;
    std::unique_ptr<OVSampleList> sampleList;
    std::unique_ptr<OVSavePresetPanel> savePresetPanel;
    std::unique_ptr<RandomizeButton> randomizeButton;
    std::array<std::unique_ptr<SampleLane>, 6> lanes;
    std::unique_ptr<OVSearchBox> searchBox;
    std::unique_ptr<juce::ComboBox> genreCombo;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::File lastImageFolder, lastExportFolder, lastSampleFolder;
    BrowserPresetItem* packsItem = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVLibraryPanel)
};
