/*
 * Declares the track unit that keeps an on/off flag per slice, plays flagged slices backwards, and
 * goes back to forward play when a slice is reset.
 */
#pragma once

#include "OVUnit.h"

/** Plays reversed slices mirrored about their middle. */
class OVReverseUnit : public OVUnit<bool>
{
public:
    OVReverseUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse, OVSourceUnit* sourceUnit, OVMorphingUnit* morphingUnit) noexcept;

    void dice (OVTrackSlice* target) noexcept override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept override;

protected:
    bool getResetValue (int) const noexcept override { return false; }
};
