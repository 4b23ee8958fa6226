#pragma once

#include <juce_core/juce_core.h>

/** Dice ranges and limits are closed: [start, end] with both ends allowed. */
namespace OVDiceRange
{
inline bool contains (const juce::Range<int>& limits, int value) noexcept
{
    return value >= limits.getStart() && value <= limits.getEnd();
}

inline bool overlaps (const juce::Range<int>& a, const juce::Range<int>& b) noexcept
{
    return a.getStart() <= b.getEnd() && b.getStart() <= a.getEnd();
}

/** start' = max (start, lo), end' = max (start', min (end, hi)): a range above the limits
    becomes empty at its own start. */
inline juce::Range<int> clip (int start, int end, const juce::Range<int>& limits) noexcept
{
    const auto s = juce::jmax (start, limits.getStart());
    return { s, juce::jmax (s, juce::jmin (end, limits.getEnd())) };
}

/** A new minimum: the end follows it up but stays within the limits. */
inline juce::Range<int> withMinimum (const juce::Range<int>& range, int value, const juce::Range<int>& limits) noexcept
{
    return clip (value, juce::jmax (value, range.getEnd()), limits);
}

/** A new maximum: the start follows it down but stays within the limits. */
inline juce::Range<int> withMaximum (const juce::Range<int>& range, int value, const juce::Range<int>& limits) noexcept
{
    return clip (juce::jmin (value, range.getStart()), value, limits);
}
} // namespace OVDiceRange
