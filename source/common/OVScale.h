#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One scale, chord or mode that the pitch unit can hold slice pitches to. */
struct OVScale
{
    juce::String name;

    /** Ascending pitch classes 0 to 11 above the root; always holds 0. */
    std::vector<juce::uint8> pitchClasses;

    /** 1 to 67; what a pitch unit stores to select the scale. */
    juce::uint16 id = 0;

    /** True when the pitch's class (the pitch modulo 12, negative pitches included) is in the scale. */
    bool contains (int pitch) const noexcept;
};
