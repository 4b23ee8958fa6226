#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The 16-step pattern of the six tracks and its grid of locked cells. The cell of track t at
    step s is cells[s][t]. */
struct OVPattern
{
    static constexpr int numSteps = 16;
    static constexpr int numTracks = 6;
    static constexpr size_t recordSize = numSteps * numTracks * 2;

    using Row = std::array<uint8_t, numTracks>;
    using Cells = std::array<Row, numSteps>;
    using Locks = std::array<std::array<bool, numTracks>, numSteps>;

    /** Pairs of {cell, lock} bytes, step by step, track by track, as record text. */
    static juce::String encode (const Cells& cells, const Locks& locks);

    /** False, with both grids untouched, unless the text holds exactly one record. */
    static bool decode (const juce::String& text, Cells& cells, Locks& locks);
};
