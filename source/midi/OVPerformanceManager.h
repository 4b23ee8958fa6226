#pragma once

#include "OVFixedList.h"
#include "ovk/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class OVActionManager;
class OVPlayhead;
class OVSequencer;

/** What a click on a stored snapshot key does on the on-screen keyboard. */
enum class OVSnapshotAction : juce::uint8
{
    none,
    move,
    lock,
    clear
};

/** The 48 performance keys: the first octave cues tracks, the second solos them, the last two
    recall and store the 24 snapshots. In quantised mode, key events made while playing wait
    for the sequencer's next step or cycle end, where the audio thread carries them out.

    Lock order: the processor's callback lock, then this manager's lock. Whoever calls into the
    key state off the audio thread must hold the callback lock first, because the key state
    calls back here with its own lock held. */
class OVPerformanceManager : public juce::MidiKeyboardState::Listener
{
public:
    static constexpr int numKeys = 48;
    static constexpr int firstSnapshotKey = 24;
    static constexpr int noPendingSnapshot = 4096;
    static constexpr int releaseSnapshot = -1;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void snapshotCleared() {}
        virtual void snapshotActionChanged (OVSnapshotAction) {}
        virtual void holdCueChanged (bool) {}
        virtual void holdSoloChanged (bool) {}
        virtual void holdSnapshotChanged (bool) {}
        virtual void quantModeChanged (bool) {}
        virtual void keysChanged() {}
    };

    OVPerformanceManager (const juce::CriticalSection& callbackLock, OVPlayhead& playhead,
                          OVSequencer& sequencer, OVActionManager& actionManager);
    ~OVPerformanceManager() override;

    void handleNoteOn (juce::MidiKeyboardState* source, int midiChannel, int key, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* source, int midiChannel, int key, float velocity) override;

    /** Releases every key, whatever the hold switches say, and drops what is queued. */
    void allKeysOff();

    void setQuantMode (bool on);
    void setSnapshotAction (OVSnapshotAction action);
    void setHoldCue (bool on);
    void setHoldSolo (bool on);
    void setHoldSnapshot (bool on);

    void clearSnapshot (unsigned char slot);
    void clearAllSnapshots();
    void generateSnapshots();

    /** Called by the audio thread at each quantisation point; returns at once, without locking
        or allocating, when nothing waits. */
    void applyPendingEvents (bool force) noexcept;

    void saveSettingsToXml (juce::XmlElement* element, bool isPreset) const;
    void loadSettingsFromXml (const juce::XmlElement* element, bool isPreset);

    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

    /** For the on-screen keyboard: presses and releases a key through the key state, under the
        callback lock as the lock order asks. */
    void pressKey (int key);
    void releaseKey (int key);
    int getCurrentSnapshotKey() const noexcept { return currentSnapshotKey; }
    int getPendingSnapshot() const noexcept { return pendingSnapshot; }
    bool hasPendingPress (int key) const;
    bool isKeyHeld (int key) const noexcept { return juce::isPositiveAndBelow (key, firstSnapshotKey) && (heldKeys & (1u << key)) != 0; }

    bool getHoldCue() const noexcept { return holdCue; }
    bool getHoldSolo() const noexcept { return holdSolo; }
    bool getHoldSnapshot() const noexcept { return holdSnapshot; }
    OVSnapshotAction getSnapshotAction() const noexcept { return snapshotAction; }
    bool getQuantMode() const noexcept { return quantMode; }
    bool getRestoreFx() const noexcept { return restoreFx; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    struct KeyEvent
    {
        int key = 0;
        bool on = false;
    };

    static constexpr int maxPendingEvents = 64;

    void performNoteOn (int key);
    void performNoteOff (int key, bool force);
    void releaseHeldRow (int firstKey, bool rowHeld);
    bool isQueueing() const noexcept;
    int findPending (int key, bool on) const noexcept;
    void setRowFlag (int key, bool on);
    void setPlayingIfPerforming (bool shouldPlay);

    const juce::CriticalSection& callbackLock;
    OVPlayhead& playhead;
    OVSequencer& sequencer;
    OVActionManager& actionManager;

    std::atomic<int> currentSnapshotKey { -1 };
    std::atomic<int> pendingSnapshot { noPendingSnapshot };
    juce::MidiKeyboardState keyboardState;
    std::atomic<juce::uint32> heldKeys { 0 }; // one bit per cue and solo key
    OVFixedList<KeyEvent, maxPendingEvents> pendingEvents;
    std::atomic<int> numPendingEvents { 0 };
    bool holdCue = false, holdSolo = false, holdSnapshot = false;
    OVSnapshotAction snapshotAction = OVSnapshotAction::none;
    std::atomic<bool> quantMode { false };
    bool restoreFx = false;
    ovk::ListenerList<Listener> listeners;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (OVPerformanceManager)
};
