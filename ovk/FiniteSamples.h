#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ovk
{
/** Decoded audio as it may safely reach a mix: a sample that is not finite becomes 0 and the
    others are held to +-limit, so that a damaged file can never send NaN or a blast on. */
namespace FiniteSamples
{
    /** Far above full scale, far below what overflows a mix. */
    constexpr float limit = 16.0f;

    void bound (float* data, int numSamples) noexcept;

    /** Every channel of buffer from start on. */
    void bound (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
} // namespace FiniteSamples
} // namespace ovk
