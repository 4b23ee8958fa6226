#pragma once

#include <cstdint>

/** What every per-slice unit offers for resetting and locking its slice values. */
class OVDiceUnit
{
public:
    virtual ~OVDiceUnit() = default;

    /** Every slice 0 .. N-1, locked or not, back to the unit's reset value. */
    virtual void reset (bool clearLocks) = 0;

    /** Unlocks slices 0 .. N-1; flags of slices N..63 stay for a later larger slice count. */
    virtual void clearLocks (bool notify) = 0;

    virtual bool isLocked (uint8_t slice) const noexcept = 0;
    virtual void setLocked (uint8_t slice, bool locked) noexcept = 0;
};
