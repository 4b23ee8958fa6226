/*
 * Rolls which slices of a track play backwards, and renders a flagged slice by pulling the
 * mirrored stretch of source and flipping it in place.
 */
#include "OVReverseUnit.h"

OVReverseUnit::OVReverseUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse, OVSourceUnit* sourceUnit, OVMorphingUnit* morphingUnit) noexcept
    : OVUnit (trackIndex, playheadBase, diceToUse, sourceUnit, morphingUnit, &OVTrackSlice::reverse)
{
}

void OVReverseUnit::dice (OVTrackSlice* target) noexcept
{
    rollSlices (
        target,
        [this]
        { return drawAmount (diceSettings (OVUnitType::Reverse)); },
        [] (int)
        { return true; });
}

void OVReverseUnit::getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept
{
    const juce::ScopedLock sl (lock);
    auto& buffer = *info.buffer;
    const int c = state->currentSlice;

    if (! valueOf (c))
    {
        pull (buffer, info.startSample, info.numSamples, readPosition);
        return;
    }

    // The middle m = (c + 0.5) x L, ties to even, in integers: the output for position q is
    // the source at 2m - 1 - q.
    const auto twiceMiddle = (2 * (int64_t) c + 1) * state->sourceSamplesPerSlice;
    // For c = 1 and L = 5, 15 / 2 gives 7 with a remainder; 7 is odd, so the middle becomes 8.
    auto middle = twiceMiddle / 2;

    if (twiceMiddle % 2 != 0 && middle % 2 != 0)
        ++middle;

    // With a middle of 150, 10 samples at position 100 pull source 190 to 199; the flip below then
    // puts 199 first.
    pull (buffer, info.startSample, info.numSamples, 2 * middle - info.numSamples - readPosition);

    for (int ch = 0; ch < juce::jmin ((int) channels, buffer.getNumChannels()); ++ch)
        buffer.reverse (ch, info.startSample, info.numSamples);
}
