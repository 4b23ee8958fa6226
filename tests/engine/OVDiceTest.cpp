/*
 * Covers the dice model: one global state, six tracks with a range, limits and fixed value per
 * unit, their saved form, and the random draws. Global range changes are passed on to the tracks,
 * where each track's own limits decide what becomes of them; updateLimits goes the other way and
 * combines the track limits. State is saved as fixed-size Base64 records in an element with one
 * child per track. Changes are reported to listeners, and unlocking a track also runs a callback.
 */
#include "OVDice.h"
#include "OVDiceRange.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using R = juce::Range<int>;
constexpr auto rearrange = OVUnitType::Rearrange;

// Turns each callback into a line of text, so comparing one list checks the values and their order
// together.
struct TrackEvents : OVDiceTrack::Listener
{
    void rangeChanged (unsigned char t, OVUnitType u, const R& r) override { log.add ("range " + juce::String (t) + " " + juce::String ((int) u) + " " + juce::String (r.getStart()) + ".." + juce::String (r.getEnd())); }
    void fixedSlicesChanged (unsigned char t, OVUnitType u, int v) override { log.add ("fixed " + juce::String (t) + " " + juce::String ((int) u) + " " + juce::String (v)); }
    void lockedChanged (unsigned char t, bool l) override { log.add ("locked " + juce::String (t) + " " + juce::String ((int) l)); }
    juce::StringArray log;
};

class Dice : public ::testing::Test
{
protected:
    // Has to be declared before dice, which refers to the object it owns.
    test::MessageThreadOwned<OVDice> owned;
    OVDice& dice = *owned;
};
} // namespace

TEST_F (Dice, Defaults)
{
    const auto& s = dice.getState();
    EXPECT_EQ (s.diceMode, OVDiceMode::Regular);
    EXPECT_TRUE (s.sequencerDiceActive);
    EXPECT_EQ (s.sequenceMode, OVDiceSequenceMode::Complex);
    EXPECT_EQ (s.infinityCounter, 1);
    EXPECT_EQ (s.disintegrationCounter, 4);
    EXPECT_EQ (dice.disintegrationCountdown.load(), 4);
    EXPECT_EQ (dice.getLimits(), R (0, 16));

    const auto& t = dice.getTrack (3);
    EXPECT_EQ (t.getIndex(), 3);
    // This table and the three below are indexed by unit: Re-arrange, Reverse, Density, Volume,
    // Pitch. Ranges and limits include both ends, unlike the usual juce::Range.
    const bool active[] = { true, false, true, false, false };
    const int fixed[] = { 8, 8, 1, 90, 0 };
    const R ranges[] = { { 0, 1 }, { 0, 1 }, { 1, 3 }, { 80, 100 }, { -12, 12 } };
    const R limits[] = { { 0, 16 }, { 0, 16 }, { 1, 5 }, { 0, 100 }, { -12, 12 } };

    for (int u = 0; u < numDicedUnits; ++u)
    {
        const auto& unit = t.getUnit ((OVUnitType) u);
        EXPECT_EQ (unit.active, active[u]) << u;
        EXPECT_FALSE (unit.fixedMode);
        EXPECT_EQ (unit.fixedValue, fixed[u]) << u;
        EXPECT_EQ (unit.range, ranges[u]) << u;
        EXPECT_EQ (t.getLimits ((OVUnitType) u), limits[u]) << u;
    }
}

TEST_F (Dice, RecordLayouts)
{
    OVDiceState s;
    s.diceMode = OVDiceMode::Remix;
    s.anchorTrack = 5;
    s.infinityCounter = 9;
    s.rearrangeRange = { -3, 70000 };
    s.reverseRange = { 2, 4 };

    juce::MemoryBlock bytes;
    ASSERT_TRUE (bytes.fromBase64Encoding (OVDiceState::encode (s)));
    ASSERT_EQ (bytes.getSize(), 24u);
    // Eight single bytes come first, with the anchor track at 3 and the two counters at 5 and 7.
    // Four little-endian 32-bit values follow: -3 is fd ff ff ff, and 70000, which is 0x11170, is
    // 70 11 01 00.
    const uint8_t head[] = { 1, 1, 2, 5, 0, 9, 0, 4, 0xfd, 0xff, 0xff, 0xff, 0x70, 0x11, 0x01, 0x00, 2, 0, 0, 0, 4, 0, 0, 0 };
    EXPECT_EQ (std::memcmp (bytes.getData(), head, 24), 0);

    OVDiceState back;
    OVDiceState::decode (back, OVDiceState::encode (s));
    EXPECT_EQ (back.diceMode, OVDiceMode::Remix);
    EXPECT_EQ (back.rearrangeRange, s.rearrangeRange);
    EXPECT_EQ (back.reverseRange, s.reverseRange);

    auto t = OVDiceTrackState::defaults();
    t.units[4].range = { -5, 7 };
    t.sliceAmount = 3;
    t.infinityCounter = 2;
    ASSERT_TRUE (bytes.fromBase64Encoding (OVDiceTrackState::encode (t)));
    // Five units of 14 bytes make 70, and four single bytes follow. In a unit the active flag is
    // at 0, the fixed value starts at 2 and the range at 6, so the Pitch range starts at 14 * 4 +
    // 6 = 62.
    ASSERT_EQ (bytes.getSize(), 74u);
    EXPECT_EQ ((uint8_t) bytes[0], 1) << "Re-arrange active";
    EXPECT_EQ ((uint8_t) bytes[14 * 2 + 2], 1) << "Density fixed value";
    EXPECT_EQ ((int8_t) bytes[14 * 4 + 6], -5) << "Pitch range start";
    EXPECT_EQ ((uint8_t) bytes[71], 3);
    EXPECT_EQ ((uint8_t) bytes[73], 2);

    OVDiceTrackState tb;
    OVDiceTrackState::decode (tb, OVDiceTrackState::encode (t));
    EXPECT_EQ (tb.units[4].range, R (-5, 7));
    EXPECT_EQ (tb.sliceAmount, 3);
}

TEST_F (Dice, RecordsOfTheWrongSizeLeaveTheDefaults)
{
    // One byte less and one byte more than the 24 of a valid record. Their first byte is set to
    // Remix, so accepting either by mistake would show in diceMode. JUCE writes the byte count
    // before the dot, so the third text claims two billion bytes and holds hardly any.
    juce::MemoryBlock shortRecord (23, true), longRecord (25, true);
    shortRecord[0] = 1;
    longRecord[0] = 1;

    for (const auto& text : { shortRecord.toBase64Encoding(), longRecord.toBase64Encoding(), juce::String ("2000000000.AAAA"), juce::String ("garbage") })
    {
        OVDiceState s;
        OVDiceState::decode (s, text);
        EXPECT_EQ (s.diceMode, OVDiceMode::Regular) << text;

        OVDiceTrackState t;
        // Differs from the default, so a decode that cleared the record before failing would show
        // as well.
        t.sliceAmount = 2;
        OVDiceTrackState::decode (t, text);
        EXPECT_EQ (t.sliceAmount, 2) << text;
    }
}

TEST_F (Dice, GlobalRangesFollowTheirRules)
{
    // Narrower limits make this track answer differently from track 0 below.
    dice.getTrack (2).setLimits (rearrange, { 0, 4 });

    // A minimum above the current maximum takes the maximum along: 0..1 becomes 5..5. Track 2
    // ignores the value altogether and does not clip it.
    dice.setRangeMinimum (rearrange, 5, true, true);
    EXPECT_EQ (dice.getRange (rearrange), R (5, 5));
    EXPECT_EQ (dice.getTrack (0).getUnit (rearrange).range, R (5, 5));
    EXPECT_EQ (dice.getTrack (2).getUnit (rearrange).range, R (0, 1)) << "5 lies above this track's limits";

    // In the same way a lower maximum pulls the minimum down, from 5..5 to 3..3. Track 2 applies
    // the 3 to its own 0..1 and so ends up with 0..3, which differs from the global range.
    dice.setRangeMaximum (rearrange, 3, true, true);
    EXPECT_EQ (dice.getRange (rearrange), R (3, 3));
    EXPECT_EQ (dice.getTrack (0).getUnit (rearrange).range, R (3, 3));
    EXPECT_EQ (dice.getTrack (2).getUnit (rearrange).range, R (0, 3));

    dice.setRangeMaximum (rearrange, 40, false, true);
    EXPECT_EQ (dice.getRange (rearrange), R (3, 16)) << "clipped into the limits";

    dice.setRangeMinimum (OVUnitType::Volume, 5, true, true);
    EXPECT_EQ (dice.getTrack (0).getUnit (OVUnitType::Volume).range, R (80, 100)) << "only Re-arrange and Reverse are global";
}

TEST_F (Dice, TrackLimitsMoveRangeAndFixedValue)
{
    // A local that the track keeps a pointer to, so it has to be removed before the test ends.
    TrackEvents events;
    auto& track = dice.getTrack (1);
    test::runOnMessageThread ([&]
                              { track.addListener (&events); });

    test::runOnMessageThread ([&]
                              {
        track.setRangeMaximum (rearrange, 8);
        track.setRangeMinimum (rearrange, 6);
        EXPECT_EQ (track.getUnit (rearrange).range, R (6, 8));
        // Drops the events of the setup, so that the log holds only what setLimits causes.
        events.log.clear();

        // The new limits lie wholly below 6..8, so both ends land on 4, and the fixed value falls
        // from 8 to 4. The range is reported before the fixed value.
        track.setLimits (rearrange, { 0, 4 });
        EXPECT_EQ (track.getUnit (rearrange).range, R (4, 4));
        EXPECT_EQ (track.getUnit (rearrange).fixedValue, 4);
        EXPECT_EQ (events.log, juce::StringArray ({ "range 1 0 4..4", "fixed 1 0 4" }));

        track.setFixedSlices (rearrange, 9);
        EXPECT_EQ (track.getUnit (rearrange).fixedValue, 4) << "values outside the limits are ignored";
        track.removeListener (&events); });
}

TEST_F (Dice, UpdateLimitsIsTheUnionOfTheTracks)
{
    for (int t = 0; t < 6; ++t)
        dice.getTrack (t).setLimits (rearrange, { 0, 3 });
    // One wider track is enough: five times 0..3 and once 0..12 combine to 0..12.
    dice.getTrack (4).setLimits (rearrange, { 0, 12 });

    dice.updateLimits();
    EXPECT_EQ (dice.getLimits(), R (0, 12));
}

TEST_F (Dice, DisintegrationCountdownNeverOutlastsTheCounter)
{
    dice.disintegrationCountdown = 3;
    // Lowering the counter pulls the running countdown from 3 to 2, but raising it to 8 leaves the
    // countdown alone. Switching disintegration on starts it again from the full 8.
    dice.setDisintegrationCounter (2);
    EXPECT_EQ (dice.disintegrationCountdown.load(), 2);

    dice.setDisintegrationCounter (8);
    EXPECT_EQ (dice.disintegrationCountdown.load(), 2);

    dice.setDisintegration (true);
    EXPECT_EQ (dice.disintegrationCountdown.load(), 8);
}

TEST_F (Dice, UnlockCallsTheCallbackBeforeNotifying)
{
    auto& track = dice.getTrack (0);
    juce::StringArray order;
    struct Order : OVDiceTrack::Listener
    {
        juce::StringArray& order;
        explicit Order (juce::StringArray& o)
            : order (o)
        {
        }
        void lockedChanged (unsigned char, bool l) override { order.add (l ? "locked" : "unlocked"); }
    } listener (order);

    test::runOnMessageThread ([&]
                              {
        // Writes to the same list as the listener, which makes the order visible. Locking doesn't
        // run it, so the list has one callback entry.
        track.onUnlock = [&] { order.add ("callback"); };
        track.addListener (&listener);
        track.setLocked (true);
        track.setLocked (false);
        // The listener and the list are locals, so both links from the track are cut before they
        // go out of scope.
        track.removeListener (&listener);
        track.onUnlock = nullptr; });

    EXPECT_EQ (order, juce::StringArray ({ "locked", "callback", "unlocked" }));
}

TEST_F (Dice, ResetKeepsAnchorAndLockMode)
{
    int unlocks = 0;
    // Counts how often reset unlocks a track through the path that runs the callback.
    dice.getTrack (2).onUnlock = [&]
    { ++unlocks; };
    dice.getTrack (2).setLocked (true);
    dice.getTrack (3).setSampleLocked (true, true);
    dice.setAnchorTrack (4, true);
    dice.setLockMode (true);
    dice.setDiceMode (OVDiceMode::Remix, true);
    dice.setInfinityCounter (7, true);
    dice.setRangeMaximum (OVUnitType::Reverse, 9, false, true);

    // Unlocks tracks and samples and restores modes, counters and ranges, while the anchor track
    // and lock mode stay as they were set.
    dice.reset();

    EXPECT_EQ (unlocks, 1);
    EXPECT_FALSE (dice.getTrack (2).isLocked());
    EXPECT_FALSE (dice.getTrack (3).isSampleLocked());
    EXPECT_EQ (dice.getState().anchorTrack, 4);
    EXPECT_TRUE (dice.getLockMode());
    EXPECT_EQ (dice.getState().diceMode, OVDiceMode::Regular);
    EXPECT_EQ (dice.getState().infinityCounter, 1);
    EXPECT_EQ (dice.getRange (OVUnitType::Reverse), R (0, 1));
    // dice belongs to the fixture and outlives the local counter that the callback refers to.
    dice.getTrack (2).onUnlock = nullptr;
}

TEST_F (Dice, StateElementForHostAndPreset)
{
    dice.setLockMode (true);
    dice.setSequenceMode (OVDiceSequenceMode::Subtle);
    dice.getTrack (5).setSampleLocked (true, true);
    dice.getTrack (5).setSliceAmount (3);

    juce::XmlElement host ("Dice"), preset ("Dice");
    // The flag tells a preset from host state. A preset leaves out lock mode and the sample locks,
    // so loading one can't change them.
    dice.saveState (&host, false);
    dice.saveState (&preset, true);
    EXPECT_EQ (host.getIntAttribute ("lock-mode"), 1);
    EXPECT_FALSE (preset.hasAttribute ("lock-mode"));
    EXPECT_EQ (host.getNumChildElements(), 6);
    EXPECT_EQ (host.getChildElement (5)->getIntAttribute ("sample-locked"), 1);
    EXPECT_FALSE (preset.getChildElement (5)->hasAttribute ("sample-locked"));

    // Starts from the defaults, so the values checked below must have come from the element.
    test::MessageThreadOwned<OVDice> fresh;
    fresh->loadState (&host, false);
    EXPECT_TRUE (fresh->getLockMode());
    EXPECT_EQ (fresh->getState().sequenceMode, OVDiceSequenceMode::Subtle);
    EXPECT_TRUE (fresh->getTrack (5).isSampleLocked());
    EXPECT_EQ (fresh->getTrack (5).getState().sliceAmount, 3);

    // A preset keeps lock mode and the sample locks; host state without lock-mode turns it off.
    juce::XmlElement other ("Dice");
    fresh->loadState (&other, true);
    EXPECT_TRUE (fresh->getLockMode());
    EXPECT_TRUE (fresh->getTrack (5).isSampleLocked());
    fresh->loadState (&other, false);
    EXPECT_FALSE (fresh->getLockMode());
}

TEST_F (Dice, UndecodableTrackTextAppliesTheBlankRecord)
{
    juce::XmlElement element ("Dice");
    // Text that can't be decoded still counts as a record, a blank one, and is applied. Units go
    // inactive and ranges become 0..0 where the limits allow it; Density starts at 1 and so keeps
    // 1..3.
    element.createNewChildElement ("T")->addTextElement ("not a record");
    element.createNewChildElement ("Whatever")->addTextElement (OVDiceTrackState::encode (OVDiceTrackState::defaults()));

    dice.getTrack (0).setFixedSlices (rearrange, 5);
    // Pitch is off by default, so switching it on first proves that the second child was applied
    // despite its tag.
    dice.getTrack (1).setDiceActive (OVUnitType::Pitch, true);
    dice.loadState (&element, false);

    const auto& blank = dice.getTrack (0);
    for (int u = 0; u < numDicedUnits; ++u)
        EXPECT_FALSE (blank.getUnit ((OVUnitType) u).active);
    EXPECT_EQ (blank.getUnit (rearrange).range, R (0, 0));
    EXPECT_EQ (blank.getUnit (OVUnitType::Density).range, R (1, 3)) << "0 lies outside the Density limits";
    EXPECT_EQ (blank.getUnit (rearrange).fixedValue, 5) << "fixed values are kept";

    EXPECT_FALSE (dice.getTrack (1).getUnit (OVUnitType::Pitch).active) << "a child of any tag serves its position";
    EXPECT_TRUE (dice.getTrack (2).getUnit (rearrange).active) << "missing children leave their tracks";
}

TEST_F (Dice, OutOfRangeStateValuesAreIgnored)
{
    OVDiceState s;
    s.diceMode = (OVDiceMode) 7;
    s.sequenceMode = (OVDiceSequenceMode) 3;
    s.anchorTrack = 9;
    s.infinityCounter = 0;
    s.disintegrationCounter = 0;
    // Not the default, so a refused mode must leave the current value and not fall back to
    // Complex.
    dice.setSequenceMode (OVDiceSequenceMode::Normal);
    // Each value is judged on its own, and a refused one leaves its field as it was: the counters
    // stay at 1 and 4 when given 0.
    dice.setState (s, false);

    EXPECT_EQ (dice.getState().diceMode, OVDiceMode::Regular);
    EXPECT_EQ (dice.getState().sequenceMode, OVDiceSequenceMode::Normal);
    EXPECT_EQ (dice.getState().anchorTrack, 0);
    EXPECT_EQ (dice.getState().infinityCounter, 1);
    EXPECT_EQ (dice.getState().disintegrationCounter, 4);

    auto t = OVDiceTrackState::defaults();
    t.infinityCounter = 0;
    // Too large, so the slice amount stays at 1 and isn't clipped to a maximum.
    t.sliceAmount = 40;
    dice.getTrack (0).setState (t, false);
    EXPECT_EQ (dice.getTrack (0).getState().infinityCounter, 1);
    EXPECT_EQ (dice.getTrack (0).getState().sliceAmount, 1);
}

TEST_F (Dice, SeededDrawsRepeatAndStayInRange)
{
    const R range { -3, 4 };
    std::vector<int> first, second;

    dice.setRandomSeed (42);
    for (int i = 0; i < 200; ++i)
        first.push_back (dice.randomInRange (range));

    // Seeding again restarts the sequence, so the second run must match the first draw for draw.
    dice.setRandomSeed (42);
    for (int i = 0; i < 200; ++i)
        second.push_back (dice.randomInRange (range));

    EXPECT_EQ (first, second);
    // Both ends can be drawn, which makes eight possible values here. The fixed seed keeps the
    // outcome the same on each run.
    EXPECT_EQ (*std::min_element (first.begin(), first.end()), -3);
    EXPECT_EQ (*std::max_element (first.begin(), first.end()), 4);
    // juce::Range calls 6..6 empty, but with both ends included it holds one value.
    EXPECT_EQ (dice.randomInRange ({ 6, 6 }), 6);
}

TEST_F (Dice, DrawsFromSeveralThreadsStayInRange)
{
    // Atomic, because the four threads may add to it at the same time.
    std::atomic<int> outside { 0 };
    std::vector<std::thread> threads;

    // The threads share one generator and the test takes no lock, so randomInRange has to cope
    // with calls that overlap. Their order isn't repeatable, so only the bounds are checked.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&]
                              {
            for (int i = 0; i < 20000; ++i)
                if (! OVDiceRange::contains ({ 0, 15 }, dice.randomInRange ({ 0, 15 })))
                    ++outside; });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (outside.load(), 0);
}
