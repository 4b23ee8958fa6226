/*
 * Drives a control panel with simulated mouse and keyboard input and checks what reaches the
 * manager's model, then changes the model and checks what the panel shows. The fixture builds a
 * processor, a window holding the panel, and an input source aimed at that window. Gestures are
 * sent from the test body, while model access mostly goes through the message thread; where a
 * change is posted rather than applied at once, the queue is drained before reading. Table-driven
 * tests run their rows on one fixture, so a row starts from the state the previous row left.
 * Further tests open the whole editor for overlays and mapping buttons, and a last one compares
 * icon pixels with the ball drawn beneath them.
 */
#include "OVControlPanel.h"
#include "OVDensityBar.h"
#include "OVDiceButtonLAF.h"
#include "OVEditor.h"
#include "OVIcons.h"
#include "OVPitchBar.h"
#include "OVProcessor.h"
#include "OVSequenceBar.h"
#include "OVTrackColours.h"

#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/EditorRender.h"
#include "support/MessageThread.h"
#include "support/PanelWindow.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Handed to the processor when the fixture builds it. Tests that need the whole editor cast the
// result of createEditorIfNeeded() back to OVEditor, which relies on this type.
juce::AudioProcessorEditor* makeEditor (OVProcessor& p)
{
    return new OVEditor (p);
}

// The result is relative to the component itself, as the input calls expect. The centre is taken
// in whole pixels before the conversion, so a width of 193 gives x = 96.
juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}

// Fractions keep a gesture on the same segment when the layout changes: 0.75 on a switch 116 wide
// gives x = 87, inside its right half. Leaving out fy aims at the vertical middle.
juce::Point<float> at (const juce::Component& c, float fx, float fy = 0.5f)
{
    return { (float) c.getWidth() * fx, (float) c.getHeight() * fy };
}

// Bar must be the real type of the unit's bar or a base of it, such as OVUnitBar, because the cast
// result is dereferenced directly. Hidden bars can be fetched too.
template <typename Bar>
Bar& barOf (OVControlPanel& panel, OVUnitType unit)
{
    // Bars sit one slot above the unit's number, which leaves slot 0 for a unit numbered -1. The
    // unit controllers follow the same order: 0 Sequencer, 1 Rearrange, 2 Reverse, 3 Density, 4
    // Volume, 5 Pitch.
    return *dynamic_cast<Bar*> (panel.unitBars[(size_t) ((int) unit + 1)].get());
}

// Google Test builds a fresh fixture for every test, so no model change carries over from one test
// to another. Within a test, changes stay until something undoes them.
class ControlPanelTest : public testing::Test
{
public:
    // The members are public because table rows reach them through a ControlPanelTest reference;
    // protected access through that base type would not compile inside a TEST_F body.
    OVManager& manager() { return processor->getManager(); }
    OVControlPanel& panel() { return window->panel; }

    // Callers capture locals by reference and read them on the next line, so they depend on the
    // function having finished when this returns.
    void onMessageThread (const std::function<void()>& fn) { test::runOnMessageThread (fn); }

    void selectUnit (OVUnitType unit)
    {
        onMessageThread ([&]
                         { manager().setActiveUnit (unit); });
    }

    // Track 0 selects all tracks and 1 to 6 select a single one. The model's getTrack() counts
    // from zero, so selecting track 3 here affects getTrack (2).
    void selectTrack (unsigned char track)
    {
        onMessageThread ([&]
                         { manager().setActiveTrack (track); });
    }

    /** Types text into a stepper's text field and applies it. */
    void typeInto (OVStepper& stepper, const juce::String& text)
    {
        // The double click has to come first: it opens the text field, and the typed characters
        // and the Return key name no component, so they go wherever the keyboard focus is. The
        // stepper must be showing at that point.
        input.doubleClick (stepper, centreOf (stepper));
        input.type (text);
        input.key (juce::KeyPress (juce::KeyPress::returnKey));
    }

    void clickRightArrow (OVStepper& stepper) { input.click (stepper, at (stepper, 0.9f)); }

    // Declaration order matters: the window is built from this processor's manager and the input
    // from the window. Members are destroyed in reverse, so the manager outlives the panel that
    // uses it.
    test::MessageThreadOwned<OVProcessor> processor { makeEditor };

    // The size the editor gives the panel at 1600 x 1200.
    test::MessageThreadOwned<test::PanelWindow<OVControlPanel>> window { 1200, 250, processor->getManager() };
    test::DesktopInput input { *window };
};
} // namespace

// The numbers hold for a panel of 1200 x 250. The dice button is centred, as 551 + 98 / 2 = 600,
// and the gap of 14 to its left is 1.2% of 1200, 14.4, without its fraction.
TEST_F (ControlPanelTest, LayoutFollowsThePanelSize)
{
    onMessageThread ([&]
                     {
        auto& p = panel();
        EXPECT_EQ (p.diceButton->getBounds(), juce::Rectangle<int> (551, 12, 98, 98));
        EXPECT_EQ (p.modeSwitch->getX(), 20);
        EXPECT_EQ (p.modeSwitch->getWidth(), 116);

        // Never over the dice button, 1.2% of the width to its left.
        EXPECT_EQ (p.diceModeSwitch->getRight(), p.diceButton->getX() - 14);

        // 1200 - 38 = 1162 does not divide by six: equal columns of 193, reset-all takes the rest.
        for (size_t i = 0; i < p.unitControllers.size(); ++i)
            EXPECT_EQ (p.unitControllers[i]->getBounds().getX(), (int) i * 193);

        // Six columns of 193 end at 1158, so the reset-all button gets 42 pixels: the 38 set aside
        // plus the 4 left over by the division.
        EXPECT_EQ (p.resetAllButton->getX(), 1158);
        EXPECT_EQ (p.resetAllButton->getRight(), 1200);

        // Degenerate sizes have to get through layout, and 1 x 1 through painting as well; no
        // result is compared. The normal size is put back afterwards.
        p.setSize (0, 0);
        p.setSize (1, 1);
        (void) test::paintToImage (p);
        p.setSize (1200, 250); });
}

TEST_F (ControlPanelTest, GlobalControlsWriteTheModel)
{
    // One gesture and the model state it must lead to. The gesture is called straight from the
    // test body, the check on the message thread.
    struct Row
    {
        const char* name;
        std::function<void (test::DesktopInput&, OVControlPanel&)> gesture;
        std::function<void (OVManager&)> check;
    };

    // The order of the rows is part of the test. "regular" and "playback" undo the row before
    // them, and the unit switch row makes Volume active, which redirects the infinity controls
    // from the sequencer to the tracks. Its click at 4.5 / 6 hits the middle of the fifth of six
    // segments, index 4, which is Volume.
    const Row rows[] = {
        { "lock", [] (auto& in, auto& p)
          { in.click (*p.lockButton, centreOf (*p.lockButton)); },
          [] (OVManager& m)
          { EXPECT_TRUE (m.dice.getLockMode()); } },
        { "remix", [] (auto& in, auto& p)
          { in.click (*p.diceModeSwitch, at (*p.diceModeSwitch, 0.5f)); },
          [] (OVManager& m)
          { EXPECT_EQ (m.dice.getState().diceMode, OVDiceMode::Remix); } },
        { "regular", [] (auto& in, auto& p)
          { in.click (*p.diceModeSwitch, at (*p.diceModeSwitch, 0.3f)); },
          [] (OVManager& m)
          { EXPECT_EQ (m.dice.getState().diceMode, OVDiceMode::Regular); } },
        { "performance", [] (auto& in, auto& p)
          { in.click (*p.modeSwitch, at (*p.modeSwitch, 0.75f)); },
          [] (OVManager& m)
          { EXPECT_TRUE (m.getPlayhead().performMode); } },
        { "playback", [] (auto& in, auto& p)
          { in.click (*p.modeSwitch, at (*p.modeSwitch, 0.25f)); },
          [] (OVManager& m)
          { EXPECT_FALSE (m.getPlayhead().performMode); } },
        { "disintegration", [] (auto& in, auto& p)
          { in.click (*p.disintegrationButton, centreOf (*p.disintegrationButton)); },
          [] (OVManager& m)
          { EXPECT_TRUE (m.dice.getState().disintegration); } },
        { "disintegration counter", [this] (auto&, auto& p)
          { clickRightArrow (*p.disintegrationStepper); },
          [] (OVManager& m)
          { EXPECT_EQ (m.dice.getState().disintegrationCounter, 5); } },
        { "sequencer infinity", [] (auto& in, auto& p)
          { in.click (*p.infinityButton, centreOf (*p.infinityButton)); },
          [] (OVManager& m)
          { EXPECT_TRUE (m.dice.getState().infinity); } },
        { "sequencer infinity counter", [this] (auto&, auto& p)
          { typeInto (*p.infinityStepper, "7"); },
          [] (OVManager& m)
          { EXPECT_EQ (m.dice.getState().infinityCounter, 7); } },
        { "unit switch", [] (auto& in, auto& p)
          { in.click (*p.unitSwitch, at (*p.unitSwitch, 4.5f / 6.0f)); },
          [] (OVManager& m)
          { EXPECT_EQ (m.getActiveUnit(), OVUnitType::Volume); } },
        { "track infinity on all six", [] (auto& in, auto& p)
          { in.click (*p.infinityButton, centreOf (*p.infinityButton)); },
          [] (OVManager& m)
          {
              // The button is the same one as in the sequencer infinity row, but with Volume
              // active and no single track selected the click has to reach all six tracks.
              for (int t = 0; t < 6; ++t)
                  EXPECT_TRUE (m.dice.getTrack (t).getState().infinity) << t;
              // The sequencer's own flag was set by an earlier row and must survive, which shows
              // that the click went to the tracks instead of toggling it off.
              EXPECT_TRUE (m.dice.getState().infinity); } },
        { "track infinity counter on all six", [this] (auto&, auto& p)
          { typeInto (*p.infinityStepper, "12"); },
          [] (OVManager& m)
          {
              for (int t = 0; t < 6; ++t)
                  EXPECT_EQ (m.dice.getTrack (t).getState().infinityCounter, 12) << t;
              // Still the 7 typed while the sequencer was active; typing 12 for the tracks must
              // not overwrite it.
              EXPECT_EQ (m.dice.getState().infinityCounter, 7); } },
    };

    for (const auto& row : rows)
    {
        // Adds the row's name to any failure message, since the expectations inside the lambdas
        // don't say which row they belong to.
        SCOPED_TRACE (row.name);
        row.gesture (input, panel());
        onMessageThread ([&]
                         { row.check (manager()); });
    }
}

// Covers the active button with one track and with all tracks selected, then the sequencer
// controller, whose dice flag belongs to the global dice state and not to a track.
TEST_F (ControlPanelTest, UnitControllersActOnTheSelectedTracks)
{
    auto& reverse = *panel().unitControllers[2];
    auto& sequencerController = *panel().unitControllers[0];

    // Reverse is not diced by default; switching it on for track 3 alone.
    selectTrack (3);
    input.click (*reverse.activeButton, centreOf (*reverse.activeButton));
    onMessageThread ([&]
                     {
        // Selecting track 3 corresponds to index 2, so that index alone may be on.
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ (manager().dice.getTrack (t).getUnit (OVUnitType::Reverse).active, t == 2) << t; });

    // With all tracks selected the tracks now disagree: index 2 is on and the others are off. The
    // next click must give them one common state instead of flipping each of them.
    selectTrack (0);
    input.click (*reverse.activeButton, centreOf (*reverse.activeButton));
    onMessageThread ([&]
                     {
        // The button showed track 3's "on"; the click turns every track off.
        for (int t = 0; t < 6; ++t)
            EXPECT_FALSE (manager().dice.getTrack (t).getUnit (OVUnitType::Reverse).active) << t; });

    input.click (*sequencerController.activeButton, centreOf (*sequencerController.activeButton));
    onMessageThread ([&]
                     { EXPECT_FALSE (manager().dice.getState().sequencerDiceActive); });

    // Reset outside lock mode clears the pattern; in lock mode only the locks.
    onMessageThread ([&]
                     {
        // One plain step and one locked step on different cells, so the two effects of a reset can
        // be told apart.
        manager().sequencer.setStep (0, 0, true);
        manager().sequencer.setStepLocked (1, 1, true); });
    input.click (*sequencerController.resetButton, centreOf (*sequencerController.resetButton));
    onMessageThread ([&]
                     {
        EXPECT_EQ (manager().sequencer.getPattern()[0][0], 0);
        EXPECT_EQ (manager().sequencer.getLockedSteps()[1][1], 0);
        // The first reset removed both the step and the lock, so they are set again before lock
        // mode is switched on for the second reset.
        manager().sequencer.setStep (0, 0, true);
        manager().sequencer.setStepLocked (1, 1, true);
        manager().dice.setLockMode (true); });
    input.click (*sequencerController.resetButton, centreOf (*sequencerController.resetButton));
    onMessageThread ([&]
                     {
        // In lock mode the step has to survive while the lock next to it is removed.
        EXPECT_NE (manager().sequencer.getPattern()[0][0], 0);
        EXPECT_EQ (manager().sequencer.getLockedSteps()[1][1], 0); });
}

// Presses one active button and sweeps over other controllers, which must take the pressed
// button's new state rather than toggle. That is why Volume, already off, has to stay off.
TEST_F (ControlPanelTest, DraggingAnActiveButtonPaintsItsStateInOneUndoStep)
{
    auto& p = panel();
    const auto from = p.unitControllers[1].get();

    // Re-arrange starts on, Reverse and Volume off; the drag carries "off" from Re-arrange...
    input.press (*from->activeButton, centreOf (*from->activeButton));
    // Passes Reverse, Density and Volume, then jumps back to the Sequencer controller. Pitch, slot
    // 5, is left out on purpose and serves as the control case.
    for (int i : { 2, 3, 4, 0 })
    {
        auto& target = *p.unitControllers[(size_t) i];
        // After a press, JUCE keeps sending drag events to the pressed component, so each target's
        // centre is converted into the coordinates of the button where the drag began.
        input.dragTo (*from->activeButton, from->activeButton->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat());
    }
    input.release (*from->activeButton, from->activeButton->getLocalPoint (p.unitControllers[0].get(), p.unitControllers[0]->getLocalBounds().getCentre()).toFloat());

    onMessageThread ([&]
                     {
        for (int t = 0; t < 6; ++t)
        {
            const auto& d = manager().dice.getTrack (t);
            EXPECT_FALSE (d.getUnit (OVUnitType::Rearrange).active);
            EXPECT_FALSE (d.getUnit (OVUnitType::Density).active);
            EXPECT_FALSE (d.getUnit (OVUnitType::Volume).active);
            // The pointer never crossed Pitch, so it must still have its default, whatever that
            // is. Index 4 of the default units is Pitch, one less than its controller slot.
            EXPECT_TRUE (d.getUnit (OVUnitType::Pitch).active == OVDiceTrackState::defaults().units[4].active);
        }
        EXPECT_FALSE (manager().dice.getState().sequencerDiceActive);
        // Checks the button's look as well as the model: Density's own button must have followed
        // the drag.
        EXPECT_FALSE (p.unitControllers[3]->activeButton->getToggleState());

        // A single undo has to bring back everything the sweep changed, on all tracks and in the
        // sequencer flag. One step per controller would restore just the last one.
        manager().actionManager.undo();

        for (int t = 0; t < 6; ++t)
        {
            const auto& d = manager().dice.getTrack (t);
            EXPECT_TRUE (d.getUnit (OVUnitType::Rearrange).active);
            EXPECT_TRUE (d.getUnit (OVUnitType::Density).active);
        }
        EXPECT_TRUE (manager().dice.getState().sequencerDiceActive); });
}

// A focused JUCE button treats Return as a click. The active buttons must not keep keyboard focus
// after a mouse click, or a later Return would flip them again.
TEST_F (ControlPanelTest, ReturnAfterClickingAnActiveButtonChangesNothing)
{
    auto& rearrange = *panel().unitControllers[1]->activeButton;
    auto& reverse = *panel().unitControllers[2]->activeButton;
    // Reads one flag of the first track on the message thread and brings it back through a
    // captured local. The argument 0 is an index here, not the "all tracks" selection.
    const auto activeOf = [this] (OVUnitType unit)
    {
        bool active = false;
        onMessageThread ([&]
                         { active = manager().dice.getTrack (0).getUnit (unit).active; });
        return active;
    };
    const auto reverseBefore = activeOf (OVUnitType::Reverse);

    input.click (rearrange, centreOf (rearrange));
    // Stops the test here if the click did not switch the unit off, because the check after the
    // key press would then prove nothing.
    ASSERT_FALSE (activeOf (OVUnitType::Rearrange));
    input.key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (activeOf (OVUnitType::Rearrange)) << "the key clicked the button";

    // The next click is a step of its own.
    input.click (reverse, centreOf (reverse));
    onMessageThread ([&]
                     {
        EXPECT_FALSE (rearrange.hasKeyboardFocus (false));
        // One undo must take back the Reverse click and leave Rearrange off. Had the two clicks
        // been merged into one step, Rearrange would come back on.
        manager().actionManager.undo(); });
    EXPECT_EQ (activeOf (OVUnitType::Reverse), reverseBefore);
    EXPECT_FALSE (activeOf (OVUnitType::Rearrange));
}

// Each row selects a unit and a track, puts the bar in fixed or variable mode, makes one gesture
// and checks the stored settings, including that other tracks are left alone where a single track
// is selected.
TEST_F (ControlPanelTest, UnitBarsEditTheDiceSettings)
{
    struct Row
    {
        const char* name;
        OVUnitType unit;
        // 0 for all tracks, otherwise 1 to 6; the checks below use the index, which is one lower.
        unsigned char track;
        // The mode set before the gesture. It decides which steppers can be used: the fixed
        // stepper with 0, the minimum and maximum steppers with 1.
        unsigned char option; // 0 FIXED, 1 VARIABLE
        std::function<void (ControlPanelTest&, OVUnitBar&)> gesture;
        std::function<void (OVManager&)> check;
    };

    // The parameter t is a zero-based index, so a row that selects track 2 looks at t = 1.
    const auto dt = [] (OVManager& m, int t, OVUnitType u) -> const OVDiceTrackState::Unit&
    { return m.dice.getTrack (t).getUnit (u); };

    // Typed values are adapted before they are stored. Density text is not the stored number, so
    // "6" becomes 4. A minimum of 5 above the maximum pulls the maximum up, giving 5 to 5 in the
    // global range and on every track. A Reverse maximum of 40 is held at 16. In the pitch row,
    // track 4 becomes -3 to 12 while the first track keeps -12 to 12.
    const Row rows[] = {
        { "fixed mode on one track", OVUnitType::Volume, 2, 1, [] (auto& f, auto& bar)
          { f.input.click (*bar.barSwitch, at (*bar.barSwitch, 0.25f)); },
          [dt] (OVManager& m)
          {
              EXPECT_TRUE (dt (m, 1, OVUnitType::Volume).fixedMode);
              EXPECT_FALSE (dt (m, 0, OVUnitType::Volume).fixedMode); } },
        { "fixed count by arrow", OVUnitType::Volume, 2, 0, [] (auto& f, auto& bar)
          { f.clickRightArrow (*bar.diceStepper->fixedStepper); },
          [dt] (OVManager& m)
          { EXPECT_EQ (dt (m, 1, OVUnitType::Volume).fixedValue, 91); } },
        { "density typed 6 stores 4", OVUnitType::Density, 0, 1, [] (auto& f, auto& bar)
          { f.typeInto (*bar.diceStepper->maxStepper, "6"); },
          [dt] (OVManager& m)
          {
              for (int t = 0; t < 6; ++t)
                  EXPECT_EQ (dt (m, t, OVUnitType::Density).range, juce::Range<int> (1, 4)) << t; } },
        { "pitch minimum on one track", OVUnitType::Pitch, 4, 1, [] (auto& f, auto& bar)
          { f.typeInto (*bar.diceStepper->minStepper, "-3"); },
          [dt] (OVManager& m)
          {
              EXPECT_EQ (dt (m, 3, OVUnitType::Pitch).range, juce::Range<int> (-3, 12));
              EXPECT_EQ (dt (m, 0, OVUnitType::Pitch).range, juce::Range<int> (-12, 12)); } },
        { "global minimum above the maximum", OVUnitType::Rearrange, 0, 1, [] (auto& f, auto& bar)
          { f.typeInto (*bar.diceStepper->minStepper, "5"); },
          [dt] (OVManager& m)
          {
              EXPECT_EQ (m.dice.getRange (OVUnitType::Rearrange), juce::Range<int> (5, 5));
              for (int t = 0; t < 6; ++t)
                  EXPECT_EQ (dt (m, t, OVUnitType::Rearrange).range, juce::Range<int> (5, 5)) << t; } },
        { "typed maximum held to the track's limits", OVUnitType::Reverse, 1, 1, [] (auto& f, auto& bar)
          { f.typeInto (*bar.diceStepper->maxStepper, "40"); },
          [dt] (OVManager& m)
          { EXPECT_EQ (dt (m, 0, OVUnitType::Reverse).range, juce::Range<int> (0, 16)); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Unit and track come first: the unit's bar must be the one showing to receive input, and
        // the mode set below applies to the selected track.
        selectUnit (row.unit);
        selectTrack (row.track);
        auto& bar = barOf<OVUnitBar> (panel(), row.unit);

        onMessageThread ([&]
                         { bar.barSwitch->setSelectedOption (row.option, true); });
        row.gesture (*this, bar);
        onMessageThread ([&]
                         { row.check (manager()); });
    }
}

// Checks that a typed slice amount reaches every track, and that the steppers' text differs from
// the stored number where a unit calls for it.
TEST_F (ControlPanelTest, DensitySliceAmountAndTextsPerUnit)
{
    selectUnit (OVUnitType::Density);
    auto& density = barOf<OVDensityBar> (panel(), OVUnitType::Density);
    typeInto (*density.sliceStepper, "9");
    onMessageThread ([&]
                     {
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ (manager().dice.getTrack (t).getState().sliceAmount, 9) << t;

        // Stored density 5 is shown as "8", so the text is not the plain number. Pitch puts a plus
        // sign before positive values, none before zero. The pitch stepper is read while Density
        // is the active unit, which works because its bar exists even when hidden.
        const auto& densityStepper = *density.diceStepper->fixedStepper;
        EXPECT_EQ (densityStepper.getTextForValue (5), "8");
        const auto& pitchStepper = *barOf<OVPitchBar> (panel(), OVUnitType::Pitch).diceStepper->fixedStepper;
        EXPECT_EQ (pitchStepper.getTextForValue (3), "+3");
        EXPECT_EQ (pitchStepper.getTextForValue (0), "0");
        EXPECT_EQ (pitchStepper.getTextForValue (-5), "-5"); });
}

// The shift must follow the pointer's distance from the press, not add up event by event, so
// returning to the start gives back exactly the first pattern.
TEST_F (ControlPanelTest, ShiftDragThereAndBackRestoresThePattern)
{
    auto& bar = barOf<OVSequenceBar> (panel(), OVUnitType::Sequencer);
    OVPattern::Cells original {};
    onMessageThread ([&]
                     {
        manager().sequencer.clearPattern();
        manager().sequencer.setPoly (true, false);
        manager().sequencer.setStep (0, 0, true);
        // The setter takes the track first and then the step, while pattern cells are read as
        // [step][track]. This is track 1 at step 3, stored in cell [3][1].
        manager().sequencer.setStep (1, 3, true);
        original = manager().sequencer.getPattern(); });

    const auto H = (float) bar.getHeight();
    // Halfway between the two arrows, so the press lands on the bar itself and not on a button.
    const juce::Point<float> start ((float) (bar.shiftLeftButton->getRight() + bar.shiftRightButton->getX()) / 2.0f, H / 2.0f);

    // One event over five half heights moves five steps, not one.
    input.press (bar, start);
    // Half a bar height is one step, so 2.6 heights are 5.2 half heights and shift by five.
    input.dragTo (bar, start + juce::Point<float> (2.6f * H, 0.0f));
    onMessageThread ([&]
                     {
        // Step 0 moves to 5 and step 3 to 8, each on its own track.
        EXPECT_NE (manager().sequencer.getPattern()[5][0], 0);
        EXPECT_NE (manager().sequencer.getPattern()[8][1], 0); });

    // 1.2 heights are 2.4 half heights, so the shift falls back from five steps to two before the
    // last move returns to zero.
    input.dragTo (bar, start + juce::Point<float> (1.2f * H, 0.0f));
    input.dragTo (bar, start);
    input.release (bar, start);
    onMessageThread ([&]
                     {
        EXPECT_EQ (manager().sequencer.getPattern(), original);

        // The arrows shift by one, each click its own step.
        bar.shiftRightButton->triggerClick(); });
    // triggerClick() only posts the click in JUCE, so the queue has to run before the pattern is
    // read.
    test::drainMessageQueue();
    onMessageThread ([&]
                     { EXPECT_NE (manager().sequencer.getPattern()[1][0], 0); });

    // A press on an arrow starts no drag.
    input.press (*bar.shiftLeftButton, centreOf (*bar.shiftLeftButton));
    // Press and release together are a full click on the left arrow, which takes back the right
    // arrow's shift. Without it the pattern could not equal the original at the end.
    input.release (*bar.shiftLeftButton, centreOf (*bar.shiftLeftButton));
    // This press is on the bar but close to its left edge instead of between the arrows, and
    // dragging from there must not shift anything.
    input.press (bar, at (bar, 0.01f));
    input.dragTo (bar, at (bar, 0.3f));
    input.release (bar, at (bar, 0.3f));
    onMessageThread ([&]
                     { EXPECT_EQ (manager().sequencer.getPattern(), original); });
}

TEST_F (ControlPanelTest, SequenceBarControlsWriteTheModel)
{
    auto& bar = barOf<OVSequenceBar> (panel(), OVUnitType::Sequencer);
    input.click (*bar.barSwitch, at (*bar.barSwitch, 0.2f));
    input.click (*bar.polySwitch, at (*bar.polySwitch, 0.75f));
    clickRightArrow (*bar.anchorStepper);
    typeInto (*bar.smoothStepper, "35");

    onMessageThread ([&]
                     {
        EXPECT_EQ (manager().dice.getState().sequenceMode, OVDiceSequenceMode::Subtle);
        EXPECT_TRUE (manager().sequencer.isPoly());
        EXPECT_EQ (manager().dice.getState().anchorTrack, 1);
        EXPECT_EQ (manager().sequencer.getSmooth(), 35);
        // The index counts from zero. Synchronous notification makes the box's handler run before
        // the call returns, so the model can be read on the next line.
        bar.quantizationBox->setSelectedItemIndex (5, juce::sendNotificationSync);
        EXPECT_EQ (manager().getPlayhead().quantization, OVQuantization::thirtySecond); });
}

// Looks for track colours in the painted stepper to prove that a drag rolls the numbers: the
// current one moves left and fades while its neighbour comes in from the right.
TEST_F (ControlPanelTest, AnchorStepperRollsItsTrackColouredNeighbours)
{
    auto& stepper = *barOf<OVSequenceBar> (panel(), OVUnitType::Sequencer).anchorStepper;

    // Pixels within a small distance of a colour, in the left or right half of the image.
    const auto count = [] (const juce::Image& image, juce::Colour colour, bool rightHalf)
    {
        int n = 0;

        // The halves share no column; with an odd width the middle one belongs to the right half.
        // A width of 25 gives columns 0 to 11 on the left and 12 to 24 on the right.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = rightHalf ? image.getWidth() / 2 : 0; x < (rightHalf ? image.getWidth() : image.getWidth() / 2); ++x)
                if (test::pixelIs (image, x, y, colour, 6))
                    ++n;

        return n;
    };
    const auto image = [&]
    {
        juce::Image shown;
        onMessageThread ([&]
                         { shown = test::paintToImage (stepper); });
        return shown;
    };
    // Predicts the colour of a number drawn at the given opacity on the panel background: 0 is the
    // plain background, 1 the full track colour.
    const auto colourOf = [] (int track, float alpha)
    { return OVColours::panel.interpolatedWith (OVTrackColours::of (track), alpha); };
    const auto middle = [&] (float dx)
    { return centreOf (stepper).translated (dx, 0.0f); };

    onMessageThread ([&]
                     { manager().dice.setAnchorTrack (2, true); });
    // The reference image: at rest the current value is drawn in its full track colour. The
    // disabled image is compared with it at the end.
    const auto atRest = image();
    EXPECT_GT (count (atRest, OVTrackColours::of (2), false) + count (atRest, OVTrackColours::of (2), true), 0);

    // A quarter of a value to the right: 2 slides left at three quarters, 3 comes in from the
    // right at a quarter of 0.3.
    const auto quarter = (float) stepper.getWidth() / 24.0f;
    input.press (stepper, middle (0.0f));
    input.dragTo (stepper, middle (quarter));
    // Has to be taken while the button is still held, in the middle of the roll.
    const auto rolling = image();
    // Saved at four times the size for looking at; nothing is asserted about it.
    test::saveLook (rolling.rescaled (rolling.getWidth() * 4, rolling.getHeight() * 4, juce::Graphics::lowResamplingQuality), "anchor_stepper_rolling");
    input.release (stepper, middle (quarter));

    // A quarter of a value is not enough to move on, so the stepper must still hold 2 after the
    // release.
    onMessageThread ([&]
                     { EXPECT_EQ (stepper.value, 2); });
    EXPECT_EQ (count (rolling, OVTrackColours::of (2), false) + count (rolling, OVTrackColours::of (2), true), 0) << "the current value is dimmed by the roll";
    EXPECT_GT (count (rolling, colourOf (2, 0.75f), false), 0);
    EXPECT_EQ (count (rolling, colourOf (2, 0.75f), true), 0);
    // The neighbour is fainter than its share of the roll: 0.25 * 0.3 = 0.075 of the track colour,
    // which is what the right half is searched for.
    EXPECT_GT (count (rolling, colourOf (3, 0.25f * 0.3f), true), 0);

    // Disabled, it draws as it does enabled.
    onMessageThread ([&]
                     { stepper.setEnabled (false); });
    const auto disabled = image();
    onMessageThread ([&]
                     { stepper.setEnabled (true); });
    EXPECT_EQ (count (disabled, OVTrackColours::of (2), false) + count (disabled, OVTrackColours::of (2), true),
               count (atRest, OVTrackColours::of (2), false) + count (atRest, OVTrackColours::of (2), true));
}

// The setters are called from a plain thread, and the panel is expected to catch up through queued
// messages instead of being touched from that thread.
TEST_F (ControlPanelTest, ChangesFromOtherThreadsShowAfterTheMessageLoop)
{
    std::thread other ([this]
                       {
        auto& m = manager();
        m.dice.setLockMode (true);
        m.dice.setDiceMode (OVDiceMode::Remix, true);
        m.dice.setSequenceMode (OVDiceSequenceMode::Normal);
        m.dice.setAnchorTrack (4, true);
        m.sequencer.setSmooth (64);
        m.getPlayhead().setPerformMode (true);
        // Selects the track with index 1, so the panel should show the values set on getTrack (1)
        // below.
        m.setActiveTrack (2);
        m.setActiveUnit (OVUnitType::Pitch);
        m.dice.getTrack (1).setFixedMode (OVUnitType::Pitch, true);
        m.dice.getTrack (1).setDiceActive (OVUnitType::Volume, true);
        m.dice.getTrack (1).setInfinityCounter (9, true);
        m.sequencer.getTrack (1).setPitchMode (OVPitchMode (2));
        m.sequencer.getTrack (1).getPitchUnit().setPitchScale (7, false);
        // A different scale on a track that is not selected; the scale box must show 7 and not
        // this 9.
        m.sequencer.getTrack (4).getPitchUnit().setPitchScale (9, false); });
    other.join();
    // join() only guarantees that the model has changed. The panel's updates are still queued
    // until the message loop has run.
    test::drainMessageQueue();

    onMessageThread ([&]
                     {
        auto& p = panel();
        const auto& sequence = barOf<OVSequenceBar> (p, OVUnitType::Sequencer);
        const auto& pitch = barOf<OVPitchBar> (p, OVUnitType::Pitch);
        EXPECT_TRUE (p.lockButton->getToggleState());
        EXPECT_EQ (p.diceModeSwitch->selected, 1);
        EXPECT_EQ (p.modeSwitch->selected, 1);
        EXPECT_EQ (sequence.barSwitch->selected, 1);
        EXPECT_EQ (sequence.anchorStepper->value, 4);
        EXPECT_EQ (sequence.smoothStepper->value, 64);
        EXPECT_TRUE (pitch.isVisible());
        // Option 0 is the fixed mode set on the selected track, which is also why the fixed
        // stepper must be visible.
        EXPECT_EQ (pitch.barSwitch->selected, 0);
        EXPECT_TRUE (pitch.diceStepper->fixedStepper->isVisible());
        EXPECT_EQ (pitch.pitchModeSwitch->selected, 2);
        EXPECT_EQ (pitch.scaleBox->getSelectedId(), 7);
        EXPECT_TRUE (p.unitControllers[4]->activeButton->getToggleState());
        // With Pitch active this stepper shows the selected track's counter, here 9, and not the
        // sequencer's.
        EXPECT_EQ (p.infinityStepper->value, 9); });
}

TEST_F (ControlPanelTest, PitchBarAppliesScaleAndModeToTheSelectedTracks)
{
    selectUnit (OVUnitType::Pitch);
    auto& bar = barOf<OVPitchBar> (panel(), OVUnitType::Pitch);
    // The middle of a switch with modes 0, 1 and 2, so mode 1 is expected on all tracks.
    input.click (*bar.pitchModeSwitch, at (*bar.pitchModeSwitch, 0.5f));
    onMessageThread ([&]
                     {
        // The item ids are the scale numbers themselves, so id 12 must be stored as scale 12.
        bar.scaleBox->setSelectedId (12, juce::sendNotificationSync);

        for (int t = 0; t < 6; ++t)
        {
            EXPECT_EQ (manager().sequencer.getTrack (t).getState().pitchMode, 1) << t;
            EXPECT_EQ (manager().sequencer.getTrack (t).getState().scale, 12) << t;
        } });

    // Lets the updates caused by the change come back to the panel; they must not move the box
    // away from the chosen scale.
    test::drainMessageQueue();
    onMessageThread ([&]
                     { EXPECT_EQ (bar.scaleBox->getSelectedId(), 12); });
}

TEST_F (ControlPanelTest, MappingTargetsFollowTheActiveUnit)
{
    // Collects the ids the panel offers for mapping at this moment, and checks on the way that
    // each target's area lies inside the panel. A set drops repeated ids.
    const auto idsOf = [this]
    {
        std::set<int> ids;
        onMessageThread ([&]
                         {
            for (const auto& target : panel().getMappingTargets())
            {
                ids.insert (target.parameterId);
                EXPECT_TRUE (panel().getLocalBounds().contains (target.area)) << target.parameterId;
            } });
        return ids;
    };

    auto ids = idsOf();
    for (int id : { 0, 1, 2, 9, 20, 23, 24, 25, 31, 120, 122 })
        EXPECT_TRUE (ids.count (id)) << id;
    for (int id : { 43, 570, 87 })
        EXPECT_FALSE (ids.count (id)) << id;

    // The targets have to change with the unit: 87 and 570 were absent before and must now be
    // there, while 23, 24 and 25 must be gone.
    selectUnit (OVUnitType::Density);
    ids = idsOf();
    for (int id : { 83, 84, 85, 86, 87, 570, 571 })
        EXPECT_TRUE (ids.count (id)) << id;
    for (int id : { 23, 24, 25, 127 })
        EXPECT_FALSE (ids.count (id)) << id;

    // The dispatch flashes triggers through the editor, also those of hidden bars.
    std::unique_ptr<OVEditor> editor;
    onMessageThread ([&]
                     { editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded())); });
    for (int id : { 0, 7, 9, 20, 41, 121, 28, 29, 129 })
        EXPECT_NE (editor->getMappingButton ((unsigned short) id), nullptr) << id;
    // Being a mapping target does not imply having a button: 31 was among the panel's targets
    // above, yet the editor must return null for it.
    for (int id : { 3, 31, 1100 })
        EXPECT_EQ (editor->getMappingButton ((unsigned short) id), nullptr) << id;
    // Destroys the editor on the message thread and before its processor. Left to the unique_ptr,
    // it would be destroyed by the test body instead.
    onMessageThread ([&]
                     { editor.reset(); });
}

TEST_F (ControlPanelTest, DiceClickBlinksTheActiveControllersOnly)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Either sign counts as a blink, a visible image or a running animation on it, since one can
    // hold without the other.
    const auto blinking = [&] (int i)
    {
        auto& image = panel().unitControllers[(size_t) i]->blinkImage;
        return image.isVisible() || animator.isAnimating (&image);
    };

    input.click (*panel().diceButton, centreOf (*panel().diceButton));

    // Density dices by default and blinks 120 ms later; Reverse does not dice.
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return blinking (3); }));
    onMessageThread ([&]
                     {
        // Looked at after Density's blink was seen, so the dice click has certainly taken effect
        // by then.
        EXPECT_FALSE (blinking (2));
        // A normal dice click must leave an undo step; the momentary button in the next test must
        // not.
        EXPECT_TRUE (manager().actionManager.isEdited()); });
}

TEST_F (ControlPanelTest, MomentaryDiceRestoresOnReleaseWithoutAnUndoStep)
{
    OVPattern::Cells before {};
    onMessageThread ([&]
                     {
        // Gives the pattern some content, so that restoring it differs from just clearing it.
        manager().sequencer.setStep (2, 4, true);
        before = manager().sequencer.getPattern(); });

    auto& momentary = *panel().momentaryButton;
    input.press (momentary, centreOf (momentary));
    // While the momentary button is held, the dice button must look pressed too, and go back to
    // normal on release.
    onMessageThread ([&]
                     { EXPECT_EQ (panel().diceButton->getState(), juce::Button::buttonDown); });
    input.release (momentary, centreOf (momentary));

    onMessageThread ([&]
                     {
        EXPECT_EQ (manager().sequencer.getPattern(), before);
        EXPECT_EQ (panel().diceButton->getState(), juce::Button::buttonNormal);
        // Neither the dice nor its restoration may leave an undo step. This also relies on the
        // setStep call above not being recorded as one.
        EXPECT_FALSE (manager().actionManager.isEdited()); });
}

TEST_F (ControlPanelTest, LooksInPlaybackAndPerformanceMode)
{
    onMessageThread ([&]
                     {
        test::saveLook (test::paintToImage (panel()), "control_panel_playback");
        manager().getPlayhead().setPerformMode (true);
        manager().setActiveUnit (OVUnitType::Pitch);
        manager().setActiveTrack (3); });
    test::drainMessageQueue();
    // Waits longer than the 150 ms fade between bars, so the picture shows the Pitch bar after the
    // change.
    juce::Thread::sleep (300);
    onMessageThread ([&]
                     {
        const auto image = test::paintToImage (panel());
        test::saveLook (image, "control_panel_performance");
        // A point in the dice button, which covers x 551 to 649 and y 12 to 110; in performance
        // mode it must be close to the accent colour.
        EXPECT_TRUE (test::pixelIs (image, 600, 60, OVColours::accent, 40)); });

    std::unique_ptr<OVEditor> editor;
    onMessageThread ([&]
                     {
        editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));
        test::renderEditorSizes (*editor, manager(), "control_panel_editor");
        editor.reset(); });
}

TEST_F (ControlPanelTest, SwitchingBackDuringTheFadeKeepsTheBarShown)
{
    // Shown means visible and fully opaque, so a bar stuck halfway through a fade does not count.
    const auto shown = [this] (OVUnitType unit)
    {
        bool visible = false;
        onMessageThread ([&]
                         {
            const auto& bar = *panel().unitBars[(size_t) ((int) unit + 1)];
            visible = bar.isVisible() && bar.getAlpha() == 1.0f; });
        return visible;
    };

    // Sequencer, Density and back within the 150 ms fade, then past its end.
    onMessageThread ([&]
                     {
        // Both changes are made in a single call on the message thread, so the way back begins
        // before the first fade can have ended.
        manager().setActiveUnit (OVUnitType::Density);
        manager().setActiveUnit (OVUnitType::Sequencer); });
    juce::Thread::sleep (400);
    test::drainMessageQueue();

    EXPECT_TRUE (shown (OVUnitType::Sequencer));
    EXPECT_FALSE (shown (OVUnitType::Density));
    // Nothing may still be animating; otherwise the visibility checked above could change again.
    onMessageThread ([&]
                     { EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating()); });
}

TEST_F (ControlPanelTest, ChoosingAUnitClosesTheMixerAndExportOverlays)
{
    std::unique_ptr<OVEditor> editor;
    OVControlPanel* editorPanel = nullptr;
    onMessageThread ([&]
                     {
        editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));
        // Searches the editor's direct children for its own panel. The panel in the fixture's
        // window is a separate object that does not belong to this editor.
        for (auto* child : editor->getChildren())
            if (auto* found = dynamic_cast<OVControlPanel*> (child))
                editorPanel = found; });
    ASSERT_NE (editorPanel, nullptr);

    // Mixer and export go through the same steps in turn. On the second pass the first unit is
    // already chosen, so closing the overlay cannot depend on the unit really changing.
    for (auto* button : std::initializer_list<juce::Button*> { editorPanel->mixerButton.get(), editorPanel->exportButton.get() })
    {
        onMessageThread ([&]
                         { button->triggerClick(); });
        test::drainMessageQueue();
        onMessageThread ([&]
                         {
            EXPECT_NE (editor->getOverlay(), OVEditor::Overlay::None);
            auto& unitSwitch = *editorPanel->unitSwitch;
            const auto now = juce::Time::getCurrentTime();
            // The event is built by hand because the fixture's input is bound to the other window.
            // Position (1, 1) lies in the first segment of the switch.
            unitSwitch.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 1.0f, 1.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                    &unitSwitch, &unitSwitch, now, { 1.0f, 1.0f }, now, 1, false)); });
        test::drainMessageQueue();
        onMessageThread ([&]
                         {
            // The button has to pop out along with the overlay, or it would claim that the overlay
            // is still open.
            EXPECT_FALSE (button->getToggleState());
            EXPECT_EQ (editor->getOverlay(), OVEditor::Overlay::None); });
    }

    onMessageThread ([&]
                     { editor.reset(); });
}

// Draws the ball alone, the ball with the icon, and the icon alone, then uses the third as a mask
// to count how many icon pixels differ clearly from the ball.
TEST (DiceBalls, OnIconsStandOutFromTheAccentBall)
{
    struct Case
    {
        const char* icon;
        // Taken off each of the four sides: 35% of a ball 24 high removes 8.4 per side and leaves
        // an icon area 7.2 wide.
        float insetPercent; // of the ball's height, on every side
    };

    // The dice-mode switch's selected options and the held momentary button.
    const Case cases[] = {
        { "dice_mode_normal_on", 37.0f },
        { "dice_mode_remix_on", 35.0f },
        { "momentary_on", 35.0f },
    };

    test::runOnMessageThread ([&]
                              {
        for (const auto& c : cases)
        {
            for (const int side : { 24, 48 })
            {
                const juce::Rectangle<float> area (0.0f, 0.0f, (float) side, (float) side);
                const auto iconArea = area.reduced ((float) side * c.insetPercent / 100.0f);
                auto* icon = getIcon (c.icon);
                ASSERT_NE (icon, nullptr) << c.icon;

                // All three start fully transparent, so alpha in the icon-only image tells where
                // the icon itself was drawn.
                juce::Image ball (juce::Image::ARGB, side, side, true), shown (juce::Image::ARGB, side, side, true), alone (juce::Image::ARGB, side, side, true);
                {
                    // The inner scopes end each Graphics before any pixel of its image is read.
                    juce::Graphics g (ball);
                    OVDiceButtonLAF::drawDiceBall (g, area, OVColours::accent);
                }
                {
                    juce::Graphics g (shown);
                    OVDiceButtonLAF::drawDiceBall (g, area, OVColours::accent);
                    icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
                }
                {
                    juce::Graphics g (alone);
                    icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
                }

                // Of the pixels the icon covers, most must look unlike the ball beneath them.
                int covered = 0, standOut = 0;

                for (int y = 0; y < side; ++y)
                {
                    for (int x = 0; x < side; ++x)
                    {
                        // Skips pixels that are less than about half covered, such as soft edges,
                        // where the ball shows through by nature.
                        if (alone.getPixelAt (x, y).getAlpha() < 128)
                            continue;

                        ++covered;
                        const auto a = ball.getPixelAt (x, y), b = shown.getPixelAt (x, y);
                        // The largest difference of the three channels, so a clear change in one
                        // of them is enough. The channel bytes are promoted to int, so the
                        // subtraction can go negative before abs().
                        const auto difference = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));

                        if (difference >= 48)
                            ++standOut;
                    }
                }

                // Needed because an icon that draws nothing would pass the next check with 0 >= 0.
                EXPECT_GT (covered, 0) << c.icon << " at " << side;
                // Three quarters without division: with 40 covered pixels, at least 30 must stand
                // out.
                EXPECT_GE (standOut * 4, covered * 3) << c.icon << " at " << side << ": " << standOut << " of " << covered << " icon pixels stand out";
            }
        } });
}
