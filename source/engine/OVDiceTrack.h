#pragma once

#include "OVUnitType.h"
#include "ovk/ListenerList.h"

#include <array>
#include <atomic>
#include <functional>

/** A track's dice settings as they are stored: five unit blocks and four track bytes. */
struct OVDiceTrackState
{
    static constexpr size_t recordSize = 74;

    struct Unit
    {
        bool active = false;
        bool fixedMode = false;
        int fixedValue = 0;
        juce::Range<int> range;
    };

    std::array<Unit, numDicedUnits> units;
    bool locked = false;
    uint8_t sliceAmount = 1;
    bool infinity = false;
    uint8_t infinityCounter = 1;

    /** What a fresh track dices with. */
    static OVDiceTrackState defaults();

    static juce::String encode (const OVDiceTrackState& state);

    /** Leaves the record unchanged unless the text holds exactly one record. */
    static void decode (OVDiceTrackState& state, const juce::String& text);
};

/** One track's dice settings: which units are diced, fixed or ranged amounts with their limits,
    the Density slice amount, per-track infinity and the track and sample locks. Has no lock of
    its own; its setters run under the caller's locks, and the audio thread only reads it. */
class OVDiceTrack
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void diceActiveChanged (unsigned char, OVUnitType, bool) {}
        virtual void fixedModeChanged (unsigned char, OVUnitType, bool) {}
        virtual void fixedSlicesChanged (unsigned char, OVUnitType, int) {}
        virtual void rangeChanged (unsigned char, OVUnitType, const juce::Range<int>&) {}
        virtual void sliceAmountChanged (unsigned char, unsigned char) {}
        virtual void infinityChanged (unsigned char, bool) {}
        virtual void infinityCounterChanged (unsigned char, unsigned char) {}
        virtual void lockedChanged (unsigned char, bool) {}
        virtual void sampleLockedChanged (unsigned char, bool) {}
    };

    explicit OVDiceTrack (uint8_t trackIndex);

    static juce::Range<int> defaultLimits (OVUnitType unit) noexcept;

    void reset();
    void setDiceActive (OVUnitType unit, bool active);
    void setFixedMode (OVUnitType unit, bool fixed);
    void setFixedSlices (OVUnitType unit, int value);
    void setRangeMinimum (OVUnitType unit, int value);
    void setRangeMaximum (OVUnitType unit, int value);

    /** setRangeMinimum or setRangeMaximum. */
    void moveRangeEnd (OVUnitType unit, int value, bool minimum);
    void setLimits (OVUnitType unit, const juce::Range<int>& newLimits);
    void setSliceAmount (unsigned char amount);
    void setInfinity (bool on);

    /** Counters below 1 count as 1. */
    void setInfinityCounter (unsigned char counter, bool notify);

    /** Unlocking calls onUnlock before the listeners hear of it. */
    void setLocked (bool locked);
    void setSampleLocked (bool locked, bool notify);
    void setState (const OVDiceTrackState& newState, bool keepInfinity);

    const OVDiceTrackState& getState() const noexcept { return state; }
    const OVDiceTrackState::Unit& getUnit (OVUnitType unit) const noexcept { return state.units[index (unit)]; }
    juce::Range<int> getLimits (OVUnitType unit) const noexcept { return limits[index (unit)]; }
    bool isLocked() const noexcept { return state.locked; }
    bool isSampleLocked() const noexcept { return sampleLocked; }
    uint8_t getIndex() const noexcept { return trackIndex; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    std::atomic<int32_t> infinityCountdown { 0 };

    /** Installed by the sequencer before the track can be unlocked. */
    std::function<void()> onUnlock;

private:
    static size_t index (OVUnitType unit) noexcept { return (size_t) unit; }
    void storeRange (OVUnitType unit, const juce::Range<int>& range);

    OVDiceTrackState state;
    const uint8_t trackIndex;
    bool sampleLocked = false;
    std::array<juce::Range<int>, numDicedUnits> limits;
    ovk::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (OVDiceTrack)
};
