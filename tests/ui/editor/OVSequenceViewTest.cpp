/*
 * Runs real pointer gestures on the sequence view and checks the pattern and lock cells they leave
 * behind, then checks what the view paints at several zooms and sizes. The fixture puts a
 * processor, its manager and a laid-out middle column together; setUp writes a known pattern into
 * the manager, the input helper plays a gesture on the view, and cells reads the result back as a
 * set. Model and components are touched on the message thread. The column's recorder counts undo
 * gestures, so it is reset after the set-up edits and read after release.
 */
#include "OVProcessor.h"

#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/MiddleColumn.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Cell = std::pair<int, int>; // track, step

/** 16 steps of 24 pixels over six rows of 40. */
struct Column : test::MiddleColumn
{
    explicit Column (OVManager& m)
        : MiddleColumn (m)
    {
        layOut (384, 40);
    }
};

class SequenceViewTest : public ::testing::Test
{
public:
    // The centre of a cell in view coordinates, half a cell in from its corner: track 2, step 3
    // gives x 3 * 24 + 12 = 84 and y 2 * 40 + 20 = 100.
    static juce::Point<float> at (int track, int step) { return { (float) step * 24.0f + 12.0f, (float) track * 40.0f + 20.0f }; }

    // The cases share one fixture, so whatever an earlier case left has to go first. The lock case
    // ends with three locks, and the case after it expects none. The recorder is reset last, so
    // that these edits don't count towards the gesture under test.
    void setUp (bool lockMode, const std::set<Cell>& on, const std::set<Cell>& locked, bool poly = true)
    {
        test::runOnMessageThread ([&]
                                  {
            auto& sequencer = manager.sequencer;
            sequencer.clearPattern();
            manager.dice.setLockMode (lockMode);
            sequencer.setPoly (poly, false);

            for (const auto& [t, s] : on)
                sequencer.setStep ((unsigned char) t, (unsigned char) s, true);

            for (const auto& [t, s] : locked)
                sequencer.setStepLocked ((unsigned char) t, (unsigned char) s, true);

            column->recorder.reset(); });
    }

    std::set<Cell> cells (bool locks)
    {
        // The model's arrays are indexed by step and then track, while a Cell holds the track
        // first, so the two swap places here.
        std::set<Cell> result;
        test::runOnMessageThread ([&]
                                  {
            for (int s = 0; s < 16; ++s)
                for (int t = 0; t < 6; ++t)
                    if (locks ? manager.sequencer.getLockedSteps()[s][t] : manager.sequencer.getPattern()[s][t] != 0)
                        result.insert ({ t, s }); });
        return result;
    }

    // Members are built in this order and destroyed in reverse: the manager belongs to the
    // processor, the column refers to the manager, and the input drives the column.
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    test::MessageThreadOwned<Column> column { manager };
    test::DesktopInput input { *column };
};
} // namespace

TEST_F (SequenceViewTest, ClicksAndDragsPaintCellsOrLocksAsOneStep)
{
    struct Case
    {
        const char* name;
        bool lockMode;
        bool poly;
        std::set<Cell> on, locked;
        std::vector<juce::Point<float>> path; // press, moves, release at the last
        std::set<Cell> onAfter, lockedAfter;
    };

    // Both points lie outside the 384 by 240 grid. The first is at x 84, y 270, which is step 3
    // below the last row, and the second at x -30, y 60, which is left of track 1.
    const auto below = juce::Point<float> (3.5f * 24.0f, 6.0f * 40.0f + 30.0f);
    const auto leftOf = juce::Point<float> (-30.0f, 60.0f);

    // The first cell of a path decides whether the gesture sets or clears, and each later cell
    // gets that same value instead of being toggled by itself.
    const Case cases[] = {
        { "click sets an empty cell", false, true, {}, {}, { at (2, 3) }, { { 2, 3 } }, {} },
        { "click clears an active cell", false, true, { { 2, 3 } }, {}, { at (2, 3) }, {}, {} },
        { "drag paints along a row", false, true, {}, {}, { at (0, 0), at (0, 1), at (0, 2), at (0, 3) }, { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 } }, {} },
        { "drag from an active cell clears other rows too", false, true, { { 0, 0 }, { 1, 1 }, { 2, 2 } }, {}, { at (0, 0), at (1, 1), at (2, 2) }, {}, {} },
        { "returning to a visited cell does not toggle it", false, true, {}, {}, { at (0, 0), at (0, 1), at (0, 0), at (0, 1) }, { { 0, 0 }, { 0, 1 } }, {} },
        { "below the rows is the last row", false, true, {}, {}, { at (4, 3), below }, { { 4, 3 }, { 5, 3 } }, {} },
        { "left of the grid is step 0", false, true, {}, {}, { at (1, 2), leftOf }, { { 1, 2 }, { 1, 0 } }, {} },
        { "lock mode toggles the lock and drags copy it", true, true, { { 0, 1 } }, {}, { at (0, 0), at (0, 1), at (1, 1) }, { { 0, 1 } }, { { 0, 0 }, { 0, 1 }, { 1, 1 } } },
        { "lock mode clears a lock over the cells", true, true, {}, { { 3, 5 }, { 3, 6 } }, { at (3, 5), at (3, 6) }, {}, {} },
        { "mono: a cell clears the other tracks of its step", false, false, { { 0, 3 }, { 1, 4 } }, {}, { at (2, 3) }, { { 2, 3 }, { 1, 4 } }, {} },
    };

    for (const auto& c : cases)
    {
        setUp (c.lockMode, c.on, c.locked, c.poly);
        auto& view = *column->sequenceView;
        input.press (view, c.path.front());

        for (size_t i = 1; i < c.path.size(); ++i)
            input.dragTo (view, c.path[i]);

        input.release (view, c.path.back());

        EXPECT_EQ (cells (false), c.onAfter) << c.name;
        EXPECT_EQ (cells (true), c.lockedAfter) << c.name;
        test::runOnMessageThread ([&]
                                  {
            // A gesture opens exactly one undo step however many cells it crosses, and the release
            // has to close it.
            EXPECT_EQ (column->recorder.opened, 1) << c.name;
            EXPECT_FALSE (column->recorder.open) << c.name; });
    }
}

TEST_F (SequenceViewTest, FollowsTheZoomAndPaintsCells)
{
    setUp (false, { { 0, 8 }, { 1, 3 } }, {});

    test::runOnMessageThread ([&]
                              {
        // At zoom 4 a step takes 96 units, so a start of 1152 is step 12, three quarters of the
        // way along.
        manager.setScaleState ({ 4, 1152, 0.75, 1.0 }, true);
        column->layOut (384, 40);
        auto image = test::paintToImage (*column->sequenceView);
        test::saveLook (image, "sequence_view_zoomed");

        // Zoomed in 4x onto the last quarter: steps 12..15 are 96 pixels wide each.
        EXPECT_EQ (column->geometry.firstVisibleStep, 12);
        EXPECT_TRUE (test::pixelIs (image, 50, 20, juce::Colour (0xFF2C2E37)));

        manager.setScaleState ({ 2, 0, 0.0, 0.5 }, true);
        column->layOut (384, 40);
        image = test::paintToImage (*column->sequenceView);
        // Zoom 2 shows eight steps of 48 pixels. The point x 168, y 60 is step 3 of track 1, which
        // is set; y 20 at the same x is track 0, which is empty there.
        EXPECT_TRUE (test::pixelIs (image, 3 * 48 + 24, 60, juce::Colour (0xFF593852)));
        EXPECT_TRUE (test::pixelIs (image, 3 * 48 + 24, 20, juce::Colour (0xFF2C2E37)));

        // A cued track shows a full row.
        manager.sequencer.setCue (3, true);
        image = test::paintToImage (*column->sequenceView);
        // The cue call counts tracks from 1, so cue 3 lights the row at index 2, even at step 0
        // where no cell is set.
        EXPECT_TRUE (test::pixelIs (image, 10, 2 * 40 + 20, juce::Colour (0xFF4F3B5D)));
        manager.sequencer.setCue (3, false);

        // An empty window draws only the left edge.
        column->geometry.firstVisibleStep = 9;
        column->geometry.lastVisibleStep = 8;
        // With the first visible step after the last there are no cells to draw, so the cell that
        // was lit at step 3 must now show the empty colour.
        image = test::paintToImage (*column->sequenceView);
        EXPECT_TRUE (test::pixelIs (image, 0, 60, juce::Colour (0xFF222222)));
        EXPECT_TRUE (test::pixelIs (image, 3 * 48 + 24, 60, juce::Colour (0xFF2C2E37))); });
}

TEST_F (SequenceViewTest, ZeroSizesPaintNothingAndEditSafely)
{
    test::runOnMessageThread ([&]
                              {
        column->layOut (0, 0);
        test::paintToImage (*column);
        auto& view = *column->sequenceView;
        view.setSize (1, 1);
        // The event is built by hand at the origin. It must reach step 0 of track 0 although the
        // layout gave the rows no size, and that cell has to start empty, since a press on a set
        // cell clears it.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &view, &view, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        view.mouseDown (e);
        view.mouseUp (e);
        EXPECT_NE (manager.sequencer.getPattern()[0][0], 0); });
}
