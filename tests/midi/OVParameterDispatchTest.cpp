/*
 * Checks what a mapped controller or key does to the processor, from the incoming message to the
 * changed state. Each test binds a parameter id to a number on the message thread, sends messages
 * through the MIDI manager from its own thread, and reads the sequencer, the dice or the playhead
 * right after. Button flashes are the exception: they appear on the message thread later, so those
 * checks drain the queue or wait. The processor owns the objects that the fixture refers to.
 */
#include "OVProcessor.h"
#include "support/MessageThread.h"
#include "support/MidiParameters.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the editor's lookup of a trigger's button.
struct ButtonSource : OVMidiMapping::Editor
{
    ButtonSource()
    {
        button.onStateChange = [this] { states.push_back (button.getState()); };
    }

    // Answers for one id at a time and returns null for the others.
    juce::Button* getMappingButton (unsigned short id) override { return id == wanted ? &button : nullptr; }

    // The states the button went through, read on the message thread.
    std::vector<juce::Button::ButtonState> seen()
    {
        std::vector<juce::Button::ButtonState> copy;
        test::runOnMessageThread ([&] { copy = states; });
        return copy;
    }

    unsigned short wanted = 0;
    juce::TextButton button;
    std::vector<juce::Button::ButtonState> states;
};

const std::vector<juce::Button::ButtonState> downThenUp { juce::Button::buttonDown, juce::Button::buttonNormal };

class Dispatch : public ::testing::Test
{
protected:
    // Runs queued calls while the processor still exists, since members are destroyed after this
    // body.
    ~Dispatch() override { test::drainMessageQueue(); }

    void bindCC (int id, int cc)
    {
        test::runOnMessageThread ([&] { mapping.setControllerMode (test::controllerOf (id), true), mapping.setControllerCC (test::controllerOf (id), (unsigned char) cc); });
    }

    // Notes above the performance zones reach the mapping.
    void bindKey (int id, int note)
    {
        test::runOnMessageThread ([&] { mapping.setControllerMode (test::controllerOf (id), false), mapping.setControllerNote (test::controllerOf (id), (unsigned char) note); });
    }

    void cc (int number, int value) { manager.midiManager.handleMessage (juce::MidiMessage::controllerEvent (1, number, value)); }
    void key (int note, bool down)
    {
        manager.midiManager.handleMessage (down ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note));
    }

    // The value a continuous parameter takes for a controller value.
    template <typename Getter>
    int afterCC (int id, int value, Getter&& get)
    {
        // The number is bound anew for each id, so the cases can share controller 1.
        bindCC (id, 1);
        cc (1, value);
        return (int) get();
    }

    // Must stay the first of these members, because the references below are taken from it.
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    OVMidiMapping& mapping = manager.midiManager.getMapping();
    OVPlayhead& playhead = processor->getPlayhead();
};
} // namespace

TEST_F (Dispatch, TogglesByControllerAndByKey)
{
    auto& track3 = manager.sequencer.getTrack (2);
    bindCC (1021, 20);

    // A controller sets the state instead of flipping it: 64 and above is on, 63 is off, and a
    // second 100 leaves it on.
    for (const auto& [value, muted] : std::vector<std::pair<int, bool>> { { 64, true }, { 63, false }, { 100, true }, { 100, true } })
    {
        cc (20, value);
        EXPECT_EQ (track3.getState().mute, muted) << value;
    }

    bindKey (1021, 100);
    key (100, true);
    // A press flips the state, which the last controller value had left on.
    EXPECT_FALSE (track3.getState().mute);
    key (100, false);
    EXPECT_FALSE (track3.getState().mute) << "a release changes nothing";
    key (100, true);
    EXPECT_TRUE (track3.getState().mute);

    // Perform mode and the fixed mode are on for low values.
    bindCC (3, 21);
    cc (21, 10);
    EXPECT_TRUE (playhead.performMode);
    cc (21, 100);
    EXPECT_FALSE (playhead.performMode);

    bindCC (43, 22);
    cc (22, 0);
    EXPECT_TRUE (manager.dice.getTrack (0).getUnit (OVUnitType::Rearrange).fixedMode);
    cc (22, 127);
    EXPECT_FALSE (manager.dice.getTrack (0).getUnit (OVUnitType::Rearrange).fixedMode);
}

TEST_F (Dispatch, ContinuousValuesAreScaledOntoTheirRanges)
{
    struct Case
    {
        int id, value, expected;
        std::function<int (OVManager&, OVPlayhead&)> get;
    };

    const auto activeUnit = [] (OVManager& m, OVPlayhead&) { return (int) m.getActiveUnit(); };
    const auto quantization = [] (OVManager&, OVPlayhead& p) { return (int) p.quantization; };
    const auto pitch = [] (OVManager& m, OVPlayhead&) { return (int) m.sequencer.getTrack (5).getState().pitch; };
    const auto pan = [] (OVManager& m, OVPlayhead&) { return (int) m.sequencer.getTrack (1).getState().pan; };

    // The value is spread over the range and the fraction is cut. Parameter 4 runs from -1 to 4,
    // so 126 gives -1 + 126 * 5 / 127 = 3.96, which becomes 3, and only 127 reaches 4. Parameter
    // 27 runs backwards, from 5 down to 0. For the pitch, 64 gives -12 + 64 * 24 / 127 = 0.09,
    // which becomes 0.
    const Case cases[] = {
        { 4, 0, -1, activeUnit }, { 4, 126, 3, activeUnit }, { 4, 127, 4, activeUnit },
        { 27, 0, 5, quantization }, { 27, 127, 0, quantization },
        { 520, 0, -12, pitch }, { 520, 64, 0, pitch }, { 520, 127, 12, pitch },
        { 1015, 64, 0, pan }, { 1015, 0, -50, pan },
    };

    for (const auto& c : cases)
        EXPECT_EQ (afterCC (c.id, c.value, [&] { return c.get (manager, playhead); }), c.expected) << c.id << " at " << c.value;

    bindKey (1012, 101);
    key (101, true);
    EXPECT_EQ (manager.sequencer.getTrack (1).getState().volume, 90) << "a key moves no continuous parameter";
}

TEST_F (Dispatch, PerTrackTogglesFollowTheReferenceTrack)
{
    // The tracks start out different on purpose. Track 0 is on, so its opposite, off, goes to all
    // six; if each track flipped its own state, track 3 would turn on.
    manager.dice.getTrack (0).setDiceActive (OVUnitType::Rearrange, true);
    manager.dice.getTrack (3).setDiceActive (OVUnitType::Rearrange, false);

    bindKey (42, 102);
    key (102, true);

    for (int t = 0; t < 6; ++t)
        EXPECT_FALSE (manager.dice.getTrack (t).getUnit (OVUnitType::Rearrange).active) << t;

    // The lock: a controller sets it, releasing it calls the unlock callback once.
    int unlocks = 0;
    manager.dice.getTrack (0).onUnlock = [&] { ++unlocks; };
    bindCC (1003, 30);
    cc (30, 127);
    EXPECT_TRUE (manager.dice.getTrack (0).isLocked());
    cc (30, 0);
    // The second 0 finds the track already unlocked, so the callback must not run again.
    cc (30, 0);
    EXPECT_FALSE (manager.dice.getTrack (0).isLocked());
    EXPECT_EQ (unlocks, 1);
}

TEST_F (Dispatch, RangeEdgesKeepTheSmallestRangeOrSnap)
{
    test::runOnMessageThread ([&]
                              {
                                  manager.setSnapRangeToGrid (false, true);
                                  playhead.setRange ({ 0.0, 0.5 }, true);
                              });
    bindCC (11, 40);
    cc (40, 127);
    // 127 asks for a start at 1.0, past the end. It stops 1/64 before the end: 0.5 - 0.015625 =
    // 0.484375.
    EXPECT_DOUBLE_EQ (playhead.range.getStart(), 0.484375);

    test::runOnMessageThread ([&]
                              {
                                  manager.setSnapRangeToGrid (true, true);
                                  playhead.setRange ({ 0.0, 0.5 }, true);
                              });
    cc (40, 127);
    EXPECT_EQ (playhead.range, juce::Range<double> (0.0, 0.5)) << "an empty range is ignored";

    bindCC (12, 41);
    // The grid here is sixteenths: 20 / 127 = 0.157 is 2.52 steps, which rounds to 3, and 3 / 16 =
    // 0.1875.
    cc (41, 20); // 0.157 snaps to 0.1875
    EXPECT_DOUBLE_EQ (playhead.range.getEnd(), 0.1875);
}

TEST_F (Dispatch, FitToScaleMovesUnlockedPitchesToTheNearestNoteOfTheScale)
{
    auto& track = manager.sequencer.getTrack (0);
    auto& unit = track.getPitchUnit();
    test::runOnMessageThread ([&] { unit.setPitchScale (42, false); }); // pitch classes 0, 4, 7
    const int8_t before[] = { 1, 2, 5, -1, 3 };

    for (uint8_t s = 0; s < 5; ++s)
        unit.setValue (s, before[s]);

    unit.setLocked (4, true);
    test::runOnMessageThread ([&] { manager.setActiveTrack (1); });
    bindKey (129, 103);
    key (103, true);

    // 1 goes down to 0 and 5 down to 4. 2 lies as far from 0 as from 4 and takes the upper one. -1
    // goes up to 0, and the locked 3 stays although 4 is next to it.
    const int expected[] = { 0, 4, 4, 0, 3 };

    for (uint8_t s = 0; s < 5; ++s)
        EXPECT_EQ (*unit.getValue (s), expected[s]) << (int) s;
}

TEST_F (Dispatch, TriggersFlashTheirButtonOnlyWhileAnEditorIsOpen)
{
    test::MessageThreadOwned<ButtonSource> owned;
    auto& editor = *owned;
    editor.wanted = 7;
    bindKey (7, 104);

    key (104, true);
    // Lets any queued flash run first, so that an empty list really means that none was sent.
    test::drainMessageQueue();
    EXPECT_TRUE (editor.seen().empty()) << "no editor, no flash";

    mapping.setEditor (&editor);
    key (104, true);
    // One press gives both states, and the button comes up later without a release, so the test
    // waits for the pair.
    EXPECT_TRUE (test::waitUntil ([&] { return editor.states == downThenUp; }));

    // The momentary dice's button follows the key.
    test::runOnMessageThread ([&] { editor.states.clear(); });
    editor.wanted = 2;
    bindKey (2, 105);
    key (105, true);
    test::drainMessageQueue();
    // With the key still held, the button must be down and stay down; the release below brings it
    // up.
    EXPECT_EQ (editor.seen(), std::vector<juce::Button::ButtonState> { juce::Button::buttonDown });
    key (105, false);
    EXPECT_TRUE (test::waitUntil ([&] { return editor.states == downThenUp; }));

    // The button source is destroyed when this test body ends, so the mapping must let go of it
    // first. The drain then runs what was queued while it was set.
    mapping.setEditor (nullptr);
    test::drainMessageQueue();
}
