/*
 * Renders synthetic signals through ovk::SpectralStretch and measures pitch, level, timing and
 * exact sample values in what comes out. Tests that go through Stretch::run set the engine's
 * factors first; run then seeks, feeds the input chunk by chunk and returns the output without its
 * latency, so that output index i answers to source index i / ratio. renderInCalls drives an
 * engine by hand to vary the call lengths, and the allocation test calls the engine directly.
 * Signals are functions of the absolute source index, so a sound does not depend on how it is cut
 * into chunks. Expected positions are source positions times the ratio, while expected frequencies
 * scale with the transposition alone.
 */
#include "ovk/SpectralStretch.h"
#include "support/AllocationCounter.h"
#include "support/ToneAnalysis.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
// At 44100 Hz the block lasts 100 ms and the interval 40 ms, so a block spans 2.5 intervals. The
// tests also use block as the margin they cut from an output before they measure its steady part.
constexpr int block = 4410, interval = 1764;

// Turns a shift in semitones into a frequency factor: 12 gives 2, -12 gives 0.5 and 3 gives about
// 1.189.
double semitones (double s) { return std::pow (2.0, s / 12.0); }

using Signal = std::function<float (int channel, int64_t index)>;

/** Drives the engine as a track does: a seek at source index 0, the output latency dropped,
    then chunks of 128 output samples with the input they are owed. */
struct Stretch
{
    explicit Stretch (int channels = 1)
        : numChannels (channels)
    {
        engine.configure (channels, block, interval);
        // The base is passed as a fraction of the sample rate: 200 Hz becomes about 0.0045 cycles
        // per sample.
        engine.setFormantBase ((float) (200.0 / sampleRate));
    }

    // The length counts output samples, and a ratio above 1 makes the sound longer. Transposition
    // and formant factors must be set before the call, and they stay in force if the same object
    // is run again; the source position restarts at 0 each time.
    std::vector<std::vector<float>> run (const Signal& signal, double ratio, int length)
    {
        // One fixed buffer per channel is refilled for every call, so no single read may exceed
        // 65536 samples. Chunks stay far below that: at ratio 0.5, 128 output samples take 256
        // input samples.
        std::vector<std::vector<float>> in ((size_t) numChannels, std::vector<float> (65536));
        // The latency is added to the requested length because that many samples are dropped again
        // at the end, which leaves exactly length samples.
        std::vector<std::vector<float>> out ((size_t) numChannels, std::vector<float> ((size_t) length + engine.outputLatency()));
        std::vector<const float*> inputs;
        std::vector<float*> outputs ((size_t) numChannels);
        int64_t position = 0, fed = 0, rendered = 0;

        for (auto& c : in)
            inputs.push_back (c.data());

        const auto read = [&] (int k)
        {
            // The whole chunk of one channel is asked for before the next channel's, so a signal
            // must give its value from the index alone. One that drew a new random number per call
            // would give the channels different noise.
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < k; ++i)
                    in[(size_t) c][(size_t) i] = signal (c, position + i);

            position += k;
        };

        const auto k = engine.inputLatency();
        read (k);
        // The engine takes the rate as input samples per output sample, the inverse of the ratio
        // used here: a ratio of 2 becomes 0.5. The seek input counts towards position but not
        // towards fed, so the chunks below continue right after it.
        engine.seek (inputs.data(), k, 1.0 / ratio);

        while (rendered < (int64_t) out[0].size())
        {
            const auto m = (int) std::min ((int64_t) 128, (int64_t) out[0].size() - rendered);
            // The input owed is worked out from the running total, not per chunk, so rounding
            // never adds up. At ratio 1.2 the totals after 128, 256 and 384 output samples are
            // 106, 213 and 320, which makes chunks of 106, 107 and 107.
            const auto n = (int) ((int64_t) std::floor ((rendered + m) / ratio) - fed);
            read (n);
            fed += n;

            for (int c = 0; c < numChannels; ++c)
                outputs[(size_t) c] = out[(size_t) c].data() + rendered;

            engine.process (inputs.data(), n, outputs.data(), m);
            rendered += m;
        }

        // With the latency gone, a sound at source index p is expected at output index p * ratio,
        // which the timing tests rely on.
        for (auto& c : out)
            c.erase (c.begin(), c.begin() + engine.outputLatency());

        return out;
    }

    ovk::SpectralStretch engine;
    int numChannels;
};

// Partial k has amplitude 0.3 / k, so the sixth has 0.05. The phase comes from the absolute index,
// which keeps the tone continuous from one chunk to the next.
float harmonicTone (double f0, int partials, int64_t i)
{
    auto v = 0.0;

    for (int k = 1; k <= partials; ++k)
        v += 0.3 / k * std::sin (2.0 * M_PI * f0 * k * (double) i / sampleRate);

    return (float) v;
}
} // namespace

TEST (SpectralStretch, StretchedSineKeepsItsPitchAndLevelWithoutRipple)
{
    // 441 Hz: every 100 samples hold one whole period, so a 100-sample RMS shows the level alone.
    for (const auto ratio : { 0.5, 1.2, 2.0 })
    {
        SCOPED_TRACE (ratio);
        Stretch s;
        const auto out = s.run ([] (int, int64_t i)
                                { return (float) (0.5 * std::sin (2.0 * M_PI * 441.0 * (double) i / sampleRate)); },
                                ratio,
                                (int) sampleRate * 2)[0];

        const auto skip = block;
        const test::Spectrum spectrum (out.data() + skip, (int) out.size() - skip, sampleRate);
        // The error is in cents, 1200 to the octave; one cent at 441 Hz is about 0.25 Hz.
        EXPECT_NEAR (1200.0 * std::log2 (spectrum.peakFrequency (441.0, 20.0) / 441.0), 0.0, 1.0);

        // The starting values lie far outside the levels expected, so the first window replaces
        // both.
        auto lowest = 100.0, highest = -100.0;

        for (size_t start = skip; start + 100 <= out.size() - block; start += 100)
        {
            auto sum = 0.0;

            for (size_t i = start; i < start + 100; ++i)
                sum += (double) out[i] * out[i];

            const auto level = test::decibels (std::sqrt (sum / 100.0) / (0.5 / std::sqrt (2.0)));
            lowest = std::min (lowest, level);
            highest = std::max (highest, level);
        }

        EXPECT_LE (std::abs (lowest), 0.5);
        EXPECT_LE (std::abs (highest), 0.5);
        // The spread needs its own limit: levels of -0.4 and +0.4 dB would each pass the checks
        // above, yet they make a ripple of 0.8 dB.
        EXPECT_LE (highest - lowest, 0.5);
    }
}

TEST (SpectralStretch, ASeekStartsASteadyToneAtOnceAndAtFullLevel)
{
    // Sound faded in over 64 samples, as a track's chain starts it: its steepest change lies
    // inside the first section, not on the first sample. Each sound repeats after its period,
    // so an RMS over one period shows the level alone. At ratios above 2 the first frames,
    // which reach before the first sample, hand over to full ones well after the start; a
    // chord's close partials blur in those short windows and may sag a little more.
    struct Sound
    {
        const char* name;
        std::function<double (double)> wave; // of the time in seconds
        int period;
        double rms, tolerance; // the tolerance in dB
    };

    // The chord's tones are the 4th, 5th and 6th multiples of 110.25 Hz, so the sum repeats every
    // 44100 / 110.25 = 400 samples. Over such a period the three sines do not correlate and their
    // powers add: 0.2 * sqrt (3 / 2) is about 0.245.
    const Sound sounds[] = {
        { "tone", [] (double t)
          { return 0.5 * std::sin (2.0 * M_PI * 441.0 * t); },
          100,
          0.5 / std::sqrt (2.0),
          1.0 },
        { "chord", [] (double t)
          { return 0.2 * (std::sin (2.0 * M_PI * 441.0 * t) + std::sin (2.0 * M_PI * 551.25 * t) + std::sin (2.0 * M_PI * 661.5 * t)); },
          400,
          0.2 * std::sqrt (1.5),
          2.0 },
    };

    for (const auto& sound : sounds)
    {
        for (const auto ratio : { 0.5, 1.2, 2.0, 3.0, 4.0, 6.0 })
        {
            SCOPED_TRACE (testing::Message() << sound.name << " at ratio " << ratio);
            Stretch s;
            const auto out = s.run ([&] (int, int64_t i)
                                    { return (float) (std::min (1.0, (double) i / 64.0) * sound.wave ((double) i / sampleRate)); },
                                    ratio,
                                    12000)[0];

            // The first sample given is the first heard: the input passes 0.05 by sample 11.
            const auto first = std::find_if (out.begin(), out.end(), [] (float x)
                                             { return std::abs (x) > 0.05f; });
            // If nothing passes the threshold, find_if returns the end and the distance is 12000,
            // so a silent output fails here too.
            EXPECT_LE (first - out.begin(), 16);

            const auto length = (size_t) sound.period;

            // Only one period is skipped instead of a whole block, because the start itself is
            // under test. Windows overlap by half; each still holds a full period, since
            // stretching leaves the period unchanged, so the expected RMS holds wherever a window
            // starts.
            for (size_t start = length; start + length <= out.size(); start += length / 2)
            {
                auto sum = 0.0;

                for (size_t i = start; i < start + length; ++i)
                    sum += (double) out[i] * out[i];

                EXPECT_NEAR (test::decibels (std::sqrt (sum / (double) length) / sound.rms), 0.0, sound.tolerance) << start;
            }
        }
    }
}

TEST (SpectralStretch, TwoTonesAMinorThirdApartKeepTheirLevels)
{
    // The tones lie 41.63 Hz apart. A window of 8192 samples resolves about 5.4 Hz per bin, so
    // more than seven bins separate them and each level can be read on its own.
    constexpr double low = 220.0, high = 261.63;
    Stretch s;
    const auto out = s.run ([] (int, int64_t i)
                            {
                                const auto t = (double) i / sampleRate;
                                return (float) (0.25 * std::sin (2.0 * M_PI * low * t) + 0.25 * std::sin (2.0 * M_PI * high * t)); },
                            1.2,
                            (int) sampleRate * 3)[0];

    // The windows move on by 50 ms, so a level that sags for a moment shows up and is not averaged
    // away over the three seconds.
    for (size_t start = block; start + 8192 <= out.size() - block; start += 2205)
    {
        for (const auto f : { low, high })
        {
            const auto level = test::decibels (test::partialAmplitude (out.data() + start, 8192, f, sampleRate) / 0.25);
            EXPECT_NEAR (level, 0.0, 0.5) << f << " Hz at " << start;
        }
    }
}

TEST (SpectralStretch, TransposedHarmonicToneHasOnlyItsPartials)
{
    constexpr double f0 = 220.0;
    constexpr int partials = 6;

    for (const auto shift : { 3.0, -7.0, 12.0 })
    {
        for (const auto ratio : { 1.0, 1.2 })
        {
            SCOPED_TRACE (testing::Message() << shift << " semitones at ratio " << ratio);
            Stretch s;
            s.engine.setTransposeFactor ((float) semitones (shift));
            const auto out = s.run ([] (int, int64_t i)
                                    { return harmonicTone (f0, partials, i); },
                                    ratio,
                                    (int) sampleRate * 2)[0];

            const test::Spectrum spectrum (out.data() + block, (int) out.size() - 2 * block, sampleRate);
            std::vector<double> targets;
            auto strongest = 0.0;

            for (int k = 1; k <= partials; ++k)
            {
                // The ratio has no part in the target: stretching must leave the frequencies
                // alone. With a shift of 12 the partials of 220 Hz belong at 440, 880 and so on,
                // up to 2640 Hz.
                const auto target = f0 * k * semitones (shift);
                targets.push_back (target);
                EXPECT_NEAR (1200.0 * std::log2 (spectrum.peakFrequency (target, 10.0) / target), 0.0, 2.0) << "partial " << k;
                // The strongest partial found becomes the reference for the residue check below,
                // so this loop has to finish first; it also fills the list of frequencies that
                // check leaves out.
                strongest = std::max (strongest, spectrum.magnitudeAt (target));
            }

            // Whatever lies away from the targets must stay 50 dB under the strongest partial,
            // about 0.3 % of its amplitude. Partials left at their old pitch or added between the
            // new ones would show here.
            EXPECT_LT (test::decibels (spectrum.strongestExcept (targets, 6.0, 20.0) / strongest), -50.0);
        }
    }
}

TEST (SpectralStretch, ClicksStaySharpAndLandAtTheirStretchedTime)
{
    // At ratio 1.2 the clicks at 5000, 16025 and 27050 belong at 6000, 19230 and 32460.
    constexpr int period = 11025, first = 5000;
    constexpr double ratio = 1.2;

    for (const auto shift : { 0.0, 3.0 })
    {
        SCOPED_TRACE (shift);
        Stretch s;
        s.engine.setTransposeFactor ((float) semitones (shift));
        const auto out = s.run ([] (int, int64_t i)
                                { return i >= first && (i - first) % period == 0 ? 1.0f : 0.0f; },
                                ratio,
                                (int) sampleRate * 3)[0];

        // The margin of 2000 samples keeps the search and energy windows below, which reach at
        // most 441 samples past the click, inside the output.
        for (int click = 0; (first + click * period) * ratio + 2000 < out.size(); ++click)
        {
            const auto expected = (int) std::lround ((first + click * period) * ratio);
            auto peak = expected;

            // The search covers 10 ms to either side, much wider than the 44 samples allowed, so a
            // misplaced click is found and reported with its distance. On silence the peak stays
            // at the expected place, and it is the energy check that then fails, with a logarithm
            // of zero.
            for (int j = expected - 441; j <= expected + 441; ++j)
                if (std::abs (out[(size_t) j]) > std::abs (out[(size_t) peak]))
                    peak = j;

            EXPECT_NEAR (peak, expected, 44) << "click " << click;

            // The input click has energy 1; 1 ms before to 5 ms after the output click.
            auto energy = 0.0;

            for (int j = expected - 44; j < expected + 220; ++j)
                energy += (double) out[(size_t) j] * out[(size_t) j];

            // Within 3 dB means an energy between about 0.5 and 2. A click smeared over a long
            // frame would leave much of its energy outside the window, even with its peak in the
            // right place.
            EXPECT_NEAR (10.0 * std::log10 (energy), 0.0, 3.0) << "click " << click;
        }
    }
}

TEST (SpectralStretch, ClicksStretchedFarLeaveNoEchoesBetweenThem)
{
    constexpr int period = 5512;

    for (const auto ratio : { 3.0, 4.0, 6.0 })
    {
        SCOPED_TRACE (ratio);
        Stretch s;
        const auto out = s.run ([] (int, int64_t i)
                                { return i % period == 0 ? 1.0f : 0.0f; },
                                ratio,
                                (int) sampleRate * 8)[0];

        auto loudest = 0.0f, echo = 0.0f;

        // The first two clicks are passed over, and the bound on the click after the next keeps
        // the whole gap that follows the current one within the output. At ratio 3 the clicks come
        // 16536 samples apart, at ratio 6 33072.
        for (int click = 2; (click + 2) * period * ratio + 4096 < out.size(); ++click)
        {
            const auto expected = (int) std::lround (click * period * ratio);
            const auto next = (int) std::lround ((click + 1) * period * ratio);
            auto peak = expected;

            for (int j = expected - 441; j <= expected + 441; ++j)
                if (std::abs (out[(size_t) j]) > std::abs (out[(size_t) peak]))
                    peak = j;

            EXPECT_NEAR (peak, expected, 8) << "click " << click;
            loudest = std::max (loudest, std::abs (out[(size_t) peak]));

            // The gap leaves out 64 samples beside each click, more than the 8 samples a peak may
            // be off, so the clicks themselves do not count as echoes.
            for (int j = expected + 64; j < next - 64; ++j)
                echo = std::max (echo, std::abs (out[(size_t) j]));
        }

        // Both values are maxima over all the clicks measured at this ratio: the worst echo
        // anywhere must be below a hundredth of the loudest click.
        EXPECT_LT (20.0 * std::log10 (echo / loudest), -40.0);
    }
}

TEST (SpectralStretch, TransposedNoiseHitsLeaveNothingBeforeTheirOnsets)
{
    // Decaying noise bursts after silence: transposed, a hit's frames must not spread its
    // noise into the silence before it.
    constexpr int period = 13230, first = 6000, burst = 2205;
    std::vector<float> noise ((size_t) burst);
    // A fixed seed repeats the same noise on each run, but the standard leaves the method of
    // normal_distribution open, so another standard library may draw other samples. The limits
    // have to hold for such noise in general.
    std::mt19937 random (7);
    std::normal_distribution<float> normal (0.0f, 0.3f);

    for (auto& x : noise)
        x = normal (random);

    const auto hits = [&] (int, int64_t i)
    {
        // Before the first hit this remainder is zero or negative, so the test of i must come
        // before j is used as an index. The comparison with burst then keeps the index inside the
        // noise and leaves silence until the next hit.
        const auto j = (int) ((i - first) % period);
        return i >= first && j < burst ? noise[(size_t) j] * std::exp (-(float) j / 600.0f) : 0.0f;
    };

    for (const auto ratio : { 1.0 / 1.2, 1.2 })
    {
        for (const auto shift : { -3.0, 3.0, 7.0 })
        {
            SCOPED_TRACE (testing::Message() << "ratio " << ratio << ", shift " << shift);
            Stretch s;
            s.engine.setTransposeFactor ((float) semitones (shift));
            const auto out = s.run (hits, ratio, (int) sampleRate * 4)[0];

            // At ratio 1 / 1.2 the first onset falls at 5000, beyond the 1323 samples read before
            // it. Hits there are 11025 samples apart with bursts of about 1837, so the window
            // before an onset covers none of the previous burst.
            for (int hit = 0; (first + (hit + 1) * period) * ratio + 2048 < out.size(); ++hit)
            {
                // 30 ms to 2 ms before the stretched onset, against the 30 ms after it.
                const auto onset = (int) std::lround ((first + hit * period) * ratio);
                // The tiny start value keeps the logarithm finite when the samples before the
                // onset are exactly zero.
                auto before = 1.0e-20, after = 0.0;

                for (int j = onset - 1323; j < onset - 88; ++j)
                    before += (double) out[(size_t) j] * out[(size_t) j];

                for (int j = onset; j < onset + 1323; ++j)
                    after += (double) out[(size_t) j] * out[(size_t) j];

                // These are energies, hence the factor 10: what comes before the onset may hold
                // about 1/316 of the energy after it.
                EXPECT_LT (10.0 * std::log10 (before / after), -25.0) << "hit " << hit;
            }
        }
    }
}

TEST (SpectralStretch, StretchedDrumHitsKeepTheirLevelAndTheirDecay)
{
    // Hat-like noise bursts every 5512 samples, every fourth with a snare-like longer one.
    constexpr int hit = 5512, seconds = 8;
    std::vector<float> noise ((size_t) sampleRate * 2);
    std::mt19937 random (7);

    // A generator value is mapped to the range from -1 to 1, whose variance is 1/3; the factor
    // sqrt (3) brings the RMS to 1, so the envelope below is directly the local RMS. Working from
    // the raw generator gives the same noise with any standard library.
    for (auto& x : noise)
        x = (float) ((random() / 4294967296.0 * 2.0 - 1.0) * std::sqrt (3.0));

    const auto drums = [&] (int, int64_t i)
    {
        // The hat's level falls by a factor e in 882 samples and the snare's in 2646. On every
        // fourth hit both start together, at 0.3 + 0.5 = 0.8.
        const auto sinceHat = (double) (i % hit), sinceSnare = (double) (i % (4 * hit));
        const auto level = 0.3 * std::exp (-sinceHat / (0.02 * sampleRate)) + 0.5 * std::exp (-sinceSnare / (0.06 * sampleRate));
        return (float) level * noise[(size_t) i % noise.size()];
    };

    const auto rms = [] (const float* x, int n)
    {
        auto sum = 0.0;

        for (int i = 0; i < n; ++i)
            sum += (double) x[i] * x[i];

        return std::sqrt (sum / n);
    };

    for (const auto ratio : { 1.2, 2.0, 3.0, 4.0, 6.0 })
    {
        SCOPED_TRACE (ratio);
        const auto length = (int) sampleRate * seconds;
        // The input is also written out as one array, with a block to spare, so that the same
        // measurements can be made on it as on the output.
        std::vector<float> in ((size_t) (length / ratio) + block);

        for (size_t i = 0; i < in.size(); ++i)
            in[i] = drums (0, (int64_t) i);

        Stretch s;
        const auto out = s.run (drums, ratio, length)[0];

        // Past the first frames and short of the end, against the same stretch of the input.
        const auto skip = 3 * block, span = length - skip - block;
        // Dividing by the ratio maps the output span onto the source it came from. At ratio 2,
        // 335160 output samples from 13230 answer to 167580 input samples from 6615, so both spans
        // hold the same hits.
        const auto inStart = (int) (skip / ratio), inSpan = (int) (span / ratio);
        const auto reference = rms (in.data() + inStart, inSpan);
        EXPECT_NEAR (20.0 * std::log10 (rms (out.data() + skip, span) / reference), 0.0, 2.0);

        // No hit louder than the input's, and no drop-out below the quietest of the input's decay.
        const auto quietest = [&] (const float* x, int n)
        {
            auto lowest = 1.0e9;

            // Windows of 1024 samples, about 23 ms, overlap by half, and only whole windows count,
            // so none reads past the span.
            for (int i = 0; i + 1024 <= n; i += 512)
                lowest = std::min (lowest, rms (x + i, 1024));

            return lowest;
        };

        EXPECT_GT (20.0 * std::log10 (quietest (out.data() + skip, span) / quietest (in.data() + inStart, inSpan)), -6.0);

        // Hits 0 and 1 are left out, so q - 1024 stays inside the output. The bound is on the next
        // hit, which leaves room after the current one for the search up to q + 4096 and the 256
        // samples read from there.
        for (int b = 2; (b + 1) * hit * ratio + 4096 < length; ++b)
        {
            const auto p = b * hit, q = (int) std::lround (p * ratio);
            auto inPeak = 0.0, outPeak = 0.0;

            // The loudness of a hit is its greatest RMS over 256 samples, about 6 ms, because
            // single peaks of noise are too random to compare. The output is searched over a
            // longer stretch, as a stretched hit lasts longer and its loudest moment may shift.
            for (int i = p - 256; i < p + 2048; i += 32)
                inPeak = std::max (inPeak, rms (in.data() + i, 256));

            for (int i = q - 1024; i < q + 4096; i += 32)
                outPeak = std::max (outPeak, rms (out.data() + i, 256));

            const auto peak = 20.0 * std::log10 (outPeak / inPeak);
            EXPECT_LT (peak, 1.5) << "hit " << b;
            EXPECT_GT (peak, -4.5) << "hit " << b;
        }
    }
}

TEST (SpectralStretch, AQuietChordKeepsItsPitchThroughLoudKicks)
{
    // Three quiet sines under kick-like sweeps 20 dB louder, one every 0.6 s: through the hits
    // the tones keep their pitch, measured in windows of 8192 samples against a clean sine's.
    constexpr int period = 26460, first = 13230, window = 8192;
    const double tones[] = { 261.63, 329.63, 392.0 };

    const auto signal = [&] (int, int64_t i)
    {
        const auto sinceKick = (i - first) % period;
        auto v = 0.0;

        // Before the first kick sinceKick is zero or negative, so i is tested as well. A kick
        // fills the first 0.3 s of each 0.6 s; after that the chord sounds alone.
        if (i >= first && sinceKick < period / 2)
        {
            const auto t = (double) sinceKick / sampleRate;
            // The slope of the phase is the frequency: 45 + (3 / 0.04) * exp (-t / 0.04), so the
            // sweep falls from 120 Hz to 45 Hz, below the lowest tone. At 0.3 s the phase is close
            // to 16.5 turns, so the kick is cut near a zero crossing and adds hardly any click.
            const auto phase = 2.0 * M_PI * (45.0 * t + 3.0 * (1.0 - std::exp (-t / 0.04)));
            v = 0.8 * std::exp (-t / 0.18) * std::min (1.0, sinceKick / 66.0) * std::sin (phase);
        }

        for (const auto f : tones)
            v += 0.07 * std::sin (2.0 * M_PI * f * (double) i / sampleRate);

        return (float) v;
    };

    for (const auto ratio : { 1.0 / 1.2, 1.2 })
    {
        for (const auto shift : { 0.0, 3.0 })
        {
            SCOPED_TRACE (testing::Message() << "ratio " << ratio << ", shift " << shift);
            Stretch s;
            s.engine.setTransposeFactor ((float) semitones (shift));
            const auto out = s.run (signal, ratio, (int) sampleRate * 6)[0];
            auto worst = 0.0;

            for (const auto tone : tones)
            {
                const auto f = tone * semitones (shift);
                std::vector<float> clean ((size_t) window);

                for (int i = 0; i < window; ++i)
                    clean[(size_t) i] = (float) (0.07 * std::sin (2.0 * M_PI * f * i / sampleRate));

                // The reference is a clean sine measured with the same window and search, so an
                // error of the measurement itself appears on both sides. It matters here: 10 cents
                // at 261.63 Hz is 1.5 Hz, less than a third of a bin.
                const auto expected = test::Spectrum (clean.data(), window, sampleRate).peakFrequency (f, 20.0);

                for (int start = block; start + window + block < (int) out.size(); start += 1024)
                {
                    const auto measured = test::Spectrum (out.data() + start, window, sampleRate).peakFrequency (f, 20.0);
                    // The worst deviation is kept over all tones and windows, so one disturbed
                    // moment near a kick is enough to fail.
                    worst = std::max (worst, std::abs (1200.0 * std::log2 (measured / expected)));
                }
            }

            EXPECT_LT (worst, 10.0);
        }
    }
}

TEST (SpectralStretch, IdenticalChannelsStayIdenticalAndOppositeOnesOpposite)
{
    juce::Random random (3);
    // The noise is drawn before the run and looked up by index. The signal is called separately
    // for each channel, so a generator inside it would give them different values.
    std::vector<float> noise (400000);

    for (auto& x : noise)
        x = 0.1f * (random.nextFloat() - 0.5f);

    for (const auto sign : { 1.0f, -1.0f })
    {
        SCOPED_TRACE (sign);
        Stretch s (2);
        s.engine.setTransposeFactor ((float) semitones (3.0));
        s.engine.setFormantFactor (1.0f, true);
        const auto out = s.run ([&] (int c, int64_t i)
                                {
                                    const auto v = harmonicTone (180.0, 5, i) + noise[(size_t) i % noise.size()] + (i % 9000 == 0 ? 0.8f : 0.0f);
                                    return c == 0 ? v : sign * v; },
                                1.2,
                                (int) sampleRate);

        // The comparison is exact: negating a float loses nothing, so mirrored inputs can give
        // mirrored outputs to the last bit, but only if both channels go through the same
        // decisions and arithmetic. ASSERT stops at the first difference rather than reporting
        // thousands.
        for (size_t i = 0; i < out[0].size(); ++i)
            ASSERT_EQ (out[1][i], sign * out[0][i]) << i;
    }
}

TEST (SpectralStretch, FormantsStayOrMoveAsAsked)
{
    // A harmonic tone through three fixed resonances, like a vowel.
    const double resonances[] = { 700.0, 1200.0, 2600.0 };
    const double bandwidths[] = { 80.0, 90.0, 120.0 };

    const auto vowel = [&] (double f0, double scale)
    {
        // The signal is used after this call has returned, so it captures by value; references to
        // f0 and scale would dangle.
        return [=] (int, int64_t i)
        {
            auto v = 0.0;

            for (int k = 1; k * f0 < 5000.0; ++k)
            {
                auto gain = 0.0;

                for (int r = 0; r < 3; ++r)
                    gain += 1.0 / (1.0 + std::pow ((k * f0 - resonances[r] * scale) / bandwidths[r], 2.0));

                v += 0.05 * gain * std::sin (2.0 * M_PI * f0 * k * (double) i / sampleRate);
            }

            return (float) v;
        };
    };

    // Each resonance as the partials show it: the power-weighted mean frequency of the
    // partials within 250 Hz of it (a parabola through three partials swings by tens of Hz
    // when the resonance falls between two of them).
    const auto resonancesOf = [&] (const std::vector<float>& audio, double pitch, double scale)
    {
        const test::Spectrum spectrum (audio.data() + block, (int) audio.size() - 2 * block, sampleRate);
        std::vector<double> found;

        for (const auto r : resonances)
        {
            auto sum = 0.0, weight = 0.0;

            for (int k = 1; k * pitch < 5000.0; ++k)
            {
                // The span grows with the scale. For a pitch of about 200.2 Hz and the resonance
                // at 700 Hz it runs from 450 to 950 Hz and takes in partials 3 and 4, near 601 and
                // 801 Hz. It must stay wider than the pitch, or it could hold no partial and leave
                // the weight at zero.
                if (std::abs (k * pitch - r * scale) > 250.0 * scale)
                    continue;

                const auto a = spectrum.magnitudeAt (k * pitch);
                sum += k * pitch * a * a;
                weight += a * a;
            }

            found.push_back (sum / weight);
        }

        return found;
    };

    struct Case
    {
        double transpose, formant;
        bool compensate;
        double resonanceScale;
    };

    constexpr double f0 = 150.0;
    const auto up = semitones (5.0);
    // The factor up is about 1.335. Compensation holds the resonances while the pitch rises; a
    // formant factor alone moves them without the pitch; a plain transposition carries them along;
    // and a formant factor of 1 / up cancels that by hand, which brings the scale back to 1.
    const Case cases[] = { { up, 1.0, true, 1.0 }, { 1.0, up, false, up }, { up, 1.0, false, up }, { up, 1.0 / up, false, 1.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "transpose " << c.transpose << ", formant " << c.formant << (c.compensate ? ", compensated" : ""));
        Stretch s;
        s.engine.setTransposeFactor ((float) c.transpose);
        s.engine.setFormantFactor ((float) c.formant, c.compensate);
        const auto out = s.run (vowel (f0, 1.0), 1.0, (int) sampleRate * 2)[0];

        // The same measurement of the tone rendered at the new pitch and resonances.
        Stretch plain;
        // The ideal goes through an engine with its factors left alone, and both results are
        // measured at the same pitch. The bias of a mean over few partials is then much the same
        // in both and largely drops out of the quotient.
        const auto ideal = plain.run (vowel (f0 * c.transpose, c.resonanceScale), 1.0, (int) sampleRate * 2)[0];

        const auto pitch = f0 * c.transpose;
        const auto got = resonancesOf (out, pitch, c.resonanceScale);
        const auto wanted = resonancesOf (ideal, pitch, c.resonanceScale);

        // A resonance may be off by 5 %, 35 Hz at 700 Hz. One that failed to move, or moved when
        // it should not, would be off by about a quarter or more.
        for (size_t r = 0; r < got.size(); ++r)
            EXPECT_NEAR (got[r] / wanted[r], 1.0, 0.05) << resonances[r] << " Hz";
    }
}

TEST (SpectralStretch, FormantShiftsMoveTheEnvelopeWithoutLiftingTones)
{
    // A tone has nothing to move below its fundamental or above its top partial: the empty
    // bands there must not read as an envelope falling away, which a shift would then undo.
    const auto peakOf = [] (const std::vector<float>& x, size_t from, size_t to)
    {
        auto peak = 0.0f;

        for (auto i = from; i < to; ++i)
            peak = std::max (peak, std::abs (x[i]));

        return peak;
    };

    const auto rmsOf = [] (const std::vector<float>& x, size_t from, size_t to)
    {
        auto sum = 0.0;

        for (auto i = from; i < to; ++i)
            sum += (double) x[i] * x[i];

        return std::sqrt (sum / (double) (to - from));
    };

    constexpr int length = (int) sampleRate * 3 / 2;
    const auto render = [&] (const Signal& signal, double transpose, double formant)
    {
        Stretch s;
        s.engine.setTransposeFactor ((float) transpose);
        s.engine.setFormantFactor ((float) formant);
        return s.run (signal, 1.0, length)[0];
    };

    // Steady harmonic tones with 1/k partials up to 5 kHz, against the render without the shift.
    for (const auto f0 : { 55.0, 110.0, 220.0, 440.0 })
    {
        const auto partials = (int) (5000.0 / f0);
        const auto tone = [=] (int, int64_t i)
        { return harmonicTone (f0, partials, i); };

        for (const auto transpose : { 1.0, semitones (3.0) })
        {
            const auto plain = render (tone, transpose, 1.0);
            // Level and peak both come from the render without a formant shift, not from the
            // source signal, so an effect of the transposition alone is not charged to the formant
            // shift.
            const auto level = rmsOf (plain, block, (size_t) length - block);
            const auto inputPeak = peakOf (plain, block, (size_t) length - block);

            for (const auto shift : { -12.0, -7.0, -3.0, 3.0, 7.0, 12.0 })
            {
                SCOPED_TRACE (testing::Message() << f0 << " Hz, transposed " << transpose << ", formant " << shift << " semitones");
                const auto out = render (tone, transpose, semitones (shift));
                EXPECT_NEAR (test::decibels (rmsOf (out, block, (size_t) length - block) / level), 0.0, 6.0);
                // The RMS above covers the steady middle, but the peak is taken over the whole
                // output, so a burst at the start or end counts too.
                EXPECT_LT (peakOf (out, 0, out.size()), 3.0f * inputPeak);
            }
        }
    }

    // Sounds with a single line, or one cut off: no output above a few times the input's peak.
    struct Sound
    {
        const char* name;
        Signal signal;
    };

    // DC and the sign change on every sample, which is half the sample rate, put the single line
    // at either edge of the spectrum, where there is nothing on one side of it. The sine that
    // stops adds an abrupt end.
    const Sound sounds[] = {
        { "sine that stops", [] (int, int64_t i)
          { return i < 30000 ? (float) (0.5 * std::sin (2.0 * M_PI * 440.0 * (double) i / sampleRate)) : 0.0f; } },
        { "DC", [] (int, int64_t)
          { return 0.5f; } },
        { "Nyquist", [] (int, int64_t i)
          { return i % 2 == 0 ? 0.5f : -0.5f; } },
    };

    for (const auto& sound : sounds)
    {
        for (const auto formant : { 0.25, 0.5, 2.0, 4.0 })
        {
            SCOPED_TRACE (testing::Message() << sound.name << ", formant " << formant);
            const auto out = render (sound.signal, 1.0, formant);
            // The three inputs peak at 0.5, so the limit allows three times that.
            EXPECT_LT (peakOf (out, 0, out.size()), 1.5f);
        }
    }
}

TEST (SpectralStretch, UntransposedAtRatioOneGivesTheInputItself)
{
    juce::Random random (9);
    // The signal below indexes this without wrapping. At ratio 1 the run reads 90000 samples plus
    // both latencies, so the latencies together must not exceed 10000 samples; a longer render or
    // a larger latency needs a larger source.
    std::vector<float> source (100000);

    for (auto& x : source)
        x = random.nextFloat() - 0.5f;

    for (const auto compensate : { false, true })
    {
        SCOPED_TRACE (compensate);
        Stretch s (2);
        s.engine.setFormantFactor (1.0f, compensate);
        const auto out = s.run ([&] (int c, int64_t i)
                                { return source[(size_t) i] * (c == 0 ? 1.0f : -0.5f); },
                                1.0,
                                90000);

        for (size_t i = 0; i < out[0].size(); ++i)
        {
            // Equality is exact, so processing that merely came close, or a shift of one sample,
            // would fail. The factor -0.5 is exact in binary and adds no rounding in the second
            // channel.
            ASSERT_EQ (out[0][i], source[i]) << i;
            ASSERT_EQ (out[1][i], source[i] * -0.5f) << i;
        }
    }
}

TEST (SpectralStretch, RatiosJustOffOneNeitherSlipNorGlitch)
{
    // Near ratio 1 most frames lie one interval apart in both input and output, and the output
    // can take the input as it is; a frame that moves the mapping by a sample must not move
    // the input it reads with it. A slip or a glitch shows as a second difference beyond the
    // sine's own, A (2 pi f / rate)^2.
    for (const auto frequency : { 440.0, 5000.0 })
    {
        // At 0.999 the output drifts from the input by about 1.8 samples per interval, at 0.9999
        // by one sample in between five and six intervals, so frames that shift the mapping are
        // mixed with frames that do not.
        for (const auto ratio : { 0.999, 0.9999, 1.0001, 1.001 })
        {
            SCOPED_TRACE (testing::Message() << frequency << " Hz at ratio " << ratio);
            Stretch s;
            const auto out = s.run ([=] (int, int64_t i)
                                    { return (float) (0.5 * std::sin (2.0 * M_PI * frequency * (double) i / sampleRate)); },
                                    ratio,
                                    (int) sampleRate * 3)[0];

            const auto w = 2.0 * M_PI * frequency / sampleRate;
            // At 440 Hz w is about 0.063. A slip of one sample at the sine's steepest point
            // changes the value by about 0.5 * w, which is 1 / w or 16 times this bound, so it
            // stands out clearly.
            const auto own = 0.5 * w * w;
            auto worst = 0.0;

            for (size_t i = block + 1; i + 1 < out.size(); ++i)
                worst = std::max (worst, std::abs ((double) out[i + 1] - 2.0 * out[i] + out[i - 1]));

            EXPECT_LT (worst / own, 1.2);
        }
    }
}

namespace
{
/** A seek at source index 0, then the output latency rendered in one call (or primed), then
    calls of the given lengths in turn; input at a whole number of samples per output sample.
    The transposition changes at output sample changeAt, where a call always ends. */
std::vector<float> renderInCalls (bool prime, const std::vector<int>& lengths, int inputPerOutput, int length, int changeAt)
{
    // The lengths must hold at least one entry and only positive ones, or the loop below would not
    // advance.
    ovk::SpectralStretch engine;
    engine.configure (2, block, interval);
    engine.setTransposeFactor (1.5f);
    engine.setFormantFactor (1.2f);

    std::vector<float> in ((size_t) 65536), out ((size_t) length), sink ((size_t) engine.outputLatency());
    int64_t position = 0;

    // Writes the next k samples of the source over the buffer and returns its start, so each
    // pointer must be used up before the next feed. The click every 3000 samples puts sharp onsets
    // among the tone.
    const auto feed = [&] (int k)
    {
        for (int i = 0; i < k; ++i)
            in[(size_t) i] = harmonicTone (180.0, 6, position + i) + ((position + i) % 3000 == 0 ? 0.8f : 0.0f);

        position += k;
        return in.data();
    };
    const auto call = [&] (int k, float* to, int m)
    {
        // Both channels read the same buffer and write to the same place, so they carry identical
        // sound and one result is kept.
        const float* inputs[] = { feed (k), in.data() };
        float* outputs[] = { to, to };
        engine.process (inputs, k, outputs, m);
    };

    const auto k = engine.inputLatency();
    const float* seekInput[] = { feed (k), in.data() };
    engine.seek (seekInput, k, inputPerOutput);

    const auto latency = engine.outputLatency();

    if (prime)
    {
        const float* latencyInput[] = { feed (latency * inputPerOutput), in.data() };
        // Priming takes the same amount of input as the rendered latency in the other branch but
        // gives no output. Afterwards both ways have consumed the same source, so the calls that
        // follow can be compared sample for sample.
        engine.prime (latencyInput, latency * inputPerOutput);
    }
    else
    {
        call (latency * inputPerOutput, sink.data(), latency);
    }

    for (int done = 0, i = 0; done < length; ++i)
    {
        auto m = std::min (lengths[(size_t) i % lengths.size()], length - done);

        // Cuts the call that would cross the change. With calls of 128 the output stands at 16896
        // before it, so the next call is shortened to 104 and the change falls on 17000 whatever
        // the lengths are.
        if (done < changeAt && done + m > changeAt)
            m = changeAt - done;

        if (done == changeAt)
            engine.setTransposeFactor (0.75f);

        // With a whole number of input samples per output sample, any division into calls supplies
        // the same input by the same output sample, with no rounding that could differ between the
        // runs.
        call (m * inputPerOutput, out.data() + done, m);
        done += m;
    }

    return out;
}
} // namespace

TEST (SpectralStretch, ThePrimedLatencyAndTheLengthsOfTheCallsLeaveTheOutputAsItIs)
{
    // A frame's work is spread over the calls before its output starts; however the calls fall,
    // and with a change of transposition between two of them, the output is the same.
    constexpr int length = 40000, changeAt = 17000;

    for (const auto inputPerOutput : { 1, 2 })
    {
        SCOPED_TRACE (inputPerOutput);
        const auto reference = renderInCalls (false, { 128 }, inputPerOutput, length, changeAt);

        // Guards the comparisons below, which two silent outputs would also pass.
        ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.1f);
        // Vectors are compared element by element for exact equality, so even a rounding
        // difference that came from another order of work would show.
        EXPECT_EQ (renderInCalls (true, { 128 }, inputPerOutput, length, changeAt), reference) << "primed";
        EXPECT_EQ (renderInCalls (false, { 1, 7, 300 }, inputPerOutput, length, changeAt), reference) << "short and uneven calls";
        EXPECT_EQ (renderInCalls (false, { 4096 }, inputPerOutput, length, changeAt), reference) << "long calls";
    }
}

TEST (SpectralStretch, SilenceGivesSilence)
{
    Stretch s (2);
    s.engine.setTransposeFactor (1.5f);
    s.engine.setFormantFactor (0.8f);

    const auto silent = s.run ([] (int, int64_t)
                               { return 0.0f; },
                               1.2,
                               20000);
    EXPECT_TRUE (std::all_of (silent[0].begin(), silent[0].end(), [] (float x)
                              { return x == 0.0f; }));

    // A tone that stops: two blocks after its last window the output is exactly zero again.
    const auto tail = s.run ([] (int, int64_t i)
                             { return i < 20000 ? harmonicTone (300.0, 3, i) : 0.0f; },
                             1.0,
                             40000);
    // A faint remainder, such as rounding noise or a decaying tail, would fail, because the
    // samples from 28820 on must equal zero.
    EXPECT_TRUE (std::all_of (tail[1].begin() + 20000 + 2 * block, tail[1].end(), [] (float x)
                              { return x == 0.0f; }));
}

TEST (SpectralStretch, RendersWithoutAllocating)
{
    Stretch s (2);
    // Everything the loop needs is allocated here, before the counter starts.
    std::vector<float> left (4096), right (4096), outLeft (512), outRight (512);
    const float* in[] = { left.data(), right.data() };
    float* out[] = { outLeft.data(), outRight.data() };
    juce::Random random (11);

    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = harmonicTone (200.0, 4, (int64_t) i) + (i % 1000 == 0 ? 1.0f : 0.0f);

    {
        test::AllocationCounter check; // the counter sees what the engine would do
        auto probe = std::make_unique<std::vector<float>> (16);
        // Two are expected: one for the vector object and one for its 16 elements. Without this
        // check, a counter that saw nothing would let the real test pass.
        ASSERT_EQ (check.count(), 2);
    }

    test::AllocationCounter counter;
    s.engine.seek (in, 2205, 0.8);

    for (int b = 0; b < 2000; ++b)
    {
        // The shift runs from -24 to 24 semitones, a factor from 0.25 to 4, and changes before
        // every call, so the paths taken on a change are covered as well.
        s.engine.setTransposeFactor ((float) semitones (random.nextInt (49) - 24));
        s.engine.setFormantFactor (random.nextBool() ? 1.0f : 1.3f, random.nextBool());
        const auto m = 1 + random.nextInt (512);
        // The input length is drawn from 0 to 4095 without regard to the 1 to 512 samples of
        // output, so calls with no input and calls with far too much for the rate both occur.
        // Traces or assertions added in this loop could allocate and be counted.
        s.engine.process (in, random.nextInt (4096), out, m);

        // Seeks and primes in the middle of rendering, at steps 0, 500, 1000 and 1500, since a
        // jump during playback must not allocate either.
        if (b % 500 == 0)
        {
            s.engine.seek (in, 2205, 2.0);
            s.engine.prime (in, 4096);
        }
    }

    EXPECT_EQ (counter.count(), 0);
}
