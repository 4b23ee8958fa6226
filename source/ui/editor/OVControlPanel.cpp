/*
 * Builds and lays out the main controls: a top row of global buttons around the dice, a column of
 * controls per unit, and a bottom strip where the bar of the active unit shows. Clicks write to
 * the manager, dice, playhead or sequencer, and the listener callbacks copy the model's state back
 * to the controls without triggering them again. The infinity button and stepper are shared: they
 * act on the global dice while the Sequencer unit is active and on the selected tracks otherwise,
 * so each path that reads or writes them checks the active unit first. Controllers and bars are
 * both indexed by unit + 1, with the Sequencer at 0.
 */
#include "OVControlPanel.h"

#include "OVConstants.h"
#include "OVDensityBar.h"
#include "OVIcons.h"
#include "OVPercent.h"
#include "OVPitchBar.h"
#include "OVSelectedTracks.h"
#include "OVSequenceBar.h"

namespace
{
std::unique_ptr<OVTextButton> makeTextButton (const juce::String& text)
{
    auto button = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
    button->drawBackground = true;
    button->onInset = 8.0f;
    button->setButtonText (text);
    button->setClickingTogglesState (true);
    return button;
}

// Squares the right corners so that the button joins the control laid out directly to its right,
// such as LOCK and its reset button.
void roundLeftOnly (OVButton& button)
{
    button.roundTopRight = button.roundBottomRight = false;
}

/** The next width pixels from one end of the row, at most what the row has left. */
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& row, int width)
{
    // The row is cut in place, so the order of the calls is the order on screen. Asking a row of
    // 30 for 50 gives 30 and empties it; a negative width gives an empty area.
    return row.removeFromLeft (juce::jmax (0, juce::jmin (width, row.getWidth())));
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& row, int width)
{
    return row.removeFromRight (juce::jmax (0, juce::jmin (width, row.getWidth())));
}
} // namespace

// Each control starts from the model's current value, set without a notification so that building
// the panel changes nothing in the model. Children added later lie in front, which is why each
// shadow is added before the control it belongs to. The listeners come last, when everything their
// callbacks touch exists.
OVControlPanel::OVControlPanel (OVManager& m)
    : manager (m)
    , playhead (m.getPlayhead())
    , sequencer (m.sequencer)
    , dice (m.dice)
    , activeUnit (m.getActiveUnit())
    , modeSwitch (std::make_unique<OVSwitch> (juce::StringArray { "PERFORMANCE", "PLAYBACK" },
                                              std::vector<std::pair<juce::Drawable*, juce::Drawable*>> { { getIcon ("mode_playback_off"), getIcon ("mode_playback_on") },
                                                                                                         { getIcon ("mode_performance_off"), getIcon ("mode_performance_on") } }))
    , mixerButton (OVDrawableButton::makeIconButton ("mixer", true))
    , lockButton (makeTextButton ("LOCK"))
    , lockResetButton (OVDrawableButton::makeIconButton ("reset", false))
    , unitSwitch (std::make_unique<OVUnitSwitch> (m))
    , diceModeSwitch (std::make_unique<OVDiceModeSwitch>())
    , diceShadow (std::make_unique<OVShadow> (juce::Colours::transparentBlack))
    , diceButton (OVDrawableButton::makeIconButton ({}, false))
    , momentaryShadow (std::make_unique<OVShadow> (juce::Colours::transparentBlack))
    , momentaryButton (OVDrawableButton::makeIconButton ("momentary", false))
    , disintegrationButton (OVDrawableButton::makeIconButton ("disintegration", true))
    , disintegrationStepper (std::make_unique<OVDynamicStepper> (actionSteps))
    , infinityButton (OVDrawableButton::makeIconButton ("infinity", true))
    , infinityStepper (std::make_unique<OVDynamicStepper> (actionSteps))
    , exportButton (makeTextButton ("EXPORT"))
    , resetAllButton (OVDrawableButton::makeIconButton ("reset", false))
{
    setOpaque (true);
    // One object is handed to both steppers here and to the unit bars, so these two callbacks
    // serve them together. That is why the steppers' own onValueChange handlers open no action.
    actionSteps.onStartAction = [this]
    { manager.actionManager.startAction(); };
    actionSteps.onEndAction = [this]
    { manager.actionManager.endAction(); };

    modeSwitch->setSelectedOption (playhead.performMode ? 1 : 0, false);
    modeSwitch->onChange = [this] (unsigned char option)
    {
        // Keys are released while the old mode still applies, before the playhead switches over.
        manager.performanceManager.allKeysOff();
        playhead.setPerformMode (option != 0);
    };
    addAndMakeVisible (*modeSwitch);

    mixerButton->label = "MIXER";
    mixerButton->drawBackground = true;
    mixerButton->onInset = 8.0f;
    addAndMakeVisible (*mixerButton);

    roundLeftOnly (*lockButton);
    lockButton->setToggleState (dice.getLockMode(), juce::dontSendNotification);
    lockButton->onClick = [this]
    { dice.setLockMode (lockButton->getToggleState()); };
    addAndMakeVisible (*lockButton);

    lockResetButton->drawBackground = true;
    lockResetButton->roundTopLeft = lockResetButton->roundBottomLeft = false;
    lockResetButton->imageOffsetX = -5;
    lockResetButton->onClick = [this]
    { clearLocks(); };
    addAndMakeVisible (*lockResetButton);

    // These three slots get their special bars before the loop, which fills only the empty ones
    // with a plain OVUnitBar. barOf() relies on these types being at exactly these indices.
    unitBars[0] = std::make_unique<OVSequenceBar> (manager, actionSteps);
    unitBars[3] = std::make_unique<OVDensityBar> (manager, actionSteps);
    unitBars[5] = std::make_unique<OVPitchBar> (manager, actionSteps);

    for (int i = 0; i < (int) unitControllers.size(); ++i)
    {
        // Index 0 becomes unit -1, the Sequencer; index 3 becomes 2 and index 5 becomes 4.
        const auto unit = (OVUnitType) (i - 1);
        auto& controller = unitControllers[(size_t) i];
        controller = std::make_unique<OVUnitController> (manager, unit);
        // Lets the user press one active button and drag over other columns to give them the same
        // state.
        controller->activeButton->onMouseDrag = [this, i] (const juce::MouseEvent& e)
        { copyDiceActive (i, e); };
        addAndMakeVisible (*controller);

        auto& bar = unitBars[(size_t) i];

        if (bar == nullptr)
            bar = std::make_unique<OVUnitBar> (manager, actionSteps, unit);

        // Added hidden. The bars share one area, and only the active unit's bar is shown below.
        addChildComponent (*bar);
    }

    unitBars[(size_t) ((int) activeUnit + 1)]->setVisible (true);

    unitSwitch->onChange = [this]
    {
        // The editor closes the overlay when its button clicks off.
        for (auto* button : std::initializer_list<juce::Button*> { mixerButton.get(), exportButton.get() })
            if (button->getToggleState())
                button->triggerClick();
    };
    addAndMakeVisible (*unitSwitch);

    for (auto& shadow : diceModeShadows)
    {
        shadow = std::make_unique<OVShadow> (juce::Colours::transparentBlack);
        addAndMakeVisible (*shadow);
    }

    diceModeSwitch->setSelectedOption ((unsigned char) dice.getState().diceMode, false);
    diceModeSwitch->onChange = [this] (unsigned char option)
    {
        manager.actionManager.startAction();
        dice.setDiceMode ((OVDiceMode) option, false);
        manager.actionManager.endAction();
    };
    addAndMakeVisible (*diceModeSwitch);

    addAndMakeVisible (*diceShadow);
    diceButton->setLookAndFeel (&diceButtonLookAndFeel);
    // The roll happens on the click and forms one action, while the blink below already starts
    // when the button goes down.
    diceButton->onClick = [this]
    {
        manager.actionManager.startAction();
        manager.rollDice (false);
        manager.actionManager.endAction();
    };
    // Also runs when the momentary button is pressed, because that button passes its state on to
    // this one.
    diceButton->onStateChange = [this]
    {
        if (diceButton->getState() == juce::Button::buttonDown)
            blinkCascade();
    };
    addAndMakeVisible (*diceButton);

    addAndMakeVisible (*momentaryShadow);
    momentaryButton->imagePadding = 35;
    momentaryButton->setLookAndFeel (&diceButtonLookAndFeel);
    // Rolls on press and ends the roll on release, so the result lasts as long as the button is
    // held. No action is opened here, unlike for the dice button.
    momentaryButton->onMouseDown = [this]
    { manager.rollDice (true); };
    momentaryButton->onMouseUp = [this]
    { manager.endMomentaryDice(); };
    // Makes the dice ball look pressed along with this button and starts the blink cascade.
    // setState() sends no click, so the dice button's own roll doesn't run.
    momentaryButton->onStateChange = [this]
    { diceButton->setState (momentaryButton->getState()); };
    addAndMakeVisible (*momentaryButton);

    for (auto* button : { disintegrationButton.get(), infinityButton.get() })
    {
        button->drawBackground = true;
        button->onInset = 8.0f;
        button->imagePadding = 0;
        roundLeftOnly (*button);
    }

    const auto& state = dice.getState();
    disintegrationButton->setToggleState (state.disintegration, juce::dontSendNotification);
    disintegrationButton->onClick = [this]
    {
        manager.actionManager.startAction();
        dice.setDisintegration (disintegrationButton->getToggleState());
        manager.actionManager.endAction();
    };
    addAndMakeVisible (*disintegrationButton);

    disintegrationStepper->value = state.disintegrationCounter;
    disintegrationStepper->onValueChange = [this] (int v)
    { dice.setDisintegrationCounter ((unsigned char) v); };
    // A countdown shows only while its setting is on and the playhead runs. This one is shown as
    // stored, whereas the infinity countdown is shown plus one.
    disintegrationStepper->showCounter (state.disintegration && playhead.playing, juce::String ((int) dice.disintegrationCountdown.load()));
    addAndMakeVisible (*disintegrationStepper);

    infinityButton->onClick = [this]
    { setInfinity(); };
    addAndMakeVisible (*infinityButton);

    infinityStepper->onValueChange = [this] (int v)
    { setInfinityCounter (v); };
    addAndMakeVisible (*infinityStepper);
    // Sets the infinity button's state and the stepper's value from the active unit, so it needs
    // both controls to exist.
    refreshInfinity (false);

    addAndMakeVisible (*exportButton);

    resetAllButton->imagePadding = 36;
    resetAllButton->onClick = [this]
    {
        manager.actionManager.startAction();
        manager.resetAll();
        manager.actionManager.endAction();
    };
    addAndMakeVisible (*resetAllButton);

    // The safe pointer turns a call that arrives after the panel is gone into a no-op. The
    // destructor also clears the callback.
    sequencer.onCycle = [safe = juce::Component::SafePointer<OVControlPanel> (this)]
    {
        if (safe != nullptr)
            safe->showCountdowns();
    };

    manager.addListener (this);
    playhead.addListener (this);
    dice.addListener (this);

    for (int t = 0; t < OVDice::numTracks; ++t)
        dice.getTrack (t).addListener (this);
}

// Detaches from the model first so that no callback reaches a half-destroyed panel, then stops the
// animations and drops the look and feel.
OVControlPanel::~OVControlPanel()
{
    for (int t = 0; t < OVDice::numTracks; ++t)
        dice.getTrack (t).removeListener (this);

    dice.removeListener (this);
    playhead.removeListener (this);
    manager.removeListener (this);
    sequencer.onCycle = nullptr;

    // activeUnitChanged() may have left a fade running. Passing false stops it where it is instead
    // of jumping to its end.
    for (auto& bar : unitBars)
        juce::Desktop::getInstance().getAnimator().cancelAnimation (bar.get(), false);

    // JUCE asserts if a look and feel is destroyed while a component still uses it, so both
    // buttons let go of it first.
    diceButton->setLookAndFeel (nullptr);
    momentaryButton->setLookAndFeel (nullptr);
}

// Clears the sequencer's locked steps as a whole, then the locks of each diced unit on the
// selected tracks only, all inside one action.
void OVControlPanel::clearLocks()
{
    manager.actionManager.startAction();
    sequencer.clearLockedSteps();
    OVSelectedTracks::forEach (manager, [this] (int t)
                               {
                                   for (int u = 0; u < numDicedUnits; ++u)
                                       sequencer.getTrack (t).getDiceUnit ((OVUnitType) u).clearLocks (true); });
    manager.actionManager.endAction();
}

// Blinks the columns that a roll concerns, one after another. The Sequencer's column goes at once
// if its dice is active; the others follow only in Regular mode, and only where at least one track
// has that unit active.
void OVControlPanel::blinkCascade()
{
    const auto& state = dice.getState();

    if (state.sequencerDiceActive)
        unitControllers[0]->blink();

    if (state.diceMode != OVDiceMode::Regular)
        return;

    for (int u = 0; u < numDicedUnits; ++u)
    {
        auto activeSomewhere = false;

        for (int t = 0; t < OVDice::numTracks; ++t)
            activeSomewhere = activeSomewhere || dice.getTrack (t).getUnit ((OVUnitType) u).active;

        if (! activeSomewhere)
            continue;

        // The delay depends on the unit's index, not on how many columns blink. With units 0 and 2
        // active the blinks come after 40 and 120 ms, and the skipped unit leaves a gap. The safe
        // pointer covers a panel closed before the timer fires.
        juce::Timer::callAfterDelay ((u + 1) * 40, [safe = juce::Component::SafePointer<OVControlPanel> (this), u]
                                     {
                                         if (safe != nullptr)
                                             safe->unitControllers[(size_t) u + 1]->blink(); });
    }
}

// Runs on the click and sends the button's current state to the global dice or to each selected
// track. The surrounding action groups the edits of several tracks.
void OVControlPanel::setInfinity()
{
    const auto on = infinityButton->getToggleState();
    manager.actionManager.startAction();

    if (manager.getActiveUnit() == OVUnitType::Sequencer)
        dice.setInfinity (on);
    else
        OVSelectedTracks::editDice (manager, [on] (OVDiceTrack& d)
                                    { d.setInfinity (on); });

    manager.actionManager.endAction();
}

void OVControlPanel::setInfinityCounter (int counter)
{
    // Limited before it is narrowed to a byte: 300 becomes 16, where the bare cast would wrap it
    // to 44, and 0 becomes 1.
    const auto value = (unsigned char) juce::jlimit (1, 16, counter);

    if (manager.getActiveUnit() == OVUnitType::Sequencer)
        dice.setInfinityCounter (value, false);
    else
        OVSelectedTracks::editDice (manager, [value] (OVDiceTrack& d)
                                    { d.setInfinityCounter (value, false); });
}

// Handles each drag event of an active button. It copies the source column's state instead of
// toggling, so repeated events over the same column give the same result.
void OVControlPanel::copyDiceActive (int from, const juce::MouseEvent& e)
{
    const auto on = unitControllers[(size_t) from]->activeButton->getToggleState();
    // The event is relative to the button being dragged, while the controllers' bounds are
    // relative to this panel.
    const auto position = e.getEventRelativeTo (this).getPosition();

    for (int j = 0; j < (int) unitControllers.size(); ++j)
    {
        if (j == from || ! unitControllers[(size_t) j]->getBounds().contains (position))
            continue;

        // The Sequencer's active flag belongs to the global dice; the other units keep one per
        // track, so the change goes to the selected tracks.
        if (j == 0)
            dice.setSequencerDiceActive (on, true);
        else
            OVSelectedTracks::editDice (manager, [on, unit = (OVUnitType) (j - 1)] (OVDiceTrack& d)
                                        { d.setDiceActive (unit, on); });
    }
}

// Loads the shared infinity controls from whichever dice they now stand for: the global one, or
// the track that OVSelectedTracks picks to be shown.
void OVControlPanel::refreshInfinity (bool onUnitChange)
{
    if (manager.getActiveUnit() == OVUnitType::Sequencer)
    {
        const auto& state = dice.getState();
        infinityButton->setToggleState (state.infinity, juce::dontSendNotification);
        infinityStepper->value = state.infinityCounter;
        infinityStepper->repaint();
        // The countdown is displayed plus one, so a stored 0 reads as 1.
        infinityStepper->showCounter (state.infinity && playhead.playing, juce::String (dice.infinityCountdown.load() + 1));
        return;
    }

    const auto& d = dice.getTrack (OVSelectedTracks::shown (manager));
    const auto& state = d.getState();
    infinityButton->setToggleState (state.infinity, juce::dontSendNotification);
    infinityStepper->value = state.infinityCounter;
    infinityStepper->repaint();

    // Track 0 means that no single track is active. A unit change then hides the countdown, while
    // the button and the stepper's value still show the chosen track.
    const auto single = ! onUnitChange || manager.getActiveTrack() != 0;
    infinityStepper->showCounter (state.infinity && playhead.playing && single, juce::String (d.infinityCountdown.load() + 1));
}

// Called by the sequencer's cycle callback to refresh the numbers. It only ever turns counters on;
// hiding them is left to playingChanged() and to the callbacks for settings and tracks.
void OVControlPanel::showCountdowns()
{
    if (dice.getState().disintegration)
        disintegrationStepper->showCounter (true, juce::String ((int) dice.disintegrationCountdown.load()));

    if (manager.getActiveUnit() == OVUnitType::Sequencer)
    {
        if (dice.getState().infinity)
            infinityStepper->showCounter (true, juce::String (dice.infinityCountdown.load() + 1));

        return;
    }

    const auto active = manager.getActiveTrack();

    if (active == 0)
        return;

    // Active tracks count from 1 and the dice tracks from 0, so active track 3 reads getTrack (2).
    const auto& d = dice.getTrack (active - 1);

    if (d.getState().infinity)
        infinityStepper->showCounter (true, juce::String (d.infinityCountdown.load() + 1));
}

// Takes an index from 0, so activeTrackChanged() subtracts one before calling.
void OVControlPanel::showInfinityOfTrack (int track)
{
    const auto& d = dice.getTrack (track);
    infinityButton->setToggleState (d.getState().infinity, juce::dontSendNotification);
    infinityStepper->value = d.getState().infinityCounter;
    infinityStepper->repaint();
    infinityStepper->showCounter (d.getState().infinity && playhead.playing, juce::String (d.infinityCountdown.load() + 1));
}

// True when a change on this track belongs on the shared controls: a track unit is active and the
// track is among the selected ones.
bool OVControlPanel::tracksFollowInfinity (int track) const noexcept
{
    return manager.getActiveUnit() != OVUnitType::Sequencer && OVSelectedTracks::contains (manager, track);
}

// Swaps the bar in the bottom strip. The activeUnit member still names the bar on screen, while
// the manager supplies the unit for the infinity controls; those are refreshed even if the unit is
// the same.
void OVControlPanel::activeUnitChanged (OVUnitType unit)
{
    refreshInfinity (true);

    if (unit == activeUnit)
        return;

    // A fade still running from a quick switch away would hide this bar when it ends.
    auto* newBar = unitBars[(size_t) ((int) unit + 1)].get();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (newBar, false);
    // The new bar goes behind the old one, which fades out on top and uncovers it. Alpha is reset
    // because an earlier fade leaves a bar at 0, and it would then be visible but transparent.
    newBar->toBack();
    newBar->setAlpha (1.0f);
    newBar->setVisible (true);

    auto* oldBar = unitBars[(size_t) ((int) activeUnit + 1)].get();

    if (oldBar->isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent (oldBar, oldBar->getBounds(), 0.0f, 150, true, 1.0, 1.0);
    else
        oldBar->setVisible (false);

    // Stored last, because the lookup of the old bar above still needs the previous value.
    activeUnit = unit;
}

// Nothing to do for the Sequencer, whose infinity setting is global. With no single active track
// the countdown is hidden, but the button and value stay as they are.
void OVControlPanel::activeTrackChanged (unsigned char track)
{
    if (manager.getActiveUnit() == OVUnitType::Sequencer)
        return;

    if (track == 0)
    {
        infinityStepper->showCounter (false, {});
        return;
    }

    showInfinityOfTrack (track - 1);
}

void OVControlPanel::performModeChanged (bool on)
{
    // The false keeps onChange from running; otherwise a mode change from the model would release
    // the keys and set the mode a second time.
    modeSwitch->setSelectedOption (on ? 1 : 0, false);
}

// Only stopping is handled. After a start the numbers appear with the next cycle or the next
// change of a setting.
void OVControlPanel::playingChanged (bool playing)
{
    if (playing)
        return;

    disintegrationStepper->showCounter (false, {});
    infinityStepper->showCounter (false, {});
}

void OVControlPanel::diceModeChanged (OVDiceMode mode)
{
    diceModeSwitch->setSelectedOption ((unsigned char) mode, false);
}

void OVControlPanel::lockModeChanged (bool on)
{
    lockButton->setToggleState (on, juce::dontSendNotification);
}

// The global dice's callback, ignored while the controls stand for tracks. The overload with a
// track number covers the opposite case.
void OVControlPanel::infinityChanged (bool on)
{
    if (manager.getActiveUnit() != OVUnitType::Sequencer)
        return;

    infinityButton->setToggleState (on, juce::dontSendNotification);
    infinityStepper->showCounter (on && playhead.playing, juce::String (dice.infinityCountdown.load() + 1));
}

void OVControlPanel::infinityCounterChanged (unsigned char counter)
{
    if (manager.getActiveUnit() != OVUnitType::Sequencer)
        return;

    infinityStepper->value = counter;
    infinityStepper->repaint();
}

void OVControlPanel::disintegrationChanged (bool on)
{
    disintegrationButton->setToggleState (on, juce::dontSendNotification);
    disintegrationStepper->showCounter (on && playhead.playing, juce::String ((int) dice.disintegrationCountdown.load()));
}

void OVControlPanel::disintegrationCounterChanged (unsigned char counter)
{
    disintegrationStepper->value = counter;
    disintegrationStepper->repaint();

    // The running countdown may have been clamped to the new counter.
    if (dice.getState().disintegration && playhead.playing)
        disintegrationStepper->showCounter (true, juce::String ((int) dice.disintegrationCountdown.load()));
}

// Any selected track can update the controls, so when several change in a row the last one
// determines what is shown.
void OVControlPanel::infinityChanged (unsigned char track, bool on)
{
    if (! tracksFollowInfinity (track))
        return;

    infinityButton->setToggleState (on, juce::dontSendNotification);
    infinityStepper->showCounter (on && playhead.playing, juce::String (dice.getTrack (track).infinityCountdown.load() + 1));
}

void OVControlPanel::infinityCounterChanged (unsigned char track, unsigned char counter)
{
    if (! tracksFollowInfinity (track))
        return;

    infinityStepper->value = counter;
    infinityStepper->repaint();
}

// Sizes are percentages of the panel, cut off at what is left so that no width or height turns
// negative. At 1000 by 200 the top part is 98 high, the bottom strip 48 and the unit columns
// between them get 54. paint() repeats the 49 and 24 percent and must change together with them.
void OVControlPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    const auto topH = juce::jmin (H, percentOf (H, 49.0f));
    const auto lowerH = H - topH;
    const auto mX = percentOf (W, 1.7f);
    const auto innerW = W - 2 * mX;

    const auto e = percentOf (H, 5.0f);
    const auto diceSide = juce::jmax (0, topH - 2 * e);
    // Centres the ball: at 1000 by 200, mX is 17, innerW 966 and e 10, so x is (966 - 98) / 2 + 10
    // + 17 = 461. With a side of 78 the centre falls on 500.
    diceButton->setBounds ((innerW - topH) / 2 + e + mX, e, diceSide, diceSide);

    const auto shadowGrowX = percentOf (W, 0.5f);
    const auto dice = diceButton->getBounds();
    diceShadow->setBounds (dice.expanded (shadowGrowX, e));
    // The shadow area is relative to the shadow component, which is larger than the ball, so the
    // ball's bounds are moved by the shadow's own position.
    diceShadow->setShadowArea (dice.translated (-diceShadow->getX(), -diceShadow->getY()).reduced (percentOf (dice.getHeight(), 7.5f), percentOf (H, 2.0f)), 50.0f);

    const auto bandY = percentOf (H, 14.5f);
    const auto bandH = juce::jmax (0, topH - 2 * bandY);
    const auto gap12 = percentOf (W, 1.2f);

    // Placed leftwards from the dice. In the same example the right edge is 449 and the width 2 *
    // 40 + 24 = 104, so the switch starts at 345.
    const auto switchRight = dice.getX() - gap12;
    const auto switchW = juce::jmax (0, juce::jmin (switchRight - mX, 2 * bandH + percentOf (W, 2.4f)));
    diceModeSwitch->setBounds (switchRight - switchW, bandY, switchW, bandH);

    const auto grow8 = percentOf (H, 8.0f);
    const auto sw = diceModeSwitch->getBounds();
    const auto half = percentOf (sw.getWidth(), 50.0f);
    const auto side = juce::jmin (half, bandH);
    const auto ballInset = percentOf (sw.getHeight(), 7.5f);
    const juce::Rectangle<int> halves[] = { sw.withWidth (half), sw.withTrimmedLeft (half) };

    for (size_t i = 0; i < diceModeShadows.size(); ++i)
    {
        auto& shadow = *diceModeShadows[i];
        shadow.setBounds ((i == 0 ? sw : halves[1]).expanded (shadowGrowX, grow8));
        const auto& h = halves[i];
        // Each ball sits at the right end of its half, as a square if there is room. Halves of 52
        // and a band of 40 put the balls at x = 357 and 409.
        const juce::Rectangle<int> ball (h.getRight() - juce::jmin (side, h.getWidth()), h.getY(), juce::jmin (side, h.getWidth()), h.getHeight());
        shadow.setShadowArea (ball.translated (-shadow.getX(), -shadow.getY()).reduced (ballInset, 0), 50.0f);
    }

    const auto momentaryX = dice.getRight() + gap12;
    momentaryButton->setBounds (momentaryX, bandY, juce::jmax (0, juce::jmin (bandH, W - mX - momentaryX)), bandH);
    const auto mb = momentaryButton->getBounds();
    momentaryShadow->setBounds (mb.expanded (shadowGrowX, grow8));
    momentaryShadow->setShadowArea (mb.translated (-momentaryShadow->getX(), -momentaryShadow->getY()).reduced (percentOf (mb.getHeight(), 7.5f), 0), 50.0f);

    const auto r = percentOf (H, 2.8f);
    // The row spans the full inner width, dice included, and is filled from both ends. At a width
    // of 1000 the left group ends near 319, before the switch at 345, and the right group starts
    // near 643, past the momentary button's end at 591.
    juce::Rectangle<int> row (mX, bandY + r, juce::jmax (0, innerW), juce::jmax (0, bandH - 2 * r));
    const auto gap14 = percentOf (W, 1.4f);
    const auto modeW = percentOf (W, 9.7f);
    modeSwitch->setBounds (takeLeft (row, modeW));
    takeLeft (row, gap14);
    mixerButton->setBounds (takeLeft (row, percentOf (W, 9.0f)));
    takeLeft (row, gap14);
    lockButton->setBounds (takeLeft (row, percentOf (modeSwitch->getWidth(), 60.0f)));
    lockResetButton->setBounds (takeLeft (row, percentOf (modeSwitch->getWidth(), 30.0f)));

    // Taken from the right, so the order is reversed: EXPORT is outermost, and each stepper is
    // taken before the button that stands to its left.
    exportButton->setBounds (takeRight (row, percentOf (W, 7.0f)));
    takeRight (row, gap14);
    infinityStepper->setBounds (takeRight (row, percentOf (W, 7.1f)));
    infinityButton->setBounds (takeRight (row, percentOf (W, 5.0f)));
    takeRight (row, gap14);
    disintegrationStepper->setBounds (takeRight (row, percentOf (W, 7.1f)));
    disintegrationButton->setBounds (takeRight (row, percentOf (W, 5.0f)));

    const auto stripH = juce::jmin (lowerH, percentOf (H, 24.0f));
    const auto middleH = lowerH - stripH;
    const auto barX = percentOf (W, 0.7f);
    const auto barY = percentOf (W, 0.4f);

    // The bars get the same bounds, hidden ones included, so switching units needs no new layout.
    for (auto& bar : unitBars)
        bar->setBounds (barX, topH + middleH + barY, juce::jmax (0, W - 2 * barX), juce::jmax (0, stripH - 2 * barY));

    const auto n = OVConstants::unitNames.size();
    // Rounded down to whole pixels; the reset button takes the rest. At a width of 1000 with n =
    // 6, a column is 968 / 6 = 161, the row 966, and 34 remain.
    const auto colW = (int) ((float) (W - percentOf (W, 3.2f)) / (float) n);
    const auto rowW = juce::jmin (W, colW * n);
    resetAllButton->setBounds (rowW, topH + 1, juce::jmax (0, W - rowW), juce::jmax (0, middleH - 2));

    const auto m2 = juce::jmax (0, middleH - 2);
    const auto switchH = juce::jmin (m2, percentOf (m2, 53.0f));
    const auto ctrlH = m2 - switchH;
    auto x = 0;

    for (auto& controller : unitControllers)
    {
        const auto w = juce::jmax (0, juce::jmin (colW, rowW - x));
        // One pixel less than the column, which leaves a thin gap between neighbours while x still
        // advances by the full width.
        controller->setBounds (x, topH + 1, juce::jmax (0, w - 1), ctrlH);
        x += w;
    }

    unitSwitch->setBounds (0, topH + 1 + ctrlH + 1, rowW, juce::jmax (0, switchH - 1));
}

void OVControlPanel::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto c = (float) W * 0.4f / 100.0f;
    const auto topH = juce::jmin (H, percentOf (H, 49.0f));
    const auto above = percentOf (W, 1.0f);

    g.fillAll (OVColours::editorBackground);

    g.setColour (OVColours::raised);
    // Starts above the panel's top edge so that the upper corners are clipped away and only the
    // lower ones look round. The bottom strip does the same past the lower edge.
    g.fillRoundedRectangle (juce::Rectangle<int> (0, -above, W, topH + above).toFloat(), c);
    g.fillRoundedRectangle (resetAllButton->getBounds().toFloat(), c);

    g.setColour (OVDiceButtonLAF::ballWell);
    g.fillEllipse (diceButton->getBounds().toFloat());
    g.fillEllipse (momentaryButton->getBounds().toFloat());

    for (int option = 0; option < 2; ++option)
        g.fillEllipse (diceModeSwitch->getBallArea (option) + diceModeSwitch->getPosition().toFloat());

    const auto s = juce::jmin (H, percentOf (H, 24.0f));
    const auto sy = H - s;
    g.setColour (OVColours::outline);
    g.fillRoundedRectangle (juce::Rectangle<int> (0, sy, W, s + above).toFloat(), c);

    // Filled inside the outline colour with an inset, so a border of i pixels stays visible around
    // the strip.
    const auto i = percentOf (W, 0.4f);
    g.setColour (OVColours::raised);
    g.fillRoundedRectangle (juce::Rectangle<int> (i, sy + i, juce::jmax (0, W - 2 * i), juce::jmax (0, s - 2 * i)).toFloat(), (float) W * 0.3f / 100.0f);
}

// The cast is unchecked: Bar must be the type the constructor put in that slot, or OVUnitBar,
// which serves for any unit.
template <typename Bar>
const Bar* OVControlPanel::barOf (OVUnitType unit) const noexcept
{
    return static_cast<const Bar*> (unitBars[(size_t) ((int) unit + 1)].get());
}

// Lists the areas for controls that can be mapped right now, in this panel's coordinates. Each
// unit contributes its three column controls, but only the active unit's bar is included because
// the others are hidden.
std::vector<OVMappingTarget> OVControlPanel::getMappingTargets() const
{
    std::vector<OVMappingTarget> targets;
    const auto add = [&targets] (int id, juce::Rectangle<int> area)
    { targets.push_back ({ (juce::uint16) id, area }); };
    // Converted from the control's parent, so it works for direct children as well as for controls
    // inside a controller or bar.
    const auto boundsOf = [this] (const juce::Component& control)
    { return getLocalArea (control.getParentComponent(), control.getBounds()); };
    const auto addControl = [&] (int id, const juce::Component& control)
    { add (id, boundsOf (control)); };

    addControl (0, *diceButton);
    auto modeArea = diceModeSwitch->getBounds();
    // Moves only the left edge, so the area starts at the first ball. A switch at 345, 104 wide
    // and 40 high, gives 345 + 52 - 40 = 357.
    modeArea.setLeft (modeArea.getX() + modeArea.getWidth() / 2 - modeArea.getHeight());
    add (1, modeArea);
    addControl (2, *momentaryButton);
    addControl (3, *modeSwitch);
    addControl (4, *unitSwitch);
    addControl (5, *disintegrationButton);
    addControl (6, *disintegrationStepper);
    addControl (7, *resetAllButton);
    addControl (8, *lockButton);
    addControl (9, *lockResetButton);

    const auto active = manager.getActiveUnit();

    for (int i = 0; i < (int) unitControllers.size(); ++i)
    {
        // Each unit owns a block of 20 ids: index 0 starts at 20 and index 5 at 120.
        // getControlForParameter() reverses this, so both must keep the same scheme.
        const auto b = (i + 1) * 20;
        const auto& controller = *unitControllers[(size_t) i];
        addControl (b, *controller.diceButton);
        addControl (b + 1, *controller.resetButton);
        addControl (b + 2, *controller.activeButton);

        if (i - 1 != (int) active)
            continue;

        const auto& bar = *barOf<OVUnitBar> ((OVUnitType) (i - 1));
        addControl (b + 3, *bar.barSwitch);

        if (bar.diceStepper == nullptr)
            continue;

        // Splits the stepper into three areas of a quarter each: fixed at the left, max at the
        // right and min centred between them. For a width of 100 they start at 0, 75 and 25 + 25 /
        // 2 = 37.
        const auto area = boundsOf (*bar.diceStepper);
        const auto q = percentOf (area.getWidth(), 25.0f);
        const auto fixedW = juce::jmin (area.getWidth(), q);
        const auto maxW = juce::jmin (area.getWidth() - fixedW, q);
        add (b + 4, area.withWidth (fixedW));
        add (b + 6, area.withTrimmedLeft (area.getWidth() - maxW));
        add (b + 5, juce::Rectangle<int> (area.getX() + fixedW + (area.getWidth() - fixedW - maxW - q) / 2, area.getY(), q, area.getHeight()));
    }

    // The shared infinity controls have two pairs of ids, so a mapping tells the tracks' setting
    // (570, 571) from the Sequencer's (25, 26).
    if (active != OVUnitType::Sequencer)
    {
        addControl (570, *infinityButton);
        addControl (571, *infinityStepper);

        if (active == OVUnitType::Density)
            addControl (87, *barOf<OVDensityBar> (active)->sliceStepper);

        if (active == OVUnitType::Pitch)
        {
            const auto& pitch = *barOf<OVPitchBar> (active);
            addControl (127, *pitch.pitchModeSwitch);
            addControl (128, *pitch.scaleBox);
            addControl (129, *pitch.fitButton);
        }

        return targets;
    }

    const auto& sequence = *barOf<OVSequenceBar> (OVUnitType::Sequencer);
    addControl (24, *sequence.anchorStepper);
    addControl (25, *infinityButton);
    addControl (26, *infinityStepper);
    addControl (27, *sequence.quantizationBox);
    addControl (28, *sequence.shiftLeftButton);
    addControl (29, *sequence.shiftRightButton);
    addControl (30, *sequence.polySwitch);
    addControl (31, *sequence.smoothStepper);
    return targets;
}

// Finds the control behind an id whichever unit is active, hidden bars included. Ids with a
// control of their own are matched first; the rest are worked out from their block and offset.
juce::Component* OVControlPanel::getControlForParameter (juce::uint16 id) const noexcept
{
    switch (id)
    {
        case 0:
            return diceButton.get();
        case 1:
            return diceModeSwitch.get();
        case 2:
            return momentaryButton.get();
        case 3:
            return modeSwitch.get();
        case 4:
            return unitSwitch.get();
        case 5:
            return disintegrationButton.get();
        case 6:
            return disintegrationStepper.get();
        case 7:
            return resetAllButton.get();
        case 8:
            return lockButton.get();
        case 9:
            return lockResetButton.get();
        case 24:
            return barOf<OVSequenceBar> (OVUnitType::Sequencer)->anchorStepper.get();
        case 25:
        case 570:
            return infinityButton.get();
        case 26:
        case 571:
            return infinityStepper.get();
        case 27:
            return barOf<OVSequenceBar> (OVUnitType::Sequencer)->quantizationBox.get();
        case 28:
            return barOf<OVSequenceBar> (OVUnitType::Sequencer)->shiftLeftButton.get();
        case 29:
            return barOf<OVSequenceBar> (OVUnitType::Sequencer)->shiftRightButton.get();
        case 30:
            return barOf<OVSequenceBar> (OVUnitType::Sequencer)->polySwitch.get();
        case 31:
            return barOf<OVSequenceBar> (OVUnitType::Sequencer)->smoothStepper.get();
        case 87:
            return barOf<OVDensityBar> (OVUnitType::Density)->sliceStepper.get();
        case 127:
            return barOf<OVPitchBar> (OVUnitType::Pitch)->pitchModeSwitch.get();
        case 128:
            return barOf<OVPitchBar> (OVUnitType::Pitch)->scaleBox.get();
        case 129:
            return barOf<OVPitchBar> (OVUnitType::Pitch)->fitButton.get();
        default:
            break;
    }

    // Keeps the index below within 0 to 5: 20 gives 0 and 139 gives 5, while 140 would already
    // give 6.
    if (id < 20 || id >= 140)
        return nullptr;

    // For example, 63 gives index 63 / 20 - 1 = 2 and offset 3, the bar switch of unit 1.
    const auto i = (int) id / 20 - 1;
    const auto& controller = *unitControllers[(size_t) i];

    switch (id % 20)
    {
        case 0:
            return controller.diceButton.get();
        case 1:
            return controller.resetButton.get();
        case 2:
            return controller.activeButton.get();
        case 3:
            return barOf<OVUnitBar> ((OVUnitType) (i - 1))->barSwitch.get();
        default:
            break;
    }

    // Offsets from 4 up lead into the dice stepper, which a bar may lack; the result is then null,
    // just as for offsets without a control.
    const auto* stepper = barOf<OVUnitBar> ((OVUnitType) (i - 1))->diceStepper.get();

    if (stepper == nullptr)
        return nullptr;

    switch (id % 20)
    {
        case 4:
            return stepper->fixedStepper.get();
        case 5:
            return stepper->minStepper.get();
        case 6:
            return stepper->maxStepper.get();
        default:
            return nullptr;
    }
}
