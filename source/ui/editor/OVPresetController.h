#pragma once

#include "OVDrawableButton.h"
#include "OVManager.h"
#include "OVTextButton.h"

#include <functional>

/** The header's preset strip: the loaded preset's name, arrows that step through the library's
    preset list, and Load and Save, which the editor's overlay state machine listens to. */
class OVPresetController : public juce::Component
{
public:
    /** Steps the library's preset list by +1 or -1; the editor supplies it from the list. */
    using StepPresets = std::function<void (int)>;

    /** Shows the loaded preset; its toggle state is the library's, set by the editor. */
    class PresetButton : public juce::TextButton, public OVPresetManager::Listener
    {
    public:
        explicit PresetButton (OVPresetManager& presetManager);
        ~PresetButton() override;

        void showPreset (const juce::String& presetId);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        void loadedPresetChanged (juce::String presetId) override;
        void previewPresetChanged (juce::String presetId) override;

    private:
        OVPresetManager& presetManager;
    };

    OVPresetController (OVManager& manager, StepPresets stepPresets);
    ~OVPresetController() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    OVManager& manager;
    OVPresetManager* const presetManager;
    std::unique_ptr<PresetButton> presetButton;
    std::unique_ptr<OVDrawableButton> previousButton;
    std::unique_ptr<OVDrawableButton> nextButton;
    std::unique_ptr<OVTextButton> loadButton;
    std::unique_ptr<OVTextButton> saveButton;

private:
    const StepPresets stepPresets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVPresetController)
};
