/*
 * Tests the sample buttons and the pitch stepper together in one panel, with a processor whose
 * third track holds a real WAV file. Clicks on a button's dice, arrows or face end in callbacks
 * that the panel writes down as short codes, so no sample library is involved. The fixture loads
 * the sample and waits for it before it opens the panel, and takes everything apart in the
 * opposite order. The pitch test types and drags on the stepper, then reads the result from the
 * sequencer's tracks and counts the notifications that a listener received.
 */
#include "OVSampleButton.h"
#include "OVDefaultLAF.h"
#include "OVPitchStepper.h"
#include "OVProcessor.h"

#include "support/AudioFixtures.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/StepRecorder.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
/** What the buttons asked the sample library for, in order: "r2" a random sample for track 2,
    "n2" the next, "p2" the previous. */
struct Panel : juce::Component
{
    // Button 0 stands for all tracks and button n for the track with index n - 1, which is why a
    // click on button 3 is expected to log "r2". The callbacks log the index they receive, not the
    // number of the button.
    explicit Panel (OVManager& manager)
    {
        setLookAndFeel (&laf);
        setSize (500, 200);

        for (uint8_t t = 0; t < 4; ++t)
        {
            auto& button = buttons[t];
            button = std::make_unique<OVSampleButton> (manager, recorder.steps, t, true);
            button->loadRandomSample = [this] (uint8_t track)
            { loads.add ("r" + juce::String (track)); };
            button->loadAdjacentSample = [this] (uint8_t track, int16_t step)
            { loads.add ((step > 0 ? "n" : "p") + juce::String (track)); };
            button->onClick = [this]
            { loads.add ("face"); };
            // Rows are 30 pixels apart and 26 high, which leaves a gap of 4 between the buttons.
            button->setBounds (10, 10 + 30 * t, 300, 26);
            addAndMakeVisible (*button);
        }

        pitch = std::make_unique<OVPitchStepper> (manager, recorder.steps);
        pitch->setBounds (330, 10, 120, 30);
        addAndMakeVisible (*pitch);
    }

    // The children go first, while the look-and-feel and the recorder they were given still exist.
    // The panel then lets go of laf, because JUCE requires that no component still refers to a
    // look-and-feel when it is destroyed.
    ~Panel() override
    {
        pitch.reset();

        for (auto& b : buttons)
            b.reset();

        setLookAndFeel (nullptr);
    }

    OVDefaultLAF laf;
    test::StepRecorder recorder;
    std::array<std::unique_ptr<OVSampleButton>, 4> buttons;
    std::unique_ptr<OVPitchStepper> pitch;
    juce::StringArray loads;
};

/** Counts pitch notifications of the six tracks. */
struct PitchWatcher : OVTrack::Listener
{
    void pitchChanged (unsigned char, signed char) override { ++notifications; }
    int notifications = 0;
};

class SampleButtonTest : public ::testing::Test
{
protected:
    // Leaves a sample on track index 2 alone and locks indexes 0, 2 and 4. The test cases rely on
    // both facts.
    void SetUp() override
    {
        const auto file = folder.getChild ("Warm Pad.wav");
        ASSERT_TRUE (test::writeWav (file, test::makeTone (2, 22050, 44100.0, 220.0), 44100.0));
        auto& audioFile = manager.sequencer.getTrack (2).getAudioFile();
        test::runOnMessageThread ([&]
                                  {
            audioFile.loadFile (ovk::File (file), false);

            for (int t : { 0, 2, 4 })
                manager.dice.getTrack (t).setLocked (true);

            for (int t = 0; t < 6; ++t)
                manager.sequencer.getTrack (t).addListener (&watcher); });
        // Loading finishes some time after loadFile returns, so the panel is not opened before the
        // sample is there.
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return audioFile.isLoaded(); }));
        window = std::make_unique<test::MessageThreadOwned<Panel>> (manager);
        input = std::make_unique<test::DesktopInput> (**window);
    }

    // The input refers to the window and has to go before it. The watcher is a member declared
    // after the processor, so it dies while the tracks still exist; it must be taken off their
    // listener lists first.
    void TearDown() override
    {
        input.reset();
        window.reset();
        test::runOnMessageThread ([&]
                                  {
            for (int t = 0; t < 6; ++t)
                manager.sequencer.getTrack (t).removeListener (&watcher); });
    }

    // Two steps: the first star opens the unique_ptr, the second the message-thread owner.
    Panel& panel() { return **window; }

    test::TemporaryFolder folder;
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    PitchWatcher watcher;
    // Held by pointer because the window can be built only after SetUp has loaded the sample, not
    // together with the fixture.
    std::unique_ptr<test::MessageThreadOwned<Panel>> window;
    std::unique_ptr<test::DesktopInput> input;
};
} // namespace

TEST_F (SampleButtonTest, ArrowsAndDiceLoadForTheUnlockedTracksWithASample)
{
    // Buttons of 300 x 26: the dice spans 31 pixels, the arrows 26 each at the sides of the rest.
    struct Case
    {
        const char* name;
        int button;
        float x;
        juce::StringArray loads;
        int undoSteps;
    };

    // The dice covers x = 0 to 31, the previous arrow 31 to 57 and the next arrow 274 to 300, so
    // 15, 44 and 287 hit their middles and 150 hits the face. The lock counts for ALL alone: index
    // 2 is locked, yet its own button still loads. A track's own button needs a sample to start
    // from, while ALL also loads for the empty tracks 1, 3 and 5.
    const Case cases[] = {
        { "ALL dice skips the locked tracks", 0, 15.0f, { "r1", "r3", "r5" }, 1 },
        { "ALL previous", 0, 44.0f, { "p1", "p3", "p5" }, 1 },
        { "ALL next", 0, 287.0f, { "n1", "n3", "n5" }, 1 },
        { "track 2 has no sample: dice", 2, 15.0f, {}, 0 },
        { "track 2 has no sample: next", 2, 287.0f, {}, 0 },
        { "track 3 dice", 3, 15.0f, { "r2" }, 1 },
        { "track 3 previous", 3, 44.0f, { "p2" }, 1 },
        { "track 3 next", 3, 287.0f, { "n2" }, 1 },
        { "the face is a plain click", 3, 150.0f, { "face" }, 0 },
    };

    for (const auto& c : cases)
    {
        test::runOnMessageThread ([&]
                                  {
            panel().loads.clear();
            panel().recorder.reset(); });
        input->click (*panel().buttons[(size_t) c.button], { c.x, 13.0f });

        test::runOnMessageThread ([&]
                                  {
            EXPECT_EQ (panel().loads, c.loads) << c.name << ": " << panel().loads.joinIntoString (" ");
            // Three loads through ALL still make a single undo step, and clicks that load nothing
            // open none.
            EXPECT_EQ (panel().recorder.opened, c.undoSteps) << c.name;
            EXPECT_FALSE (panel().recorder.open) << c.name; });
    }
}

TEST_F (SampleButtonTest, ShowsTheSampleNameAndFollowsItsTrack)
{
    const auto other = folder.getChild ("Dry Kick.wav");
    ASSERT_TRUE (test::writeWav (other, test::makeTone (2, 22050, 44100.0, 110.0), 44100.0));

    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (panel().buttons[0]->getButtonText(), "Selected: ALL");
        EXPECT_EQ (panel().buttons[3]->getButtonText(), "Warm Pad");
        EXPECT_EQ (panel().buttons[3]->getTooltip(), folder.getChild ("Warm Pad.wav").getFullPathName());
        // The button is not told about the new file; its text has to change by itself once the
        // load is done, hence the wait.
        manager.sequencer.getTrack (2).getAudioFile().loadFile (ovk::File (other), false); });

    EXPECT_TRUE (test::waitUntil ([&]
                                  { return panel().buttons[3]->getButtonText() == "Dry Kick"; }));
}

TEST_F (SampleButtonTest, PitchStepperWritesTheSelectedTracksQuietly)
{
    auto& stepper = *panel().pitch;
    const auto pitches = [&]
    {
        std::vector<int> p;
        test::runOnMessageThread ([&]
                                  {
            for (int t = 0; t < 6; ++t)
                p.push_back (manager.sequencer.getTrack (t).getState().pitch); });
        return p;
    };

    // The double-click opens the editor and command-A selects the old number, so the typed text
    // replaces it instead of being added to it.
    const auto type = [&] (const juce::String& text)
    {
        input->doubleClick (stepper, { 60.0f, 15.0f });
        input->key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        input->type (text);
        input->key (juce::KeyPress (juce::KeyPress::returnKey));
    };

    // No single track has been selected yet, so the value goes to all six.
    type ("+5");
    EXPECT_EQ (pitches(), std::vector<int> (6, 5));

    // 15 is above the top of the range and ends up as 12.
    type ("15");
    EXPECT_EQ (pitches(), std::vector<int> (6, 12));

    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (stepper.getTextForValue (12), "+12");
        EXPECT_EQ (stepper.getTextForValue (0), "0");
        EXPECT_EQ (stepper.getTextForValue (-3), "-3");
        manager.setActiveTrack (4); });

    // Dragging down lowers the pitch: 24 x 30 / 240 = 3 semitones.
    input->drag (stepper, { 60.0f, 5.0f }, { 60.0f, 35.0f });
    // Active track 4 is index 3 here: it alone drops from 12 to 9.
    EXPECT_EQ (pitches(), (std::vector<int> { 12, 12, 12, 9, 12, 12 }));

    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (stepper.value, 9);
        // Two typed values and one drag make three closed steps, as the recorder has not been
        // reset since the start.
        EXPECT_EQ (panel().recorder.closed, 3);
        // The pitches changed in the tracks' state without a single call to their listeners.
        EXPECT_EQ (watcher.notifications, 0); });
}
