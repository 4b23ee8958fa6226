/*
 * Keeps whole copies of the editable model in a ring of undo steps and a row of snapshot slots.
 * State moves through one pair of functions: storeState copies the live playhead, sequencer,
 * tracks and dice into a record, and restoreState pushes a record back. ringIndex is the slot of
 * the open or next step, and redoCount says how many steps below it are undone. Records change
 * under the processor's callback lock, and an operation that tells listeners does so after its own
 * lock scope has ended. The XML functions carry the snapshot slots, not the ring.
 */
#include "OVActionManager.h"

#include "OVByteRecord.h"
#include "OVProcessor.h"

namespace
{
// One cue byte and one solo byte for each of the numTracks + 1 entries; the loader passes this as
// the size of the flags record.
constexpr int flagBytes = 2 * (OVSequencer::numTracks + 1);

// Negative values wrap too, so callers can subtract freely: wrap (-1) is 39 and wrap (40) is 0,
// where a plain % would leave the first at -1.
int wrap (int slot) noexcept
{
    return juce::negativeAwareModulo (slot, OVActionManager::numUndoSteps);
}

// Slots arrive as unsigned char, so 24 to 255 are possible and have to be turned away before they
// index the array.
bool isSlot (int slot) noexcept
{
    return juce::isPositiveAndBelow (slot, OVActionManager::numSnapshots);
}

/** The index-th element child, text nodes not counted; null when there are fewer. */
const juce::XmlElement* childAt (const juce::XmlElement* parent, int index)
{
    if (parent == nullptr)
        return nullptr;

    // The text test comes first, so a text node does not use up a count. With the children text,
    // S, S and index 1, the first S takes index to 0 and the second S is returned.
    for (auto* child : parent->getChildIterator())
        if (! child->isTextElement() && index-- == 0)
            return child;

    return nullptr;
}

/** A stored fraction of the pattern; anything else reads as the fallback. */
double storedFraction (const juce::XmlElement& element, const char* name, double fallback)
{
    const auto value = element.getDoubleAttribute (name, fallback);
    // NaN would pass through jlimit, because comparisons with it are false, so it is caught first.
    // A stored 1.7 reads as 1.0, -0.2 as 0.0 and infinity as the fallback.
    return std::isfinite (value) ? juce::jlimit (0.0, 1.0, value) : fallback;
}
} // namespace

OVActionManager::OVActionManager (OVProcessor& processorToUse, OVPlayhead& playheadToUse, OVSequencer& sequencerToUse)
    : processor (processorToUse)
    , playhead (playheadToUse)
    , sequencer (sequencerToUse)
    , dice (sequencerToUse.getDice())
{
}

const juce::CriticalSection& OVActionManager::callbackLock() const noexcept
{
    return processor.getCallbackLock();
}

// Has to be called before the model is touched, since what it stores is what undo brings back.
// ringIndex stays on the open step's slot until closeAction moves it on.
void OVActionManager::startAction()
{
    auto clearedCurrent = false;

    {
        const juce::ScopedLock sl (callbackLock());

        if (actionOpen)
            return;

        actionOpen = true;
        edited = true;
        // exchange hands back the old value, so listeners are called only when a snapshot really
        // was current.
        clearedCurrent = currentSnapshot.exchange (-1) >= 0;

        // Undone steps lie below ringIndex, and ringIndex itself holds the present from before the
        // first undo. With ringIndex 5 and redoCount 2 the model was last restored from slot 3:
        // slots 5 and 4 become invalid, ringIndex ends at 3, and the new step is stored there.
        for (; redoCount > 0; --redoCount)
        {
            undoSteps[(size_t) ringIndex].valid = false;
            ringIndex = wrap (ringIndex - 1);
        }

        storeState (false, ringIndex);
    }

    if (clearedCurrent)
        listeners.call (&Listener::currentSnapshotChanged);
}

// Moves ringIndex without locking, so callers must hold the callback lock. Once the ring is full,
// the slot it moves on to still holds the oldest step, which stays reachable until something is
// stored over it.
void OVActionManager::closeAction() noexcept
{
    if (! actionOpen)
        return;

    actionOpen = false;
    ringIndex = wrap (ringIndex + 1);
}

void OVActionManager::endAction()
{
    const juce::ScopedLock sl (callbackLock());
    closeAction();
}

// Stepping ringIndex back without storing keeps the state from before the first gesture, so one
// undo then takes back both gestures.
void OVActionManager::continueLastAction()
{
    const juce::ScopedLock sl (callbackLock());
    const auto last = wrap (ringIndex - 1);

    if (actionOpen || redoCount > 0 || ! undoSteps[(size_t) last].valid)
        return;

    ringIndex = last;
    actionOpen = true;
}

void OVActionManager::undo()
{
    const juce::ScopedLock sl (callbackLock());
    // Closing first makes the gesture in progress the step that is undone. With the open step
    // still in slot 5, the target would otherwise be slot 4 and skip it.
    closeAction();

    // With ringIndex 5 the first undo goes to slot 4 and the second, with redoCount 1, to slot 3;
    // an invalid target means the history ends there. At redoCount 39 the target would come round
    // to ringIndex, where the present is kept, so undo stops at that count.
    const auto target = wrap (ringIndex - redoCount - 1);

    // One slot holds the present while steps are undone.
    if (! undoSteps[(size_t) target].valid || redoCount >= numUndoSteps - 1)
        return;

    // Only the first undo in a row stores the present, which gives redo a place to return to. In a
    // full ring this replaces the oldest step.
    if (redoCount++ == 0)
        storeState (false, ringIndex);

    restoreState (false, target);
}

void OVActionManager::redo()
{
    const juce::ScopedLock sl (callbackLock());
    // An open step means redoCount is already 0, because startAction dropped the undone steps, so
    // redo then only closes the step.
    closeAction();

    if (redoCount < 1)
        return;

    // Counted down first, so the last redo lands on ringIndex itself, the present that the first
    // undo stored. With ringIndex 5 and redoCount 2, one redo restores slot 4 and the next slot 5.
    --redoCount;
    restoreState (false, wrap (ringIndex - redoCount));
}

void OVActionManager::reset()
{
    // Collected under the lock and announced after it is released, so that listeners do not run
    // inside this lock scope.
    juce::Array<unsigned char> changedSlots;

    {
        const juce::ScopedLock sl (callbackLock());
        ringIndex = 0;
        redoCount = 0;
        actionOpen = false;

        for (auto& step : undoSteps)
            step.valid = false;

        for (size_t i = 0; i < snapshots.size(); ++i)
        {
            auto& slot = snapshots[i];

            if (slot.valid || slot.lock)
                changedSlots.add ((unsigned char) i);

            slot.valid = slot.lock = false;
        }

        currentSnapshot = -1;
    }

    // The keys show validity and locks, so emptied slots are announced as well.
    for (auto slot : changedSlots)
        listeners.call (&Listener::snapshotChanged, slot);

    listeners.call (&Listener::currentSnapshotChanged);
}

// The slot's lock mark is neither tested nor changed, here or in storeState, so a caller that
// wants to protect a locked slot has to check it first.
void OVActionManager::saveSnapshot (unsigned char slot)
{
    if (! isSlot (slot))
        return;

    {
        const juce::ScopedLock sl (callbackLock());
        storeState (true, slot);
        snapshots[slot].user = true;
        currentSnapshot = slot;
    }

    listeners.call (&Listener::currentSnapshotChanged);
    listeners.call (&Listener::snapshotChanged, slot);
}

void OVActionManager::loadSnapshot (unsigned char slot)
{
    if (! isSlot (slot))
        return;

    {
        const juce::ScopedLock sl (callbackLock());

        if (! snapshots[slot].valid)
            return;

        // The nested calls take the callback lock again, which works because juce::CriticalSection
        // is re-entrant. If a step is already open, startAction leaves it alone, so the recall
        // joins that step and closeAction ends it.
        startAction();
        restoreState (true, slot);
        closeAction();
        // Both values must be set after startAction, which clears currentSnapshot and raises
        // edited.
        currentSnapshot = slot;
        edited = false;
    }

    listeners.call (&Listener::currentSnapshotChanged);
}

void OVActionManager::resetSnapshot (unsigned char slot)
{
    if (! isSlot (slot))
        return;

    auto wasCurrent = false;

    {
        const juce::ScopedLock sl (callbackLock());
        auto& record = snapshots[slot];

        // A slot that is empty but locked still goes on, so that its lock mark is cleared and the
        // change announced.
        if (! record.valid && ! record.lock)
            return;

        record.valid = record.lock = false;
        wasCurrent = currentSnapshot == slot;

        if (wasCurrent)
            currentSnapshot = -1;
    }

    if (wasCurrent)
        listeners.call (&Listener::currentSnapshotChanged);

    listeners.call (&Listener::snapshotChanged, slot);
}

void OVActionManager::moveSnapshot (unsigned char from, unsigned char to)
{
    // Moving a slot onto itself has to be refused: the copy would change nothing, and the
    // invalidation after it would empty the slot.
    if (from == to || ! isSlot (from) || ! isSlot (to))
        return;

    auto wasCurrent = false;

    {
        const juce::ScopedLock sl (callbackLock());
        // The assignment replaces the whole record, so the target's lock is put aside first. The
        // source loses only its validity; its own lock mark stays.
        const auto targetLock = snapshots[to].lock;
        snapshots[to] = snapshots[from];
        snapshots[to].lock = targetLock;
        snapshots[to].user = true;
        snapshots[from].valid = false;
        wasCurrent = currentSnapshot == from;

        if (wasCurrent)
            currentSnapshot = to;
    }

    if (wasCurrent)
        listeners.call (&Listener::currentSnapshotChanged);

    listeners.call (&Listener::snapshotChanged, from);
    listeners.call (&Listener::snapshotChanged, to);
}

void OVActionManager::generateSnapshot (unsigned char slot)
{
    if (! isSlot (slot))
        return;

    auto wasCurrent = false;

    {
        const juce::ScopedLock sl (callbackLock());
        wasCurrent = currentSnapshot == slot;

        // The rolled contents will differ from the live model, so this slot can no longer count as
        // the current one.
        if (wasCurrent)
            currentSnapshot = -1;

        storeState (true, slot);
        auto& record = snapshots[slot];
        record.user = false;

        // The dice roll the stored copy; the live model does not move.
        if (dice.getState().sequencerDiceActive)
            sequencer.dice (&record.pattern);

        // In Remix mode the slices stay as they were copied. Otherwise each live track rolls its
        // dice into the record's slices, not its own.
        if (dice.getState().diceMode != OVDiceMode::Remix)
            for (int t = 0; t < OVSequencer::numTracks; ++t)
                sequencer.getTrack (t).dice (record.tracks[(size_t) t].state.slices);

        // storeState has just copied the live cue and solo flags; a generated snapshot starts with
        // none set.
        record.cue = {};
        record.solo = {};
    }

    if (wasCurrent)
        listeners.call (&Listener::currentSnapshotChanged);

    listeners.call (&Listener::snapshotChanged, slot);
}

void OVActionManager::setSnapshotLocked (unsigned char slot, bool locked)
{
    if (! isSlot (slot))
        return;

    const juce::ScopedLock sl (callbackLock());
    snapshots[slot].lock = locked;
}

// The index must already be in range. The user and lock marks are not written here, so callers set
// them, and an undo step's cue and solo flags are left alone.
void OVActionManager::storeState (bool toSnapshot, int index)
{
    // The callback lock keeps the audio thread's own changes (disintegration, the automatic
    // dice) out; the owners' locks keep a running edit from being caught half-way.
    const juce::ScopedLock sl (callbackLock());
    auto& target = toSnapshot ? snapshots[(size_t) index] : undoSteps[(size_t) index];

    if (! toSnapshot)
    {
        target.tempo = playhead.tempo;
        target.performMode = playhead.performMode;
    }

    target.quantization = playhead.quantization;
    target.range = playhead.range;

    {
        // Released before the dice's lock is taken further down, so this function does not hold
        // the two together.
        const juce::ScopedLock seq (sequencer.getLock());
        target.poly = sequencer.isPoly();
        target.masterVolume = sequencer.getMasterVolume();
        target.pattern = sequencer.getPattern();
        target.lockedSteps = sequencer.getLockedSteps();

        if (toSnapshot)
        {
            for (size_t i = 0; i < target.cue.size(); ++i)
            {
                target.cue[i] = sequencer.getCue ((int) i);
                target.solo[i] = sequencer.getSolo ((int) i);
            }
        }
    }

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        auto& record = target.tracks[(size_t) t];
        const auto& track = sequencer.getTrack (t);

        if (! toSnapshot)
            record.sample = track.getAudioFile().getLoadedFile();

        track.copyState (record.state, record.locked);
    }

    {
        const juce::ScopedLock dl (dice.getLock());

        for (int t = 0; t < OVSequencer::numTracks; ++t)
            target.diceTracks[(size_t) t] = dice.getTrack (t).getState();

        target.dice = dice.getState();
    }

    target.valid = true;
}

// Does not test whether the record is valid; callers see to that. undo checks its target,
// loadSnapshot checks the slot, and redo goes back only to records that undo has stored or
// restored.
void OVActionManager::restoreState (bool fromSnapshot, int index)
{
    const juce::ScopedLock sl (callbackLock());
    const auto& source = fromSnapshot ? snapshots[(size_t) index] : undoSteps[(size_t) index];

    // While synced the host keeps the tempo.
    if (! fromSnapshot && ! playhead.sync)
        playhead.setTempo (source.tempo, true);

    playhead.setQuantization (source.quantization);
    playhead.setRange (source.range, true);

    if (! fromSnapshot)
        playhead.setPerformMode (source.performMode);

    // The stored pattern follows as it was, so no mono rule thins it out.
    sequencer.setPoly (source.poly, false);
    sequencer.setPattern (source.pattern);
    sequencer.setLockedSteps (source.lockedSteps);
    sequencer.setMasterVolume (source.masterVolume);

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        const auto& record = source.tracks[(size_t) t];
        auto& track = sequencer.getTrack (t);

        if (! fromSnapshot)
        {
            auto& audioFile = track.getAudioFile();

            // A sample that is already in place is not loaded again, but a load in progress counts
            // as different whatever file is current. A step without a sample holds an empty
            // juce::File, which does not exist as a file, so it also ends in clearSample.
            if (audioFile.isLoading() || audioFile.getCurrentFile().file != record.sample.file)
            {
                // A file that has gone since clears the track quietly.
                if (record.sample.file.existsAsFile())
                    audioFile.loadFile (record.sample, false);
                else
                    track.clearSample();
            }
        }

        // Has to come before the locks, because the loop below takes its bound from the track's
        // sliceCount, which must be that of the restored state.
        track.setState (record.state);

        for (int u = 0; u < numDicedUnits; ++u)
        {
            auto& unit = track.getDiceUnit ((OVUnitType) u);

            for (int s = 0; s < track.getState().sliceCount; ++s)
                unit.setLocked ((uint8_t) s, record.locked[(size_t) u][(size_t) s]);
        }

        dice.getTrack (t).setState (source.diceTracks[(size_t) t], fromSnapshot);
    }

    dice.setState (source.dice, fromSnapshot);
}

void OVActionManager::saveSnapshotsToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (callbackLock());

    for (const auto& slot : snapshots)
    {
        // Empty slots get a child too, because the loader matches slots by position. Such a child
        // carries only the two marks, and its missing "Sequencer" child is what tells the loader
        // that the slot is empty.
        auto* s = element->createNewChildElement ("S");
        s->setAttribute ("user", slot.user ? 1 : 0);
        s->setAttribute ("lock", slot.lock ? 1 : 0);

        if (! slot.valid)
            continue;

        s->setAttribute ("quant", (int) slot.quantization);
        s->setAttribute ("range-l", slot.range.getStart());
        s->setAttribute ("range-r", slot.range.getEnd());

        OVByteRecord::Writer flags;

        // The order is cue 0, solo 0, cue 1, solo 1 and so on; the loader tells the two apart by
        // odd and even positions.
        for (size_t i = 0; i < slot.cue.size(); ++i)
        {
            flags.writeByte (slot.cue[i] ? 1 : 0);
            flags.writeByte (slot.solo[i] ? 1 : 0);
        }

        s->setAttribute ("flags", OVByteRecord::toText (flags.getRecord()));

        auto* seq = s->createNewChildElement ("Sequencer");
        seq->setAttribute ("poly", slot.poly ? 1 : 0);
        seq->setAttribute ("mv", (int) slot.masterVolume);
        seq->addTextElement (sequencer.encodePattern (&slot.pattern, &slot.lockedSteps));

        auto* tracks = s->createNewChildElement ("Tracks");

        for (const auto& track : slot.tracks)
        {
            auto* t = tracks->createNewChildElement ("T");
            // The slice count comes from the record's own slicer mode, as the live track may be in
            // another one by now.
            t->setAttribute ("locked", OVTrackState::encodeLocks (track.locked, OVTrackState::sliceCountOf (track.state.slicerMode)));
            t->addTextElement (OVTrackState::encode (track.state));
        }

        auto* diceElement = s->createNewChildElement ("Dice");
        diceElement->setAttribute ("state", OVDiceState::encode (slot.dice));

        for (const auto& diceTrack : slot.diceTracks)
            diceElement->createNewChildElement ("T")->addTextElement (OVDiceTrackState::encode (diceTrack));
    }
}

void OVActionManager::loadSnapshotsFromXml (const juce::XmlElement* element, unsigned char version)
{
    if (element == nullptr)
        return;

    juce::Array<unsigned char> changedSlots;

    {
        const juce::ScopedLock sl (callbackLock());

        for (int i = 0; i < numSnapshots; ++i)
        {
            // Slots past the last child keep what they hold.
            const auto* s = childAt (element, i);

            if (s == nullptr)
                break;

            auto& slot = snapshots[(size_t) i];
            slot.user = s->getBoolAttribute ("user", false);
            slot.lock = s->getBoolAttribute ("lock", false);

            const auto* seq = s->getChildByName ("Sequencer");

            // Marks an empty slot. It is announced only if it held a snapshot before, while its
            // user and lock marks have been taken over either way.
            if (seq == nullptr)
            {
                if (slot.valid)
                    changedSlots.add ((unsigned char) i);

                slot.valid = false;
                continue;
            }

            // Limited before the cast, so a stored number outside 0 to 5 cannot become an enum
            // value; a missing one reads as 3.
            slot.quantization = (OVQuantization) juce::jlimit (0, 5, s->getIntAttribute ("quant", 3));
            const auto start = storedFraction (*s, "range-l", 0.0);
            // An end that lies before the start is raised to it: 0.75 and 0.5 give an empty range
            // at 0.75.
            slot.range = { start, juce::jmax (start, storedFraction (*s, "range-r", 1.0)) };

            if (const auto flags = OVByteRecord::fromText (s->getStringAttribute ("flags"), flagBytes))
            {
                // Even bytes are cue flags and odd ones solo flags, so byte 4 is cue[2] and byte 5
                // is solo[2].
                for (size_t b = 0; b < flags->getSize(); ++b)
                    (b % 2 == 0 ? slot.cue : slot.solo)[b / 2] = (*flags)[b] != 0;
            }

            slot.poly = seq->getBoolAttribute ("poly", false);
            slot.masterVolume = (uint8_t) juce::jlimit (0, 100, seq->getIntAttribute ("mv", 90));

            // Unlike a missing track or flags record, a pattern that does not decode leaves empty
            // cells and no locked steps, not the slot's previous pattern.
            if (! OVPattern::decode (seq->getAllSubText(), slot.pattern, slot.lockedSteps))
            {
                slot.pattern = {};
                slot.lockedSteps = {};
            }

            if (const auto* tracks = s->getChildByName ("Tracks"))
            {
                for (int t = 0; t < OVSequencer::numTracks; ++t)
                {
                    const auto* child = childAt (tracks, t);

                    if (child == nullptr)
                        break;

                    auto& record = slot.tracks[(size_t) t];
                    // Read with maxSlices, because the record's slicer mode, which decides how
                    // many slices count, is decoded only in the next step.
                    OVTrackState::decodeLocks (child->getStringAttribute ("locked"), OVTrackState::maxSlices, record.locked);
                    record.state.decode (child->getAllSubText(), version);
                }
            }

            if (const auto* diceElement = s->getChildByName ("Dice"))
            {
                OVDiceState::decode (slot.dice, diceElement->getStringAttribute ("state"));

                for (int t = 0; t < OVSequencer::numTracks; ++t)
                    if (const auto* child = childAt (diceElement, t))
                        OVDiceTrackState::decode (slot.diceTracks[(size_t) t], child->getAllSubText());
            }

            slot.valid = true;
            changedSlots.add ((unsigned char) i);
        }

        // Loading changes the records but not the live model, so no slot can count as current
        // afterwards.
        currentSnapshot = -1;
    }

    for (auto slot : changedSlots)
        listeners.call (&Listener::snapshotChanged, slot);

    listeners.call (&Listener::currentSnapshotChanged);
}
