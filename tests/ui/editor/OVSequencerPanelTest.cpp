/*
 * Drives the sequencer panel with clicks, drags, keys, file drops, MIDI messages and audio blocks,
 * and checks that the track model, the undo history and the painted pixels agree. The fixture
 * shows the panel in a host component over a live processor; helpers write audio files, drop them
 * on rows and poll until the tracks have loaded them. Loading and meter updates finish later than
 * the call that starts them, so tests wait for a state before they judge it. Some tests go the
 * other way, changing the model and reading the controls.
 */
#include "OVSequencerPanel.h"
#include "OVDefaultLAF.h"
#include "OVEditor.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "OVWaveformView.h"

#include "support/AudioFixtures.h"
#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/EditorRender.h"
#include "support/MessageThread.h"
#include "support/MidiParameters.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
/** The panel at the size the editor gives it at its default height. */
struct Host : juce::Component
{
    // The look and feel is set before the panel is created and added, so the panel is first shown
    // and laid out with it.
    explicit Host (OVManager& manager)
    {
        setLookAndFeel (&laf);
        panel = std::make_unique<OVSequencerPanel> (manager);
        addAndMakeVisible (*panel);
        setSize (1064, 446);
        panel->setBounds (getLocalBounds());
    }

    // JUCE requires a LookAndFeel to outlive its use by a component. The member laf dies before
    // the Component base class does, so the panel goes first and the host then lets go of laf.
    ~Host() override
    {
        panel.reset();
        setLookAndFeel (nullptr);
    }

    OVDefaultLAF laf;
    std::unique_ptr<OVSequencerPanel> panel;
};

using Paths = std::vector<juce::String>;

juce::StringArray listOf (const Paths& paths)
{
    juce::StringArray list;

    for (const auto& p : paths)
        list.add (p);

    return list;
}

// Reports whatever was last written to info, so a test plays the host by changing play state and
// position between blocks.
struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

class SequencerPanelTest : public ::testing::Test
{
protected:
    // The input helper is given the host component, so the host must exist first; TearDown takes
    // them apart in the opposite order.
    void SetUp() override
    {
        window = std::make_unique<test::MessageThreadOwned<Host>> (manager);
        input = std::make_unique<test::DesktopInput> (**window);
    }

    void TearDown() override
    {
        input.reset();
        window.reset();
    }

    OVSequencerPanel& panel() { return *(*window)->panel; }
    // Takes an index from 0, like trackViews and dice.getTrack. setActiveTrack counts from 1 and
    // takes 0 for ALL, so after setActiveTrack (2) the selected track is track (1).
    OVTrack& track (int t) { return manager.sequencer.getTrack (t); }

    // Writes one second of stereo tone at 44.1 kHz. A failed write is recorded as a test failure,
    // but the file is returned all the same and the test goes on.
    juce::File writeLoop (const juce::String& name, double frequency, float amplitude = 0.5f)
    {
        const auto file = folder.getChild (name);
        EXPECT_TRUE (test::writeWav (file, test::makeTone (2, 44100, 44100.0, frequency, amplitude), 44100.0));
        return file;
    }

    /** Drops a tone loop on each row; true once all six have loaded. */
    bool dropSixLoops()
    {
        Paths loops;

        for (int t = 0; t < 6; ++t)
            loops.push_back (writeLoop ("Loop " + juce::String (t + 1) + " Groove.wav", 110.0 * (t + 1)).getFullPathName());

        // A single drop on the first row spreads over the rows after it, so Loop 1 goes to row 0
        // and Loop 6 to row 5.
        drop (loops, rowCentre (0));
        return waitForSamples (loops);
    }

    juce::String sampleOf (int t)
    {
        juce::String path;
        test::runOnMessageThread ([&]
                                  { path = track (t).getAudioFile().getCurrentFile().file.getFullPathName(); });
        return path;
    }

    // Passes only when all six rows match at the same moment, rows meant to stay without a sample
    // included. A row that is still loading counts as no match, whatever path it already reports.
    bool waitForSamples (const Paths& expected)
    {
        return test::waitUntil ([&]
                                {
            for (int t = 0; t < 6; ++t)
            {
                auto& audio = track (t).getAudioFile();

                if (audio.isLoading() || audio.getCurrentFile().file.getFullPathName() != expected[(size_t) t])
                    return false;
            }
            return true; });
    }

    /** The centre of the middle column of a row, in panel coordinates. */
    juce::Point<int> rowCentre (int t)
    {
        // Rows are stacked from the top of the sequence area. If a row were 60 high, row 2 would
        // be centred 2 * 60 + 30 = 150 below that top.
        juce::Point<int> p;
        test::runOnMessageThread ([&]
                                  {
            const auto area = panel().getSequenceArea();
            p = { area.getCentreX(), area.getY() + panel().getGeometry().rowHeight * t + panel().getGeometry().rowHeight / 2 }; });
        return p;
    }

    // Calls the drag-and-drop methods in the order JUCE does: interest, enter, move, drop. The
    // queue is drained afterwards, so that messages the drop posted have run before the caller
    // looks.
    void drop (const Paths& paths, juce::Point<int> at)
    {
        const auto files = listOf (paths);
        test::runOnMessageThread ([&]
                                  {
            // A failed ASSERT leaves only this lambda: the drop is skipped, and the test that
            // called goes on.
            ASSERT_TRUE (panel().isInterestedInFileDrag (files));
            panel().fileDragEnter (files, at.x, at.y);
            panel().fileDragMove (files, at.x, at.y);
            panel().filesDropped (files, at.x, at.y); });
        test::drainMessageQueue();
    }

    // Collects the text of all open missing-sample popups as one list of lines. It is empty when
    // no such popup is open, which is how a test sees that nothing was reported.
    juce::StringArray missingSamplesText()
    {
        juce::StringArray lines;
        test::runOnMessageThread ([&]
                                  {
            for (const auto& popup : manager.popupController->getPopups())
                if (popup->getType() == OVPopupType::missingSamples && popup->getTextBox() != nullptr)
                    lines.addLines (popup->getTextBox()->getText()); });
        lines.removeEmptyStrings();
        return lines;
    }

    const juce::String none;
    // Members are destroyed in reverse order, so the folder and its audio files outlast the
    // processor that loads them.
    test::TemporaryFolder folder;
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    std::unique_ptr<test::MessageThreadOwned<Host>> window;
    std::unique_ptr<test::DesktopInput> input;
};
} // namespace

TEST_F (SequencerPanelTest, DroppedFilesLoadIntoTheRowAndTheTracksAfterIt)
{
    const auto a = writeLoop ("Alpha.wav", 220.0).getFullPathName();
    const auto b = writeLoop ("Beta.wav", 330.0).getFullPathName();

    drop ({ a }, rowCentre (2));
    EXPECT_TRUE (waitForSamples (Paths { none, none, a, none, none, none })) << "one file fills the row it lands on";

    // Two files onto the last row wrap round to the first.
    drop ({ a, b }, rowCentre (5));
    // The first file goes to row 5 and the second to row (5 + 1) % 6 = 0. Row 2 keeps the sample
    // from the earlier drop.
    EXPECT_TRUE (waitForSamples (Paths { b, none, a, none, none, a }));
    EXPECT_TRUE (missingSamplesText().isEmpty());

    // Each drop is one undo step.
    test::runOnMessageThread ([&]
                              { manager.actionManager.undo(); });
    // One undo empties both row 5 and row 0 and leaves the first drop in row 2. A step for each
    // file would leave one of the two rows filled.
    EXPECT_TRUE (waitForSamples (Paths { none, none, a, none, none, none }));
}

TEST_F (SequencerPanelTest, FolderDropLoadsOneOfItsLoops)
{
    auto loops = folder.getChild ("Loops");
    ASSERT_TRUE (loops.createDirectory());
    // The folder holds a single loop, so whichever way one is chosen from it, the result is known.
    const auto only = loops.getChildFile ("Only.wav");
    ASSERT_TRUE (test::writeWav (only, test::makeTone (2, 44100, 44100.0, 440.0), 44100.0));

    drop ({ loops.getFullPathName() }, rowCentre (1));
    EXPECT_TRUE (waitForSamples (Paths { none, only.getFullPathName(), none, none, none, none }));

    test::runOnMessageThread ([&]
                              {
        EXPECT_FALSE (panel().isInterestedInFileDrag (listOf ({ loops.getFullPathName(), only.getFullPathName() }))) << "a folder among several items";
        // The text file, the preset and the name without extension are never created. As the last
        // is still accepted, a path doesn't have to exist to be of interest; its form decides.
        EXPECT_FALSE (panel().isInterestedInFileDrag (listOf ({ folder.getChild ("notes.txt").getFullPathName() })));
        EXPECT_FALSE (panel().isInterestedInFileDrag (listOf ({ "relative.wav" })));
        EXPECT_FALSE (panel().isInterestedInFileDrag (listOf ({ folder.getChild ("Deep Lead.ovp").getFullPathName() }))) << "a preset";
        EXPECT_TRUE (panel().isInterestedInFileDrag (listOf ({ folder.getChild ("Loop").getFullPathName() }))) << "no extension"; });
}

TEST_F (SequencerPanelTest, FoldersWithoutLoopsAndUnreadableFilesChangeNothing)
{
    const auto kept = writeLoop ("Kept.wav", 220.0).getFullPathName();
    drop ({ kept }, rowCentre (0));
    drop ({ kept }, rowCentre (3));
    ASSERT_TRUE (waitForSamples (Paths { kept, none, none, kept, none, none }));

    auto empty = folder.getChild ("Empty");
    ASSERT_TRUE (empty.createDirectory());
    const auto bad = folder.getChild ("Broken.wav");
    // The name ends in .wav, so the panel accepts the drag and the failure comes only when the
    // content is read.
    ASSERT_TRUE (bad.replaceWithText ("not audio at all"));
    const auto good = writeLoop ("Good.wav", 550.0).getFullPathName();

    drop ({ empty.getFullPathName() }, rowCentre (0));
    drop ({ bad.getFullPathName() }, rowCentre (3));

    // A bad file among good ones keeps its track as it was and the others their places.
    drop ({ bad.getFullPathName(), good }, rowCentre (3));

    // In the last drop the unreadable file stands for row 3 and the good one for row 4. The good
    // file must not move up into the place of the bad one, and row 3 keeps its old sample. Waiting
    // for row 4 also gives the drops before it time to finish.
    EXPECT_TRUE (waitForSamples (Paths { kept, none, none, kept, good, none }));
    const auto missing = missingSamplesText();
    // A folder without loops is reported in the popup just like a file that can't be read, each by
    // its full path.
    EXPECT_TRUE (missing.contains (empty.getFullPathName())) << missing.joinIntoString ("\n");
    EXPECT_TRUE (missing.contains (bad.getFullPathName())) << missing.joinIntoString ("\n");
}

TEST_F (SequencerPanelTest, RowControlsWriteTheTrackModel)
{
    struct Case
    {
        const char* name;
        // Both functions are called inside the loop, so modelChanged reads the model after the
        // click and not when the table is built.
        std::function<juce::Component&()> control;
        std::function<bool()> modelChanged;
    };

    auto& rows = panel().trackViews;
    // The names count tracks from 1, the indices from 0. The cases run on one model without a
    // reset, so their order matters: the selector makes track 3 active first, which makes the 0
    // expected from ALL a real change.
    const Case cases[] = {
        { "S of track 2", [&]() -> juce::Component&
          { return *rows[1]->soloButton; },
          [&]
          { return track (1).getState().solo; } },
        { "M of track 4", [&]() -> juce::Component&
          { return *rows[3]->muteButton; },
          [&]
          { return track (3).getState().mute; } },
        { "lock of track 6", [&]() -> juce::Component&
          { return *rows[5]->lockButton; },
          [&]
          { return manager.dice.getTrack (5).isLocked(); } },
        { "selector of track 3", [&]() -> juce::Component&
          { return *rows[2]->trackToggle; },
          [&]
          { return manager.getActiveTrack() == 3; } },
        { "ALL", [&]() -> juce::Component&
          { return *panel().allToggle; },
          [&]
          { return manager.getActiveTrack() == 0; } },
    };

    for (const auto& c : cases)
    {
        auto& control = c.control();
        input->click (control, control.getLocalBounds().getCentre().toFloat());
        test::runOnMessageThread ([&]
                                  { EXPECT_TRUE (c.modelChanged()) << c.name; });
    }

    // Erase empties the row's cells and its sample.
    test::runOnMessageThread ([&]
                              {
        // Fills the whole row first, so that each of the 16 steps checked below had something to
        // erase.
        for (unsigned char s = 0; s < 16; ++s)
            manager.sequencer.setStep (4, s, true); });
    auto& erase = *rows[4]->eraseButton;
    input->click (erase, erase.getLocalBounds().getCentre().toFloat());
    test::runOnMessageThread ([&]
                              {
        for (int s = 0; s < 16; ++s)
            EXPECT_FALSE (manager.sequencer.getPattern()[(size_t) s][4]) << "step " << s; });
}

TEST_F (SequencerPanelTest, DraggingFromSoloPaintsTheRowsReachedInOneUndoStep)
{
    auto& solo = *panel().trackViews[1]->soloButton;
    const auto rowHeight = (float) panel().getGeometry().rowHeight;
    const auto from = solo.getLocalBounds().getCentre().toFloat();

    // The pointer goes down on row 1 and ends three row heights lower, on row 4. Rows 1 to 4 take
    // the solo, and rows 0 and 5, which it never reaches, stay as they were.
    input->drag (solo, from, from + juce::Point<float> (0.0f, 3.0f * rowHeight), 6);

    test::runOnMessageThread ([&]
                              {
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ (track (t).getState().solo, t >= 1 && t <= 4) << "track " << (t + 1);

        manager.actionManager.undo();

        // A single undo has to clear all four rows; a step per row would leave three of them in
        // solo.
        for (int t = 0; t < 6; ++t)
            EXPECT_FALSE (track (t).getState().solo) << "after undo, track " << (t + 1); });
}

TEST_F (SequencerPanelTest, ControlsFollowChangesMadeElsewhere)
{
    test::runOnMessageThread ([&]
                              {
        auto& rows = panel().trackViews;
        track (2).setSolo (true);
        track (3).setMute (true);
        manager.dice.getTrack (4).setLocked (true);
        manager.setActiveTrack (2);
        // The controls are read in the same message-thread call that changed the model, so they
        // have to follow at once, without waiting for a later message.
        EXPECT_TRUE (rows[2]->soloButton->getToggleState());
        EXPECT_TRUE (rows[3]->muteButton->getToggleState());
        EXPECT_TRUE (rows[4]->lockButton->getToggleState());
        EXPECT_TRUE (rows[1]->trackToggle->getToggleState());
        EXPECT_FALSE (panel().allToggle->getToggleState());
        // The sample buttons are indexed by the active track number, with 0 for ALL: button 2
        // belongs to track (1), and only the button of the current selection is visible.
        EXPECT_TRUE (panel().sampleButtons[2]->isVisible());
        EXPECT_FALSE (panel().sampleButtons[0]->isVisible());

        // The header shows the selected track; other tracks' changes leave it.
        track (1).setTrim (true);
        // Track 2 is selected, so track (1) drives the header. The opposite trim written to track
        // (0) afterwards must not switch the header's button off.
        track (1).setFactor (OVTrackFactor::Half);
        track (0).setTrim (false);
        EXPECT_TRUE (panel().trimButton->getToggleState());
        EXPECT_EQ (panel().speedSwitch->selected, (int) OVTrackFactor::Half);

        // With LOCK on the speed switch keeps its option.
        panel().lockButton->setToggleState (true, juce::dontSendNotification);
        // The lock button was set without a notification, so only its state changed and no click
        // was handled. The model's factor moves to Two while the switch goes on showing Half.
        track (1).setFactor (OVTrackFactor::Two);
        EXPECT_EQ (panel().speedSwitch->selected, (int) OVTrackFactor::Half);

        manager.setSnapRangeToGrid (false, true);
        EXPECT_FALSE (panel().magnetButton->getToggleState());

        manager.setScale (4, 0.5);
        // Zoom 4 is the highest step, which leaves only zooming out.
        EXPECT_FALSE (panel().zoomInButton->isEnabled());
        EXPECT_TRUE (panel().zoomOutButton->isEnabled()); });
}

TEST_F (SequencerPanelTest, HeaderEditsApplyToAllTracksUnderAll)
{
    test::runOnMessageThread ([&]
                              { manager.setActiveTrack (0); });
    auto& trim = *panel().trimButton;
    input->click (trim, trim.getLocalBounds().getCentre().toFloat());
    auto& speed = *panel().speedSwitch;
    // Nine tenths of the way across falls on the rightmost option, which is Four.
    input->click (speed, { (float) speed.getWidth() * 0.9f, (float) speed.getHeight() * 0.5f });

    test::runOnMessageThread ([&]
                              {
        for (int t = 0; t < 6; ++t)
        {
            EXPECT_TRUE (track (t).getState().trim) << "track " << (t + 1);
            EXPECT_EQ (track (t).getState().factor, (int) OVTrackFactor::Four) << "track " << (t + 1);
        }

        // Takes back only the speed click, the later of the two edits. If each track had its own
        // step, five tracks would still be at Four.
        manager.actionManager.undo();

        for (int t = 0; t < 6; ++t)
            EXPECT_NE (track (t).getState().factor, (int) OVTrackFactor::Four) << "the switch was one step"; });
}

TEST_F (SequencerPanelTest, OffsetArrowsAndDragZoneShiftTheSelectedTracks)
{
    test::runOnMessageThread ([&]
                              { manager.setActiveTrack (2); });
    auto& left = *panel().offsetLeftButton;
    input->click (left, left.getLocalBounds().getCentre().toFloat());
    // The left arrow raises the offset by one, so moving to the right lowers it.
    EXPECT_EQ (track (1).getState().offset, 1);

    // One arrow width to the right is 2.5 slices, of which whole ones count; the right arrow's
    // direction.
    const auto width = (float) left.getWidth();
    // Starts four pixels to the right of the left arrow, at its mid height. The button's bounds
    // are already in panel coordinates, and the drag is made on the panel itself.
    const juce::Point<float> zone ((float) left.getRight() + 4.0f, (float) left.getBounds().getCentreY());
    input->drag (panel(), zone, zone + juce::Point<float> (width, 0.0f), 8);

    test::runOnMessageThread ([&]
                              {
        // Of the 2.5 slices two count, and 1 - 2 = -1 wraps round to the top of the range: with a
        // range of 16 the offset would be 15.
        EXPECT_EQ (track (1).getState().offset, track (1).getState().offsetRange - 1);
        EXPECT_EQ (track (0).getState().offset, 0) << "an unselected track";
        manager.actionManager.undo();
        // The arrow click before the drag is a step of its own, so one undo returns to 1 and not
        // to 0.
        EXPECT_EQ (track (1).getState().offset, 1) << "the drag was one step"; });
}

TEST_F (SequencerPanelTest, OnlyTheSpaceBetweenTheArrowsDragsTheOffset)
{
    test::runOnMessageThread ([&]
                              { manager.setActiveTrack (2); });

    // Above the header's controls, and the strip under the rows, at the zone's x.
    const auto& left = *panel().offsetLeftButton;
    const auto x = (float) left.getRight() + 4.0f;
    // Both heights share the x of the real drag zone, so only the vertical position can keep these
    // drags from counting.
    const float ys[] = { 2.0f, (float) panel().getHeight() - 4.0f };

    for (const auto y : ys)
    {
        input->drag (panel(), { x, y }, { x + 120.0f, y }, 8);
        test::runOnMessageThread ([&]
                                  {
            EXPECT_EQ (track (1).getState().offset, 0) << "y " << y;
            // Puts the offset back to 0, so a failure at the first height doesn't carry over into
            // the second.
            track (1).getPositionUnit().setOffset (0); });
    }
}

TEST_F (SequencerPanelTest, ScrollBarScrollsTheZoomedTimeline)
{
    test::runOnMessageThread ([&]
                              { manager.setScale (2, 0.0); });
    auto& bar = *panel().scrollBar;

    // The thumb spans half the bar at zoom 2; dragging it a quarter of the bar scrolls by a
    // quarter of the 768 units.
    const auto width = (float) bar.getWidth();
    const auto y = (float) bar.getHeight() / 2.0f;
    // At zoom 2 the thumb first covers the left half, so a press at a quarter of the bar takes
    // hold of it in the middle.
    input->drag (bar, { width / 4.0f, y }, { width / 2.0f, y }, 8);

    test::runOnMessageThread ([&]
                              {
        EXPECT_TRUE (bar.isShowing());
        // A quarter of 768 is 192. The tolerance of 2 allows for the rounding of pointer positions
        // to scroll units.
        EXPECT_NEAR (manager.getScaleState().startBar, 192, 2);

        // The thumb now covers the bar's second and third quarters.
        const auto image = test::paintToImage (panel());
        test::saveLook (image, "sequencer_zoomed");
        const auto at = bar.getBounds().getCentre();
        EXPECT_TRUE (test::pixelIs (image, at.x, at.y, OVColours::accent));
        // An eighth of the way along lies in the first quarter, which the thumb has left, so the
        // background shows there.
        EXPECT_TRUE (test::pixelIs (image, bar.getX() + bar.getWidth() / 8, at.y, OVColours::editorBackground)); });
}

TEST_F (SequencerPanelTest, ReturnAfterClickingARowButtonChangesNothing)
{
    struct Case
    {
        const char* name;
        std::function<juce::Button&(OVTrackView&)> button;
        std::function<bool (OVManager&)> value;
    };

    const Case cases[] = {
        { "solo", [] (OVTrackView& row) -> juce::Button&
          { return *row.soloButton; },
          [] (OVManager& m)
          { return m.sequencer.getTrack (1).getState().solo; } },
        { "mute", [] (OVTrackView& row) -> juce::Button&
          { return *row.muteButton; },
          [] (OVManager& m)
          { return m.sequencer.getTrack (1).getState().mute; } },
        { "lock", [] (OVTrackView& row) -> juce::Button&
          { return *row.lockButton; },
          [] (OVManager& m)
          { return m.dice.getTrack (1).isLocked(); } },
    };

    for (const auto& c : cases)
    {
        auto& button = c.button (*panel().trackViews[1]);
        // Reads the model on the message thread and hands the value back to the test's own thread.
        const auto read = [&]
        {
            bool v = false;
            test::runOnMessageThread ([&]
                                      { v = c.value (manager); });
            return v;
        };

        input->click (button, button.getLocalBounds().getCentre().toFloat());
        ASSERT_TRUE (read()) << c.name;
        // A JUCE button that has keyboard focus takes Return as a click. Here that would switch
        // the value off again, and the read below would give false.
        input->key (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (read()) << c.name << ": the key clicked the button";
        test::runOnMessageThread ([&]
                                  { EXPECT_TRUE (button.getToggleState()) << c.name << ": the button shows the model"; });

        test::runOnMessageThread ([&]
                                  { manager.actionManager.undo(); });
        // This also shows that the key added no step of its own, since the one undo has to reach
        // the click.
        EXPECT_FALSE (read()) << c.name << ": one undo takes back the click";
    }
}

TEST_F (SequencerPanelTest, MappingTargetsAndButtonsAgree)
{
    test::runOnMessageThread ([&]
                              {
        const auto targets = panel().getMappingTargets();
        std::vector<int> ids;

        for (const auto& target : targets)
        {
            ids.push_back (target.parameterId);
            EXPECT_TRUE (panel().getLocalBounds().contains (target.area)) << target.parameterId;

            auto* button = panel().getControlForParameter (target.parameterId);

            // A target without a button is checked only for lying inside the panel.
            if (button == nullptr)
                continue;

            // A sample-button target is a fixed share of that button; its own control lies under it.
            const auto area = panel().getLocalArea (button, button->getLocalBounds());

            // These three ids share the sample button. The target may be larger than the small
            // button under it, so only that button's centre has to fall inside; for the other ids
            // the two areas must be equal.
            if (target.parameterId >= 510 && target.parameterId <= 512)
                EXPECT_TRUE (target.area.contains (area.getCentre())) << target.parameterId;
            else
                EXPECT_EQ (area, target.area) << target.parameterId;
        }

        // Guards the next line, which takes the first twelve ids and would run past the end of a
        // shorter list.
        ASSERT_GE (ids.size(), 13u);
        EXPECT_EQ (std::vector<int> (ids.begin(), ids.begin() + 12), (std::vector<int> { 10, 500, 510, 511, 512, 520, 530, 531, 540, 550, 11, 12 })) << "the slicer is hidden";
        // Twelve header targets come first, followed by four for each of the six rows, 6 * 4 = 24.
        EXPECT_EQ (ids.size(), 12u + 24u);
        // Row ids run in tens from 1000: 1021 is control 1 of row 2, the mute button, and 1054 is
        // control 4 of row 5, the erase button. By the same count 1062 would be in row 6, past the
        // last one, so it has no control.
        EXPECT_EQ (panel().getControlForParameter (1021), panel().trackViews[2]->muteButton.get());
        EXPECT_EQ (panel().getControlForParameter (1054), panel().trackViews[5]->eraseButton.get());
        EXPECT_EQ (panel().getControlForParameter (1062), nullptr);
        EXPECT_EQ (panel().getControlForParameter (1002), nullptr) << "volume has no row control";

        // The sample ids are not tied to one button: they follow the selection, and ALL has its
        // own sample button at index 0.
        for (const unsigned char active : { 0, 4 })
        {
            manager.setActiveTrack (active);
            const auto& sample = *panel().sampleButtons[active];
            // Without this check, a missing button on both sides would compare as equal and pass.
            ASSERT_NE (sample.getDiceButton(), nullptr);
            EXPECT_EQ (panel().getControlForParameter (510), sample.getDiceButton()) << (int) active;
            EXPECT_EQ (panel().getControlForParameter (511), sample.getPreviousButton()) << (int) active;
            EXPECT_EQ (panel().getControlForParameter (512), sample.getNextButton()) << (int) active;
        } });
}

TEST (SequencerInEditor, AMidiTriggerFlashesTheActiveTracksSampleControl)
{
    /** Every state a button is shown in, in order. */
    struct States : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button* b) override { seen.push_back (b->getState()); }
        std::vector<juce::Button::ButtonState> seen;
    };

    // The processor is given a function that makes its editor, so createEditorIfNeeded below
    // returns a full OVEditor.
    test::MessageThreadOwned<OVProcessor> processor { [] (OVProcessor& p) -> juce::AudioProcessorEditor*
                                                      { return new OVEditor (p); } };
    auto& manager = processor->getManager();
    auto& mapping = manager.midiManager.getMapping();
    std::unique_ptr<OVEditor> editor;
    OVSequencerPanel* panel = nullptr;

    test::runOnMessageThread ([&]
                              {
        // The caller owns the editor that JUCE returns here, so the unique_ptr takes it over.
        editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));

        // Keeps the first child that is a sequencer panel; once one is found, the remaining
        // children don't replace it.
        for (auto* child : editor->getChildren())
            panel = panel != nullptr ? panel : dynamic_cast<OVSequencerPanel*> (child);

        manager.setActiveTrack (3); });
    ASSERT_NE (panel, nullptr);

    const auto& sample = *panel->sampleButtons[3];
    const std::pair<int, juce::Button*> cases[] = { { 510, sample.getDiceButton() }, { 511, sample.getPreviousButton() }, { 512, sample.getNextButton() } };

    for (const auto& [id, button] : cases)
    {
        // Declared outside the lambdas, because the button keeps a pointer to it until the
        // listener is removed further down.
        States states;
        test::runOnMessageThread ([&]
                                  {
            button->addListener (&states);
            // Controller 40 is tied to this parameter just before the message is sent, so the same
            // number can serve each case in turn.
            mapping.setControllerCC (test::controllerOf (id), 40);
            mapping.handleMessage (juce::MidiMessage::controllerEvent (1, 40, 127)); });

        EXPECT_TRUE (test::waitUntil ([&]
                                      {
            bool released = false;
            // The test is over only when the button has changed at least once and is back to
            // normal. The resting state alone would also be true before the trigger arrives.
            test::runOnMessageThread ([&]
                                      { released = ! states.seen.empty() && button->getState() == juce::Button::buttonNormal; });
            return released; }))
            << id;

        test::runOnMessageThread ([&]
                                  {
            button->removeListener (&states);
            // MIDI controller numbers end at 127, so 255 matches no message, and controller 40 is
            // free for the next button.
            mapping.setControllerCC (test::controllerOf (id), 255);
            ASSERT_FALSE (states.seen.empty()) << id;
            // The first state recorded has to be down: the flash shows a press, not a hover.
            EXPECT_EQ (states.seen.front(), juce::Button::buttonDown) << id; });
    }

    // The editor refers to the processor, so it is deleted first, and on the message thread like
    // other components.
    test::runOnMessageThread ([&]
                              { editor.reset(); });
}

TEST (LevelIndicator, DrawsThePeakFromTheBottom)
{
    struct Case
    {
        float level;
        bool clipping;
        juce::Colour top, middle, bottom;
    };

    // The meter is 200 high and fills from the bottom. A level of 0.5 covers y 100 to 200, so the
    // point at 10 is empty while 120 and 190 are filled. A negative level draws nothing even when
    // clipping is set, and a level over 1 fills the whole height.
    const Case cases[] = {
        { 0.0f, false, OVColours::panel, OVColours::panel, OVColours::panel },
        { -0.5f, true, OVColours::panel, OVColours::panel, OVColours::panel },
        { 0.5f, false, OVColours::panel, OVColours::meterBar, OVColours::meterBar },
        { 1.5f, true, OVColours::meterClip, OVColours::meterClip, OVColours::meterClip },
    };

    test::runOnMessageThread ([&]
                              {
        for (const auto& c : cases)
        {
            OVLevelIndicator meter;
            meter.setSize (8, 200);
            meter.level = c.level;
            meter.clipping = c.clipping;
            const auto image = test::paintToImage (meter);
            EXPECT_TRUE (test::pixelIs (image, 4, 10, c.top)) << c.level;
            EXPECT_TRUE (test::pixelIs (image, 4, 120, c.middle)) << c.level;
            EXPECT_TRUE (test::pixelIs (image, 4, 190, c.bottom)) << c.level;
        } });
}

TEST_F (SequencerPanelTest, RowMetersShowTheTrackLevelsAtSilenceAndFullScale)
{
    // A square well over full scale, as the track's stretcher and cross-fades take some of it.
    juce::AudioBuffer<float> square (2, 44100);

    // The sign changes every 50 samples, so a full wave takes 100 samples, which is 441 Hz at this
    // rate.
    for (int i = 0; i < square.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            square.setSample (c, i, (i / 50) % 2 == 0 ? 2.0f : -2.0f);

    const auto file = folder.getChild ("Square.wav");
    // A float file keeps the peaks of 2.0, which integer samples would limit to full scale.
    ASSERT_TRUE (test::writeFloatWav (file, square, 44100.0));
    drop ({ file.getFullPathName() }, rowCentre (0));
    ASSERT_TRUE (waitForSamples (Paths { file.getFullPathName(), none, none, none, none, none }));
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return track (0).getAudioFile().isLoaded(); }));

    HostPlayHead host;
    host.info.setBpm (120.0);
    processor->setPlayHead (&host);

    // On the message thread, as hosts prepare and users edit: the panel reads the model there.
    test::runOnMessageThread ([&]
                              {
        processor->prepareToPlay (44100.0, 512);
        manager.sequencer.setPoly (true, false);

        // All 16 steps of the first track are on, so it sounds wherever in the bar the rendering
        // starts.
        for (unsigned char s = 0; s < 16; ++s)
            manager.sequencer.setStep (0, s, true); });

    // Plays the part of the host's audio thread, with two channels for each output bus. The
    // position starts again from 0 at each call and moves on by 512 samples a block, so block 3
    // begins at sample 1536.
    const auto render = [&] (bool playing, int blocks)
    {
        juce::AudioBuffer<float> buffer (2 * OVProcessor::numOutputBuses, 512);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            host.info.setIsPlaying (playing);
            host.info.setTimeInSamples (b * 512);
            buffer.clear();
            // JUCE has the callback lock held around processBlock, so code that takes the same
            // lock on the message thread can't run in the middle of a block.
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }
    };

    const auto meterOf = [&] (int t)
    {
        std::pair<float, bool> shown;
        test::runOnMessageThread ([&]
                                  {
            // Level and clipping flag are copied in one visit to the message thread, so they
            // belong to the same update.
            const auto& meter = *panel().trackViews[(size_t) t]->levelIndicator;
            shown = { meter.level, meter.clipping }; });
        return shown;
    };

    // Stopped blocks come first, and the queue is drained so that a level they may have sent has
    // reached the meter before silence is checked.
    render (false, 8);
    test::drainMessageQueue();
    EXPECT_EQ (meterOf (0), std::make_pair (0.0f, false)) << "silence";

    // Forty blocks are 20480 samples, a little under one beat at 120 bpm, where a beat is 22050
    // samples.
    render (true, 40);
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return meterOf (0).first >= 1.0f; }))
        << "level " << meterOf (0).first;
    EXPECT_TRUE (meterOf (0).second) << "full scale shows as clipping";
    EXPECT_EQ (meterOf (1).first, 0.0f) << "a silent track stays empty";

    test::runOnMessageThread ([&]
                              {
        auto& meter = *panel().trackViews[0]->levelIndicator;
        const auto image = test::paintToImage (meter);
        EXPECT_TRUE (test::pixelIs (image, meter.getWidth() / 2, meter.getHeight() / 2, OVColours::meterClip)); });

    processor->releaseResources();
    // The play head is a local variable, so the processor's pointer to it is cleared before it
    // goes out of scope.
    processor->setPlayHead (nullptr);
}

TEST_F (SequencerPanelTest, RendersWithSixLoadedTracks)
{
    ASSERT_TRUE (dropSixLoops());

    test::runOnMessageThread ([&]
                              {
        manager.setActiveTrack (3);
        track (1).setSolo (true);
        track (4).setMute (true);
        manager.dice.getTrack (5).setLocked (true);
        test::saveLook (test::paintToImage (panel()), "sequencer_panel");

        // A second panel now works on the same manager as the fixture's one. The editor lives
        // inside the lambda, so it is also destroyed on the message thread.
        OVEditor editor (*processor);

        for (const auto& file : test::renderEditorSizes (editor, manager, "sequencer_panel_editor"))
            EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName(); });
}

// The playhead repaints narrow strips over the views many times a second, and the views draw
// only what the strip reaches, some from images they keep: a strip must come out as a new
// panel paints it, also right after the model changed under it.
TEST_F (SequencerPanelTest, AStripRepaintPaintsWhatAWholeRepaintPaints)
{
    ASSERT_TRUE (dropSixLoops());
    ASSERT_TRUE (test::waitUntil ([&]
                                  {
        // A waveform that is still being prepared could change between the two paints and show up
        // as a difference that has nothing to do with the strip. The empty job pool rules out
        // other background work as well.
        for (int t = 0; t < 6; ++t)
            if (! track (t).getAudioFile().getWaveform().isReady())
                return false;

        return manager.pool.getNumJobs() == 0; }))
        << "the waveforms stand still while the strips are compared";

    test::runOnMessageThread ([&]
                              {
        // Strips over the track rows (the waveforms, the sequence and the unit views), where the
        // playhead moves; the panel's own frame is left out.
        juce::Rectangle<int> rows;

        // Joins the bounds of the waveform views. The first one is taken as it is, since the
        // rectangle starts out empty.
        for (auto* child : panel().getChildren())
            if (dynamic_cast<OVWaveformView*> (child) != nullptr)
                rows = rows.isEmpty() ? child->getBounds() : rows.getUnion (child->getBounds());

        ASSERT_FALSE (rows.isEmpty());
        const auto W = rows.getWidth(), H = rows.getHeight();
        // Positions are relative to the rows. One strip runs over the full height, one is narrow
        // and covers only the middle half of the height, and one ends a pixel short of the right
        // edge, so strip borders cut through views at different places.
        const std::vector<juce::Rectangle<int>> strips { { W / 3, 0, 48, H }, { W / 2 + 7, H / 4, 9, H / 2 }, { W - 30, 0, 29, H } };

        // Each changes what the bars show, between the whole paint and the strip's.
        const std::vector<std::pair<const char*, std::function<void()>>> changes {
            { "a pattern step", [&]
              { manager.sequencer.setStep (2, 8, manager.sequencer.getPattern()[8][2] == 0); } },
            { "a reversed slice", [&]
              { track (2).getReverseUnit().setValue (5, ! *track (2).getReverseUnit().getValue (5)); } },
        };

        // Goes through each change with each strip for the unit that is active. Both changes flip
        // the current value instead of setting a fixed one, so each of the repeated calls really
        // alters the model.
        const auto expectStripsAsWhole = [&] (const juce::String& what)
        {
            for (const auto& [changed, change] : changes)
            {
                for (const auto& stripInRows : strips)
                {
                    const auto strip = stripInRows + rows.getPosition();
                    // The whole panel is painted before the change, so any image a view keeps
                    // holds the old state by the time the strip is painted.
                    auto image = test::paintToImage (panel());
                    {
                        juce::Graphics g (image);
                        g.reduceClipRegion (strip);
                        g.fillAll (juce::Colours::transparentBlack);
                    }

                    change();

                    {
                        // The clip limits what reaches the image: pixels outside the strip keep
                        // the state from before the change.
                        juce::Graphics g (image);
                        g.reduceClipRegion (strip);
                        panel().paintEntireComponent (g, true);
                    }

                    // A new panel keeps nothing from earlier paints.
                    Host fresh (manager);
                    const auto whole = test::paintToImage (*fresh.panel);
                    int differing = 0;

                    // Only pixels inside the strip are compared, as the rest of the image is out
                    // of date on purpose. Differences are counted, so a bad strip gives one
                    // message instead of one for each pixel.
                    for (int y = strip.getY(); y < strip.getBottom(); ++y)
                        for (int x = strip.getX(); x < strip.getRight(); ++x)
                            differing += image.getPixelAt (x, y) != whole.getPixelAt (x, y) ? 1 : 0;

                    EXPECT_EQ (differing, 0) << what << " after " << changed << ", strip " << strip.toString();
                }
            }
        };

        // Sets steps 0, 3, 6, 9, 12 and 15 on tracks 0 and 3 in turn, so that the strips have some
        // bars to draw.
        for (int s = 0; s < 16; s += 3)
            manager.sequencer.setStep ((unsigned char) (s % 6), (unsigned char) s, true);

        // The middle column shows other views for each unit, so the comparison is repeated for
        // three of them.
        manager.setActiveUnit (OVUnitType::Sequencer);
        expectStripsAsWhole ("sequencer");
        manager.setActiveUnit (OVUnitType::Rearrange);
        expectStripsAsWhole ("re-arrange");
        manager.setActiveUnit (OVUnitType::Pitch);
        expectStripsAsWhole ("pitch"); });
}

TEST_F (SequencerPanelTest, MiddleColumnGesturesAreUndoSteps)
{
    auto& grid = *panel().sequenceView;
    const auto rowHeight = (float) panel().getGeometry().rowHeight;
    const auto step = (float) grid.getWidth() / 16.0f;
    // The centre of a cell in grid coordinates, with the step width taken from the real width of
    // the view, so it holds at the size the panel gives it.
    const auto cell = [&] (int t, int s)
    { return juce::Point<float> (((float) s + 0.5f) * step, ((float) t + 0.5f) * rowHeight); };

    test::runOnMessageThread ([&]
                              { manager.sequencer.setPoly (true, false); });
    input->drag (grid, cell (3, 2), cell (4, 5), 3);

    test::runOnMessageThread ([&]
                              {
        // A reference to the live pattern, so the same name shows the cells before and after the
        // undo.
        const auto& pattern = manager.sequencer.getPattern();
        EXPECT_NE (pattern[2][3], 0);
        EXPECT_NE (pattern[5][4], 0);
        manager.actionManager.undo();
        EXPECT_EQ (pattern[2][3], 0);
        EXPECT_EQ (pattern[5][4], 0);

        manager.setActiveUnit (OVUnitType::Volume);
        // Gives slice 1 a value other than the 90 that a double-click restores, so both the reset
        // and its undo can be seen.
        track (4).getVolumeUnit().setValue (1, 40); });

    // Track 5's Volume view lies over the grid; a double-click there is one step back to 40.
    auto& volume = *panel().unitViews[4][(size_t) OVUnitType::Volume];
    ASSERT_TRUE (volume.isVisible());
    const auto slice = (float) volume.getWidth() / 16.0f;
    // One and a half slice widths from the left is the middle of slice 1.
    input->doubleClick (volume, { 1.5f * slice, 10.0f });

    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (*track (4).getVolumeUnit().getValue (1), 90);
        manager.actionManager.undo();
        // A double-click is made of two presses, yet a single undo has to bring back 40.
        EXPECT_EQ (*track (4).getVolumeUnit().getValue (1), 40); });

    // With Ctrl the same view edits its row of the pattern.
    input->hold (juce::ModifierKeys::commandModifier);
    // The command modifier is Ctrl on Windows and Linux and Cmd on macOS. The click falls in the
    // middle of slice 6, so step 6 of this track's row is the cell that changes.
    input->click (volume, { 6.5f * slice, 1.0f });
    // Lets the modifier go, so that it doesn't stay held for later input.
    input->hold ({});
    test::runOnMessageThread ([&]
                              {
        EXPECT_NE (manager.sequencer.getPattern()[6][4], 0);
        // The volume of the clicked slice is still 90, so the click went to the pattern alone and
        // didn't edit the bar under the pointer as well.
        EXPECT_EQ (*track (4).getVolumeUnit().getValue (6), 90); });
}
