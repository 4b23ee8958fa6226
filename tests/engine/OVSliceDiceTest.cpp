/*
 * Rolls the dice-driven units of one track and checks which slices change, to what values, and
 * what else a roll sets off. The fixture holds a chain of units sharing one playhead and one dice,
 * so a test sets up the track state, dice settings, locks and seed, calls dice on a unit and then
 * reads the slices back. A null argument rolls the live slices, while an array argument takes the
 * roll instead of them. Set-up and rolls run together in one message-thread block, and the
 * expectations follow once it has returned. A twin generator with the same seed replays the draws,
 * which pins their order and number as well as their results.
 */
#include "OVConstants.h"
#include "OVDensityUnit.h"
#include "OVDice.h"
#include "OVMorphingUnit.h"
#include "OVPitchUnit.h"
#include "OVPositionUnit.h"
#include "OVRearrangeUnit.h"
#include "OVReverseUnit.h"
#include "OVVolumeUnit.h"
#include "support/MessageThread.h"
#include "support/RampSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace
{
/** One track's chain over a ramp, its units built with the dice as the track builds them. */
struct DicedChain
{
    // Declared first because every later member takes the playhead by reference. All units are
    // built with index 0, matching the trackStates[0] and getTrack (0) the fixture works on.
    OVPlayheadBase playhead;
    OVDice dice;
    test::RampSource ramp { 0, playhead };
    // The address of morphing is taken here before that member is constructed, as it is in the
    // next three units. That is valid as long as their constructors only keep the pointer and
    // don't use the object.
    OVPositionUnit position { 0, playhead, &ramp, &morphing };
    OVRearrangeUnit rearrange { 0, playhead, &dice, &position, &morphing };
    OVReverseUnit reverse { 0, playhead, &dice, &rearrange, &morphing };
    OVDensityUnit density { 0, playhead, &dice, &reverse, &morphing };
    OVMorphingUnit morphing { 0, playhead, &density };
    OVVolumeUnit volume { 0, playhead, &dice, &morphing };
    // Pitch has no upstream unit, unlike the others, so it stands beside the chain rather than in
    // it.
    OVPitchUnit pitch { 0, playhead, &dice };
};

// Counts notifications on whichever thread delivers them. The count is a plain int, so tests read
// it only after the message-thread block has ended.
struct ChangeCounter : OVBaseUnit::Listener
{
    void unitChanged() override { ++changes; }
    int changes = 0;
};

// The order matters twice: the draw-order test rolls the units in this sequence, and the arrays
// indexed by (int) type in this document list their entries the same way.
constexpr OVUnitType allUnits[] = { OVUnitType::Rearrange, OVUnitType::Reverse, OVUnitType::Density, OVUnitType::Volume, OVUnitType::Pitch };

// Reads the one field a unit rolls as an int, so that a single loop can check all units. Sequencer
// has no such field and gives -1.
int valueOf (const OVTrackSlice& s, OVUnitType unit)
{
    switch (unit)
    {
        case OVUnitType::Rearrange:
            return s.target;
        case OVUnitType::Reverse:
            return s.reverse ? 1 : 0;
        case OVUnitType::Density:
            return s.density;
        case OVUnitType::Volume:
            return s.volume;
        case OVUnitType::Pitch:
            return s.pitch;
        case OVUnitType::Sequencer:
            break;
    }

    return -1;
}

// Counterpart of valueOf. The value is narrowed to the field's type, so a pitch of -7 survives
// through int8_t, while targets, densities and volumes must fit in uint8_t.
void setValue (OVTrackSlice& s, OVUnitType unit, int value)
{
    switch (unit)
    {
        case OVUnitType::Rearrange:
            s.target = (uint8_t) value;
            break;
        case OVUnitType::Reverse:
            s.reverse = value != 0;
            break;
        case OVUnitType::Density:
            s.density = (uint8_t) value;
            break;
        case OVUnitType::Volume:
            s.volume = (uint8_t) value;
            break;
        case OVUnitType::Pitch:
            s.pitch = (int8_t) value;
            break;
        case OVUnitType::Sequencer:
            break;
    }
}

/** A value no roll gives, so that what a roll leaves alone shows. */
int untouchedValue (OVUnitType unit, int slice)
{
    switch (unit)
    {
        case OVUnitType::Rearrange:
            // Slices 0 to 15 get 63 down to 48, beyond any target in a 16-slice loop. As 63 is
            // odd, 63 - slice can't equal slice either, so the filler is never mistaken for the
            // reset value.
            return 63 - slice;
        case OVUnitType::Reverse:
            return 1;
        case OVUnitType::Density:
            return 3;
        case OVUnitType::Volume:
            return 7;
        case OVUnitType::Pitch:
            // Within -12 .. 12 but outside the major triad, so a slice that the fitted pitch roll
            // missed fails its check.
            return -7;
        case OVUnitType::Sequencer:
            break;
    }

    return 0;
}

// Compares whole structs for all maxSlices entries, so a stray write to another unit's field or
// beyond the slice count shows too.
bool sameSlices (const OVTrackSlice* a, const OVTrackSlice* b)
{
    return std::memcmp (a, b, sizeof (OVTrackSlice) * OVTrackState::maxSlices) == 0;
}

/** The documented draws replayed on a generator seeded like the dice: an index draw in
    0 .. k - 1 always takes one draw; a draw from a one-value range takes none. */
struct Twin
{
    explicit Twin (juce::int64 seed)
        : random (seed)
    {
    }

    int next (int k) { return random.nextInt (k); }
    // Both ends are included, hence the + 1: inRange (1, 3) is 1 + nextInt (3), giving 1, 2 or 3.
    int inRange (int lo, int hi) { return hi <= lo ? lo : lo + random.nextInt (hi + 1 - lo); }

    juce::Random random;
};

// GoogleTest builds a new fixture for each test, but the case loops inside a test reuse one.
// Settings, locks, slice values and any running crossfade therefore carry over from case to case
// unless the loop body sets them again.
class SliceDice : public ::testing::Test
{
public: // the case tables configure the fixture through a reference to it
    // Tests that never call setGeometry, such as the volume and pitch one, rely on these 16
    // slices.
    SliceDice() { setGeometry (16); }

    /** A playing 16000-sample loop of the given slice count, so that live rolls crossfade. */
    void setGeometry (int slices)
    {
        state.loopLength = 16000;
        state.sliceCount = slices;
        // Rounds up so that the slices cover the whole loop: 3 slices give (16000 + 2) / 3 = 5334
        // samples each, 16002 in all, where rounding down would leave a sample over.
        state.sourceSamplesPerSlice = (state.loopLength + slices - 1) / slices;
        state.sampleChannels = 2;
        state.sampleLength = state.loopLength;
        chain->playhead.trackChannels[0] = 2;
        chain->playhead.playing = true;
        chain->volume.prepare(); // also ends any crossfade
    }

    OVDiceUnit& unit (OVUnitType type)
    {
        // Indexed by the enum's value, so the entries must stay in the order of OVUnitType, and
        // only the five types in allUnits may be passed.
        OVDiceUnit* units[] = { &chain->rearrange, &chain->reverse, &chain->density, &chain->volume, &chain->pitch };
        return *units[(int) type];
    }

    // The same lookup through the other base class, which is where listeners are added and
    // removed. Both arrays must keep the same order.
    OVBaseUnit& baseUnit (OVUnitType type)
    {
        OVBaseUnit* units[] = { &chain->rearrange, &chain->reverse, &chain->density, &chain->volume, &chain->pitch };
        return *units[(int) type];
    }

    OVDiceTrack& settings() { return chain->dice.getTrack (0); }

    void setFixed (OVUnitType type, int value)
    {
        settings().setFixedMode (type, true);
        settings().setFixedSlices (type, value);
    }

    void setRange (OVUnitType type, int lo, int hi)
    {
        settings().setFixedMode (type, false);
        settings().setRangeMinimum (type, lo);
        settings().setRangeMaximum (type, hi);
    }

    /** Every slice of the unit at a value no roll gives. */
    void fillUntouched (OVTrackSlice* slices, OVUnitType type)
    {
        for (int s = 0; s < OVTrackState::maxSlices; ++s)
            setValue (slices[s], type, untouchedValue (type, s));
    }

    test::MessageThreadOwned<DicedChain> chain;
    // Bound into the chain's playhead, so it must be declared after chain.
    OVTrackState& state = chain->playhead.trackStates[0];
};
} // namespace

// The amount is the total wanted among all slices, locked ones included. With amount 3, slice 5
// locked at target 9 counts as rearranged but slice 6 locked at 6 does not, so 3 - 1 = 2 more are
// changed. The result stops at zero when locks exceed the amount, and at the number of unlocked
// slices when the amount is too large.
TEST_F (SliceDice, CountingUnitsChangeTheirAmountLessTheLockedSlicesThatAlreadyCount)
{
    struct Case
    {
        const char* name;
        OVUnitType unit;
        int slices;
        std::function<void (SliceDice&)> configure;
        std::vector<std::pair<int, int>> locked; // slice, value it holds
        // Exact, not an upper limit: a rearranged slice that drew its own index would leave the
        // count one short.
        int changed; // unlocked slices off their reset value
        int lo, hi; // bounds of every changed value
    };

    // The inner lambda copies its arguments because it runs later, from the case loop, when this
    // call's parameters are gone.
    const auto fixed = [] (OVUnitType u, int v)
    { return [u, v] (SliceDice& t)
      { t.setFixed (u, v); }; };
    const auto ranged = [] (OVUnitType u, int lo, int hi)
    { return [u, lo, hi] (SliceDice& t)
      { t.setRange (u, lo, hi); }; };
    // Density needs two settings. For rearrange and reverse the fixed or ranged number says how
    // many slices change, but for density it is the value each one gets, and the slice amount says
    // how many.
    const auto density = [] (int amount, std::function<void (SliceDice&)> values)
    {
        return [amount, values] (SliceDice& t)
        {
            t.settings().setSliceAmount ((uint8_t) amount);
            values (t);
        };
    };

    using U = OVUnitType;
    const std::vector<Case> cases {
        { "three rearranged", U::Rearrange, 16, fixed (U::Rearrange, 3), {}, 3, 0, 15 },
        { "a locked rearranged slice counts, a locked own one not", U::Rearrange, 16, fixed (U::Rearrange, 3), { { 5, 9 }, { 6, 6 } }, 2, 0, 15 },
        { "more than the unlocked slices", U::Rearrange, 4, fixed (U::Rearrange, 8), { { 0, 0 } }, 3, 0, 3 },
        { "none only resets", U::Rearrange, 16, fixed (U::Rearrange, 0), {}, 0, 0, 0 },
        { "locks above the amount", U::Rearrange, 16, fixed (U::Rearrange, 2), { { 1, 4 }, { 2, 7 }, { 3, 0 } }, 0, 0, 0 },
        { "drawn from a range", U::Rearrange, 8, ranged (U::Rearrange, 4, 4), {}, 4, 0, 7 },
        { "one more beside a locked reversed slice", U::Reverse, 16, fixed (U::Reverse, 2), { { 4, 1 } }, 1, 1, 1 },
        { "reversed from a one-value range", U::Reverse, 8, ranged (U::Reverse, 5, 5), {}, 5, 1, 1 },
        { "the one slice", U::Reverse, 1, fixed (U::Reverse, 1), {}, 1, 1, 1 },
        { "one slice repeating 1..3", U::Density, 16, density (1, ranged (U::Density, 1, 3)), {}, 1, 1, 3 },
        { "three slices at a fixed density", U::Density, 16, density (3, fixed (U::Density, 5)), {}, 3, 5, 5 },
        { "a locked slice with a density counts", U::Density, 16, density (2, ranged (U::Density, 1, 5)), { { 0, 4 }, { 1, 0 } }, 1, 1, 5 },
        { "more than the slices", U::Density, 3, density (4, fixed (U::Density, 2)), {}, 3, 2, 2 },
    };

    for (const auto& c : cases)
    {
        // The expectations hold for any draws, so several seeds are tried instead of one known
        // sequence.
        for (int seed = 1; seed <= 20; ++seed)
        {
            SCOPED_TRACE (juce::String (c.name) + ", seed " + juce::String (seed));
            OVTrackSlice before[OVTrackState::maxSlices];

            test::runOnMessageThread ([&]
                                      {
                                          setGeometry (c.slices);
                                          // Must come before configure, or it would wipe the
                                          // case's settings.
                                          settings().reset();
                                          c.configure (*this);
                                          chain->dice.setRandomSeed (seed);
                                          // Locks from the previous case or seed would otherwise
                                          // still be set and alter the count.
                                          unit (c.unit).clearLocks (false);
                                          fillUntouched (state.slices, c.unit);

                                          for (const auto& [slice, value] : c.locked)
                                          {
                                              unit (c.unit).setLocked ((uint8_t) slice, true);
                                              setValue (state.slices[slice], c.unit, value);
                                          }

                                          // Copied after the locked values are written, since
                                          // those are what the locked slices must still hold after
                                          // the roll.
                                          std::copy (state.slices, state.slices + OVTrackState::maxSlices, before);
                                          unit (c.unit).dice (nullptr); });

            int changed = 0;

            for (int s = 0; s < OVTrackState::maxSlices; ++s)
            {
                const auto value = valueOf (state.slices[s], c.unit);

                if (s >= c.slices || unit (c.unit).isLocked ((uint8_t) s))
                {
                    EXPECT_EQ (value, valueOf (before[s], c.unit)) << "slice " << s << " must keep its value";
                    continue;
                }

                // A rearranged slice at rest plays itself, so its neutral value is its own index.
                // The other counting units rest at 0.
                const auto resetValue = c.unit == OVUnitType::Rearrange ? s : 0;

                // This also proves that unpicked slices are reset. One still holding its filler
                // would be counted as changed, so the case with amount 0 passes only if all 16
                // slices were put back.
                if (value == resetValue)
                    continue;

                ++changed;
                EXPECT_GE (value, c.lo) << "slice " << s;
                EXPECT_LE (value, c.hi) << "slice " << s;
            }

            EXPECT_EQ (changed, c.changed);
        }
    }
}

// Unlike the counting units, these have no amount: every unlocked slice gets a value. A ranged
// pitch is moved to a note of the scale inside the range, and stays as drawn if the range holds
// none. A fixed pitch is used as it is, so 5 passes although the triad lacks it.
TEST_F (SliceDice, VolumeAndPitchGiveEveryUnlockedSliceAValueOfItsOwn)
{
    struct Case
    {
        const char* name;
        OVUnitType unit;
        std::function<void (SliceDice&)> configure;
        uint16_t scale;
        std::function<bool (int)> allowed;
    };

    // Uses the same scale number as the pitch cases put into state.scale, so the two must be
    // changed together.
    const auto major = [] (int p)
    { return OVConstants::findScale (42)->contains (p); }; // the major triad
    const std::vector<Case> cases {
        { "fixed volume", OVUnitType::Volume, [] (SliceDice& t)
          { t.setFixed (OVUnitType::Volume, 90); },
          4,
          [] (int v)
          { return v == 90; } },
        { "ranged volume", OVUnitType::Volume, [] (SliceDice& t)
          { t.setRange (OVUnitType::Volume, 80, 100); },
          4,
          [] (int v)
          { return v >= 80 && v <= 100; } },
        { "fixed pitch is not fitted", OVUnitType::Pitch, [] (SliceDice& t)
          { t.setFixed (OVUnitType::Pitch, 5); },
          42,
          [] (int v)
          { return v == 5; } },
        { "pitch fitted to the scale", OVUnitType::Pitch, [] (SliceDice& t)
          { t.setRange (OVUnitType::Pitch, -12, 12); },
          42,
          [&] (int v)
          { return v >= -12 && v <= 12 && major (v); } },
        { "no note of the scale in range", OVUnitType::Pitch, [] (SliceDice& t)
          { t.setRange (OVUnitType::Pitch, 1, 2); },
          42,
          [] (int v)
          { return v == 1 || v == 2; } },
        // 4 and -5 are the nearest notes of 3 and -3 but lie outside the range.
        { "fitted within the range", OVUnitType::Pitch, [] (SliceDice& t)
          { t.setRange (OVUnitType::Pitch, -3, 3); },
          42,
          [] (int v)
          { return v == 0; } },
    };

    for (const auto& c : cases)
    {
        for (int seed = 1; seed <= 20; ++seed)
        {
            SCOPED_TRACE (juce::String (c.name) + ", seed " + juce::String (seed));
            OVTrackSlice before[OVTrackState::maxSlices];

            test::runOnMessageThread ([&]
                                      {
                                          settings().reset();
                                          c.configure (*this);
                                          state.scale = c.scale;
                                          chain->dice.setRandomSeed (seed);
                                          fillUntouched (state.slices, c.unit);
                                          // Slice 3 is the one lock throughout this test, so
                                          // setting it again on each pass is enough and no
                                          // clearing is needed.
                                          unit (c.unit).setLocked (3, true);
                                          std::copy (state.slices, state.slices + OVTrackState::maxSlices, before);
                                          unit (c.unit).dice (nullptr); });

            for (int s = 0; s < OVTrackState::maxSlices; ++s)
            {
                const auto value = valueOf (state.slices[s], c.unit);

                // The slice count is still the constructor's 16, so later entries lie outside the
                // loop and must keep their filler.
                if (s == 3 || s >= 16)
                    EXPECT_EQ (value, valueOf (before[s], c.unit)) << "slice " << s << " must keep its value";
                else
                    EXPECT_TRUE (c.allowed (value)) << "slice " << s << " got " << value;
            }
        }
    }
}

TEST_F (SliceDice, DrawsComeInTheDocumentedOrderFromTheOneSource)
{
    // Each unit's roll replayed draw by draw on a twin generator; one roll after another
    // continues the same sequence. Slice 2 is locked (at its reset value) in every unit.
    constexpr int n = 8;
    constexpr juce::int64 seed = 1234;
    OVTrackSlice expected[OVTrackState::maxSlices];
    Twin twin (seed);

    test::runOnMessageThread ([&]
                              {
                                  setGeometry (n);
                                  setRange (OVUnitType::Rearrange, 1, 3);
                                  setRange (OVUnitType::Reverse, 2, 4);
                                  setRange (OVUnitType::Density, 1, 5);
                                  settings().setSliceAmount (7); // down to a pick from a list of one
                                  setRange (OVUnitType::Volume, 0, 100);
                                  setRange (OVUnitType::Pitch, -12, 12);
                                  state.scale = 1; // chromatic: no fitting
                                  // Starts from the fresh state, where slices are at their reset
                                  // values. Slices that a roll merely resets therefore already
                                  // match without being written below.
                                  std::copy (state.slices, state.slices + OVTrackState::maxSlices, expected);

                                  for (const auto type : allUnits)
                                      unit (type).setLocked (2, true);

                                  // Seeded once, before the first roll. Seeding again between
                                  // units would restart the sequence and break the replay.
                                  chain->dice.setRandomSeed (seed);

                                  for (const auto type : allUnits)
                                      unit (type).dice (nullptr); });

    // Replays how a counting unit picks slices: draw an index into the remaining candidates,
    // remove that slice, then make its value draws before the next index is drawn. The caller's
    // count is an argument, so its draw comes before all of these.
    const auto picks = [&twin] (int count, const std::function<void (int)>& pick)
    {
        // Slice 2 is absent because it is locked. It sits at its reset value, so it doesn't lower
        // the count either.
        std::vector<int> candidates { 0, 1, 3, 4, 5, 6, 7 };

        for (; count > 0 && ! candidates.empty(); --count)
        {
            const auto j = twin.next ((int) candidates.size());
            const auto slice = candidates[(size_t) j];
            // Erasing keeps the rest in ascending order, which the next index depends on. Drawing
            // 2 first picks slice 3 and leaves 0, 1, 4, 5, 6, 7, so drawing 2 again picks slice 4.
            candidates.erase (candidates.begin() + j);
            pick (slice);
        }
    };

    picks (twin.inRange (1, 3), [&] (int slice)
           {
               int t;
               // A target equal to the slice itself is drawn again, and each retry uses up a draw.
               // The loop can end only because n is above 1.
               do
                   t = twin.next (n);
               while (t == slice);
               expected[slice].target = (uint8_t) t; });
    picks (twin.inRange (2, 4), [&] (int slice)
           { expected[slice].reverse = true; });
    // The amount 7 is a setting and not a range, so no count is drawn. Each pick takes an index
    // draw and then a density draw.
    picks (7, [&] (int slice)
           { expected[slice].density = (uint8_t) twin.inRange (1, 5); });

    // Volume has no picking: slices draw in ascending order, and the locked one is passed over
    // without a draw. Pitch does the same afterwards.
    for (int s = 0; s < n; ++s)
        if (s != 2)
            expected[s].volume = (uint8_t) twin.inRange (0, 100);

    for (int s = 0; s < n; ++s)
        if (s != 2)
            expected[s].pitch = (int8_t) twin.inRange (-12, 12);

    for (int s = 0; s < OVTrackState::maxSlices; ++s)
    {
        SCOPED_TRACE ("slice " + juce::String (s));
        EXPECT_EQ (state.slices[s].target, expected[s].target);
        EXPECT_EQ (state.slices[s].reverse, expected[s].reverse);
        EXPECT_EQ (state.slices[s].density, expected[s].density);
        EXPECT_EQ (state.slices[s].volume, expected[s].volume);
        EXPECT_EQ (state.slices[s].pitch, expected[s].pitch);
    }

    // The rolls took exactly the draws above.
    EXPECT_EQ (chain->dice.randomInRange ({ 0, 1 << 30 }), twin.inRange (0, 1 << 30));
}

// A case without locks must really change the slices, so each unit has just one here. A second
// unlocked volume case would find 50 already in place and fail the comparison.
TEST_F (SliceDice, LiveRollsCrossfadeWhereTheUnitNeedsItAndNotifyOnce)
{
    // Volume glides by itself and pitch is read per chunk: neither needs the crossfade.
    // With every slice locked nothing changes, but a live roll still fades and notifies.
    struct Case
    {
        OVUnitType unit;
        bool allLocked;
        bool crossfades;
    };

    const Case cases[] = {
        { OVUnitType::Rearrange, false, true },
        { OVUnitType::Reverse, false, true },
        { OVUnitType::Density, false, true },
        { OVUnitType::Volume, false, false },
        { OVUnitType::Pitch, false, false },
        { OVUnitType::Reverse, true, true },
        { OVUnitType::Volume, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.unit) + (c.allLocked ? " all locked" : ""));
        ChangeCounter counter;
        OVTrackSlice before[OVTrackState::maxSlices];

        test::runOnMessageThread ([&]
                                  {
                                      // Ends the crossfade of the previous case, so a fade seen
                                      // afterwards comes from this roll.
                                      setGeometry (16);
                                      settings().reset();
                                      setFixed (c.unit, c.unit == OVUnitType::Volume ? 50 : 4);
                                      // Read by density, whose fixed 4 is a value and not a number
                                      // of slices.
                                      settings().setSliceAmount (4);

                                      // Writes the lock state of all 16 slices both ways, since a
                                      // unit that appears twice keeps its locks from the earlier
                                      // case.
                                      for (int s = 0; s < 16; ++s)
                                          unit (c.unit).setLocked ((uint8_t) s, c.allLocked);

                                      std::copy (state.slices, state.slices + OVTrackState::maxSlices, before);
                                      baseUnit (c.unit).addListener (&counter);
                                      unit (c.unit).dice (nullptr);
                                      // The counter is local to this pass, so it has to be
                                      // unregistered before it goes out of scope. It also means
                                      // the one notification must arrive during the dice call
                                      // itself.
                                      baseUnit (c.unit).removeListener (&counter); });

        EXPECT_EQ (counter.changes, 1);
        // A position below fadeLength means a fade is under way, and a position at fadeLength
        // means none is.
        EXPECT_EQ (chain->morphing.getMorphPosition() < OVMorphingUnit::fadeLength, c.crossfades);
        EXPECT_EQ (sameSlices (before, state.slices), c.allLocked);
    }
}

TEST_F (SliceDice, RollIntoATargetLeavesTheLiveSlicesAlone)
{
    for (const auto type : allUnits)
    {
        SCOPED_TRACE ((int) type);
        ChangeCounter counter;
        OVTrackSlice live[OVTrackState::maxSlices], target[OVTrackState::maxSlices];

        test::runOnMessageThread ([&]
                                  {
                                      setGeometry (16);
                                      settings().reset();
                                      // Values that differ from fillUntouched's.
                                      const int amounts[] = { 16, 0, 5, 50, 4 };
                                      // The number is chosen per unit so that every unlocked slice
                                      // ends off its filler: 16 rearranges all of them, 0 resets
                                      // all reverse flags to false against a filler of 1, and
                                      // density 5, volume 50 and pitch 4 differ from 3, 7 and -7.
                                      setFixed (type, amounts[(int) type]);
                                      // Lets density reach every unlocked slice; with fewer, the
                                      // rest would be reset instead of getting the fixed value.
                                      settings().setSliceAmount (16);
                                      state.scale = 1;
                                      unit (type).clearLocks (false);
                                      unit (type).setLocked (5, true);
                                      std::copy (state.slices, state.slices + OVTrackState::maxSlices, live);
                                      fillUntouched (target, type);
                                      baseUnit (type).addListener (&counter);
                                      unit (type).dice (target);
                                      baseUnit (type).removeListener (&counter); });
        // Runs whatever the roll may have posted, so that a delayed effect on the live slices or
        // the fade would show in the checks below.
        test::drainMessageQueue();

        EXPECT_TRUE (sameSlices (live, state.slices));
        EXPECT_EQ (chain->morphing.getMorphPosition(), OVMorphingUnit::fadeLength);
        EXPECT_EQ (counter.changes, 0);

        // The target took the roll; its locked entry and those beyond the slice count stay.
        for (int s = 0; s < OVTrackState::maxSlices; ++s)
        {
            const auto untouched = untouchedValue (type, s);

            if (s == 5 || s >= 16)
                EXPECT_EQ (valueOf (target[s], type), untouched) << "slice " << s;
            else
                EXPECT_NE (valueOf (target[s], type), untouched) << "slice " << s;
        }
    }
}

// With one slice there is no other target to draw, so the roll returns without resetting, fading,
// notifying or drawing. Reverse differs here, as it does roll a single slice.
TEST_F (SliceDice, RearrangeOfASingleSliceDoesNothingAtAll)
{
    ChangeCounter counter;
    constexpr juce::int64 seed = 99;

    test::runOnMessageThread ([&]
                              {
                                  setGeometry (1);
                                  setFixed (OVUnitType::Rearrange, 3);
                                  // Neither the filler nor the reset value 0, so even a plain
                                  // reset of the slice would be noticed.
                                  state.slices[0].target = 5;
                                  chain->dice.setRandomSeed (seed);
                                  chain->rearrange.addListener (&counter);
                                  chain->rearrange.dice (nullptr);
                                  chain->rearrange.removeListener (&counter); });

    EXPECT_EQ (state.slices[0].target, 5);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (chain->morphing.getMorphPosition(), OVMorphingUnit::fadeLength);
    // The dice must still be at the start of its sequence, so its next number equals the first one
    // from a new twin with the same seed.
    EXPECT_EQ (chain->dice.randomInRange ({ 0, 1 << 30 }), Twin (seed).inRange (0, 1 << 30));
}
