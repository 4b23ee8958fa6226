/*
 * Drives a range bar with simulated mouse gestures and checks the range that ends up in the
 * playhead. The gestures are made from the test's own thread, while the model, the bar and the
 * step recorder are read and changed inside runOnMessageThread. A test first sets a known range,
 * which also clears the recorder, then makes its gesture and compares the model, the bar and the
 * count of undo steps. Other checks paint the bar and ask for its zones in a zoomed view, with an
 * empty range, when disabled and at size zero.
 */
#include "OVRangeBar.h"
#include "OVProcessor.h"

#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/StepRecorder.h"

#include <gtest/gtest.h>

namespace
{
/** A 400-pixel bar over the whole pattern: x = 400 x the fraction. */
struct Bar : juce::Component
{
    explicit Bar (OVManager& manager)
        : bar (manager, recorder.steps)
    {
        setSize (420, 40);
        bar.setBounds (10, 10, 400, 20);
        addAndMakeVisible (bar);
    }

    // Declared before the bar, whose constructor takes recorder.steps: members are built in this
    // order and destroyed in reverse.
    test::StepRecorder recorder;
    OVRangeBar bar;
};

class RangeBarTest : public ::testing::Test
{
public:
    // The recorder is cleared after the range is set, so the counts read later begin with the
    // gesture and leave out this preparation.
    void setModelRange (double start, double end)
    {
        test::runOnMessageThread ([&]
                                  {
            playhead.setRange ({ start, end }, true);
            window->recorder.reset(); });
    }

    juce::Range<double> modelRange()
    {
        juce::Range<double> r;
        test::runOnMessageThread ([&]
                                  { r = playhead.range; });
        return r;
    }

    // Coordinates are the bar's own, not the window's: 0.25 gives x = 100, and y = 10 is the
    // middle of the 20-pixel height.
    juce::Point<float> at (double fraction) const { return { (float) (fraction * 400.0), 10.0f }; }

    // The order of these members matters: the references need the processor, the window needs the
    // manager and the input needs the window. Destruction runs the other way, so the window goes
    // before the processor it works on.
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    OVPlayhead& playhead = processor->getPlayhead();
    test::MessageThreadOwned<Bar> window { manager };
    test::DesktopInput input { *window };
};
} // namespace

TEST_F (RangeBarTest, GesturesGiveRangesAsOneUndoStepEach)
{
    struct Case
    {
        const char* name;
        bool snap;
        juce::Range<double> before;
        std::function<void (RangeBarTest&)> gesture;
        juce::Range<double> after;
        int undoSteps;
    };

    const auto drag = [] (double from, double to)
    {
        return [from, to] (RangeBarTest& t)
        { t.input.drag (t.window->bar, t.at (from), t.at (to), 1); };
    };

    // Snapping rounds to sixteenths: 0.30 x 16 = 4.8 gives 5/16 = 0.3125, and 0.60 x 16 = 9.6
    // gives 10/16 = 0.625. At 0.52 the end would round to 8/16 = 0.5, which is the start, so the
    // range stays and no step is opened. Moving the whole range keeps its length: from 0.375 to
    // 0.9975 is +0.6225, which would put the end at 1.1225, so it stops at 0.75 to 1.0.
    const Case cases[] = {
        { "left end to 0.30 snaps to 0.3125", true, { 0.0, 1.0 }, drag (0.002, 0.30), { 0.3125, 1.0 }, 1 },
        { "left end to 0.30 without snapping", false, { 0.0, 1.0 }, drag (0.002, 0.30), { 0.30, 1.0 }, 1 },
        { "left end within 1/64 of the right end", false, { 0.0, 1.0 }, drag (0.002, 0.99), { 0.0, 1.0 }, 0 },
        { "left end beyond the right end", false, { 0.0, 0.5 }, drag (0.002, 0.8), { 0.0, 0.5 }, 0 },
        { "right end to 0.60 snaps to 0.625", true, { 0.0, 1.0 }, drag (0.998, 0.60), { 0.0, 0.625 }, 1 },
        { "both ends round to one step", true, { 0.5, 0.5625 }, drag (0.5625, 0.52), { 0.5, 0.5625 }, 0 },
        { "whole range past the right edge", false, { 0.25, 0.5 }, drag (0.375, 0.9975), { 0.75, 1.0 }, 1 },
        { "whole range past the left edge", false, { 0.25, 0.5 }, drag (0.375, 0.05), { 0.0, 0.25 }, 1 },
        { "whole range by a quarter", true, { 0.25, 0.5 }, drag (0.375, 0.625), { 0.5, 0.75 }, 1 },
        { "click left of the range, then drag that end", true, { 0.5, 1.0 }, drag (0.25, 0.1), { 0.125, 1.0 }, 1 },
        { "click right of the range", true, { 0.0, 0.25 }, drag (0.75, 0.75), { 0.0, 0.75 }, 1 },
        { "double-click resets to the whole pattern", true, { 0.25, 0.75 }, [] (RangeBarTest& t)
          { t.input.doubleClick (t.window->bar, t.at (0.5)); },
          { 0.0, 1.0 },
          1 },
    };

    for (const auto& c : cases)
    {
        // The cases share one window and one processor, so both the snapping and the range are set
        // anew before each gesture.
        test::runOnMessageThread ([&]
                                  { manager.setSnapRangeToGrid (c.snap, false); });
        setModelRange (c.before.getStart(), c.before.getEnd());
        c.gesture (*this);

        const auto r = modelRange();
        EXPECT_NEAR (r.getStart(), c.after.getStart(), 1.0e-9) << c.name;
        EXPECT_NEAR (r.getEnd(), c.after.getEnd(), 1.0e-9) << c.name;

        test::runOnMessageThread ([&]
                                  {
            // The bar must hold exactly the model's range; the tolerance above is for the expected
            // decimals alone.
            EXPECT_EQ (window->bar.getRange(), r) << c.name;
            EXPECT_EQ (window->recorder.opened, c.undoSteps) << c.name;
            EXPECT_FALSE (window->recorder.open) << c.name; });
    }
}

TEST_F (RangeBarTest, FollowsTheModelAndTheViewWindow)
{
    setModelRange (0.25, 0.5);

    test::runOnMessageThread ([&]
                              {
        auto& bar = window->bar;
        EXPECT_EQ (bar.getRange(), juce::Range<double> (0.25, 0.5));

        auto image = test::paintToImage (bar);
        // The range covers x = 100 to 200 of the 400 pixels, so 150 lies inside it and 250
        // outside.
        EXPECT_TRUE (test::pixelIs (image, 150, 8, juce::Colour (0xFFE33161), 8));
        EXPECT_FALSE (test::pixelIs (image, 250, 8, juce::Colour (0xFFE33161), 8));

        // Zoomed to the first half: the range doubles in width, and an end at 0.75 lies beyond
        // the right edge, where only the whole range can be grabbed.
        manager.setScaleState ({ 2, 0, 0.0, 0.0 }, true);
        // In the zoomed view 0.25 to 0.5 becomes x = 200 to 400, so pixel 300, outside the range
        // before, is now its middle.
        image = test::paintToImage (bar);
        EXPECT_TRUE (test::pixelIs (image, 300, 8, juce::Colour (0xFFE33161), 8));

        playhead.setRange ({ 0.0, 0.75 }, true);
        // At this zoom the end at 0.75 falls on x = 600. Pixel 399 is therefore far from either
        // end, while 400 is already outside the bar, whose width is excluded.
        EXPECT_EQ (bar.getZoneAt (399.0f), OVRangeBar::wholeRange);
        EXPECT_EQ (bar.getZoneAt (3.0f), OVRangeBar::leftEnd);
        EXPECT_EQ (bar.getZoneAt (400.0f), OVRangeBar::none);
        EXPECT_EQ (bar.getZoneAt (-1.0f), OVRangeBar::none); });
}

TEST_F (RangeBarTest, DegenerateSizesAndRangesPaintAndReact)
{
    setModelRange (0.5, 0.5);
    // What the drag makes of an empty range is left open here; the double-click then brings the
    // known range 0 to 1, which is what gets checked.
    input.drag (window->bar, at (0.5), at (0.7));
    input.doubleClick (window->bar, at (0.2));
    EXPECT_EQ (modelRange(), juce::Range<double> (0.0, 1.0));

    // A disabled bar edits nothing.
    test::runOnMessageThread ([&]
                              {
        window->bar.setEnabled (false);
        window->recorder.reset(); });
    input.drag (window->bar, at (0.002), at (0.5));
    input.doubleClick (window->bar, at (0.2));
    EXPECT_EQ (modelRange(), juce::Range<double> (0.0, 1.0));
    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (window->recorder.opened, 0);
        window->bar.setEnabled (true); });

    test::runOnMessageThread ([&]
                              {
        auto& bar = window->bar;
        bar.setSize (0, 0);
        test::paintToImage (bar);
        EXPECT_EQ (bar.getZoneAt (0.0f), OVRangeBar::none);
        // A bar without any area still passes a range set in code on to the playhead.
        bar.setRange (0.25, 0.5);
        EXPECT_EQ (playhead.range, juce::Range<double> (0.25, 0.5)); });
}
