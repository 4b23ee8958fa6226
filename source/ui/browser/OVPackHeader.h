#pragma once

#include "OVDrawableButton.h"
#include "OVLibraryPanel.h"

#include <optional>

/** The strip above the preset list while a pack is the folder: the pack's picture, name,
    author and description, each editable in place; it also creates a new pack. */
class OVLibraryPanel::PackHeader : public juce::Component, private OVPresetManager::Listener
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
