/*
 * Drives the performance keys of a real OVProcessor and checks what they do to the sequencer's cue
 * and solo flags, the snapshot slots and the playhead. White keys below 24 switch track flags,
 * while key 24 + n addresses snapshot slot n. With quantisation on and the playhead running, key
 * events wait until applyPendingEvents runs; the fixture calls that by hand, so each test decides
 * when a point falls. The last test instead sends keys from three competing threads and looks only
 * for a deadlock.
 */
#include "OVPerformanceManager.h"

#include "OVProcessor.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Each test gets its own processor, so flags, slots and hold settings never carry over between
// tests. The helpers call the key manager directly, without MIDI.
class Performance : public ::testing::Test
{
protected:
    // The body runs before the members are destroyed, so messages the test left queued are
    // delivered while the processor still exists.
    ~Performance() override { test::drainMessageQueue(); }

    void press (int key) { keys.pressKey (key); }
    void release (int key) { keys.releaseKey (key); }
    // The comma operator guarantees that the press is complete before the release begins.
    void tap (int key) { press (key), release (key); }

    // A step change or cycle end of the sequencer, as the audio thread makes it.
    void quantisationPoint()
    {
        // The concurrency test holds this same lock around processBlock, so pending events are
        // applied here under the lock they meet in real processing.
        const juce::ScopedLock sl (processor->getCallbackLock());
        keys.applyPendingEvents (false);
    }

    void storeSnapshot (unsigned char slot)
    {
        manager.actionManager.saveSnapshot (slot);
        // A failed ASSERT leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE (manager.actionManager.getSnapshot (slot).valid);
    }

    // Collects the seven flags so that one comparison covers every track, including those a key
    // should have left alone.
    std::vector<bool> cues() const
    {
        std::vector<bool> flags;
        for (int t = 0; t < 7; ++t)
            flags.push_back (sequencer.getCue (t));
        return flags;
    }

    // Must stay the first member: members are initialised in declaration order, and the references
    // below are taken from this processor.
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    OVSequencer& sequencer = manager.sequencer;
    OVPlayhead& playhead = processor->getPlayhead();
    OVPerformanceManager& keys = manager.performanceManager;
};
} // namespace

TEST_F (Performance, WhiteKeysOfTheFirstTwoOctavesCueAndSoloTracks)
{
    struct Case
    {
        int key;
        // Chooses the flag to check: true reads the cues, false reads the solos.
        bool cue;
        int index; // -1: nothing happens
    };

    // White keys count upwards from 0 in each octave: 0, 2, 4, 5, 7, 9 and 11 give tracks 0 to 6.
    // Key 23 is 12 + 11, hence solo 6. Keys 1 and 13 are black; their index of -1 equals no t, so
    // all seven flags must stay off.
    const Case cases[] = { { 0, true, 0 }, { 2, true, 1 }, { 11, true, 6 }, { 12, false, 0 }, { 23, false, 6 }, { 1, true, -1 }, { 13, false, -1 } };

    for (const auto& c : cases)
    {
        press (c.key);

        for (int t = 0; t < 7; ++t)
        {
            const auto flag = c.cue ? sequencer.getCue (t) : sequencer.getSolo (t);
            EXPECT_EQ (flag, t == c.index) << "key " << c.key << " index " << t;
        }

        // The release has to clear both kinds of flag, or the next case would start with leftovers
        // and fail on the wrong key.
        release (c.key);
        EXPECT_EQ (cues(), std::vector<bool> (7, false)) << c.key;

        for (int t = 0; t < 7; ++t)
            EXPECT_FALSE (sequencer.getSolo (t)) << c.key;
    }
}

TEST_F (Performance, ASnapshotKeyStoresIntoAnEmptySlotOrWhileCueKeysAreHeldAndRecallsOtherwise)
{
    // Slot 0 is still empty, so this tap fills it and makes no snapshot current.
    tap (24);
    EXPECT_TRUE (manager.actionManager.getSnapshot (0).valid) << "an empty slot stores";
    EXPECT_EQ (keys.getCurrentSnapshotKey(), -1);
    EXPECT_EQ (cues(), std::vector<bool> (7, false));

    // Slot 0 is filled by now, so only the held cue key can explain why key 24 stores again and
    // does not recall.
    press (4);
    press (24);
    EXPECT_EQ (keys.getCurrentSnapshotKey(), -1) << "a held cue key makes the key store";
    release (24);
    release (4);

    // Switched off after the last store, so finding it on further down shows that the recall
    // brought it back from slot 0.
    sequencer.setCueModeFx (false);
    press (12); // the transport's key alone still recalls
    press (24);
    EXPECT_EQ (keys.getCurrentSnapshotKey(), 0);
    EXPECT_TRUE (sequencer.getCueModeFx());
    release (24);
    release (12);
    EXPECT_EQ (keys.getCurrentSnapshotKey(), -1);
    EXPECT_FALSE (sequencer.getCueModeFx()) << "the FX were off before the recall";
}

TEST_F (Performance, HoldKeepsKeysUntilItIsSwitchedOffAndTheKeyIsUp)
{
    keys.setHoldCue (true);
    // With hold on, the key counts as held although it is already up again.
    tap (2);
    EXPECT_TRUE (sequencer.getCue (1));
    EXPECT_TRUE (keys.isKeyHeld (2));

    // Left down on purpose: switching hold off then meets one latched key that is up and one that
    // is still pressed, and must treat them differently.
    press (4);
    keys.setHoldCue (false);
    EXPECT_FALSE (sequencer.getCue (1)) << "released: no longer down";
    EXPECT_TRUE (sequencer.getCue (2)) << "kept: still physically down";
    release (4);
    EXPECT_FALSE (sequencer.getCue (2));
}

TEST_F (Performance, QuantisedKeysWaitForTheNextPointAndCancelOut)
{
    keys.setQuantMode (true);
    playhead.setPlaying (true, true, false);

    // Both events fall between two points, so the waiting press is cancelled by its release and
    // the next point has nothing to apply.
    tap (2);
    quantisationPoint();
    EXPECT_FALSE (sequencer.getCue (1)) << "a press and release between two points leave no trace";

    press (4);
    EXPECT_FALSE (sequencer.getCue (2));
    EXPECT_TRUE (keys.hasPendingPress (4));
    quantisationPoint();
    EXPECT_TRUE (sequencer.getCue (2));
    // The release waits too, so the cue outlives the key until the next point.
    release (4);
    EXPECT_TRUE (sequencer.getCue (2));
    quantisationPoint();
    EXPECT_FALSE (sequencer.getCue (2));

    // Switching quantisation off carries out what waits at once.
    press (5);
    // Key 5 is the fourth white key, so its waiting press turns into cue 3 without another
    // quantisation point.
    keys.setQuantMode (false);
    EXPECT_TRUE (sequencer.getCue (3));
}

TEST_F (Performance, QueuedSnapshotTapsReleaseTheCurrentOneAtTheNextPoint)
{
    // Both slots are filled first, since the key of an empty slot would store and not recall.
    storeSnapshot (1);
    storeSnapshot (2);
    keys.setQuantMode (true);
    playhead.setPlaying (true, true, false);

    tap (26);
    quantisationPoint();
    EXPECT_EQ (keys.getCurrentSnapshotKey(), -1) << "a tap with no current snapshot does nothing";

    press (25);
    quantisationPoint();
    EXPECT_EQ (keys.getCurrentSnapshotKey(), 1);
    release (25);
    // The release of key 25 and the tap of key 26 wait for the same point. Slot 1 is current when
    // it comes, and afterwards neither slot 1 nor slot 2 is.
    tap (26);
    quantisationPoint();
    EXPECT_EQ (keys.getCurrentSnapshotKey(), -1);
}

TEST_F (Performance, ReleasingTheCurrentSnapshotStoresEditsUnlessLocked)
{
    storeSnapshot (3);

    // The order matters: the unlocked round leaves 40 in slot 3, and the locked round relies on
    // finding it there.
    for (const auto locked : { false, true })
    {
        manager.actionManager.setSnapshotLocked (3, locked);
        press (27);
        ASSERT_EQ (keys.getCurrentSnapshotKey(), 3);

        // Unlocked, 40 is set while slot 3 is current and stored on release; after the master goes
        // to 5, the tap brings back 40. Locked, 70 is set but not stored, so the tap again gives
        // 40.
        const auto volume = (unsigned char) (locked ? 70 : 40);
        manager.actionManager.startAction();
        sequencer.setMasterVolume (volume);
        manager.actionManager.endAction();
        release (27);

        // No snapshot is current here, so this value does not reach the slot; it only makes the
        // following recall visible.
        sequencer.setMasterVolume (5);
        tap (27);
        EXPECT_EQ (sequencer.getMasterVolume(), locked ? 40 : volume) << locked;
    }
}

TEST_F (Performance, InPerformModeTheFirstKeyStartsAndTheLastStopsThePlayhead)
{
    playhead.setPerformMode (true);
    ASSERT_FALSE (playhead.playing);

    press (0);
    EXPECT_TRUE (playhead.playing);
    // Key 2 goes down before key 0 comes up, so at least one key is held throughout and the
    // playhead must not stop in between.
    press (2);
    release (0);
    EXPECT_TRUE (playhead.playing);
    release (2);
    EXPECT_FALSE (playhead.playing);

    // Saved straight through the action manager, so no key is involved and the playhead stays
    // stopped until key 29 recalls slot 5.
    storeSnapshot (5);
    press (29);
    EXPECT_TRUE (playhead.playing);

    // Clearing the current snapshot with nothing held clears every flag and stops.
    keys.clearSnapshot (5);
    EXPECT_FALSE (playhead.playing);
    EXPECT_EQ (keys.getCurrentSnapshotKey(), -1);
    EXPECT_FALSE (manager.actionManager.getSnapshot (5).valid);
    release (29);
}

TEST_F (Performance, AllKeysOffReleasesEverythingWhateverTheHolds)
{
    storeSnapshot (0);
    keys.setHoldCue (true);
    keys.setHoldSnapshot (true);
    // The snapshot key has to come first: with hold on, the tapped cue key 0 stays held, and a
    // held cue key would make key 24 store where a recall is wanted.
    tap (24);
    tap (0);
    ASSERT_EQ (keys.getCurrentSnapshotKey(), 0);
    ASSERT_TRUE (keys.isKeyHeld (0));

    keys.allKeysOff();
    EXPECT_EQ (keys.getCurrentSnapshotKey(), -1);
    EXPECT_FALSE (keys.isKeyHeld (0));
    EXPECT_EQ (cues(), std::vector<bool> (7, false));
}

TEST_F (Performance, SettingsTravelInTheStateButPresetsKeepTheSnapshotAction)
{
    test::runOnMessageThread ([&]
                              {
                                  keys.setHoldSolo (true);
                                  keys.setQuantMode (true);
                                  keys.setSnapshotAction (OVSnapshotAction::lock);

                                  // The second argument of saveSettingsToXml separates the two
                                  // forms: false writes the snapshot action, true leaves it out.
                                  juce::XmlElement state ("Performance"), preset ("Performance");
                                  keys.saveSettingsToXml (&state, false);
                                  keys.saveSettingsToXml (&preset, true);
                                  EXPECT_FALSE (preset.hasAttribute ("snapshot-action"));

                                  // Every setting is moved away from its saved value, so that a
                                  // load which did nothing would be noticed.
                                  keys.setHoldSolo (false);
                                  keys.setQuantMode (false);
                                  keys.setSnapshotAction (OVSnapshotAction::move);
                                  // The XML does contain the snapshot action, but loading with
                                  // true ignores it: move stays in force. The same element loaded
                                  // with false below brings lock back.
                                  keys.loadSettingsFromXml (&state, true);
                                  EXPECT_TRUE (keys.getHoldSolo());
                                  EXPECT_TRUE (keys.getQuantMode());
                                  EXPECT_EQ (keys.getSnapshotAction(), OVSnapshotAction::move);

                                  keys.loadSettingsFromXml (&state, false);
                                  EXPECT_EQ (keys.getSnapshotAction(), OVSnapshotAction::lock);
                              });
}

TEST_F (Performance, DeviceHostAndScreenKeysFromThreeThreadsNeverDeadlock)
{
    processor->prepareToPlay (44100.0, 256);
    // Slots 0 and 13 are filled, so the random keys 24 and 37 find a snapshot to recall from the
    // start.
    storeSnapshot (0);
    storeSnapshot (13);
    keys.setQuantMode (true);
    playhead.setPlaying (true, true, false);

    std::atomic<bool> stop { false };
    std::atomic<int> finished { 0 };

    // Each thread runs for a bounded while, however fast the machine.
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    const auto running = [&] { return ! stop && juce::Time::getMillisecondCounter() < end; };

    // The host's audio thread: blocks with zone notes in their MIDI, under the callback lock.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (14, 256);
                           // Each thread has its own generator with a fixed seed, so the key
                           // sequences repeat from run to run; only their interleaving varies.
                           juce::Random random (1);

                           while (running())
                           {
                               juce::MidiBuffer midi;
                               // nextInt (48) gives 0 to 47, so the notes run from 36 to 83, as
                               // many as the keys the screen thread uses.
                               const auto note = 36 + random.nextInt (48);
                               midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);
                               // Sample 100 lies inside the 256-sample block, so press and release
                               // are handled within one processBlock call.
                               midi.addEvent (juce::MidiMessage::noteOff (1, note), 100);
                               const juce::ScopedLock sl (processor->getCallbackLock());
                               processor->processBlock (buffer, midi);
                           }

                           ++finished;
                       });

    // A MIDI device on its own thread.
    std::thread device ([&]
                        {
                            juce::Random random (2);

                            while (running())
                            {
                                const auto note = 36 + random.nextInt (48);
                                // Unlike the audio thread, this one does not hold the callback
                                // lock when it calls in, so the locks may be taken in another
                                // order. That is the situation the test is after.
                                manager.midiManager.handleMessage (juce::MidiMessage::noteOn (2, note, (juce::uint8) 90));
                                manager.midiManager.handleMessage (juce::MidiMessage::noteOff (2, note));
                            }

                            ++finished;
                        });

    // The on-screen keyboard, on the message thread.
    std::thread screen ([&]
                        {
                            juce::Random random (3);

                            while (running())
                                test::runOnMessageThread ([&]
                                                          {
                                                              // Ten press and release pairs share one trip to the
                                                              // message thread, which puts more key traffic into
                                                              // the time available.
                                                              for (int k = 0; k < 10; ++k)
                                                              {
                                                                  const auto key = random.nextInt (48);
                                                                  keys.pressKey (key);
                                                                  keys.releaseKey (key);
                                                              }
                                                          });

                            ++finished;
                        });

    // A deadlock shows as threads that never finish.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;

    // The loops end after about two seconds, so a minute leaves ample room for a slow machine
    // before the threads count as stuck.
    while (finished < 3 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    const auto allFinished = finished == 3;
    stop = true;

    if (! allFinished)
    {
        // Joining deadlocked threads would hang the run; report and leave.
        ADD_FAILURE() << "the key threads deadlocked";
        // Returning is no way out either: destroying a std::thread that has not been joined
        // terminates the program.
        std::abort();
    }

    audio.join();
    device.join();
    screen.join();

    keys.allKeysOff();
    processor->releaseResources();
}
