#pragma once

#include "OVUnit.h"

/** Repeats the start of a slice 2, 3, 4, 6 or 8 times across the slice, crossfading into
    each repeat. */
class OVDensityUnit : public OVUnit<uint8_t>
{
public:
    static constexpr int fadeLength = 64;

    OVDensityUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse, OVSourceUnit* sourceUnit, OVMorphingUnit* morphingUnit);

    void prepare() override;
    void dice (OVTrackSlice* target) noexcept override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept override;

    /** Repeats per slice of a density byte 0..5; 1 (no repeat) for anything else. */
    static int repeatsOf (int density) noexcept;

protected:
    uint8_t getResetValue (int) const noexcept override { return 0; }

private:
    juce::AudioBuffer<float> fade;
};
