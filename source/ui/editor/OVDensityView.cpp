/*
 * Turns mouse heights into density levels and levels into blocks, on top of the shared level view.
 */
#include "OVDensityView.h"

#include <cmath>

OVDensityView::OVDensityView (uint8_t t, OVManager& m, OVActionSteps& actionSteps, OVSequenceView* grid, OVWaveformView* waveform)
    : OVLevelView (t, OVUnitType::Density, m, actionSteps, grid, waveform, m.sequencer.getTrack (t).getDensityUnit())
    , unit (m.sequencer.getTrack (t).getDensityUnit())
{
}

// The height is split into six steps from the bottom, then clamped: halfway up gives 3. A view
// without height gives 0, which avoids dividing by zero.
int OVDensityView::valueAt (float y) const noexcept
{
    const auto H = (float) getHeight();
    return H > 0.0f ? juce::jlimit (0, OVTrackState::maxDensity, (int) std::round ((1.0f - y / H) * 6.0f)) : 0;
}

int OVDensityView::getLevel (uint8_t slice)
{
    return *unit.getValue (slice);
}

void OVDensityView::setLevel (uint8_t slice, int value)
{
    unit.setValue (slice, (uint8_t) value);
}

void OVDensityView::paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area)
{
    const auto H = area.getHeight();
    const auto d = juce::jlimit (0, OVTrackState::maxDensity, (int) *unit.getValue (slice));
    // The block is 22% high, so its top travels over the other 78%: level 0 rests on the bottom,
    // level 5 touches the top.
    const auto top = H * 78.0f / 100.0f;
    const auto y = top - (float) d / 5.0f * top;
    paintBlock (g, { area.getX(), y, area.getWidth(), juce::jmax (0.0f, H * 22.0f / 100.0f) }, juce::String (OVDensityUnit::repeatsOf (d)));
}
