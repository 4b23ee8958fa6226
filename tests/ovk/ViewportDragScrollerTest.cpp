#include "ovk/ViewportDragScroller.h"

#include "support/DesktopInput.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
/** A list of 100 rows of 30 pixels in a 200-pixel viewport; a press on a row begins a drag
    scroll, as the library's lists do. */
struct List : juce::Component
{
    struct Rows : juce::Component
    {
        explicit Rows (List& l)
            : list (l)
        {
        }

        void mouseDown (const juce::MouseEvent&) override { list.scroller.beginDragScroll(); }

        List& list;
    };

    List()
    {
        setSize (200, 200);
        rows.setSize (200, 3000);
        viewport.setViewedComponent (&rows, false);
        viewport.setBounds (getLocalBounds());
        addAndMakeVisible (viewport);
    }

    int viewY() const { return viewport.getViewPositionY(); }

    Rows rows { *this };
    juce::Viewport viewport;
    ovk::ViewportDragScroller scroller { viewport };
};

class DragScrollerTest : public ::testing::Test
{
protected:
    int viewY()
    {
        int y = 0;
        test::runOnMessageThread ([&]
                                  { y = window->viewY(); });
        return y;
    }

    void scrollTo (int y)
    {
        test::runOnMessageThread ([&]
                                  { window->viewport.setViewPosition (0, y); });
    }

    test::MessageThreadOwned<List> window;
    test::DesktopInput input { *window };

    // Positions on the screen, as a finger stays put while the rows move under it.
    juce::Component& rows = window->viewport;
};
} // namespace

TEST_F (DragScrollerTest, OnlyVerticalDragsBeyondEightPixelsScroll)
{
    struct Case
    {
        const char* name;
        juce::Point<float> move;
        int viewY;
    };

    const Case cases[] = {
        { "eight pixels stay a click", { 0.0f, -8.0f }, 1000 },
        { "nine pixels up scroll down by nine", { 0.0f, -9.0f }, 1009 },
        { "sixty pixels down scroll up by sixty", { 0.0f, 60.0f }, 940 },
        { "sideways never scrolls", { 80.0f, 4.0f }, 1000 },
    };

    for (const auto& c : cases)
    {
        scrollTo (1000);
        const juce::Point<float> from (100.0f, 100.0f);
        input.press (rows, from);

        // Quick steps to a pixel short of the end, then the last pixel at least 20 ms later:
        // slower than the glide's minimum speed, so the release leaves the rows where the
        // finger did. A finger merely held still would not do: no move comes while it rests,
        // and the glide takes the speed of the last one.
        const auto shortOfEnd = c.move - juce::Point<float> (0.0f, c.move.y > 0.0f ? 1.0f : -1.0f);

        for (int i = 1; i <= 4; ++i)
            input.dragTo (rows, from + shortOfEnd * ((float) i / 4.0f));

        juce::Thread::sleep (20);
        input.dragTo (rows, from + c.move);
        input.release (rows, from + c.move);
        test::drainMessageQueue();
        EXPECT_EQ (viewY(), c.viewY) << c.name;
    }
}

TEST_F (DragScrollerTest, AFlickGlidesOnAndAPressStopsIt)
{
    // Fast moves of 32 pixels: even 200 ms apart they glide on for more than 10 pixels.
    scrollTo (100);
    const juce::Point<float> from (100.0f, 180.0f);
    input.press (rows, from);

    for (int i = 1; i <= 5; ++i)
        input.dragTo (rows, from - juce::Point<float> (0.0f, 32.0f * (float) i));

    input.release (rows, from - juce::Point<float> (0.0f, 160.0f));
    const auto released = viewY();
    EXPECT_EQ (released, 260);

    EXPECT_TRUE (test::waitUntil ([&]
                                  { return window->viewY() > released + 10; }));

    input.press (rows, { 100.0f, 50.0f });
    const auto stopped = viewY();
    juce::Thread::sleep (150);
    EXPECT_EQ (viewY(), stopped);
    input.release (rows, { 100.0f, 50.0f });
}

TEST_F (DragScrollerTest, EndingTheScrollStopsFollowingTheMouse)
{
    scrollTo (500);
    const juce::Point<float> from (100.0f, 100.0f);
    input.press (rows, from);
    input.dragTo (rows, from + juce::Point<float> (0.0f, 20.0f));
    juce::Thread::sleep (100);
    input.dragTo (rows, from + juce::Point<float> (0.0f, 20.0f));

    // A row that turns the press into a drag of its item.
    test::runOnMessageThread ([&]
                              { window->scroller.endDragScroll(); });
    juce::Thread::sleep (100);
    const auto ended = viewY();
    input.dragTo (rows, from + juce::Point<float> (0.0f, 120.0f));
    input.release (rows, from + juce::Point<float> (0.0f, 120.0f));

    EXPECT_EQ (ended, 480);
    EXPECT_EQ (viewY(), ended);
    test::runOnMessageThread ([&]
                              { EXPECT_FALSE (window->scroller.isDragging()); });
}

TEST_F (DragScrollerTest, TheWheelStillScrollsTheViewport)
{
    scrollTo (0);
    input.wheel (rows, { 100.0f, 100.0f }, -0.5f);
    EXPECT_GT (viewY(), 0);
}
