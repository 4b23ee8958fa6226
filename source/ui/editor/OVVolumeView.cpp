/*
 * Gives the level view its volume side: pointer height to level, access to the stored level, and a
 * slice's block with its number.
 */
#include "OVVolumeView.h"

#include <cmath>

OVVolumeView::OVVolumeView (uint8_t t, OVManager& m, OVActionSteps& actionSteps, OVSequenceView* grid)
    : OVLevelView (t, OVUnitType::Volume, m, actionSteps, grid, nullptr, m.sequencer.getTrack (t).getVolumeUnit())
    , unit (m.sequencer.getTrack (t).getVolumeUnit())
{
}

int OVVolumeView::valueAt (float y) const noexcept
{
    const auto H = (float) getHeight();
    // The top edge is 100 and the bottom 0, so y = 50 in a view 200 high gives 75.
    return H > 0.0f ? juce::jlimit (0, OVTrackState::maxVolume, (int) std::round ((1.0f - y / H) * 100.0f)) : defaultVolume;
}

int OVVolumeView::getLevel (uint8_t slice)
{
    return *unit.getValue (slice);
}

void OVVolumeView::setLevel (uint8_t slice, int value)
{
    unit.setValue (slice, (uint8_t) value);
}

void OVVolumeView::paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area)
{
    const auto H = area.getHeight();
    const auto v = juce::jlimit (0, OVTrackState::maxVolume, (int) *unit.getValue (slice));
    // The block is 22% high, so its top is placed as if the level were at least 22. At height 100
    // a level of 10 puts it from 78 to 100, while the text still shows 10.
    const auto top = H - (float) (int) (H * (float) juce::jmax (v, 22) / 100.0f);
    paintBlock (g, { area.getX(), top, area.getWidth(), juce::jmax (0.0f, H * 22.0f / 100.0f) }, juce::String (v));
}
