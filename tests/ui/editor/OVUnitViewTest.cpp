/*
 * Plays mouse gestures on the unit views of a six-row column and checks the slice values, locks,
 * pattern steps, scrolling and pixels that result. A test starts from a known state, usually
 * through reset(), sends input to one view through test::DesktopInput, then reads the playhead's
 * slices back on the message thread. The column's recorder counts the edit steps opened, so a
 * gesture can be held to exactly one, or to none. Views lie 40 pixels per slice at 16 slices, and
 * at() turns a slice and a height into a point on that grid. Slice fields are compared as ints
 * through valueOf(), which lets one table or loop serve the five units.
 */
#include "OVProcessor.h"

#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/MiddleColumn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int rowHeight = 101; // unit views 100 pixels tall
constexpr int width = 640; // 40 pixels per slice at 16 slices

/** Six rows over a 640-pixel column. */
struct Column : test::MiddleColumn
{
    explicit Column (OVManager& m)
        : MiddleColumn (m)
    {
        layOut (width, rowHeight);
    }
};

class UnitViewTest : public ::testing::Test
{
public:
    /** The centre of slice s at 16 slices, at a height of fraction (0 top, 1 bottom). */
    static juce::Point<float> at (int s, float fraction = 0.5f) { return { (float) s * 40.0f + 20.0f, fraction * 100.0f }; }

    // Points into the playhead's live state, so a write through it changes what the views show;
    // the tests therefore use it on the message thread. Tracks count from 0 to 5.
    OVTrackSlice* slices (int track) { return manager.getPlayhead().trackStates[track].slices; }

    /** Fresh slices, units and locks, lock mode off, the unit's views shown, 16 slices. */
    void reset (OVUnitType unit)
    {
        test::runOnMessageThread ([&]
                                  {
            manager.dice.setLockMode (false);
            manager.setScaleState ({}, true);

            for (int t = 0; t < 6; ++t)
            {
                auto& track = manager.sequencer.getTrack (t);
                track.setSlicerMode (OVSlicerMode::Slices16, true);

                // Units 0 to 4 are Rearrange, Reverse, Density, Volume and Pitch; Sequencer has no
                // value in a slice and is left out.
                for (int u = 0; u < 5; ++u)
                    track.getDiceUnit ((OVUnitType) u).reset (true);
            }

            manager.sequencer.clearPattern();
            manager.sequencer.setPoly (true, false);
            column->layOut (width, rowHeight);
            column->showUnit (unit);
            // Comes last, so steps opened by the setup itself are not counted against the gesture.
            column->recorder.reset(); });

        // A finished slice drag lets its image fade out before the next one may start.
        ASSERT_TRUE (test::waitUntil ([&]
                                      {
            // Looks at all six rows, whichever unit is shown, because a drag from the previous
            // case may still be fading on one of them.
            for (int t = 0; t < 6; ++t)
                if (dynamic_cast<OVRearrangeView&> (column->unitView (t, OVUnitType::Rearrange)).isDragAndDropActive())
                    return false;

            return true; }));
    }

    // Presses at the first point, drags to each later one and releases at the last, so the path
    // needs at least one point. Modifier keys are left to the caller, who holds them before and
    // lets go after.
    void drag (OVUnitView& view, std::initializer_list<juce::Point<float>> path)
    {
        auto it = path.begin();
        input.press (view, *it);

        for (++it; it != path.end(); ++it)
            input.dragTo (view, *it);

        input.release (view, *(path.end() - 1));
    }

    // The order of these members matters: the column is built on the manager, which belongs to the
    // processor, and the input on the column. They are destroyed in reverse, so nothing outlives
    // what it refers to.
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    test::MessageThreadOwned<Column> column { manager };
    test::DesktopInput input { *column };
};

/** A value of one slice field as an int, for tables over all units. */
int valueOf (const OVTrackSlice& slice, OVUnitType unit)
{
    switch (unit)
    {
        case OVUnitType::Rearrange:
            return slice.target;
        case OVUnitType::Reverse:
            return slice.reverse ? 1 : 0;
        case OVUnitType::Density:
            return slice.density;
        case OVUnitType::Volume:
            return slice.volume;
        case OVUnitType::Pitch:
            return slice.pitch;
        case OVUnitType::Sequencer:
            break;
    }

    // Reached for Sequencer, which has no slice field. A pitch can be -1 too, so the result does
    // not serve as an error mark.
    return -1;
}
} // namespace

TEST_F (UnitViewTest, GesturesGiveSliceValuesAsOneStepEach)
{
    using Slices = OVTrackSlice*;
    using Mods = juce::ModifierKeys;

    // One row of the table: before prepares track 1's slices, gesture acts on that track's view,
    // and after lists just the slices worth checking. A steps value of 0 marks a gesture that must
    // not open a step at all.
    struct Case
    {
        const char* name;
        OVUnitType unit;
        std::function<void (Slices)> before;
        std::function<void (UnitViewTest&, OVUnitView&)> gesture;
        std::vector<std::pair<int, int>> after; // slice, value
        int steps;
    };

    // Returns a gesture to be run later from the table. It captures by value because the
    // parameters are gone by the time the loop calls it. Keys and button are set before the click
    // and cleared after, so they do not leak into the next case.
    const auto click = [] (juce::Point<float> p, Mods keys = {}, Mods::Flags button = Mods::leftButtonModifier)
    {
        return [=] (UnitViewTest& t, OVUnitView& v)
        {
            t.input.hold (keys, button);
            t.input.click (v, p);
            t.input.hold ({});
        };
    };
    // The same idea for a press, drags and a release; points must not be empty, as front() and
    // back() are used. A jump between two distant points imitates a quick drag.
    const auto path = [] (std::vector<juce::Point<float>> points, Mods keys = {}, Mods::Flags button = Mods::leftButtonModifier)
    {
        return [=] (UnitViewTest& t, OVUnitView& v)
        {
            t.input.hold (keys, button);
            t.input.press (v, points.front());

            for (size_t i = 1; i < points.size(); ++i)
                t.input.dragTo (v, points[i]);

            t.input.release (v, points.back());
            t.input.hold ({});
        };
    };
    const auto doubleClick = [] (juce::Point<float> p, Mods keys = {})
    {
        return [=] (UnitViewTest& t, OVUnitView& v)
        {
            t.input.hold (keys);
            t.input.doubleClick (v, p);
            t.input.hold ({});
        };
    };
    // For cases that start from the plain state left by reset().
    const auto none = [] (Slices) {};
    const auto right = Mods::rightButtonModifier;
    const Mods shift (Mods::shiftModifier), alt (Mods::altModifier);

    // Heights map to values from the top down. Volume runs from 100 to 0: a drag from slice 2 at
    // 0.8 to slice 6 at 0.4 gives 20 and 60, and slices 3 to 5 fall on the line between, at 30, 40
    // and 50, while slice 7 keeps the default 90. Pitch runs from +12 to -12, so 0.25 is 12 - 24 *
    // 0.25 = 6. For Rearrange, slice 3 with target 7 dropped on 9 leaves both at 7; with Alt they
    // trade, so 9 gets 7 and 3 gets 9.
    const Case cases[] = {
        { "reverse: click flips a slice", OVUnitType::Reverse, none, click (at (3)), { { 3, 1 }, { 2, 0 } }, 1 },
        { "reverse: click flips a reversed slice back", OVUnitType::Reverse, [] (Slices s)
          { s[3].reverse = true; },
          click (at (3)),
          { { 3, 0 } },
          1 },
        { "reverse: the right button clears", OVUnitType::Reverse, [] (Slices s)
          { s[3].reverse = true; },
          click (at (3), {}, right),
          { { 3, 0 } },
          1 },
        { "reverse: a drag gives the first slice's state", OVUnitType::Reverse, none, path ({ at (2), at (4), at (6) }), { { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 1 }, { 7, 0 } }, 1 },
        { "rearrange: the right button resets", OVUnitType::Rearrange, [] (Slices s)
          { s[4].target = 9; },
          click (at (4), {}, right),
          { { 4, 4 } },
          1 },
        { "rearrange: RST resets a rearranged slice", OVUnitType::Rearrange, [] (Slices s)
          { s[4].target = 9; },
          click (at (4, 0.9f)),
          { { 4, 4 } },
          1 },
        { "rearrange: a right drag resets what it passes", OVUnitType::Rearrange, [] (Slices s)
          { s[2].target = s[3].target = s[4].target = s[5].target = 0; },
          path ({ at (2), at (5) }, {}, right),
          { { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 } },
          1 },
        { "rearrange: dropping a slice copies its target", OVUnitType::Rearrange, [] (Slices s)
          { s[3].target = 7; },
          path ({ at (3), at (5), at (9) }),
          { { 9, 7 }, { 3, 7 } },
          1 },
        { "rearrange: RST on a plain slice drags it", OVUnitType::Rearrange, none, path ({ at (3, 0.9f), at (6, 0.9f), at (9, 0.5f) }), { { 9, 3 }, { 3, 3 } }, 1 },
        { "rearrange: with Alt a drop swaps", OVUnitType::Rearrange, [] (Slices s)
          { s[3].target = 7; },
          path ({ at (3), at (5), at (9) }, alt),
          { { 9, 7 }, { 3, 9 } },
          1 },
        { "rearrange: a drop on its own target changes nothing", OVUnitType::Rearrange, none, path ({ at (3), at (3, 0.4f) }), { { 3, 3 } }, 0 },
        { "density: the top is 5", OVUnitType::Density, none, click (at (5, 0.01f)), { { 5, 5 } }, 1 },
        { "density: the bottom is 0", OVUnitType::Density, [] (Slices s)
          { s[5].density = 3; },
          click (at (5, 0.99f)),
          { { 5, 0 } },
          1 },
        { "density: the right button is 0", OVUnitType::Density, [] (Slices s)
          { s[5].density = 3; },
          click (at (5, 0.1f), {}, right),
          { { 5, 0 } },
          1 },
        { "density: a double-click is 0, in one step", OVUnitType::Density, none, doubleClick (at (5, 0.1f)), { { 5, 0 }, { 4, 0 } }, 1 },
        { "volume: a quick drag fills the slices between", OVUnitType::Volume, none, path ({ at (2, 0.8f), at (6, 0.4f) }), { { 2, 20 }, { 3, 30 }, { 4, 40 }, { 5, 50 }, { 6, 60 }, { 7, 90 } }, 1 },
        { "volume: a drag back to the left fills too", OVUnitType::Volume, none, path ({ at (9, 0.0f), at (6, 0.3f) }), { { 9, 100 }, { 8, 90 }, { 7, 80 }, { 6, 70 } }, 1 },
        { "volume: the right button is 90", OVUnitType::Volume, [] (Slices s)
          { s[1].volume = 10; },
          click (at (1, 0.9f), {}, right),
          { { 1, 90 } },
          1 },
        { "volume: a double-click is 90, in one step", OVUnitType::Volume, none, doubleClick (at (1, 0.9f)), { { 1, 90 } }, 1 },
        { "pitch: the middle is 0 and the top +12", OVUnitType::Pitch, none, path ({ at (0, 0.0f), at (1, 0.5f) }), { { 0, 12 }, { 1, 0 } }, 1 },
        { "pitch: the bottom is -12", OVUnitType::Pitch, none, click (at (0, 0.99f)), { { 0, -12 } }, 1 },
        { "pitch: Shift sets every visible slice", OVUnitType::Pitch, none, click (at (3, 0.25f), shift), { { 0, 6 }, { 8, 6 }, { 15, 6 } }, 1 },
        { "pitch: a double-click is 0, in one step", OVUnitType::Pitch, none, doubleClick (at (2, 0.1f)), { { 2, 0 } }, 1 },
        { "pitch: right + Shift resets the unit", OVUnitType::Pitch, [] (Slices s)
          { s[0].pitch = 5; s[9].pitch = -3; },
          click (at (4, 0.1f), shift, right),
          { { 0, 0 }, { 9, 0 }, { 4, 0 } },
          1 },
        { "volume: Shift double-click resets the unit", OVUnitType::Volume, [] (Slices s)
          { s[0].volume = 5; },
          doubleClick (at (4, 0.1f), shift),
          { { 0, 90 }, { 4, 90 }, { 12, 90 } },
          1 },
    };

    // Every case starts from a reset of its own, so the rows of the table do not depend on their
    // order.
    for (const auto& c : cases)
    {
        reset (c.unit);
        test::runOnMessageThread ([&]
                                  { c.before (slices (1)); });
        // Track index 1 is used so that the row above it can show whether a gesture spills over.
        c.gesture (*this, column->unitView (1, c.unit));

        test::runOnMessageThread ([&]
                                  {
            for (const auto& [s, v] : c.after)
                EXPECT_EQ (valueOf (slices (1)[s], c.unit), v) << c.name << ", slice " << s;

            // Index 0, called track 1 in the message, must still match a fresh slice, whose target
            // is its own index.
            for (int s = 0; s < 16; ++s)
                EXPECT_EQ (valueOf (slices (0)[s], c.unit), valueOf (OVTrackSlice { (uint8_t) s, (uint8_t) s }, c.unit)) << c.name << ": track 1 untouched";

            // Opened counts the steps begun, and open tells whether one is still running: the
            // release must have closed it. A double-click is two presses but has to count as one
            // step.
            EXPECT_EQ (column->recorder.opened, c.steps) << c.name;
            EXPECT_FALSE (column->recorder.open) << c.name; });
    }
}

TEST_F (UnitViewTest, ASliceDraggedPastAnEndScrollsTheTimelineTowardThePointer)
{
    reset (OVUnitType::Rearrange);
    auto& bar = column->scrollBar;
    // Reads the scroll position on the message thread, where the timeline moves it.
    const auto start = [&]
    {
        double s = 0.0;
        test::runOnMessageThread ([&]
                                  { s = bar.getCurrentRangeStart(); });
        return s;
    };
    test::runOnMessageThread ([&]
                              {
        // A window of 384 from 200 within 768 leaves 200 units of travel to the left and 768 - 384
        // - 200 = 184 to the right, well over the 30 awaited each way.
        bar.setRangeLimits (0.0, 768.0);
        bar.setCurrentRange (200.0, 384.0); });

    // Ten units every tick while the pointer stays outside; right of the view scrolls right.
    auto& view = column->unitView (0, OVUnitType::Rearrange);
    // Thirty pixels beyond the right edge, at the middle of the row's height.
    const juce::Point<float> right ((float) width + 30.0f, 50.0f);
    input.press (view, at (3));
    input.dragTo (view, at (4));
    input.dragTo (view, right);
    // From 200, reaching 230 takes three ticks with the pointer held still, which shows that the
    // scrolling repeats without new mouse moves.
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return start() >= 230.0; }));
    input.dragTo (view, at (4));
    // Read after the pointer is back inside, since the number of ticks that ran before is not
    // known. The way left is measured from here and not from 200.
    const auto stopped = start();
    input.dragTo (view, { -30.0f, 50.0f });
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return start() <= stopped - 30.0; }));
    input.release (view, at (4));

    // The start of 200 and every move are multiples of ten, so the end must be one as well,
    // however many ticks ran.
    EXPECT_EQ (std::fmod (start(), 10.0), 0.0);
}

TEST_F (UnitViewTest, LockModeAndResetsKeepTheirLocks)
{
    for (int u = 0; u < 5; ++u)
    {
        const auto unit = (OVUnitType) u;
        reset (unit);
        auto& view = column->unitView (2, unit);
        auto& diceUnit = manager.sequencer.getTrack (2).getDiceUnit (unit);
        // The lambda is called on the spot, which takes a snapshot of the 16 values before lock
        // mode is turned on.
        const auto before = [&]
        {
            std::vector<int> values;
            test::runOnMessageThread ([&]
                                      {
                for (int s = 0; s < 16; ++s)
                    values.push_back (valueOf (slices (2)[s], unit)); });
            return values;
        }();

        test::runOnMessageThread ([&]
                                  {
            // Slice 5 is locked up front, so the first drag ends on a slice that already has the
            // state being painted.
            diceUnit.setLocked (5, true);
            manager.dice.setLockMode (true); });

        // The press toggles slice 3's lock on and the drag gives it to 4 and 5; slice 5 was locked.
        drag (view, { at (3), at (5) });
        // Pressing slice 5, locked by now, toggles it off; dragging within the same slice must not
        // toggle it back. This is why 5 ends unlocked while 3 and 4 stay locked.
        drag (view, { at (5), at (5) });

        std::vector<int> after;
        test::runOnMessageThread ([&]
                                  {
            EXPECT_TRUE (diceUnit.isLocked (3)) << u;
            EXPECT_TRUE (diceUnit.isLocked (4)) << u;
            EXPECT_FALSE (diceUnit.isLocked (5)) << u;
            EXPECT_FALSE (diceUnit.isLocked (2)) << u;
            // Two drags, two steps: lock edits are recorded in the same way as value edits.
            EXPECT_EQ (column->recorder.opened, 2) << u;

            for (int s = 0; s < 16; ++s)
                after.push_back (valueOf (slices (2)[s], unit)); });
        EXPECT_EQ (after, before) << "lock mode leaves the values, unit " << u;

        // Right + Shift resets the unlocked slices only.
        test::runOnMessageThread ([&]
                                  {
            // Lock mode goes off first, so that the next gesture edits values again. Slices 3 and
            // 7 get the same contents, but only 3 is locked: it has to keep them while 7 returns
            // to its defaults. The click lands on slice 10, which shows that the reset covers the
            // whole unit and not just the slice under the pointer.
            manager.dice.setLockMode (false);
            slices (2)[3] = slices (2)[7] = OVTrackSlice { 3, 12, true, 4, 33, 7 }; });
        input.hold (juce::ModifierKeys::shiftModifier, juce::ModifierKeys::rightButtonModifier);
        input.click (view, at (10));
        input.hold ({});

        test::runOnMessageThread ([&]
                                  {
            EXPECT_EQ (valueOf (slices (2)[3], unit), valueOf (OVTrackSlice { 3, 12, true, 4, 33, 7 }, unit)) << u;
            EXPECT_EQ (valueOf (slices (2)[7], unit), valueOf (OVTrackSlice { 7, 7 }, unit)) << u;
            EXPECT_TRUE (diceUnit.isLocked (3)); });
    }

    // In lock mode a Shift double-click on a level view clears every lock.
    test::runOnMessageThread ([&]
                              { manager.dice.setLockMode (true); });
    // The loop ended on unit 4, Pitch, so this view is still the one shown, and its slices 3 and 4
    // are still locked. That gives the gesture something to clear.
    auto& pitch = column->unitView (2, OVUnitType::Pitch);
    input.hold (juce::ModifierKeys::shiftModifier);
    input.doubleClick (pitch, at (12));
    input.hold ({});
    test::runOnMessageThread ([&]
                              {
        auto& diceUnit = manager.sequencer.getTrack (2).getDiceUnit (OVUnitType::Pitch);

        for (int s = 0; s < 16; ++s)
            EXPECT_FALSE (diceUnit.isLocked ((uint8_t) s)) << s; });
}

TEST_F (UnitViewTest, CtrlGesturesEditTheRowsPatternAsOneStep)
{
    reset (OVUnitType::Reverse);
    auto& view = column->unitView (5, OVUnitType::Reverse);

    // Near the row's top edge, where a row's height short of the grid's would miss the row.
    input.hold (juce::ModifierKeys::commandModifier);
    // At 40 pixels per slice, x of 20, 100 and 180 falls on slices 0, 2 and 4. Commands the
    // pattern where a plain drag would edit the unit; commandModifier is Ctrl on Windows and Linux
    // and Cmd on macOS.
    drag (view, { { 20.0f, 2.0f }, { 100.0f, 2.0f }, { 180.0f, 3.0f } });
    input.hold ({});

    test::runOnMessageThread ([&]
                              {
        const auto& pattern = manager.sequencer.getPattern();

        // Checks the whole grid of 16 steps by 6 tracks. Steps 1 and 3 must stay off: the jumps
        // between points are not filled in, unlike those of a volume drag.
        for (int s = 0; s < 16; ++s)
            for (int t = 0; t < 6; ++t)
                EXPECT_EQ (pattern[s][t] != 0, t == 5 && (s == 0 || s == 2 || s == 4)) << t << ", " << s;

        // The press landed on slice 0, so an edit meant for the pattern would show here if it also
        // flipped the slice.
        EXPECT_FALSE (slices (5)[0].reverse);
        EXPECT_EQ (column->recorder.opened, 1);
        EXPECT_FALSE (column->recorder.open); });

    // The same slice without the modifier: the click goes back to flipping Reverse and opens the
    // second step.
    input.click (view, at (0));
    test::runOnMessageThread ([&]
                              {
        EXPECT_TRUE (slices (5)[0].reverse);
        EXPECT_EQ (column->recorder.opened, 2); });
}

TEST_F (UnitViewTest, SliceCountsAtTheSmallestSizeHitTheirSlices)
{
    // The smallest editor's sequencer column: 366 pixels, rows of 19.
    for (const auto [mode, count] : { std::pair { OVSlicerMode::Slices1, 1 }, { OVSlicerMode::Slices16, 16 }, { OVSlicerMode::Slices64, 64 } })
    {
        // Has to come before the mode and the layout below, because it puts back 16 slices and the
        // 640-pixel column.
        reset (OVUnitType::Reverse);
        test::runOnMessageThread ([&]
                                  {
            for (int t = 0; t < 6; ++t)
                manager.sequencer.getTrack (t).setSlicerMode (mode, true);

            column->layOut (366, 19); });

        auto& view = column->unitView (0, OVUnitType::Reverse);
        // 366 pixels give 22.875 per slice at 16 slices and about 5.72 at 64, so the edges do not
        // fall on whole pixels and rounding in the hit test would show.
        const auto sliceWidth = 366.0f / (float) count;

        // The first, middle and last slice. With a count of 1 these are all slice 0, which is then
        // clicked three times.
        for (const auto s : { 0, count / 2, count - 1 })
        {
            input.click (view, { ((float) s + 0.5f) * sliceWidth, 9.0f });
            test::runOnMessageThread ([&]
                                      {
                // Goes through all 64 slices even when fewer are shown, so a write beyond the
                // visible ones is caught.
                for (int k = 0; k < 64; ++k)
                    EXPECT_EQ (slices (0)[k].reverse, k == s) << count << " slices, click on " << s << ", slice " << k;

                // Put back by hand: otherwise the next click would find two reversed slices, or,
                // with a single slice, flip it back to false.
                slices (0)[s].reverse = false; });
        }

        test::runOnMessageThread ([&]
                                  {
            // The picture's name ends in the slice count and the unit, such as
            // "unit_views_smallest_64_3" for Volume at 64 slices.
            for (int u = 0; u < 5; ++u)
            {
                column->showUnit ((OVUnitType) u);
                test::saveLook (test::paintToImage (*column), "unit_views_smallest_" + juce::String (count) + "_" + juce::String (u));
            } });
    }
}

TEST_F (UnitViewTest, PaintsEveryUnitsValuesAndLocks)
{
    const juce::Colour track2 (0xFFDD549E);

    test::runOnMessageThread ([&]
                              {
        for (int u = 0; u < 5; ++u)
            for (int t = 0; t < 6; ++t)
                manager.sequencer.getTrack (t).getDiceUnit ((OVUnitType) u).reset (true);

        manager.setScaleState ({}, true);
        column->layOut (width, rowHeight);

        // Each change sits on a slice of its own, from 2 to 7, so a pixel in one unit's picture
        // can be traced to one assignment.
        auto* s = slices (1);
        s[2].target = 9;
        s[3].reverse = true;
        s[4].density = 5;
        s[5].volume = 100;
        s[6].pitch = 12;
        s[7].pitch = -12;
        // Slice 8 keeps its default volume, so its lock is the one thing that sets it apart.
        manager.sequencer.getTrack (1).getDiceUnit (OVUnitType::Volume).setLocked (8, true);
        manager.sequencer.setStep (1, 0, true);

        const char* names[] = { "rearrange", "reverse", "density", "volume", "pitch" };

        for (int u = 0; u < 5; ++u)
        {
            column->showUnit ((OVUnitType) u);
            test::saveLook (test::paintToImage (*column), juce::String ("unit_view_") + names[u]);
        }

        // The unit is shown before its view is painted, and the image holds just track index 1's
        // view, so pixel positions below are relative to that row.
        const auto row = [&] (OVUnitType u)
        {
            column->showUnit (u);
            return test::paintToImage (column->unitView (1, u));
        };

        // Top bars of a rearranged and a reversed slice; a block at the top for density 5,
        // volume 100 and pitch +12, at the bottom for pitch -12.
        EXPECT_TRUE (test::pixelIs (row (OVUnitType::Rearrange), 2 * 40 + 3, 2, track2));
        // Samples lie three pixels inside a slice: 3 * 40 + 3 = 123 is in slice 3, which still has
        // its own index as target and so gets no bar.
        EXPECT_FALSE (test::pixelIs (row (OVUnitType::Rearrange), 3 * 40 + 3, 2, track2));
        EXPECT_TRUE (test::pixelIs (row (OVUnitType::Reverse), 3 * 40 + 3, 2, track2));
        EXPECT_TRUE (test::pixelIs (row (OVUnitType::Density), 4 * 40 + 3, 2, track2));
        // An untouched slice has density 0, drawn as a block at the bottom, just as density 5 is
        // drawn at the top.
        EXPECT_TRUE (test::pixelIs (row (OVUnitType::Density), 3 * 40 + 3, 97, track2));
        EXPECT_TRUE (test::pixelIs (row (OVUnitType::Volume), 5 * 40 + 3, 2, track2));
        // The locked slice is drawn in the lock colour in place of the track's.
        EXPECT_TRUE (test::pixelIs (row (OVUnitType::Volume), 8 * 40 + 3, 98, juce::Colour (0xFFE33161)));
        EXPECT_TRUE (test::pixelIs (row (OVUnitType::Pitch), 6 * 40 + 3, 2, track2));
        EXPECT_TRUE (test::pixelIs (row (OVUnitType::Pitch), 7 * 40 + 3, 97, track2));
        // Slice 5 has pitch 0, whose block lies around the middle of the 100-pixel view, so row 45
        // is inside it.
        EXPECT_TRUE (test::pixelIs (row (OVUnitType::Pitch), 5 * 40 + 3, 45, track2)); });
}

TEST_F (UnitViewTest, ZeroSizesPaintNothing)
{
    test::runOnMessageThread ([&]
                              {
        // Covers an empty column, one without height, one without width, and one of 3 pixels,
        // which is narrower than its 16 slices. There is no expectation: the test passes when
        // layout and painting get through these sizes, where a slice's width or a row's height can
        // come to nothing.
        for (const auto [w, h] : { std::pair { 0, 0 }, { 1, 0 }, { 0, 20 }, { 3, 1 } })
        {
            column->layOut (w, h);

            for (int u = 0; u < 5; ++u)
            {
                // The column shows one unit at a time, so each is switched to and painted in turn.
                column->showUnit ((OVUnitType) u);
                test::paintToImage (*column);
            }
        } });
}
