#pragma once

#include <cstdint>

struct OVTrackSlice;

/** What every per-slice unit offers for dicing, resetting and locking its slice values. */
class OVDiceUnit
{
public:
    virtual ~OVDiceUnit() = default;

    /** Every slice 0 .. N-1, locked or not, back to the unit's reset value. */
    virtual void reset (bool clearLocks) = 0;

    /** Every unlocked slice 0 .. N-1 back to the unit's reset value; locked slices keep theirs
        and their locks. Crossfaded where the unit needs it, and notified. */
    virtual void resetUnlocked() = 0;

    /** New random values for the unlocked slices 0 .. N-1 within the track's dice settings.
        A null target rolls the live slices, crossfaded where the unit needs it, and notifies;
        otherwise the 64 entries of target receive the values silently. The roll allocates
        nothing (a notification from another thread is queued by the listener list). */
    virtual void dice (OVTrackSlice* target) noexcept = 0;

    /** Unlocks slices 0 .. N-1; flags of slices N..63 stay for a later larger slice count. */
    virtual void clearLocks (bool notify) = 0;

    virtual bool isLocked (uint8_t slice) const noexcept = 0;
    virtual void setLocked (uint8_t slice, bool locked) noexcept = 0;
};
