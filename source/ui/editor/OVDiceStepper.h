#pragma once

#include "OVManager.h"
#include "OVStepper.h"

/** How many slices a unit's dice changes: one FIXED count, or a MIN/MAX range to draw from,
    of the selected tracks. With "ALL", the Re-arrange and Reverse range is the global one. */
class OVDiceStepper : public juce::Component, private OVManager::Listener, private OVDice::Listener, private OVDiceTrack::Listener
{
public:
    OVDiceStepper (OVManager& manager, OVActionSteps& actionSteps, OVUnitType unit);
    ~OVDiceStepper() override;

    void setRangeMinimum (int value);
    void setRangeMaximum (int value);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const std::unique_ptr<OVStepper> fixedStepper, minStepper, maxStepper;

private:
    void activeTrackChanged (unsigned char track) override;
    void limitsChanged() override;
    void rangeChanged (OVUnitType changedUnit, const juce::Range<int>& newRange) override;
    void fixedModeChanged (unsigned char track, OVUnitType changedUnit, bool fixed) override;
    void fixedSlicesChanged (unsigned char track, OVUnitType changedUnit, int value) override;
    void rangeChanged (unsigned char track, OVUnitType changedUnit, const juce::Range<int>& newRange) override;

    void setFixedCount (int value);
    void showRange (const juce::Range<int>& newRange);
    void setStepperRanges (const juce::Range<int>& limits);
    void showFixedMode (bool fixed);
    bool usesGlobalRange() const noexcept;

    OVManager& manager;
    const OVUnitType unit;
    const bool globalRange;
    int shownTrack = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVDiceStepper)
};
