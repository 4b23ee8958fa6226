/*
 * Declares the pitch row as an OVLevelView whose overrides supply the pointer mapping, the storage
 * and the drawing of a slice.
 */
#pragma once

#include "OVLevelView.h"

/** The Pitch unit of a track: each slice's transposition, -12 to +12 semitones. */
class OVPitchView : public OVLevelView
{
public:
    OVPitchView (uint8_t track, OVManager& manager, OVActionSteps& actionSteps, OVSequenceView* sequenceView);

private:
    void paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area) override;
    int valueAt (float y) const noexcept override;
    /* Zero means no transposition. */
    int rightButtonValue() const noexcept override { return 0; }
    int doubleClickValue() const noexcept override { return 0; }
    int getLevel (uint8_t slice) override;
    void setLevel (uint8_t slice, int value) override;

    /* Refers to the track's own unit, which must outlive this view. */
    OVPitchUnit& unit;
};
