/*
 * Plays made-up signals through OVTimeStretcher and checks timing, pitch, level, seeks and
 * allocations from what comes out and what was read. A test sets the source's signal and position,
 * asks for a reset and renders; the fixture hands process a reader that pulls from the source and
 * a provider that gives the parameters for an output offset. Rate is output length over source
 * length, so 2.0 plays at half speed. The source, the parameters and the logged offsets live as
 * long as one test, so counts such as seeks add up over its renders. A reset only marks the
 * stretcher: the seek itself happens inside the next render, which is why the position may be set
 * before or after requestReset.
 */
#include "OVTimeStretcher.h"
#include "support/AllocationCounter.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// At this rate the default 441 Hz sine has a period of exactly 100 samples, which the level and
// frequency checks build on.
constexpr double sampleRate = 44100.0;

/** A track stand-in: a sine (or any function of the source index) read like the track's
    source reader, recording every read. */
struct Source
{
    std::function<float (int64_t)> signal = [] (int64_t i)
    { return test::sineAt (441.0, sampleRate, i); };
    // Source index of the next sample to hand out. Tests set it directly to move the playhead;
    // reads and skips both advance it.
    int64_t position = 0;
    int seeks = 0;
    // True while the last real read was a large one, so the several large reads of one re-seek
    // count as a single seek.
    bool inSeek = false;
    std::vector<int> reads; // sizes of the reads that feed chunks
    int64_t samplesRead = 0;

    // Null channels mean a skip: the position moves on, but samplesRead, reads and the seek state
    // stay as they are. That lets a test tell source time passed over from samples really fetched.
    void read (float* const* channels, int numChannels, int k)
    {
        if (channels == nullptr)
        {
            position += k;
            return;
        }

        samplesRead += k;

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < k; ++i)
                channels[c][i] = signal (position + i);

        position += k;

        // A re-seek reads half a block (2205 samples at 44.1 kHz) at once, then the input of
        // the output latency; chunk reads at the rates tested here stay far below.
        if (k > 1024)
            seeks += inSeek ? 0 : 1;
        else
            reads.push_back (k);

        // Updated after the count above, which needs the state left by the previous read. A small
        // read ends the run, so the next large one counts as a new seek.
        inSeek = k > 1024;
    }
};

class TimeStretcher : public ::testing::Test
{
protected:
    TimeStretcher() { stretcher.configure (sampleRate); }

    /** Renders n samples with constant parameters (or those of provider when given). */
    std::vector<float> render (int n, double rate, int channels = 2, std::function<OVTimeStretcher::Params (int)> provider = {})
    {
        // Two NaN samples past the block show a write beyond it.
        buffer.setSize (channels, n + 2, false, false, true);

        // The block itself starts as NaN too, so a sample that process leaves unwritten fails the
        // finite check below.
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), std::nanf (""), n + 2);

        // The default provider reads the params member at each call, so a test can change it
        // between renders without passing a provider.
        if (! provider)
            provider = [this] (int)
            { return params; };

        stretcher.process (
            buffer.getArrayOfWritePointers(),
            channels,
            n,
            rate,
            [this, channels] (float* const* in, int k)
            { source.read (in, channels, k); },
            [&] (int offset)
            { offsets.push_back (offset); return provider (offset); });

        for (int c = 0; c < channels; ++c)
        {
            EXPECT_TRUE (std::isnan (buffer.getSample (c, n)) && std::isnan (buffer.getSample (c, n + 1)));
            EXPECT_TRUE (std::all_of (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, [] (float x)
                                      { return std::isfinite (x); }));
        }

        // Channel 0 alone is returned; a second channel is checked just for finite values and for
        // its end.
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + n };
    }

    OVTimeStretcher stretcher;
    Source source;
    OVTimeStretcher::Params params;
    // Output offsets at which parameters were asked for, appended by each render and not cleared
    // between renders.
    std::vector<int> offsets;
    juce::AudioBuffer<float> buffer;
};
} // namespace

TEST_F (TimeStretcher, CarryKeepsTheFractionOfEachChunk)
{
    struct Case
    {
        double rate;
        std::vector<int> firstReads;
    };

    // At rate 3.0 a chunk of 128 output samples needs 42.67 source samples. The running totals
    // 42.67, 85.33 and 128 round down to 42, 85 and 128, which gives reads of 42, 43 and 43 before
    // the pattern repeats. Dropping the fraction would read 42 each time and slowly lag behind.
    const Case cases[] = {
        { 1.0, { 128, 128, 128, 128 } },
        { 0.5, { 256, 256, 256, 256 } },
        { 3.0, { 42, 43, 43, 42, 43, 43 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        stretcher.requestReset();
        source.reads.clear();
        render (128 * 8, c.rate);

        // An assertion, not an expectation, because the next line builds a range that would run
        // past the end of a shorter list.
        ASSERT_GE (source.reads.size(), c.firstReads.size());
        EXPECT_EQ (std::vector<int> (source.reads.begin(), source.reads.begin() + (long) c.firstReads.size()), c.firstReads);
    }
}

TEST_F (TimeStretcher, RendersExactlyTheBlockAndConsumesOutputOverRate)
{
    const double rates[] = { 1.2, 0.75, 2.5 };
    const int blocks[] = { 512, 64, 1000, 3, 777, 128, 129, 2048 };

    for (const auto rate : rates)
    {
        SCOPED_TRACE (rate);
        stretcher.requestReset();
        // The first render takes the seek and its large reads, so the distance measured from here
        // on is plain playback.
        render (512, rate);
        const auto start = source.position;
        int64_t rendered = 0;

        for (int round = 0; round < 10; ++round)
        {
            for (const auto n : blocks)
            {
                render (n, rate);
                rendered += n;
            }
        }

        // The block lengths add up to 4661, so ten rounds render 46610 samples and at rate 1.2
        // consume about 38841.7. A fraction lost in each of the 80 calls would soon exceed the
        // tolerance of one sample.
        EXPECT_NEAR ((double) (source.position - start), rendered / rate, 1.0);
    }
}

TEST_F (TimeStretcher, SourceReadPerBlockIsBoundedAtEveryRate)
{
    struct Case
    {
        double rate;
        bool readsAll; // every source sample the rate passes over
    };

    // At 0.125 a block of 128 passes over 1024 source samples, or 8 for each output sample, and
    // all of them must be read. At 0.01 it passes over 12800, so part of them has to be skipped to
    // keep the reading bounded.
    const Case cases[] = { { 0.125, true }, { 8.0, true }, { 0.01, false }, { OVTimeStretcher::minRate, false } };
    constexpr int blockLength = 128;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        stretcher.requestReset();
        render (blockLength, c.rate);
        const auto start = source.position;
        const auto readBefore = source.samplesRead;

        for (int block = 0; block < 40; ++block)
        {
            const auto before = source.samplesRead;
            render (blockLength, c.rate);
            EXPECT_LE (source.samplesRead - before, blockLength * OVTimeStretcher::maxReadPerOutput);
        }

        // Position includes the skips, samplesRead does not. Their comparison below therefore
        // proves that nothing was skipped at the rates marked readsAll.
        const auto passed = source.position - start;
        EXPECT_NEAR ((double) passed, 40 * blockLength / c.rate, 1.0) << "the source keeps its time";

        if (c.readsAll)
            EXPECT_EQ (source.samplesRead - readBefore, passed);
    }
}

TEST_F (TimeStretcher, TransposedSineHasTheAskedPitch)
{
    struct Case
    {
        double rate;
        float semitones;
    };

    const Case cases[] = { { 1.2, 3.0f }, { 0.8, -5.0f }, { 1.0, 12.0f }, { 2.0, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.semitones);
        // Semitones become a frequency factor: 3 gives 2^(3/12) = 1.189, so the 441 Hz sine should
        // come out near 524.4 Hz, whatever the rate.
        params.transpose = std::pow (2.0f, c.semitones / 12.0f);
        stretcher.requestReset();
        const auto out = render ((int) sampleRate, c.rate);
        // The first 8192 samples are left out so that the start after the seek does not colour the
        // measurement.
        const auto measured = test::measureFrequency (out.data() + 8192, (int) out.size() - 8192, sampleRate);

        EXPECT_NEAR (test::centsBetween (measured, 441.0 * params.transpose), 0.0, 5.0);
    }
}

TEST_F (TimeStretcher, FirstSampleAfterSeekLinesUpWithTheSourcePosition)
{
    // Clicks every 4410 source samples from 13230 on; the seek is at 10000, so the clicks
    // belong at (3230 + 4410 i) x rate in the output, each within 1 ms.
    source.signal = [] (int64_t i)
    { return test::impulseAt (4410, 0, i); };

    for (const auto rate : { 0.5, 1.0, 1.2, 2.0 })
    {
        SCOPED_TRACE (rate);
        source.position = 10000;
        stretcher.requestReset();
        // The length leaves room for the search window: at rate 2.0 the last expected click lies
        // below 60000 + 6460, and 400 more samples still end before 70000.
        const auto out = render (70000, rate);

        for (int click = 0; click * 4410 * rate < 60000; ++click)
        {
            // At rate 0.5 the first click is expected at 3230 x 0.5 = 1615, so the window of 400
            // samples on either side stays inside the output at its lower end as well.
            const auto expected = (int) std::lround ((3230 + 4410 * click) * rate);
            auto peak = expected;

            for (int j = expected - 400; j <= expected + 400; ++j)
                if (std::abs (out[(size_t) j]) > std::abs (out[(size_t) peak]))
                    peak = j;

            EXPECT_NEAR (peak, expected, 44) << click;
        }
    }
}

TEST_F (TimeStretcher, FirstSampleAfterSeekIsTheSourcePositionAtAnyBlockLength)
{
    // At ratio 1 the output is the source itself; 22.05 kHz makes a block of odd length.
    source.signal = [] (int64_t i)
    { return (float) i * 1.0e-4f; };

    for (const auto rate : { 22050.0, 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        // Configuring also makes the next render seek, so no requestReset is needed before the
        // position set below takes effect.
        stretcher.configure (rate);
        source.position = 1000;
        const auto out = render (256, 1.0);

        // The comparison is exact. On a ramp neighbouring samples differ, so even a shift by one
        // sample shows, which a constant would hide.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (out[(size_t) i], source.signal (1000 + i)) << i;
    }
}

TEST_F (TimeStretcher, ASeekIntoATransposedStepLeavesNoBurst)
{
    // The source holds a constant from the seek on; transposed, a constant stays a constant.
    source.signal = [] (int64_t)
    { return 0.5f; };

    for (const auto semitones : { 3.0f, -5.0f, 12.0f })
    {
        SCOPED_TRACE (semitones);
        params.transpose = std::pow (2.0f, semitones / 12.0f);
        stretcher.requestReset();
        const auto out = render ((int) sampleRate / 2, 1.2);
        auto worst = 0.0f, edge = 0.0f;

        for (size_t i = 1; i + 1 < out.size(); ++i)
        {
            worst = std::max (worst, std::abs (out[i] - 0.5f));
            // The second difference is zero on a constant or a straight line, while a sudden step
            // of height d gives d. It catches a click too small to break the wider limit on worst.
            edge = std::max (edge, std::abs (out[i + 1] - 2.0f * out[i] + out[i - 1]));
        }

        EXPECT_LT (worst, 0.05f);
        EXPECT_LT (edge, 0.01f);
    }
}

TEST_F (TimeStretcher, FarStretchedSineKeepsItsLevelFromTheSeekOn)
{
    // Stretched this far, every frame of the first seconds reaches back to the seek's first
    // sample; each must be heard at the level of the source. 4400 samples hold 44 periods.
    for (const auto rate : { 100.0, 300.0, 1000.0 })
    {
        SCOPED_TRACE (rate);
        stretcher.requestReset();
        const auto out = render ((int) sampleRate, rate);

        for (size_t start = 0; start + 4400 <= out.size(); start += 4400)
        {
            auto sum = 0.0;

            for (size_t i = start; i < start + 4400; ++i)
                sum += (double) out[i] * out[i];

            // Level in decibels against a sine of amplitude 0.5, whose RMS is 0.5 / sqrt(2) =
            // 0.354. Whole periods in a window keep the RMS independent of the phase at which it
            // starts.
            EXPECT_NEAR (20.0 * std::log10 (std::sqrt (sum / 4400.0) / (0.5 / std::sqrt (2.0))), 0.0, 0.5) << start;
        }
    }
}

TEST_F (TimeStretcher, BlocksWithoutTimingUpdateContinueSeamlessly)
{
    // Gives the stretcher a past before the two compared runs, so both start from a reset of a
    // used state.
    render (8192, 1.2);
    stretcher.requestReset();
    source.position = 0;
    const auto whole = render (8192, 1.2);

    stretcher.requestReset();
    source.position = 0;
    std::vector<float> pieces;

    // The lengths add up to 8192, the length of the whole render, and most are no multiple of 128,
    // so block ends fall inside chunks.
    for (const auto n : { 100, 1000, 37, 2048, 5007 })
    {
        const auto out = render (n, 1.2);
        pieces.insert (pieces.end(), out.begin(), out.end());
    }

    ASSERT_EQ (pieces.size(), whole.size());

    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_NEAR (pieces[i], whole[i], 1.0e-3) << i;

    // One seek for the first render and one for each of the two resets; the five pieces must add
    // none between them.
    EXPECT_EQ (source.seeks, 3);
}

TEST_F (TimeStretcher, ReseeksOnceAfterTimingUpdateOrChannelChange)
{
    render (512, 1.2);
    render (512, 1.2);
    EXPECT_EQ (source.seeks, 1);

    stretcher.requestReset();
    render (512, 1.2);
    render (512, 1.2);
    EXPECT_EQ (source.seeks, 2);

    // Going from two channels to one forces a seek without a reset, and the second mono block must
    // not seek again.
    render (512, 1.2, 1);
    render (512, 1.2, 1);
    EXPECT_EQ (source.seeks, 3);

    stretcher.configure (sampleRate);
    render (512, 1.2, 1);
    EXPECT_EQ (source.seeks, 4);
}

TEST_F (TimeStretcher, PitchChangeTakesEffectAtTheSliceBoundary)
{
    constexpr int boundary = 20000;
    const auto up = std::pow (2.0f, 7.0f / 12.0f);

    const auto provider = [&] (int offset)
    {
        OVTimeStretcher::Params p;
        p.transpose = offset < boundary ? 1.0f : up;
        // Limits the chunk so that it ends at the boundary at the latest: asked at offset 19968,
        // the provider allows 32 samples, so the next request cannot come after 20000.
        p.maximumBlock = offset < boundary ? boundary - offset : 128;
        return p;
    };

    const auto out = render (40000, 1.0, 2, provider);

    // No two neighbouring requests may straddle the boundary; otherwise one chunk would carry the
    // old pitch into the new slice.
    for (size_t i = 1; i < offsets.size(); ++i)
        EXPECT_FALSE (offsets[i - 1] < boundary && offsets[i] > boundary) << offsets[i - 1] << " " << offsets[i];

    // The windows cover 12000 to 18000 and 22000 to 28000, keeping 2000 samples away from the
    // change on both sides. The second should show 441 x 1.498, about 660.7 Hz.
    const auto before = test::measureFrequency (out.data() + boundary - 8000, 6000, sampleRate);
    const auto after = test::measureFrequency (out.data() + boundary + 2000, 6000, sampleRate);
    EXPECT_NEAR (test::centsBetween (before, 441.0), 0.0, 5.0);
    EXPECT_NEAR (test::centsBetween (after, 441.0 * up), 0.0, 5.0);
}

TEST_F (TimeStretcher, OutputNeverRunsDryWhilePitchJumpsEveryChunk)
{
    // Pitch changes move the library's delay; the queue primed at the seek must absorb it.
    for (const auto rate : { 0.5, 1.2, 2.0 })
    {
        SCOPED_TRACE (rate);
        stretcher.requestReset();
        juce::Random random (7);

        const auto provider = [&] (int)
        {
            OVTimeStretcher::Params p;
            // Draws a whole number of semitones from -24 to 24, so the factor can jump between
            // 0.25 and 4 from one request to the next.
            p.transpose = std::pow (2.0f, (float) (random.nextInt (49) - 24) / 12.0f);
            p.formant = random.nextBool() ? 1.0f : p.transpose;
            return p;
        };

        for (int block = 0; block < 200; ++block)
        {
            const auto out = render (512, rate, 2, provider);
            auto zeros = 0;

            for (const auto x : out)
            {
                // Counts zeros in a row. A sine passes through zero at single samples, so a run of
                // eight means the output was filled with silence.
                zeros = x == 0.0f ? zeros + 1 : 0;
                ASSERT_LT (zeros, 8) << "block " << block;
            }
        }
    }
}

TEST_F (TimeStretcher, InvalidCallsRenderSilenceAndChangeNothing)
{
    struct Case
    {
        const char* name;
        int channels;
        double rate;
    };

    const Case cases[] = {
        { "three channels", 3, 1.0 },
        { "no channels", 0, 1.0 },
        { "nan", 2, std::nan ("") },
        { "infinite", 2, INFINITY },
        { "too slow", 2, 0.00005 },
        { "too fast", 2, 20000.0 },
        { "negative", 1, -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> out (juce::jmax (c.channels, 1), 256);
        out.clear();
        // Filled with ones so that silence has to be written by process; a call that just returned
        // would leave the ones behind.
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (out.getWritePointer (ch), 1.0f, 256);

        auto called = false;
        stretcher.process (
            out.getArrayOfWritePointers(),
            c.channels,
            256,
            c.rate,
            [&] (float* const*, int)
            { called = true; },
            [&] (int)
            { called = true; return params; });

        EXPECT_FALSE (called);

        // With no channels this loop does not run, and that case rests on the callbacks staying
        // unused.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (out.getReadPointer (ch), 256), juce::Range<float> (0.0f, 0.0f));
    }

    // Still waiting for its first re-seek.
    render (256, 1.0);
    EXPECT_EQ (source.seeks, 1);

    // After a release even a valid call gives silence and asks for no chunk input, until the
    // stretcher is configured again.
    stretcher.release();
    source.reads.clear();
    const auto out = render (256, 1.0);
    EXPECT_TRUE (source.reads.empty());
    EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (out.data(), 256), juce::Range<float> (0.0f, 0.0f));
}

TEST_F (TimeStretcher, RendersWithoutAllocating)
{
    juce::AudioBuffer<float> out (2, 512);
    juce::Random random (5);
    source.signal = [] (int64_t i)
    { return test::sineAt (220.0, sampleRate, i) + test::impulseAt (5000, 0, i); };

    // The callables are made before counting; a std::function may allocate when it is built.
    const auto provider = [&] (int)
    {
        OVTimeStretcher::Params p;
        p.transpose = std::pow (2.0f, (float) (random.nextInt (49) - 24) / 12.0f);
        p.formant = random.nextBool() ? 1.0f : 1.0f / p.transpose;
        p.maximumBlock = 1 + random.nextInt (128);
        return p;
    };
    const auto reader = [this] (float* const* in, int k)
    { source.read (in, 2, k); };
    // Reserved before counting starts, because the source logs its reads during the counted calls
    // and a growing vector would allocate.
    source.reads.reserve (200000);

    test::AllocationCounter counter;

    for (int block = 0; block < 400; ++block)
    {
        if (block % 100 == 0)
            stretcher.requestReset();

        const auto rate = block < 200 ? 1.2 : 0.7;
        // Blocks 140 to 149 and 290 to 299 are mono, so channel changes, the resets at every
        // hundredth block, the rate change at 200 and random lengths all fall inside the counted
        // span.
        stretcher.process (out.getArrayOfWritePointers(), block % 150 < 140 ? 2 : 1, 1 + random.nextInt (512), rate, reader, provider);
    }

    EXPECT_EQ (counter.count(), 0);
}

TEST_F (TimeStretcher, ReconfiguresForAnotherRate)
{
    for (const auto rate : { 48000.0, 96000.0, sampleRate })
    {
        SCOPED_TRACE (rate);
        stretcher.configure (rate);
        source.position = 0;
        const auto out = render (30000, 1.0);

        // The source sine has a period of 100 samples whatever the rate.
        EXPECT_NEAR (test::centsBetween (test::measureFrequency (out.data() + 10000, 20000, sampleRate), 441.0), 0.0, 5.0);
    }
}
