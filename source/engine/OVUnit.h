#pragma once

#include "OVDice.h"
#include "OVDiceUnit.h"
#include "OVFixedList.h"
#include "OVMorphingUnit.h"

#include <algorithm>

/** A per-slice unit: one value of type T per slice, kept in a byte of the track's slice
    entries, with a lock flag per slice. Edits of the units upstream of the Morphing unit
    take its lock and crossfade when they change the slice playing; the others take their
    own lock. A unit built without the dice ignores dice. */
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

    void resetUnlocked() override
    {
        {
            const juce::ScopedLock sl (editLock());

            if (morphing != nullptr)
                morphing->startMorph();

            for (int s = 0; s < sliceCount(); ++s)
                if (! locked[s])
                    slices[s].*field = getResetValue (s);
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

    /** The live slices for a null target. */
    OVTrackSlice* entriesFor (OVTrackSlice* target) const noexcept { return target != nullptr ? target : slices; }

    /** This track's dice settings; only for units built with the dice. */
    const OVDiceTrack& diceTrack() const noexcept { return diceSource->getTrack (track); }
    const OVDiceTrackState::Unit& diceSettings (OVUnitType unit) const noexcept { return diceTrack().getUnit (unit); }

    /** A uniform integer in 0 .. k - 1 from the dice's one random source; always one draw. */
    int draw (int k) noexcept { return diceSource->nextInt (k); }

    /** The fixed value in fixed mode, else a draw from the range. */
    int drawAmount (const OVDiceTrackState::Unit& settings) noexcept
    {
        return settings.fixedMode ? settings.fixedValue : diceSource->randomInRange (settings.range);
    }

    /** The roll of a unit that changes a number of slices: every unlocked slice returns to
        its reset value, and locked slices holding another value count against the amount;
        then, while some amount is left, a randomly picked unlocked slice takes
        pickValue (slice). Draws in this order: the amount, then per pick the slice and
        whatever pickValue draws. A live roll is crossfaded and notified. */
    template <typename Amount, typename Pick>
    void rollSlices (OVTrackSlice* target, Amount&& amount, Pick&& pickValue) noexcept
    {
        if (diceSource == nullptr)
            return;

        {
            const juce::ScopedLock sl (editLock());

            if (target == nullptr && morphing != nullptr)
                morphing->startMorph();

            auto* const entries = entriesFor (target);
            int count = amount();
            OVFixedList<uint8_t, OVTrackState::maxSlices> candidates; // the slices a roll may still change

            for (int s = 0; s < sliceCount(); ++s)
            {
                auto& value = entries[s].*field;
                const auto resetValue = getResetValue (s);

                if (! locked[s])
                {
                    value = resetValue;
                    candidates.add (s);
                }
                else if (value != resetValue)
                {
                    --count;
                }
            }

            for (; count > 0 && ! candidates.isEmpty(); --count)
            {
                const auto slice = candidates.take (draw (candidates.size()));
                entries[slice].*field = pickValue (slice);
            }
        }

        if (target == nullptr)
            sendChange();
    }

    /** Every unlocked slice of entries, in slice order, takes shape (an amount of its own). */
    template <typename Shape>
    void rollEach (OVTrackSlice* entries, const OVDiceTrackState::Unit& settings, Shape&& shape) noexcept
    {
        for (int s = 0; s < sliceCount(); ++s)
            if (! locked[s])
                entries[s].*field = (T) shape (drawAmount (settings));
    }

    bool locked[OVTrackState::maxSlices] = {};
    OVDice* const diceSource; // random source and settings of the slice dice
    OVTrackSlice* const slices;
    OVMorphingUnit* const morphing;

private:
    /** The Morphing unit's lock upstream of it, the unit's own lock otherwise. */
    const juce::CriticalSection& editLock() const noexcept { return morphing != nullptr ? morphing->getLock() : lock; }

    T OVTrackSlice::*const field;
};
