/*
 * Drives an export panel through synthetic mouse and keyboard input and checks which files it
 * renders, writes and hands over for dragging. A track's WAV file is loaded into the sequencer,
 * which enables the matching bars; a held bar then renders into the export folder, and the result
 * reaches a callback that records it instead of starting a system drag. Processor, window and
 * recorded files are reached by hopping to the message thread, while the test body waits or drains
 * the queue for later effects. The fixture prepares the processor before the window exists and
 * dismantles everything in the opposite order.
 */
#include "OVExportPanel.h"
#include "OVPopupController.h"
#include "OVProcessor.h"

#include "support/AudioFixtures.h"
#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/PanelWindow.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
/** The export panel in a window; records what it hands to the system's drag and drop. */
struct Window : test::PanelWindow<OVExportPanel>
{
    explicit Window (OVManager& manager)
        : PanelWindow (1200, 520, manager)
    {
        // Both callbacks capture this object's address, so the window must stay where it was built
        // for as long as its panel can call them.
        panel.dragOut = [this] (const juce::File& file)
        { dragged.add (file); };
        panel.onClick = [this]
        { ++clicks; };
    }

    juce::Array<juce::File> dragged;
    int clicks = 0;
};

// Position and time serve for both the event and its mouse-down, and the last argument says
// nothing was dragged, so handlers see a plain single left press that has not moved.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> where)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), where, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, where, now, 1, false);
}

bool hasPopup (OVManager& manager, OVPopupType type)
{
    for (const auto& popup : manager.popupController->getPopups())
        if (popup->getType() == type)
            return true;

    return false;
}

class ExportPanelTest : public ::testing::Test
{
protected:
    // The processor has its sample rate and block size before the panel is built on its manager,
    // and the input needs a finished window to attach to.
    void SetUp() override
    {
        test::runOnMessageThread ([&]
                                  { processor->prepareToPlay (44100.0, 512); });
        window = std::make_unique<test::MessageThreadOwned<Window>> (manager);
        input = std::make_unique<test::DesktopInput> (**window);
    }

    void TearDown() override
    {
        // The input refers to the window and the window's panel to the manager, so each goes
        // before what it uses; the processor releases its resources last.
        input.reset();
        window.reset();
        test::runOnMessageThread ([&]
                                  { processor->releaseResources(); });
    }

    // Tracks count from zero, so 2 is the track the messages call track 3. A failed ASSERT returns
    // from this helper only, and the calling test carries on.
    void loadTrack (int track)
    {
        const auto file = folder.getChild ("Tone" + juce::String (track) + ".wav");
        ASSERT_TRUE (test::writeWav (file, test::makeTone (2, 22050, 44100.0, 330.0), 44100.0));
        auto& audioFile = manager.sequencer.getTrack (track).getAudioFile();
        test::runOnMessageThread ([&]
                                  { audioFile.loadFile (ovk::File (file), false); });
        // Loading may still be under way when loadFile returns, so the helper waits here; a test
        // that went on at once could find its bars disabled.
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return audioFile.isLoaded(); }));
    }

    OVExportPanel& panel() { return (*window)->panel; }
    // Copies the list on the message thread, where the panel's callback appends to it, so the
    // caller can inspect a stable snapshot.
    juce::Array<juce::File> dragged()
    {
        juce::Array<juce::File> files;
        test::runOnMessageThread ([&]
                                  { files = (*window)->dragged; });
        return files;
    }

    juce::Array<juce::File> exportedLoops()
    {
        return manager.exportManager.getExportFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
    }

    test::TemporaryFolder folder;
    test::MessageThreadOwned<OVProcessor> processor;
    // Initialised from the processor, which therefore has to stay declared above it.
    OVManager& manager = processor->getManager();
    std::unique_ptr<test::MessageThreadOwned<Window>> window;
    std::unique_ptr<test::DesktopInput> input;
};
} // namespace

TEST_F (ExportPanelTest, AudioBarsAreEnabledByTheirSamples)
{
    // Packs the state into 15 characters taken in one message-thread call: seven audio bars, the
    // file button as f or -, then seven MIDI bars. Audio bar 0 is the full loop and bar 3 belongs
    // to track index 2, so loading that track gives 1001000f.
    const auto enabled = [&]
    {
        juce::String flags;
        test::runOnMessageThread ([&]
                                  {
            for (int i = 0; i < OVExportPanel::numBars; ++i)
                flags << (panel().getAudioButton (i).isEnabled() ? "1" : "0");
            flags << (panel().getAudioFileButton().isEnabled() ? "f" : "-");
            for (int i = 0; i < OVExportPanel::numBars; ++i)
                flags << (panel().getMidiButton (i).isEnabled() ? "1" : "0"); });
        return flags;
    };

    EXPECT_EQ (enabled(), "0000000-1111111");
    loadTrack (2);
    EXPECT_EQ (enabled(), "1001000f1111111") << "the full loop and track 3";

    test::runOnMessageThread ([&]
                              { manager.sequencer.getTrack (2).getAudioFile().clearFile(); });
    // The panel may follow the cleared file with a delay, so the test polls one bar before
    // comparing the whole string.
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return ! panel().getAudioButton (0).isEnabled(); }));
    EXPECT_EQ (enabled(), "0000000-1111111");
}

TEST_F (ExportPanelTest, AHeldBarRendersAndDragsTheFileAndAnEarlyReleaseCancels)
{
    loadTrack (2);
    test::runOnMessageThread ([&]
                              {
        // Sets all sixteen steps of the loaded track, so that the render has something to sound
        // and the level check further down can succeed.
        for (unsigned char step = 0; step < 16; ++step)
            manager.sequencer.setStep (2, step, true); });

    auto& bar = panel().getAudioButton (3);
    juce::Component& barComponent = bar;
    const auto centre = bar.getLocalBounds().getCentre().toFloat();

    // Pressed and released within one message: the render cannot have ended in between.
    test::runOnMessageThread ([&]
                              {
        barComponent.mouseDown (eventAt (bar, centre));
        EXPECT_NE (manager.exportManager.getProcessor(), nullptr);
        EXPECT_TRUE (bar.isDown());
        barComponent.mouseUp (eventAt (bar, centre)); });

    // Lets messages posted by the cancelled render run before its clean-up is checked.
    test::drainMessageQueue();
    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (manager.exportManager.getProcessor(), nullptr);
        EXPECT_TRUE (exportedLoops().isEmpty()) << "the partial file is deleted";
        EXPECT_TRUE ((*window)->dragged.isEmpty());

        for (int i = 0; i < OVExportPanel::numBars; ++i)
        {
            EXPECT_EQ (panel().getAudioButton (i).getProgress(), 0.0f) << i;
            EXPECT_FALSE (panel().getAudioButton (i).isDown()) << i;
        } });

    // Held until the render completes (through the handlers: the desktop input keeps no long holds):
    // the finished file is offered to other programs. The folder, removed while the program
    // runs, is made again.
    ASSERT_TRUE (manager.exportManager.getExportFolder().deleteRecursively());
    // The press gets a call of its own, so the message thread is free again while the bar stays
    // down and the render proceeds.
    test::runOnMessageThread ([&]
                              { barComponent.mouseDown (eventAt (bar, centre)); });
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return ! (*window)->dragged.isEmpty(); },
                                  20000));
    test::runOnMessageThread ([&]
                              { barComponent.mouseUp (eventAt (bar, centre)); });

    const auto files = dragged();
    ASSERT_EQ (files.size(), 1);
    const auto file = files[0];
    EXPECT_EQ (file.getParentDirectory(), manager.exportManager.getExportFolder());
    // The whole name has to match, so a number appended to avoid a clash would fail here as much
    // as a malformed time stamp.
    EXPECT_TRUE (std::regex_match (file.getFileName().toStdString(), std::regex (R"(Driftwave Loop \(\d{4}\.\d\d\.\d\d-\d\d\.\d\d\.\d\d\)\.wav)"))) << file.getFileName();

    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream, hence release(); the true argument also deletes
    // the stream if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_GT (reader->lengthInSamples, 0);

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f) << "track 3's tone is in it";

    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (bar.getProgress(), 0.0f);
        EXPECT_FALSE (bar.isDown()); });
}

TEST_F (ExportPanelTest, ARenderThatCannotStartOffersNothing)
{
    loadTrack (0);

    // The folder of exported loops replaced by a file: nothing can be written into it.
    const auto exportFolder = manager.exportManager.getExportFolder();
    // The directory has to go first, because a file cannot be written at a path that a folder
    // still occupies.
    ASSERT_TRUE (exportFolder.deleteRecursively());
    ASSERT_TRUE (exportFolder.replaceWithText ("not a folder"));

    auto& bar = panel().getAudioButton (0);
    input->click (bar, bar.getLocalBounds().getCentre().toFloat());
    test::drainMessageQueue();

    test::runOnMessageThread ([&]
                              {
        EXPECT_TRUE (hasPopup (manager, OVPopupType::exportFileError));
        EXPECT_FALSE (bar.isDown());
        EXPECT_EQ (manager.exportManager.getProcessor(), nullptr); });
    EXPECT_TRUE (dragged().isEmpty());

    // Puts a directory back, since the plain file would otherwise keep blocking exports to this
    // path.
    exportFolder.deleteFile();
    exportFolder.createDirectory();
}

TEST_F (ExportPanelTest, MidiBarsWriteTheirFileOnlyOnceDraggedOut)
{
    // kind is the word expected after "Driftwave " in the file name; the case that stays inside
    // never reads it.
    struct Case
    {
        const char* name;
        int bar;
        bool leaves;
        const char* kind;
    };

    const Case cases[] = {
        { "released inside", 2, false, "" },
        { "the sequence dragged out", 0, true, "Sequence" },
        { "a pattern dragged out", 4, true, "Pattern" },
    };

    for (const auto& c : cases)
    {
        test::runOnMessageThread ([&]
                                  { (*window)->dragged.clear(); });
        auto& bar = panel().getMidiButton (c.bar);
        const auto centre = bar.getLocalBounds().getCentre().toFloat();
        // Three bar heights down is well below the bottom edge: for a bar 40 high the drag runs
        // from y 20 to y 120. The other case moves five pixels sideways and ends on the bar.
        const auto end = c.leaves ? centre.withY ((float) bar.getHeight() * 3.0f) : centre.translated (5.0f, 0.0f);
        input->drag (bar, centre, end);

        const auto files = dragged();

        if (! c.leaves)
        {
            EXPECT_TRUE (files.isEmpty()) << c.name;
            continue;
        }

        ASSERT_EQ (files.size(), 1) << c.name;
        EXPECT_EQ (files[0].getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory)) << c.name;
        EXPECT_TRUE (files[0].getFileName().startsWith (juce::String ("Driftwave ") + c.kind + " (")) << files[0].getFileName();

        juce::MidiFile midi;
        juce::FileInputStream stream (files[0]);
        EXPECT_TRUE (midi.readFrom (stream)) << c.name;
        // A positive MIDI time format counts ticks per quarter note.
        EXPECT_EQ (midi.getTimeFormat(), 960) << c.name;
        files[0].deleteFile();
    }
}

TEST_F (ExportPanelTest, TargetsAreNeverReusedAndTheRootNoteIsTypedAsANoteName)
{
    const auto first = OVExportPanel::createTarget (folder.get(), "Driftwave Loop.wav");
    // createTarget only picks a path and creates nothing, so the name becomes taken once this file
    // is written.
    ASSERT_TRUE (first.replaceWithText ("taken"));
    const auto second = OVExportPanel::createTarget (folder.get(), "Driftwave Loop.wav");
    EXPECT_NE (second, first);
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (second.getFileExtension(), ".wav");

    struct Case
    {
        const char* typed;
        int note;
        const char* shown;
    };

    // Middle C, 60, is C3 here, so a note is (octave + 2) * 12 plus its semitone: c#4 gives 6 * 12
    // + 1 = 73. A8 would be 129 and is limited to 127, which reads back as G8.
    const Case cases[] = {
        { "C3", 60, "C3" },
        { "c#4", 73, "C#4" },
        { "60", 60, "C3" },
        { "A8", 127, "G8" },
    };

    auto& stepper = panel().getRootNoteStepper();

    for (const auto& c : cases)
    {
        // Starts every case from a note none of them expects, so input that was ignored cannot
        // pass.
        test::runOnMessageThread ([&]
                                  { manager.exportManager.setRootNote (10); });
        input->doubleClick (stepper, stepper.getLocalBounds().getCentre().toFloat());
        // Selects the old text, so the typed characters replace it rather than join it.
        input->key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        input->type (c.typed);
        input->key (juce::KeyPress (juce::KeyPress::returnKey));

        test::runOnMessageThread ([&]
                                  {
            EXPECT_EQ (manager.exportManager.getRootNote(), c.note) << c.typed;
            EXPECT_EQ (stepper.getTextForValue (stepper.value), c.shown) << c.typed; });
    }
}

TEST_F (ExportPanelTest, OnlyTheCloseZoneClicksThePanel)
{
    // Clears the counter before clicking, so each result counts that click alone.
    const auto clicksAfter = [&] (juce::Point<float> at)
    {
        int clicks = 0;
        test::runOnMessageThread ([&]
                                  { (*window)->clicks = 0; });
        input->click (panel(), at);
        test::runOnMessageThread ([&]
                                  { clicks = (*window)->clicks; });
        return clicks;
    };

    // The first point is near the top right corner. The others change the position across, down or
    // both, showing that the zone is bounded in each direction.
    EXPECT_EQ (clicksAfter ({ 1150.0f, 40.0f }), 1);
    EXPECT_EQ (clicksAfter ({ 600.0f, 260.0f }), 0);
    EXPECT_EQ (clicksAfter ({ 1150.0f, 300.0f }), 0);
    EXPECT_EQ (clicksAfter ({ 100.0f, 40.0f }), 0);
}
