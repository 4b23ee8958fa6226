#include "OVAudioFile.h"
#include "OVConstants.h"
#include "OVDensityUnit.h"
#include "OVMorphingUnit.h"
#include "OVPitchUnit.h"
#include "OVPositionUnit.h"
#include "OVRearrangeUnit.h"
#include "OVReverseUnit.h"
#include "OVVolumeUnit.h"
#include "support/AudioFixtures.h"
#include "support/MessageThread.h"
#include "support/RampSource.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** One track's chain over a ramp, built in the track's order. */
struct Chain
{
    OVPlayheadBase playhead;
    OVTrackState& state = playhead.trackStates[0];
    test::RampSource ramp { 0, playhead };
    OVPositionUnit position { 0, playhead, &ramp, &morphing };
    OVRearrangeUnit rearrange { 0, playhead, nullptr, &position, &morphing };
    OVReverseUnit reverse { 0, playhead, nullptr, &rearrange, &morphing };
    OVDensityUnit density { 0, playhead, nullptr, &reverse, &morphing };
    OVMorphingUnit morphing { 0, playhead, &density };
    OVVolumeUnit volume { 0, playhead, nullptr, &morphing };
    OVPitchUnit pitch { 0, playhead, nullptr };
};

struct ChangeCounter : OVBaseUnit::Listener
{
    void unitChanged() override { ++changes; }
    int changes = 0;
};

class UnitChain : public ::testing::Test
{
protected:
    UnitChain() { setGeometry (16000, 16); }

    /** Loop length and slice count as the track derives them; slice volumes at 100 so the
        Volume unit leaves the ramp alone unless a test says otherwise. */
    void setGeometry (int64_t loopLength, int slices)
    {
        state.loopLength = loopLength;
        state.sliceCount = slices;
        state.sourceSamplesPerSlice = (loopLength + slices - 1) / slices;
        state.sampleChannels = 2;
        state.sampleLength = loopLength;
        chain->playhead.trackChannels[0] = 2;

        for (auto& s : state.slices)
            s.volume = 100;

        chain->volume.prepare();
    }

    /** Renders n samples from position through the unit (the Volume unit by default),
        returning channel 0. */
    std::vector<float> render (int64_t from, int n, OVSourceUnit* unit = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        unit = unit != nullptr ? unit : &chain->volume;
        unit->setReadPosition (from);
        unit->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + n };
    }

    test::MessageThreadOwned<Chain> chain;
    OVTrackState& state = chain->state;
};

/** The ramp's value at each sample of a run of positions. */
std::vector<float> rampFrom (int64_t from, int n, int64_t shift = 0)
{
    std::vector<float> v;

    for (int i = 0; i < n; ++i)
        v.push_back ((float) (from + i + shift));

    return v;
}

void expectNear (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 0.02f)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], tolerance) << "sample " << i;
}
} // namespace

TEST_F (UnitChain, IdentityChainPlaysTheSourceAcrossSliceEnds)
{
    // The slice-end crossfades mix the audio with itself, so nothing may change, also for
    // positions before the loop start (the stretcher's pre-roll) and one loop further on.
    // With one slice the slice-end crossfade runs at the loop's end, into its own start.
    for (const int slices : { 16, 1, 3 })
    {
        setGeometry (16000, slices);

        for (const int64_t from : { (int64_t) 0, (int64_t) 900, (int64_t) -1500, (int64_t) 15990, (int64_t) 31000 })
        {
            SCOPED_TRACE (juce::String (slices) + " slices from " + juce::String (from));
            expectNear (render (from, 2500), rampFrom (from, 2500));
        }
    }
}

TEST_F (UnitChain, RearrangedSliceCrossfadesIntoTheNextOverItsLast64Samples)
{
    state.slices[0].target = 2; // L = 1000: slice 0 plays 2000..2999
    const auto out = render (0, 1200);

    for (int q = 0; q < 936; ++q)
        ASSERT_NEAR (out[(size_t) q], q + 2000.0f, 0.02f) << q;

    // Fading from slice 2's audio into what leads into slice 1 (its own audio).
    for (int q = 936; q < 1000; ++q)
        ASSERT_NEAR (out[(size_t) q], q + 2000.0f * (1.0f - (q - 936) / 64.0f), 0.05f) << q;

    for (int q = 1000; q < 1200; ++q)
        ASSERT_NEAR (out[(size_t) q], (float) q, 0.02f) << q;
}

TEST_F (UnitChain, BlockSplitsDoNotChangeTheAudio)
{
    state.slices[1].target = 5;
    state.slices[2].reverse = true;
    state.slices[3].density = 3;
    state.slices[3].volume = 40;
    state.slices[4].density = 9; // damaged: plays as no repeat
    const auto whole = render (500, 5000);

    chain->volume.prepare();
    std::vector<float> pieces;

    for (int64_t from = 500, i = 0; from < 5500; ++i)
    {
        const auto n = (int) juce::jmin ((int64_t) 5500 - from, (int64_t) (i % 2 == 0 ? 7 : 333));
        const auto out = render (from, n);
        pieces.insert (pieces.end(), out.begin(), out.end());
        from += n;
    }

    expectNear (pieces, whole, 0.001f);
}

TEST_F (UnitChain, ReversedSliceIsMirroredAboutItsRoundedMiddle)
{
    struct Case
    {
        int64_t loopLength;
        int slice;
        int64_t mirror; // output at q is source mirror - q
    };

    const Case cases[] = {
        { 16000, 1, 2999 }, // L = 1000: plays 1999 down to 1000
        { 16016, 0, 999 }, // L = 1001: middle 500.5 rounds to 500
        { 16016, 1, 3003 }, // 1501.5 rounds to 1502
        { 16016, 2, 5003 }, // 2502.5 rounds to 2502
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slice);
        setGeometry (c.loopLength, 16);
        state.slices[c.slice].reverse = true;
        state.currentSlice = (uint8_t) c.slice;

        const auto from = c.slice * state.sourceSamplesPerSlice;
        const auto out = render (from, (int) state.sourceSamplesPerSlice, &chain->reverse);

        for (int i = 0; i < (int) out.size(); ++i)
            ASSERT_EQ (out[(size_t) i], (float) (c.mirror - (from + i))) << i;

        state.slices[c.slice].reverse = false;
    }
}

TEST_F (UnitChain, DensityReplaysTheSliceStartWithCrossfades)
{
    // Density 1 (two repeats) on L = 1000: S = 500.
    state.slices[0].density = 1;
    state.currentSlice = 0;
    auto out = render (0, 1000, &chain->density);

    for (int q = 0; q < 436; ++q)
        ASSERT_EQ (out[(size_t) q], (float) q) << q;
    for (int q = 436; q < 500; ++q) // into the audio just before the slice start
        ASSERT_NEAR (out[(size_t) q], q - 500.0f * (q - 436) / 64.0f, 0.05f) << q;
    for (int q = 500; q < 936; ++q)
        ASSERT_EQ (out[(size_t) q], (float) (q - 500)) << q;
    for (int q = 936; q < 1000; ++q) // the last repeat fades into the natural read
        ASSERT_NEAR (out[(size_t) q], (q - 500.0f) + 500.0f * (q - 936) / 64.0f, 0.05f) << q;

    // Density 5 (eight repeats) on L = 1001: S = 126, the eighth repeat is cut at 1001.
    setGeometry (16016, 16);
    state.slices[0].density = 5;
    state.currentSlice = 0;
    out = render (0, 1001, &chain->density);

    for (int q = 62; q < 126; ++q)
        ASSERT_NEAR (out[(size_t) q], q - 126.0f * (q - 62) / 64.0f, 0.05f) << q;
    for (int q = 126; q < 188; ++q)
        ASSERT_EQ (out[(size_t) q], (float) (q - 126)) << q;
    for (int q = 882; q < 944; ++q)
        ASSERT_EQ (out[(size_t) q], (float) (q - 882)) << q;
}

TEST_F (UnitChain, DensityReadsBeforeAndFarPastTheSliceAsTheyAre)
{
    // The Morphing unit asks slice 0 for the end of the loop when it crossfades into the
    // loop start, and for positions before the start during the stretcher's pre-roll.
    // With 64 slices the loop's end lies 511 repeats past slice 0's start.
    setGeometry (64000, 64);
    state.slices[0].density = 5;
    state.slices[3].density = 5;
    state.currentSlice = 0;
    expectNear (render (63900, 64, &chain->density), rampFrom (63900, 64), 0.0f);
    state.currentSlice = 3;
    expectNear (render (2950, 50, &chain->density), rampFrom (2950, 50), 0.0f);
}

TEST_F (UnitChain, VolumeGlidesOver32SamplesAndLeavesFullLevelAlone)
{
    expectNear (render (0, 1000), rampFrom (0, 1000), 0.0f);

    for (auto& s : state.slices)
        s.volume = 90;
    state.slices[1].volume = 0;

    const auto out = render (1000 - 100, 300); // slice 0 from 900, slice 1 from 1000

    // Each sample takes the smoother's next value: the first is one step along.
    for (int i = 0; i < 32; ++i)
        ASSERT_NEAR (out[(size_t) i], (900 + i) * (1.0f - 0.1f * (i + 1) / 32), 0.05f) << i;
    for (int i = 32; i < 100; ++i)
        ASSERT_NEAR (out[(size_t) i], (900 + i) * 0.9f, 0.05f) << i;
    for (int i = 100; i < 132; ++i)
        ASSERT_NEAR (out[(size_t) i], (900 + i) * 0.9f * (1.0f - (i - 99) / 32.0f), 0.1f) << i;
    for (int i = 132; i < 300; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;
}

TEST_F (UnitChain, EditOfThePlayingSliceCrossfadesFromTheOldAudio)
{
    chain->playhead.playing = true;
    render (0, 256);

    test::runOnMessageThread ([&]
                              { chain->rearrange.setValue (0, 3); });
    EXPECT_EQ (chain->morphing.getMorphPosition(), 0);

    const auto out = render (256, 200);

    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (out[(size_t) i], 256 + i + 3000.0f * i / 64, 0.05f) << i;
    for (int i = 64; i < 200; ++i)
        ASSERT_NEAR (out[(size_t) i], 256 + i + 3000.0f, 0.05f) << i;

    EXPECT_EQ (chain->morphing.getMorphPosition(), 64);
}

TEST_F (UnitChain, OtherSlicesAndStoppedEditsStartNoCrossfade)
{
    chain->playhead.playing = true;
    render (0, 256);
    test::runOnMessageThread ([&]
                              { chain->reverse.setValue (5, true); });
    EXPECT_EQ (chain->morphing.getMorphPosition(), 64);

    chain->playhead.playing = false;
    test::runOnMessageThread ([&]
                              { chain->rearrange.setValue (0, 3); });
    EXPECT_EQ (chain->morphing.getMorphPosition(), 64);
    expectNear (render (256, 100), rampFrom (256, 100, 3000));
}

TEST_F (UnitChain, DegenerateLoopsRenderWithoutDividingByZero)
{
    struct Case
    {
        int64_t loopLength;
        int slices;
    };

    // No loop at all, and loops shorter than their slice grid (L x N well past the loop).
    for (const auto& c : { Case { 0, 16 }, Case { 5, 4 }, Case { 1, 64 }, Case { 63, 64 } })
    {
        SCOPED_TRACE (c.loopLength);
        setGeometry (c.loopLength, c.slices);
        state.slices[0].density = 5;
        state.slices[1].reverse = true;

        const auto out = render (-7, 777);
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x)
                                  { return std::isfinite (x); }));

        if (c.loopLength == 0)
            EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x)
                                      { return x == 0.0f; }));
    }
}

TEST_F (UnitChain, PositionShiftsByBarsAndWrappedSliceOffsets)
{
    ChangeCounter counter;
    test::runOnMessageThread ([&]
                              { chain->position.addListener (&counter); });

    test::runOnMessageThread ([&]
                              {
                                  chain->position.setOffset (-1);
                                  chain->position.setPosition (1);
                                  chain->position.setPosition (1); });
    EXPECT_EQ (state.offset, 15);
    EXPECT_EQ (state.barOffset, 1);
    EXPECT_EQ (counter.changes, 2);

    // One loop plus fifteen slices further on.
    expectNear (render (0, 100, &chain->position), rampFrom (0, 100, 16000 + 15000), 0.0f);

    test::runOnMessageThread ([&]
                              {
                                  chain->position.setOffset (17);
                                  chain->position.reset();
                                  chain->position.removeListener (&counter); });
    EXPECT_EQ (state.offset, 0);
    EXPECT_EQ (state.barOffset, 0);
    EXPECT_EQ (counter.changes, 4);
}

TEST_F (UnitChain, ResetAndLocksTouchOnlyTheSlicesInUse)
{
    for (int s = 0; s < 64; ++s)
    {
        state.slices[s].target = 7;
        chain->rearrange.setLocked ((uint8_t) s, true);
    }

    test::runOnMessageThread ([&]
                              { chain->rearrange.reset (false); });
    EXPECT_EQ (state.slices[3].target, 3); // locked, reset all the same
    EXPECT_EQ (state.slices[20].target, 7);
    EXPECT_TRUE (chain->rearrange.isLocked (3));

    test::runOnMessageThread ([&]
                              { chain->rearrange.clearLocks (true); });
    EXPECT_FALSE (chain->rearrange.isLocked (15));
    EXPECT_TRUE (chain->rearrange.isLocked (16));

    test::runOnMessageThread ([&]
                              { chain->volume.reset (true); });
    EXPECT_EQ (state.slices[0].volume, 90);
    EXPECT_EQ (state.slices[16].volume, 100);
}

TEST (PitchFit, NearestScaleNoteWithinBoundsUpperOnATie)
{
    const OVScale& major = *OVConstants::findScale (3);
    const OVScale& blues = *OVConstants::findScale (2);
    const OVScale noRoot { "test", { 2, 5, 9 }, 99 };

    struct Case
    {
        const OVScale& scale;
        int pitch, expected;
    };

    const Case cases[] = {
        { major, 1, 2 }, // 2 and 0 are as near: the upper
        { major, 6, 7 },
        { major, -4, -3 }, // pitch class 8: 9 above wins over 7 below
        { major, -6, -5 },
        { blues, 1, 0 },
        { blues, 4, 5 },
        { blues, 8, 7 },
        { noRoot, 12, 9 }, // 13 and 14 are tried as 12, then 11, 10, 9
        { noRoot, -12, -10 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OVPitchUnit::fitToScale (c.pitch, c.scale, -12, 12), c.expected) << c.pitch;
}

TEST_F (UnitChain, PitchScaleFitsUnlockedSlicesAndTellsTheCallback)
{
    std::vector<int> heard;

    test::runOnMessageThread ([&]
                              {
                                  chain->pitch.scaleCallback = [&] (uint16_t s) { heard.push_back (s); };

                                  for (int s = 0; s < 16; ++s)
                                      *chain->pitch.getValue ((uint8_t) s) = 1;
                                  chain->pitch.setLocked (2, true);

                                  // The second is no change and 68 names no scale.
                                  chain->pitch.setPitchScale (3, true);
                                  chain->pitch.setPitchScale (3, true);
                                  chain->pitch.setPitchScale (68, true); });
    test::drainMessageQueue();

    EXPECT_EQ (state.scale, 3);
    EXPECT_EQ (state.slices[0].pitch, 2);
    EXPECT_EQ (state.slices[2].pitch, 1);
    EXPECT_EQ (heard, std::vector<int> { 3 });

    // A callback emptied before the call arrives is not called.
    test::runOnMessageThread ([&]
                              {
                                  chain->pitch.setPitchScale (4, false);
                                  chain->pitch.scaleCallback = nullptr; });
    test::drainMessageQueue();
    EXPECT_EQ (heard.size(), 1u);
    EXPECT_EQ (state.slices[0].pitch, 2);
}

TEST (UnitChainOnAFile, AStereoFileOnAMonoTrackPlaysItsMixAcrossSliceEnds)
{
    // Every read of the chain, also into the units' stereo scratch buffers, gets the mix.
    struct FileChain
    {
        OVPlayheadBase playhead;
        ovk::ThreadPool pool;
        OVAudioFile file { 0, playhead, pool, nullptr };
        OVPositionUnit position { 0, playhead, &file, &morphing };
        OVRearrangeUnit rearrange { 0, playhead, nullptr, &position, &morphing };
        OVReverseUnit reverse { 0, playhead, nullptr, &rearrange, &morphing };
        OVDensityUnit density { 0, playhead, nullptr, &reverse, &morphing };
        OVMorphingUnit morphing { 0, playhead, &density };
        OVVolumeUnit volume { 0, playhead, nullptr, &morphing };
    };

    constexpr int length = 16000, slices = 16, sliceLength = length / slices;
    test::TemporaryFolder folder;
    juce::AudioBuffer<float> audio (2, length);
    juce::FloatVectorOperations::fill (audio.getWritePointer (0), 0.4f, length);
    juce::FloatVectorOperations::fill (audio.getWritePointer (1), 0.2f, length);
    const auto wav = folder.getChild ("constant.wav");
    ASSERT_TRUE (test::writeWav (wav, audio, 44100.0));

    test::MessageThreadOwned<FileChain> chain;
    auto& state = chain->playhead.trackStates[0];
    chain->playhead.trackChannels[0] = 1;
    ASSERT_TRUE (chain->file.loadFileNow (ovk::File (wav)));
    state.loopLength = length;
    state.sliceCount = slices;
    state.sourceSamplesPerSlice = sliceLength;
    for (auto& s : state.slices)
        s.volume = 100;
    state.slices[3].target = 7; // a jump at the end of slice 2
    state.slices[5].density = 1; // a repeat crossfade inside slice 5
    chain->volume.prepare();

    juce::AudioBuffer<float> buffer (1, 4 * sliceLength);
    buffer.clear();
    chain->volume.setReadPosition (2 * sliceLength);
    chain->volume.getNextAudioBlock ({ &buffer, 0, buffer.getNumSamples() });

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_NEAR (buffer.getSample (0, i), 0.3f, 1.0e-4f) << "sample " << i;
}
