#pragma once

#include "OVDrawableButton.h"
#include "OVLibraryPanel.h"

/** A row of the "Presets & Packs" tree: a preset folder, the packs node, one pack, or one
    of the rows that follow the packs. Types 0 to 4 are OVPresetManager::FolderId values. */
class OVLibraryPanel::BrowserPresetItem : public juce::TreeViewItem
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
            archive while the pack's row is still in the tree; anything else does nothing. A name
            without the pack extension gets it; when that file exists, the dialog asks again
            with the real name, so that its overwrite question is about the real file. */
        static void exportChosen (OVLibraryPanel& panel, const juce::String& packName, const juce::URL& result);

        OVDrawableButton& getExportButton() const noexcept { return *exportButton; }
        OVDrawableButton& getEraseButton() const noexcept { return *eraseButton; }

    private:
        static void chooseExportFile (OVLibraryPanel& panel, const juce::String& packName, const juce::File& proposed);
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
