/*
 * Turns note events from the key state into cue and solo flags, snapshot recalls and transport
 * starts and stops. An event enters through handleNoteOn or handleNoteOff, then either goes
 * straight to performNoteOn or performNoteOff or waits in pendingEvents and pendingSnapshot until
 * applyPendingEvents runs it. heldKeys and currentSnapshotKey record what has been carried out,
 * and the row flags are worked out from those two and the snapshot's own flags. The perform
 * methods may lock again what their caller already holds, because juce::CriticalSection is
 * re-entrant.
 */
#include "OVPerformanceManager.h"

#include "OVActionManager.h"
#include "OVPlayhead.h"
#include "OVSequencer.h"

namespace
{
constexpr int blackKeys = 0x54A; // pitch classes 1, 3, 6, 8 and 10
constexpr int numIndexes = 7; // all tracks, then tracks 1 to 6

bool isWhite (int key) noexcept { return (blackKeys & (1 << (key % 12))) == 0; }

// C, D, E, F, G, A, B of an octave are the indexes 0 (all tracks) to 6.
int indexOfKey (int key) noexcept
{
    const auto pc = key % 12;
    // The gap between E and F has no black key, so pitch classes from 5 up are shifted by one
    // before halving: E is 4 / 2 = 2, F is (5 + 1) / 2 = 3 and B is (11 + 1) / 2 = 6.
    return (pc < 5 ? pc : pc + 1) / 2;
}

// Inverse of indexOfKey within one octave: index 3 of the solo octave is 12 + 2 * 3 - 1 = 17, its
// F.
int keyOfIndex (int octaveStart, int index) noexcept { return octaveStart + (index <= 2 ? 2 * index : 2 * index - 1); }

// The audio block holds the sequencer's lock when it applies queued keys, so every path that
// takes this manager's lock and then edits the sequencer takes the sequencer's lock before it.
class KeyLocks
{
public:
    KeyLocks (const juce::CriticalSection& callback, const juce::CriticalSection& sequencer, const juce::CriticalSection& performance)
        : callbackLock (callback)
        , sequencerLock (sequencer)
        , performanceLock (performance)
    {
    }

private:
    // Members are initialised in the order declared here, not in the order of the initialiser
    // list, so this line sets the lock order; destruction releases them in reverse.
    const juce::ScopedLock callbackLock, sequencerLock, performanceLock;
};
} // namespace

OVPerformanceManager::OVPerformanceManager (const juce::CriticalSection& callbackLockToUse, OVPlayhead& playheadToUse,
                                            OVSequencer& sequencerToUse, OVActionManager& actions)
    : callbackLock (callbackLockToUse),
      playhead (playheadToUse),
      sequencer (sequencerToUse),
      actionManager (actions)
{
    keyboardState.addListener (this);
}

OVPerformanceManager::~OVPerformanceManager()
{
    keyboardState.removeListener (this);
}

// With the transport stopped there is no coming step to wait for, so keys act at once even in
// quantised mode.
bool OVPerformanceManager::isQueueing() const noexcept
{
    return quantMode && playhead.playing;
}

// Gives the first match or -1. The caller must hold this manager's lock, since the list itself is
// not atomic.
int OVPerformanceManager::findPending (int key, bool on) const noexcept
{
    for (int i = 0; i < pendingEvents.size(); ++i)
        if (pendingEvents[i].key == key && pendingEvents[i].on == on)
            return i;

    return -1;
}

bool OVPerformanceManager::hasPendingPress (int key) const
{
    const juce::ScopedLock sl (lock);
    return findPending (key, true) >= 0;
}

void OVPerformanceManager::handleNoteOn (juce::MidiKeyboardState*, int, int key, float)
{
    if (! juce::isPositiveAndBelow (key, numKeys))
        return;

    if (key >= firstSnapshotKey)
    {
        // Holding a cue or solo key (the transport's key 12 alone aside) makes a snapshot key store.
        const auto slot = (unsigned char) (key - firstSnapshotKey);
        const auto held = heldKeys.load();
        const auto othersHeld = held != 0 && held != (1u << 12);

        // Storing takes place at once, even in quantised mode, and the key press then ends without
        // a recall. An empty slot is therefore filled by its first press and recalled by the next.
        if (! actionManager.getSnapshot (slot).valid || othersHeld)
        {
            actionManager.saveSnapshot (slot);
            return;
        }
    }

    if (! isQueueing())
    {
        performNoteOn (key);
        return;
    }

    // From here only the queue changes, not the sequencer, so this manager's lock is enough.
    const juce::ScopedLock sl (lock);

    if (key >= firstSnapshotKey)
    {
        // There is room for one waiting snapshot, so the latest press replaces an earlier press or
        // release.
        pendingSnapshot = key - firstSnapshotKey;
    }
    else if (const auto release = findPending (key, false); release >= 0)
    {
        // The key is still held because its release has not run yet; dropping that release keeps
        // it held without a gap.
        pendingEvents.remove (release);
    }
    else if (pendingEvents.size() < maxPendingEvents)
    {
        pendingEvents.add ({ key, true });
    }

    numPendingEvents = pendingEvents.size();
    listeners.call (&Listener::keysChanged);
}

void OVPerformanceManager::pressKey (int key)
{
    if (! juce::isPositiveAndBelow (key, numKeys))
        return;

    const juce::ScopedLock cl (callbackLock);
    // The handlers ignore the channel, but the hold switches later ask the key state about channel
    // 1, so presses are made there.
    keyboardState.noteOn (1, key, 1.0f);
}

void OVPerformanceManager::releaseKey (int key)
{
    if (! juce::isPositiveAndBelow (key, numKeys))
        return;

    const juce::ScopedLock cl (callbackLock);
    keyboardState.noteOff (1, key, 0.0f);
}

void OVPerformanceManager::handleNoteOff (juce::MidiKeyboardState*, int, int key, float)
{
    if (! juce::isPositiveAndBelow (key, numKeys))
        return;

    if (! isQueueing())
    {
        performNoteOff (key, false);
        return;
    }

    const juce::ScopedLock sl (lock);

    if (key >= firstSnapshotKey)
    {
        const auto slot = key - firstSnapshotKey;

        // A recall that is still waiting is replaced by the release, so it is not carried out.
        // Releasing a key that is neither current nor waiting leaves the queue alone.
        if (currentSnapshotKey == slot || pendingSnapshot == slot)
            pendingSnapshot = releaseSnapshot;
    }
    else if (const auto press = findPending (key, true); press >= 0)
    {
        // Pressed and released before the next step: the two cancel out and the sequencer sees
        // neither.
        pendingEvents.remove (press);
    }
    else if (pendingEvents.size() < maxPendingEvents)
    {
        // A full list drops the event, which keeps the queue within its fixed size.
        pendingEvents.add ({ key, false });
    }

    numPendingEvents = pendingEvents.size();
    listeners.call (&Listener::keysChanged);
}

// Expects a white key below 24. Key 17 has pitch class 5, so it sets the solo flag of index 3.
void OVPerformanceManager::setRowFlag (int key, bool on)
{
    const auto index = (unsigned char) indexOfKey (key);

    if (key < 12)
        sequencer.setCue (index, on);
    else
        sequencer.setSolo (index, on);
}

void OVPerformanceManager::setPlayingIfPerforming (bool shouldPlay)
{
    if (playhead.performMode && playhead.playing != shouldPlay)
        playhead.setPlaying (shouldPlay, true, false);
}

// Black keys do nothing and never get a bit in heldKeys, which is what lets the release path
// ignore them too.
void OVPerformanceManager::performNoteOn (int key)
{
    const KeyLocks locks (callbackLock, sequencer.getLock(), lock);

    if (key < firstSnapshotKey)
    {
        if (! isWhite (key))
            return;

        heldKeys.fetch_or (1u << key);
        setRowFlag (key, true);

        if (playhead.performMode && ! playhead.playing)
            playhead.setPlaying (true, true, false);

        return;
    }

    const auto slot = key - firstSnapshotKey;

    // Only the first of a run of snapshots notes the effects setting. Going from one snapshot to
    // another must not overwrite it, as by then the setting has been forced on.
    if (currentSnapshotKey < 0)
    {
        restoreFx = ! sequencer.getCueModeFx();
        sequencer.setCueModeFx (true);
    }

    actionManager.loadSnapshot ((unsigned char) slot);
    currentSnapshotKey = slot;

    const auto& snapshot = actionManager.getSnapshot ((unsigned char) slot);

    for (int t = 0; t < numIndexes; ++t)
    {
        // Held keys add to the recalled flags: with key 2 down, index 1 stays cued even if the
        // snapshot leaves it off.
        sequencer.setCue ((unsigned char) t, snapshot.cue[(size_t) t] || isKeyHeld (keyOfIndex (0, t)));
        sequencer.setSolo ((unsigned char) t, snapshot.solo[(size_t) t] || isKeyHeld (keyOfIndex (12, t)));
    }

    if (playhead.performMode && ! playhead.playing)
        playhead.setPlaying (true, true, false);

    listeners.call (&Listener::keysChanged);
}

void OVPerformanceManager::performNoteOff (int key, bool force)
{
    const KeyLocks locks (callbackLock, sequencer.getLock(), lock);

    if (key < firstSnapshotKey)
    {
        if (! isWhite (key) || heldKeys == 0 || ! isKeyHeld (key))
            return;

        const auto index = (size_t) indexOfKey (key);
        const auto isCue = key < 12;
        // A row that the current snapshot also asks for stays on when its key goes up. Only the
        // key's bit is cleared, and the flag is worked out again when the snapshot is released.
        const auto keptBySnapshot = currentSnapshotKey >= 0
                                    && (isCue ? actionManager.getSnapshot ((unsigned char) currentSnapshotKey.load()).cue[index]
                                              : actionManager.getSnapshot ((unsigned char) currentSnapshotKey.load()).solo[index]);

        if (! keptBySnapshot)
        {
            // Returning before the bit is cleared is how hold works: heldKeys goes on reporting
            // the key as held after it is physically up.
            if ((isCue ? holdCue : holdSolo) && ! force)
                return;

            setRowFlag (key, false);
        }

        heldKeys.fetch_and (~(1u << key));

        if (heldKeys == 0 && currentSnapshotKey < 0)
            setPlayingIfPerforming (false);

        return;
    }

    // Once a newer snapshot has taken over, releasing the older key does nothing. With no snapshot
    // current the sum is 23, which no key in this branch equals, so the slot read below is valid.
    if ((holdSnapshot && ! force) || key != currentSnapshotKey + firstSnapshotKey)
        return;

    const auto slot = (unsigned char) currentSnapshotKey.load();

    // Edits made while the snapshot was held go back into its slot.
    if (actionManager.isEdited() && ! actionManager.getSnapshot (slot).lock)
        actionManager.saveSnapshot (slot);

    for (int t = 0; t < numIndexes; ++t)
    {
        // The snapshot's share of the flags goes; rows whose keys are still held stay on.
        sequencer.setCue ((unsigned char) t, isKeyHeld (keyOfIndex (0, t)));
        sequencer.setSolo ((unsigned char) t, isKeyHeld (keyOfIndex (12, t)));
    }

    currentSnapshotKey = -1;

    if (heldKeys == 0)
        setPlayingIfPerforming (false);

    if (restoreFx)
        sequencer.setCueModeFx (false);

    listeners.call (&Listener::keysChanged);
}

void OVPerformanceManager::applyPendingEvents (bool force) noexcept
{
    // Reads only atomics, so the usual call with nothing waiting ends before any lock. force is
    // needed by setQuantMode, which has already cleared quantMode when it calls.
    if (! force && (! quantMode || (numPendingEvents == 0 && pendingSnapshot == noPendingSnapshot)))
        return;

    // The audio block already holds the sequencer's lock; taking it here keeps the order for
    // every other caller.
    const juce::ScopedLock ql (sequencer.getLock());
    const juce::ScopedLock sl (lock);
    const int snapshot = pendingSnapshot;

    // The snapshot goes first, so a step's cue and solo keys land on the recalled state.
    if (snapshot == releaseSnapshot && currentSnapshotKey >= 0)
        performNoteOff (currentSnapshotKey + firstSnapshotKey, false);
    else if (juce::isPositiveAndBelow (snapshot, firstSnapshotKey))
        performNoteOn (snapshot + firstSnapshotKey);

    // Events run in the order they were queued, and releases still obey the hold switches because
    // force is false.
    for (int i = 0; i < pendingEvents.size(); ++i)
    {
        const auto event = pendingEvents[i];

        if (event.on)
            performNoteOn (event.key);
        else
            performNoteOff (event.key, false);
    }

    while (! pendingEvents.isEmpty())
        pendingEvents.remove (pendingEvents.size() - 1);

    // Must be reset along with the list, or the early return above would not see that the queue is
    // empty.
    numPendingEvents = 0;
    pendingSnapshot = noPendingSnapshot;
    listeners.call (&Listener::keysChanged);
}

void OVPerformanceManager::allKeysOff()
{
    const KeyLocks locks (callbackLock, sequencer.getLock(), lock);

    // The snapshot is released first, so its flags no longer keep rows on when the keys are
    // released below.
    if (currentSnapshotKey >= 0)
        performNoteOff (currentSnapshotKey + firstSnapshotKey, true);

    // Each forced release clears its bit, so this always ends.
    for (int key = 0; key < firstSnapshotKey; ++key)
        if (isKeyHeld (key))
            performNoteOff (key, true);

    heldKeys = 0;

    while (! pendingEvents.isEmpty())
        pendingEvents.remove (pendingEvents.size() - 1);

    numPendingEvents = 0;
    pendingSnapshot = noPendingSnapshot;
}

void OVPerformanceManager::setQuantMode (bool on)
{
    if (on == quantMode)
        return;

    {
        const KeyLocks locks (callbackLock, sequencer.getLock(), lock);
        quantMode = on;

        // Waiting events are carried out now rather than dropped, since later calls without force
        // would return early.
        if (! on)
            applyPendingEvents (true);
    }

    listeners.call (&Listener::quantModeChanged, on);
}

void OVPerformanceManager::setSnapshotAction (OVSnapshotAction action)
{
    if ((int) action > (int) OVSnapshotAction::clear)
        return;

    snapshotAction = action;
    listeners.call (&Listener::snapshotActionChanged, action);
}

void OVPerformanceManager::releaseHeldRow (int firstKey, bool rowHeld)
{
    if (rowHeld)
        return;

    // Keys the hold kept are released unless they are still physically down.
    for (int t = 0; t < numIndexes; ++t)
    {
        // For the solo row, firstKey 12 gives the keys 12, 14, 16, 17, 19, 21 and 23.
        const auto key = keyOfIndex (firstKey, t);

        if (isKeyHeld (key) && ! keyboardState.isNoteOn (1, key))
            performNoteOff (key, false);
    }
}

void OVPerformanceManager::setHoldCue (bool on)
{
    if (on == holdCue)
        return;

    // Must change before releaseHeldRow runs: its releases are not forced and would be refused
    // while the switch is still on.
    holdCue = on;
    releaseHeldRow (0, on);
    listeners.call (&Listener::holdCueChanged, on);
}

void OVPerformanceManager::setHoldSolo (bool on)
{
    if (on == holdSolo)
        return;

    holdSolo = on;
    releaseHeldRow (12, on);
    listeners.call (&Listener::holdSoloChanged, on);
}

void OVPerformanceManager::setHoldSnapshot (bool on)
{
    if (on == holdSnapshot)
        return;

    holdSnapshot = on;

    // The same rule as for the rows: a snapshot kept only by the switch is released, one whose key
    // is still down stays.
    if (! on && currentSnapshotKey >= 0 && ! keyboardState.isNoteOn (1, currentSnapshotKey + firstSnapshotKey))
        performNoteOff (currentSnapshotKey + firstSnapshotKey, false);

    listeners.call (&Listener::holdSnapshotChanged, on);
}

void OVPerformanceManager::clearSnapshot (unsigned char slot)
{
    if (slot >= firstSnapshotKey)
        return;

    const KeyLocks locks (callbackLock, sequencer.getLock(), lock);
    actionManager.resetSnapshot (slot);

    if ((int) slot != currentSnapshotKey)
        return;

    if (heldKeys == 0)
    {
        for (int t = 0; t < numIndexes; ++t)
        {
            sequencer.setCue ((unsigned char) t, false);
            sequencer.setSolo ((unsigned char) t, false);
        }

        setPlayingIfPerforming (false);
    }

    // A later release of this slot's key then matches no current snapshot and is ignored.
    currentSnapshotKey = -1;
    listeners.call (&Listener::snapshotCleared);
}

void OVPerformanceManager::clearAllSnapshots()
{
    for (unsigned char slot = 0; slot < firstSnapshotKey; ++slot)
        clearSnapshot (slot);
}

void OVPerformanceManager::generateSnapshots()
{
    for (unsigned char slot = 0; slot < firstSnapshotKey; ++slot)
        if (! actionManager.getSnapshot (slot).lock)
            actionManager.generateSnapshot (slot);
}

void OVPerformanceManager::saveSettingsToXml (juce::XmlElement* element, bool isPreset) const
{
    if (element == nullptr)
        return;

    element->setAttribute ("hold-cue", holdCue ? 1 : 0);
    element->setAttribute ("hold-solo", holdSolo ? 1 : 0);
    element->setAttribute ("hold-snapshot", holdSnapshot ? 1 : 0);
    element->setAttribute ("quant", quantMode ? 1 : 0);

    // The snapshot action is left out of presets, so loading one does not change what a click
    // does.
    if (! isPreset)
        element->setAttribute ("snapshot-action", (int) snapshotAction);
}

void OVPerformanceManager::loadSettingsFromXml (const juce::XmlElement* element, bool isPreset)
{
    if (element == nullptr)
        return;

    // A missing attribute reads as false and switches the mode off. Quantised mode comes last, so
    // events it lets through on switching off meet the new hold settings.
    setHoldCue (element->getBoolAttribute ("hold-cue"));
    setHoldSolo (element->getBoolAttribute ("hold-solo"));
    setHoldSnapshot (element->getBoolAttribute ("hold-snapshot"));
    setQuantMode (element->getBoolAttribute ("quant"));

    // Limited before the cast, because the enum has eight bits and a larger number would wrap: 256
    // becomes 3 here instead of 0.
    if (! isPreset)
        setSnapshotAction ((OVSnapshotAction) juce::jlimit (0, 3, element->getIntAttribute ("snapshot-action")));
}
