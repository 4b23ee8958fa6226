/*
 * Checks the mixer panel through real gestures and compares three things: the sequencer's state,
 * what the controls show, and what a single undo restores. The fixture opens the panel on a
 * processor's manager and computes where on a strip a given volume lies, so tests can aim at
 * values instead of pixels. Other tests feed audio through the processor to move the meters, or
 * paint one meter by itself. The last two build the whole editor, to look up mapped buttons and to
 * see overlays open, close and release the buttons that opened them.
 */
#include "OVMixerPanel.h"
#include "OVControlPanel.h"
#include "OVEditor.h"
#include "OVExportPanel.h"
#include "OVProcessor.h"

#include "support/AudioFixtures.h"
#include "support/ChildOfType.h"
#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/PanelWindow.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
/** The mixer in a window of the sequencer panel's proportions; counts the panel's clicks. */
struct Window : test::PanelWindow<OVMixerPanel>
{
    explicit Window (OVManager& manager)
        : PanelWindow (1200, 520, manager)
    {
        panel.onClick = [this]
        { ++clicks; };
    }

    int clicks = 0;
};

class MixerPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<test::MessageThreadOwned<Window>> (manager);
        // The input takes the window inside the message-thread wrapper, hence the double
        // dereference. It is made second and, in TearDown, dropped first.
        input = std::make_unique<test::DesktopInput> (**window);
    }

    void TearDown() override
    {
        input.reset();
        window.reset();
    }

    OVMixerPanel& mixer() { return (*window)->panel; }
    OVSequencer& sequencer() { return manager.sequencer; }

    /** The centre of track t's column (t = 6 is the master) at the height of value. */
    juce::Point<float> stripPoint (int t, int value)
    {
        const auto area = t < 6 ? mixer().getTrackArea() : mixer().getMasterArea();
        // The full travel is the strip's height less 8% of the panel's height, 41 pixels at a
        // height of 520. Volume 100 lies at the top of the area, 50 halfway down that span and 0
        // at its end.
        const auto span = (float) (area.getHeight() - (int) ((float) mixer().getHeight() * 8.0f / 100.0f));
        // The half centres the point in its column: track 1 lies one and a half strip widths right
        // of the area's left edge.
        const auto x = t < 6 ? (float) area.getX() + ((float) t + 0.5f) * (float) mixer().getStripWidth() : (float) area.getCentreX();
        return { x, (float) area.getY() + (1.0f - (float) value / 100.0f) * span };
    }

    // Tracks 0 to 5 come first and the master is entry 6, the same numbering as stripPoint uses.
    std::array<int, 7> volumes()
    {
        std::array<int, 7> v {};
        test::runOnMessageThread ([&]
                                  {
            for (int t = 0; t < 6; ++t)
                v[(size_t) t] = sequencer().getTrack (t).getState().volume;
            v[6] = sequencer().getMasterVolume(); });
        return v;
    }

    void setAllVolumes (unsigned char volume)
    {
        test::runOnMessageThread ([&]
                                  {
            for (int t = 0; t < 6; ++t)
                sequencer().getTrack (t).setVolume (volume);
            sequencer().setMasterVolume (volume); });
    }

    void undo()
    {
        test::runOnMessageThread ([&]
                                  { manager.actionManager.undo(); });
    }

    test::MessageThreadOwned<OVProcessor> processor;
    // Bound to the processor declared just above, so the two must stay in this order. The window
    // follows them because its panel uses the manager.
    OVManager& manager = processor->getManager();
    std::unique_ptr<test::MessageThreadOwned<Window>> window;
    std::unique_ptr<test::DesktopInput> input;
};
} // namespace

TEST_F (MixerPanelTest, VolumeGesturesSetTheStripsUnderTheMouseInOneUndoStep)
{
    struct Case
    {
        const char* name;
        // Each gesture runs after all volumes are set to 50, so it finds the same start whatever
        // the case before it did. The points are worked out when the gesture runs, from the layout
        // at that moment.
        std::function<void()> gesture;
        std::array<int, 7> expected;
        // What one undo must bring back. It defaults to the starting volume of 50 in all seven
        // places, which holds for each case here.
        std::array<int, 7> undone { 50, 50, 50, 50, 50, 50, 50 };
    };

    // The presses of a double click set the strip on the way; with the reset they are one step.
    const Case cases[] = {
        { "double click on track 2", [&]
          { input->doubleClick (mixer(), stripPoint (1, 20)); },
          { 50, 90, 50, 50, 50, 50, 50 } },
        { "double click on the master", [&]
          { input->doubleClick (mixer(), stripPoint (6, 20)); },
          { 50, 50, 50, 50, 50, 50, 90 } },
        { "a drag from track 2 sweeps to track 4", [&]
          { input->drag (mixer(), stripPoint (1, 70), stripPoint (3, 70), 8); },
          { 50, 70, 70, 70, 50, 50, 50 } },
        { "a drag above the strip clamps at 100", [&]
          { input->drag (mixer(), stripPoint (5, 50), stripPoint (5, 50).withY (1.0f)); },
          { 50, 50, 50, 50, 50, 100, 50 } },
        { "a drag on the master moves only the master", [&]
          { input->drag (mixer(), stripPoint (6, 50), stripPoint (6, 20).translated (-300.0f, 0.0f)); },
          { 50, 50, 50, 50, 50, 50, 20 } },
    };

    for (const auto& c : cases)
    {
        setAllVolumes (50);
        c.gesture();
        // All seven volumes are compared, so a gesture that spills onto another strip fails. The
        // master drag tests this: it ends 300 pixels to the left, yet just the master may move.
        EXPECT_EQ (volumes(), c.expected) << c.name;

        // Undone once per gesture. If a double click left its presses as a step of their own, this
        // would stop at the 20 they set and not reach 50.
        undo();
        EXPECT_EQ (volumes(), c.undone) << c.name << ": one undo step";
    }
}

TEST_F (MixerPanelTest, SoloAndMuteArePaintedAcrossTracksAndUndoneTogether)
{
    struct Case
    {
        const char* name;
        bool mute;
        // Both ends are included, and the drag may run backwards: from 5 to 3 sets tracks 3, 4 and
        // 5.
        int from, to;
        std::array<bool, 6> expected;
    };

    const Case cases[] = {
        { "solo from track 1 over tracks 2 to 4", false, 0, 3, { true, true, true, true, false, false } },
        { "mute from track 6 back to track 4", true, 5, 3, { false, false, false, true, true, true } },
    };

    for (const auto& c : cases)
    {
        auto& start = c.mute ? mixer().getMuteButton (c.from) : mixer().getSoloButton (c.from);
        const auto& end = c.mute ? mixer().getMuteButton (c.to) : mixer().getSoloButton (c.to);
        // The drag takes points relative to the button it starts on, while both buttons' bounds
        // are relative to the mixer. Subtracting the start's position converts the end point. The
        // six steps let the mouse pass over the buttons in between.
        input->drag (start, start.getLocalBounds().getCentre().toFloat(), (end.getBounds().getCentre() - start.getPosition()).toFloat(), 6);

        const auto flags = [&]
        {
            std::array<bool, 6> f {};
            test::runOnMessageThread ([&]
                                      {
                for (int t = 0; t < 6; ++t)
                {
                    const auto& state = sequencer().getTrack (t).getState();
                    f[(size_t) t] = c.mute ? state.mute : state.solo;
                    // The button has to agree with the model, both after the drag and after the
                    // undo, since this runs in each call.
                    EXPECT_EQ ((c.mute ? mixer().getMuteButton (t) : mixer().getSoloButton (t)).getToggleState(), f[(size_t) t]) << c.name << " button " << t;
                } });
            return f;
        };

        EXPECT_EQ (flags(), c.expected) << c.name;
        undo();
        // The array of false values demands that one undo clears the whole stroke, not just the
        // last track it reached.
        EXPECT_EQ (flags(), (std::array<bool, 6> {})) << c.name << ": one undo step";
    }
}

TEST_F (MixerPanelTest, OnlyTheBackgroundAboveOrRightOfTheStripsCloses)
{
    struct Case
    {
        const char* name;
        // A function instead of a fixed point, because the places are derived from the mixer's
        // layout.
        std::function<juce::Point<float>()> at;
        bool closes;
    };

    const Case cases[] = {
        { "left of the strips", [&]
          { return juce::Point<float> ((float) mixer().getTrackArea().getX() - 10.0f, (float) mixer().getTrackArea().getCentreY()); },
          false },
        { "below the strips", [&]
          { return juce::Point<float> ((float) mixer().getTrackArea().getCentreX(), (float) mixer().getTrackArea().getBottom() + 5.0f); },
          false },
        { "the top margin", [&]
          { return juce::Point<float> ((float) mixer().getTrackArea().getCentreX(), 3.0f); },
          true },
        { "between the track strips and the master", [&]
          { return juce::Point<float> ((float) mixer().getTrackArea().getRight() + 5.0f, (float) mixer().getTrackArea().getCentreY()); },
          true },
        { "the close mark", [&]
          { return juce::Point<float> ((float) mixer().getWidth() * 0.96f, (float) mixer().getWidth() * 0.035f); },
          true },
    };

    for (const auto& c : cases)
    {
        // Taken before the click, so that a press near the strips which closes nothing can't
        // quietly change a volume either.
        const auto before = volumes();
        test::runOnMessageThread ([&]
                                  { (*window)->clicks = 0; });
        input->click (mixer(), c.at());

        // Starts at -1, a count no click can give, so a value that was never read can't pass for
        // zero clicks.
        int clicks = -1;
        test::runOnMessageThread ([&]
                                  { clicks = (*window)->clicks; });
        EXPECT_EQ (clicks, c.closes ? 1 : 0) << c.name;
        EXPECT_EQ (volumes(), before) << c.name;
    }
}

TEST_F (MixerPanelTest, PanTextsAndTypedPans)
{
    // The typed text, the pan it must set and the text shown for it afterwards. Negative pans are
    // left and positive ones right.
    struct Case
    {
        const char* typed;
        int pan;
        const char* shown;
    };

    // The letter gives the side and the sign still counts, so "L-9" is minus -9, which is 9 to the
    // right. Letters work in either case, and 99 is limited to 50.
    const Case cases[] = {
        { "l12", -12, "L12" },
        { "c", 0, "C" },
        { "R25", 25, "R25" },
        { "+25", 25, "R25" },
        { "-7", -7, "L7" },
        { "L-9", 9, "R9" },
        { "99", 50, "R50" },
    };

    auto& stepper = mixer().getPanStepper (2);

    for (const auto& c : cases)
    {
        // 33 is none of the expected pans, so input that was ignored can't pass by leaving the old
        // value in place.
        test::runOnMessageThread ([&]
                                  { sequencer().getTrack (2).setPan (33); });
        input->doubleClick (stepper, stepper.getLocalBounds().getCentre().toFloat());
        // Selects the whole text in the editor that the double click opened, so that the typed
        // characters replace the old value instead of joining it.
        input->key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        input->type (c.typed);
        input->key (juce::KeyPress (juce::KeyPress::returnKey));

        test::runOnMessageThread ([&]
                                  {
            EXPECT_EQ (sequencer().getTrack (2).getState().pan, c.pan) << c.typed;
            // The shown text is made from the stepper's own value, so this also proves that the
            // control took over the new pan.
            EXPECT_EQ (stepper.getTextForValue (stepper.value), c.shown) << c.typed; });
    }
}

TEST_F (MixerPanelTest, FollowsTheModelAndResetsInOneStep)
{
    test::runOnMessageThread ([&]
                              {
        // Changes the model directly. The controls are checked in the same call, without draining
        // the queue, so they must have followed by the time the setters return.
        sequencer().getTrack (1).setSolo (true);
        sequencer().getTrack (4).setMute (true);
        sequencer().getTrack (3).setPan (-20);
        sequencer().getTrack (0).setVolume (10);

        EXPECT_TRUE (mixer().getSoloButton (1).getToggleState());
        EXPECT_TRUE (mixer().getMuteButton (4).getToggleState());
        EXPECT_EQ (mixer().getPanStepper (3).value, -20); });

    auto& reset = mixer().getResetButton();
    input->click (reset, reset.getLocalBounds().getCentre().toFloat());

    test::runOnMessageThread ([&]
                              {
        EXPECT_FALSE (sequencer().getTrack (1).getState().solo);
        EXPECT_FALSE (mixer().getSoloButton (1).getToggleState());
        EXPECT_FALSE (mixer().getMuteButton (4).getToggleState());
        // The reset volume is 90, the same value that a double click on a strip gives.
        EXPECT_EQ (sequencer().getTrack (0).getState().volume, 90); });

    undo();
    test::runOnMessageThread ([&]
                              {
        // One undo has to bring back solo, mute and volume across different tracks, so the reset
        // must record them as a single step.
        EXPECT_TRUE (sequencer().getTrack (1).getState().solo);
        EXPECT_TRUE (sequencer().getTrack (4).getState().mute);
        EXPECT_EQ (sequencer().getTrack (0).getState().volume, 10); });
}

TEST_F (MixerPanelTest, MetersShowThePlayingLevels)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChild ("Loud.wav");
    ASSERT_TRUE (test::writeWav (file, test::makeTone (2, 44100, 44100.0, 220.0), 44100.0));

    auto& audioFile = sequencer().getTrack (0).getAudioFile();
    test::runOnMessageThread ([&]
                              {
        processor->prepareToPlay (44100.0, 512);
        audioFile.loadFile (ovk::File (file), false); });
    // Loading finishes after the call returns. The wait runs on the test's thread, so the message
    // thread stays free to complete it.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return audioFile.isLoaded(); }));

    test::runOnMessageThread ([&]
                              {
        // With all 16 steps set, the sample plays wherever the pattern starts and however few
        // steps the short run covers.
        for (unsigned char step = 0; step < 16; ++step)
            sequencer().setStep (0, step, true);

        processor->getPlayhead().setPlaying (true, false, true);
        // Two channels for each of the processor's output buses, as processBlock gets them all in
        // one buffer.
        juce::AudioBuffer<float> buffer (2 * OVProcessor::numOutputBuses, 512);
        juce::MidiBuffer midi;

        // 40 blocks of 512 samples are 20480 samples, a little under half a second at 44100 Hz.
        for (int block = 0; block < 40; ++block)
        {
            // Held for each block, as a host's audio callback would, to keep other users of this
            // lock out while the block is processed.
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }

        processor->getPlayhead().setPlaying (false, false, true); });

    // The animator copies the levels on its next ticks.
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return mixer().getLevelIndicator (0).level > 0.0f; }));
    test::runOnMessageThread ([&]
                              {
        // No further block is processed by now, so the sequencer's level holds still and can be
        // compared with the one the meter copied.
        EXPECT_FLOAT_EQ (mixer().getLevelIndicator (0).level, sequencer().getTrackLevel (0));
        // Track 1 has no steps set here, so a level on its meter would have come from the wrong
        // track.
        EXPECT_EQ (mixer().getLevelIndicator (1).level, 0.0f);
        EXPECT_GT (mixer().getMasterLevel (0).level, 0.0f);
        EXPECT_GT (mixer().getMasterLevel (1).level, 0.0f);
        processor->releaseResources(); });
}

TEST (MixerLevelIndicator, DrawsAPillFromTheBottomInTheClipColourOnlyWhenClipping)
{
    // The colours expected at a low and a high point of the meter. They are the same when the
    // meter is empty or full and differ when it is half filled.
    struct Case
    {
        float level;
        bool clipping;
        juce::Colour low, high;
    };

    const juce::Colour background (0xFF2C2E37), white (0xFFFFFFFF), red (0xFFFB0340);
    // A level of 3 fills the meter without running over, while a negative level and NaN draw
    // nothing even with clipping set. The colour follows the clipping flag alone: the level of 3
    // without it stays white.
    const Case cases[] = {
        { 0.0f, false, background, background },
        { -1.0f, true, background, background },
        { 0.5f, false, white, background },
        { 1.0f, true, red, red },
        { 3.0f, false, white, white },
        { std::numeric_limits<float>::quiet_NaN(), true, background, background },
    };

    test::runOnMessageThread ([&]
                              {
        for (const auto& c : cases)
        {
            OVMixerPanel::LevelIndicator meter;
            meter.setBounds (0, 0, 8, 100);
            meter.level = c.level;
            meter.clipping = c.clipping;
            const auto image = test::paintToImage (meter);
            // Row 80 of 100 is covered from a level of about 0.2 and row 20 from about 0.8, so 0.5
            // fills just the lower one. Both points lie in the middle column, away from the
            // rounded edges.
            EXPECT_TRUE (test::pixelIs (image, 4, 80, c.low)) << c.level;
            EXPECT_TRUE (test::pixelIs (image, 4, 20, c.high)) << c.level;
        } });
}

TEST_F (MixerPanelTest, MappingTargetsNameEachControlWhereItLies)
{
    test::runOnMessageThread ([&]
                              {
        const auto targets = mixer().getMappingTargets();
        // Four targets for each of six tracks, plus the master volume and the reset button. The
        // fixed indices below rely on this count.
        ASSERT_EQ (targets.size(), 26u);

        for (int t = 0; t < 6; ++t)
        {
            // Points at the track's four entries: solo, mute, volume and pan. Track 2 starts at
            // entry 8 with the ids 1020, 1021, 1022 and 1025.
            const auto* row = &targets[(size_t) (4 * t)];
            EXPECT_EQ (row[0].parameterId, 1000 + 10 * t);
            EXPECT_EQ (row[0].area, mixer().getSoloButton (t).getBounds());
            EXPECT_EQ (row[1].parameterId, 1001 + 10 * t);
            EXPECT_EQ (row[1].area, mixer().getMuteButton (t).getBounds());
            EXPECT_EQ (row[2].parameterId, 1002 + 10 * t);
            EXPECT_TRUE (row[2].area.contains (stripPoint (t, 50).roundToInt())) << t;
            // The area must end before the next column. For track 5 the neighbour is number 6, so
            // this tests against the master.
            EXPECT_FALSE (row[2].area.contains (stripPoint (t + 1, 50).roundToInt())) << t;
            EXPECT_EQ (row[3].parameterId, 1005 + 10 * t);
            EXPECT_EQ (row[3].area, mixer().getPanStepper (t).getBounds());
        }

        EXPECT_EQ (targets[24].parameterId, 1100);
        EXPECT_EQ (targets[24].area, mixer().getMasterArea());
        EXPECT_EQ (targets[25].parameterId, 1101);
        EXPECT_EQ (targets[25].area, mixer().getResetButton().getBounds()); });
}

TEST (MixerInEditor, TheMappingLookupAnswersOnlyTheMixerResetWithAMixerControl)
{
    test::MessageThreadOwned<OVProcessor> processor { [] (OVProcessor& p) -> juce::AudioProcessorEditor*
                                                      { return new OVEditor (p); } };
    test::runOnMessageThread ([&]
                              {
        // Owned inside the lambda, so the editor is also destroyed on the message thread, before
        // the processor goes.
        std::unique_ptr<OVEditor> editor (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);

        auto* reset = editor->getMappingButton (1101);
        ASSERT_NE (reset, nullptr);
        EXPECT_EQ (reset->getButtonText(), "RESET");
        // Other panels may have a button with the same text, so the parent is checked as well.
        EXPECT_NE (dynamic_cast<OVMixerPanel*> (reset->getParentComponent()), nullptr);
        // The master volume is drawn on the panel and has no button of its own, so the lookup must
        // give null.
        EXPECT_EQ (editor->getMappingButton (1100), nullptr); });
}

TEST (MixerInEditor, APanelClickClosesItsOverlayAndReleasesItsButton)
{
    test::MessageThreadOwned<OVProcessor> processor { [] (OVProcessor& p) -> juce::AudioProcessorEditor*
                                                      { return new OVEditor (p); } };
    std::unique_ptr<OVEditor> editor;
    test::runOnMessageThread ([&]
                              { editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded())); });
    ASSERT_NE (editor, nullptr);
    test::DesktopInput input (*editor);

    // These point at children the editor owns and are valid until it is reset at the end of the
    // test.
    OVControlPanel* control = nullptr;
    OVMixerPanel* mixer = nullptr;
    OVExportPanel* exports = nullptr;
    test::runOnMessageThread ([&]
                              {
        control = test::childOfType<OVControlPanel> (*editor);
        mixer = test::childOfType<OVMixerPanel> (*editor);
        exports = test::childOfType<OVExportPanel> (*editor); });
    ASSERT_TRUE (control != nullptr && mixer != nullptr && exports != nullptr);

    struct Case
    {
        const char* name;
        juce::Button& button;
        juce::Component& overlay;
        // A spot on the overlay's background, in its own coordinates: the top margin for the
        // mixer, the close mark near the top right corner for the export panel.
        juce::Point<float> closeAt;
    };

    const Case cases[] = {
        { "mixer", *control->mixerButton, *mixer, { (float) mixer->getWidth() / 2.0f, 3.0f } },
        { "export", *control->exportButton, *exports, { (float) exports->getWidth() * 0.96f, (float) exports->getWidth() * 0.035f } },
    };

    // The second round shows that closing left each button ready: one that stayed on would be
    // switched off by the next click instead of opening its overlay.
    for (int round = 0; round < 2; ++round)
    {
        for (const auto& c : cases)
        {
            input.click (c.button, c.button.getLocalBounds().getCentre().toFloat());
            test::runOnMessageThread ([&]
                                      {
                EXPECT_TRUE (c.overlay.isVisible()) << c.name << " round " << round;
                EXPECT_TRUE (c.button.getToggleState()) << c.name; });

            input.click (c.overlay, c.closeAt);
            test::runOnMessageThread ([&]
                                      {
                EXPECT_FALSE (c.overlay.isVisible()) << c.name;
                EXPECT_FALSE (c.button.getToggleState()) << c.name << ": the next click opens it again";
                EXPECT_EQ (editor->getOverlay(), OVEditor::Overlay::None) << c.name; });
        }
    }

    // One overlay replacing the other releases the other's button.
    input.click (*control->mixerButton, control->mixerButton->getLocalBounds().getCentre().toFloat());
    // Clicked while the mixer is still open, so the switch goes straight from one overlay to the
    // other.
    input.click (*control->exportButton, control->exportButton->getLocalBounds().getCentre().toFloat());
    test::runOnMessageThread ([&]
                              {
        EXPECT_FALSE (control->mixerButton->getToggleState());
        EXPECT_FALSE (mixer->isVisible());
        EXPECT_TRUE (exports->isVisible());
        // The editor goes on the message thread, after the last use of the pointers into it.
        editor.reset(); });
}
