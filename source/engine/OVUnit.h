#pragma once

#include "OVDiceUnit.h"
#include "OVMorphingUnit.h"

class OVDice;

/** A per-slice unit: one value of type T per slice, kept in a byte of the track's slice
    entries, with a lock flag per slice. Edits of the units upstream of the Morphing unit
    take its lock and crossfade when they change the slice playing; the others take their
    own lock. */
template <typename T>
class OVUnit : public OVBaseUnit, public OVDiceUnit
{
public:
    OVUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse, OVSourceUnit* sourceUnit, OVMorphingUnit* morphingUnit, T OVTrackSlice::*sliceField) noexcept
        : OVBaseUnit (trackIndex, playheadBase, sourceUnit)
        , diceSource (diceToUse)
        , slices (playheadBase.trackStates[trackIndex].slices)
        , morphing (morphingUnit)
        , field (sliceField)
    {
    }

    /** The address of this unit's byte in a slice's entry (slice 0..63). */
    virtual T* getValue (uint8_t slice) noexcept { return &(slices[juce::jmin ((int) slice, OVTrackState::maxSlices - 1)].*field); }

    /** Stores a value without notifying; crossfades when it changes the slice playing. */
    virtual void setValue (uint8_t slice, const T& value) noexcept
    {
        if (slice >= OVTrackState::maxSlices)
            return;

        const juce::ScopedLock sl (editLock());

        if (morphing != nullptr && slice == state->currentSlice)
            morphing->startMorph();

        slices[slice].*field = value;
    }

    void reset (bool shouldClearLocks) override
    {
        {
            const juce::ScopedLock sl (editLock());

            if (morphing != nullptr)
                morphing->startMorph();

            for (int s = 0; s < sliceCount(); ++s)
                slices[s].*field = getResetValue (s);

            if (shouldClearLocks)
                clearLocks (false);
        }

        sendChange();
    }

    void clearLocks (bool notify) override
    {
        {
            const juce::ScopedLock sl (lock);
            std::fill (locked, locked + sliceCount(), false);
        }

        if (notify)
            sendChange();
    }

    bool isLocked (uint8_t slice) const noexcept override { return slice < OVTrackState::maxSlices && locked[slice]; }

    void setLocked (uint8_t slice, bool value) noexcept override
    {
        if (slice < OVTrackState::maxSlices)
            locked[slice] = value;
    }

protected:
    /** The value a slice returns to on reset. */
    virtual T getResetValue (int slice) const noexcept = 0;

    const T& valueOf (int slice) const noexcept { return slices[slice].*field; }

    bool locked[OVTrackState::maxSlices] = {};
    OVDice* const diceSource; // random source and settings of the slice dice
    OVTrackSlice* const slices;
    OVMorphingUnit* const morphing;

private:
    const juce::CriticalSection& editLock() const noexcept { return morphing != nullptr ? morphing->getLock() : lock; }

    T OVTrackSlice::*const field;
};
