#include "OVRearrangeUnit.h"

OVRearrangeUnit::OVRearrangeUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse, OVSourceUnit* sourceUnit, OVMorphingUnit* morphingUnit) noexcept
    : OVUnit (trackIndex, playheadBase, diceToUse, sourceUnit, morphingUnit, &OVTrackSlice::target)
{
}

void OVRearrangeUnit::dice (OVTrackSlice* target) noexcept
{
    // With one slice there is no other slice to play.
    const auto n = sliceCount();

    if (n == 1)
        return;

    rollSlices (
        target,
        [this]
        { return drawAmount (diceSettings (OVUnitType::Rearrange)); },
        [this, n] (int slice)
        {
            auto t = slice;

            while (t == slice)
                t = draw (n);

            return (uint8_t) t;
        });
}

void OVRearrangeUnit::getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept
{
    // The Morphing unit never asks for a block that crosses a slice end, so one target
    // holds for the whole block.
    const juce::ScopedLock sl (lock);
    const int c = state->currentSlice;
    const auto shift = ((int64_t) valueOf (c) - c) * state->sourceSamplesPerSlice;
    pull (*info.buffer, info.startSample, info.numSamples, readPosition + shift);
}
