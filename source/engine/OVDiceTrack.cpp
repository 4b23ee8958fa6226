/*
 * Stores one track's dice settings and keeps fixed values and ranges inside per-unit limits. Each
 * unit is an index into the state, the limits and the default tables alike. Single values outside
 * the limits are ignored, ranges are clipped, and setLimits() pulls stored values into the new
 * limits. Since values are judged by the limits in force, the limits must be set before a state is
 * recalled. Nothing here locks, so callers provide the locking.
 */
#include "OVDiceTrack.h"

#include "OVByteRecord.h"
#include "OVDiceRange.h"

namespace
{
// The rows follow the order of OVUnitType, as its values index them. Each fixed value and range
// must fit its limit row: reset() would ignore such a fixed value and clip or skip such a range.
constexpr bool defaultActive[] = { true, false, true, false, false };
constexpr int defaultFixed[] = { 8, 8, 1, 90, 0 };
constexpr int defaultRange[][2] = { { 0, 1 }, { 0, 1 }, { 1, 3 }, { 80, 100 }, { -12, 12 } };
constexpr int defaultLimit[][2] = { { 0, 16 }, { 0, 16 }, { 1, 5 }, { 0, 100 }, { -12, 12 } };

OVUnitType unitAt (size_t u) { return (OVUnitType) u; }
} // namespace

OVDiceTrackState OVDiceTrackState::defaults()
{
    OVDiceTrackState s;

    for (size_t u = 0; u < numDicedUnits; ++u)
        s.units[u] = { defaultActive[u], false, defaultFixed[u], { defaultRange[u][0], defaultRange[u][1] } };

    return s;
}

juce::String OVDiceTrackState::encode (const OVDiceTrackState& s)
{
    OVByteRecord::Writer w;

    // Each unit takes 14 bytes: two flags, a four-byte value and an eight-byte range. Five units
    // and the four track bytes make the 74 of recordSize, and decode() must read them in this
    // order.
    for (const auto& unit : s.units)
    {
        w.writeByte (unit.active);
        w.writeByte (unit.fixedMode);
        w.writeInt32 (unit.fixedValue);
        w.writeRange (unit.range);
    }

    w.writeByte (s.locked);
    w.writeByte (s.sliceAmount);
    w.writeByte (s.infinity);
    w.writeByte (s.infinityCounter);
    return OVByteRecord::toText (w.getRecord());
}

void OVDiceTrackState::decode (OVDiceTrackState& s, const juce::String& text)
{
    const auto record = OVByteRecord::fromTextOfSize (text, recordSize);

    if (! record.has_value())
        return;

    OVByteRecord::Reader r (*record);

    for (auto& unit : s.units)
    {
        unit.active = r.readBool();
        unit.fixedMode = r.readBool();
        unit.fixedValue = r.readInt32();
        unit.range = r.readRange();
    }

    s.locked = r.readBool();
    s.sliceAmount = r.readByte();
    s.infinity = r.readBool();
    s.infinityCounter = r.readByte();
}

// Fills in the limits only. The units stay inactive with zero values until reset() applies the
// defaults, which OVDice does right after construction.
OVDiceTrack::OVDiceTrack (uint8_t index)
    : trackIndex (index)
{
    for (size_t u = 0; u < numDicedUnits; ++u)
        limits[u] = { defaultLimit[u][0], defaultLimit[u][1] };
}

juce::Range<int> OVDiceTrack::defaultLimits (OVUnitType unit) noexcept
{
    const auto u = index (unit);
    return { defaultLimit[u][0], defaultLimit[u][1] };
}

// Leaves the track lock and the sample lock alone; OVDice::reset() clears those itself.
void OVDiceTrack::reset()
{
    const auto defaults = OVDiceTrackState::defaults();

    for (size_t u = 0; u < numDicedUnits; ++u)
    {
        const auto unit = unitAt (u);
        // Comes first because the fixed value and the range below are checked against these
        // limits.
        limits[u] = defaultLimits (unit);
        setDiceActive (unit, defaults.units[u].active);
        setFixedMode (unit, false);
        setFixedSlices (unit, defaults.units[u].fixedValue);

        const auto& range = defaults.units[u].range;

        if (state.units[u].range != range && OVDiceRange::overlaps (range, limits[u]))
            storeRange (unit, OVDiceRange::clip (range.getStart(), range.getEnd(), limits[u]));
    }

    setSliceAmount (1);
    setInfinity (false);
    // setInfinity() returns early when infinity is already off, so the count is cleared here as
    // well.
    infinityCountdown = 0;
    setInfinityCounter (1, true);
}

void OVDiceTrack::setDiceActive (OVUnitType unit, bool active)
{
    auto& stored = state.units[index (unit)].active;

    if (stored == active)
        return;

    stored = active;
    listeners.call (&Listener::diceActiveChanged, trackIndex, unit, active);
}

void OVDiceTrack::setFixedMode (OVUnitType unit, bool fixed)
{
    auto& stored = state.units[index (unit)].fixedMode;

    if (stored == fixed)
        return;

    stored = fixed;
    listeners.call (&Listener::fixedModeChanged, trackIndex, unit, fixed);
}

void OVDiceTrack::setFixedSlices (OVUnitType unit, int value)
{
    auto& stored = state.units[index (unit)].fixedValue;

    // An outside value is dropped, not clamped: under limits {1, 5}, both 0 and 6 leave the stored
    // value as it was.
    if (! OVDiceRange::contains (limits[index (unit)], value) || stored == value)
        return;

    stored = value;
    listeners.call (&Listener::fixedSlicesChanged, trackIndex, unit, value);
}

// Stores without checking and always notifies, so callers pass a range already fitted to the
// limits.
void OVDiceTrack::storeRange (OVUnitType unit, const juce::Range<int>& range)
{
    state.units[index (unit)].range = range;
    listeners.call (&Listener::rangeChanged, trackIndex, unit, range);
}

void OVDiceTrack::setRangeMinimum (OVUnitType unit, int value)
{
    moveRangeEnd (unit, value, true);
}

void OVDiceTrack::setRangeMaximum (OVUnitType unit, int value)
{
    moveRangeEnd (unit, value, false);
}

void OVDiceTrack::moveRangeEnd (OVUnitType unit, int value, bool minimum)
{
    const auto& lim = limits[index (unit)];
    const auto& range = state.units[index (unit)].range;

    // A minimum above the limits or a maximum below them cannot be met.
    if (minimum ? (value > lim.getEnd() || value == range.getStart())
                : (value < lim.getStart() || value == range.getEnd()))
        return;

    // The other end gives way when the ends would cross. With {2, 4} under limits {0, 16}, a
    // minimum of 6 gives {6, 6} and a maximum of 1 gives {1, 1}. A maximum of 20 is cut to give
    // {2, 16}.
    storeRange (unit, minimum ? OVDiceRange::withMinimum (range, value, lim) : OVDiceRange::withMaximum (range, value, lim));
}

void OVDiceTrack::setLimits (OVUnitType unit, const juce::Range<int>& newLimits)
{
    const auto u = index (unit);

    if (limits[u] == newLimits)
        return;

    limits[u] = newLimits;

    const auto& range = state.units[u].range;
    const auto hi = newLimits.getEnd();
    // A range wholly above the new limits is moved to their end, because clip() would leave it at
    // its own start. Under {0, 8}, {10, 12} becomes {8, 8}, where clip() would give {10, 10}; {6,
    // 12} becomes {6, 8}.
    storeRange (unit, range.getStart() <= hi ? OVDiceRange::clip (range.getStart(), range.getEnd(), newLimits) : juce::Range<int> (hi, hi));

    auto& fixed = state.units[u].fixedValue;
    // Clamped, unlike in setFixedSlices(), because the old value cannot stay if the new limits
    // exclude it. Listeners are told even if it did not move.
    fixed = juce::jlimit (newLimits.getStart(), hi, fixed);
    listeners.call (&Listener::fixedSlicesChanged, trackIndex, unit, fixed);
}

void OVDiceTrack::setSliceAmount (unsigned char amount)
{
    // The amount counts slices, so it is bound by the Re-arrange limits. OVDensityUnit::dice()
    // reads it as the number of slices that repeat.
    if (! OVDiceRange::contains (limits[index (OVUnitType::Rearrange)], amount) || state.sliceAmount == amount)
        return;

    state.sliceAmount = amount;
    listeners.call (&Listener::sliceAmountChanged, trackIndex, amount);
}

void OVDiceTrack::setInfinity (bool on)
{
    if (state.infinity == on)
        return;

    state.infinity = on;
    infinityCountdown = 0;
    listeners.call (&Listener::infinityChanged, trackIndex, on);
}

void OVDiceTrack::setInfinityCounter (unsigned char counter, bool notify)
{
    // Raised before the comparison, so 0 on a counter of 1 is no change, and listeners hear the
    // corrected value.
    counter = juce::jmax ((unsigned char) 1, counter);

    if (state.infinityCounter == counter)
        return;

    state.infinityCounter = counter;

    if (notify)
        listeners.call (&Listener::infinityCounterChanged, trackIndex, counter);
}

void OVDiceTrack::setLocked (bool locked)
{
    if (state.locked == locked)
        return;

    // Written before the callback, so onUnlock already finds the track unlocked. The callback
    // takes the sequencer's lock, so the caller must not hold the OVDice lock when unlocking.
    state.locked = locked;

    if (! locked && onUnlock != nullptr)
        onUnlock();

    listeners.call (&Listener::lockedChanged, trackIndex, locked);
}

void OVDiceTrack::setSampleLocked (bool locked, bool notify)
{
    if (sampleLocked == locked)
        return;

    // Kept outside OVDiceTrackState, so encode() does not write it; OVDice::saveState() stores it
    // as an attribute.
    sampleLocked = locked;

    if (notify)
        listeners.call (&Listener::sampleLockedChanged, trackIndex, locked);
}

// Each value is applied only as far as the present limits allow; a value that cannot be used
// leaves the old one in place.
void OVDiceTrack::setState (const OVDiceTrackState& newState, bool keepInfinity)
{
    for (size_t u = 0; u < numDicedUnits; ++u)
    {
        const auto unit = unitAt (u);
        const auto& wanted = newState.units[u];
        setDiceActive (unit, wanted.active);
        setFixedMode (unit, wanted.fixedMode);
        setFixedSlices (unit, wanted.fixedValue);

        // Under limits {0, 16}, a wanted {12, 20} is stored as {12, 16}, while {20, 24} has
        // nothing in common with them and changes nothing.
        if (OVDiceRange::overlaps (wanted.range, limits[u]))
        {
            const auto clipped = OVDiceRange::clip (wanted.range.getStart(), wanted.range.getEnd(), limits[u]);

            if (clipped != state.units[u].range)
                storeRange (unit, clipped);
        }
    }

    // A recalled lock is stored as it was; unlocking here is not a user's unlock.
    if (state.locked != newState.locked)
    {
        // Bypassing setLocked() keeps onUnlock from running, which matters because
        // OVDice::loadState() calls this with its lock held.
        state.locked = newState.locked;
        listeners.call (&Listener::lockedChanged, trackIndex, state.locked);
    }

    setSliceAmount (newState.sliceAmount);

    // When kept, the running countdown survives as well, since only setInfinity() would clear it
    // here.
    if (! keepInfinity)
    {
        setInfinity (newState.infinity);
        setInfinityCounter (newState.infinityCounter, true);
    }
}
