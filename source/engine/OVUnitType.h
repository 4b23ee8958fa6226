#pragma once

#include <cstdint>

/** The unit kinds; the five diced units index per-unit tables 0..4. */
enum class OVUnitType : int8_t
{
    sequencer = -1,
    rearrange = 0,
    reverse = 1,
    density = 2,
    volume = 3,
    pitch = 4
};

constexpr int numDicedUnits = 5;
