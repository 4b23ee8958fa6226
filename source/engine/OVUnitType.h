#pragma once

#include <cstdint>

/** The units of a track; Sequencer names the pattern sequencer where a unit type selects
    what the editor shows and is never a unit of the chain. */
enum class OVUnitType : int8_t
{
    Sequencer = -1,
    Rearrange = 0,
    Reverse = 1,
    Density = 2,
    Volume = 3,
    Pitch = 4
};

/** The diced units, Rearrange to Pitch, index per-unit tables 0..4. */
constexpr int numDicedUnits = 5;
