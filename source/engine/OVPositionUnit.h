#pragma once

#include "OVMorphingUnit.h"

/** Shifts the loop by whole bars (the bar of the sample being played) and by a slice offset. */
class OVPositionUnit : public OVBaseUnit
{
public:
    OVPositionUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVSourceUnit* sourceUnit, OVMorphingUnit* morphingUnit) noexcept;

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept override;

    /** Stores the offset reduced into 0 .. offset range - 1, crossfaded. */
    void setOffset (short slices);

    /** Back to bar 0 and offset 0, crossfaded. */
    void reset();

    /** The bar of the sample being played; no crossfade (the caller moves the position). */
    void setPosition (uint8_t bar);

private:
    OVMorphingUnit* const morphing;
};
