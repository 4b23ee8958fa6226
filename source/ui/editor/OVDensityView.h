#pragma once

#include "OVLevelView.h"
#include "OVWaveformView.h"

/** The Density unit of a track: how often each slice's start repeats, 1 to 8 times. */
class OVDensityView : public OVLevelView
{
public:
    OVDensityView (uint8_t track, OVManager& manager, OVActionSteps& actionSteps, OVSequenceView* sequenceView, OVWaveformView* waveformView);

private:
    void paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area) override;
    int valueAt (float y) const noexcept override;
    int rightButtonValue() const noexcept override { return 0; }
    int doubleClickValue() const noexcept override { return 0; }
    int getLevel (uint8_t slice) override;
    void setLevel (uint8_t slice, int value) override;

    OVDensityUnit& unit;
};
