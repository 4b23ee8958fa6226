/*
 * Cleans samples in place: NaN and infinities become 0, and 20.0 becomes 16.0.
 */
#include "FiniteSamples.h"

#include <cmath>

namespace ovk
{
void FiniteSamples::bound (float* data, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = std::isfinite (data[i]) ? juce::jlimit (-limit, limit, data[i]) : 0.0f;
}

void FiniteSamples::bound (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    // A buffer flagged as cleared holds only zeros, and asking for a write pointer would drop the
    // flag.
    if (buffer.hasBeenCleared())
        return;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        bound (buffer.getWritePointer (c, start), numSamples);
}
} // namespace ovk
