/*
 * Checks the undo history: how edits are grouped into steps, how many steps are kept, and what an
 * undo or redo restores in the models, the samples and the current snapshot. A step stores the
 * state from before its first change, and the first undo also keeps the live state so that redo
 * can return to it. Most tests use the master volume as a marker, starting from 90, because its
 * value tells which state is live. The last tests add asynchronous sample loading and a second
 * thread that recalls snapshots during edits.
 */
#include "OVActionManager.h"
#include "OVPopupController.h"
#include "support/AudioFixtures.h"
#include "support/HistoryFixture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using History = test::HistoryFixture;

// The snapshot tests have a type of the same name. The unnamed namespace keeps the two apart when
// both are linked into one program.
struct Recorder : OVActionManager::Listener
{
    void snapshotChanged (unsigned char slot) override { slots.push_back (slot); }
    void currentSnapshotChanged() override { ++currentChanges; }

    std::vector<int> slots;
    int currentChanges = 0;
};
} // namespace

TEST_F (History, AGestureIsOneStepHoweverManyChangesAndStartsItHolds)
{
    history.startAction();
    sequencer.setMasterVolume (30);
    // A start inside an open step is ignored, and the single end below closes the whole gesture. A
    // second stored state would make the first undo stop at 30.
    history.startAction();
    sequencer.setStep (2, 5, true);
    history.endAction();

    history.undo();
    EXPECT_EQ (volume(), 90);
    // The pattern is indexed the other way round from the setter: setStep (2, 5, true) shows up as
    // [5][2].
    EXPECT_EQ (sequencer.getPattern()[5][2], 0);

    history.undo(); // only the one state was stored
    EXPECT_EQ (volume(), 90);

    history.redo();
    EXPECT_EQ (volume(), 30);
    EXPECT_EQ (sequencer.getPattern()[5][2], 1);

    history.redo();
    EXPECT_EQ (volume(), 30);
}

TEST_F (History, FortyFiveStepsAllowThirtyNineUndosAndRedosBackToTheNewest)
{
    // This is the state before step 1. It is one of the oldest states, which the ring has dropped
    // by the end of the loop.
    sequencer.setMasterVolume (0);

    for (int k = 1; k <= 45; ++k)
        step (k);

    // The live state is 45, and undo k lands on 45 - k. The 39 undos end at 6, so 40 states can be
    // visited in all, from 45 down to 6.
    for (int k = 1; k <= 39; ++k)
    {
        history.undo();
        ASSERT_EQ (volume(), 45 - k);
    }

    // The states below 6 have been overwritten, so this undo must stay where it is and not wrap
    // around to a newer state.
    history.undo();
    EXPECT_EQ (volume(), 6);

    for (int k = 1; k <= 39; ++k)
    {
        history.redo();
        ASSERT_EQ (volume(), 6 + k);
    }

    history.redo();
    EXPECT_EQ (volume(), 45);
}

TEST_F (History, ANewEditDropsTheRedoSteps)
{
    step (1); // A
    step (2); // B
    step (3); // C
    history.undo();
    history.undo();
    ASSERT_EQ (volume(), 1);

    // D branches off from state 1 and discards the way to 2 and 3. What remains is 90, 1 and the
    // live 4, which the undos below walk in reverse.
    step (4); // D
    history.redo();
    EXPECT_EQ (volume(), 4);

    history.undo();
    EXPECT_EQ (volume(), 1);
    history.undo();
    EXPECT_EQ (volume(), 90);
    history.undo();
    EXPECT_EQ (volume(), 90);
}

TEST_F (History, UndoClosesTheOpenStepFirstAndEndWithoutAStepDoesNothing)
{
    history.endAction();
    history.undo();
    EXPECT_EQ (volume(), 90);

    history.startAction();
    sequencer.setMasterVolume (40);
    // The step is still open here. Undo has to close it before going back, or the 40 would not be
    // there for the redo.
    history.undo();
    EXPECT_EQ (volume(), 90);

    history.redo();
    EXPECT_EQ (volume(), 40);
}

TEST_F (History, AContinuedStepKeepsTheStateFromBeforeItsFirstPart)
{
    step (10);
    history.startAction();
    sequencer.setMasterVolume (20);
    history.endAction();

    // Reopens the finished step from 10 to 20 without storing a new state. The way back therefore
    // remains 10, and the intermediate 20 cannot be reached by an undo.
    history.continueLastAction();
    sequencer.setMasterVolume (30);
    history.continueLastAction(); // while open: nothing
    history.endAction();

    history.undo();
    EXPECT_EQ (volume(), 10) << "the two parts are one step";
    history.undo();
    EXPECT_EQ (volume(), 90);

    // After an undo there is nothing to continue: the redo steps stay.
    history.continueLastAction();
    // No step was opened by the call above, so this has nothing to close. Had one been opened, the
    // redo below would have been lost.
    history.endAction();
    history.redo();
    EXPECT_EQ (volume(), 10);
}

TEST_F (History, UndoRestoresTheWholeState)
{
    // Sync is switched off so that the tempo takes part in the undo. While synced, a restore
    // leaves it as it is.
    playhead.setSync (false, false);
    auto& track = sequencer.getTrack (0);
    auto& rearrange = track.getDiceUnit (OVUnitType::Rearrange);
    // With 8 slices, the stored state covers lock flags 0 to 7. The gesture then sets flag 12,
    // which lies outside that range and so is not touched by the undo.
    track.setSlicerMode (OVSlicerMode::Slices8, false);
    rearrange.setLocked (2, true);
    sequencer.setStep (0, 0, true);

    history.startAction();
    playhead.setTempo (140.0, true);
    playhead.setPerformMode (true);
    playhead.setQuantization (OVQuantization::thirtySecond);
    playhead.setRange ({ 0.25, 0.5 }, true);
    sequencer.setPoly (true, false);
    for (unsigned char t = 0; t < 3; ++t)
        sequencer.setStep (t, 1, true);
    sequencer.setStepLocked (4, 9, true);
    track.setSlicerMode (OVSlicerMode::Slices16, false);
    track.setVolume (20);
    track.setPitch (3, true);
    rearrange.setLocked (2, false);
    rearrange.setLocked (12, true);
    dice.setDiceMode (OVDiceMode::Remix, true);
    dice.setInfinity (true);
    dice.setInfinityCounter (5, true);
    dice.setAnchorTrack (2, true);
    dice.getTrack (0).setInfinity (true);
    history.endAction();

    history.undo();
    EXPECT_EQ (playhead.tempo, 120.0);
    EXPECT_FALSE (playhead.performMode);
    EXPECT_EQ (playhead.quantization, OVQuantization::eighth);
    EXPECT_EQ (playhead.range, juce::Range<double> (0.0, 1.0));
    EXPECT_FALSE (sequencer.isPoly());
    // The expected pattern has just the cell set before the gesture, so the three cells added in
    // row 1 must all be gone.
    OVPattern::Cells before {};
    before[0][0] = 1;
    EXPECT_EQ (sequencer.getPattern(), before);
    EXPECT_FALSE (sequencer.getLockedSteps()[9][4]);
    EXPECT_EQ (track.getState().slicerMode, (uint8_t) OVSlicerMode::Slices8);
    EXPECT_EQ (track.getState().volume, 90);
    EXPECT_EQ (track.getState().pitch, 0);
    EXPECT_TRUE (rearrange.isLocked (2));
    EXPECT_TRUE (rearrange.isLocked (12)) << "flags beyond the stored slice count stay";
    EXPECT_EQ (dice.getState().diceMode, OVDiceMode::Regular);
    EXPECT_FALSE (dice.getState().infinity);
    EXPECT_EQ (dice.getState().infinityCounter, 1);
    EXPECT_EQ (dice.getState().anchorTrack, 0);
    EXPECT_FALSE (dice.getTrack (0).getState().infinity);

    history.redo();
    EXPECT_EQ (playhead.tempo, 140.0);
    EXPECT_TRUE (sequencer.isPoly());
    // The loop set row 1 for the tracks 0 to 2. The redo has to bring back those three cells and
    // leave the other three tracks at 0.
    EXPECT_EQ (sequencer.getPattern()[1], (OVPattern::Row { 1, 1, 1, 0, 0, 0 }));
    EXPECT_FALSE (rearrange.isLocked (2));
    EXPECT_EQ (dice.getState().anchorTrack, 2);
    EXPECT_TRUE (dice.getTrack (0).getState().infinity);
}

TEST_F (History, WhileSyncedTheHostKeepsTheTempo)
{
    ASSERT_TRUE (playhead.sync);
    history.startAction();
    sequencer.setMasterVolume (10);
    history.endAction();

    playhead.setSync (false, false);
    // The step was stored at another tempo. If the undo applied the stored tempo despite sync, the
    // 100 set here would be lost.
    playhead.setTempo (100.0, true);
    playhead.setSync (true, false);

    history.undo();
    EXPECT_EQ (volume(), 90);
    EXPECT_EQ (playhead.tempo, 100.0);
}

TEST_F (History, AnEditClearsTheCurrentSnapshotForGood)
{
    Recorder recorder;
    test::runOnMessageThread ([&] { history.addListener (&recorder); });

    history.saveSnapshot (2);
    ASSERT_EQ (history.getCurrentSnapshot(), 2);
    // Calls caused by the save may still be waiting in the message queue. They are delivered
    // first, so that they do not count as changes made by the edit.
    test::drainMessageQueue();
    const auto changesBefore = recorder.currentChanges;

    step (50);
    EXPECT_EQ (history.getCurrentSnapshot(), -1);
    EXPECT_TRUE (history.isEdited());
    history.undo();
    EXPECT_EQ (history.getCurrentSnapshot(), -1);

    test::drainMessageQueue();
    // One change in total: the edit cleared the index, and the undo neither restored it nor
    // reported anything.
    EXPECT_EQ (recorder.currentChanges, changesBefore + 1);
    test::runOnMessageThread ([&] { history.removeListener (&recorder); });
}

TEST_F (History, ResetEmptiesTheHistoryAndEverySnapshotWithOneCurrentChange)
{
    step (20);
    history.saveSnapshot (4);
    history.setSnapshotLocked (4, true);
    // Slot 7 is empty but locked. Reset must report it too, as its lock goes away, while untouched
    // slots are not mentioned.
    history.setSnapshotLocked (7, true);

    Recorder recorder;
    test::runOnMessageThread ([&]
    {
        history.addListener (&recorder);
        history.reset();
        history.removeListener (&recorder);
    });

    EXPECT_EQ (recorder.currentChanges, 1);
    EXPECT_EQ (recorder.slots, (std::vector<int> { 4, 7 }));
    EXPECT_FALSE (history.getSnapshot (4).valid);
    EXPECT_FALSE (history.getSnapshot (4).lock);
    // The user mark outlives the reset, although the content and the lock are gone.
    EXPECT_TRUE (history.getSnapshot (4).user);
    EXPECT_FALSE (history.getSnapshot (7).lock);
    EXPECT_EQ (history.getCurrentSnapshot(), -1);

    // The step to 20 was made before the reset and can no longer be undone. The volume stays at
    // 20, which also shows that the reset leaves the live model alone.
    history.undo();
    EXPECT_EQ (volume(), 20);
}

TEST_F (History, UndoReloadsChangedSamplesClearsMissingOnesAndKeepsTheSameFileWhileRecallsLeaveThem)
{
    test::TemporaryFolder folder;
    const auto lower = folder.getChild ("loop.wav");
    const auto upper = folder.getChild ("LOOP.wav"); // another file where names are case-sensitive
    ASSERT_TRUE (test::writeWav (lower, test::makeTone (2, 4410, 44100.0, 440.0), 44100.0));
    ASSERT_TRUE (test::writeWav (upper, test::makeTone (2, 8820, 44100.0, 220.0), 44100.0));

    auto fileOf = [this] (int t) { return sequencer.getTrack (t).getAudioFile().getCurrentFile().file; };
    // Loads finish in the background, so the tests wait until no track is loading and then deliver
    // the queued messages before looking at any file.
    auto settle = [this]
    {
        ASSERT_TRUE (test::waitUntil ([this]
        {
            for (int t = 0; t < OVSequencer::numTracks; ++t)
                if (sequencer.getTrack (t).getAudioFile().isLoading())
                    return false;
            return true;
        }, 20000));
        test::drainMessageQueue();
    };
    auto onMessageThread = [&] (std::function<void()> fn)
    {
        // The wait happens outside the message thread. Blocking that thread would hold up the
        // messages a load may need in order to finish.
        test::runOnMessageThread (fn);
        settle();
    };

    onMessageThread ([&]
    {
        sequencer.getTrack (0).getAudioFile().loadFile (ovk::File (lower), false);
        sequencer.getTrack (2).getAudioFile().loadFile (ovk::File (lower), false);
    });

    onMessageThread ([&]
    {
        history.startAction();
        sequencer.getTrack (0).getAudioFile().loadFile (ovk::File (upper), false);
        sequencer.getTrack (1).getAudioFile().loadFile (ovk::File (upper), false);
        history.endAction();
    });

    // The two files differ in length, so a changed length proves that the audio itself was
    // exchanged and not just the file name.
    const auto lengthWithUpper = sequencer.getTrack (0).getAudioFile().getLength();
    bool sameFileReloaded = true;
    onMessageThread ([&]
    {
        history.undo();
        // Has to be read right after the undo on the same thread. Once the wait is over, no track
        // is loading and a needless reload of track 2 would go unnoticed.
        sameFileReloaded = sequencer.getTrack (2).getAudioFile().isLoading();
    });
    EXPECT_EQ (fileOf (0), lower);
    EXPECT_NE (sequencer.getTrack (0).getAudioFile().getLength(), lengthWithUpper);
    EXPECT_FALSE (sequencer.getTrack (1).getAudioFile().isLoaded());
    EXPECT_FALSE (sameFileReloaded);

    // The redo wants this file for tracks 0 and 1. Both must end up empty instead of keeping the
    // sample they had, and track 2 is not affected.
    ASSERT_TRUE (upper.deleteFile());
    onMessageThread ([&] { history.redo(); });
    EXPECT_EQ (fileOf (0), juce::File());
    EXPECT_EQ (fileOf (1), juce::File());
    EXPECT_EQ (fileOf (2), lower);

    int missingPopups = 0;
    test::runOnMessageThread ([&]
    {
        for (auto& popup : manager.popupController->getPopups())
            missingPopups += popup->getType() == OVPopupType::missingSamples;
    });
    EXPECT_EQ (missingPopups, 0);

    // A snapshot neither loads nor clears samples.
    history.saveSnapshot (0);
    onMessageThread ([&]
    {
        // Both tracks now differ from what was live at the save: track 2 had a sample and track 1
        // had none. A recall that handled samples would reverse both.
        sequencer.getTrack (2).clearSample();
        sequencer.getTrack (1).getAudioFile().loadFile (ovk::File (lower), false);
    });
    onMessageThread ([&] { history.loadSnapshot (0); });
    EXPECT_EQ (fileOf (1), lower);
    EXPECT_EQ (fileOf (2), juce::File());
}

// A recall on another thread, as MIDI and quantised keys do, while the message thread edits and
// walks the history. Every stored step must be one of the two snapshots whole.
TEST_F (History, RecallFromAnotherThreadWhileEditsRunStoresNoTornState)
{
    // The two looks differ from the first field a restore sets to the last.
    auto applyLook = [this] (bool first)
    {
        playhead.setQuantization (first ? OVQuantization::quarter : OVQuantization::sixteenth);
        OVPattern::Cells cells {};
        for (auto& row : cells)
            row.fill (first ? 1 : 0);
        sequencer.setPattern (cells);
        sequencer.getTrack (1).setPitch (first ? 5 : -3, true);
        dice.setDiceMode (first ? OVDiceMode::Remix : OVDiceMode::Regular, true);
    };
    auto isWhole = [this]
    {
        // The lock keeps a recall from running in the middle of the comparison. The quantization
        // then decides which look all the other fields must match.
        const juce::ScopedLock sl (processor->getCallbackLock());
        const auto first = playhead.quantization == OVQuantization::quarter;

        for (const auto& row : sequencer.getPattern())
            for (auto c : row)
                if (c != (first ? 1 : 0))
                    return false;

        return sequencer.getTrack (1).getState().pitch == (first ? 5 : -3)
               && dice.getState().diceMode == (first ? OVDiceMode::Remix : OVDiceMode::Regular);
    };

    applyLook (true);
    history.saveSnapshot (0);
    applyLook (false);
    history.saveSnapshot (1);

    auto torn = 0;

    for (int round = 0; round < 20; ++round)
    {
        // Declared before the thread that reads it, and the thread is joined before it goes out of
        // scope.
        std::atomic<bool> stop { false };
        std::thread recaller ([&]
        {
            for (int i = 0; ! stop && i < 100000; ++i)
            {
                {
                    // The recall holds the callback lock as a whole. The inner block releases it
                    // before the yield, so the editing thread gets its turn.
                    const juce::ScopedLock sl (processor->getCallbackLock());
                    history.loadSnapshot ((unsigned char) (i % 2));
                }

                std::this_thread::yield(); // lets edits in between, as sparse key presses do
            }
        });

        for (int i = 0; i < OVActionManager::numUndoSteps; ++i)
        {
            history.startAction();
            // The volume of track 3 is not part of either look. An edit therefore never makes a
            // state count as torn, whichever recall came just before it.
            sequencer.getTrack (3).setVolume ((unsigned char) i);
            history.endAction();
            std::this_thread::yield();
        }

        stop = true;
        // Recalls must have ended before the walk back, since another one would push steps and
        // drop the states still to be checked.
        recaller.join();

        // Every step the ring holds now, the recalls' own and the edits', comes back whole.
        for (int i = 0; i < OVActionManager::numUndoSteps - 1; ++i)
        {
            history.undo();
            // Torn states are counted instead of asserted on, so all rounds run and the final
            // number shows how often it happened.
            torn += isWhole() ? 0 : 1;
        }
    }

    EXPECT_EQ (torn, 0);
}
