/*
 * Converts between semitones and vertical position for one track's pitch row, in both directions,
 * and reads and writes the values directly in the track's pitch unit.
 */
#include "OVPitchView.h"

#include <cmath>

OVPitchView::OVPitchView (uint8_t t, OVManager& m, OVActionSteps& actionSteps, OVSequenceView* grid)
    : OVLevelView (t, OVUnitType::Pitch, m, actionSteps, grid, nullptr, m.sequencer.getTrack (t).getPitchUnit())
    , unit (m.sequencer.getTrack (t).getPitchUnit())
{
}

int OVPitchView::valueAt (float y) const noexcept
{
    // Each of the 25 values gets an equal band. At height 100, y = 50 gives 0, while y = 0 gives
    // 12.5, which rounds to 13 and is clamped to 12.
    const auto H = (float) getHeight();
    const auto range = OVTrackState::maxPitch;
    return H > 0.0f ? juce::jlimit (-range, range, (int) std::round ((0.5f - y / H) * 25.0f)) : 0;
}

int OVPitchView::getLevel (uint8_t slice)
{
    return *unit.getValue (slice);
}

void OVPitchView::setLevel (uint8_t slice, int value)
{
    unit.setValue (slice, (int8_t) value);
}

void OVPitchView::paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area)
{
    const auto H = area.getHeight();
    const auto p = juce::jlimit (-OVTrackState::maxPitch, OVTrackState::maxPitch, (int) *unit.getValue (slice));
    const auto blockHeight = juce::jmax (0.0f, H * 22.0f / 100.0f);
    // 39% above and below a 22% block fill the row, so +12 touches the top and -12 the bottom.
    const auto middle = H * 39.0f / 100.0f;
    const auto y = juce::jlimit (0.0f, juce::jmax (0.0f, H - blockHeight), middle - (float) p / 12.0f * middle);
    paintBlock (g, { area.getX(), y, area.getWidth(), blockHeight }, (p > 0 ? "+" : "") + juce::String (p));
}
