/*
 * Fills in the level view's hooks for volume, with one default level for the right button and the
 * double click.
 */
#pragma once

#include "OVLevelView.h"

/** The Volume unit of a track: each slice's level, 0 to 100. */
class OVVolumeView : public OVLevelView
{
public:
    OVVolumeView (uint8_t track, OVManager& manager, OVActionSteps& actionSteps, OVSequenceView* sequenceView);

private:
    void paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area) override;
    int valueAt (float y) const noexcept override;
    int rightButtonValue() const noexcept override { return defaultVolume; }
    int doubleClickValue() const noexcept override { return defaultVolume; }
    int getLevel (uint8_t slice) override;
    void setLevel (uint8_t slice, int value) override;

    /* Also what valueAt returns while the view has no height. */
    static constexpr int defaultVolume = 90;

    /* Refers to the track's own unit, so the track must outlive the view. */
    OVVolumeUnit& unit;
};
