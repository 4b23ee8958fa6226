/*
 * Checks how snapshot slots keep the state of the sequencer, playhead and dice, and how storing,
 * recalling, moving, generating and reading them meets the undo history. A typical test sets the
 * live models, saves them to a slot, changes the models and compares what a recall or an undo
 * brings back. Listener calls are gathered by a recorder that is added and removed on the message
 * thread. The tests on XML content work with two contrasting looks, so that a value found in a
 * slot tells which look it came from.
 */
#include "OVActionManager.h"
#include "OVByteRecord.h"
#include "OVConstants.h"
#include "support/HistoryFixture.h"

#include <gtest/gtest.h>

namespace
{
using State = OVActionManager::State;

// Keeps the slots in the order of the calls, so a test can compare the whole sequence and not just
// a count. They are widened to int, which lets a failed comparison print plain numbers.
struct Recorder : OVActionManager::Listener
{
    void snapshotChanged (unsigned char slot) override { slots.push_back (slot); }
    void currentSnapshotChanged() override { ++currentChanges; }

    std::vector<int> slots;
    int currentChanges = 0;
};

// Adds two helpers to the fixture: one puts the live models into a known look, the other turns all
// slots of a manager into text that can be compared.
class Snapshots : public test::HistoryFixture
{
protected:
    // Two clearly different live models; every field a snapshot keeps differs between them.
    void applyLook (bool first)
    {
        playhead.setQuantization (first ? OVQuantization::quarter : OVQuantization::sixteenth);
        playhead.setRange (first ? juce::Range<double> (0.25, 0.75) : juce::Range<double> (0.0, 0.5), true);
        // The other look's cue is switched off explicitly. Without that, applying the second look
        // over the first would leave cues 1 and 2 both on, and a slot could no longer be told
        // apart by its cues.
        sequencer.setCue (first ? 1 : 2, true);
        sequencer.setCue (first ? 2 : 1, false);
        sequencer.setSolo (0, ! first);
        sequencer.setPoly (first, false);
        sequencer.setMasterVolume (first ? 30 : 70);

        OVPattern::Cells cells {};
        // The first look fills cell [0][0] and the second fills cell [5][3], so the two patterns
        // share no set cell.
        cells[first ? 0 : 5][first ? 0 : 3] = 1;
        sequencer.setPattern (cells);
        // Locks from the look applied before would otherwise remain, since the next line adds one
        // lock and removes none.
        sequencer.clearLockedSteps();
        sequencer.setStepLocked (first ? 1 : 4, 2, true);

        for (int t = 0; t < OVSequencer::numTracks; ++t)
        {
            auto& track = sequencer.getTrack (t);
            track.setSlicerMode (first ? OVSlicerMode::Slices8 : OVSlicerMode::Slices16, false);
            track.setVolume (first ? 40 : 80);

            // Every unit is cleared before one flag is set, so that a track ends up with a single
            // lock: flag 2 of Rearrange in the first look, flag 3 of Density in the second.
            for (int u = 0; u < numDicedUnits; ++u)
                track.getDiceUnit ((OVUnitType) u).clearLocks (false);

            track.getDiceUnit (first ? OVUnitType::Rearrange : OVUnitType::Density).setLocked (first ? 2 : 3, true);
            dice.getTrack (t).setSliceAmount (first ? 2 : 3);
        }

        dice.setDiceMode (first ? OVDiceMode::Remix : OVDiceMode::Regular, true);
    }

    // Comparing the written text covers every stored field at once, without naming the fields one
    // by one.
    static juce::String xmlOf (const OVActionManager& source)
    {
        juce::XmlElement element ("Snapshots");
        source.saveSnapshotsToXml (&element);
        return element.toString();
    }
};
} // namespace

// The volume goes 30, 70, 30: the first change is an ordinary step, the second is the recall. Two
// undos must therefore walk back through 70 to 30, and a third finds nothing left.
TEST_F (Snapshots, AStoredSnapshotRecallsAsOneUndoStep)
{
    sequencer.setMasterVolume (30);
    history.saveSnapshot (0);
    EXPECT_TRUE (history.getSnapshot (0).valid);
    EXPECT_TRUE (history.getSnapshot (0).user);
    EXPECT_EQ (history.getCurrentSnapshot(), 0);

    step (70);
    history.loadSnapshot (5); // empty: no change and no step
    EXPECT_EQ (sequencer.getMasterVolume(), 70);

    history.loadSnapshot (0);
    EXPECT_EQ (sequencer.getMasterVolume(), 30);
    EXPECT_EQ (history.getCurrentSnapshot(), 0);
    EXPECT_FALSE (history.isEdited());

    // This takes back the recall. Had the empty slot 5 pushed a step as well, the next undo would
    // stay at 70 instead of reaching 30.
    history.undo();
    EXPECT_EQ (sequencer.getMasterVolume(), 70);
    history.undo();
    EXPECT_EQ (sequencer.getMasterVolume(), 30);
    history.undo();
    EXPECT_EQ (sequencer.getMasterVolume(), 30);
}

TEST_F (Snapshots, ARecallWhileAGestureIsOpenClosesThatStep)
{
    // The slot holds the fixture's starting volume, 90, which is also the state stored when the
    // gesture starts.
    history.saveSnapshot (0);
    history.startAction();
    sequencer.setMasterVolume (50);
    history.loadSnapshot (0);
    EXPECT_EQ (sequencer.getMasterVolume(), 90);

    sequencer.setMasterVolume (20);
    // Landing on 90 and not on 50 shows that the recall joined the open step. A step of its own
    // would have stored the 50 that was live just before it.
    history.undo();
    EXPECT_EQ (sequencer.getMasterVolume(), 90);
    // The redo target is the state at the moment of the undo. That is why the 20 set outside any
    // step comes back here, and not the recalled 90.
    history.redo();
    EXPECT_EQ (sequencer.getMasterVolume(), 20) << "what changed after the recall belongs to no step";
}

TEST_F (Snapshots, AnEditAfterARecallMarksItEditedUntilTheNextRecall)
{
    history.saveSnapshot (3);
    history.loadSnapshot (3);
    EXPECT_FALSE (history.isEdited());

    // A step is enough to drop the link to slot 3, even though the slot's content has not changed.
    // Recalling the slot again restores both the index and the unedited mark.
    step (10);
    EXPECT_TRUE (history.isEdited());
    EXPECT_EQ (history.getCurrentSnapshot(), -1);

    history.loadSnapshot (3);
    EXPECT_FALSE (history.isEdited());
    EXPECT_EQ (history.getCurrentSnapshot(), 3);
}

TEST_F (Snapshots, ARecallKeepsSamplesTempoPerformModeAndTheDiceInfinity)
{
    // While synced, an undo leaves the tempo alone anyway. With sync off, the 150 that survives
    // below is due to the recall itself.
    playhead.setSync (false, false);
    history.saveSnapshot (0);

    playhead.setTempo (150.0, true);
    playhead.setPerformMode (true);
    dice.setInfinity (true);
    dice.setInfinityCounter (6, true);
    dice.setAnchorTrack (3, true);
    dice.getTrack (2).setInfinity (true);
    // Dice mode and master volume are the two values here that a recall does bring back. They
    // prove that the recall ran while the values around them were kept.
    dice.setDiceMode (OVDiceMode::Remix, true);
    sequencer.setMasterVolume (12);

    history.loadSnapshot (0);
    EXPECT_EQ (sequencer.getMasterVolume(), 90);
    EXPECT_EQ (dice.getState().diceMode, OVDiceMode::Regular);
    EXPECT_EQ (playhead.tempo, 150.0);
    EXPECT_TRUE (playhead.performMode);
    EXPECT_TRUE (dice.getState().infinity);
    EXPECT_EQ (dice.getState().infinityCounter, 6);
    EXPECT_EQ (dice.getState().anchorTrack, 3);
    EXPECT_TRUE (dice.getTrack (2).getState().infinity);

    // The recall's own undo step brings the dice back whole.
    history.undo();
    // An undo restores more than a recall does. The step stored before the recall holds the dice
    // mode and the infinity settings together.
    EXPECT_EQ (dice.getState().diceMode, OVDiceMode::Remix);
    EXPECT_TRUE (dice.getState().infinity);
}

TEST_F (Snapshots, MoveLockAndClearFollowTheirRules)
{
    sequencer.setMasterVolume (33);
    history.saveSnapshot (3);
    sequencer.setMasterVolume (55);
    history.saveSnapshot (5);
    history.setSnapshotLocked (5, true);
    history.setSnapshotLocked (3, true);
    // The slot is locked and still takes the new state: it held 33 and now holds 55, the value
    // expected after the move. Saving also makes slot 3 current, which the move below relies on.
    history.saveSnapshot (3); // current again

    Recorder recorder;
    test::runOnMessageThread ([&]
    {
        history.addListener (&recorder);
        // Moving a slot onto itself does nothing and notifies nobody, so the recorded list starts
        // with the move that follows.
        history.moveSnapshot (3, 3);
        history.moveSnapshot (3, 5);
        history.resetSnapshot (9); // empty and unlocked: nothing
        history.resetSnapshot (3); // empty but locked: unlocked
        history.removeListener (&recorder);
    });

    // The move reports its source 3 and then its target 5, and unlocking the emptied slot reports
    // 3 again. The one current change is the index following the content from 3 to 5.
    EXPECT_EQ (recorder.slots, (std::vector<int> { 3, 5, 3 }));
    EXPECT_EQ (recorder.currentChanges, 1);
    EXPECT_EQ (history.getCurrentSnapshot(), 5);

    const auto& moved = history.getSnapshot (5);
    EXPECT_TRUE (moved.valid);
    EXPECT_TRUE (moved.lock);
    EXPECT_TRUE (moved.user);
    EXPECT_EQ (moved.masterVolume, 55);

    EXPECT_FALSE (history.getSnapshot (3).valid);
    EXPECT_FALSE (history.getSnapshot (3).lock);

    history.loadSnapshot (5);
    EXPECT_EQ (sequencer.getMasterVolume(), 55);
}

TEST_F (Snapshots, AGeneratedSnapshotHoldsWhatALiveRollWouldHaveGiven)
{
    auto& density = dice.getTrack (1);
    density.setDiceActive (OVUnitType::Density, true);
    density.setRangeMaximum (OVUnitType::Density, 8);
    density.setRangeMinimum (OVUnitType::Density, 4);
    // Cue 2 and the user mark get into slot 6 through this save. The generated state must replace
    // both, so the checks below cannot pass on a slot that merely started out blank.
    sequencer.setCue (2, true);
    history.saveSnapshot (6);

    const auto livePattern = sequencer.getPattern();
    const auto liveSlices = OVTrackState::encode (sequencer.getTrack (1).getState());

    // The same seed is set again before the live roll. Both rolls then draw the same random
    // numbers, and their results can be compared exactly.
    dice.setRandomSeed (11);
    history.generateSnapshot (6);
    const auto generated = history.getSnapshot (6);
    EXPECT_FALSE (generated.user);
    EXPECT_EQ (generated.cue, (std::array<bool, 7> {}));
    // Slot 6 was current after the save. Generating into it replaces its content while the live
    // model stays put, so the slot no longer describes what is live.
    EXPECT_EQ (history.getCurrentSnapshot(), -1);
    EXPECT_EQ (sequencer.getPattern(), livePattern) << "the live model does not move";
    EXPECT_EQ (OVTrackState::encode (sequencer.getTrack (1).getState()), liveSlices);

    dice.setRandomSeed (11);
    // The live roll comes last because it changes the models. The generated state has already been
    // copied and compared with the untouched live state by then.
    manager.rollDice (false);
    EXPECT_EQ (generated.pattern, sequencer.getPattern());
    EXPECT_EQ (OVTrackState::encode (generated.tracks[1].state), OVTrackState::encode (sequencer.getTrack (1).getState()));
    // Guards against an empty success: if the dice changed nothing, the two comparisons above
    // would hold without proving a thing.
    EXPECT_NE (OVTrackState::encode (generated.tracks[1].state), liveSlices);

    // Remix dices only the pattern.
    dice.setDiceMode (OVDiceMode::Remix, true);
    const auto slicesBefore = OVTrackState::encode (sequencer.getTrack (1).getState());
    history.generateSnapshot (7);
    EXPECT_EQ (OVTrackState::encode (history.getSnapshot (7).tracks[1].state), slicesBefore);
}

// Covers four kinds of slot: stored and locked, stored and unlocked, empty but locked, and cleared
// after a save. The last one differs from an untouched slot only by its user mark.
TEST_F (Snapshots, TheXmlRoundTripKeepsEverySlot)
{
    applyLook (true);
    history.saveSnapshot (0);
    history.setSnapshotLocked (0, true);
    applyLook (false);
    history.saveSnapshot (23);
    history.setSnapshotLocked (9, true); // empty and locked
    history.saveSnapshot (12);
    history.resetSnapshot (12); // empty, but once stored by the user

    const auto written = xmlOf (history);
    const auto element = juce::parseXML (written);
    ASSERT_NE (element, nullptr);
    // Empty slots are written too, so an element's position among the children can stand for its
    // slot number.
    EXPECT_EQ (element->getNumChildElements(), OVActionManager::numSnapshots);

    test::MessageThreadOwned<OVProcessor> other;
    auto& copy = other->getManager().actionManager;
    copy.loadSnapshotsFromXml (element.get(), 2);
    // Writing the copy out again must give the same text, which covers all slots. The checks after
    // it name a few values, so that a loss in both directions, in writing and in reading, would
    // still show.
    EXPECT_EQ (xmlOf (copy), written);
    EXPECT_TRUE (copy.getSnapshot (9).lock);
    EXPECT_FALSE (copy.getSnapshot (9).valid);
    EXPECT_TRUE (copy.getSnapshot (12).user);
    EXPECT_FALSE (copy.getSnapshot (12).valid);

    // What comes back recalls the first look into the other instance.
    copy.loadSnapshot (0);
    auto& seq = other->getManager().sequencer;
    auto& ph = other->getPlayhead();
    EXPECT_EQ (ph.quantization, OVQuantization::quarter);
    EXPECT_EQ (ph.range, juce::Range<double> (0.25, 0.75));
    EXPECT_TRUE (seq.isPoly());
    EXPECT_EQ (seq.getMasterVolume(), 30);
    EXPECT_EQ (seq.getPattern()[0][0], 1);
    // The indices are swapped compared with the setter: setStepLocked (1, 2, true) in the first
    // look appears as [2][1] here.
    EXPECT_TRUE (seq.getLockedSteps()[2][1]);
    EXPECT_EQ (seq.getTrack (4).getState().slicerMode, (uint8_t) OVSlicerMode::Slices8);
    EXPECT_EQ (seq.getTrack (4).getState().volume, 40);
    EXPECT_TRUE (seq.getTrack (4).getDiceUnit (OVUnitType::Rearrange).isLocked (2));
    EXPECT_EQ (other->getManager().dice.getState().diceMode, OVDiceMode::Remix);
    EXPECT_EQ (other->getManager().dice.getTrack (5).getState().sliceAmount, 2);
    EXPECT_TRUE (copy.getSnapshot (0).cue[1]);
    EXPECT_FALSE (copy.getSnapshot (0).solo[0]);
    EXPECT_TRUE (copy.getSnapshot (23).solo[0]);
}

// Slot 2 is filled here and slot 4 in the element. Reading empties the one and fills the other, so
// both are reported while the slots empty before and after stay silent.
TEST_F (Snapshots, ReadingNotifiesOnlySlotsThatHoldOrHeldASnapshot)
{
    history.saveSnapshot (2);
    juce::XmlElement element ("Snapshots");

    {
        test::MessageThreadOwned<OVProcessor> other;
        other->getManager().actionManager.saveSnapshot (4);
        other->getManager().actionManager.saveSnapshotsToXml (&element);
    }

    Recorder recorder;
    test::runOnMessageThread ([&]
    {
        history.addListener (&recorder);
        history.loadSnapshotsFromXml (&element, 2);
        history.removeListener (&recorder);
    });

    EXPECT_EQ (recorder.slots, (std::vector<int> { 2, 4 }));
    // Slot 2 was current and is emptied by the read, which takes the index to -1 with a single
    // call.
    EXPECT_EQ (recorder.currentChanges, 1);
    EXPECT_FALSE (history.getSnapshot (2).valid);
    EXPECT_TRUE (history.getSnapshot (4).valid);
    EXPECT_EQ (history.getCurrentSnapshot(), -1);
}

// Slot 0 is read from an element written from the first look while it holds the second: what
// a damaged part cannot give stays as the second look left it.
TEST_F (Snapshots, ADamagedElementChangesOnlyWhatItCanGive)
{
    applyLook (true);
    history.saveSnapshot (0);
    const auto written = xmlOf (history);
    applyLook (false);
    history.saveSnapshot (0);
    // A copy is needed, since slot 0 is overwritten again in every case below.
    const State second = history.getSnapshot (0);

    auto child = [] (juce::XmlElement& e, const char* name) { return e.getChildByName (name); };
    auto text = [] (juce::XmlElement& e, const juce::String& t)
    {
        e.deleteAllTextElements();
        e.addTextElement (t);
    };
    auto volumes = [] (const State& s)
    {
        std::vector<int> v;
        for (const auto& t : s.tracks)
            v.push_back (t.state.volume);
        return v;
    };

    // Pairs one kind of damage with the values the slot must show afterwards. The name appears in
    // the trace of a failed check.
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement& snapshots, juce::XmlElement& slot)> damage;
        std::function<void (const State&)> check;
    };

    const std::vector<Case> cases {
        { "only user and lock",
          [] (juce::XmlElement&, juce::XmlElement& s)
          {
              // The attributes for quantization, range and flags are still there, yet the slot
              // becomes empty without its child elements. Its old fields are not wiped: the volume
              // remains the second look's 70.
              s.deleteAllChildElements();
              s.setAttribute ("user", 0);
          },
          [&] (const State& s)
          {
              EXPECT_FALSE (s.valid);
              EXPECT_FALSE (s.user);
              EXPECT_FALSE (s.lock);
              EXPECT_EQ (s.masterVolume, 70);
          } },
        { "no slot elements",
          [] (juce::XmlElement& all, juce::XmlElement&) { all.deleteAllChildElements(); },
          [&] (const State& s)
          {
              // Without an element for the slot even its valid mark is left alone, unlike in the
              // case before.
              EXPECT_TRUE (s.valid);
              EXPECT_EQ (s.masterVolume, 70);
          } },
        { "a text node before the first slot",
          [] (juce::XmlElement& all, juce::XmlElement&) { all.prependChildElement (juce::XmlElement::createTextElement ("x")); },
          [&] (const State& s) { EXPECT_EQ (s.masterVolume, 30); } },
        { "two tracks",
          [&] (juce::XmlElement&, juce::XmlElement& s)
          {
              // Removing index 2 again and again lets the later tracks move up, until the first
              // two remain. Those two give 40, and the other four keep 80.
              auto* tracks = child (s, "Tracks");
              while (tracks->getNumChildElements() > 2)
                  tracks->removeChildElement (tracks->getChildElement (2), true);
          },
          [&] (const State& s) { EXPECT_EQ (volumes (s), (std::vector<int> { 40, 40, 80, 80, 80, 80 })); } },
        { "no tracks",
          [&] (juce::XmlElement&, juce::XmlElement& s) { s.removeChildElement (child (s, "Tracks"), true); },
          [&] (const State& s)
          {
              // A missing part does not stop the rest of the slot from being read: the volume 30
              // comes from the sequencer element.
              EXPECT_EQ (volumes (s), volumes (second));
              EXPECT_EQ (s.masterVolume, 30);
          } },
        { "a track record declaring too many bytes",
          [&] (juce::XmlElement&, juce::XmlElement& s) { text (*child (s, "Tracks")->getChildElement (0), "2000000000.AAAA"); },
          [&] (const State& s) { EXPECT_EQ (volumes (s), (std::vector<int> { 80, 40, 40, 40, 40, 40 })); } },
        { "a lock record without its last end byte",
          [&] (juce::XmlElement&, juce::XmlElement& s)
          {
              juce::MemoryBlock locks;
              // The value 255 ends the flags of one unit. Here 5 belongs to unit 0, 255 closes it,
              // and 6 belongs to unit 1, which the end of the data closes in place of a second
              // 255.
              for (uint8_t b : { 5, 255, 6 })
                  locks.append (&b, 1);
              child (s, "Tracks")->getChildElement (0)->setAttribute ("locked", OVByteRecord::toText (locks));
          },
          [&] (const State& s)
          {
              const auto& locked = s.tracks[0].locked;
              EXPECT_TRUE (locked[0][5]);
              // Within a unit that has data, the listed flags replace the old ones and are not
              // added to them.
              EXPECT_FALSE (locked[0][2]);
              EXPECT_TRUE (locked[1][6]);
              EXPECT_TRUE (locked[2][3]) << "units past the data keep their flags";
          } },
        { "dice state of 23 bytes",
          [&] (juce::XmlElement&, juce::XmlElement& s) { child (s, "Dice")->setAttribute ("state", OVByteRecord::toText (juce::MemoryBlock (23, true))); },
          [&] (const State& s) { EXPECT_EQ (s.dice.diceMode, OVDiceMode::Regular); } },
        { "dice state of 25 bytes",
          [&] (juce::XmlElement&, juce::XmlElement& s) { child (s, "Dice")->setAttribute ("state", OVByteRecord::toText (juce::MemoryBlock (25, true))); },
          [&] (const State& s) { EXPECT_EQ (s.dice.diceMode, OVDiceMode::Regular); } },
        { "two dice tracks",
          [&] (juce::XmlElement&, juce::XmlElement& s)
          {
              auto* d = child (s, "Dice");
              while (d->getNumChildElements() > 2)
                  d->removeChildElement (d->getChildElement (2), true);
          },
          [&] (const State& s)
          {
              // The element supplies two tracks, so index 1 has the first look's amount 2 and
              // index 2 keeps the 3. The dice state is a separate attribute and is still read as
              // Remix.
              EXPECT_EQ (s.diceTracks[1].sliceAmount, 2);
              EXPECT_EQ (s.diceTracks[2].sliceAmount, 3);
              EXPECT_EQ (s.dice.diceMode, OVDiceMode::Remix);
          } },
        { "flags declaring too many bytes",
          [] (juce::XmlElement&, juce::XmlElement& s) { s.setAttribute ("flags", "2000000000.AAAA"); },
          [&] (const State& s)
          {
              EXPECT_EQ (s.cue, second.cue);
              EXPECT_EQ (s.solo, second.solo);
          } },
        { "flags of two bytes",
          [] (juce::XmlElement&, juce::XmlElement& s)
          {
              // Two zero bytes cover solo 0, which the second look had on, but do not reach cue 2.
              // So a short record changes the flags it covers and leaves the others.
              juce::MemoryBlock flags (2, true);
              s.setAttribute ("flags", OVByteRecord::toText (flags));
          },
          [&] (const State& s)
          {
              EXPECT_FALSE (s.solo[0]);
              EXPECT_TRUE (s.cue[2]);
              EXPECT_FALSE (s.cue[1]);
          } },
        { "values out of range",
          [&] (juce::XmlElement&, juce::XmlElement& s)
          {
              s.setAttribute ("quant", 9);
              s.setAttribute ("range-l", -1.0);
              s.setAttribute ("range-r", 7.0);
              child (s, "Sequencer")->setAttribute ("mv", 300);
          },
          [&] (const State& s)
          {
              // Numbers outside the limits are brought to the nearest allowed value and not
              // ignored: 9 becomes the last quantization, -1 to 7 becomes 0 to 1, and 300 becomes
              // 100.
              EXPECT_EQ (s.quantization, OVQuantization::thirtySecond);
              EXPECT_EQ (s.range, juce::Range<double> (0.0, 1.0));
              EXPECT_EQ (s.masterVolume, 100);
          } },
        { "a range ending before it starts",
          [] (juce::XmlElement&, juce::XmlElement& s)
          {
              // The start wins: the end 0.2 is raised to 0.7, which gives an empty range there.
              s.setAttribute ("range-l", 0.7);
              s.setAttribute ("range-r", 0.2);
          },
          [&] (const State& s) { EXPECT_EQ (s.range, juce::Range<double> (0.7, 0.7)); } },
        { "a pattern that does not decode",
          [&] (juce::XmlElement&, juce::XmlElement& s) { text (*child (s, "Sequencer"), "191.AAAA"); },
          [&] (const State& s)
          {
              // Unlike the other parts, an unreadable pattern is emptied together with its step
              // locks, though the second look had one of each. The volume is an attribute of the
              // same element and is still taken.
              EXPECT_EQ (s.pattern, OVPattern::Cells {});
              EXPECT_EQ (s.lockedSteps, OVPattern::Locks {});
              EXPECT_EQ (s.masterVolume, 30);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Parsed afresh for each case, because the damage changes the element tree.
        auto element = juce::parseXML (written);
        ASSERT_NE (element, nullptr);
        // The slot element is looked up before the damage runs. A case that puts a text node in
        // front therefore still receives the real slot.
        c.damage (*element, *element->getChildElement (0));

        // The live models still have the second look, as reading slots does not touch them. Saving
        // again gives each case the same starting slot, whatever the case before left in it.
        history.saveSnapshot (0);
        history.loadSnapshotsFromXml (element.get(), 2);
        c.check (history.getSnapshot (0));
    }
}

TEST_F (Snapshots, AHostStateCarriesThemAndStartsANewHistoryWhileAPresetKeepsIt)
{
    sequencer.setMasterVolume (44);
    history.saveSnapshot (4);
    juce::MemoryBlock hostState;
    processor->getStateInformation (hostState);

    test::MessageThreadOwned<OVProcessor> other;
    auto& otherHistory = other->getManager().actionManager;
    auto& otherSequencer = other->getManager().sequencer;
    // Slot 9 and the step to volume 15 exist only in the receiving instance, so that the load has
    // something to remove from both the slots and the history.
    otherHistory.saveSnapshot (9);
    otherHistory.startAction();
    otherSequencer.setMasterVolume (15);
    otherHistory.endAction();

    test::runOnMessageThread ([&] { other->setStateInformation (hostState.getData(), (int) hostState.getSize()); });
    EXPECT_TRUE (otherHistory.getSnapshot (4).valid);
    EXPECT_EQ (otherHistory.getSnapshot (4).masterVolume, 44);
    EXPECT_FALSE (otherHistory.getSnapshot (9).valid);
    otherHistory.undo();
    EXPECT_EQ (otherSequencer.getMasterVolume(), 44) << "the history starts anew";

    // A preset brings its snapshots but leaves the history as it was.
    juce::XmlElement preset (OVConstants::presetId);
    manager.saveState (preset, true);
    // Set outside a step, so 50 becomes the state that the following step to 60 stores as its way
    // back.
    sequencer.setMasterVolume (50);
    step (60);
    history.resetSnapshot (4);
    test::runOnMessageThread ([&] { manager.loadState (preset, true); });
    EXPECT_TRUE (history.getSnapshot (4).valid);
    EXPECT_EQ (sequencer.getMasterVolume(), 44);
    // Reaching 50 shows two things: the older step survived the load, and the load pushed none of
    // its own, which would have led back to 60.
    history.undo();
    EXPECT_EQ (sequencer.getMasterVolume(), 50);
}
