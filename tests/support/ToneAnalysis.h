#pragma once

#include <vector>

/** Measurements of partials in rendered audio, precise enough for cents and tenths of a dB. */
namespace test
{
/** Amplitude of the partial at frequency (Hz) in data: a Blackman-Harris windowed projection,
    blind to partials more than 4 / numSamples x sampleRate away. */
double partialAmplitude (const float* data, int numSamples, double frequency, double sampleRate);

/** A Blackman-Harris windowed magnitude spectrum of the first power-of-two samples of data,
    scaled so that a sine of amplitude A shows A at its peak; bin k is k x sampleRate / size. */
struct Spectrum
{
    Spectrum (const float* data, int numSamples, double sampleRate);

    /** The interpolated frequency of the strongest peak within +-range Hz of near. */
    double peakFrequency (double near, double range) const;

    /** The strongest magnitude outside +-guard Hz of every listed frequency, above minimum Hz. */
    double strongestExcept (const std::vector<double>& frequencies, double guard, double minimum) const;

    double magnitudeAt (double frequency) const;

    std::vector<double> magnitudes;
    double binHz = 0.0;
};

/** Decibels of a ratio of amplitudes. */
double decibels (double ratio);
} // namespace test
