#pragma once

#include "OVUnitBar.h"

/** The Density unit's bar: its dice settings and the SLICE stepper, how many slices the
    Density dice treats; the amount shares Re-arrange's limits. */
class OVDensityBar : public OVUnitBar, private OVDice::Listener
{
public:
    OVDensityBar (OVManager& manager, OVActionSteps& actionSteps);
    ~OVDensityBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const std::unique_ptr<OVStepper> sliceStepper;

private:
    void activeTrackChanged (unsigned char track) override;
    void sliceAmountChanged (unsigned char track, unsigned char amount) override;
    void limitsChanged() override;

    void setSliceAmount (int amount);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVDensityBar)
};
