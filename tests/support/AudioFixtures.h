#pragma once

#include <cstdint>

/** Generated test signals and simple measurements of rendered audio. */
namespace test
{
/** Sample index of a sine of the given frequency and amplitude 0.5. */
float sineAt (double frequency, double sampleRate, int64_t index) noexcept;

/** 1 on every period-th sample from offset on, 0 elsewhere. */
float impulseAt (int64_t period, int64_t offset, int64_t index) noexcept;

/** Frequency from the rising zero crossings of data (interpolated); 0 without two crossings. */
double measureFrequency (const float* data, int numSamples, double sampleRate) noexcept;

/** Pitch difference in cents. */
double centsBetween (double frequency, double reference) noexcept;
} // namespace test
