/*
 * Maps the track's slices onto the zoomed timeline and routes mouse gestures over them. The layout
 * step derives slice widths and the visible range from the scale state and slice count; painting,
 * hit testing and partial repaints use the results, so it must run again when either input
 * changes. A press takes one of four paths: forwarding to the grid, lock editing, a unit reset or
 * a value edit in the subclass. Flags set at the press keep forwarded and reset gestures on their
 * path until the release, which closes the undo step unless the grid has the gesture.
 */
#include "OVUnitView.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVTrackColours.h"
#include "OVViewGeometry.h"

#include <cmath>

OVUnitView::OVUnitView (uint8_t t, OVUnitType unit, OVManager& m, OVActionSteps& actionSteps, OVSequenceView* grid, juce::Component* waveform)
    : trackIndex (t)
    , unitType (unit)
    , manager (m)
    , dice (m.dice)
    , track (m.sequencer.getTrack (t))
    , diceUnit (track.getDiceUnit (unit))
    , scaleState (m.getScaleState())
    , actions (actionSteps)
    , sequenceView (grid)
    , waveformView (waveform)
    , colour (OVTrackColours::of (t + 1))
{
    track.addListener (this);
}

OVUnitView::~OVUnitView()
{
    track.removeListener (this);
}

int OVUnitView::sliceCount() const noexcept
{
    // At least 1, because resized divides by it.
    return juce::jlimit (1, OVTrackState::maxSlices, (int) track.getState().sliceCount);
}

void OVUnitView::resized()
{
    const auto count = sliceCount();
    sliceFraction = 1.0f / (float) count;
    // A view 800 wide at zoom index 2 has a content width of 1600, so 16 slices are 100 wide each.
    contentWidth = OVViewGeometry::zoomFactor (scaleState.zoom) * (float) getWidth();
    sliceWidth = contentWidth * sliceFraction;

    // The slices that meet the window: the one holding its left edge up to the one holding
    // its right edge, never past the track's last slice.
    firstVisibleSlice = (uint8_t) juce::jlimit (0, count - 1, (int) std::floor (scaleState.viewStart * count));
    // Taking 1 from the rounded-up end leaves out a slice that only begins at the right edge: 16
    // slices and viewEnd 0.5 give 7, not 8.
    lastVisibleSlice = (uint8_t) juce::jlimit ((int) firstVisibleSlice, count - 1, (int) std::ceil (scaleState.viewEnd * count) - 1);
}

float OVUnitView::sliceX (int slice) const noexcept
{
    // viewStart is a fraction of the whole timeline. At 0.25, slice 4 of 16 lands at x = 0 and
    // earlier slices get negative positions.
    return (float) (((double) slice * sliceFraction - scaleState.viewStart) * contentWidth);
}

uint8_t OVUnitView::sliceAt (float x) const noexcept
{
    // The inverse of sliceX: with viewStart 0.25 and a content width of 1600, x = 100 gives
    // 0.3125, which is slice 5 of 16. Before any layout the width is zero and the answer is slice
    // 0.
    const auto fraction = contentWidth > 0.0f ? (double) x / contentWidth + scaleState.viewStart : 0.0;
    return (uint8_t) juce::jlimit (0, sliceCount() - 1, (int) std::floor (fraction * sliceCount()));
}

void OVUnitView::paint (juce::Graphics& g)
{
    const auto H = (float) getHeight();

    if (H <= 0.0f || sliceWidth <= 0.0f)
        return;

    g.setFont (OVFonts::getExtraBold (H * (sliceCount() <= 16 ? 15.0f : 12.0f) / 100.0f, 0.1f));
    const auto lockBar = juce::jmin (H * 4.0f / 100.0f, H);

    for (int s = firstVisibleSlice; s <= lastVisibleSlice; ++s)
    {
        const auto x = sliceX (s);
        const juce::Rectangle<float> area (x, 0.0f, sliceWidth, H);

        // The playhead repaints a narrow strip many times a second; text may reach a pixel out.
        if (! g.clipRegionIntersects (area.expanded (1.0f, 0.0f).getSmallestIntegerContainer()))
            continue;

        paintSlice (g, (uint8_t) s, area);

        // Drawn after the slice so that its value cannot cover the separator; every fourth one is
        // a full pixel wide to mark groups of four.
        if (x > 0.0f)
        {
            g.setColour (OVColours::editorBackground);
            g.fillRect (x, 0.0f, s % 4 == 0 ? 1.0f : 0.5f, H);
        }

        if (diceUnit.isLocked ((uint8_t) s))
        {
            g.setColour (OVColours::accent);
            g.fillRect (x, H - lockBar, sliceWidth, lockBar);
        }
    }
}

bool OVUnitView::forwardsTo (const juce::MouseEvent& e) const noexcept
{
    // The forwarding flag keeps a gesture with the grid even when Ctrl is released halfway.
    return sequenceView != nullptr && (forwarding || e.mods.isCommandDown());
}

void OVUnitView::mouseDown (const juce::MouseEvent& e)
{
    if (forwardsTo (e))
    {
        // Converted through the two components' positions, so the grid sees its own cell
        // under the pointer whatever the row heights.
        forwarding = true;
        sequenceView->mouseDown (e.getEventRelativeTo (sequenceView));
        return;
    }

    const auto s = sliceAt (e.position.x);
    resetGesture = false;

    // Lock mode is tested first, so right + Shift toggles a lock there instead of resetting the
    // unit.
    if (dice.getLockMode())
    {
        lockDown (s);
    }
    else if (e.mods.isRightButtonDown() && e.mods.isShiftDown())
    {
        resetGesture = true;
        // Opened before the reset, so that the change falls inside the undo step.
        actions.startAction();
        diceUnit.resetUnlocked();
    }
    else
    {
        valueDown (e, s);
    }
}

void OVUnitView::mouseDrag (const juce::MouseEvent& e)
{
    if (forwarding)
    {
        sequenceView->mouseDrag (e.getEventRelativeTo (sequenceView));
        return;
    }

    // A reset is complete at the press. Positions outside the view are dropped here, since sliceAt
    // would otherwise pull them onto an end slice.
    if (resetGesture || e.position.x < 0.0f || e.position.x >= (float) getWidth())
        return;

    const auto s = sliceAt (e.position.x);

    if (dice.getLockMode())
        lockDrag (s);
    else
        valueDrag (e, s);
}

void OVUnitView::mouseUp (const juce::MouseEvent& e)
{
    if (forwarding)
    {
        forwarding = false;
        sequenceView->mouseUp (e.getEventRelativeTo (sequenceView));
        return;
    }

    actions.endAction();
    currentSlice = noSlice;
    resetGesture = false;
}

void OVUnitView::lockDown (uint8_t s)
{
    actions.startAction();
    // Toggles the pressed slice and remembers it, as a following drag copies its new state.
    diceUnit.setLocked (s, ! diceUnit.isLocked (s));
    currentSlice = s;
    repaintSlices (s, s);
}

void OVUnitView::lockDrag (uint8_t s)
{
    if (currentSlice == noSlice || s == currentSlice)
        return;

    // The state comes from the slice last reached, so the value set at the press spreads along the
    // whole drag.
    const auto locked = diceUnit.isLocked (currentSlice);
    const auto step = s > currentSlice ? 1 : -1;

    // A fast drag can jump over slices, so the gap is filled: from 3 to 6 sets 4, 5 and 6, and
    // from 6 to 3 sets 5, 4 and 3.
    for (int k = currentSlice + step; k != s + step; k += step)
        diceUnit.setLocked ((uint8_t) k, locked);

    repaintSlices (juce::jmin ((int) currentSlice, (int) s), juce::jmax ((int) currentSlice, (int) s));
    currentSlice = s;
}

void OVUnitView::repaintSlices (int from, int to)
{
    // Leaves one slice of margin on each side; sliceX gives a left edge, hence two widths at the
    // right end. The waveform gets the same span, which relies on both components having the same
    // horizontal origin.
    const auto x0 = sliceX (from) - sliceWidth;
    const auto x1 = sliceX (to) + 2.0f * sliceWidth;
    const auto span = juce::Rectangle<float> (x0, 0.0f, x1 - x0, (float) getHeight()).getSmallestIntegerContainer();
    repaint (span);

    if (waveformView != nullptr)
        waveformView->repaint (span);
}

void OVUnitView::valuesChanged()
{
    repaint();

    if (waveformView != nullptr)
        waveformView->repaint();
}

void OVUnitView::slicerModeChanged (unsigned char, OVSlicerMode)
{
    // A new slice count changes the layout without changing the component's size, so JUCE would
    // not call this by itself.
    resized();
    repaint();
}

void OVUnitView::slicesChanged (unsigned char)
{
    resized();
    repaint();
}
