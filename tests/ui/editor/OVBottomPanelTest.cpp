/*
 * Plays the bottom panel's keyboard and buttons with simulated mouse input and checks the
 * sequencer's cue and solo flags, the snapshot slots and painted pixels. The fixture builds the
 * panel on the manager of a plug-in processor and makes the input from the finished panel.
 * Gestures start on the test's thread, while state is mostly read and changed inside lambdas run
 * on the message thread. Keys 0 to 11 cue, keys 12 to 23 solo, and the snapshot slots follow one
 * per key from firstSnapshotKey. Several tests walk a table whose rows build on one another, so
 * the order of those rows matters.
 */
#include "OVBottomPanel.h"
#include "OVProcessor.h"
#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
/** A bottom panel of the default editor size on the desktop, on a plug-in processor. */
class BottomPanel : public testing::Test
{
protected:
    void SetUp() override
    {
        test::runOnMessageThread ([this]
                                  {
            panel = std::make_unique<OVBottomPanel> (manager());
            panel->setSize (1064, 107); });
        // Made last, because it needs the panel to exist and have its size.
        input = std::make_unique<test::DesktopInput> (*panel);
    }

    void TearDown() override
    {
        // Goes before the panel it was made from. The processor, whose manager the panel uses,
        // outlives both as a member declared ahead of them.
        input.reset();
        test::runOnMessageThread ([this]
                                  { panel.reset(); });
    }

    OVManager& manager() { return processor->getManager(); }
    OVPerformanceKeyboard& keyboard() { return *panel->keyboard; }

    /** A spot on key at the black keys' height, so that a drag between two spots passes every
        key between them, black and white. */
    juce::Point<float> spotOn (int key)
    {
        // The spot is in the keyboard's own coordinates, at the key's centre and 40 percent of the
        // way down: a keyboard 100 high gives y = 40.
        juce::Point<float> spot;
        test::runOnMessageThread ([&]
                                  { spot = { keyboard().getRectangleForKey (key).getCentreX(), (float) keyboard().getHeight() * 0.4f }; });
        return spot;
    }

    /** A synthetic press with modifiers, through the keyboard's own handlers. */
    void pressWith (int key, juce::ModifierKeys mods)
    {
        // Taken before the lambda below, since spotOn makes its own trip to the message thread.
        const auto at = spotOn (key);
        test::runOnMessageThread ([&]
                                  {
            auto& k = keyboard();
            const auto time = juce::Time::getCurrentTime();
            // The event reports a single click without a drag, and its press position and time
            // equal its own, so the handlers see a fresh press. The modifiers travel inside the
            // event and do not depend on the real keyboard or mouse.
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &k, &k, time, at, time, 1, false);
            k.mouseDown (e);
            // The release at the same spot completes the gesture, so no key stays down for the
            // next one.
            k.mouseUp (e.withNewPosition (at)); });
    }

    // Runs fn on the message thread and hands its result back by value. The result type must be
    // default-constructible, because the variable exists before the lambda fills it.
    template <typename Fn>
    auto read (Fn&& fn)
    {
        decltype (fn()) value {};
        test::runOnMessageThread ([&]
                                  { value = fn(); });
        return value;
    }

    // Returns a reference into the action manager, so the tests read it inside the message thread.
    // The cast limits s to 0 to 255.
    const OVActionManager::State& slot (int s) { return manager().actionManager.getSnapshot ((unsigned char) s); }

    // Declared before the panel and the input, so it is destroyed after them.
    test::MessageThreadOwned<OVProcessor> processor;
    std::unique_ptr<OVBottomPanel> panel;
    std::unique_ptr<test::DesktopInput> input;
};

// Slots follow the keys one by one, black keys included, so neighbouring slots are neighbouring
// keys.
constexpr int snapshotKey (int slot)
{
    return OVPerformanceManager::firstSnapshotKey + slot;
}
} // namespace

TEST_F (BottomPanel, CueAndSoloKeysPlayWhileHeldAndFollowTheDrag)
{
    auto& seq = manager().sequencer;
    // Writes two characters for each of seven entries, cue then solo, with entry 0 standing for
    // all tracks. Track n therefore has its cue at position 2n and its solo at 2n + 1:
    // "--c-----------" means that track 1 is cued and nothing else.
    const auto cues = [&]
    {
        return read ([&]
                     {
            juce::String flags;

            for (int i = 0; i < 7; ++i)
                flags << (seq.getCue (i) ? "c" : "-") << (seq.getSolo (i) ? "s" : "-");

            return flags; });
    };

    // The keys of the first two octaves: C D E F G A B = all, tracks 1 to 6.
    input->press (keyboard(), spotOn (2));
    EXPECT_EQ (cues(), "--c-----------") << "D cues track 1 while held";
    input->dragTo (keyboard(), spotOn (4));
    EXPECT_EQ (cues(), "----c---------") << "the held key moves with the drag";
    // Key 16 is 12 + 4, the E of the second octave. It solos track 2, so the "s" stands at
    // position 5, and the cue from key 4 has to be gone.
    input->dragTo (keyboard(), spotOn (16));
    EXPECT_EQ (cues(), "-----s--------") << "across octaves too";
    input->release (keyboard(), spotOn (16));
    EXPECT_EQ (cues(), "--------------");

    // Above a black key of the left half the white key below answers; black keys never sound.
    const auto overBlack = read ([&]
                                 {
        // Key 1 is C sharp. A point at 80 percent of its width lies above D, key 2, so track 1 is
        // expected, just as if D itself were pressed.
        const auto r = keyboard().getRectangleForKey (1);
        return juce::Point<float> (r.getX() + r.getWidth() * 0.8f, r.getY() + r.getHeight() * 0.5f); });
    input->press (keyboard(), overBlack);
    EXPECT_EQ (cues(), "--c-----------");
    input->release (keyboard(), overBlack);

    // Hold keeps a released key on until it is pressed again or the hold goes.
    input->click (*panel->holdCueButton, { 10.0f, 10.0f });
    ASSERT_TRUE (read ([&]
                       { return manager().performanceManager.getHoldCue(); }));
    // Key 6 is F sharp, so the white key under its centre answers: F, which is track 3, with its
    // cue at position 6.
    input->click (keyboard(), spotOn (6));
    EXPECT_EQ (cues(), "------c-------");
    // Switching the hold off has to drop the held cue without another press of the key.
    input->click (*panel->holdCueButton, { 10.0f, 10.0f });
    EXPECT_EQ (cues(), "--------------");

    // The mask 0xffff asks about all sixteen MIDI channels at once.
    EXPECT_FALSE (read ([&]
                        { return manager().performanceManager.getKeyboardState().isNoteOnForChannels (0xffff, 6); }))
        << "no key is left down in the key state";
}

TEST_F (BottomPanel, SnapshotKeysStoreRecallAndOverwrite)
{
    auto& perform = manager().performanceManager;

    // An empty key stores; a stored one recalls while held.
    input->click (keyboard(), spotOn (snapshotKey (0)));
    // A click on an empty key marks the slot as both stored and made by the user, and makes it the
    // current snapshot.
    test::runOnMessageThread ([&]
                              {
        EXPECT_TRUE (slot (0).valid);
        EXPECT_TRUE (slot (0).user);
        EXPECT_EQ (manager().actionManager.getCurrentSnapshot(), 0); });

    // The same gesture on the now stored key recalls instead. The recall lasts as long as the
    // press, and -1 stands for no key.
    input->press (keyboard(), spotOn (snapshotKey (0)));
    EXPECT_EQ (read ([&]
                     { return perform.getCurrentSnapshotKey(); }),
               0);
    input->release (keyboard(), spotOn (snapshotKey (0)));
    EXPECT_EQ (read ([&]
                     { return perform.getCurrentSnapshotKey(); }),
               -1);

    // Dragging a recalled key moves the recall to stored keys and passes over empty ones.
    test::runOnMessageThread ([&]
                              { manager().actionManager.generateSnapshot (3); });
    input->press (keyboard(), spotOn (snapshotKey (0)));
    // Slot 3 has just been filled while slot 2 is still empty, so the recall stays on slot 0 here
    // and moves only at the next drag.
    input->dragTo (keyboard(), spotOn (snapshotKey (2)));
    EXPECT_EQ (read ([&]
                     { return perform.getCurrentSnapshotKey(); }),
               0)
        << "an empty key does not take the recall";
    input->dragTo (keyboard(), spotOn (snapshotKey (3)));
    EXPECT_EQ (read ([&]
                     { return perform.getCurrentSnapshotKey(); }),
               3);
    input->release (keyboard(), spotOn (snapshotKey (3)));
    // Dragging a recall over an empty key must not store into it, unlike a press that starts
    // there.
    EXPECT_FALSE (read ([&]
                        { return slot (2).valid; }));

    // Shift, ctrl or the right button overwrite a stored slot with a user snapshot.
    for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::rightButtonModifier })
    {
        // Generating again resets the user flag, so each modifier starts from a slot that is
        // stored but not the user's. The assertion below confirms that before the press.
        test::runOnMessageThread ([&]
                                  { manager().actionManager.generateSnapshot (3); });
        ASSERT_FALSE (read ([&]
                            { return slot (3).user; }));
        pressWith (snapshotKey (3), juce::ModifierKeys (mods));
        EXPECT_TRUE (read ([&]
                           { return slot (3).user; }))
            << mods;
        EXPECT_EQ (read ([&]
                         { return perform.getCurrentSnapshotKey(); }),
                   -1)
            << "an overwrite recalls nothing";
    }
}

TEST_F (BottomPanel, LockAndClearPaintTheFirstKeysResultAcrossADrag)
{
    auto& actions = manager().actionManager;
    // Shows one flag of slots 0 to 5 as a string, "x" for set. It takes a plain function pointer,
    // which works because the two lambdas below capture nothing.
    const auto pattern = [&] (bool (*flag) (const OVActionManager::State&))
    {
        return read ([&]
                     {
            juce::String s;

            for (int i = 0; i < 6; ++i)
                s << (flag (actions.getSnapshot ((unsigned char) i)) ? "x" : "-");

            return s; });
    };
    const auto locked = [] (const OVActionManager::State& st)
    { return st.lock; };
    const auto stored = [] (const OVActionManager::State& st)
    { return st.valid; };

    test::runOnMessageThread ([&]
                              {
        // Slots 3 and 5 stay empty, giving the stored pattern "xxx-x-" that the table starts from.
        for (unsigned char s : { 0, 1, 2, 4 })
            actions.saveSnapshot (s); });

    // A null actionButton leaves the action of the row before it switched on, since clicking the
    // same button again would turn it off.
    struct Row
    {
        const char* gesture;
        juce::Button* actionButton;
        int from, to;
        const char* lockedAfter;
        const char* storedAfter;
    };

    // The first key decides the new state and the drag paints it on the others. In row four slot 1
    // is unlocked, so the drag locks 1 to 5, and slot 3, locked already, stays locked instead of
    // toggling. In row five slot 0 is stored, so 0 to 2 are emptied and lose their locks. In the
    // last row slot 0 is empty, so the same action stores it.
    const Row rows[] = {
        { "lock a stored key", panel->lockButton.get(), 0, 0, "x-----", "xxx-x-" },
        { "unlock it and drag the new state on", nullptr, 0, 2, "------", "xxx-x-" },
        { "lock an empty key", nullptr, 3, 3, "---x--", "xxx-x-" },
        { "lock across stored and empty", nullptr, 1, 5, "-xxxxx", "xxx-x-" },
        { "clear a run, locks and all", panel->clearButton.get(), 0, 2, "---xxx", "----x-" },
        { "clear on an empty key stores", nullptr, 0, 0, "---xxx", "x---x-" },
    };

    for (const auto& row : rows)
    {
        if (row.actionButton != nullptr)
            input->click (*row.actionButton, { 5.0f, 5.0f });

        // Four steps for each key of distance keep the drag from jumping over a key: from slot 1
        // to slot 5 that makes 16. A press and release on one key has distance 0 and is raised to
        // one step.
        input->drag (keyboard(), spotOn (snapshotKey (row.from)), spotOn (snapshotKey (row.to)), juce::jmax (1, std::abs (row.to - row.from) * 4));
        EXPECT_EQ (pattern (locked), row.lockedAfter) << row.gesture;
        EXPECT_EQ (pattern (stored), row.storedAfter) << row.gesture;
    }
}

TEST_F (BottomPanel, MoveDragsASnapshotOntoAnotherKey)
{
    auto& actions = manager().actionManager;
    test::runOnMessageThread ([&]
                              {
        actions.saveSnapshot (0);
        // The target is locked while still empty, so the lock belongs to the slot and not to the
        // snapshot that lands there.
        actions.setSnapshotLocked (6, true); });

    input->click (*panel->moveButton, { 5.0f, 5.0f });
    input->drag (keyboard(), spotOn (snapshotKey (0)), spotOn (snapshotKey (6)), 12);
    // Drains the queue before looking, so that a drop handled through a posted message has landed
    // too.
    test::drainMessageQueue();

    test::runOnMessageThread ([&]
                              {
        EXPECT_FALSE (actions.getSnapshot (0).valid);
        EXPECT_TRUE (actions.getSnapshot (6).valid);
        EXPECT_TRUE (actions.getSnapshot (6).lock) << "the target keeps its lock";
        EXPECT_EQ (actions.getCurrentSnapshot(), 6) << "the current snapshot follows"; });

    // Dropped on its own key or outside the snapshot keys, nothing changes.
    for (const auto target : { snapshotKey (6), 10 })
    {
        // Key 10 lies in the cue octave. Slot 6 is the source both times, so it would be the one
        // to lose its content if such a drop counted as a move.
        input->drag (keyboard(), spotOn (snapshotKey (6)), spotOn (target), 12);
        test::drainMessageQueue();
        EXPECT_TRUE (read ([&]
                           { return actions.getSnapshot (6).valid; }))
            << target;
    }
}

TEST_F (BottomPanel, ButtonsSwitchThePerformanceSettingsAndFollowThem)
{
    auto& perform = manager().performanceManager;
    auto& seq = manager().sequencer;
    auto& p = *panel;

    // Each row gives the full expected state after its click, not just the changed part, so a
    // button that also switches something else fails its row.
    struct Row
    {
        const char* gesture;
        juce::Button* button;
        OVSnapshotAction action;
        bool fx, holdCue, holdSolo, holdSnapshot, quant;
    };

    // The settings add up from row to row. The three snapshot actions exclude one another:
    // choosing one replaces the last, and clicking the active one returns to none. The holds, FX
    // and Q leave each other alone.
    const Row rows[] = {
        { "MOVE", p.moveButton.get(), OVSnapshotAction::move, true, false, false, false, false },
        { "LOCK over MOVE", p.lockButton.get(), OVSnapshotAction::lock, true, false, false, false, false },
        { "CLEAR over LOCK", p.clearButton.get(), OVSnapshotAction::clear, true, false, false, false, false },
        { "CLEAR off", p.clearButton.get(), OVSnapshotAction::none, true, false, false, false, false },
        { "FX", p.fxButton.get(), OVSnapshotAction::none, false, false, false, false, false },
        { "cue HOLD", p.holdCueButton.get(), OVSnapshotAction::none, false, true, false, false, false },
        { "solo HOLD", p.holdSoloButton.get(), OVSnapshotAction::none, false, true, true, false, false },
        { "snapshot HOLD", p.holdSnapshotButton.get(), OVSnapshotAction::none, false, true, true, true, false },
        { "Q", p.quantButton.get(), OVSnapshotAction::none, false, true, true, true, true },
    };

    // The table expects FX to be on until its own button is clicked, so the starting state is
    // checked first.
    ASSERT_TRUE (read ([&]
                       { return seq.getCueModeFx(); }));

    for (const auto& row : rows)
    {
        input->click (*row.button, { 5.0f, 5.0f });
        test::runOnMessageThread ([&]
                                  {
            EXPECT_EQ (perform.getSnapshotAction(), row.action) << row.gesture;
            EXPECT_EQ (p.moveButton->getToggleState(), row.action == OVSnapshotAction::move) << row.gesture;
            EXPECT_EQ (p.lockButton->getToggleState(), row.action == OVSnapshotAction::lock) << row.gesture;
            EXPECT_EQ (p.clearButton->getToggleState(), row.action == OVSnapshotAction::clear) << row.gesture;
            EXPECT_EQ (seq.getCueModeFx(), row.fx) << row.gesture;
            // The caption is the same in both modes, so the toggle state has to tell them apart.
            EXPECT_EQ (p.fxButton->getButtonText(), "FX OFF");
            EXPECT_EQ (perform.getHoldCue(), row.holdCue) << row.gesture;
            EXPECT_EQ (perform.getHoldSolo(), row.holdSolo) << row.gesture;
            EXPECT_EQ (perform.getHoldSnapshot(), row.holdSnapshot) << row.gesture;
            EXPECT_EQ (perform.getQuantMode(), row.quant) << row.gesture; });
    }

    // Changes made elsewhere (MIDI, a loaded state) show without calling the model again.
    test::runOnMessageThread ([&]
                              {
        // Setters and checks share one lambda, with no return to the message loop in between. The
        // buttons therefore have to follow before each setter returns; an update posted for later
        // would fail here.
        perform.setQuantMode (false);
        perform.setHoldCue (false);
        perform.setSnapshotAction (OVSnapshotAction::lock);
        seq.setCueModeFx (true);
        EXPECT_FALSE (p.quantButton->getToggleState());
        EXPECT_FALSE (p.holdCueButton->getToggleState());
        EXPECT_TRUE (p.lockButton->getToggleState());
        EXPECT_TRUE (p.fxButton->getToggleState()); });

    // GENERATE fills every unlocked slot; CLEAR ALL empties them.
    test::runOnMessageThread ([&]
                              { manager().actionManager.setSnapshotLocked (5, true); });
    // Slot 5 is empty and locked, so GENERATE has to pass it by and it is the one slot left empty.
    input->click (*p.generateButton, { 5.0f, 5.0f });
    test::runOnMessageThread ([&]
                              {
        for (int s = 0; s < OVActionManager::numSnapshots; ++s)
            EXPECT_EQ (slot (s).valid, s != 5) << s; });
    input->click (*p.clearAllButton, { 5.0f, 5.0f });
    test::runOnMessageThread ([&]
                              {
        for (int s = 0; s < OVActionManager::numSnapshots; ++s)
            EXPECT_FALSE (slot (s).valid) << s; });
}

TEST_F (BottomPanel, MappingTargetsNameTheButtonsThatShowThem)
{
    test::runOnMessageThread ([&]
                              {
        const auto targets = panel->getMappingTargets();
        ASSERT_EQ (targets.size(), 7u);

        for (const auto& t : targets)
        {
            // The check goes the full way round: the id of each target leads to a button, and that
            // button's bounds are the area the target gave.
            auto* button = panel->getControlForParameter (t.parameterId);
            ASSERT_NE (button, nullptr) << t.parameterId;
            EXPECT_EQ (button->getBounds(), t.area) << t.parameterId;
            EXPECT_FALSE (t.area.isEmpty()) << t.parameterId;
        }

        EXPECT_EQ (panel->getControlForParameter (2020), panel->generateButton.get());
        // An id that belongs to none of the panel's buttons gives null.
        EXPECT_EQ (panel->getControlForParameter (2011), nullptr);

        // The snapshot zone's buttons sit left to right, Q a square at the right end.
        const auto& p = *panel;
        // Checked at the default size, before the resizing below. Each right edge must equal the
        // next left edge, so the seven buttons have neither gaps nor overlaps.
        const juce::Button* order[] = { p.generateButton.get(), p.moveButton.get(), p.lockButton.get(), p.clearButton.get(), p.clearAllButton.get(), p.holdSnapshotButton.get(), p.quantButton.get() };

        for (size_t i = 1; i < std::size (order); ++i)
            EXPECT_EQ (order[i - 1]->getRight(), order[i]->getX()) << i;

        EXPECT_EQ (p.quantButton->getWidth(), p.quantButton->getHeight());

        // Narrow panels take GENERATE's width first.
        panel->setSize (150, 107);
        // At 150 wide GENERATE is already down to nothing while the snapshot HOLD still has some
        // width.
        EXPECT_EQ (p.generateButton->getWidth(), 0);
        EXPECT_GT (p.holdSnapshotButton->getWidth(), 0);
        // A panel without any size still has to lay itself out without failing.
        panel->setSize (0, 0); });
}

TEST_F (BottomPanel, LooksWithStoredLockedAndPendingKeys)
{
    auto& actions = manager().actionManager;
    auto& perform = manager().performanceManager;

    test::runOnMessageThread ([&]
                              {
        // Puts the different kinds of key into one picture: slots 0 and 5 from the user, 1 and 2
        // generated, 2 locked with content, 9 locked while empty.
        actions.saveSnapshot (0);
        actions.generateSnapshot (1);
        actions.generateSnapshot (2);
        actions.saveSnapshot (5);
        actions.setSnapshotLocked (2, true);
        actions.setSnapshotLocked (9, true);
        manager().sequencer.setCue (2, true);
        manager().sequencer.setSolo (4, true);
        // Presses wait only when quantising is on and the playhead runs, so both have to be set
        // before the keys are pressed.
        perform.setQuantMode (true);
        manager().getPlayhead().setSync (false, false);
        manager().getPlayhead().setPlaying (true, false, false); });

    // Quantised while playing: the presses wait for the next step.
    perform.pressKey (snapshotKey (5));
    // Key 5 is the F of the cue octave, so a cue press waits beside the snapshot press.
    perform.pressKey (5);

    // The stores blink for ten animator ticks; the picture shows the keys after that.
    juce::Thread::sleep (600);
    // Ten ticks of 20 ms take 200 ms, so 600 ms leaves room for late timers. What is still queued
    // then runs before the picture is taken.
    test::drainMessageQueue();

    test::runOnMessageThread ([&]
                              {
        // The two fives mean different things: the first is a slot number, the second a key
        // number.
        EXPECT_EQ (perform.getPendingSnapshot(), 5);
        EXPECT_TRUE (perform.hasPendingPress (5));

        const auto image = test::paintToImage (*panel);
        test::saveLook (image, "bottom_panel");

        // A user slot's bar is green, a generated one's red; an empty key has none.
        const auto barY = [&] (int key)
        {
            // The spot lies two pixels above the key's bottom edge. The rectangle is in keyboard
            // coordinates and is used unchanged in the panel's picture, which relies on the
            // keyboard starting at the panel's top left corner.
            const auto r = keyboard().getRectangleForKey (key);
            return juce::Point<int> ((int) r.getCentreX(), (int) (r.getBottom() - 2.0f));
        };
        const auto user = barY (snapshotKey (0));
        const auto generated = barY (snapshotKey (1));
        const auto empty = barY (snapshotKey (4));
        EXPECT_TRUE (test::pixelIs (image, user.x, user.y, juce::Colour (0xFFACC867)));
        EXPECT_TRUE (test::pixelIs (image, generated.x, generated.y, juce::Colour (0xFFE33161)));
        EXPECT_TRUE (test::pixelIs (image, empty.x, empty.y, juce::Colour (0xFF3F424E)));

        panel->setSize (433, 43);
        test::saveLook (test::paintToImage (*panel), "bottom_panel_small");
        panel->setSize (1834, 185);
        test::saveLook (test::paintToImage (*panel), "bottom_panel_largest");

        // The presses came from pressKey and have no mouse release to end them, so they are ended
        // here before the playhead stops.
        perform.allKeysOff();
        manager().getPlayhead().setPlaying (false, false, false); });
}

TEST_F (BottomPanel, TheSoloOctavesAllKeyLightsWhilePlayingWithNothingCuedOrSoloed)
{
    auto& playhead = manager().getPlayhead();
    const auto allKeyColour = [&]
    {
        return read ([&]
                     {
            // Key 12 is the C of the solo octave, the key that stands for all tracks.
            const auto r = keyboard().getRectangleForKey (12);
            return test::paintToImage (*panel).getPixelAt ((int) r.getCentreX(), (int) (r.getHeight() * 0.5f)); });
    };
    const juce::Colour accent (0xFFE33161), base (0xFF3F424E);

    struct Row
    {
        const char* state;
        std::function<void()> set;
        juce::Colour expected;
    };

    // Each state builds on the one before, and playback goes on from the second row. The last row
    // first takes the solo back, so perform mode alone accounts for the unlit key.
    const Row rows[] = {
        { "stopped", [] {}, base },
        { "playing", [&]
          {
              playhead.setSync (false, false);
              playhead.setPlaying (true, false, false);
          },
          accent },
        { "a track soloed", [&]
          { manager().sequencer.setSolo (3, true); },
          base },
        { "nothing soloed, perform mode", [&]
          {
              manager().sequencer.setSolo (3, false);
              playhead.setPerformMode (true);
          },
          base },
    };

    for (const auto& row : rows)
    {
        test::runOnMessageThread (row.set);
        EXPECT_EQ (allKeyColour().getARGB(), row.expected.getARGB()) << row.state;
    }

    // Stops playback before the panel is taken down.
    test::runOnMessageThread ([&]
                              { playhead.setPlaying (false, false, false); });
}

TEST_F (BottomPanel, GeneratedSlotsBlinkOnceAndSettle)
{
    const auto brightnessOf = [&] (int slot)
    {
        return read ([&]
                     {
            // Sixty percent down is clear of the coloured bar at the key's bottom edge. Filling a
            // slot therefore changes this pixel only while the key blinks, and it can return to
            // the value it had when empty.
            const auto r = keyboard().getRectangleForKey (snapshotKey (slot));
            return test::paintToImage (*panel).getPixelAt ((int) r.getCentreX(), (int) (r.getHeight() * 0.6f)).getPerceivedBrightness(); });
    };

    test::runOnMessageThread ([&]
                              { manager().actionManager.setSnapshotLocked (2, true); });
    // Measured while slot 0 is still empty and at rest, as the base line for the comparisons
    // below.
    const auto settled = brightnessOf (0);

    input->click (*panel->generateButton, { 5.0f, 5.0f });
    // Read straight after the click, because the blink starts to fade at once and a pause here
    // could find the key settled.
    EXPECT_GT (brightnessOf (0), settled + 0.01f) << "a regenerated slot blinks";
    // Slot 2 is compared with the value taken from slot 0, which works because both keys rest in
    // the same colour and the lock does not alter this pixel.
    EXPECT_FLOAT_EQ (brightnessOf (2), settled) << "a locked slot is not regenerated";

    // Ten animator ticks of 20 ms fade it out.
    EXPECT_TRUE (test::waitUntil ([&]
                                  {
        // Each poll paints the panel afresh. The tolerance is a tenth of the rise demanded above,
        // so a key still visibly blinking does not pass as settled.
        const auto r = keyboard().getRectangleForKey (snapshotKey (0));
        return std::abs (test::paintToImage (*panel).getPixelAt ((int) r.getCentreX(), (int) (r.getHeight() * 0.6f)).getPerceivedBrightness() - settled) < 0.001f; }));
}
