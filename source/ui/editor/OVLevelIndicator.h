#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The thin vertical peak meter of a track row and of the mixer. It draws what its owner
    writes into it; the owner repaints after a write. Clicks pass through to what lies below.
*/
class OVLevelIndicator : public juce::Component
{
public:
    OVLevelIndicator();

    void paint (juce::Graphics& g) override;

    float level = 0.0f; // linear peak, 1 = full scale, may exceed 1
    bool clipping = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVLevelIndicator)
};
