/*
 * Drives a whole processor through its manager and checks that switching tracks, rolling and
 * releasing the dice, and saving and loading state leave the sequencer, dice and view as expected.
 * The fixture owns one processor, and tests build a second where a state or a defaults file must
 * prove itself in a fresh instance. State travels as XML: one helper turns it into text that can
 * be compared, the other applies an element and lets the samples settle. Loads and view changes
 * are sent to the message thread and samples load in the background, so results that depend on
 * them need a wait first.
 */
#include "OVConstants.h"
#include "OVDataFolders.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "support/AudioFixtures.h"
#include "support/MessageThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using R = juce::Range<int>;

class Manager : public ::testing::Test
{
protected:
    // The pool is emptied before the queue is drained, so messages posted by the last jobs are
    // still delivered. Both happen in the destructor body, while the processor member is alive;
    // members are destroyed only after it.
    ~Manager() override
    {
        manager.pool.removeAllJobs (true, 10000);
        test::drainMessageQueue();
    }

    // Writes into a fresh root element and returns its text, so two saves can be compared as
    // strings and a test can parse and alter the result.
    juce::String save (OVProcessor& p, bool isPreset = false)
    {
        juce::XmlElement root (OVConstants::stateId);
        p.getManager().saveState (root, isPreset);
        return root.toString();
    }

    // Applies the state on the message thread, then polls all six tracks until none is still
    // loading its sample. The final drain delivers messages queued by the load, so callers may
    // check popups and models straight after it returns.
    void load (OVProcessor& p, const juce::XmlElement& root, bool isPreset = false)
    {
        test::runOnMessageThread ([&] { p.getManager().loadState (root, isPreset); });
        test::waitUntil ([&]
        {
            for (int t = 0; t < 6; ++t)
                if (p.getManager().sequencer.getTrack (t).getAudioFile().isLoading())
                    return false;
            return true;
        });
        test::drainMessageQueue();
    }

    // Counts on the message thread because the popup list is read while the manager may be
    // changing it there; the result is handed back through the captured local.
    int openPopups (OVPopupType type)
    {
        int n = 0;
        test::runOnMessageThread ([&]
        {
            for (auto& popup : manager.popupController->getPopups())
                n += popup->getType() == type;
        });
        return n;
    }

    // The order of these members matters: manager is bound through processor and sequencer through
    // manager, so each must be declared after the one it refers to.
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    OVSequencer& sequencer = manager.sequencer;
};
} // namespace

TEST_F (Manager, LeavingATrackForAllCopiesItsRangesBack)
{
    auto& track3 = manager.dice.getTrack (2);
    track3.setLimits (OVUnitType::Rearrange, { 0, 32 });
    track3.setRangeMaximum (OVUnitType::Rearrange, 20);
    track3.setRangeMinimum (OVUnitType::Rearrange, 2);
    ASSERT_EQ (track3.getUnit (OVUnitType::Rearrange).range, R (2, 20));

    // Active tracks count from 1 and 0 stands for all, so active track 3 is getTrack (2). Going
    // from 3 to 0 copies that track's range to the shared dice. The top of 20 arrives as 16,
    // because only the track's limits were widened to 32.
    test::runOnMessageThread ([&]
    {
        manager.setActiveTrack (3);
        manager.setActiveTrack (0);
    });
    EXPECT_EQ (manager.dice.getRange (OVUnitType::Rearrange), R (2, 16));

    // Leaves the track at 20 to 24 while the shared range is 0 to 1, so a copy made on the way to
    // another track could not go unnoticed.
    track3.setRangeMaximum (OVUnitType::Rearrange, 24);
    track3.setRangeMinimum (OVUnitType::Rearrange, 20);
    manager.dice.setRange (OVUnitType::Rearrange, { 0, 1 }, false);
    test::runOnMessageThread ([&]
    {
        manager.setActiveTrack (3);
        manager.setActiveTrack (5);
    });
    EXPECT_EQ (manager.dice.getRange (OVUnitType::Rearrange), R (0, 1)) << "from track to track nothing is copied";

    test::runOnMessageThread ([&] { manager.setActiveTrack (0); });
    EXPECT_EQ (manager.dice.getRange (OVUnitType::Rearrange), R (0, 1)) << "track 5 was left, not track 3";
}

TEST_F (Manager, ZoomAndScroll)
{
    test::runOnMessageThread ([&]
    {
        // The expected window is 0.25 to 0.75: half the full width, placed evenly around the 0.5
        // passed in.
        manager.setScale (2, 0.5);
        EXPECT_EQ (manager.getScaleState().startBar, 192);
        EXPECT_DOUBLE_EQ (manager.getScaleState().viewStart, 0.25);
        EXPECT_DOUBLE_EQ (manager.getScaleState().viewEnd, 0.75);

        // A zoom beyond the last step is held at 4 instead of being refused.
        manager.setScale (7, 0.5);
        EXPECT_EQ (manager.getScaleState().zoom, 4);

        // Starts from a known state at zoom 1, so the 192 below can only come from limiting the
        // requested 500.
        manager.setScaleState ({ 1, 0, 0.0, 1.0 }, true);
        manager.setScaleStartBar (500, true);
        EXPECT_EQ (manager.getScaleState().startBar, 192);

        manager.setScaleState ({ 9, 99999, 0.0, 1.0 }, true);
        EXPECT_LE (manager.getScaleState().zoom, 4) << "a damaged zoom never indexes past the table";
    });
}

TEST_F (Manager, EditorHeightAndSnapNotifyOnlyWhenAsked)
{
    // Records the heights in the order they arrive, so the test can tell a missing callback from
    // an extra one.
    struct Heights : OVManager::Listener
    {
        void editorHeightChanged (int h) override { heights.push_back (h); }
        std::vector<int> heights;
    } listener;

    test::runOnMessageThread ([&]
    {
        manager.addListener (&listener);
        manager.setEditorHeight (800, true);
        manager.setEditorHeight (900, false);
        manager.setEditorHeight (700, true);
        // The listener is removed in the same message-thread call that changes the height, so the
        // expected callback has to be synchronous; one posted for later would find nobody
        // listening.
        manager.removeListener (&listener);
    });

    // Just 700 is reported. 900 is set with the flag off, and 800 brings no callback although its
    // flag is on, so the flag alone does not guarantee one.
    EXPECT_EQ (listener.heights, std::vector<int> { 700 });
}

TEST_F (Manager, MomentaryDiceRestoresWhatItsLastRollKept)
{
    manager.dice.setRandomSeed (5);
    sequencer.setStep (0, 0, true);
    sequencer.setStep (1, 4, true);
    const auto pattern = sequencer.getPattern();
    // The slices are copied out because getState gives access to the live array, which a roll can
    // rewrite; comparing against a reference would compare the array with itself.
    OVTrackSlice slices[64];
    std::copy (std::begin (sequencer.getTrack (0).getState().slices), std::end (sequencer.getTrack (0).getState().slices), std::begin (slices));

    manager.endMomentaryDice();
    EXPECT_EQ (sequencer.getPattern(), pattern) << "a release without a press changes nothing";

    manager.rollDice (true);
    EXPECT_NE (sequencer.getPattern(), pattern);
    manager.endMomentaryDice();
    EXPECT_EQ (sequencer.getPattern(), pattern);
    EXPECT_TRUE (std::equal (std::begin (slices), std::end (slices), std::begin (sequencer.getTrack (0).getState().slices),
                             [] (const OVTrackSlice& a, const OVTrackSlice& b) { return a.target == b.target && a.volume == b.volume && a.density == b.density; }));

    manager.rollDice (true);
    const auto second = sequencer.getPattern();
    // A second press without a release replaces the saved state. The release then goes back to the
    // result of the roll before it, held in second, and not to the pattern from before both rolls.
    manager.rollDice (true);
    manager.endMomentaryDice();
    EXPECT_EQ (sequencer.getPattern(), second) << "the second roll's saved state comes back";
}

TEST_F (Manager, AMomentaryRollKeepsAStepEditThatWasUnderWay)
{
    // A MIDI-thread edit holds the sequencer's lock, not the callback lock, while it writes.
    juce::WaitableEvent editing;
    // The signal is sent only once the lock is held, so the roll cannot start ahead of the edit.
    // The 200 ms sleep keeps the write pending while the roll begins, which forces the roll to
    // wait for the lock before it saves the pattern.
    std::thread midi ([&]
                      {
        const juce::ScopedLock sl (sequencer.getLock());
        editing.signal();
        juce::Thread::sleep (200);
        sequencer.setStep (2, 5, true); });

    editing.wait();
    manager.rollDice (true);
    midi.join();

    // Clearing the grid first means the step can only be back because the release restored it from
    // the saved pattern.
    sequencer.clearPattern();
    manager.endMomentaryDice();
    // The pattern is indexed by step and then track, the reverse of setStep (track, step), so step
    // 5 of track 2 is read as [5][2].
    EXPECT_NE (sequencer.getPattern()[5][2], 0) << "the roll saved the pattern after the edit";
}

TEST_F (Manager, RemixDicesOnlyThePatternAndLockedTracksKeepTheirSlices)
{
    // A reference to the live slices, so each check below sees the latest roll without fetching
    // the state again.
    auto& slicesOf = sequencer.getTrack (1).getState().slices;
    const auto before = slicesOf[3].target;
    // With both ends at 16 the track's range is a single value, so the later check that slices
    // moved does not hinge on a low draw.
    manager.dice.getTrack (1).setRangeMaximum (OVUnitType::Rearrange, 16);
    manager.dice.getTrack (1).setRangeMinimum (OVUnitType::Rearrange, 16);

    manager.dice.setDiceMode (OVDiceMode::Remix, false);
    manager.rollDice (false);
    EXPECT_EQ (slicesOf[3].target, before);

    manager.dice.setDiceMode (OVDiceMode::Regular, false);
    manager.dice.getTrack (1).setLocked (true);
    manager.rollDice (false);
    EXPECT_EQ (slicesOf[3].target, before) << "a locked dice track keeps its slices";

    manager.dice.getTrack (1).setLocked (false);
    manager.rollDice (false);
    // An untouched slice targets its own index. One that differs is enough, since a random roll
    // may leave some slices where they were.
    int moved = 0;
    for (int s = 0; s < 16; ++s)
        moved += slicesOf[s].target != s;
    EXPECT_GT (moved, 0);

    // Locked again before the reset, to show that the reset both clears the lock and reaches the
    // slices behind it.
    manager.dice.getTrack (1).setLocked (true);
    manager.resetAll();
    EXPECT_FALSE (manager.dice.getTrack (1).isLocked());
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (slicesOf[s].target, s) << "the reset restores a locked track too";
}

TEST_F (Manager, HostStateRoundTrip)
{
    test::TemporaryFolder folder;
    const auto loop = folder.getChild ("loop.wav");
    ASSERT_TRUE (test::writeWav (loop, test::makeTone (2, 22050, 44100.0, 220.0), 44100.0));

    // Values such as root note 72, tempo 97 and the Density unit differ from the fresh 60, 120 and
    // Sequencer, so a value that was not saved or not loaded shows up.
    test::runOnMessageThread ([&]
    {
        sequencer.getTrack (2).getAudioFile().loadFile (ovk::File (loop), false);
        sequencer.setStep (2, 7, true);
        sequencer.setStepLocked (2, 7, true);
        sequencer.setMasterVolume (70);
        sequencer.getTrack (4).setPan (-30);
        manager.dice.setSequenceMode (OVDiceSequenceMode::Subtle);
        manager.setActiveUnit (OVUnitType::Density);
        manager.setEditorHeight (650, false);
        manager.exportManager.setRootNote (72);
        processor->getPlayhead().setSync (false, true);
        processor->getPlayhead().setTempo (97.0, true);
    });
    // Loading runs in the background, so the save waits until the sample is in place.
    test::waitUntil ([&] { return sequencer.getTrack (2).getAudioFile().isLoaded(); });

    const auto saved = save (*processor);
    const auto root = juce::parseXML (saved);
    ASSERT_NE (root, nullptr);
    // The digit in the attribute name is the track index from 0. A track without a sample gets no
    // attribute at all, rather than an empty one.
    EXPECT_EQ (root->getStringAttribute ("s2"), loop.getFullPathName()) << "outside the library the full path is kept";
    EXPECT_FALSE (root->hasAttribute ("s0"));
    EXPECT_EQ (root->getChildByName ("State")->getIntAttribute ("export-root-note"), 72);

    test::MessageThreadOwned<OVProcessor> other;
    load (*other, *root);
    // Comparing the two texts covers every value the format writes. A matching path does not prove
    // that the audio was read, so the loaded flag is checked separately.
    EXPECT_EQ (save (*other), saved);
    EXPECT_EQ (other->getManager().exportManager.getRootNote(), 72);
    EXPECT_TRUE (other->getManager().sequencer.getTrack (2).getAudioFile().isLoaded());
}

TEST_F (Manager, PresetsLeaveOutTheViewAndTheTransport)
{
    const auto root = juce::parseXML (save (*processor, true));
    ASSERT_NE (root, nullptr);
    // A preset has no State element at all, whereas Playhead and Dice must still exist and merely
    // lack these attributes.
    EXPECT_EQ (root->getChildByName ("State"), nullptr);
    EXPECT_FALSE (root->getChildByName ("Playhead")->hasAttribute ("sync"));
    EXPECT_FALSE (root->getChildByName ("Dice")->hasAttribute ("lock-mode"));
}

TEST_F (Manager, SamplesInsideTheLibraryAreStoredRelativeToIt)
{
    const auto inLibrary = manager.getSampleLibraryRoot().getChildFile ("Imported Samples/kick.wav");
    ASSERT_TRUE (inLibrary.getParentDirectory().createDirectory());
    ASSERT_TRUE (test::writeWav (inLibrary, test::makeTone (1, 4410, 44100.0, 60.0), 44100.0));

    test::runOnMessageThread ([&] { sequencer.getTrack (0).getAudioFile().loadFile (ovk::File (inLibrary), false); });
    // There is no wait between loadFile and this save, so the path has to be in the state as soon
    // as the call returns.
    const auto root = juce::parseXML (save (*processor));
    EXPECT_EQ (root->getStringAttribute ("s0"), "Imported Samples/kick.wav");

    test::MessageThreadOwned<OVProcessor> other;
    load (*other, *root);
    // The relative path must resolve to the same absolute file in another instance.
    test::runOnMessageThread ([&] { EXPECT_EQ (other->getManager().sequencer.getTrack (0).getAudioFile().getCurrentFile().file, inLibrary); });
    // The library is not a temporary folder, so the file has to be removed by hand.
    inLibrary.deleteFile();
}

TEST_F (Manager, SampleLockedTracksKeepTheirSamplesAndFewerTrackChildrenChangeOnlyThoseTracks)
{
    test::TemporaryFolder folder;
    const auto a = folder.getChild ("a.wav"), b = folder.getChild ("b.wav");
    ASSERT_TRUE (test::writeWav (a, test::makeTone (1, 4410, 44100.0, 100.0), 44100.0));
    ASSERT_TRUE (test::writeWav (b, test::makeTone (1, 4410, 44100.0, 200.0), 44100.0));

    for (int t : { 0, 3 })
        test::runOnMessageThread ([&] { sequencer.getTrack (t).getAudioFile().loadFile (ovk::File (a), false); });
    test::waitUntil ([&] { return sequencer.getTrack (3).getAudioFile().isLoaded(); });
    manager.dice.getTrack (0).setSampleLocked (true, true);
    sequencer.getTrack (5).setVolume (12);

    // The hand-built state names b for track 0, nothing for track 3, and holds two of six track
    // children. The sample lock must win over s0, the missing s3 must unload its track, and track
    // 5, which has no child, must keep its volume of 12.
    juce::XmlElement root (OVConstants::stateId);
    root.setAttribute ("s0", b.getFullPathName());
    auto* tracks = root.createNewChildElement ("Tracks");
    tracks->createNewChildElement ("T");
    tracks->createNewChildElement ("T");
    load (*processor, root);

    test::runOnMessageThread ([&]
    {
        EXPECT_EQ (sequencer.getTrack (0).getAudioFile().getCurrentFile().file, a) << "sample-locked";
        EXPECT_FALSE (sequencer.getTrack (3).getAudioFile().isLoaded()) << "absent s3 unloads it";
    });
    EXPECT_EQ (sequencer.getTrack (5).getState().volume, 12) << "no element for track 5";
}

TEST_F (Manager, DamagedStatesLeaveTheModelWorking)
{
    sequencer.setStep (1, 1, true);
    const auto before = save (*processor);

    // A newer format changes nothing and says so.
    juce::XmlElement newer (OVConstants::stateId);
    newer.setAttribute ("v", 3);
    // The child gives a loader that went past the version check something to apply, so the
    // unchanged text below means more.
    newer.createNewChildElement ("Sequencer");
    load (*processor, newer);
    EXPECT_EQ (save (*processor), before);
    EXPECT_EQ (openPopups (OVPopupType::newerVersionState), 1);

    // Values of the wrong kind or out of range keep their defaults.
    juce::XmlElement odd (OVConstants::stateId);
    auto* view = odd.createNewChildElement ("State");
    view->setAttribute ("active-unit", 9);
    view->setAttribute ("active-track", 200);
    view->setAttribute ("scale", -3);
    view->setAttribute ("editor-h", "tall");
    view->setAttribute ("export-root-note", 300);
    auto* ph = odd.createNewChildElement ("Playhead");
    ph->setAttribute ("quant", 9);
    ph->setAttribute ("sync", 0);
    ph->setAttribute ("tempo", -5.0);
    ph->setAttribute ("range-l", "nan");
    auto* seq = odd.createNewChildElement ("Sequencer");
    seq->setAttribute ("smooth", 900);
    seq->setAttribute ("mv", -4);
    // The number before the dot is the byte count the record claims. Two billion bytes with four
    // characters behind it must fail to decode.
    seq->addTextElement ("2000000000.AAAA");
    odd.createNewChildElement ("Tracks")->createNewChildElement ("T")->addTextElement ("2000000000.AAAA");
    odd.createNewChildElement ("Dice")->setAttribute ("state", "99999999.AA");
    load (*processor, odd);

    EXPECT_EQ (manager.getActiveUnit(), OVUnitType::Sequencer);
    EXPECT_EQ (manager.getActiveTrack(), 0);
    EXPECT_EQ (manager.getScaleState().zoom, 0);
    EXPECT_EQ (manager.exportManager.getRootNote(), 60);
    EXPECT_EQ (processor->getPlayhead().quantization, OVQuantization::eighth);
    EXPECT_EQ (processor->getPlayhead().tempo, 120.0);
    EXPECT_EQ (sequencer.getSmooth(), 100) << "the sequencer's values are clamped";
    EXPECT_EQ (sequencer.getMasterVolume(), 0);
    // Step 1 of track 1 was switched on at the start, so a zero here shows that the grid was
    // cleared and not merely left alone.
    EXPECT_EQ (sequencer.getPattern()[1][1], 0) << "an undecodable pattern clears the grid";
    EXPECT_EQ (sequencer.getTrack (0).getState().slicerMode, 7);
    EXPECT_EQ (manager.dice.getState().sequenceMode, OVDiceSequenceMode::Complex);

    // The model still renders.
    processor->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (14, 512);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    // No sample is loaded and the grid is empty, so every channel must be exactly zero, not just
    // quiet.
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
}

TEST_F (Manager, TheMidiSettingsOutliveTheInstanceInTheDefaultsFile)
{
    // The mapping channel is set through a loaded state and then written to the defaults. The next
    // processor loads no state, so its 11 can only come from the defaults it reads while being
    // built.
    juce::XmlElement root (OVConstants::stateId);
    root.createNewChildElement ("State")->createNewChildElement ("Midi")->setAttribute ("mc", 11);
    load (*processor, root);
    ASSERT_TRUE (manager.saveDefaults());

    test::MessageThreadOwned<OVProcessor> next;
    const auto saved = juce::parseXML (save (*next));
    EXPECT_EQ (saved->getChildByName ("State")->getChildByName ("Midi")->getIntAttribute ("mc"), 11);
    EXPECT_EQ (next->getManager().midiManager.getMappingChannel(), 11);
}

TEST_F (Manager, TheHostStateNamesTheLoadedPresetAndMovesOldUserIdsOfFactoryPresetsToTheFactory)
{
    // The shared test home's library, with names no other test uses.
    const auto name = "Seam " + juce::Uuid().toString();
    const auto factoryFile = manager.presetManager.getFactoryFolder().getChildFile (name + ".ovp");
    const auto userFile = manager.presetManager.getUserFolder().getChildFile (name + ".ovp");
    bool saved = false;
    // An id is a letter, U for the user folder or F for the factory folder, followed by the file
    // name. Copying the saved file gives the same name in both, so the letter alone decides which
    // preset is meant.
    test::runOnMessageThread ([&] { saved = manager.presetManager.savePreset ("U" + name, {}); });
    ASSERT_TRUE (saved);
    ASSERT_TRUE (userFile.copyFileTo (factoryFile));

    const auto root = juce::parseXML (save (*processor));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("State")->getStringAttribute ("preset"), "U" + name);

    // The factory set is read when a library is built.
    test::MessageThreadOwned<OVProcessor> other;
    auto& presets = other->getManager().presetManager;

    // The boundary lies between 1.1.1 and 1.1.2: a state from 1.1.1 has its U id turned into the F
    // id, while newer states and those without a version keep theirs.
    const std::pair<const char*, juce::String> cases[] = {
        { "1.2.0", "U" + name },
        { "1.1.2", "U" + name },
        { "1.1.1", "F" + name },
        { nullptr, "U" + name },
    };

    for (const auto& [version, expected] : cases)
    {
        // Loading another preset id first ensures that the result comes from this case and is not
        // left over from the one before.
        test::runOnMessageThread ([&] { presets.setLoadedPreset ("FINIT"); });
        auto state = std::make_unique<juce::XmlElement> (*root);

        if (version != nullptr)
            state->setAttribute ("pv", version);
        else
            state->removeAttribute ("pv");

        load (*other, *state);
        EXPECT_EQ (presets.getLoadedPresetId(), expected) << (version != nullptr ? version : "no version");
    }

    // The last case above leaves the U preset loaded, and this check relies on that: an id with no
    // file behind it must not replace it.
    auto state = std::make_unique<juce::XmlElement> (*root);
    state->getChildByName ("State")->setAttribute ("preset", "Unot there " + name);
    load (*other, *state);
    EXPECT_EQ (presets.getLoadedPresetId(), "U" + name) << "a state naming no preset file leaves the loaded one";

    factoryFile.deleteFile();
    userFile.deleteFile();
}
