/*
 * Measures tone levels in a block of samples under a Blackman-Harris window, which keeps a strong
 * partial from leaking far across the spectrum. partialAmplitude evaluates one exact frequency,
 * while Spectrum transforms once and answers its queries from stored bins. Both divide by the
 * summed window weights, so a sine reads as its own amplitude.
 */
#include "ToneAnalysis.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace test
{
namespace
{
    double blackmanHarris (int n, int size)
    {
        // Spans 0 to 2 pi across the block, so size must be at least 2.
        const auto x = 2.0 * M_PI * n / (size - 1);
        return 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
    }
} // namespace

double partialAmplitude (const float* data, int numSamples, double frequency, double sampleRate)
{
    std::complex<double> sum;
    auto weight = 0.0;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto w = blackmanHarris (n, numSamples);
        sum += w * (double) data[n] * std::polar (1.0, -2.0 * M_PI * frequency * n / sampleRate);
        weight += w;
    }

    // Doubled because a real sine puts half its amplitude at the negative frequency: amplitude 0.5
    // gives 0.25 here before doubling.
    return 2.0 * std::abs (sum) / weight;
}

Spectrum::Spectrum (const float* data, int numSamples, double sampleRate)
{
    auto size = 1;

    // Largest power of two that fits: of 3000 samples the first 2048 are used.
    while (size * 2 <= numSamples)
        size *= 2;

    std::vector<float> in ((size_t) size);
    std::vector<std::complex<float>> out ((size_t) size / 2 + 1);
    auto weight = 0.0;

    for (int n = 0; n < size; ++n)
    {
        const auto w = blackmanHarris (n, size);
        in[(size_t) n] = (float) (w * data[n]);
        weight += w;
    }

    auto plan = fftwf_plan_dft_r2c_1d (size, in.data(), reinterpret_cast<fftwf_complex*> (out.data()), FFTW_ESTIMATE);
    fftwf_execute (plan);
    fftwf_destroy_plan (plan);

    magnitudes.resize (out.size());

    for (size_t k = 0; k < out.size(); ++k)
        magnitudes[k] = 2.0 * std::abs (out[k]) / weight;

    binHz = sampleRate / size;
}

double Spectrum::magnitudeAt (double frequency) const
{
    // Nearest bin, without interpolation: with 2048 points at 44100 Hz, 1000 Hz reads bin 46,
    // centred near 990.5 Hz.
    const auto k = std::clamp ((size_t) std::lround (frequency / binHz), (size_t) 0, magnitudes.size() - 1);
    return magnitudes[k];
}

double Spectrum::peakFrequency (double near, double range) const
{
    // The first and last bins are left out because the interpolation below reads a neighbour on
    // each side.
    const auto lo = (size_t) std::max (1.0, (near - range) / binHz);
    const auto hi = std::min (magnitudes.size() - 2, (size_t) ((near + range) / binHz));
    auto best = lo;

    for (auto k = lo; k <= hi; ++k)
        if (magnitudes[k] > magnitudes[best])
            best = k;

    // The vertex of a parabola through three log magnitudes refines the peak: a = 0, b = 2, c = 1
    // give d = -3 and an offset of 1/6 bin towards c. The tiny addend keeps the log of an empty
    // bin finite.
    const auto a = std::log (magnitudes[best - 1] + 1e-30), b = std::log (magnitudes[best] + 1e-30), c = std::log (magnitudes[best + 1] + 1e-30);
    const auto d = a - 2.0 * b + c;
    return (best + (d < 0.0 ? 0.5 * (a - c) / d : 0.0)) * binHz;
}

double Spectrum::strongestExcept (const std::vector<double>& frequencies, double guard, double minimum) const
{
    auto strongest = 0.0;

    for (size_t k = 0; k < magnitudes.size(); ++k)
    {
        const auto f = k * binHz;

        // guard is in Hz and should cover the window's main lobe, four bins to each side, or an
        // excluded tone's own skirt is reported.
        if (f < minimum || std::any_of (frequencies.begin(), frequencies.end(), [&] (double p)
                                        { return std::abs (f - p) <= guard; }))
            continue;

        strongest = std::max (strongest, magnitudes[k]);
    }

    return strongest;
}

double decibels (double ratio)
{
    // The floor turns a ratio of 0 into -600 dB instead of minus infinity.
    return 20.0 * std::log10 (std::max (ratio, 1e-30));
}
} // namespace test
