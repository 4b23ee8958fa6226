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
#include "ovk/File.h"

#include <optional>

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

    /** A row of the "Presets & Packs" tree: a preset folder, the packs node, one pack, or one
        of the rows that follow the packs. Types 0 to 4 are OVPresetManager::FolderId values. */
    class BrowserPresetItem : public juce::TreeViewItem
    {
    public:
        enum Type : uint16_t
        {
            packType = 4,
            rootType = 16,
            packsType = 17,
            newPackType = 18,
            importType = 19,
            browseType = 20
        };

        BrowserPresetItem (OVLibraryPanel* panel, uint16_t type, const juce::String& name, const juce::Drawable* icon, bool hasChildren);

        bool mightContainSubItems() override { return hasChildren; }
        bool canBeSelected() const override;
        int getItemHeight() const override;
        std::unique_ptr<juce::Component> createItemComponent() override;
        void itemSelectionChanged (bool isNowSelected) override;
        void paintItem (juce::Graphics& g, int width, int height) override;

        /** The row's text as painted: names of 32 characters or more end in "..". */
        juce::String getShownText() const;

        /** The row of one pack: its export and remove buttons, and the drop target of preset rows. */
        class PackComponent : public juce::Component, public juce::DragAndDropTarget
        {
        public:
            explicit PackComponent (BrowserPresetItem* item);

            void resized() override;
            void mouseDown (const juce::MouseEvent& e) override;
            bool isInterestedInDragSource (const SourceDetails& details) override;
            void itemDragEnter (const SourceDetails& details) override;
            void itemDragExit (const SourceDetails& details) override;
            void itemDropped (const SourceDetails& details) override;

            /** The export dialog's answer for the pack named packName: a local file receives its
                archive while the pack's row is still in the tree; anything else does nothing. */
            static void exportChosen (OVLibraryPanel& panel, const juce::String& packName, const juce::URL& result);

            OVDrawableButton& getEraseButton() const noexcept { return *eraseButton; }

        private:
            void chooseExportFile();
            void askToRemove();

            BrowserPresetItem* const item;
            OVPresetManager* const presetManager;
            std::unique_ptr<OVDrawableButton> exportButton, eraseButton;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackComponent)
        };

        class ImportButton : public juce::Button
        {
        public:
            explicit ImportButton (OVLibraryPanel* panel);
            void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        private:
            OVLibraryPanel* const panel;
        };

        class BrowsePacks : public juce::Button
        {
        public:
            explicit BrowsePacks (OVLibraryPanel* panel);
            void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        private:
            OVLibraryPanel* const panel;
        };

        OVLibraryPanel* const panel;
        const uint16_t type;
        const juce::String name;
        const juce::Drawable* const icon;
        const bool hasChildren;
        bool dragHover = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPresetItem)
    };

    /** A row of the "Samples" tree: a sample-library folder kind, with its folder on disk where
        it has one. Types below 0x1000 are OVSampleManager::FolderId values. */
    class BrowserSampleItem : public juce::TreeViewItem
    {
    public:
        enum Type : uint16_t
        {
            directoryType = 6,
            rootType = 0x1000,
            addDirectoryType = 0x1001
        };

        BrowserSampleItem (OVLibraryPanel* panel, uint16_t type, int8_t depth, const ovk::File& folder, const juce::String& name, const juce::Drawable* icon);

        juce::String getUniqueName() const override { return name; }
        bool mightContainSubItems() override { return hasSubFolders; }
        bool canBeSelected() const override { return type != addDirectoryType; }
        int getItemHeight() const override;
        std::unique_ptr<juce::Component> createItemComponent() override;
        void itemClicked (const juce::MouseEvent& e) override;
        void itemOpennessChanged (bool isNowOpen) override;
        void itemSelectionChanged (bool isNowSelected) override;
        void paintItem (juce::Graphics& g, int width, int height) override;

        /** The row's text: the name, or its start and end around ".." when it is long. */
        juce::String getDisplayName() const;

        /** A custom folder's row: its remove button. */
        class DirectoryComponent : public juce::Component
        {
        public:
            explicit DirectoryComponent (BrowserSampleItem* item);
            void resized() override;
            juce::Button& getEraseButton() const noexcept { return *eraseButton; }

        private:
            BrowserSampleItem* const item;
            OVSampleManager* const sampleManager;
            std::unique_ptr<OVDrawableButton> eraseButton;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectoryComponent)
        };

        /** The exported loops' row: its clear button. */
        class ExportedComponent : public juce::Component
        {
        public:
            explicit ExportedComponent (BrowserSampleItem* item);
            void resized() override;
            void mouseDown (const juce::MouseEvent& e) override;
            juce::Button& getEraseButton() const noexcept { return *eraseButton; }

        private:
            BrowserSampleItem* const item;
            OVSampleManager* const sampleManager;
            std::unique_ptr<OVDrawableButton> eraseButton;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportedComponent)
        };

        class AddDirectoryButton : public juce::Button
        {
        public:
            explicit AddDirectoryButton (OVLibraryPanel* panel);
            void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        private:
            OVLibraryPanel* const panel;
        };

        const ovk::File folder;
        const uint16_t type;
        OVLibraryPanel* const panel;
        const int8_t depth;
        const juce::String name;
        const juce::Drawable* const icon;
        const bool hasSubFolders;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserSampleItem)
    };

    /** The strip above the preset list while a pack is the folder: the pack's picture, name,
        author and description, each editable in place; it also creates a new pack. */
    class PackHeader : public juce::Component, private OVPresetManager::Listener
    {
    public:
        explicit PackHeader (OVLibraryPanel* panel);
        ~PackHeader() override;

        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent& e) override;

        /** Fills the form from the browser's pack, or empties it for a new pack, once an open
            editor is committed or, when the browser has left the pack it edits, closed. */
        void presetFolderChanged() override;

        /** Commits every open editor as Return does while the browser still shows the pack they
            were opened for, and closes them unchanged otherwise. The panel calls it before a row
            changes the browser's folder, as the editors' setters act on the browser's pack. */
        void commitOpenEditors();

        /** Shows the add-image button exactly when there is no image, the remove one otherwise. */
        void updateImageButtons();

        /** The image chooser's answer: an existing file becomes the image of the pack the header
            edits; anything else (nothing chosen, a folder, a missing file, a web address) is ignored. */
        void imageChosen (const juce::URL& result);

        /** The pack image, blurred, behind the header's content. */
        class BackgroundImage : public juce::ImageComponent
        {
        public:
            BackgroundImage();
            void paint (juce::Graphics& g) override;

        private:
            juce::Image blurred;
        };

        juce::ImageComponent& getPackImage() const noexcept { return *packImage; }
        OVDrawableButton& getAddImageButton() const noexcept { return *addImageButton; }
        OVDrawableButton& getRemoveImageButton() const noexcept { return *removeImageButton; }
        OVDrawableButton& getNameEditButton() const noexcept { return *nameEditButton; }
        OVDrawableButton& getAuthorEditButton() const noexcept { return *authorEditButton; }
        OVDrawableButton& getDescriptionEditButton() const noexcept { return *descriptionEditButton; }
        juce::TextEditor& getNameEditor() const noexcept { return *nameEditor; }
        juce::TextEditor& getAuthorEditor() const noexcept { return *authorEditor; }
        juce::TextEditor& getDescriptionEditor() const noexcept { return *descriptionEditor; }

    private:
        void packImageChanged (int16_t packIndex) override;

        /** The browser's pack, or nullptr while the header edits a new pack. */
        OVPresetManager::Pack* getCurrentPack() const;
        OVPresetManager::PackImage* getImageTarget() const;

        /** The name of the pack the form edits, empty for a new pack, nothing outside the packs. */
        std::optional<juce::String> getFormTarget() const;
        void showImage (const juce::Image& image);
        void commitEditor (juce::TextEditor& editor);
        void revertEditor (juce::TextEditor& editor);
        void createOrRename();
        void rebuildPackRows();
        void chooseImage();

        OVLibraryPanel* const panel;
        OVPresetManager* const presetManager;
        std::unique_ptr<BackgroundImage> backgroundImage;
        std::unique_ptr<juce::ImageComponent> packImage;
        std::unique_ptr<OVDrawableButton> addImageButton, removeImageButton;
        std::unique_ptr<OVDrawableButton> nameEditButton, authorEditButton, descriptionEditButton;
        std::unique_ptr<juce::TextEditor> nameEditor, authorEditor, descriptionEditor;
        std::optional<juce::String> editedPack;
        int labelHeight = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackHeader)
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

    juce::TreeView& getPresetsTree() const noexcept { return *presetsTree; }
    juce::TreeView& getSamplesTree() const noexcept { return *samplesTree; }
    BrowserPresetItem& getPacksItem() const noexcept { return *packsItem; }
    PackHeader& getPackHeader() const noexcept { return *packHeader; }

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
    BrowserPresetItem presetRoot { this, BrowserPresetItem::rootType, {}, nullptr, true };
    BrowserSampleItem sampleRoot { this, BrowserSampleItem::rootType, -1, ovk::File (juce::File()), "Samples", nullptr };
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
