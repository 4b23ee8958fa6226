#pragma once

#include "OVUnitView.h"
#include "OVWaveformView.h"

/** The Reverse unit of a track: which slices play backwards. A click flips a slice (the right
    button clears it) and a drag gives the slices it passes the same state. */
class OVReverseView : public OVUnitView, private OVBaseUnit::Listener
{
public:
    OVReverseView (uint8_t track, OVManager& manager, OVActionSteps& actionSteps, OVSequenceView* sequenceView, OVWaveformView* waveformView);
    ~OVReverseView() override;

private:
    void paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area) override;
    void valueDown (const juce::MouseEvent& e, uint8_t slice) override;
    void valueDrag (const juce::MouseEvent& e, uint8_t slice) override;
    void unitChanged() override;

    OVReverseUnit& unit;
};
