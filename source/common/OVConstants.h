#pragma once

#include "OVScale.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/** Values that several parts of the system must agree on; fixed at start-up. */
struct OVConstants
{
    static const juce::String identifier;
    static const juce::String stateId;
    static const juce::String initPresetName;

    /** Position n - 1 holds the scale with id n. */
    static const std::array<OVScale, 67> scales;

    /** The scale with the given id, or null when no scale has it. */
    static const OVScale* findScale (int id) noexcept;

    /** Sharp names of pitch classes 0 to 11, then the upper-case flat names at 12 + pitch class;
        the positions without a flat name hold empty strings. */
    static const juce::StringArray noteNames;

    /** The pitch class (0 to 11) of a note name without its octave ("C#", "Db", "BB"), compared
        without regard to case; nothing for an empty or unknown name. */
    static std::optional<int> findPitchClass (const juce::String& noteName);
};
