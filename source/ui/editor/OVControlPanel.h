#pragma once

#include "OVDiceButtonLAF.h"
#include "OVDiceModeSwitch.h"
#include "OVDynamicStepper.h"
#include "OVMappingTarget.h"
#include "OVPlayhead.h"
#include "OVShadow.h"
#include "OVTextButton.h"
#include "OVUnitController.h"
#include "OVUnitSwitch.h"

#include <array>

/** The strip between the header and the sequencer: the global dice controls, playback or
    performance mode, the MIXER and EXPORT buttons, lock mode, disintegration and infinity,
    the six unit controllers with the unit switch, reset-all and the active unit's bar. It keeps
    no model state: every control writes the model and follows it through its listeners. */
class OVControlPanel : public juce::Component, public OVMappingTarget::Source, private OVManager::Listener, private OVPlayhead::Listener, private OVDice::Listener, private OVDiceTrack::Listener
{
public:
    explicit OVControlPanel (OVManager& manager);
    ~OVControlPanel() override;

    /** The MIDI-mappable controls on show, in the panel's coordinates. */
    std::vector<OVMappingTarget> getMappingTargets() const override;

    /** The control that shows the parameter, whichever unit is active; null when none does.
        Reads only children that live as long as the panel, so any thread may ask while the
        panel exists. */
    juce::Component* getControlForParameter (juce::uint16 parameterId) const noexcept override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    OVManager& manager;
    OVPlayhead& playhead;
    OVSequencer& sequencer;
    OVDice& dice;

private:
    OVActionSteps actionSteps;
    OVUnitType activeUnit;
    OVDiceButtonLAF diceButtonLookAndFeel;

public:
    const std::unique_ptr<OVSwitch> modeSwitch;
    const std::unique_ptr<OVDrawableButton> mixerButton;
    const std::unique_ptr<OVTextButton> lockButton;
    const std::unique_ptr<OVDrawableButton> lockResetButton;
    std::array<std::unique_ptr<OVUnitController>, 6> unitControllers;
    const std::unique_ptr<OVUnitSwitch> unitSwitch;
    std::array<std::unique_ptr<OVShadow>, 2> diceModeShadows;
    const std::unique_ptr<OVDiceModeSwitch> diceModeSwitch;
    const std::unique_ptr<OVShadow> diceShadow;
    const std::unique_ptr<OVDrawableButton> diceButton;
    const std::unique_ptr<OVShadow> momentaryShadow;
    const std::unique_ptr<OVDrawableButton> momentaryButton;
    const std::unique_ptr<OVDrawableButton> disintegrationButton;
    const std::unique_ptr<OVDynamicStepper> disintegrationStepper;
    const std::unique_ptr<OVDrawableButton> infinityButton;
    const std::unique_ptr<OVDynamicStepper> infinityStepper;
    const std::unique_ptr<OVTextButton> exportButton;
    const std::unique_ptr<OVDrawableButton> resetAllButton;
    std::array<std::unique_ptr<juce::Component>, 6> unitBars;

private:
    void activeUnitChanged (OVUnitType unit) override;
    void activeTrackChanged (unsigned char track) override;
    void performModeChanged (bool on) override;
    void playingChanged (bool playing) override;
    void diceModeChanged (OVDiceMode mode) override;
    void infinityChanged (bool on) override;
    void infinityCounterChanged (unsigned char counter) override;
    void disintegrationChanged (bool on) override;
    void disintegrationCounterChanged (unsigned char counter) override;
    void lockModeChanged (bool on) override;
    void infinityChanged (unsigned char track, bool on) override;
    void infinityCounterChanged (unsigned char track, unsigned char counter) override;

    void clearLocks();
    void blinkCascade();
    void setInfinity();
    void setInfinityCounter (int counter);
    void copyDiceActive (int from, const juce::MouseEvent& e);
    void refreshInfinity (bool onUnitChange);
    void showCountdowns();
    void showInfinityOfTrack (int track);
    bool tracksFollowInfinity (int track) const noexcept;

    template <typename Bar>
    const Bar* barOf (OVUnitType unit) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVControlPanel)
};
