#pragma once

#include "OVManager.h"
#include "OVMappingTarget.h"
#include "OVPerformanceKeyboard.h"
#include "OVTextButton.h"

#include <vector>

/** The performance strip: the keyboard across the whole panel and the ten buttons over its header
    strip that switch the performance settings. The buttons follow the model, so changes made by
    MIDI or a loaded state show. None of its actions is an undo step. */
class OVBottomPanel : public juce::Component, public OVSequencer::Listener, public OVPerformanceManager::Listener
{
public:
    explicit OVBottomPanel (OVManager& manager);
    ~OVBottomPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::vector<OVMappingTarget> getMappingTargets() const;

    /** The button of a mappable parameter, the one its target's area is taken from; null for
        others. Reads only the buttons, which are fixed from construction. */
    juce::Button* getControlForParameter (uint16_t parameterId) const;

    void cueModeFxChanged (bool on) override;
    void snapshotActionChanged (OVSnapshotAction action) override;
    void holdCueChanged (bool on) override;
    void holdSoloChanged (bool on) override;
    void holdSnapshotChanged (bool on) override;
    void quantModeChanged (bool on) override;

    OVManager& manager;
    OVSequencer* const sequencer;
    OVPerformanceManager* const performanceManager;
    std::unique_ptr<OVPerformanceKeyboard> keyboard;
    std::unique_ptr<OVTextButton> fxButton;
    std::unique_ptr<OVTextButton> holdCueButton;
    std::unique_ptr<OVTextButton> holdSoloButton;
    std::unique_ptr<OVTextButton> generateButton;
    std::unique_ptr<OVTextButton> moveButton;
    std::unique_ptr<OVTextButton> lockButton;
    std::unique_ptr<OVTextButton> clearButton;
    std::unique_ptr<OVTextButton> clearAllButton;
    std::unique_ptr<OVTextButton> holdSnapshotButton;
    std::unique_ptr<OVTextButton> quantButton;

private:
    std::unique_ptr<OVTextButton> makeButton (const char* text, bool toggles, bool initialState);
    void setActionButton (OVTextButton& button, OVSnapshotAction action);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVBottomPanel)
};
