/*
 * Checks the transport state of OVPlayhead: its lengths in samples, the limits on tempo,
 * quantization and range, the resets at a start, the order of its notifications and the attributes
 * it saves. The tests set values straight on the playhead of a processor that renders no block,
 * and read its public fields back. Lengths follow from sample rate, tempo and quantization, so
 * prepare() has to come before they mean anything. Listener calls end up in a text log; those made
 * off the message thread are queued, so a test drains the queue before it reads the log.
 */
#include "OVProcessor.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
// Records a callback as one line of text, so that comparing the whole log checks values, count and
// order at once. Enum and bool values are logged as integers: quarter appears as "quant 2".
struct Events : OVPlayhead::Listener
{
    void playingChanged (bool p) override { log.add ("playing " + juce::String ((int) p)); }
    void performModeChanged (bool p) override { log.add ("perform " + juce::String ((int) p)); }
    void tempoChanged (double bpm) override { log.add ("tempo " + juce::String (bpm)); }
    void quantizationChanged (OVQuantization q) override { log.add ("quant " + juce::String ((int) q)); }
    void rangeChanged (const juce::Range<double>& r) override { log.add ("range " + juce::String (r.getStart()) + " " + juce::String (r.getEnd())); }
    void syncChanged (bool s) override { log.add ("sync " + juce::String ((int) s)); }
    juce::StringArray log;
};

class Playhead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::runOnMessageThread ([this] { playhead.addListener (&events); });
    }

    void TearDown() override
    {
        // The queue is emptied first, so notifications still pending arrive while events is
        // registered. It must be unregistered here, because events is destroyed before the
        // processor, which is declared above it.
        test::drainMessageQueue();
        test::runOnMessageThread ([this] { playhead.removeListener (&events); });
    }

    void prepare (double rate) { processor.prepareToPlay (rate, 512); }

    // The references below are initialised from owned, so it has to stay ahead of them.
    test::MessageThreadOwned<OVProcessor> owned;
    OVProcessor& processor = *owned;
    OVPlayhead& playhead = processor.getPlayhead();
    Events events;
};
} // namespace

TEST_F (Playhead, LengthsAreZeroUntilPrepared)
{
    EXPECT_EQ (playhead.patternLength, 0);
    EXPECT_EQ (playhead.stepLength, 0);
    EXPECT_EQ (playhead.rangeLength, 0);
    EXPECT_EQ (playhead.samplesPerBar, 0.0);
}

TEST_F (Playhead, LengthFormulas)
{
    struct Case
    {
        double rate, bpm;
        OVQuantization q;
        double bar, beat, step, pattern;
    };

    // A bar lasts rate * 240 / bpm samples, a beat a quarter of that, and a pattern 16 steps.
    // First row: 44100 * 240 / 120 = 88200, an eighth of it is 11025, and 16 of those make 176400.
    const Case cases[] = {
        { 44100, 120, OVQuantization::eighth, 88200, 22050, 11025, 176400 },
        { 48000, 90, OVQuantization::sixteenth, 128000, 32000, 8000, 128000 },
        { 44100, 120, OVQuantization::bar, 88200, 22050, 88200, 1411200 },
        { 96000, 140, OVQuantization::thirtySecond, 96000 * 240.0 / 140, 96000 * 60.0 / 140, 96000 * 240.0 / 140 / 32, 96000 * 240.0 / 140 / 2 },
    };

    for (const auto& c : cases)
    {
        prepare (c.rate);
        playhead.setTempo (c.bpm, true);
        playhead.setQuantization (c.q);

        EXPECT_DOUBLE_EQ (playhead.samplesPerBar, c.bar);
        EXPECT_DOUBLE_EQ (playhead.samplesPerBeat, c.beat);
        EXPECT_DOUBLE_EQ (playhead.samplesPerStep, c.step);
        EXPECT_DOUBLE_EQ (playhead.samplesPerPattern, c.pattern);
        // The pattern is floored from its exact length, not summed from floored steps. In the last
        // row it has 82285 samples, while 16 steps of 5142 would give 82272.
        EXPECT_EQ (playhead.patternLength, (int64_t) std::floor (c.pattern));
        EXPECT_EQ (playhead.stepLength, (int64_t) std::floor (c.step));
        // The default range covers the whole pattern.
        EXPECT_EQ (playhead.rangeLength, playhead.patternLength);
    }
}

// At 120 bpm in eighths the pattern has 176400 samples, so 0.25 lies at 44100 and 0.75 at 132300.
TEST_F (Playhead, RangeLengths)
{
    prepare (44100);
    playhead.setRange ({ 0.25, 0.75 }, true);
    EXPECT_EQ (playhead.rangeStart, 44100);
    EXPECT_EQ (playhead.rangeEnd, 132300);
    EXPECT_EQ (playhead.rangeLength, 88200);
}

TEST_F (Playhead, OwnTransportRescalesPositionsHostDrivenDoesNot)
{
    prepare (44100);
    playhead.setSync (false, false);
    playhead.position = 1000;
    // Halving the tempo doubles the pattern, so 1000 becomes 2000 to stay at the same musical
    // place.
    playhead.setTempo (60, true);
    EXPECT_EQ (playhead.position, 2000);

    playhead.rangePosition = 50000;
    // Sixteenths halve the pattern, at 60 bpm from 352800 to 176400 samples, and the position
    // within it too.
    playhead.setQuantization (OVQuantization::sixteenth);
    EXPECT_EQ (playhead.rangePosition, 25000);

    // With sync on the position belongs to the host, so a new tempo must leave it alone.
    playhead.setSync (true, false);
    playhead.position = 1000;
    playhead.setTempo (120, true);
    EXPECT_EQ (playhead.position, 1000);
}

TEST_F (Playhead, UnchangedTempoIsIgnored)
{
    prepare (44100);
    playhead.setPlaying (true, false, true);
    // The start has queued a notification of its own. It has to arrive before the log is cleared,
    // or it would turn up in the comparison below.
    test::drainMessageQueue();
    events.log.clear();

    playhead.setTempo (120, true);
    EXPECT_FALSE (playhead.tempoChangedFlag);

    playhead.setTempo (121, true);
    EXPECT_TRUE (playhead.tempoChangedFlag);

    test::drainMessageQueue();
    test::runOnMessageThread ([&] { EXPECT_EQ (events.log, juce::StringArray ("tempo 121")); });
}

TEST_F (Playhead, InvalidValuesKeepTheState)
{
    prepare (44100);

    // Zero, negative and non-finite tempos are ignored, not clamped as tiny positive ones are.
    for (auto bpm : { 0.0, -10.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
        playhead.setTempo (bpm, true);

    EXPECT_EQ (playhead.tempo, 120.0);
    EXPECT_EQ (playhead.stepLength, 11025);

    // An out-of-range quantization is not ignored like those tempos: the eighth in use gives way
    // to the last value.
    playhead.setQuantization ((OVQuantization) 9);
    EXPECT_EQ (playhead.quantization, OVQuantization::thirtySecond);

    playhead.setRange ({ -0.5, 2.0 }, true);
    EXPECT_EQ (playhead.range, juce::Range<double> (0.0, 1.0));

    // NaN compares false with everything, so a clamp alone need not catch it.
    playhead.setRange ({ std::numeric_limits<double>::quiet_NaN(), 0.5 }, true);
    EXPECT_EQ (playhead.range, juce::Range<double> (0.0, 1.0));
}

TEST_F (Playhead, TemposAndRangesAreHeldToWhatTheTransportOffers)
{
    prepare (44100);

    // Finite positive tempos are clamped to 10 .. 999, so 0.001 becomes 10.
    for (auto [bpm, held] : { std::pair { 100000.0, 999.0 }, { 1000.0, 999.0 }, { 5.0, 10.0 }, { 0.001, 10.0 }, { 240.0, 240.0 } })
    {
        playhead.setTempo (bpm, true);
        EXPECT_EQ (playhead.tempo, held) << bpm;
    }

    using R = juce::Range<double>;
    constexpr auto shortest = OVPlayhead::minRangeLength;

    // A range that is too short grows at its end. At 1.0 there is no room to the right, so the
    // start moves back instead.
    for (auto [range, held] : { std::pair { R (0.0625, 0.0626), R (0.0625, 0.0625 + shortest) }, { R (0.5, 0.5), R (0.5, 0.5 + shortest) }, { R (1.0, 1.0), R (1.0 - shortest, 1.0) }, { R (0.25, 0.5), R (0.25, 0.5) } })
    {
        playhead.setRange (range, false);
        EXPECT_EQ (playhead.range, held) << range.getStart() << " .. " << range.getEnd();
    }
}

TEST_F (Playhead, StartResetsPositionsUnlessHostDriven)
{
    prepare (44100);
    playhead.setRange ({ 0.5, 1.0 }, false);

    playhead.position = 777;
    playhead.setPlaying (true, false, false);
    EXPECT_EQ (playhead.position, 777) << "a host-driven start keeps the host's position";

    // With the third argument true the start resets like an own transport, although sync is on and
    // playback already runs. rangePosition goes to the start of the range, here 88200, not to 0.
    playhead.setPlaying (true, false, true);
    EXPECT_EQ (playhead.position, 0);
    EXPECT_EQ (playhead.rangePosition, playhead.rangeStart);

    playhead.setPlaying (false, false, false);
    playhead.setSync (false, false);
    playhead.position = 555;
    playhead.expectedPosition = 555;
    playhead.setPlaying (true, false, false);
    EXPECT_EQ (playhead.position, 0);
    EXPECT_EQ (playhead.expectedPosition, 0);
}

TEST_F (Playhead, RangeChangeFlagsAPositionOutsideTheNewRange)
{
    prepare (44100);
    playhead.setPlaying (true, false, true);
    // The new range starts at 88200, so 10 lies outside it.
    playhead.rangePosition = 10;
    playhead.setRange ({ 0.5, 1.0 }, true);
    EXPECT_TRUE (playhead.outsideRangeFlag);

    // The range now spans 44100 to 176400, which includes 100000.
    playhead.rangePosition = 100000;
    playhead.setRange ({ 0.25, 1.0 }, true);
    EXPECT_FALSE (playhead.outsideRangeFlag) << "the flag is assigned, so a change inside clears it";

    // While stopped, a position outside the range is not flagged, even though 0 lies before the
    // new start at 132300.
    playhead.setPlaying (false, false, false);
    playhead.rangePosition = 0;
    playhead.setRange ({ 0.75, 1.0 }, true);
    EXPECT_FALSE (playhead.outsideRangeFlag);
}

TEST_F (Playhead, PerformModeStopsTheTransportFirst)
{
    prepare (44100);
    test::runOnMessageThread ([&]
    {
        // On the message thread listeners are called before the setter returns, so the log can be
        // read right here without draining the queue.
        playhead.setPlaying (true, false, true);
        events.log.clear();
        playhead.setPerformMode (true);
        EXPECT_EQ (events.log, juce::StringArray ({ "playing 0", "perform 1" }));
        EXPECT_FALSE (playhead.playing);
        EXPECT_FALSE (playhead.isHostDriven());
    });
}

TEST_F (Playhead, NotificationsFromTheAudioThreadArriveInOrder)
{
    prepare (44100);
    std::thread audio ([&]
    {
        playhead.setPlaying (true, false, false);
        playhead.setTempo (100, true);
        playhead.setQuantization (OVQuantization::quarter);
    });
    // Joining first makes sure that the three notifications are queued before the queue is
    // drained.
    audio.join();

    test::drainMessageQueue();
    test::runOnMessageThread ([&] { EXPECT_EQ (events.log, juce::StringArray ({ "playing 1", "tempo 100", "quant 2" })); });
}

// The joined names check the order as well. Tempo is saved only while sync is off, and a preset
// leaves out sync, perform and tempo.
TEST_F (Playhead, SavedElement)
{
    juce::XmlElement host ("Playhead"), preset ("Playhead"), unsynced ("Playhead");
    playhead.setQuantization (OVQuantization::sixteenth);
    playhead.setRange ({ 0.125, 0.875 }, false);

    playhead.saveState (&host, false);
    playhead.saveState (&preset, true);
    playhead.setSync (false, false);
    playhead.setTempo (97.25, true);
    playhead.saveState (&unsynced, false);
    // A null element has to be accepted without effect.
    playhead.saveState (nullptr, false);

    const auto names = [] (const juce::XmlElement& e)
    {
        juce::StringArray result;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            result.add (e.getAttributeName (i));
        return result.joinIntoString (",");
    };

    EXPECT_EQ (names (host), "sync,perform,quant,range-l,range-r");
    EXPECT_EQ (names (preset), "quant,range-l,range-r");
    EXPECT_EQ (names (unsynced), "sync,perform,tempo,quant,range-l,range-r");
    // Quantization is stored as its enum value, so the numbering of the enum is part of the saved
    // format.
    EXPECT_EQ (host.getIntAttribute ("quant"), 4);
    EXPECT_EQ (host.getDoubleAttribute ("range-l"), 0.125);
    EXPECT_EQ (unsynced.getDoubleAttribute ("tempo"), 97.25);
}
