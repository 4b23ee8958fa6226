#pragma once

#include "OVUnit.h"

/** Plays, in each slice's place, the audio of the slice it targets. */
class OVRearrangeUnit : public OVUnit<uint8_t>
{
public:
    OVRearrangeUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse, OVSourceUnit* sourceUnit, OVMorphingUnit* morphingUnit) noexcept;

    void dice (OVTrackSlice* target) noexcept override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept override;

protected:
    uint8_t getResetValue (int slice) const noexcept override { return (uint8_t) slice; }
};
