#pragma once

#include "OVDrawableButton.h"
#include "OVLibraryPanel.h"
#include "ovk/File.h"

/** A row of the "Samples" tree: a sample-library folder kind, with its folder on disk where
    it has one. Types below 0x1000 are OVSampleManager::FolderId values. */
class OVLibraryPanel::BrowserSampleItem : public juce::TreeViewItem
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
