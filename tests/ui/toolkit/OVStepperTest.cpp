/*
 * Tests the number steppers through simulated drags, clicks, held buttons and typed text. Each
 * stepper's reports go into a map under its address, and its undo steps into one shared recorder,
 * so a test can compare the value, the order of the reports and the number of steps. Before a
 * gesture, reset sets the value and empties both records. Further tests compare painted images and
 * check an empty range, degenerate sizes and a disabled stepper. The last one follows the counter
 * of a dynamic stepper from the press of the mouse until it has faded in.
 */
#include "OVStepper.h"
#include "OVDefaultLAF.h"
#include "OVDynamicStepper.h"

#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/StepRecorder.h"

#include <gtest/gtest.h>

namespace
{
/** A window with three steppers of 1 to 16 (plain, with arrows, vertical) and a spot to click
    beside them, each stepper recording what it reports. */
struct Steppers : juce::Component
{
    Steppers()
    {
        setLookAndFeel (&laf);
        setSize (420, 200);

        for (auto* s : { &plain, &arrows, &vertical, &wide })
        {
            // Each callback captures its own s by value, so the reports of the steppers stay apart
            // although they share one map.
            addAndMakeVisible (*s);
            s->onValueChange = [this, s] (int v)
            { reports[s].push_back (v); };
        }

        plain.setBounds (10, 10, 100, 30);
        arrows.setBounds (10, 60, 200, 30);
        vertical.setBounds (250, 10, 100, 30);
        wide.setBounds (250, 60, 100, 30);
    }

    ~Steppers() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    OVDefaultLAF laf;
    test::StepRecorder recorder;
    // Compared with plain, arrows differs in the third flag alone and vertical in the first alone,
    // so a difference in their behaviour comes from that flag. The recorder stands above the
    // steppers because they take recorder.steps when they are built.
    OVStepper plain { recorder.steps, { 1, 16 }, true, true, false, true, 2, "0123456789" };
    OVStepper arrows { recorder.steps, { 1, 16 }, true, true, true, true, 2, "0123456789" };
    OVStepper vertical { recorder.steps, { 1, 16 }, false, true, false, true, 2, "0123456789" };
    OVStepper wide { recorder.steps, { 0, 127 }, true, false, false, false, 3, "0123456789" };
    std::map<const OVStepper*, std::vector<int>> reports;
};

class StepperTest : public ::testing::Test
{
protected:
    // The records are emptied after the value is set, so nothing that happens during the setup
    // counts towards the gesture.
    void reset (OVStepper& s, int value)
    {
        test::runOnMessageThread ([&]
                                  {
            s.value = value;
            window->reports.clear();
            window->recorder.reset(); });
    }

    // A stepper that has not reported has no entry yet; the lookup then creates an empty list,
    // which is what the tests compare with.
    std::vector<int> reportsOf (const OVStepper& s)
    {
        std::vector<int> r;
        test::runOnMessageThread ([&]
                                  { r = window->reports[&s]; });
        return r;
    }

    test::MessageThreadOwned<Steppers> window;
    test::DesktopInput input { *window };
};

juce::Point<float> centre (const juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}
} // namespace

TEST_F (StepperTest, GesturesGiveValuesReportsAndUndoSteps)
{
    struct Case
    {
        const char* name;
        // A pointer to member, so the table can name a stepper without the window; the loop below
        // applies it to the real one.
        OVStepper Steppers::*stepper;
        int start;
        std::function<void (test::DesktopInput&, OVStepper&)> gesture;
        int value;
        std::vector<int> reports;
        int undoSteps;
    };

    // Distances are relative to the stepper's centre: dx = 50 goes 50 pixels to the right, and a
    // negative dy goes up.
    const auto drag = [] (float dx, float dy)
    {
        return [dx, dy] (test::DesktopInput& in, OVStepper& s)
        { in.drag (s, centre (s), centre (s) + juce::Point<float> (dx, dy)); };
    };

    // Command-A selects the number already in the editor, so the text replaces it. The finishing
    // key decides the outcome: Return applies the text, Escape drops it.
    const auto typed = [] (juce::String text, int finish)
    {
        return [text, finish] (test::DesktopInput& in, OVStepper& s)
        {
            in.doubleClick (s, centre (s));
            in.key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
            in.type (text);
            in.key (juce::KeyPress (finish));
        };
    };

    const auto rightArrow = [] (test::DesktopInput& in, OVStepper& s)
    { in.click (s, { (float) s.getWidth() - 5.0f, 15.0f }); };
    const auto leftArrow = [] (test::DesktopInput& in, OVStepper& s)
    { in.click (s, { 5.0f, 15.0f }); };

    // A drag of 200 pixels covers the whole range. For 0 to 127, 50 pixels are 127 x 50 / 200 =
    // 31.75, rounded to 32. The reports 8, 16, 24 and 32 match a drag made of four equal moves of
    // 12.5 pixels, 7.94 each. From 14, the first of four longer moves already passes the end, so
    // 16 is reported once and not again. A gesture that leaves the value as it was neither reports
    // nor opens a step.
    const Case cases[] = {
        // 15 x 50 / 200 = 3.75 steps: four, reported one by one, one undo step.
        { "drag right 50", &Steppers::plain, 1, drag (50.0f, 0.0f), 5, { 2, 3, 4, 5 }, 1 },
        { "drag left at the start", &Steppers::plain, 1, drag (-50.0f, 0.0f), 1, {}, 0 },
        { "drag beyond the end", &Steppers::plain, 14, drag (200.0f, 0.0f), 16, { 16 }, 1 },
        { "vertical drag up", &Steppers::vertical, 1, drag (0.0f, -50.0f), 5, { 2, 3, 4, 5 }, 1 },
        { "vertical drag sideways", &Steppers::vertical, 1, drag (50.0f, 0.0f), 1, {}, 0 },
        // Not undoable: it reports but opens no step.
        { "wide range drag", &Steppers::wide, 0, drag (50.0f, 0.0f), 32, { 8, 16, 24, 32 }, 0 },
        { "right arrow", &Steppers::arrows, 3, rightArrow, 4, { 4 }, 1 },
        { "left arrow", &Steppers::arrows, 3, leftArrow, 2, { 2 }, 1 },
        { "left arrow at the start", &Steppers::arrows, 1, leftArrow, 1, {}, 0 },
        { "right arrow at the end", &Steppers::arrows, 16, rightArrow, 16, {}, 0 },
        { "typed and Return", &Steppers::plain, 3, typed ("7", juce::KeyPress::returnKey), 7, { 7 }, 1 },
        { "typed above the end", &Steppers::plain, 3, typed ("20", juce::KeyPress::returnKey), 16, { 16 }, 1 },
        { "typed the same value", &Steppers::plain, 3, typed ("3", juce::KeyPress::returnKey), 3, {}, 0 },
        { "typed and Escape", &Steppers::plain, 3, typed ("7", juce::KeyPress::escapeKey), 3, {}, 0 },
        { "typed letters are refused", &Steppers::plain, 3, typed ("x9", juce::KeyPress::returnKey), 9, { 9 }, 1 },
        { "typed into the arrows' stepper", &Steppers::arrows, 3, typed ("12", juce::KeyPress::returnKey), 12, { 12 }, 1 },
    };

    for (const auto& c : cases)
    {
        auto& s = (*window).*(c.stepper);
        // The cases share one window, so what an earlier case left behind has to be cleared.
        reset (s, c.start);
        c.gesture (input, s);

        int value = 0, opened = 0, closed = 0;
        test::runOnMessageThread ([&]
                                  {
            value = s.value;
            opened = window->recorder.opened;
            closed = window->recorder.closed; });

        EXPECT_EQ (value, c.value) << c.name;
        EXPECT_EQ (reportsOf (s), c.reports) << c.name;
        EXPECT_EQ (opened, c.undoSteps) << c.name;
        // As many steps closed as opened: no gesture leaves one open.
        EXPECT_EQ (closed, c.undoSteps) << c.name;
    }
}

TEST_F (StepperTest, DraggingBackToTheStartIsStillOneUndoStep)
{
    auto& s = window->plain;
    reset (s, 5);
    const auto from = centre (s);
    // Pressed, moved and released one by one, because the pointer has to go out and come back
    // within a single gesture. 30 pixels are 15 x 30 / 200 = 2.25 steps, which takes 5 to 7.
    input.press (s, from);
    input.dragTo (s, from + juce::Point<float> (30.0f, 0.0f));
    input.dragTo (s, from);
    input.release (s, from);

    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (s.value, 5);
        // The step belongs to the whole gesture: it opens although the value ends where it began,
        // and the way back does not open a second one.
        EXPECT_EQ (window->recorder.opened, 1);
        EXPECT_EQ (window->recorder.closed, 1); });
    EXPECT_EQ (reportsOf (s), (std::vector<int> { 7, 5 }));
}

TEST_F (StepperTest, AClickElsewhereAppliesTheTypedText)
{
    auto& s = window->plain;
    reset (s, 3);
    input.doubleClick (s, centre (s));
    input.key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    input.type ("11");
    // The steppers end at x = 350 and y = 90, so this point hits the bare window. The typed text
    // is applied without Return.
    input.click (*window, { 400.0f, 190.0f });

    test::runOnMessageThread ([&]
                              { EXPECT_EQ (s.value, 11); });
    EXPECT_EQ (reportsOf (s), std::vector<int> { 11 });
}

TEST_F (StepperTest, AHeldArrowRepeatsUntilTheEndOfTheRange)
{
    auto& s = window->arrows;
    reset (s, 12);
    const juce::Point<float> arrow ((float) s.getWidth() - 5.0f, 15.0f);
    input.press (s, arrow);

    EXPECT_TRUE (test::waitUntil ([&]
                                  { return s.value == 16; }));

    // The repeats go on while the arrow is held, and change nothing more.
    juce::Thread::sleep (300);
    input.release (s, arrow);

    EXPECT_EQ (reportsOf (s), (std::vector<int> { 13, 14, 15, 16 }));
    test::runOnMessageThread ([&]
                              { EXPECT_EQ (window->recorder.closed, 4); });
}

TEST_F (StepperTest, SetRangeMovesAValueOutsideToTheNearerEnd)
{
    test::runOnMessageThread ([&]
                              {
        auto& s = window->plain;
        s.value = 10;
        // 10 lies above the new end and becomes 8. Widening the range again does not bring the 10
        // back, so there is one report in all, and a change of range is not an undo step.
        s.setRange ({ 1, 8 });
        EXPECT_EQ (s.value, 8);
        s.setRange ({ 1, 16 });
        EXPECT_EQ (s.value, 8);
        EXPECT_EQ (window->reports[&s], std::vector<int> { 8 });
        EXPECT_EQ (window->recorder.opened, 0); });
}

TEST_F (StepperTest, TheRibbonRollsOnlyForSmallRanges)
{
    // A press starts the drag: the ribbon draws the number larger, before it has moved at all.
    const auto lookWhilePressed = [this] (OVStepper& s)
    {
        reset (s, 3);
        const auto from = centre (s);
        juce::Image idle, held;
        test::runOnMessageThread ([&]
                                  { idle = test::paintToImage (s); });
        input.press (s, from);
        test::runOnMessageThread ([&]
                                  { held = test::paintToImage (s); });
        input.release (s, from);

        // Counts the pixels that differ between the idle and the pressed look. The pointer does
        // not move and the value stays 3, so a difference can come from the press alone.
        int differing = 0;

        for (int y = 0; y < idle.getHeight(); ++y)
            for (int x = 0; x < idle.getWidth(); ++x)
                differing += idle.getPixelAt (x, y) != held.getPixelAt (x, y) ? 1 : 0;

        return differing;
    };

    EXPECT_GT (lookWhilePressed (window->plain), 0);
    // With 0 to 127 the press changes nothing in the picture.
    EXPECT_EQ (lookWhilePressed (window->wide), 0);
}

TEST_F (StepperTest, OnlyAVerticalStepperShowsTheUpDownPointer)
{
    test::runOnMessageThread ([&]
                              {
        const auto nonBoxPixelsAtTheRight = [] (OVStepper& s)
        {
            // A single digit stays in the middle, clear of the strip that is scanned.
            s.value = 1;
            const auto image = test::paintToImage (s);
            int count = 0;

            // For 100 x 30 this is x = 75 to 96 and y = 7 to 21. The last 3 columns and the upper
            // and lower quarters are left out, so the edge of the box is not counted.
            for (int y = image.getHeight() / 4; y < image.getHeight() * 3 / 4; ++y)
                for (int x = image.getWidth() * 75 / 100; x < image.getWidth() - 3; ++x)
                    count += test::pixelIs (image, x, y, s.boxColour, 8) ? 0 : 1;

            return count;
        };

        EXPECT_GT (nonBoxPixelsAtTheRight (window->vertical), 20);
        EXPECT_EQ (nonBoxPixelsAtTheRight (window->plain), 0); });
}

TEST_F (StepperTest, DegenerateSizesAndRangesPaintAndIgnoreGestures)
{
    auto& s = window->arrows;
    test::runOnMessageThread ([&]
                              {
        // A range of one value leaves nothing to step through, and a width of 0 leaves no distance
        // to measure a drag against. Either one could lead to a division by zero.
        s.setRange ({ 4, 4 });
        s.setSize (0, 30); });
    reset (s, 4);
    input.drag (s, { 0.0f, 15.0f }, { 60.0f, 15.0f });

    test::runOnMessageThread ([&]
                              {
        test::paintToImage (s);
        s.setSize (200, 0);
        test::paintToImage (s);
        // Back to a usable size, so that the click at x = 195 really lands on the right arrow and
        // the range alone holds the value at 4.
        s.setSize (200, 30);
        EXPECT_EQ (s.value, 4); });

    input.click (s, { 195.0f, 15.0f });
    input.drag (s, centre (s), centre (s) + juce::Point<float> (90.0f, 0.0f));
    test::runOnMessageThread ([&]
                              { EXPECT_EQ (s.value, 4); });
    EXPECT_TRUE (reportsOf (s).empty());

    // A disabled stepper takes no gesture at all.
    auto& plain = window->plain;
    test::runOnMessageThread ([&]
                              { plain.setEnabled (false); });
    // Restores 3 in code, which works on a disabled stepper; the gestures below must then leave it
    // alone.
    reset (plain, 3);
    input.drag (plain, centre (plain), centre (plain) + juce::Point<float> (60.0f, 0.0f));
    input.doubleClick (plain, centre (plain));
    input.type ("9");
    input.key (juce::KeyPress (juce::KeyPress::returnKey));
    test::runOnMessageThread ([&]
                              { EXPECT_EQ (plain.value, 3); });
    EXPECT_TRUE (reportsOf (plain).empty());
}

TEST_F (StepperTest, TheCounterWaitsForTheMouseAndFadesInAfterTheRelease)
{
    // Declared before the stepper, which is given recorder.steps and must not outlive it.
    test::StepRecorder recorder;
    std::unique_ptr<OVDynamicStepper> stepper;
    test::runOnMessageThread ([&]
                              {
        stepper = std::make_unique<OVDynamicStepper> (recorder.steps);
        // Placed below the other steppers, which end at y = 90, so that none of them takes the
        // mouse.
        stepper->setBounds (10, 120, 200, 40);
        window->addAndMakeVisible (*stepper); });

    // Finds the counter as the first child that is a label. The cast on the last return is needed
    // because both returns of the lambda must have the same type.
    const auto counter = [&]
    {
        for (auto* child : stepper->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return static_cast<juce::Label*> (nullptr);
    };

    const auto middle = centre (*stepper);
    input.press (*stepper, middle);
    test::runOnMessageThread ([&]
                              {
        // Asked for while the mouse is still down, so the counter has to stay hidden until the
        // release.
        stepper->showCounter (true, "7");
        EXPECT_FALSE (counter()->isVisible()); });
    input.release (*stepper, middle);

    // Visible is not enough: the counter fades in, so the wait goes on until its alpha has reached
    // 1.
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return counter()->isVisible() && counter()->getAlpha() >= 1.0f; }));
    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (counter()->getText(), "7");
        // Hiding takes effect at once, without a fade to wait for.
        stepper->showCounter (false, {});
        EXPECT_FALSE (counter()->isVisible());
        // Destroyed here and not at the end of the test, because a component in an open window has
        // to be deleted on the message thread.
        stepper.reset(); });
}
