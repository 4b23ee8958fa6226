/*
 * Drives a single track the way a sequencer would and checks what it renders: click timing, fades,
 * gain laws, derived lengths, state saving, and edits made while audio runs. A shared fixture owns
 * the track and what it depends on. Its helpers write a loop to disk and load it, set the playhead
 * going, and render blocks while moving the play position. That position lives in the shared
 * playhead, so successive renders within a test follow on from one another. Two tests render from
 * a second thread, and there the order of flags, locks and joins matters.
 */
#include "OVTrack.h"
#include "OVDice.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "support/AllocationCounter.h"
#include "support/AudioFixtures.h"
#include "support/MessageThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

namespace
{
constexpr int pattern = 176400; // 44.1 kHz, 120 BPM, sixteen 1/8 steps
// 176400 / 16 = 11025 samples, an eighth note at 120 BPM.
constexpr int sliceLength = pattern / 16;

float rms (const juce::AudioBuffer<float>& b, int channel, int from, int count)
{
    return b.getRMSLevel (channel, from, count);
}

// Fixture built anew for each test, so volume, factor, locks and play position never carry over
// from one test to another.
class Track : public ::testing::Test
{
protected:
    Track()
    {
        // The processor goes first because the track configures its stretcher for the playhead's
        // rate, which preparing the processor sets.
        processor->prepareToPlay (44100.0, 512);
        track->prepareToPlay();
    }

    ~Track() override
    {
        // The destructor body runs before any member is destroyed, so jobs and queued messages
        // that may still refer to the track are dealt with while it exists.
        pool.removeAllJobs (true, 10000);
        test::drainMessageQueue();
    }

    // Loading is asynchronous: the call is made on the message thread, then the test polls until
    // the file stops loading and drains the messages that follow. The ASSERT macros need a void
    // function and return from this helper alone, so a failure is recorded but the calling test
    // carries on.
    void loadLoop (const juce::AudioBuffer<float>& audio, bool autoFactor, const juce::String& name = "loop.wav")
    {
        const auto file = folder.getChild (name);
        ASSERT_TRUE (test::writeWav (file, audio, 44100.0));
        test::runOnMessageThread ([&]
                                  { track->getAudioFile().loadFile (ovk::File (file), autoFactor); });
        ASSERT_TRUE (test::waitUntil ([this]
                                      { return ! track->getAudioFile().isLoading(); },
                                      20000));
        test::drainMessageQueue();
    }

    // The sequencer's part: blocks of 512 while the play position runs through the pattern.
    juce::AudioBuffer<float> play (int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, numSamples);
        out.clear();
        juce::AudioBuffer<float> block (channels, 512);

        for (int done = 0; done < numSamples; done += 512)
        {
            // The last block may be short: for two patterns, 352800 samples, 689 full blocks leave
            // one of 32.
            const auto n = juce::jmin (512, numSamples - done);
            block.clear();
            track->renderBlock (block, n);

            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, done, block, c, 0, n);

            // Wraps within the playing range and keeps its start as the base. With a range of
            // 176400 from 0, position 176128 plus 512 gives 176640, which wraps to 240.
            playhead.rangePosition = playhead.rangeStart + (playhead.rangePosition - playhead.rangeStart + n) % playhead.rangeLength;
        }

        return out;
    }

    void start()
    {
        playhead.setSync (false, false);
        playhead.setPlaying (true, false, true);
    }

    // Declaration order matters. The playhead reference comes from the processor, and the track is
    // constructed with the playhead, dice, pool and popups, so it stands last and is destroyed
    // first. The folder stands first so that its files outlast whatever may be reading them.
    test::TemporaryFolder folder;
    test::MessageThreadOwned<OVProcessor> processor;
    OVPlayhead& playhead = processor->getPlayhead();
    ovk::ThreadPool pool;
    test::MessageThreadOwned<OVPopupController> popups;
    test::MessageThreadOwned<OVDice> dice;
    test::MessageThreadOwned<OVTrack> track { static_cast<OVPlayheadBase&> (playhead), (uint8_t) 0, *dice, pool, &*popups };
};

// One click per slice of a loop exactly one pattern long, a little after each slice start.
juce::AudioBuffer<float> clickLoop (int length, int offset)
{
    juce::AudioBuffer<float> b (1, length);
    b.clear();
    for (int k = 0; k < 16; ++k)
        b.setSample (0, k * (length / 16) + offset, 0.9f);
    return b;
}
} // namespace

TEST_F (Track, WithoutASampleItRendersNothing)
{
    start();
    // Volume and pan belong to the track and not to its sample, so both must be stored even with
    // nothing loaded.
    track->setVolume (50);
    track->setPan (20);
    EXPECT_EQ (track->getState().volume, 50);
    EXPECT_EQ (track->getState().pan, 20);

    const auto out = play (4096);
    EXPECT_EQ (out.getMagnitude (0, 4096), 0.0f);
}

TEST_F (Track, ClicksLandOnTheirSlicesEveryPatternAtTheTempo)
{
    // The tolerance is in output samples, and is wider for the case that really stretches.
    struct Case
    {
        int fileLength;
        OVTrackFactor factor;
        int tolerance;
    };

    // A loop one pattern long plays once per pattern; one 1.25 patterns long plays its first half
    // ("x1"), stretched by 1.6, where the stretcher's timing wobbles by a few hundred samples.
    for (auto c : { Case { pattern, OVTrackFactor::Two, 64 }, Case { pattern * 5 / 4, OVTrackFactor::One, 320 } })
    {
        // Source samples played per pattern. Factor Two has multiplier 1, so 176400 stays 176400;
        // factor One has 0.5, so a file of 220500 gives 110250.
        const auto loop = (int64_t) (c.fileLength * OVTrack::multiplierOf (c.factor));
        juce::AudioBuffer<float> audio (1, c.fileLength);
        audio.clear();
        // Clicks all through the file: the next pattern plays on from where this one ends.
        for (int k = 0; k * loop / 16 + 200 < c.fileLength; ++k)
            audio.setSample (0, (int) (k * loop / 16) + 200, 0.9f);

        loadLoop (audio, true, "clicks" + juce::String (c.fileLength) + ".wav");
        // The expected positions below are worked out from this factor, so they mean nothing if
        // the automatic choice differs.
        ASSERT_EQ (track->getState().factor, (uint8_t) c.factor);

        start();
        const auto out = play (2 * pattern);
        // Output samples per source sample: 1.0 in the first case and 176400 / 110250 = 1.6 in the
        // second, where a click 200 samples into its slice is due after 320.
        const auto ratio = (double) pattern / (double) loop;

        for (int k = 0; k < 32; ++k)
        {
            const auto expected = k * sliceLength + (int) (200 * ratio);
            int peakAt = -1;
            float peak = 0.0f;

            // Looks for the loudest sample within 1000 of the expected place. Slices are 11025
            // apart, so a neighbouring click cannot be taken for this one; the bounds are clamped
            // for the first and last clicks.
            for (int i = juce::jmax (0, expected - 1000); i < juce::jmin (2 * pattern, expected + 1000); ++i)
            {
                if (std::abs (out.getSample (0, i)) > peak)
                {
                    peak = std::abs (out.getSample (0, i));
                    peakAt = i;
                }
            }

            EXPECT_GT (peak, 0.1f) << "click " << k << " of " << c.fileLength;
            EXPECT_NEAR (peakAt, expected, c.tolerance) << "click " << k << " of " << c.fileLength;
        }
    }
}

TEST_F (Track, AJumpCrossfadesInsteadOfClicking)
{
    loadLoop (test::makeTone (1, pattern * 2, 44100.0, 150.0), true);
    start();
    const auto before = play (16384);

    // The tone's own largest step between neighbouring samples, taken from the second half of the
    // render to leave out the start. It is the yardstick for the jump below, which makes the test
    // independent of the tone's level.
    float steadyStep = 0.0f;
    for (int i = 8193; i < 16384; ++i)
        steadyStep = juce::jmax (steadyStep, std::abs (before.getSample (0, i) - before.getSample (0, i - 1)));

    // A factor change moves the source position: the old audio fades out over 64 samples.
    test::runOnMessageThread ([&]
                              { track->setFactor (OVTrackFactor::Half); });
    const auto after = play (512);

    // Starts with the step across the two renders, where a hard cut would show, then covers the
    // 64-sample fade and as many samples again.
    float jumpStep = std::abs (after.getSample (0, 0) - before.getSample (0, 16383));
    for (int i = 1; i < 128; ++i)
        jumpStep = juce::jmax (jumpStep, std::abs (after.getSample (0, i) - after.getSample (0, i - 1)));

    // A 150 Hz sine moves at most about 0.021 of its peak per sample, so the limit is near 0.064
    // of the peak, while an abrupt jump could reach twice the peak.
    EXPECT_LT (jumpStep, steadyStep * 3.0f);
}

TEST_F (Track, AutoFactorFollowsTheLengthOfTheFile)
{
    // x is the pattern length divided by the file length: 0.5 is a file two patterns long, 3.0 one
    // a third of a pattern long.
    struct Case
    {
        double x;
        OVTrackFactor factor;
    };

    int n = 0;
    for (auto c : { Case { 1.0, OVTrackFactor::Two }, Case { 0.5, OVTrackFactor::One }, Case { 3.0, OVTrackFactor::Two }, Case { 5.0, OVTrackFactor::Four }, Case { 0.15, OVTrackFactor::Quarter }, Case { 0.2, OVTrackFactor::Half } })
    {
        juce::AudioBuffer<float> audio (1, (int) std::round (pattern / c.x));
        audio.clear();
        audio.setSample (0, 100, 0.5f);
        // Starts from a factor other than the expected one, so a load that left the factor alone
        // would fail.
        test::runOnMessageThread ([&]
                                  { track->setFactor (OVTrackFactor::One == c.factor ? OVTrackFactor::Four : OVTrackFactor::One); });
        loadLoop (audio, true, "auto" + juce::String (n++) + ".wav");
        EXPECT_EQ (track->getState().factor, (uint8_t) c.factor) << "x = " << c.x;
    }
}

TEST_F (Track, VolumeAndPanLaws)
{
    loadLoop (test::makeTone (1, pattern, 44100.0, 441.0), true);
    start();
    play (8192);

    // Sets both values, renders 8192 samples and returns the left and right RMS of the second
    // half. At 441 Hz a period is 100 samples, so 4096 of them hold about 41 periods and the phase
    // hardly affects the result.
    const auto levelAt = [&] (unsigned char volume, signed char pan)
    {
        track->setVolume (volume);
        track->setPan (pan);
        const auto out = play (8192);
        // Past the 32-sample glides.
        return std::make_pair (rms (out, 0, 4096, 4096), rms (out, 1, 4096, 4096));
    };

    const auto full = levelAt (100, 0);
    // The later checks divide by this level, so a silent render has to stop the test here.
    ASSERT_GT (full.first, 0.1f);
    EXPECT_NEAR (full.first, full.second, 1.0e-4f) << "a mono sample plays on both channels";

    // Volume 90 lies 2.4 dB below 100, a gain of about 0.759, so the scale is not a plain
    // percentage.
    const auto ninety = levelAt (90, 0);
    EXPECT_NEAR (ninety.first / full.first, std::pow (10.0f, -2.4f / 20.0f), 0.02f);

    EXPECT_EQ (levelAt (0, 0).first, 0.0f);

    // Pan 50 is hard right. The right channel keeps its centred level: panning lowers the opposite
    // channel and does not raise the near one.
    const auto right = levelAt (100, 50);
    EXPECT_LT (right.first, 1.0e-6f);
    EXPECT_NEAR (right.second / full.second, 1.0f, 0.02f);

    // Halfway to the left, the right channel has gain 1 - 25 / 50 = 0.5 and the left is unchanged.
    const auto left = levelAt (100, -25);
    EXPECT_NEAR (left.first / full.first, 1.0f, 0.02f);
    EXPECT_NEAR (left.second / full.second, 0.5f, 0.02f);
}

TEST_F (Track, VolumeGlidesWhilePlayingAndJumpsWhileStopped)
{
    loadLoop (test::makeTone (1, pattern, 44100.0, 441.0), true);
    // Set before playback starts, so the render that follows is silent and the later change glides
    // up from zero.
    track->setVolume (0);
    start();
    play (4096);

    track->setVolume (100);
    const auto out = play (64);
    EXPECT_LT (std::abs (out.getSample (0, 0)), 0.05f) << "the gain starts its glide from silence";
    // Checks the 32 samples after the glide. They span about a third of the tone's period, so
    // wherever the phase falls they reach over 0.8 of a sine's peak.
    EXPECT_GT (out.getMagnitude (0, 32, 32), 0.1f);
}

TEST_F (Track, ClearingWhilePlayingFadesOutOver64Samples)
{
    loadLoop (test::makeTone (2, pattern, 44100.0, 220.0), true);
    start();
    play (8192);

    test::runOnMessageThread ([&]
                              { track->clearSample(); });
    const auto out = play (512);

    EXPECT_GT (out.getMagnitude (0, 0, 8), 0.05f) << "the audio goes on into the fade";
    EXPECT_LT (out.getMagnitude (0, 56, 8), 0.05f);
    // From sample 64 on the output must be exactly zero, not merely quiet, so nothing of the old
    // sample may be left sounding.
    EXPECT_EQ (out.getMagnitude (0, 64, 448), 0.0f);
}

TEST_F (Track, ClearingWhileAnAudioThreadRendersEndsOnTheFade)
{
    start();

    // The clear waits for more blocks in each round, at least 4 in the first and 76 in the last,
    // so it meets the render at different points of the tone.
    for (int round = 0; round < 10; ++round)
    {
        loadLoop (test::makeTone (2, pattern, 44100.0, 220.0), false);
        play (1024);

        std::vector<float> recorded;
        // Reserved up front so that the thread's inserts never reallocate; its loop ends before
        // the capacity of 4194304 samples would be passed.
        recorded.reserve (1 << 22);
        std::atomic<bool> cleared { false };
        std::atomic<int> blocks { 0 };

        std::thread audio ([&]
                           {
            juce::AudioBuffer<float> block (2, 64);

            // Runs on for eight blocks after the clear, 512 samples, which leaves ample room for
            // the 64-sample fade to finish.
            for (int after = 0; after < 8 && recorded.size() + 64 <= recorded.capacity();)
            {
                // Read before rendering, so a block counts as following the clear only if the
                // clear had returned before the block began.
                const auto wasCleared = cleared.load();
                block.clear();
                track->renderBlock (block, 64);
                recorded.insert (recorded.end(), block.getReadPointer (0), block.getReadPointer (0) + 64);
                ++blocks;

                {
                    // The sequencer moves the play position under the locks the track's readers hold.
                    const juce::ScopedLock sl (track->getLock());
                    playhead.rangePosition = (playhead.rangePosition + 64) % playhead.rangeLength;
                }

                after += wasCleared ? 1 : 0;
            } });

        // The clear comes while the thread renders, however late a loaded machine starts it.
        while (blocks.load() < 4 + round * 8)
            std::this_thread::yield();

        test::runOnMessageThread ([&]
                                  { track->clearSample(); });
        cleared = true;
        // The recording is a plain vector written by the thread, so it may be read only after the
        // join.
        audio.join();

        // The sound ends as the 64-sample fade does, never cut off at a level.
        auto last = (int) recorded.size() - 1;
        // Walks back over the trailing silence to the last sample that sounded.
        while (last > 0 && recorded[(size_t) last] == 0.0f)
            --last;
        // Also keeps the index last - 7 below from going negative.
        ASSERT_GT (last, 64);
        // Takes the loudest of the last eight samples, since a single one could lie on a zero
        // crossing even if the sound had been cut off.
        float end = 0.0f;
        for (int i = last - 7; i <= last; ++i)
            end = juce::jmax (end, std::abs (recorded[(size_t) i]));
        EXPECT_LT (end, 0.08f) << "round " << round;
    }
}

TEST_F (Track, FactorChangeKeepsTheBarWithinTheShortFactors)
{
    // Four patterns long, 705600 samples: factor One loops over 352800 of them and Half over
    // 176400.
    juce::AudioBuffer<float> audio (1, pattern * 4);
    audio.clear();
    loadLoop (audio, false);
    test::runOnMessageThread ([&]
                              { track->setFactor (OVTrackFactor::One); });

    track->getPositionUnit().setPosition (1);
    test::runOnMessageThread ([&]
                              { track->setFactor (OVTrackFactor::Half); });
    // The same source sample under both factors: bar 1 of 352800 and bar 2 of 176400 both begin at
    // 352800.
    EXPECT_EQ (track->getState().barOffset, 2) << "round (1 x 0.5 / 0.25) at source position 0";

    test::runOnMessageThread ([&]
                              { track->setFactor (OVTrackFactor::Two); });
    EXPECT_EQ (track->getState().barOffset, 0) << "to x2 the bar offset resets";

    // Repeats the move from One to Half at bar 1 with trim on; the bar is then not converted to 2
    // but goes back to 0.
    test::runOnMessageThread ([&]
                              {
        track->setFactor (OVTrackFactor::One);
        track->getPositionUnit().setPosition (1);
        track->setTrim (true);
        track->setFactor (OVTrackFactor::Half); });
    EXPECT_EQ (track->getState().barOffset, 0) << "with trim on";
}

TEST_F (Track, DerivedLengths)
{
    juce::AudioBuffer<float> audio (1, 100000);
    audio.clear();
    loadLoop (audio, false);
    test::runOnMessageThread ([&]
                              {
        track->setSlicerMode (OVSlicerMode::Slices12, false);
        track->setFactor (OVTrackFactor::Half); });
    play (512);

    const auto& s = track->getState();
    EXPECT_EQ (s.sliceCount, 12);
    // Half has multiplier 0.25, so the loop is 25000 of the 100000 samples. Over 12 slices that is
    // 2083.3, rounded up to 2084 so that the slices cover the whole loop. In the output a slice is
    // 176400 / 12 = 14700.
    EXPECT_EQ (s.loopLength, 25000);
    EXPECT_EQ (s.sourceSamplesPerSlice, 2084);
    EXPECT_EQ (s.samplesPerSlice, 14700);
    // Offsets count slices over the whole file: 12 per loop times the 4 loops that fit in it.
    EXPECT_EQ (s.offsetRange, 48);
    EXPECT_EQ (s.barsPerSample, 4);
    EXPECT_EQ (dice->getTrack (0).getLimits (OVUnitType::Rearrange), juce::Range<int> (0, 12));
}

TEST_F (Track, ASlicerModeChangeWhilePlayingMovesThePitchesWithTheSlices)
{
    loadLoop (test::makeTone (2, pattern, 44100.0, 220.0), false);
    start();
    play (1024);

    // setSlices takes the whole array, so the current slices are copied first and just one pitch
    // is changed.
    OVTrackSlice slices[OVTrackState::maxSlices];
    std::copy (std::begin (track->getState().slices), std::end (track->getState().slices), std::begin (slices));
    slices[1].pitch = 12;
    test::runOnMessageThread ([&]
                              {
        // The false passed to setSlicerMode leaves the slice values alone, so the pitch set here
        // survives the change of grid.
        track->setSlices (slices, false);
        track->setSlicerMode (OVSlicerMode::Slices8, false); });

    // Before the next cycle end: the second of eight slices starts at an eighth of the pattern.
    playhead.rangePosition = pattern / 8 + 100;
    // Position 22150 lies in slice 1 of eight but in slice 2 of sixteen, so the old grid would
    // miss the pitch. Twelve semitones up are a frequency ratio of 2.
    const auto params = track->computeStretchParams (0);
    EXPECT_EQ (track->getState().samplesPerSlice, pattern / 8);
    EXPECT_NEAR (params.transpose, 2.0f, 1.0e-4f);
    EXPECT_EQ (params.maximumBlock, 128);
    playhead.rangePosition = 2 * (pattern / 8) - 10;
    // Ten samples before the slice ends, the chunk shrinks from 128 to 10, so one chunk never
    // spans two slices with different pitches.
    EXPECT_EQ (track->computeStretchParams (0).maximumBlock, 10) << "the chunk ends with the slice";
}

TEST_F (Track, ASampleLoadedDuringADryCueKeepsItsUnitsReady)
{
    start();
    // The units are switched off before the load, so the new sample arrives while they are out of
    // the audio path.
    test::runOnMessageThread ([&]
                              { track->setUnitsEnabled (false); });
    loadLoop (test::makeTone (2, pattern, 44100.0, 220.0), false);
    EXPECT_GT (play (2048).getMagnitude (0, 1024, 1024), 0.1f) << "the dry sample plays";

    // Once the cue ends the per-slice volumes apply at once: all at 0 is silence.
    OVTrackSlice slices[OVTrackState::maxSlices];
    std::copy (std::begin (track->getState().slices), std::end (track->getState().slices), std::begin (slices));
    for (auto& slice : slices)
        slice.volume = 0;
    // Both calls share one message-thread task, so the volumes are already 0 when the units come
    // back.
    test::runOnMessageThread ([&]
                              {
        track->setSlices (slices, false);
        track->setUnitsEnabled (true); });
    EXPECT_LT (play (4096).getMagnitude (0, 1024, 3072), 1.0e-3f);
}

TEST_F (Track, ANewSampleStaysSilentWithoutConfiguringUntilTheTrackIsPrepared)
{
    // Either leaves the stretcher unconfigured for the playhead's rate; the render that takes
    // up a new sample must not configure it.
    const std::pair<const char*, std::function<void()>> cases[] = {
        { "a new rate", [this]
          { processor->prepareToPlay (48000.0, 512); } },
        { "after release", [this]
          { track->releaseResources(); } },
    };

    // The cases build on each other: the first ends with the track prepared at 48000 Hz, and the
    // second releases it from that state.
    for (const auto& [name, unprepare] : cases)
    {
        SCOPED_TRACE (name);
        unprepare();
        loadLoop (test::makeTone (2, pattern, 44100.0, 220.0), false, juce::String (name) + ".wav");
        start();

        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        {
            // Counts within this scope, after the block has been allocated, so the count covers
            // the render call and not the test's own buffer.
            test::AllocationCounter counter;
            track->renderBlock (block, 512);
            EXPECT_EQ (counter.count(), 0);
        }
        EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);

        // Preparing again is enough to make the loaded sample sound; it is not loaded a second
        // time.
        track->prepareToPlay();
        EXPECT_GT (play (2048).getMagnitude (0, 1024, 1024), 0.1f) << "audible once prepared";
    }
}

TEST_F (Track, EditsDuringADryCueWhileAnAudioThreadRenders)
{
    // Under ThreadSanitizer: an edit's capture pulls through the chain into the Position unit
    // that the dry cue renders directly.
    loadLoop (test::makeTone (2, pattern, 44100.0, 220.0), false);
    start();
    play (1024);
    test::runOnMessageThread ([&]
                              { track->setUnitsEnabled (false); });

    std::atomic<bool> done { false };
    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> block (2, 64);

        while (! done)
        {
            block.clear();
            track->renderBlock (block, 64);
        } });

    // The play position stands still here, so the edits keep hitting the playing slice. The values
    // cycle through 0 to 15 and neighbouring ones differ, so from the second edit on each is a
    // real change.
    auto& rearrange = static_cast<OVRearrangeUnit&> (track->getDiceUnit (OVUnitType::Rearrange));
    for (int i = 0; i < 200; ++i)
        rearrange.setValue (track->getState().currentSlice, (unsigned char) (i % 16));

    done = true;
    audio.join();
    // An edit of the playing slice starts a crossfade at 0. The dry cue renders the Position unit
    // directly and bypasses the Morphing unit, so nothing moves the crossfade on.
    EXPECT_EQ (track->getMorphingUnit().getMorphPosition(), 0) << "the edit captured the audio playing";
}

TEST_F (Track, SlicerModeResetRestoresOnlyTheNewSlices)
{
    auto& rearrange = track->getDiceUnit (OVUnitType::Rearrange);
    OVTrackSlice slices[OVTrackState::maxSlices];
    std::copy (std::begin (track->getState().slices), std::end (track->getState().slices), std::begin (slices));
    for (auto& s : slices)
        s.volume = 40;
    test::runOnMessageThread ([&]
                              { track->setSlices (slices, false); });
    // One lock falls inside the new grid of eight slices and one outside it, so the reset can be
    // seen to stop at the grid's end.
    rearrange.setLocked (3, true);
    rearrange.setLocked (12, true);

    test::runOnMessageThread ([&]
                              { track->setSlicerMode (OVSlicerMode::Slices8, true); });

    // Slice 7 is the last in use and returns to the default of 90; slice 12 keeps the 40 set
    // above.
    EXPECT_EQ (track->getState().slices[7].volume, 90);
    EXPECT_EQ (track->getState().slices[12].volume, 40);
    EXPECT_FALSE (rearrange.isLocked (3));
    EXPECT_TRUE (rearrange.isLocked (12));
}

TEST_F (Track, StateElementRoundTripAndSamplePaths)
{
    const auto loop = folder.getChild ("kept.wav");
    ASSERT_TRUE (test::writeWav (loop, test::makeTone (2, 44100, 44100.0, 330.0), 44100.0));
    test::runOnMessageThread ([&]
                              {
        // Resolves just the name "kept"; any other path gives an empty file, which the track
        // treats as missing.
        track->sampleResolver = [loop] (const juce::String& path, uint8_t) { return ovk::File (path == "kept" ? loop : juce::File()); };
        // With 32 slices, slice 30, locked below, lies inside the grid, and the count itself
        // differs from the usual 16.
        track->setSlicerMode (OVSlicerMode::Slices32, false);
        track->setPan (-17);
        track->setVolume (33); });
    track->getDiceUnit (OVUnitType::Pitch).setLocked (30, true);

    juce::XmlElement element ("T");
    track->saveState (&element);

    // The second track has its own dice, so the lock checked below can only have come through the
    // saved element. It shares the playhead, pool and popups with the first.
    test::MessageThreadOwned<OVDice> otherDice;
    test::MessageThreadOwned<OVTrack> other { static_cast<OVPlayheadBase&> (playhead), (uint8_t) 1, *otherDice, pool, &*popups };
    test::runOnMessageThread ([&]
                              {
        other->sampleResolver = track->sampleResolver;
        other->loadState (&element, "kept", 2); });
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return ! other->getAudioFile().isLoading(); }));

    EXPECT_TRUE (other->getAudioFile().isLoaded());
    EXPECT_EQ (other->getState().sliceCount, 32);
    EXPECT_EQ (other->getState().pan, -17);
    EXPECT_EQ (other->getState().volume, 33);
    EXPECT_TRUE (other->getDiceUnit (OVUnitType::Pitch).isLocked (30));

    // "0" keeps the sample; a path that resolves to nothing raises the missing-samples popup.
    test::runOnMessageThread ([&]
                              { other->loadState (&element, "0", 2); });
    EXPECT_TRUE (other->getAudioFile().isLoaded());

    test::runOnMessageThread ([&]
                              {
        other->loadState (nullptr, "gone/missing.wav", 2);
        // A path also counts as missing when there is no resolver at all.
        other->sampleResolver = nullptr;
        other->loadState (nullptr, "unresolved.wav", 2); });
    test::drainMessageQueue();
    test::runOnMessageThread ([&]
                              {
        // Both missing paths are looked for in the last popup, so the second failure must add to
        // the text and not replace it. back() needs the list to be non-empty.
        ASSERT_FALSE (popups->getPopups().empty());
        const auto text = popups->getPopups().back()->getTextBox()->getText();
        EXPECT_TRUE (text.contains ("gone/missing.wav"));
        EXPECT_TRUE (text.contains ("unresolved.wav")); });

    // The second track is a local and is destroyed before the fixture's destructor runs, so jobs
    // that may refer to it have to be finished here.
    pool.removeAllJobs (true, 10000);
}
