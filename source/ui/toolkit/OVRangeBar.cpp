/*
 * Turns mouse gestures into changes of the playhead's range and paints that range across the
 * visible part of the pattern. A press stores a zone from getZoneAt, a drag converts the pointer's
 * x with fractionAt and hands new ends to setRange, and setRange opens an action and writes to the
 * playhead; the release ends the action. The start and end fields are copies that rangeChanged
 * refreshes when the playhead reports a change.
 */
#include "OVRangeBar.h"

#include "OVColours.h"

namespace
{
// Keeps a dragged end at least this far from the other one. Only mouseDrag applies it; setRange
// itself accepts shorter ranges.
constexpr double shortestDraggedRange = 1.0 / 64.0;
}

OVRangeBar::OVRangeBar (OVManager& m, OVActionSteps& actionSteps)
    : manager (m)
    , playhead (m.getPlayhead())
    , actions (actionSteps)
    , start (playhead.range.getStart())
    , end (playhead.range.getEnd())
{
    setOpaque (true);
    playhead.addListener (this);
}

OVRangeBar::~OVRangeBar()
{
    playhead.removeListener (this);
    // The fade started by a double click may still be running; false stops it without jumping to
    // its final state.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
}

void OVRangeBar::rangeChanged (const juce::Range<double>& range)
{
    start = range.getStart();
    end = range.getEnd();
    repaint();
}

double OVRangeBar::viewLength() const noexcept
{
    const auto& view = manager.getScaleState();
    return view.viewEnd - view.viewStart;
}

float OVRangeBar::xOf (double p) const noexcept
{
    const auto length = viewLength();
    // With a view of 0.25 to 0.75 and a width of 400, p = 0.5 gives x = 200. Points outside the
    // view give an x below 0 or beyond the width, which callers must expect.
    return length > 0.0 ? (float) ((p - manager.getScaleState().viewStart) / length * getWidth()) : 0.0f;
}

double OVRangeBar::fractionAt (float x) const noexcept
{
    const auto W = getWidth();
    // The inverse of xOf; a bar without width yields the view's start instead of dividing by zero.
    return manager.getScaleState().viewStart + (W > 0 ? (double) x / W * viewLength() : 0.0);
}

int OVRangeBar::getZoneAt (float x) const
{
    if (x < 0.0f || x >= (float) getWidth())
        return none;

    const auto xs = xOf (start);
    const auto xe = xOf (end);

    if (x >= xs + handleFrom && x < xs + handleTo)
        return leftEnd;

    if (x >= xe + handleFrom && x < xe + handleTo)
        return rightEnd;

    // Reached only when neither handle was hit, so a range no wider than the bar's height has no
    // wholeRange zone: its two handles cover it.
    return x < xs || x > xe ? outside : wholeRange;
}

void OVRangeBar::setRange (double newStart, double newEnd)
{
    auto s = newStart;
    auto e = newEnd;

    if (manager.getSnapRangeToGrid())
    {
        const auto g = playhead.gridStep;
        // With a step of 1/16, a start of 0.30 rounds to 5/16 = 0.3125 and an end of 0.55 to 9/16
        // = 0.5625. Rounding can push an end too far, so the results are also held within 0 to 1
        // and in order.
        s = std::round (newStart / g) * g;
        s = s < 0.0 ? 0.0 : juce::jmin (s, newEnd);
        e = std::round (newEnd / g) * g;
        e = s > e ? s : juce::jmin (e, 1.0);
    }

    // Leaving before startAction means that a drag that stays within one grid step opens no
    // action.
    if (s == e || (s == start && e == end))
        return;

    start = s;
    end = e;
    actions.startAction();
    playhead.setRange ({ start, juce::jmax (end, start) }, false);
    repaint();
}

void OVRangeBar::resized()
{
    const auto H = (float) getHeight();
    // Each handle reaches half the bar's height to both sides of its end: 10 pixels each way at a
    // height of 20.
    handleFrom = -H * 50.0f / 100.0f;
    handleTo = juce::jmax (H * 50.0f / 100.0f, handleFrom);
}

void OVRangeBar::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto bandY = H * 38.0f / 100.0f;
    const auto bandHeight = H * 12.0f / 100.0f;

    g.fillAll (OVColours::panel);

    g.setColour (OVColours::editorBackground);
    g.fillRoundedRectangle (0.0f, bandY, W, bandHeight, bandHeight * 0.5f);

    const auto xs = xOf (start);
    const auto xe = xOf (end);
    g.setColour (OVColours::accent);
    g.fillRoundedRectangle (juce::jmin (xs, xe), bandY, juce::jmax (0.0f, xe - xs), bandHeight, bandHeight * 0.5f);

    g.setColour (OVColours::outline);

    for (const auto p : { 0.0, 0.25, 0.5, 0.75 })
    {
        const auto x = xOf (p);

        if (x >= 0.0f && x <= W)
            g.fillRect (x, H * 70.0f / 100.0f, 1.0f, H * 30.0f / 100.0f);
    }
}

void OVRangeBar::mouseMove (const juce::MouseEvent& e)
{
    const auto z = getZoneAt (e.position.x);
    setMouseCursor (z == leftEnd ? juce::MouseCursor::LeftEdgeResizeCursor
                                 : (z == rightEnd ? juce::MouseCursor::RightEdgeResizeCursor : juce::MouseCursor::NormalCursor));
}

void OVRangeBar::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void OVRangeBar::mouseDown (const juce::MouseEvent& e)
{
    // JUCE hands mouse events to disabled components too.
    zone = isEnabled() ? getZoneAt (e.position.x) : none;

    if (zone == outside)
    {
        const auto p = fractionAt (e.position.x);

        if (p < start)
        {
            // The zone becomes the end just moved, so the same press can go on dragging it.
            setRange (p, end);
            zone = leftEnd;
        }
        else if (p > end)
        {
            setRange (start, p);
            zone = rightEnd;
        }
    }
    else if (zone == wholeRange)
    {
        // The drag is measured from these values and not from the last position, so rounding to
        // the grid doesn't add up.
        dragStart = start;
        dragEnd = juce::jmax (end, start);
    }
}

void OVRangeBar::mouseDrag (const juce::MouseEvent& e)
{
    const auto x = e.position.x;

    if (zone == none || x < 0.0f || x >= (float) getWidth())
        return;

    const auto p = fractionAt (x);

    if (zone == leftEnd)
    {
        if (p != start && p >= 0.0 && p < end - shortestDraggedRange)
            setRange (p, end);
    }
    else if (zone == rightEnd)
    {
        if (p != end && p <= 1.0 && p > start + shortestDraggedRange)
            setRange (start, p);
    }
    else if (zone == wholeRange)
    {
        // At width 400 and view length 0.5, 80 pixels are 0.1 of the pattern. The range keeps its
        // length at the borders: 0.7 to 0.9 moved by 0.2 stops at 0.8 to 1.0.
        const auto d = (double) (x - e.mouseDownPosition.x) / getWidth() * viewLength();
        const auto length = dragEnd - dragStart;

        if (dragStart + d < 0.0)
            setRange (0.0, length);
        else if (dragEnd + d <= 1.0)
            setRange (dragStart + d, dragEnd + d);
        else
            setRange (1.0 - length, 1.0);
    }
}

void OVRangeBar::mouseUp (const juce::MouseEvent&)
{
    actions.endAction();
    zone = none;
}

void OVRangeBar::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    setRange (0.0, 1.0);
    // JUCE reports a double click after the second release, so mouseUp has already run and the
    // action opened by setRange must be ended here.
    actions.endAction();

    setAlpha (0.9f);
    // The bounds stay the same, so only the opacity moves, from 0.9 back to 1 in 100 ms.
    juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 1.0f, 100, false, 1.0, 1.0);
}
