/*
 * Drives the library panel by synthetic clicks, drags and dropped paths, and checks what becomes
 * of the sequencer's tracks, the presets, the lists and the painted picture. The fixture supplies
 * the panel, the managers behind it and the input; the tests hand their work on these to the
 * message thread with runOnMessageThread. A sample arrives later than the call that asks for it,
 * so track files are polled with waitUntil before a test goes on to a step that builds on them.
 */
#include "OVEditor.h"

#include "support/ComponentImage.h"
#include "support/EditorRender.h"
#include "support/LibraryPanelFixture.h"

namespace
{
class LibraryPanelTest : public test::LibraryPanelFixture
{
protected:
    // Writes Tone 0.wav to Tone 7.wav into one folder, Kit, with values from 200 to 550 in steps
    // of 50. Eight files for six lanes leave the dice another file to pick even when five tracks
    // hold one each.
    void SetUp() override
    {
        LibraryPanelFixture::SetUp();

        for (int i = 0; i < 8; ++i)
            tones.add (writeTone (folder.getChild ("Kit/Tone " + juce::String (i) + ".wav"), 200.0 + 50.0 * i));
    }

    OVLibraryPanel::SampleLane& lane (int t) const { return panel->getLane (t); }

    // The id must belong to a direct child of the lane, because the result is dereferenced at
    // once.
    juce::Component& laneChild (int t, const juce::String& id) const { return *lane (t).findChildWithID (id); }

    // Reads the six lanes within a single call on the message thread, so the array shows one
    // moment and no event can come between two lanes. The index is the track's, which lets a test
    // compare it with a Lit literal.
    std::array<bool, 6> highlights() const
    {
        std::array<bool, 6> lit {};
        test::runOnMessageThread ([&]
                                  {
            for (int t = 0; t < 6; ++t)
                lit[(size_t) t] = lane (t).isDropHighlighted(); });
        return lit;
    }

    // Takes back one step of the manager's history. The sample that this restores or removes may
    // follow later, so callers that expect a change wait for the track's file.
    void undo()
    {
        test::runOnMessageThread ([&]
                                  { manager().actionManager.undo(); });
    }

    // Kept in the order of the file names, so tones[3] is Tone 3.wav. Tests with a random pick ask
    // contains instead, which accepts whichever file of the folder came up.
    juce::Array<juce::File> tones;
};

using Lit = std::array<bool, 6>;
} // namespace

// The drops build on one another: each block starts from the tracks and the undo history that the
// blocks before it left, so their order matters.
TEST_F (LibraryPanelTest, DropsOntoLanesLoadTracksAsOneUndoStepEach)
{
    using Details = juce::DragAndDropTarget::SourceDetails;

    // A sample row's drag and a sample that is not there.
    test::runOnMessageThread ([&]
                              {
        // The description of a sample row's drag is a text: the prefix sf, then the full path of
        // the file.
        const Details sample ("sf" + tones[1].getFullPathName(), nullptr, {});
        EXPECT_TRUE (lane (2).isInterestedInDragSource (sample));
        lane (2).itemDragEnter (sample); });
    EXPECT_EQ (highlights(), (Lit { false, false, true, false, false, false }));
    test::runOnMessageThread ([&]
                              { lane (2).itemDropped (Details ("sf" + tones[1].getFullPathName(), nullptr, {})); });

    // Loaded, not only asked for: the next steps' snapshots must hold the file.
    ASSERT_TRUE (test::waitUntil ([&]
                                  {
                                      auto loaded = false;
                                      test::runOnMessageThread ([&]
                                                                { loaded = manager().sequencer.getTrack (2).getAudioFile().getLoadedFile().file == tones[1]; });
                                      return loaded; }));
    EXPECT_EQ (highlights(), Lit {});

    // Two descriptions with the right prefix but nothing to load: one has no path, the other names
    // a file that does not exist. The last two are refused before any drop, one for its prefix and
    // one for not being text.
    test::runOnMessageThread ([&]
                              {
        lane (2).itemDropped (Details ("sf", nullptr, {}));
        lane (2).itemDropped (Details ("sf" + folder.getChild ("gone.wav").getFullPathName(), nullptr, {}));
        EXPECT_FALSE (lane (2).isInterestedInDragSource (Details ("x" + tones[0].getFullPathName(), nullptr, {})));
        EXPECT_FALSE (lane (2).isInterestedInDragSource (Details (juce::var(), nullptr, {}))); });
    EXPECT_EQ (trackFile (2), tones[1]) << "an empty or missing path loads nothing";

    // Each drop was its own step: three undos go back to the empty track.
    undo();
    // The steps go back in reverse: first the missing file, then the empty path, neither of which
    // changed the track, and with the third undo the load itself.
    undo();
    EXPECT_EQ (trackFile (2), tones[1]);
    undo();
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return trackFile (2) == juce::File(); }));

    // Three files from the desktop onto lane 5 fill tracks 5, 0 and 1.
    const juce::StringArray three { tones[3].getFullPathName(), tones[4].getFullPathName(), tones[5].getFullPathName() };
    // Entering the lane already lights the lanes that the drop will fill. Counting on from 5
    // passes the last lane, so the second and third file wrap to 0 and 1.
    test::runOnMessageThread ([&]
                              { lane (5).fileDragEnter (three, 0, 0); });
    EXPECT_EQ (highlights(), (Lit { true, true, false, false, false, true }));
    test::runOnMessageThread ([&]
                              { lane (5).filesDropped (three, 0, 0); });
    EXPECT_EQ (highlights(), Lit {});
    // All three tracks are polled in one condition, since the files need not finish loading in the
    // order of the drop.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return trackFile (5) == tones[3] && trackFile (0) == tones[4] && trackFile (1) == tones[5]; }));
    undo();
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return trackFile (5) == juce::File() && trackFile (0) == juce::File() && trackFile (1) == juce::File(); }))
        << "one undo step covers the whole drop";

    // A dropped folder loads one of its files.
    test::runOnMessageThread ([&]
                              { lane (3).filesDropped ({ tones[0].getParentDirectory().getFullPathName() }, 0, 0); });
    // Which of the eight files is picked is not fixed, so each of them is accepted.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return tones.contains (trackFile (3)); }));
}

TEST_F (LibraryPanelTest, PresetDragsLightEveryLaneAndLoadOnlyTheFirstPreset)
{
    test::runOnMessageThread ([&]
                              {
        // The master volume tells the outcomes apart: 11 is saved in the first preset, 22 in the
        // second, and 33 is what is set when the drag begins. Ending at 11 means that the first
        // was loaded and the second did not follow it; 33 would mean that nothing was loaded.
        manager().sequencer.setMasterVolume (11);
        ASSERT_TRUE (presets().savePreset ("UFirst", {}));
        manager().sequencer.setMasterVolume (22);
        ASSERT_TRUE (presets().savePreset ("USecond", {}));
        manager().sequencer.setMasterVolume (33); });

    // Rows dragged together arrive as an array of texts, each the letter p followed by the
    // preset's id, so pUFirst stands for UFirst.
    const juce::var two (juce::Array<juce::var> { "pUFirst", "pUSecond" });
    const juce::DragAndDropTarget::SourceDetails details (two, nullptr, {});

    test::runOnMessageThread ([&]
                              {
        EXPECT_TRUE (lane (4).isInterestedInDragSource (details));
        lane (4).itemDragEnter (details); });
    EXPECT_EQ (highlights(), (Lit { true, true, true, true, true, true }));
    test::runOnMessageThread ([&]
                              { lane (4).itemDropped (details); });
    EXPECT_EQ (highlights(), Lit {});
    EXPECT_EQ (presets().getLoadedPresetId(), "UFirst");
    EXPECT_EQ (manager().sequencer.getMasterVolume(), 11);
}

// A folder in first place counts when it comes alone and is refused with a file behind it. A file
// in first place decides for the whole drag, even when a folder follows.
TEST_F (LibraryPanelTest, DesktopFilesAreJudgedByTheFirstPath)
{
    const auto bare = folder.getChild ("no extension");
    ASSERT_TRUE (bare.replaceWithText ("x"));
    const auto capitals = writeTone (folder.getChild ("LOUD.WAV"));
    const auto kit = tones[0].getParentDirectory().getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray files;
        bool interested;
    };

    const Case cases[] = {
        { "one folder", { kit }, true },
        { "a folder first with a file", { kit, tones[0].getFullPathName() }, false },
        { "a file first with a folder", { tones[0].getFullPathName(), kit }, true },
        { "no extension", { bare.getFullPathName() }, true },
        { "capital extension", { capitals.getFullPathName() }, true },
        { "not audio", { folder.getChild ("notes.txt").getFullPathName() }, false },
        { "nothing", {}, false },
    };

    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected answer, so a call that never set it could not
        // pass.
        bool interested = ! c.interested;
        test::runOnMessageThread ([&]
                                  { interested = lane (0).isInterestedInFileDrag (c.files); });
        EXPECT_EQ (interested, c.interested) << c.name;
    }
}

TEST_F (LibraryPanelTest, LaneButtonsEditTheirTrack)
{
    loadTrack (1, tones[0]);
    // The reference stays valid through the loads, the clear and the undo below, because these
    // change the track's file and not the track.
    auto& track = manager().sequencer.getTrack (1);

    input->click (laneChild (1, "sLSolo"), { 5.0f, 5.0f });
    EXPECT_TRUE (track.getState().solo);
    input->click (laneChild (1, "sLMute"), { 5.0f, 5.0f });
    EXPECT_TRUE (track.getState().mute);
    input->click (laneChild (1, "sLLock"), { 5.0f, 5.0f });
    EXPECT_TRUE (manager().dice.getTrack (1).isSampleLocked());

    // The lane follows changes made elsewhere.
    test::runOnMessageThread ([&]
                              {
        // The model is changed directly, without the buttons, and the buttons are read in the same
        // call on the message thread. The lane therefore has to follow at once; an update posted
        // for later would be too late here.
        track.setSolo (false);
        manager().dice.getTrack (1).setSampleLocked (false, true);
        EXPECT_FALSE (dynamic_cast<juce::Button&> (laneChild (1, "sLSolo")).getToggleState());
        EXPECT_FALSE (dynamic_cast<juce::Button&> (laneChild (1, "sLLock")).getToggleState()); });

    input->click (laneChild (1, "sLDice"), { 5.0f, 5.0f });
    // The dice must land on another file than the one it started from, and on one from the same
    // folder.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return trackFile (1) != tones[0] && tones.contains (trackFile (1)); }));

    input->click (laneChild (1, "sLClear"), { 5.0f, 5.0f });
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return ! track.getAudioFile().isLoaded(); }));

    // On an empty track the dice and clear do nothing, not even an undo step.
    input->click (laneChild (1, "sLDice"), { 5.0f, 5.0f });
    input->click (laneChild (1, "sLClear"), { 5.0f, 5.0f });
    // Had one of the two clicks on the empty track left a step of its own, this undo would take
    // back that step and the track would stay empty.
    undo();
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return track.getAudioFile().isLoaded(); }))
        << "the first undo brings back the sample the clear removed";
}

TEST_F (LibraryPanelTest, RandomizeAllSkipsLockedAndEmptyTracksAsOneUndoStep)
{
    // Tracks 0 to 4 get a tone each and track 5 stays empty. With 0 and 3 locked below, 1, 2 and 4
    // remain for the button to change.
    for (int t = 0; t < 5; ++t)
        loadTrack (t, tones[t]);

    test::runOnMessageThread ([&]
                              {
        manager().dice.getTrack (0).setSampleLocked (true, true);
        manager().dice.getTrack (3).setSampleLocked (true, true); });

    // The click is sent to the panel, not to the button, so the point (10, 5) inside the button is
    // first converted to the panel's coordinates.
    clickThroughHandlers (*panel, panel->getLocalPoint (&panel->getRandomizeButton(), juce::Point<float> (10.0f, 5.0f)));

    ASSERT_TRUE (test::waitUntil ([&]
                                  { return trackFile (1) != tones[1] && trackFile (2) != tones[2] && trackFile (4) != tones[4]; },
                                  20000));
    // Checked after the other three have changed, so that a wrong load of these tracks has had its
    // chance to show.
    EXPECT_EQ (trackFile (0), tones[0]);
    EXPECT_EQ (trackFile (3), tones[3]);
    EXPECT_EQ (trackFile (5), juce::File());

    for (int t : { 1, 2, 4 })
        EXPECT_TRUE (tones.contains (trackFile (t))) << "another file of the track's folder";

    undo();
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return trackFile (1) == tones[1] && trackFile (2) == tones[2] && trackFile (4) == tones[4]; },
                                  20000))
        << "one undo step covers all three";

    // The delayed flashes find the panel gone without harm. Timers fire in the order they fall
    // due, so one started after the click with a longer delay fires after every flash.
    clickThroughHandlers (*panel, panel->getLocalPoint (&panel->getRandomizeButton(), juce::Point<float> (10.0f, 5.0f)));
    // Shared with the timer's callback, which may still fire after this test has returned from a
    // failed wait. It is atomic because the message thread sets it while the test's thread polls
    // it.
    auto flashesDone = std::make_shared<std::atomic<bool>> (false);
    test::runOnMessageThread ([&]
                              {
        juce::Timer::callAfterDelay (40 * 6, [flashesDone]
                                     { *flashesDone = true; });
        panel.reset(); });
    input.reset();
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return flashesDone->load(); }));
    test::runOnMessageThread ([&]
                              {
        // The test ends with a panel in place again, as it began, so that code running after this
        // body does not find an empty pointer.
        panel = std::make_unique<OVLibraryPanel> (manager());
        panel->setLookAndFeel (&laf); });
}

TEST_F (LibraryPanelTest, HeadersSwitchBrowsersAndEveryLayoutFitsOrVanishes)
{
    auto& presetList = panel->getPresetList();
    auto& sampleList = panel->getSampleList();
    EXPECT_TRUE (presetList.isVisible());

    // A y of -5 in the tree's coordinates lies just above the tree, where its header is. Converted
    // to the panel's coordinates, the click reaches whatever the panel has there.
    clickThroughHandlers (*panel, panel->getLocalPoint (&panel->getSamplesTree(), juce::Point<float> (20.0f, -5.0f)));
    EXPECT_TRUE (sampleList.isVisible());
    EXPECT_FALSE (presetList.isVisible());
    EXPECT_FALSE (panel->getGenreCombo().isVisible());

    test::runOnMessageThread ([&]
                              { panel->showBrowser (false, false); });
    EXPECT_TRUE (presetList.isVisible());
    EXPECT_TRUE (panel->getGenreCombo().isVisible());

    // Sizes at which margins and fixed parts can be larger than the panel itself, so that a layout
    // which subtracts them without a limit would hand out negative widths or heights.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (300, 40) })
    {
        test::runOnMessageThread ([&]
                                  {
            panel->setSize (size.x, size.y);

            // A std::function and not a plain lambda, because the body has to call itself by name
            // for the children of each child.
            std::function<void (juce::Component&)> check = [&] (juce::Component& c)
            {
                EXPECT_GE (c.getWidth(), 0);
                EXPECT_GE (c.getHeight(), 0);

                for (auto* child : c.getChildren())
                    check (*child);
            };
            check (*panel);
            // Painting at the same size also tries drawing code that divides by a width or height
            // or expects some room.
            test::paintToImage (*panel); });
    }
}

TEST_F (LibraryPanelTest, LooksWithEachList)
{
    addUserPresets (40, "Groove ");
    test::runOnMessageThread ([&]
                              {
        presets().setBrowserFolder (OVPresetManager::FolderId::user, -1);
        presets().setFavorite ("UGroove 002", true);
        samples().setBrowserFolder (OVSampleManager::FolderId::directory, ovk::File (tones[0].getParentDirectory()));
        // Everything that shows in the pictures is set up front: a user folder with a favourite,
        // the sample folder, an active track and three loaded lanes.
        manager().setActiveTrack (2); });

    for (int t = 0; t < 3; ++t)
        loadTrack (t, tones[t]);

    const auto heights = test::editorRenderHeights (1080);

    for (const auto [height, sizeName] : { std::pair<int, const char*> { heights.front(), "small" }, std::pair<int, const char*> { heights.back(), "largest" } })
    {
        // The editor's width follows from its height at 4 to 3, so a height of 900 is laid out as
        // 1200 x 900, and the panel gets the area that this layout gives to the full overlay.
        const auto area = OVEditor::computeLayout (height * 4 / 3, height).fullOverlay;

        for (const auto samplesShown : { false, true })
        {
            juce::Image image;
            test::runOnMessageThread ([&]
                                      {
                panel->setSize (area.getWidth(), area.getHeight());
                panel->showBrowser (samplesShown, false);

                if (! samplesShown)
                    panel->getPresetList().getItemOnRow (1)->setSelected (true, true); });

            if (! samplesShown)
            {
                // An open row grows from 7 to 47 hundredths of the list's row unit.
                juce::TreeViewItem* opened = nullptr;
                int openHeight = 0;
                test::runOnMessageThread ([&]
                                          {
                    opened = panel->getPresetList().getItemOnRow (2);
                    opened->setOpen (true);
                    // The height is compared as whole pixels, so the product is cut to an int: a
                    // row unit of 510 gives 239.7 and therefore 239.
                    openHeight = (int) (47.0f * 0.01f * (float) panel->getPresetList().getRowUnit()); });
                // The row reaches its height only after some time, and a picture taken before that
                // would catch it half open.
                ASSERT_TRUE (test::waitUntil ([&]
                                              { return opened->getItemHeight() == openHeight; }));
            }

            test::runOnMessageThread ([&]
                                      { image = test::paintToImage (*panel); });
            // Two sizes with two lists each give four pictures, from library_presets_small to
            // library_samples_largest.
            const auto file = test::saveLook (image, juce::String ("library_") + (samplesShown ? "samples_" : "presets_") + sizeName);
            EXPECT_TRUE (file.existsAsFile());

            // The active track's lane in its colour, the others in the list fill, each with its stripe.
            const auto probe = [&] (int t, int dx)
            { return juce::Point<int> (panel->getLane (t).getX() + dx, panel->getLane (t).getY() + 2); };
            // The stripe takes a hundredth of the lane's width. In a lane 400 wide it is 4 pixels,
            // so an offset of 0 falls on the stripe and 4 + 2 = 6 on the fill beside it.
            const auto stripeWidth = panel->getLane (0).getWidth() / 100;
            EXPECT_TRUE (test::pixelIs (image, probe (1, stripeWidth + 2).x, probe (1, 0).y, juce::Colour (0xFF7C3F65)));
            EXPECT_TRUE (test::pixelIs (image, probe (4, stripeWidth + 2).x, probe (4, 0).y, juce::Colour (0xFF212227)));
            EXPECT_TRUE (test::pixelIs (image, probe (4, 0).x, probe (4, 0).y, juce::Colour (0xFF5E91DE)));
        }
    }
}

TEST_F (LibraryPanelTest, TrackButtonsLightOnlyWhileTheirTrackSounds)
{
    loadTrack (0, tones[0]);
    loadTrack (1, tones[1]);

    // Track 0 sounds on every step, track 1 on none.
    test::runOnMessageThread ([&]
                              {
        // The outer index is the step and the inner one the track. The cells start at zero, so
        // setting element 0 of each step turns on track 0 alone.
        OVPattern::Cells cells {};
        for (auto& step : cells)
            step[0] = 1;
        manager().sequencer.setPoly (true, false);
        manager().sequencer.setPattern (cells);
        // Preparing comes before the first block, and its 512 samples match the buffers that play
        // passes in.
        processor->prepareToPlay (44100.0, 512); });

    const auto lit = [&] (int t)
    {
        bool on = false;
        test::runOnMessageThread ([&]
                                  { on = dynamic_cast<juce::Button&> (laneChild (t, "sLTrack" + juce::String (t))).getToggleState(); });
        return on;
    };

    // Plays the host's part: sets the transport, then renders 8 x 512 = 4096 samples, about 93 ms
    // at 44100 Hz. Blocks are rendered after a stop as well, so that the processor gets to see
    // that the playhead has stopped.
    const auto play = [&] (bool playing)
    {
        test::runOnMessageThread ([&]
                                  {
            manager().getPlayhead().setSync (false, false);
            manager().getPlayhead().setPlaying (playing, false, true); });

        juce::AudioBuffer<float> buffer (2 * OVProcessor::numOutputBuses, 512);
        juce::MidiBuffer midi;

        for (int i = 0; i < 8; ++i)
        {
            // The lock is held for one block at a time, so that the message thread can take it
            // between two blocks.
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }
    };

    EXPECT_FALSE (lit (0)) << "stopped";
    play (true);
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return lit (0); }));
    // Read once track 0 has lit, which shows that the panel has already taken up the playing
    // tracks; earlier, a dark button would prove nothing.
    EXPECT_FALSE (lit (1)) << "a track whose steps are off stays dark";
    play (false);
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return ! lit (0); }));
}

TEST_F (LibraryPanelTest, AGenreChoiceOrTheSampleBrowserClosesTheSaveForm)
{
    auto& combo = panel->getGenreCombo();

    const std::function<void()> closers[] = {
        [&]
        { combo.setSelectedItemIndex (3, juce::sendNotificationSync); },
        [&]
        { panel->showBrowser (true, false); },
    };

    for (const auto& close : closers)
    {
        test::runOnMessageThread ([&]
                                  {
            // Each round starts from the preset browser with the form open, so neither closer
            // depends on what the other left behind.
            panel->showBrowser (false, false);
            panel->showSavePresetPanel (true);
            // A failed ASSERT returns from this lambda and not from the test, so the closer is
            // then not run on a form that never opened.
            ASSERT_TRUE (panel->isSavePresetPanelShowing());
            close();
            EXPECT_FALSE (panel->isSavePresetPanelShowing()); });
    }

    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (combo.findColour (juce::ComboBox::textColourId), juce::Colour (0xFFE33161)) << "a genre is chosen";
        // The third index is still selected from the first closer. Index 0 brings back the caption
        // and the grey that stand for no choice of genre.
        combo.setSelectedItemIndex (0, juce::sendNotificationSync);
        EXPECT_EQ (combo.getText(), "Genre/Style");
        EXPECT_EQ (combo.findColour (juce::ComboBox::textColourId), juce::Colour (0xFF9296AA)); });
}

TEST_F (LibraryPanelTest, TheSaveFormOpensOnThePackOfAnImportedPresetElseOnUserPresets)
{
    addUserPresets (1);
    test::runOnMessageThread ([&]
                              {
        auto pack = std::make_unique<OVPresetManager::Pack>();
        pack->name = "Kit Pack";
        ASSERT_TRUE (presets().addPack (std::move (pack)));
        // The id of an imported preset is the letter I, the pack's name, a slash and the preset's
        // name. Its file is made by copying the user preset, and the folder has to exist before
        // the copy.
        const auto imported = presets().getPresetFile ("IKit Pack/Groove");
        ASSERT_TRUE (imported.getParentDirectory().createDirectory());
        ASSERT_TRUE (presets().getPresetFile ("UPreset 001").copyFileTo (imported));
        // The browser stands on neither of the two folders expected below, so the first of them
        // can come only from opening the form.
        presets().setBrowserFolder (OVPresetManager::FolderId::all, -1); });

    struct Row
    {
        const char* loaded;
        OVPresetManager::FolderId folder;
        int pack;
    };

    // The second row starts in the pack's folder that the first one opened, so the form has to
    // move away from it to the user's presets.
    for (const auto& row : { Row { "IKit Pack/Groove", OVPresetManager::FolderId::pack, 0 }, Row { "UPreset 001", OVPresetManager::FolderId::user, -1 } })
    {
        test::runOnMessageThread ([&]
                                  {
            presets().setLoadedPreset (row.loaded);
            ASSERT_EQ (presets().getLoadedPresetId(), row.loaded);
            panel->showSavePresetPanel (true);
            EXPECT_TRUE (panel->isSavePresetPanelShowing());
            EXPECT_EQ (presets().getBrowserFolder(), row.folder) << row.loaded;
            EXPECT_EQ (presets().getBrowserPack(), row.pack) << row.loaded;
            panel->showSavePresetPanel (false); });
        // Lets updates still waiting in the queue reach the panel before the header's visibility
        // is read.
        test::drainMessageQueue();
        EXPECT_EQ (panel->getPackHeader().isVisible(), row.folder == OVPresetManager::FolderId::pack) << row.loaded;
    }
}

TEST_F (LibraryPanelTest, ListsNeverScrollSidewaysWhileARowIsDragged)
{
    addUserPresets (30);
    test::runOnMessageThread ([&]
                              {
        presets().setBrowserFolder (OVPresetManager::FolderId::user, -1);
        samples().setBrowserFolder (OVSampleManager::FolderId::directory, ovk::File (tones[0].getParentDirectory())); });

    for (const auto samplesShown : { false, true })
    {
        SCOPED_TRACE (samplesShown ? "sample list" : "preset list");
        // The two lists are of different classes, so one side is cast to give the conditional
        // operator a common type.
        juce::TreeView& list = samplesShown ? static_cast<juce::TreeView&> (panel->getSampleList()) : panel->getPresetList();
        int rowHeight = 0;
        int edge = 0;
        test::runOnMessageThread ([&]
                                  {
            panel->showBrowser (samplesShown, false);
            rowHeight = list.getItemOnRow (0)->getItemHeight();
            // Four pixels inside the right end of the visible width, close enough to the edge for
            // the tree to scroll if it could.
            edge = list.getViewport()->getMaximumVisibleWidth() - 4; });
        ASSERT_GT (rowHeight, 0);

        // A row dragged along the list's right edge, where the tree scrolls towards its content.
        const juce::Point<float> from ((float) rowHeight * 2.0f, (float) rowHeight * 1.5f);
        // One and a half row heights down is the middle of the second row.
        input->press (list, from);
        // A first move by a fifth of the list's width makes the press a drag before the mouse goes
        // to the edge.
        input->dragTo (list, from.translated ((float) list.getWidth() * 0.2f, 0.0f));

        for (int i = 0; i < 8; ++i)
            input->dragTo (list, { (float) (edge - i % 2), from.y });

        input->release (list, { (float) edge, from.y });

        const auto viewX = [&]
        {
            // The start value -1 differs from the expected 0, so a position that was not read
            // fails.
            int x = -1;
            test::runOnMessageThread ([&]
                                      { x = list.getViewport()->getViewPositionX(); });
            return x;
        };
        EXPECT_EQ (viewX(), 0);

        // Nor after a search rebuilds the rows.
        auto& searchBox = panel->getSearchBox();
        input->click (searchBox, searchBox.getLocalBounds().getCentre().toFloat());
        // The letters occur in the names on show, o in Tone and e in Preset, so the search
        // rebuilds the list with rows in it and not as an empty one.
        input->type (samplesShown ? "o" : "e");
        EXPECT_EQ (viewX(), 0);
    }
}

TEST_F (LibraryPanelTest, TheLanesFileChooserOpensOverThePanelAndLoadsTheChosenFile)
{
    auto& sampleButton = laneChild (1, "sLSample");
    input->click (sampleButton, sampleButton.getLocalBounds().getCentre().toFloat());
    // The wait may end without a dialog, so the pointer is checked before it is used.
    auto* dialog = waitForDialogOverPanel();
    ASSERT_NE (dialog, nullptr);
    juce::Image image;
    // Painted while the dialog is still open, so that the picture shows it over the panel.
    test::runOnMessageThread ([&]
                              { image = test::paintToImage (*panel); });
    EXPECT_TRUE (test::saveLook (image, "library_lane_chooser").existsAsFile());

    chooseInDialog (*dialog, tones[3].getFullPathName());
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return trackFile (1) == tones[3]; }));
    // The dialog must be gone once its file has been taken, and not stay over the panel.
    EXPECT_EQ (findChooserDialog(), nullptr);
}
