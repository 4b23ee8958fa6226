/*
 * Draws and edits one on/off flag per slice. A press opens an action, sets the first slice and
 * remembers it in currentSlice; valueDrag() then spreads that slice's state along the pointer's
 * path.
 */
#include "OVReverseView.h"

#include "OVColours.h"

OVReverseView::OVReverseView (uint8_t t, OVManager& m, OVActionSteps& actionSteps, OVSequenceView* grid, OVWaveformView* waveform)
    : OVUnitView (t, OVUnitType::Reverse, m, actionSteps, grid, waveform)
    , unit (m.sequencer.getTrack (t).getReverseUnit())
{
    unit.addListener (this);
}

OVReverseView::~OVReverseView()
{
    unit.removeListener (this);
}

void OVReverseView::unitChanged()
{
    resized();
    repaint();
}

void OVReverseView::paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area)
{
    if (! *unit.getValue (slice))
        return;

    const juce::Rectangle<float> bar (area.getX(), 0.0f, area.getWidth(), juce::jmax (0.0f, area.getHeight() * 22.0f / 100.0f));
    g.setColour (colour);
    g.fillRect (bar);
    g.setColour (OVColours::activeText);
    g.drawText ("R", bar, juce::Justification::centred, true);
}

void OVReverseView::valueDown (const juce::MouseEvent& e, uint8_t s)
{
    actions.startAction();
    // The right button clears a slice even if it is already off, so a right drag clears what it
    // passes.
    unit.setValue (s, e.mods.isRightButtonDown() ? false : ! *unit.getValue (s));
    currentSlice = s;
    repaintSlices (s, s);
}

void OVReverseView::valueDrag (const juce::MouseEvent&, uint8_t s)
{
    if (currentSlice == noSlice || s == currentSlice)
        return;

    // Read from the last slice handled, which holds the state set by the press.
    const auto value = *unit.getValue (currentSlice);
    const auto step = s > currentSlice ? 1 : -1;

    // Fills in slices skipped by a fast drag: from 1 to 4 it sets 2, 3 and 4. k is an int so that
    // a leftward loop can end at -1.
    for (int k = currentSlice + step; k != s + step; k += step)
        unit.setValue ((uint8_t) k, value);

    repaintSlices (juce::jmin ((int) currentSlice, (int) s), juce::jmax ((int) currentSlice, (int) s));
    currentSlice = s;
}
