#pragma once

#include "OVDrawableButton.h"
#include "OVManager.h"
#include "OVPresetTagComboLAF.h"
#include "OVTextButton.h"

#include <array>

class OVPresetList;

/** The "Save New Preset" form: a name, three genre tags and SAVE. It starts from the loaded
    preset, refuses factory names, asks before it overwrites a user preset or a preset inside a
    pack, saves through the preset library and refreshes the library's preset list. Its owner
    places it, shows it and sets onSaved (which closes the form). Message thread only. */
class OVSavePresetPanel : public juce::Component
{
public:
    /** After a successful save, once the preset list shows the saved preset. */
    std::function<void()> onSaved;

    /** presetList, if not null, is refreshed after each save; it must outlive the form. */
    OVSavePresetPanel (OVManager& manager, OVPresetList* presetList);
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
    OVPresetList* const presetList;
    OVPresetTagComboLAF comboLAF { 0 };
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::array<std::unique_ptr<juce::ComboBox>, 3> tagCombos;
    std::unique_ptr<OVTextButton> saveButton;
    std::unique_ptr<OVDrawableButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVSavePresetPanel)
};
