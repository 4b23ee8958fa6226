#pragma once

#include "OVDrawableButton.h"
#include "OVManager.h"
#include "OVPresetTagComboLAF.h"
#include "OVTextButton.h"

#include <array>

/** The "Save New Preset" form: a name, three genre tags and SAVE. It starts from the loaded
    preset, refuses factory names, asks before it overwrites a user preset or a preset inside a
    pack, and saves through the preset library. Its owner places it, shows it and sets onSaved
    (which refreshes the owner's list and closes the form). Message thread only. */
class OVSavePresetPanel : public juce::Component
{
public:
    /** After a successful save. */
    std::function<void()> onSaved;

    explicit OVSavePresetPanel (OVManager& manager);
    ~OVSavePresetPanel() override;

    /** Fills the form from the loaded preset; a factory preset's name gets " (edit)". */
    void prefill();

    /** SAVE, or Return in the name field. */
    void trySave();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextEditor& getNameEditor() const { return *nameEditor; }
    juce::ComboBox& getTagCombo (int k) const { return *tagCombos[(size_t) k]; }
    OVTextButton& getSaveButton() const { return *saveButton; }
    OVDrawableButton& getCloseButton() const { return *closeButton; }

private:
    void savePreset (const juce::String& presetId);
    void popup (OVPopupType type, const juce::String& text, std::function<void (int)> callback = nullptr);
    void focusName();

    OVManager& manager;
    OVPresetManager* presetManager;
    OVPresetTagComboLAF comboLAF { 0 };
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::array<std::unique_ptr<juce::ComboBox>, 3> tagCombos;
    std::unique_ptr<OVTextButton> saveButton;
    std::unique_ptr<OVDrawableButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVSavePresetPanel)
};
