/*
 * Runs dice, reset and activate for one unit, each inside an action step. The Sequencer unit works
 * on the whole pattern and a single active flag in the dice; other units go through the selected
 * tracks. That split decides which listeners are registered, and the destructor repeats it. The
 * flash over the dice button is a separate child component, faded by the desktop's shared
 * animator.
 */
#include "OVUnitController.h"

#include "OVIcons.h"
#include "OVSelectedTracks.h"

OVUnitController::OVUnitController (OVManager& m, OVUnitType u)
    : manager (m)
    , unit (u)
    , diceButton (OVDrawableButton::makeIconButton ("dice3", false))
    , resetButton (OVDrawableButton::makeIconButton ("reset", false))
    , activeButton (OVDrawableButton::makeIconButton ("active", true))
{
    setOpaque (true);
    addAndMakeVisible (*diceButton);
    addAndMakeVisible (*resetButton);
    addAndMakeVisible (*activeButton);
    // Added hidden; only blink shows it.
    addChildComponent (blinkImage);

    auto& dice = manager.dice;

    if (unit == OVUnitType::Sequencer)
    {
        activeButton->setToggleState (dice.getState().sequencerDiceActive, juce::dontSendNotification);
        dice.addListener (this);
    }
    else
    {
        const auto shown = OVSelectedTracks::shown (manager);
        activeButton->setToggleState (dice.getTrack (shown).getUnit (unit).active, juce::dontSendNotification);
        manager.addListener (this);

        // All tracks are observed, since the selection can change; diceActiveChanged filters by
        // unit and selection.
        for (int t = 0; t < OVDice::numTracks; ++t)
            dice.getTrack (t).addListener (this);
    }

    diceButton->onClick = [this]
    { diceUnit(); };
    resetButton->onClick = [this]
    { resetUnit(); };
    activeButton->onClick = [this]
    { setUnitActive(); };
    activeButton->onMouseUp = [this]
    { manager.actionManager.endAction(); };
}

OVUnitController::~OVUnitController()
{
    // The animator is shared and outlives this component, so a fade still running must be dropped
    // before blinkImage goes. Passing false skips the jump to the final state.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&blinkImage, false);

    if (unit == OVUnitType::Sequencer)
    {
        manager.dice.removeListener (this);
        return;
    }

    manager.removeListener (this);

    for (int t = 0; t < OVDice::numTracks; ++t)
        manager.dice.getTrack (t).removeListener (this);
}

// Locked tracks are skipped one by one, so a selection with one locked track still dices the rest.
// All tracks fall into one action step.
void OVUnitController::diceUnit()
{
    manager.actionManager.startAction();

    if (unit == OVUnitType::Sequencer)
        manager.sequencer.dice (nullptr);
    else
        OVSelectedTracks::forEach (manager, [this] (int t)
                                   {
                                       if (! manager.dice.getTrack (t).isLocked())
                                           manager.sequencer.getTrack (t).getDiceUnit (unit).dice (nullptr); });

    manager.actionManager.endAction();
}

void OVUnitController::resetUnit()
{
    manager.actionManager.startAction();
    // Read once before the loop, so every selected track is treated the same way: locks cleared in
    // lock mode, otherwise the unit reset.
    const auto lockMode = manager.dice.getLockMode();

    if (unit == OVUnitType::Sequencer)
    {
        if (lockMode)
            manager.sequencer.clearLockedSteps();
        else
            manager.sequencer.clearPattern();
    }
    else
    {
        OVSelectedTracks::forEach (manager, [this, lockMode] (int t)
                                   {
                                       auto& diceUnit = manager.sequencer.getTrack (t).getDiceUnit (unit);

                                       if (lockMode)
                                           diceUnit.clearLocks (true);
                                       else
                                           diceUnit.reset (true); });
    }

    manager.actionManager.endAction();
}

void OVUnitController::setUnitActive()
{
    // Stays open until the button's mouse-up, so that a drag over the row joins this step.
    manager.actionManager.startAction();
    const auto on = activeButton->getToggleState();

    if (unit == OVUnitType::Sequencer)
        manager.dice.setSequencerDiceActive (on, false);
    else
        OVSelectedTracks::editDice (manager, [this, on] (OVDiceTrack& d)
                                    { d.setDiceActive (unit, on); });
}

void OVUnitController::activeTrackChanged (unsigned char track)
{
    // 0 or a number out of range leaves the button as it was; 3 shows the state of index 2.
    if (track == 0 || track > OVDice::numTracks)
        return;

    activeButton->setToggleState (manager.dice.getTrack (track - 1).getUnit (unit).active, juce::dontSendNotification);
}

// With several tracks selected, the button shows the state reported last.
void OVUnitController::diceActiveChanged (unsigned char track, OVUnitType changedUnit, bool on)
{
    if (changedUnit == unit && OVSelectedTracks::contains (manager, track))
        activeButton->setToggleState (on, juce::dontSendNotification);
}

void OVUnitController::sequencerDiceActiveChanged (bool on)
{
    activeButton->setToggleState (on, juce::dontSendNotification);
}

void OVUnitController::blink()
{
    // The previous fade ended at alpha 0, so the image must be made opaque again.
    blinkImage.setAlpha (1.0f);
    blinkImage.setVisible (true);

    // isShowing also depends on the image's own visible flag, so it can be asked only after
    // setVisible. If a parent is hidden, the image is hidden again and no fade starts.
    if (! blinkImage.isShowing())
    {
        blinkImage.setVisible (false);
        return;
    }

    // The target bounds equal the current ones, so only the alpha changes. JUCE fades a snapshot
    // in place of the component, and equal start and end speeds make the fade even.
    juce::Desktop::getInstance().getAnimator().animateComponent (&blinkImage, blinkImage.getBounds(), 0.0f, 450, true, 1.0, 1.0);
}

void OVUnitController::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto third = W / 3;
    const auto d = juce::jmin (W, third);
    const auto a = juce::jmin (W - d, third);

    diceButton->setBounds (0, 0, d, H);
    activeButton->setBounds (W - a, 0, a, H);
    // Reset takes what the division leaves: W 100 gives 33, 34 and 33.
    resetButton->setBounds (d, 0, W - d - a, H);

    const auto inset = (int) ((float) H * 5.0f / 100.0f);
    // With d 60 and H 40 the inset is 2 and the image is 56 by 36 at 2, 2. The lower limit of 0
    // covers very small sizes.
    blinkImage.setBounds (diceButton->getBounds().reduced (inset).withWidth (juce::jmax (0, d - 2 * inset)).withHeight (juce::jmax (0, H - 2 * inset)));
}

void OVUnitController::paint (juce::Graphics& g)
{
    const auto H = (float) getHeight();
    // The component is opaque, so the corners outside the rounded rectangle must be filled too.
    g.fillAll (OVColours::editorBackground);

    // The corner radius is 0.3 percent of the parent's width, 3 pixels for a parent 1000 wide.
    // Without a parent its own width serves.
    const auto parentWidth = getParentComponent() != nullptr ? (float) getParentComponent()->getWidth() : (float) getWidth();
    g.setColour (OVColours::raised);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), parentWidth * 0.3f / 100.0f);

    g.setColour (OVColours::panel);
    const auto y = H * 25.0f / 100.0f;
    const auto h = H * 50.0f / 100.0f;
    // One-pixel dividers centred on both edges of the reset button, covering the middle half of
    // the height.
    g.fillRect ((float) resetButton->getX() - 0.5f, y, 1.0f, h);
    g.fillRect ((float) resetButton->getRight() - 0.5f, y, 1.0f, h);
}

OVUnitController::BlinkImage::BlinkImage()
{
    // Clicks reach the dice button underneath during a flash.
    setInterceptsMouseClicks (false, false);
}

void OVUnitController::BlinkImage::paint (juce::Graphics& g)
{
    // The fill hides the normal dice icon below, so the two images do not mix at full alpha.
    g.fillAll (OVColours::raised);
    const auto inset = (int) ((float) getHeight() * 25.0f / 100.0f);

    if (auto* icon = getIcon ("dice3_on"))
        icon->drawWithin (g, getLocalBounds().reduced (inset).toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
