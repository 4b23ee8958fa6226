#pragma once

#include "OVSequencer.h"
#include "ovk/File.h"
#include "ovk/ListenerList.h"

#include <atomic>

class OVProcessor;
class OVPlayhead;

/** The edit history and the snapshots: a ring of 40 whole states, walked back and forth by undo
    and redo, and 24 snapshot slots that performances store and recall.

    Every operation holds the processor's callback lock while it reads or changes the ring, the
    slots or the live model, so it may be called from any thread: a recall from a MIDI thread or
    from inside the audio callback meets neither a half-stored state nor a half-run edit. */
class OVActionManager
{
public:
    static constexpr int numUndoSteps = 40;
    static constexpr int numSnapshots = 24;

    /** One track's part of a whole state. */
    struct TrackState
    {
        /** Undo steps only; empty when no sample was loaded. */
        ovk::File sample { juce::File() };

        /** Only the persistent fields are used; the derived ones are rebuilt on restore. */
        OVTrackState state;

        /** Per unit and slice; only the slices of the record's slicer mode carry data. */
        OVTrackState::LockFlags locked {};
    };

    /** One whole editable state. Undo steps use tempo, perform mode and samples; snapshots use
        the cue and solo flags and the user and lock marks instead. */
    struct State
    {
        bool valid = false;
        bool user = false;
        bool lock = false;
        double tempo = 0.0;
        bool performMode = false;
        OVQuantization quantization = OVQuantization::bar;
        juce::Range<double> range;
        std::array<bool, OVSequencer::numTracks + 1> cue {}, solo {};
        bool poly = false;
        uint8_t masterVolume = 0;
        OVPattern::Cells pattern {};
        OVPattern::Locks lockedSteps {};
        std::array<TrackState, OVSequencer::numTracks> tracks;
        OVDiceState dice;
        std::array<OVDiceTrackState, OVSequencer::numTracks> diceTracks {};
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The contents, lock or validity of a slot changed. */
        virtual void snapshotChanged (unsigned char) {}

        /** The current snapshot changed or was set again. */
        virtual void currentSnapshotChanged() {}
    };

    OVActionManager (OVProcessor& processor, OVPlayhead& playhead, OVSequencer& sequencer);

    /** Opens a step, storing the state from before the gesture; does nothing while one is
        open, so a whole gesture is one step. Drops what redo could have reached. */
    void startAction();

    /** Closes the open step; nothing without one. */
    void endAction();

    /** Opens the step closed last again, for a gesture that turns out to continue it (the second
        press of a double-click); nothing while a step is open, after an undo, or with no step. */
    void continueLastAction();

    void undo();
    void redo();

    /** Empties the history and every snapshot slot; host state loads call it before reading. */
    void reset();

    /** Stores the live model into a slot as the user's snapshot and makes it current. */
    void saveSnapshot (unsigned char slot);

    /** Recalls a stored slot as one undo step and makes it current; an empty slot does nothing.
        Samples, tempo, perform mode and the dice's infinity settings stay as they are; cue and
        solo flags are the caller's to apply. */
    void loadSnapshot (unsigned char slot);

    /** Empties and unlocks a slot. */
    void resetSnapshot (unsigned char slot);

    /** The target takes the source's snapshot and keeps its own lock; the source is emptied. */
    void moveSnapshot (unsigned char from, unsigned char to);

    /** Stores the live model into a slot and rolls the dice over the stored copy only. */
    void generateSnapshot (unsigned char slot);

    /** Only the mark; callers decide what a locked slot means. Nothing is notified. */
    void setSnapshotLocked (unsigned char slot, bool locked);

    /** Writes the 24 slots as children of a "Snapshots" element. */
    void saveSnapshotsToXml (juce::XmlElement* element) const;

    /** Reads the slots from a "Snapshots" element; parts that are missing or do not decode
        leave the slot's previous values. A null element does nothing. */
    void loadSnapshotsFromXml (const juce::XmlElement* element, unsigned char version);

    /** The record of slot 0..23. */
    const State& getSnapshot (unsigned char slot) const noexcept { return snapshots[(size_t) juce::jmin ((int) slot, numSnapshots - 1)]; }

    /** The slot last stored, recalled or moved and not edited since; -1 for none. */
    int getCurrentSnapshot() const noexcept { return currentSnapshot.load(); }

    /** An edit has started since the last recall. */
    bool isEdited() const noexcept { return edited.load(); }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    void storeState (bool toSnapshot, int index);
    void restoreState (bool fromSnapshot, int index);
    void closeAction() noexcept;
    const juce::CriticalSection& callbackLock() const noexcept;

    std::atomic<bool> edited { false };
    OVProcessor& processor;
    OVPlayhead& playhead;
    OVSequencer& sequencer;
    OVDice& dice;
    std::array<State, numUndoSteps> undoSteps;
    std::array<State, numSnapshots> snapshots;
    int ringIndex = 0;
    int redoCount = 0;
    bool actionOpen = false;
    std::atomic<int> currentSnapshot { -1 };
    ovk::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (OVActionManager)
};
