/*
 * Builds one row's controls and keeps them in step with the model. A press on solo, mute, lock or
 * erase opens an action step, changes the track, dice track or sequencer, and the release closes
 * the step. Changes made elsewhere arrive through the three listener interfaces, whose callbacks
 * set toggle states silently, so nothing is sent back to the model. The meter has no listener and
 * is polled from an animation callback instead. The constructor registers with the model last and
 * the destructor unregisters first, because the callbacks use the child components without null
 * checks.
 */
#include "OVTrackView.h"

#include "OVFonts.h"
#include "OVIcons.h"

namespace
{
// The one margin value goes to both the left and the right side, so a button that needs unequal
// sides, like erase, has to change them after this call.
void styleRowButton (OVButton& button, int marginLeft)
{
    button.drawBackground = true;
    button.cornerSize = 0.0f;
    button.marginTop = 0;
    button.marginLeft = marginLeft;
    button.marginRight = marginLeft;
    button.marginBottom = 1;
    button.normalColour = OVColours::panel;
}
} // namespace

// The colour and text size left out here, onColour and textSize, are set by the row that creates
// the toggle, since the colour differs per track.
OVTrackView::TrackToggle::TrackToggle()
    : OVTextButton (OVColours::editorBackground)
{
    drawBackground = true;
    cornerSize = 0.0f;
    marginTop = 0;
    marginLeft = 0;
    marginRight = 1;
    marginBottom = 1;
    normalColour = OVColours::panel;
    textColour = OVColours::idleText;
    textOnColour = OVColours::activeText;
}

juce::Colour OVTrackView::colourOfSelector (const juce::String& text)
{
    const auto n = text.getIntValue();
    // Text that does not start with a number parses as 0 and takes the all-tracks colour, and so
    // does a number above numTracks. "3" gives tracks[2], so the array is never read out of range.
    return n >= 1 && n <= OVSequencer::numTracks ? OVColours::tracks[n - 1] : OVColours::allTracks;
}

void OVTrackView::TrackToggle::paintButton (juce::Graphics& g, bool, bool)
{
    const auto W = getWidth();
    const auto H = getHeight();

    paintBackground (*this, g, false);

    const auto stripe = juce::jmin ((int) ((float) W * 6.5f / 100.0f), W);
    g.setColour (colourOfSelector (getButtonText()));
    // Stops one pixel short of the bottom, matching the bottom margin of 1 set in the constructor.
    g.fillRect (0, 0, stripe, juce::jmax (0, H - 1));

    const auto text = getButtonText();
    // The font height is textSize percent of the button height: 21 on a button 100 pixels high
    // gives 21. Kerning applies from two characters on.
    g.setFont (OVFonts::getExtraBold ((float) H * textSize / 100.0f, text.length() < 2 ? 0.0f : 0.1f));
    g.setColour (getToggleState() ? textOnColour : textColour);
    g.drawFittedText (text, stripe, 0, W - stripe, H, juce::Justification::centred, 1);
}

OVTrackView::OVTrackView (uint8_t trackNumber, OVManager& owner, OVActionSteps& actionSteps)
    : trackIndex (trackNumber)
    , manager (owner)
    , sequencer (owner.sequencer)
    , track (owner.sequencer.getTrack (trackNumber))
    , diceTrack (owner.dice.getTrack (trackNumber))
    , actions (actionSteps)
    , animator (ovk::Animator::getInstance())
{
    // The row lets clicks through to whatever lies behind it, while its child buttons still
    // receive theirs.
    setInterceptsMouseClicks (false, true);
    const auto id = juce::String (trackIndex);

    trackToggle = std::make_unique<TrackToggle>();
    trackToggle->onColour = OVColours::darkTracks[trackIndex];
    trackToggle->textSize = 21.0f;
    trackToggle->setButtonText (juce::String (trackIndex + 1));
    // The manager counts active tracks from 1 and trackIndex counts from 0, so row 0 is on when
    // the active track is 1.
    trackToggle->setToggleState (manager.getActiveTrack() == trackIndex + 1, juce::dontSendNotification);
    trackToggle->onClick = [this]
    { manager.setActiveTrack ((unsigned char) (trackIndex + 1)); };
    trackToggle->onMouseDoubleClick = [this]
    {
        actions.startAction();
        track.dice (nullptr);
        actions.endAction();
    };
    addAndMakeVisible (*trackToggle);

    // Shared set-up for solo and mute. It closes the action step on mouse-up, so each caller must
    // open that step in its own onMouseDown. The component ID uses the zero-based index: the solo
    // button of the first row is "ts0", although its selector reads 1.
    const auto makeToggle = [&] (const juce::String& text, const juce::String& prefix, juce::Colour on, juce::Colour textOn, bool state)
    {
        auto button = std::make_unique<OVTextButton> (OVColours::editorBackground);
        styleRowButton (*button, 0);
        button->onColour = on;
        button->textColour = OVColours::idleText;
        button->textOnColour = textOn;
        button->textSize = 35.0f;
        button->setClickingTogglesState (true);
        button->setButtonText (text);
        button->setToggleState (state, juce::dontSendNotification);
        button->setComponentID (prefix + id);
        button->onMouseUp = [this]
        { actions.endAction(); };
        addAndMakeVisible (*button);
        return button;
    };

    const auto& state = track.getState();
    soloButton = makeToggle ("S", "ts", OVColours::toggledOn, OVColours::accent, state.solo);
    soloButton->onMouseDown = [this]
    {
        actions.startAction();
        track.setSolo (soloButton->getToggleState());
    };

    muteButton = makeToggle ("M", "tm", OVColours::muteOn, OVColours::muteText, state.mute);
    muteButton->onMouseDown = [this]
    {
        actions.startAction();
        track.setMute (muteButton->getToggleState());
    };

    lockButton = std::make_unique<OVDrawableButton> (OVColours::editorBackground);
    styleRowButton (*lockButton, 1);
    lockButton->imagePadding = 38;
    lockButton->setImages (getIcon ("lock_off"), nullptr, nullptr, nullptr, getIcon ("lock_on"));
    lockButton->setClickingTogglesState (true);
    lockButton->setToggleState (diceTrack.isLocked(), juce::dontSendNotification);
    lockButton->setComponentID ("tl" + id);
    // The lock belongs to the dice track, not to the sequencer track that solo and mute edit; its
    // changes come back through lockedChanged.
    lockButton->onMouseDown = [this]
    {
        actions.startAction();
        diceTrack.setLocked (lockButton->getToggleState());
    };
    lockButton->onMouseUp = [this]
    { actions.endAction(); };
    addAndMakeVisible (*lockButton);

    eraseButton = std::make_unique<OVDrawableButton> (OVColours::editorBackground);
    styleRowButton (*eraseButton, 0);
    eraseButton->marginRight = 1;
    eraseButton->imagePadding = 40;
    eraseButton->setImages (getIcon ("erase_off"), nullptr, getIcon ("erase_on"));
    eraseButton->setComponentID ("te" + id);
    // Erase acts on the press and has no toggle state, so no callback follows it.
    eraseButton->onMouseDown = [this]
    {
        actions.startAction();
        sequencer.clearTrack (trackIndex);
    };
    eraseButton->onMouseUp = [this]
    { actions.endAction(); };
    addAndMakeVisible (*eraseButton);

    levelIndicator = std::make_unique<OVLevelIndicator>();
    // Registered under this, the same key the destructor uses to remove it.
    animator->addAnimation (this, [this]
                            {
                                stepMeter();
                                return true; });
    addAndMakeVisible (*levelIndicator);

    // Registration waits until all controls exist. Their first states were read directly above, so
    // no initial callback is needed.
    manager.addListener (this);
    track.addListener (this);
    diceTrack.addListener (this);
}

OVTrackView::~OVTrackView()
{
    // Listeners and the animation go before the controls, because a callback or a meter step after
    // the resets would use a null pointer.
    diceTrack.removeListener (this);
    track.removeListener (this);
    manager.removeListener (this);
    animator->removeAnimation (this);

    levelIndicator.reset();
    eraseButton.reset();
    lockButton.reset();
    muteButton.reset();
    soloButton.reset();
    trackToggle.reset();
    animator.reset();
}

// An unchanged level returns early, which saves a repaint on each animation step while the track
// is silent or steady. The clip mark depends on the master as well: a track at 0.4 is marked when
// either master channel has reached 1.0.
void OVTrackView::stepMeter()
{
    const auto level = sequencer.getTrackLevel (trackIndex);

    if (level == levelIndicator->level)
        return;

    const auto masterClip = sequencer.getMasterLevel (0) >= 1.0f || sequencer.getMasterLevel (1) >= 1.0f;
    levelIndicator->level = level;
    levelIndicator->clipping = level >= 1.0f || masterClip;
    levelIndicator->repaint();
}

// With W 1000 and H 40 both margins are 74 wide and half is 20. The selector takes 54, solo and
// mute stack in a 20-wide column at x 54, and lock and erase get 37 each from x 926. In odd sizes
// the spare pixel goes to mute and to lock.
void OVTrackView::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto m = (int) ((float) W * 7.4f / 100.0f);
    const auto left = juce::jmin (W, m);
    const auto right = juce::jmin (W - left, m);
    const auto half = H / 2;

    trackToggle->setBounds (0, 0, juce::jmax (0, left - half), H);
    const auto columnX = trackToggle->getRight();
    const auto soloHeight = juce::jmin (H, half);
    soloButton->setBounds (columnX, 0, half, soloHeight);
    muteButton->setBounds (columnX, soloHeight, half, H - soloHeight);

    const auto rightX = W - right;
    const auto eraseWidth = right / 2;
    lockButton->setBounds (rightX, 0, right - eraseWidth, H);
    eraseButton->setBounds (W - eraseWidth, 0, eraseWidth, H);

    const auto erase = eraseButton->getBounds();
    // The meter lies over the right edge of the erase button. It is 0.2 percent of the row width
    // but at least 2 pixels, unless the erase button itself is narrower.
    const auto w = juce::jmin (erase.getWidth(), (int) juce::jmax (2.0f, (float) W * 0.2f / 100.0f));
    levelIndicator->setBounds (erase.getRight() - w, erase.getY(), w, juce::jmax (0, erase.getHeight() - 1));
}

// The value 0 matches no row, so it switches every selector off.
void OVTrackView::activeTrackChanged (unsigned char active)
{
    trackToggle->setToggleState (active == trackIndex + 1, juce::dontSendNotification);
}

// Here the track number counts from 0, unlike the one in activeTrackChanged.
void OVTrackView::soloChanged (unsigned char t, bool solo)
{
    if (t == trackIndex)
        soloButton->setToggleState (solo, juce::dontSendNotification);
}

void OVTrackView::muteChanged (unsigned char t, bool mute)
{
    if (t == trackIndex)
        muteButton->setToggleState (mute, juce::dontSendNotification);
}

void OVTrackView::lockedChanged (unsigned char t, bool locked)
{
    if (t == trackIndex)
        lockButton->setToggleState (locked, juce::dontSendNotification);
}
