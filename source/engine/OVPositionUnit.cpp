/*
 * Shifts the read position by the chosen bar and slice offset, and pulls the block from there. The
 * setters change that shift under a lock and send the change notification after releasing it.
 */
#include "OVPositionUnit.h"

OVPositionUnit::OVPositionUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVSourceUnit* sourceUnit, OVMorphingUnit* morphingUnit) noexcept
    : OVBaseUnit (trackIndex, playheadBase, sourceUnit)
    , morphing (morphingUnit)
{
}

void OVPositionUnit::getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept
{
    const juce::ScopedLock sl (lock);
    // With bar 1, a loop of 88200, offset 3 and 5000 samples per slice, the shift is 103200.
    const auto shift = state->barOffset * state->loopLength + state->offset * state->sourceSamplesPerSlice;
    pull (*info.buffer, info.startSample, info.numSamples, shift + readPosition);
}

void OVPositionUnit::setOffset (short slices)
{
    if (slices == state->offset)
        return;

    {
        const juce::ScopedLock sl (morphing->getLock());
        morphing->startMorph();
        // Negative offsets wrap: -1 in a range of 16 is stored as 15. The minimum of 1 prevents a
        // modulo by zero.
        state->offset = (int16_t) euclideanModulo (slices, juce::jmax (1, (int) state->offsetRange));
    }

    sendChange();
}

void OVPositionUnit::reset()
{
    if (state->barOffset == 0 && state->offset == 0)
        return;

    {
        const juce::ScopedLock sl (morphing->getLock());
        morphing->startMorph();
        state->barOffset = 0;
        state->offset = 0;
    }

    sendChange();
}

void OVPositionUnit::setPosition (uint8_t bar)
{
    if (bar == state->barOffset)
        return;

    {
        const juce::ScopedLock sl (lock);
        state->barOffset = bar;
    }

    sendChange();
}
