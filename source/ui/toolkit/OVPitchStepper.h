#pragma once

#include "OVManager.h"
#include "OVStepper.h"

/** The semitone control of the selected track, or of all six while the active track is "ALL":
    -12 to +12, dragged up and down or typed, each change one undo step. The panel keeps its
    value current; the writes notify nobody, so the stepper keeps its own value meanwhile.
*/
class OVPitchStepper : public OVStepper
{
public:
    OVPitchStepper (OVManager& manager, OVActionSteps& actionSteps);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVPitchStepper)
};
