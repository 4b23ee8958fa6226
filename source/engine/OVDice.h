#pragma once

#include "OVDiceTrack.h"

#include <memory>

enum class OVDiceMode : uint8_t
{
    Regular = 0,
    Remix = 1
};

/** Complexity of the pattern dice. */
enum class OVDiceSequenceMode : uint8_t
{
    Subtle = 0,
    Normal = 1,
    Complex = 2
};

/** The global dice settings as they are stored. */
struct OVDiceState
{
    static constexpr size_t recordSize = 24;

    OVDiceMode diceMode = OVDiceMode::Regular;
    bool sequencerDiceActive = true;
    OVDiceSequenceMode sequenceMode = OVDiceSequenceMode::Complex;
    uint8_t anchorTrack = 0;
    bool infinity = false;
    uint8_t infinityCounter = 1;
    bool disintegration = false;
    uint8_t disintegrationCounter = 4;
    juce::Range<int> rearrangeRange { 0, 1 };
    juce::Range<int> reverseRange { 0, 1 };

    static juce::String encode (const OVDiceState& state);

    /** Leaves the record unchanged unless the text holds exactly one record. */
    static void decode (OVDiceState& state, const juce::String& text);
};

/** Every dice setting: the global ones here, the per-track ones in six OVDiceTrack, and the one
    random source of all dice operations. */
class OVDice
{
public:
    static constexpr int numTracks = 6;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void diceModeChanged (OVDiceMode) {}
        virtual void sequencerDiceActiveChanged (bool) {}
        virtual void sequenceModeChanged (OVDiceSequenceMode) {}
        virtual void anchorTrackChanged (unsigned char) {}
        virtual void infinityChanged (bool) {}
        virtual void infinityCounterChanged (unsigned char) {}
        virtual void disintegrationChanged (bool) {}
        virtual void disintegrationCounterChanged (unsigned char) {}
        virtual void rangeChanged (OVUnitType, const juce::Range<int>&) {}
        virtual void limitsChanged() {}
        virtual void lockModeChanged (bool) {}
    };

    OVDice();

    // Setters ignore values outside their range: modes beyond the enumerations, anchor tracks
    // above 6, counters below 1.
    void setDiceMode (OVDiceMode mode, bool notify);
    void setSequencerDiceActive (bool active, bool notify);
    void setSequenceMode (OVDiceSequenceMode mode);
    void setAnchorTrack (unsigned char track, bool notify);
    void setInfinity (bool on);
    void setInfinityCounter (unsigned char counter, bool notify);
    void setDisintegration (bool on);
    void setDisintegrationCounter (unsigned char counter);
    void setLockMode (bool on);

    /** Re-arrange and Reverse only; with propagate every track takes the new end within its own limits. */
    void setRangeMinimum (OVUnitType unit, int value, bool propagate, bool notify);
    void setRangeMaximum (OVUnitType unit, int value, bool propagate, bool notify);

    /** Re-arrange and Reverse only: the range clipped into the limits. */
    void setRange (OVUnitType unit, const juce::Range<int>& range, bool notify);

    /** The union of the tracks' Re-arrange limits. */
    void updateLimits();

    /** Resets the global settings and both locks of every track; keeps the anchor and lock mode. */
    void reset();

    /** A uniform integer in [start, end]; safe from any thread, the audio thread included. */
    int randomInRange (const juce::Range<int>& range) noexcept;

    /** A uniform integer in 0..n-1 that always takes one draw, also for n = 1. */
    int nextInt (int n) noexcept;

    /** Makes every later draw repeatable. */
    void setRandomSeed (juce::int64 seed) noexcept;

    void setState (const OVDiceState& newState, bool keepInfinity);
    void saveState (juce::XmlElement* element, bool isPreset) const;
    void loadState (const juce::XmlElement* element, bool isPreset);

    const OVDiceState& getState() const noexcept { return state; }
    juce::Range<int> getRange (OVUnitType unit) const noexcept;
    juce::Range<int> getLimits() const noexcept { return limits; }
    bool getLockMode() const noexcept { return lockMode; }
    OVDiceTrack& getTrack (int index) noexcept { return *tracks[(size_t) index]; }
    const OVDiceTrack& getTrack (int index) const noexcept { return *tracks[(size_t) index]; }
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Cycle ends since the last automatic dice; the audio thread counts them. */
    std::atomic<uint8_t> infinityCountdown { 0 };

    /** Disintegration passes still to run. */
    std::atomic<uint8_t> disintegrationCountdown { 4 };

private:
    juce::Range<int>* rangeFor (OVUnitType unit) noexcept;
    void moveRangeEnd (OVUnitType unit, int value, bool minimum, bool propagate, bool notify);
    void storeRange (OVUnitType unit, const juce::Range<int>& range, bool notify);

    OVDiceState state;
    std::array<std::unique_ptr<OVDiceTrack>, numTracks> tracks;
    juce::Random random;
    juce::SpinLock randomLock;
    juce::Range<int> limits { 0, 16 };
    bool lockMode = false;
    juce::CriticalSection lock;
    ovk::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (OVDice)
};
