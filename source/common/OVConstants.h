#pragma once

#include <juce_core/juce_core.h>

/** Values that several parts of the system must agree on; fixed at start-up. */
struct OVConstants
{
    static const juce::String identifier;
    static const juce::String stateId;
    static const juce::String initPresetName;
};
