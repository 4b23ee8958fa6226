/*
 * Folds a pitch to 0-11, then binary-searches the ascending classes; -1 becomes 11.
 */
#include "OVScale.h"

#include <algorithm>

bool OVScale::contains (int pitch) const noexcept
{
    const auto pitchClass = ((pitch % 12) + 12) % 12;
    return std::binary_search (pitchClasses.begin(), pitchClasses.end(), (juce::uint8) pitchClass);
}
