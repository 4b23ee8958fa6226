/*
 * Turns a pointer gesture into level changes for the slices it crosses. A press opens an undo step
 * and is then handled like a drag; a drag writes through setLevel, repaints the slices it covered
 * and remembers where it ended. A change notice from the unit lays out and repaints the view.
 */
#include "OVLevelView.h"

#include "OVColours.h"

#include <cmath>

OVLevelView::OVLevelView (uint8_t t, OVUnitType type, OVManager& m, OVActionSteps& actionSteps, OVSequenceView* grid, juce::Component* waveform, OVBaseUnit& u)
    : OVUnitView (t, type, m, actionSteps, grid, waveform)
    , notifier (u)
{
    notifier.addListener (this);
}

OVLevelView::~OVLevelView()
{
    notifier.removeListener (this);
}

void OVLevelView::unitChanged()
{
    resized();
    repaint();
}

void OVLevelView::valueDown (const juce::MouseEvent& e, uint8_t s)
{
    // The second press of a double-click stays in the step its first press opened.
    if (e.getNumberOfClicks() < 2)
        actions.startAction();

    valueDrag (e, s);
}

void OVLevelView::valueDrag (const juce::MouseEvent& e, uint8_t s)
{
    const auto right = e.mods.isRightButtonDown();
    const auto v = right ? rightButtonValue() : valueAt (e.position.y);

    // Shift has no effect with the right button, which goes on to draw its own value slice by
    // slice.
    if (e.mods.isShiftDown() && ! right)
    {
        for (int k = firstVisibleSlice; k <= lastVisibleSlice; ++k)
            setLevel ((uint8_t) k, v);

        valuesChanged();
        return;
    }

    // The pointer can jump over slices between two events, so those in between get values on a
    // straight line: from slice 2 at level 10 to slice 5 at level 40, slices 3 and 4 get 20 and
    // 30.
    const auto d = currentSlice == noSlice ? 0 : (int) s - (int) currentSlice;

    if (std::abs (d) >= 2)
    {
        const auto c = getLevel (currentSlice);
        const auto step = d > 0 ? 1 : -1;

        for (int k = currentSlice + step; k != s; k += step)
            setLevel ((uint8_t) k, (int) std::round ((double) (k - currentSlice) * (v - c) / d + c));
    }

    if (getLevel (s) != v || std::abs (d) >= 2)
        setLevel (s, v);

    const auto from = currentSlice == noSlice ? (int) s : juce::jmin ((int) s, (int) currentSlice);
    const auto to = currentSlice == noSlice ? (int) s : juce::jmax ((int) s, (int) currentSlice);
    repaintSlices (from, to);
    // The next drag event interpolates from here.
    currentSlice = s;
}

void OVLevelView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (forwardsTo (e) || e.mods.isRightButtonDown())
        return;

    if (e.mods.isShiftDown())
    {
        if (dice.getLockMode())
            diceUnit.clearLocks (true);
        else
            diceUnit.resetUnlocked();
    }
    else if (! dice.getLockMode())
    {
        setLevel (sliceAt (e.position.x), doubleClickValue());
        valuesChanged();
    }
}

void OVLevelView::paintBlock (juce::Graphics& g, const juce::Rectangle<float>& block, const juce::String& text)
{
    g.setColour (colour);
    g.fillRect (block);
    g.setColour (OVColours::activeText);
    g.drawText (text, block, juce::Justification::centred, true);
}
