#pragma once

#include "OVDiceStepper.h"
#include "OVSwitch.h"

/** The dice settings of one unit along the bottom of the control panel: FIXED or VARIABLE and
    the dice stepper; the Sequencer's bar has the complexity switch only and wires it itself. */
class OVUnitBar : public juce::Component, protected OVManager::Listener, protected OVDiceTrack::Listener
{
public:
    OVUnitBar (OVManager& manager, OVActionSteps& actionSteps, OVUnitType unit);
    ~OVUnitBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    OVManager& manager;
    const OVUnitType unit;
    const std::unique_ptr<OVSwitch> barSwitch;
    const std::unique_ptr<OVDiceStepper> diceStepper;

protected:
    void activeTrackChanged (unsigned char track) override;
    void fixedModeChanged (unsigned char track, OVUnitType changedUnit, bool fixed) override;

    /** Splits area between the switch (a third) and the stepper. */
    void placeInArea (juce::Rectangle<int> newArea);

    int shownTrack = 0;
    juce::Rectangle<int> area;

private:
    void setFixedMode (unsigned char option);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVUnitBar)
};
