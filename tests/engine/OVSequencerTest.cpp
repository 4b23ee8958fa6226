#include "OVSequencer.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "support/AudioFixtures.h"
#include "support/BlockRender.h"
#include "support/MessageThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
constexpr int pattern = 44100; // 44.1 kHz, 120 BPM, sixteen 1/32 steps
constexpr int stepLength = 2756;
constexpr int blockSize = 512;
constexpr int defaultRamp = 279; // 64 + floor (20 * 0.004 * (2756 - 64))

// Whole numbers of cycles in one pattern, so every loop is seamless.
constexpr double frequencies[] = { 300.0, 450.0, 600.0, 750.0, 900.0, 1050.0 };
constexpr float leftAmplitude = 0.6f, rightAmplitude = 0.2f;

const float trackGain = std::pow (10.0f, -2.4f / 20.0f); // volume 90

int firstNonZero (const juce::AudioBuffer<float>& b, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (b.getSample (0, i) != 0.0f)
            return i;
    return -1;
}

int lastNonZero (const juce::AudioBuffer<float>& b, int from, int to)
{
    for (int i = to - 1; i >= from; --i)
        if (b.getSample (0, i) != 0.0f)
            return i;
    return -1;
}

// Largest difference between channel c of a and gain times channel d of b.
float maxDifference (const juce::AudioBuffer<float>& a, int c, const juce::AudioBuffer<float>& b, int d, float gain, int from, int to)
{
    float worst = 0.0f;
    for (int i = from; i < to; ++i)
        worst = juce::jmax (worst, std::abs (a.getSample (c, i) - gain * b.getSample (d, i)));
    return worst;
}

struct Counter : OVSequencer::Listener, OVDice::Listener
{
    void sequenceChanged() override { ++sequenceChanges; }
    void disintegrationChanged (bool on) override { disintegration.push_back (on); }

    int sequenceChanges = 0;
    std::vector<bool> disintegration;
};

class Sequencer : public ::testing::Test
{
protected:
    struct Recording
    {
        juce::AudioBuffer<float> main;
        std::array<juce::AudioBuffer<float>, 6> tracks;
    };

    Sequencer()
    {
        processor->prepareToPlay (44100.0, blockSize);
        playhead.setQuantization (OVQuantization::thirtySecond);
        test::runOnMessageThread ([this]
                                  { sequencer = std::make_unique<OVSequencer> (playhead, pool, &*popups); });
        sequencer->getDice().setRandomSeed (7);
        setLayout (2, 2);
    }

    ~Sequencer() override
    {
        pool.removeAllJobs (true, 10000);
        test::runOnMessageThread ([this]
                                  { sequencer.reset(); });
        test::drainMessageQueue();
    }

    // Main channels and the channels of every track bus (0: disabled), as the processor sets them.
    void setLayout (int mainChannels, int busChannels)
    {
        playhead.numChannels = (uint8_t) mainChannels;
        main.setSize (mainChannels, blockSize);

        for (int t = 0; t < 6; ++t)
        {
            playhead.trackChannels[t] = (uint8_t) juce::jmax (mainChannels, busChannels);
            outputs[(size_t) t].setSize (busChannels, blockSize);
        }

        sequencer->prepareToPlay();
    }

    // A stereo tone one pattern long per track, louder on the left.
    void loadTracks()
    {
        for (int t = 0; t < 6; ++t)
        {
            auto tone = test::makeTone (2, pattern, 44100.0, frequencies[t], leftAmplitude);
            tone.applyGain (1, 0, pattern, rightAmplitude / leftAmplitude);
            const auto file = folder.getChild ("tone" + juce::String (t) + ".wav");
            ASSERT_TRUE (test::writeWav (file, tone, 44100.0));
            test::runOnMessageThread ([&]
                                      { sequencer->getTrack (t).getAudioFile().loadFile (ovk::File (file), true); });
        }

        ASSERT_TRUE (test::waitUntil ([this]
                                      {
            for (int t = 0; t < 6; ++t)
                if (sequencer->getTrack (t).getAudioFile().isLoading())
                    return false;
            return true; },
                                      20000));
        test::drainMessageQueue();
        sequencer->prepareToPlay();
    }

    void setCells (const std::function<bool (int track, int step)>& on)
    {
        OVPattern::Cells cells {};
        for (int s = 0; s < 16; ++s)
            for (int t = 0; t < 6; ++t)
                cells[(size_t) s][(size_t) t] = on (t, s) ? 1 : 0;
        sequencer->setPattern (cells);
    }

    void start()
    {
        playhead.setSync (false, false);
        playhead.setPlaying (true, false, true);
    }

    void block (int n, bool bypassed = false)
    {
        sequencer->getNextAudioBlock (bypassed ? nullptr : &main, outputs, n);
        playhead.position += n;
    }

    Recording render (int numSamples)
    {
        std::vector<juce::AudioBuffer<float>*> buffers { &main };
        for (auto& o : outputs)
            buffers.push_back (&o);

        auto recorded = test::renderInBlocks (buffers, numSamples, blockSize, [this] (int n)
                                              { block (n); });
        Recording r;
        r.main = std::move (recorded[0]);
        for (size_t t = 0; t < 6; ++t)
            r.tracks[t] = std::move (recorded[t + 1]);
        return r;
    }

    void skip (int numSamples, bool bypassed = false)
    {
        for (int done = 0; done < numSamples; done += blockSize)
            block (juce::jmin (blockSize, numSamples - done), bypassed);
    }

    // The stop block and one stopped block.
    void stop()
    {
        playhead.setPlaying (false, false, false);
        skip (2 * blockSize);
    }

    test::TemporaryFolder folder;
    test::MessageThreadOwned<OVProcessor> processor;
    OVPlayhead& playhead = processor->getPlayhead();
    ovk::ThreadPool pool;
    test::MessageThreadOwned<OVPopupController> popups;
    std::unique_ptr<OVSequencer> sequencer;
    juce::AudioBuffer<float> main;
    OVSequencer::TrackOutputs outputs;
};

bool cell (const OVSequencer& s, int track, int step)
{
    return s.getPattern()[(size_t) step][(size_t) track] != 0;
}
} // namespace

TEST_F (Sequencer, APatternPlaysExactlyItsCellsOnEachTracksBus)
{
    loadTracks();
    sequencer->setPoly (true, false);
    // Every step a different set, with an empty step and a full one.
    const auto on = [] (int t, int s)
    { return s == 15 || (s != 9 && ((s * 5 + t * 3) % 7) < 3); };
    setCells (on);
    start();
    const auto r = render (pattern);

    for (int s = 0; s < 16; ++s)
    {
        // Away from the start fade and from the gate ramps that end on each boundary.
        const auto from = s * stepLength + 64;
        const auto to = (s + 1) * stepLength - defaultRamp;

        for (int t = 0; t < 6; ++t)
        {
            const auto& bus = r.tracks[(size_t) t];

            if (on (t, s))
            {
                EXPECT_GT (bus.getRMSLevel (0, from, to - from), 0.25f) << "track " << t << " step " << s;
                EXPECT_NEAR (test::measureFrequency (bus.getReadPointer (0, from), to - from, 44100.0), frequencies[t], frequencies[t] * 0.01) << "track " << t << " step " << s;
            }
            else
            {
                EXPECT_EQ (bus.getMagnitude (from, to - from), 0.0f) << "track " << t << " step " << s;
            }
        }
    }

    // The main output is the sum of the buses at the master volume.
    juce::AudioBuffer<float> sum (2, pattern);
    sum.clear();
    for (const auto& bus : r.tracks)
        for (int c = 0; c < 2; ++c)
            sum.addFrom (c, 0, bus, c, 0, pattern);
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (maxDifference (r.main, c, sum, c, trackGain, 0, pattern), 1.0e-5f);
}

TEST_F (Sequencer, MonoStepsKeepOneUnlockedCell)
{
    auto& dice = sequencer->getDice();
    sequencer->setStep (0, 3, true);
    sequencer->setStep (1, 3, true);
    EXPECT_FALSE (cell (*sequencer, 0, 3));
    EXPECT_TRUE (cell (*sequencer, 1, 3));

    // A locked track's cell is only set, and never cleared by another track.
    dice.getTrack (2).setLocked (true);
    sequencer->setStep (2, 3, true);
    EXPECT_TRUE (cell (*sequencer, 1, 3));
    sequencer->setStep (4, 3, true);
    EXPECT_FALSE (cell (*sequencer, 1, 3));
    EXPECT_TRUE (cell (*sequencer, 2, 3));
    EXPECT_TRUE (cell (*sequencer, 4, 3));

    sequencer->setPoly (true, true);
    sequencer->setStep (0, 3, true);
    EXPECT_TRUE (cell (*sequencer, 0, 3) && cell (*sequencer, 2, 3) && cell (*sequencer, 4, 3));

    sequencer->setStep (2, 3, false);
    EXPECT_FALSE (cell (*sequencer, 2, 3));
}

TEST_F (Sequencer, SwitchingToMonoKeepsLockedTracksAndOneRandomOther)
{
    sequencer->setPoly (true, false);
    // Step 0: tracks 1, 2 and 4 with track 2 locked; step 1: one cell; step 2: none; step 3: three.
    setCells ([] (int t, int s)
              { return (s == 0 && (t == 0 || t == 1 || t == 3)) || (s == 1 && t == 4) || (s == 3 && (t == 0 || t == 3 || t == 5)); });
    sequencer->getDice().getTrack (1).setLocked (true);
    sequencer->getDice().setRandomSeed (12345);

    sequencer->setPoly (false, true);

    // One draw for every step with an unlocked active cell, even a single one.
    juce::Random reference (12345);
    const auto keep0 = reference.nextInt (2);
    reference.nextInt (1);
    const auto keep3 = reference.nextInt (3);

    EXPECT_TRUE (cell (*sequencer, 1, 0));
    EXPECT_EQ (cell (*sequencer, 0, 0), keep0 == 0);
    EXPECT_EQ (cell (*sequencer, 3, 0), keep0 == 1);
    EXPECT_TRUE (cell (*sequencer, 4, 1));
    constexpr int drawnAt3[] = { 0, 3, 5 };
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (cell (*sequencer, drawnAt3[k], 3), keep3 == k);
    EXPECT_EQ (sequencer->getDice().randomInRange ({ 0, 999999 }), reference.nextInt (1000000));
}

TEST_F (Sequencer, UnlockingATrackInMonoClearsItsSharedCells)
{
    struct Case
    {
        bool poly;
        bool othersLocked;
        bool sharedCellKept;
    };

    for (auto c : { Case { false, false, false }, Case { true, false, true }, Case { false, true, true } })
    {
        sequencer->clearPattern();
        sequencer->setPoly (c.poly, false);
        auto& dice = sequencer->getDice();
        dice.getTrack (0).setLocked (true);
        sequencer->setStep (0, 2, true);
        sequencer->setStep (1, 2, true);
        sequencer->setStep (0, 5, true);
        for (int t = 1; t < 6; ++t)
            dice.getTrack (t).setLocked (c.othersLocked);

        dice.getTrack (0).setLocked (false);

        EXPECT_EQ (cell (*sequencer, 0, 2), c.sharedCellKept) << "poly " << c.poly << " locked " << c.othersLocked;
        EXPECT_TRUE (cell (*sequencer, 1, 2));
        EXPECT_TRUE (cell (*sequencer, 0, 5)) << "a cell alone in its step stays";
        for (int t = 1; t < 6; ++t)
            dice.getTrack (t).setLocked (false);
    }
}

TEST_F (Sequencer, SoloAndCueDecideTheGates)
{
    struct Case
    {
        const char* name;
        std::vector<int> mixerSolo, mixerMute, cue, solo;
        std::array<bool, 6> gates;
    };

    // Every step: tracks 1, 3 and 5 on.
    const Case cases[] = {
        { "pattern", {}, {}, {}, {}, { 1, 0, 1, 0, 1, 0 } },
        { "mixer mute", {}, { 0 }, {}, {}, { 0, 0, 1, 0, 1, 0 } },
        { "mixer solo", { 2 }, {}, {}, {}, { 0, 0, 1, 0, 0, 0 } },
        { "mixer solo of an empty track", { 1 }, {}, {}, {}, { 0, 0, 0, 0, 0, 0 } },
        { "cue all", {}, {}, { 0 }, {}, { 1, 1, 1, 1, 1, 1 } },
        { "cue one", {}, {}, { 2 }, {}, { 0, 1, 0, 0, 0, 0 } },
        { "cue of a muted track", {}, { 1 }, { 2 }, {}, { 0, 0, 0, 0, 0, 0 } },
        { "cue beside a mixer solo", { 2 }, {}, { 2 }, {}, { 0, 0, 0, 0, 0, 0 } },
        { "solo all", {}, {}, {}, { 0 }, { 1, 0, 1, 0, 1, 0 } },
        { "solo 3", {}, {}, {}, { 3 }, { 0, 0, 1, 0, 0, 0 } },
        { "solo of an empty track", {}, {}, {}, { 4 }, { 0, 0, 0, 0, 0, 0 } },
        { "solo 3 and cue 6", {}, {}, { 6 }, { 3 }, { 0, 0, 1, 0, 0, 1 } },
    };

    sequencer->setPoly (true, false);
    setCells ([] (int t, int)
              { return t % 2 == 0; });
    start();

    for (const auto& c : cases)
    {
        for (int t = 0; t < 6; ++t)
        {
            auto& track = sequencer->getTrack (t);
            track.setSolo (std::find (c.mixerSolo.begin(), c.mixerSolo.end(), t) != c.mixerSolo.end());
            track.setMute (std::find (c.mixerMute.begin(), c.mixerMute.end(), t) != c.mixerMute.end());
        }
        for (int i = 0; i < 7; ++i)
        {
            sequencer->setCue ((unsigned char) i, std::find (c.cue.begin(), c.cue.end(), i) != c.cue.end());
            sequencer->setSolo ((unsigned char) i, std::find (c.solo.begin(), c.solo.end(), i) != c.solo.end());
        }

        skip (blockSize);

        for (int t = 0; t < 6; ++t)
            EXPECT_EQ (sequencer->getGate (t), c.gates[(size_t) t]) << c.name << ", track " << t;
    }

    // A cued track plays dry unless cued tracks keep their effects.
    for (int i = 0; i < 7; ++i)
        sequencer->setCue ((unsigned char) i, i == 2);
    sequencer->setCueModeFx (false);
    skip (blockSize);
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ (sequencer->getTrack (t).areUnitsEnabled(), t != 1) << "track " << t;

    sequencer->setCueModeFx (true);
    skip (blockSize);
    EXPECT_TRUE (sequencer->getTrack (1).areUnitsEnabled());

    sequencer->setCueModeFx (false);
    skip (blockSize);
    sequencer->setCue (2, false);
    skip (blockSize);
    EXPECT_TRUE (sequencer->getTrack (1).areUnitsEnabled()) << "releasing the cue restores the chain";
}

TEST_F (Sequencer, GateRampsEndOnTheStepBoundary)
{
    struct Case
    {
        unsigned char smooth;
        int ramp;
    };

    loadTracks();
    sequencer->setPoly (true, false);
    setCells ([] (int t, int s)
              { return (t == 0 && s == 0) || (t == 1 && s == 1); });

    for (auto c : { Case { 0, 64 }, Case { 20, defaultRamp }, Case { 100, 1140 } })
    {
        sequencer->setSmooth (c.smooth);
        start();
        const auto r = render (stepLength + 1024);
        const auto changeAt = stepLength - c.ramp;

        // Track 1 closes and track 2 opens over the ramp, the last sample of the ramp at gain 0.
        EXPECT_EQ (lastNonZero (r.tracks[0], 0, stepLength + 1024), stepLength - 2) << "smooth " << (int) c.smooth;
        EXPECT_EQ (firstNonZero (r.tracks[1], 0, stepLength + 1024), changeAt) << "smooth " << (int) c.smooth;
        EXPECT_GT (r.tracks[0].getRMSLevel (0, changeAt - 256, 256), 0.25f);
        EXPECT_GT (r.tracks[1].getRMSLevel (0, stepLength, 1024), 0.25f);
        stop();
    }
}

TEST_F (Sequencer, AStepChangeThatIsAlreadyDueIsTakenAtOnce)
{
    // Turning the smooth up late in a step, or a resync inside the last ramp of a step, leaves
    // the change behind the position; it must not wait for the end of the range.
    sequencer->setSmooth (0);
    start();
    skip (2048);
    sequencer->setSmooth (100);
    skip (3000 - 2048);
    EXPECT_EQ (playhead.currentStep, 1);
    skip (6000 - 3000);
    EXPECT_EQ (playhead.currentStep, 2);
    stop();

    sequencer->setSmooth (20);
    playhead.setSync (true, false);
    playhead.setPlaying (true, false, true);
    skip (1024);
    playhead.position = 2 * stepLength - 100;
    skip (1024);
    EXPECT_EQ (playhead.currentStep, 2);
}

TEST_F (Sequencer, TheWrapTakesOnlyTheStepThatIsDue)
{
    struct Case
    {
        OVQuantization quant;
        int block;
    };

    loadTracks();
    sequencer->setPoly (true, false);
    setCells ([] (int t, int s)
              { return (t == 0 && s == 0) || (t == 1 && s == 1); });

    for (auto c : { Case { OVQuantization::thirtySecond, 512 }, Case { OVQuantization::thirtySecond, 32 }, Case { OVQuantization::eighth, 512 }, Case { OVQuantization::eighth, 32 } })
    {
        playhead.setQuantization (c.quant);
        const auto length = (int) playhead.patternLength;
        const auto ramp = 64 + (int) std::floor (20 * 0.004f * (float) (playhead.stepLength - 64));
        start();

        std::vector<juce::AudioBuffer<float>*> buffers { &main };
        for (auto& o : outputs)
            buffers.push_back (&o);
        const auto r = test::renderInBlocks (buffers, 2 * length + 2 * ramp, c.block, [this] (int n)
                                             { block (n); });
        const auto& step0 = r[1];
        const auto& step1 = r[2];
        const auto first = step0.getRMSLevel (0, 16, ramp);
        EXPECT_GT (first, 0.25f);

        for (const auto wrap : { length, 2 * length })
        {
            const auto what = "quant " + std::to_string ((int) c.quant) + " block " + std::to_string (c.block) + " wrap at " + std::to_string (wrap);

            // Step 1's track stays shut through the last ramp before each wrap ...
            EXPECT_EQ (step1.getMagnitude (wrap - 2 * ramp, 2 * ramp), 0.0f) << what;
            // ... and the downbeat sounds at full level from the wrap on, as it did at the start.
            EXPECT_GT (step0.getRMSLevel (0, wrap + 16, ramp), 0.9f * first) << what;
        }
        stop();
    }
}

TEST_F (Sequencer, AHostJumpOfMoreThan64SamplesOrAChangeFlagResynchronises)
{
    struct Case
    {
        int jump;
        bool OVPlayheadBase::*flag;
        bool resyncs;
    };

    const Case cases[] = {
        { 64, nullptr, false },
        { -64, nullptr, false },
        { 65, nullptr, true },
        { 20000, nullptr, true },
        { -3000, nullptr, true },
        { -6000, nullptr, true }, // into the pre-roll before 0
        { 30, &OVPlayheadBase::tempoChangedFlag, true },
        { 30, &OVPlayheadBase::quantizationChangedFlag, true },
        { 30, &OVPlayheadBase::outsideRangeFlag, true },
    };

    for (const auto& c : cases)
    {
        playhead.setSync (true, false);
        playhead.setPlaying (true, false, true);
        skip (4096);
        const auto before = playhead.rangePosition;

        playhead.position += c.jump;
        if (c.flag != nullptr)
            playhead.*c.flag = true;
        const auto absolute = playhead.position;
        skip (blockSize);

        const auto expected = c.resyncs ? ((absolute + blockSize) % pattern + pattern) % pattern : before + blockSize;
        EXPECT_EQ (playhead.rangePosition, expected) << "jump " << c.jump;
        // Each step change is taken a gate ramp early.
        EXPECT_EQ (playhead.currentStep, (int) ((expected + defaultRamp) / stepLength)) << "jump " << c.jump;
        if (c.flag != nullptr)
            EXPECT_FALSE (playhead.*c.flag);
        stop();
    }
}

TEST_F (Sequencer, StartFadesInAndStopFadesOutOnce)
{
    loadTracks();
    sequencer->setSmooth (100); // a gate ramp longer than the stop block
    setCells ([] (int t, int)
              { return t == 0; });

    // A start while bypassed has no fade of its own: the tracks' own start, the same every time.
    start();
    block (blockSize, true);
    const auto unfaded = render (blockSize);
    stop();

    start();
    const auto first = render (blockSize);
    for (int k = 0; k < blockSize; ++k)
    {
        const auto gain = juce::jmin (1.0f, (float) k / 16.0f);
        EXPECT_NEAR (first.main.getSample (0, k), gain * unfaded.main.getSample (0, k), 1.0e-5f) << k;
        EXPECT_NEAR (first.tracks[0].getSample (1, k), gain * unfaded.tracks[0].getSample (1, k), 1.0e-5f) << k;
    }
    ASSERT_GT (unfaded.main.getMagnitude (0, 16), 0.001f);
    render (blockSize);
    const auto playing = render (blockSize);
    stop();

    start();
    render (2 * blockSize);
    playhead.setPlaying (false, false, false);
    const auto stopBlock = render (blockSize);

    // Closing gates ramp over the whole ramp; the block fades from 1 to 0 on top.
    const auto ramp = 1140.0f;
    for (int k = 0; k < blockSize; ++k)
    {
        const auto gain = (1.0f - (float) k / blockSize) * (1.0f - (float) (k + 1) / ramp);
        EXPECT_NEAR (stopBlock.main.getSample (0, k), gain * playing.main.getSample (0, k), 1.0e-5f) << k;
        EXPECT_NEAR (stopBlock.tracks[0].getSample (0, k), gain * playing.tracks[0].getSample (0, k), 1.0e-5f) << k;
    }
    ASSERT_GT (playing.main.getMagnitude (0, blockSize), 0.1f);

    // Stopped: nothing is written at all.
    for (auto* b : { &main, &outputs[0], &outputs[3] })
        for (int c = 0; c < b->getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (b->getWritePointer (c), 0.25f, blockSize);
    block (blockSize);
    EXPECT_EQ (playhead.currentStep, -1);
    for (auto* b : { &main, &outputs[0], &outputs[3] })
        for (int c = 0; c < b->getNumChannels(); ++c)
            EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (b->getReadPointer (c), blockSize), juce::Range<float> (0.25f, 0.25f));
}

TEST_F (Sequencer, AFadeInDoesNotWriteBeyondAShortBlock)
{
    loadTracks();
    setCells ([] (int t, int)
              { return t == 0; });
    main.clear();
    juce::FloatVectorOperations::fill (main.getWritePointer (0, 8), 0.25f, blockSize - 8);
    start();
    block (8);
    EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (main.getReadPointer (0, 8), blockSize - 8), juce::Range<float> (0.25f, 0.25f));
}

TEST_F (Sequencer, MetersFallOverHalfASecond)
{
    loadTracks();
    setCells ([] (int t, int)
              { return t == 0; });
    start();
    const auto loud = render (2048);
    EXPECT_NEAR (sequencer->getTrackLevel (0), loud.tracks[0].getMagnitude (1536, 512), 1.0e-6f);
    EXPECT_NEAR (sequencer->getMasterLevel (0), loud.main.getMagnitude (0, 1536, 512), 1.0e-6f);
    EXPECT_NEAR (sequencer->getMasterLevel (1), loud.main.getMagnitude (1, 1536, 512), 1.0e-6f);
    EXPECT_EQ (sequencer->getTrackLevel (1), 0.0f);

    // The gate closes within the first block; from then on the meters fall linearly.
    sequencer->clearPattern();
    skip (2 * blockSize);
    const float start[] = { sequencer->getTrackLevel (0), sequencer->getMasterLevel (0), sequencer->getMasterLevel (1) };
    ASSERT_GT (start[0], 0.1f);

    skip (20 * blockSize);
    const auto fallen = 1.0f - 19.0f * blockSize / 22050.0f;
    const float now[] = { sequencer->getTrackLevel (0), sequencer->getMasterLevel (0), sequencer->getMasterLevel (1) };
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (now[i] / start[i], fallen, 0.03f) << i;

    skip (24 * blockSize);
    EXPECT_EQ (sequencer->getTrackLevel (0), 0.0f);
    EXPECT_EQ (sequencer->getMasterLevel (0), 0.0f);
}

TEST_F (Sequencer, MasterVolumeLaw)
{
    struct Case
    {
        unsigned char volume;
        float gain;
    };

    loadTracks();
    setCells ([] (int t, int)
              { return t == 0; });
    start();
    skip (1024);

    for (auto c : { Case { 100, 1.0f }, Case { 90, std::pow (10.0f, -2.4f / 20.0f) }, Case { 50, std::pow (10.0f, -12.0f / 20.0f) }, Case { 0, 0.0f } })
    {
        sequencer->setMasterVolume (c.volume);
        const auto r = render (1024);
        ASSERT_GT (r.tracks[0].getMagnitude (0, 1024), 0.1f);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (maxDifference (r.main, ch, r.tracks[0], ch, c.gain, 32, 1024), 1.0e-6f) << (int) c.volume;
        if (c.volume == 0)
            EXPECT_EQ (r.main.getMagnitude (32, 1024 - 32), 0.0f);
    }
}

TEST_F (Sequencer, MixingForEveryBusWidth)
{
    struct Case
    {
        int mainChannels, busChannels;
    };

    loadTracks();
    setCells ([] (int t, int)
              { return t == 0; });
    const auto level = [] (const juce::AudioBuffer<float>& b, int c)
    { return b.getRMSLevel (c, 1024, 1024); };

    for (auto c : { Case { 2, 2 }, Case { 1, 2 }, Case { 2, 0 }, Case { 2, 1 }, Case { 1, 1 }, Case { 1, 0 } })
    {
        setLayout (c.mainChannels, c.busChannels);
        start();
        const auto r = render (2048);
        const auto& bus = r.tracks[0];
        const auto name = juce::String (c.mainChannels) + " main, " + juce::String (c.busChannels) + " bus";
        const auto trackIsStereo = juce::jmax (c.mainChannels, c.busChannels) == 2;

        ASSERT_GT (level (r.main, 0), 0.05f) << name;
        EXPECT_EQ (bus.getNumChannels(), c.busChannels);

        if (c.mainChannels == 2)
            EXPECT_NEAR (level (r.main, 0) / level (r.main, 1), leftAmplitude / rightAmplitude, 0.1f) << name;

        if (c.busChannels == 2 && c.mainChannels == 2)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_LT (maxDifference (r.main, ch, bus, ch, trackGain, 0, 2048), 1.0e-6f) << name;

        if (c.mainChannels == 1 && trackIsStereo)
        {
            // The downmix of the stereo bus.
            juce::AudioBuffer<float> downmix (1, 2048);
            downmix.copyFrom (0, 0, bus.getReadPointer (0), 2048, 0.5f);
            downmix.addFrom (0, 0, bus, 1, 0, 2048, 0.5f);
            EXPECT_LT (maxDifference (r.main, 0, downmix, 0, trackGain, 0, 2048), 1.0e-6f) << name;
        }

        if (c.busChannels == 1 && trackIsStereo)
        {
            juce::AudioBuffer<float> downmix (1, 2048);
            downmix.copyFrom (0, 0, r.main.getReadPointer (0), 2048, 0.5f / trackGain);
            downmix.addFrom (0, 0, r.main, 1, 0, 2048, 0.5f / trackGain);
            EXPECT_LT (maxDifference (bus, 0, downmix, 0, 1.0f, 0, 2048), 1.0e-5f) << name;
        }

        if (c.busChannels == 1 && c.mainChannels == 1)
            EXPECT_LT (maxDifference (r.main, 0, bus, 0, trackGain, 0, 2048), 1.0e-6f) << name;

        for (int t = 1; t < 6; ++t)
            for (int ch = 0; ch < c.busChannels; ++ch)
                EXPECT_EQ (r.tracks[(size_t) t].getMagnitude (ch, 0, 2048), 0.0f) << name << ", track " << t;

        stop();
    }
}

TEST_F (Sequencer, MixerResetAndClearingATrack)
{
    for (int t = 0; t < 6; ++t)
    {
        auto& track = sequencer->getTrack (t);
        track.setSolo (t % 2 == 0);
        track.setMute (t % 3 == 0);
        track.setVolume (40);
        track.setPan (-20);
    }
    sequencer->setMasterVolume (12);

    sequencer->resetMixer();

    for (int t = 0; t < 6; ++t)
    {
        const auto& state = sequencer->getTrack (t).getState();
        EXPECT_FALSE (state.solo || state.mute) << t;
        EXPECT_EQ (state.volume, 90) << t;
        EXPECT_EQ (state.pan, -20) << "pan stays";
    }
    EXPECT_EQ (sequencer->getMasterVolume(), 90);

    sequencer->setPoly (true, false);
    setCells ([] (int t, int s)
              { return t == 2 || s == 0; });
    sequencer->setStepLocked (2, 5, true);
    sequencer->clearTrack (2);
    for (int s = 0; s < 16; ++s)
        EXPECT_FALSE (cell (*sequencer, 2, s)) << s;
    EXPECT_TRUE (cell (*sequencer, 1, 0));
    EXPECT_TRUE (sequencer->getLockedSteps()[5][2]) << "its locks stay";
}

TEST_F (Sequencer, ShiftLeftThenRightRestoresAndLocksStay)
{
    sequencer->setPoly (true, false);
    setCells ([] (int t, int s)
              { return (s * 3 + t) % 4 == 0; });
    sequencer->setStepLocked (2, 0, true);
    sequencer->setStepLocked (5, 15, true);
    const auto cells = sequencer->getPattern();
    const auto locks = sequencer->getLockedSteps();

    sequencer->shiftPattern (-1);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (sequencer->getPattern()[(size_t) s], cells[(size_t) (s + 1) % 16]);
    EXPECT_EQ (sequencer->getLockedSteps(), locks);

    sequencer->shiftPattern (1);
    EXPECT_EQ (sequencer->getPattern(), cells);
    EXPECT_EQ (sequencer->getLockedSteps(), locks);

    sequencer->shiftPattern (5);
    EXPECT_EQ (sequencer->getPattern()[0], cells[15]);
    sequencer->shiftPattern (-3);
    EXPECT_EQ (sequencer->getPattern(), cells);
}

TEST_F (Sequencer, StateRoundTripAndDamagedPatterns)
{
    setCells ([] (int t, int s)
              { return (s + t) % 3 == 0; });
    sequencer->setStepLocked (1, 4, true);
    sequencer->setPoly (true, false);
    sequencer->setSmooth (37);
    sequencer->setCueModeFx (false);
    sequencer->setMasterVolume (55);
    const auto cells = sequencer->getPattern();
    const auto locks = sequencer->getLockedSteps();

    juce::XmlElement saved ("Sequencer");
    sequencer->saveState (&saved);
    const auto reparsed = juce::parseXML (saved.toString());
    ASSERT_NE (reparsed, nullptr);

    sequencer->clearPattern();
    sequencer->setPoly (false, false);
    sequencer->setSmooth (20);
    sequencer->setCueModeFx (true);
    sequencer->setMasterVolume (90);
    sequencer->loadState (reparsed.get());

    EXPECT_EQ (sequencer->getPattern(), cells);
    EXPECT_EQ (sequencer->getLockedSteps(), locks);
    EXPECT_TRUE (sequencer->isPoly());
    EXPECT_EQ (sequencer->getSmooth(), 37);
    EXPECT_FALSE (sequencer->getCueModeFx());
    EXPECT_EQ (sequencer->getMasterVolume(), 55);

    // Out-of-range values are clamped; missing ones take their defaults.
    struct Clamp
    {
        const char* smooth;
        const char* volume;
        int expectedSmooth, expectedVolume;
    };

    for (auto c : { Clamp { "250", "300", 100, 100 }, Clamp { "-4", "-5", 0, 0 }, Clamp { nullptr, nullptr, 20, 90 } })
    {
        juce::XmlElement element ("Sequencer");
        if (c.smooth != nullptr)
            element.setAttribute ("smooth", c.smooth);
        if (c.volume != nullptr)
            element.setAttribute ("mv", c.volume);
        sequencer->loadState (&element);
        EXPECT_EQ (sequencer->getSmooth(), c.expectedSmooth);
        EXPECT_EQ (sequencer->getMasterVolume(), c.expectedVolume);
        EXPECT_FALSE (sequencer->isPoly());
        EXPECT_TRUE (sequencer->getCueModeFx());
    }

    // Anything but one whole record clears the pattern and the locks.
    const auto valid = reparsed->getAllSubText();
    juce::MemoryBlock shortRecord (100, true);
    shortRecord[0] = 1;
    for (const auto& text : { juce::String(), juce::String ("not a pattern"), valid.substring (0, valid.length() / 2), shortRecord.toBase64Encoding(), juce::String ("4000000000.") + valid.fromFirstOccurrenceOf (".", false, false) })
    {
        sequencer->setPattern (cells);
        sequencer->setLockedSteps (locks);
        juce::XmlElement element ("Sequencer");
        element.addTextElement (text);
        sequencer->loadState (&element);
        EXPECT_EQ (sequencer->getPattern(), OVPattern::Cells {}) << text;
        EXPECT_EQ (sequencer->getLockedSteps(), OVPattern::Locks {}) << text;
    }
}

TEST_F (Sequencer, InfinityDicesAtEveryFourthCycleEnd)
{
    Counter counter;
    int cycles = 0;
    test::runOnMessageThread ([&]
                              {
        sequencer->addListener (&counter);
        sequencer->onCycle = [&] { ++cycles; }; });
    auto& dice = sequencer->getDice();
    dice.setInfinity (true);
    dice.setInfinityCounter (4, false);
    start();

    for (int cycle = 1; cycle <= 8; ++cycle)
    {
        const auto before = sequencer->getPattern();
        skip (pattern);
        test::drainMessageQueue();
        EXPECT_EQ (dice.infinityCountdown.load(), cycle % 4) << cycle;
        EXPECT_EQ (counter.sequenceChanges, cycle / 4) << cycle;
        EXPECT_EQ (cycles, cycle + 1) << "the start and every wrap";
        if (cycle % 4 == 0)
            EXPECT_NE (sequencer->getPattern(), before) << cycle;
        else
            EXPECT_EQ (sequencer->getPattern(), before) << cycle;
    }

    test::runOnMessageThread ([&]
                              { sequencer->removeListener (&counter); });
}

TEST_F (Sequencer, DisintegrationRunsItsPassesAndSwitchesItselfOff)
{
    Counter counter;
    test::runOnMessageThread ([&]
                              { sequencer->getDice().addListener (&counter); });
    auto& dice = sequencer->getDice();
    sequencer->setPoly (true, false);
    // Twelve free cells, two locked cells and two cells of a locked track.
    setCells ([] (int t, int s)
              { return (t < 3 && s % 4 == 0) || (t == 3 && (s == 1 || s == 2)) || (t == 5 && (s == 6 || s == 7)); });
    sequencer->setStepLocked (3, 1, true);
    sequencer->setStepLocked (3, 2, true);
    dice.getTrack (5).setLocked (true);
    dice.setDisintegrationCounter (4);
    dice.setDisintegration (true);
    test::drainMessageQueue();
    counter.disintegration.clear();

    const auto freeCells = [this]
    {
        int n = 0;
        for (int s = 0; s < 16; ++s)
            for (int t = 0; t < 3; ++t)
                n += cell (*sequencer, t, s) ? 1 : 0;
        return n;
    };

    start();
    for (int pass = 1; pass <= 4; ++pass)
    {
        skip (pattern);
        EXPECT_EQ (freeCells(), 12 - 3 * pass) << pass;
    }

    EXPECT_TRUE (cell (*sequencer, 3, 1) && cell (*sequencer, 3, 2) && cell (*sequencer, 5, 6) && cell (*sequencer, 5, 7));
    EXPECT_FALSE (dice.getState().disintegration);
    EXPECT_EQ (dice.disintegrationCountdown.load(), 4);
    test::drainMessageQueue();
    EXPECT_EQ (counter.disintegration, std::vector<bool> { false });

    test::runOnMessageThread ([&]
                              { sequencer->getDice().removeListener (&counter); });
}

TEST_F (Sequencer, WhileBypassedOnlyThePositionMoves)
{
    Counter counter;
    test::runOnMessageThread ([&]
                              { sequencer->addListener (&counter); });
    loadTracks();
    auto& dice = sequencer->getDice();
    test::runOnMessageThread ([&]
                              { sequencer->getTrack (0).setFactor (OVTrackFactor::One); });
    ASSERT_EQ (sequencer->getTrack (0).getState().barsPerSample, 2);
    dice.getTrack (0).setInfinity (true);
    dice.getTrack (0).setInfinityCounter (2, false);
    dice.setDisintegration (true);
    sequencer->setPoly (true, false);
    setCells ([] (int t, int s)
              { return t < 3 && s % 2 == 0; });
    const auto cells = sequencer->getPattern();
    test::drainMessageQueue();
    counter.sequenceChanges = 0;

    start();
    skip (pattern * 5 / 2, true);

    EXPECT_EQ (playhead.rangePosition, pattern / 2);
    EXPECT_EQ (sequencer->getPattern(), cells);
    EXPECT_EQ (sequencer->getTrack (0).getState().barOffset, 0);
    EXPECT_EQ (dice.getTrack (0).infinityCountdown.load(), 0);
    EXPECT_EQ (dice.disintegrationCountdown.load(), 4);
    test::drainMessageQueue();
    EXPECT_EQ (counter.sequenceChanges, 0);

    // Rendered, the same cycle end does all three.
    skip (pattern / 2);
    EXPECT_EQ (sequencer->getTrack (0).getState().barOffset, 1);
    EXPECT_EQ (dice.getTrack (0).infinityCountdown.load(), 1);
    EXPECT_EQ (dice.disintegrationCountdown.load(), 3);
    EXPECT_NE (sequencer->getPattern(), cells);

    stop();
    EXPECT_EQ (sequencer->getTrack (0).getState().barOffset, 0) << "stopped, every track is back on its first bar";

    test::runOnMessageThread ([&]
                              { sequencer->removeListener (&counter); });
}

TEST_F (Sequencer, AnOutOfRangeStepNeverIndexesThePattern)
{
    sequencer->setPoly (true, false);
    setCells ([] (int t, int s)
              { return (t == 0 && s == 15) || (t == 1 && s == 0); });
    start();
    skip (blockSize);

    struct Case
    {
        int8_t step;
        int openTrack;
    };

    for (auto c : { Case { 100, 0 }, Case { -7, 1 } })
    {
        playhead.currentStep = c.step;
        skip (blockSize);
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ (sequencer->getGate (t), t == c.openTrack) << "step " << (int) c.step << ", track " << t;
    }
}

TEST_F (Sequencer, AQueuedCycleCallbackOutlivesItsSequencer)
{
    int calls = 0;
    test::runOnMessageThread ([&]
                              {
        sequencer->onCycle = [&] { ++calls; };
        start();
        block (blockSize);
        sequencer.reset(); });
    test::drainMessageQueue();
    EXPECT_EQ (calls, 0);
}
