#pragma once

#include "OVDrawableButton.h"
#include "OVManager.h"
#include "OVPresetController.h"
#include "OVTransportController.h"

/** The strip across the top of the editor: logo, transport, presets, undo and redo, and the
    MIDI-learn, settings, info and collapse buttons. The editor listens to the overlay buttons;
    the header acts only on the logo, undo, redo and collapse. */
class OVHeaderPanel : public juce::Component
{
public:
    OVHeaderPanel (OVManager& manager, bool standalone, OVPresetController::StepPresets stepPresets);
    ~OVHeaderPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    OVManager& manager;
    std::unique_ptr<OVDrawableButton> logoButton;
    std::unique_ptr<OVTransportController> transport;
    std::unique_ptr<OVPresetController> presetController;
    std::unique_ptr<OVDrawableButton> undoButton;
    std::unique_ptr<OVDrawableButton> redoButton;
    std::unique_ptr<OVDrawableButton> infoButton;
    std::unique_ptr<OVDrawableButton> settingsButton;
    std::unique_ptr<OVDrawableButton> collapseButton;
    std::unique_ptr<OVDrawableButton> midiButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVHeaderPanel)
};
