/*
 * Draws which slice plays in each place and edits that mapping with two separate gestures. A reset
 * press opens an action and, as it is dragged, resets the slices it passes through valueDrag().
 * Any other press starts a JUCE drag whose description carries the operation and the source slice,
 * and itemDropped() applies it. Both gestures share currentSlice: for a reset it is the last slice
 * handled, for a slice drag the one under the pointer, and noSlice means neither.
 */
#include "OVRearrangeView.h"

#include "OVColours.h"
#include "OVFonts.h"

namespace
{
// The third character tells copy from swap, and the shared "sl" is what isInterestedInDragSource()
// tests. Changing either prefix means changing both readers.
const juce::String copyPrefix ("slc"), swapPrefix ("sls");
}

OVRearrangeView::OVRearrangeView (uint8_t t, OVManager& m, OVActionSteps& actionSteps, OVSequenceView* grid, juce::ScrollBar* bar, OVWaveformView* waveform)
    : OVUnitView (t, OVUnitType::Rearrange, m, actionSteps, grid, waveform)
    , unit (m.sequencer.getTrack (t).getRearrangeUnit())
    , scrollBar (bar)
{
    unit.addListener (this);
}

OVRearrangeView::~OVRearrangeView()
{
    stopTimer();
    unit.removeListener (this);
}

void OVRearrangeView::unitChanged()
{
    resized();
    repaint();
}

void OVRearrangeView::paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area)
{
    const auto H = area.getHeight();
    const auto target = (int) *unit.getValue (slice);
    const juce::Rectangle<float> bar (area.getX(), 0.0f, area.getWidth(), juce::jmax (0.0f, H * 22.0f / 100.0f));

    // While a slice is dragged, the hovered slice is filled over its whole area instead of showing
    // its bar.
    if (isDragAndDropActive() && slice == currentSlice)
    {
        g.setColour (OVColours::dropSlice);
        g.fillRect (area);
    }
    else if (target != slice)
    {
        g.setColour (colour);
        g.fillRect (bar);
    }

    // Targets are stored from 0 and shown from 1.
    g.setColour (OVColours::activeText);
    g.drawText (juce::String (target + 1), bar, juce::Justification::centred, true);

    if (target != slice && ! dice.getLockMode())
        g.drawText ("RST", juce::Rectangle<float> (area.getX(), H * 80.0f / 100.0f, area.getWidth(), juce::jmax (0.0f, H * 10.0f / 100.0f)), juce::Justification::centred, true);
}

void OVRearrangeView::resetSlice (uint8_t slice)
{
    // A slice that plays itself is the neutral state.
    unit.setValue (slice, slice);
}

void OVRearrangeView::valueDown (const juce::MouseEvent& e, uint8_t s)
{
    // Starts at the same 80% of the height at which paintSlice() draws "RST". The press only
    // counts as a reset there if the slice has been changed; otherwise it starts a drag.
    const auto inResetZone = e.position.y > (float) (int) ((float) getHeight() * 80.0f / 100.0f);

    if (e.mods.isRightButtonDown() || (inResetZone && *unit.getValue (s) != s))
    {
        actions.startAction();
        resetSlice (s);
        currentSlice = s;
        repaintSlices (s, s);
        return;
    }

    startSliceDrag (e, s);
}

void OVRearrangeView::valueDrag (const juce::MouseEvent&, uint8_t s)
{
    // startSliceDrag() leaves currentSlice at noSlice, so only a gesture that began with a reset
    // continues here.
    if (currentSlice == noSlice || s == currentSlice)
        return;

    const auto step = s > currentSlice ? 1 : -1;

    // Covers the slices a fast pointer skipped. Going from 2 to 5 resets 3, 4 and 5; going from 2
    // to 0 resets 1 and 0. k is an int because the leftward loop ends at -1, which a uint8_t could
    // not hold.
    for (int k = currentSlice + step; k != s + step; k += step)
        resetSlice ((uint8_t) k);

    repaintSlices (juce::jmin ((int) currentSlice, (int) s), juce::jmax ((int) currentSlice, (int) s));
    currentSlice = s;
}

void OVRearrangeView::mouseDrag (const juce::MouseEvent& e)
{
    if (! isDragAndDropActive() || forwarding)
    {
        OVUnitView::mouseDrag (e);
        return;
    }

    const auto inside = e.position.x >= 0.0f && e.position.x < (float) getWidth();
    // Outside the view nothing is hovered, so a drop there finds noSlice and changes nothing.
    const auto hovered = inside ? sliceAt (e.position.x) : noSlice;

    if (hovered != currentSlice)
    {
        const auto old = currentSlice;
        currentSlice = hovered;

        // Repaints the slice that loses the highlight and the one that gains it.
        for (const auto s : { old, hovered })
            if (s != noSlice)
                repaintSlices (s, s);
    }

    if (inside)
    {
        stopTimer();
    }
    else if (! isTimerRunning())
    {
        // The pointer may rest past the end without further drag events, so a timer keeps
        // scrolling every 50 ms. The direction is fixed when the timer starts.
        scrollStep = e.position.x < 0.0f ? 10.0f : -10.0f;
        startTimer (50);
    }
}

void OVRearrangeView::mouseUp (const juce::MouseEvent& e)
{
    // The drop comes after this; it ends the gesture of a slice drag.
    if (isDragAndDropActive() && ! forwarding)
    {
        stopTimer();
        return;
    }

    OVUnitView::mouseUp (e);
}

void OVRearrangeView::timerCallback()
{
    if (scrollBar == nullptr)
        return;

    // As a horizontal wheel move of scrollStep would: ten single steps per unit, toward the pointer.
    scrollBar->moveScrollbarInSteps (-(int) (scrollStep * 10.0f));
}

void OVRearrangeView::startSliceDrag (const juce::MouseEvent& e, uint8_t s)
{
    const auto swap = e.mods.isAltDown() || e.mods.isMiddleButtonDown();
    const auto H = getHeight();
    // At height 200 the image is 90 pixels square and its corner sits 45 left of and 70 above the
    // pointer, which is thus centred across it and low down.
    const juce::Point<int> offset (-(int) ((float) H * 22.5f / 100.0f), -(int) ((float) H * 35.0f / 100.0f));
    currentSlice = noSlice;
    startDragging ((swap ? swapPrefix : copyPrefix) + juce::String (s), this, juce::ScaledImage (createDragImage (s)), false, &offset, &e.source);
}

juce::Image OVRearrangeView::createDragImage (uint8_t s)
{
    const auto H = (float) getHeight();
    // At least one pixel, so that the image is valid even in a view without height.
    const auto q = juce::jmax (1, (int) (H * 45.0f / 100.0f));
    juce::Image image (juce::Image::ARGB, q, q, true);
    juce::Graphics g (image);
    g.setColour (OVColours::editorBackground);
    g.fillRoundedRectangle (image.getBounds().toFloat(), H * 7.0f / 100.0f);
    g.setColour (OVColours::activeText);
    g.setFont (OVFonts::getHeavy (H * 17.0f / 100.0f, 0.1f));
    g.drawText (juce::String ((int) *unit.getValue (s) + 1), image.getBounds(), juce::Justification::centred, false);
    return image;
}

bool OVRearrangeView::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith ("sl");
}

void OVRearrangeView::itemDropped (const SourceDetails& details)
{
    if (currentSlice == noSlice)
        return;

    const auto text = details.description.toString();
    // "slc12" yields 12. The clamp keeps the index inside the current slice count.
    const auto source = (uint8_t) juce::jlimit (0, sliceCount() - 1, text.getTrailingIntValue());
    // Alt swaps if it is held at the start or at the drop.
    const auto swap = text[2] == 's' || juce::ModifierKeys::currentModifiers.isAltDown();
    const auto target = currentSlice;

    // With equal targets neither a copy nor a swap would change anything, so no action is opened.
    if (*unit.getValue (target) != *unit.getValue (source))
    {
        actions.startAction();

        if (swap)
            swapTargets (source, target);
        else
            unit.setValue (target, *unit.getValue (source));

        actions.endAction();
    }

    // Cleared before the repaint, so that the target is no longer drawn as hovered.
    currentSlice = noSlice;
    repaintSlices (target, target);

    if (swap)
        repaintSlices (source, source);
}

void OVRearrangeView::swapTargets (uint8_t a, uint8_t b)
{
    if (a == b)
        return;

    // Both entries change under one hold of the lock, so no block hears half a swap.
    const juce::ScopedLock sl (track.getMorphingUnit().getLock());
    // Kept as a copy, because the next line overwrites slice a.
    const auto ta = *unit.getValue (a);
    unit.setValue (a, *unit.getValue (b));
    unit.setValue (b, ta);
}

void OVRearrangeView::dragOperationEnded (const SourceDetails&)
{
    stopTimer();

    // A handled drop has already cleared currentSlice. This removes the highlight of a drag that
    // ended without one.
    if (currentSlice != noSlice)
    {
        const auto s = currentSlice;
        currentSlice = noSlice;
        repaintSlices (s, s);
    }
}
