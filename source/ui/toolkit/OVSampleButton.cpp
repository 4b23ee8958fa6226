/*
 * Shows a sample name between two arrow buttons, with an optional dice, and passes their clicks to
 * callbacks that the owner sets. All three buttons go through loadForTracks, which picks the
 * tracks and puts their loads into one action. A button for a single track listens to that track's
 * audio file to keep its name and tooltip current; without one, audioFile is null and the button
 * acts on all unlocked tracks.
 */
#include "OVSampleButton.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVIcons.h"

namespace
{
std::unique_ptr<OVDrawableButton> makeButton (const juce::String& normal, const juce::String& down, int padding)
{
    auto button = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);
    button->setImages (getIcon (normal), nullptr, getIcon (down));
    button->imagePadding = padding;
    return button;
}
} // namespace

OVSampleButton::OVSampleButton (OVManager& m, OVActionSteps& actionSteps, uint8_t track, bool hasDice)
    : trackIndex (track)
    , actions (actionSteps)
    , dice (m.dice)
    , audioFile (track >= 1 && track <= OVSequencer::numTracks ? &m.sequencer.getTrack (track - 1).getAudioFile() : nullptr)
    , withDice (hasDice)
{
    // The pointer is null for track 0 and for numbers above numTracks. Later code tests this
    // pointer, not the track number, to tell the two modes apart.
    if (audioFile == nullptr)
        setButtonText ("Selected: ALL");
    else
        audioFileChanged();

    if (withDice)
    {
        diceButton = makeButton ("dice3_red", "dice3_on", 35);
        diceButton->imageOffsetX = 10;
        // The callback is looked up at the click, so the owner can set it after construction;
        // while it is unset, nothing is loaded.
        diceButton->onClick = [this]
        { loadForTracks ([this] (uint8_t t)
                         { if (loadRandomSample) loadRandomSample (t); }); };
        addAndMakeVisible (*diceButton);
    }

    previousButton = makeButton ("pointer_left_off", "pointer_left_on", 38);
    previousButton->onClick = [this]
    { loadForTracks ([this] (uint8_t t)
                     { if (loadAdjacentSample) loadAdjacentSample (t, -1); }); };
    addAndMakeVisible (*previousButton);

    nextButton = makeButton ("pointer_right_off", "pointer_right_on", 38);
    nextButton->onClick = [this]
    { loadForTracks ([this] (uint8_t t)
                     { if (loadAdjacentSample) loadAdjacentSample (t, 1); }); };
    addAndMakeVisible (*nextButton);

    if (audioFile != nullptr)
        audioFile->addListener (this);
}

OVSampleButton::~OVSampleButton()
{
    // The audio file must outlive this button, as it is still called here.
    if (audioFile != nullptr)
        audioFile->removeListener (this);
}

void OVSampleButton::audioFileChanged()
{
    // Needs a non-null audioFile: the constructor calls this only in that case, and the listener
    // is registered only then.
    setButtonText (audioFile->getName());
    setTooltip (audioFile->getCurrentFile().file.getFullPathName());
}

void OVSampleButton::loadForTracks (const std::function<void (uint8_t)>& load)
{
    // The tracks are gathered first, so that a click with nothing to load opens no action. The
    // all-tracks mode skips tracks locked in the dice, while a single track needs a loaded sample
    // and its lock isn't asked. Track numbers turn zero-based here: trackIndex 3 loads track 2.
    std::vector<uint8_t> tracks;

    if (audioFile == nullptr)
    {
        for (uint8_t t = 0; t < OVSequencer::numTracks; ++t)
            if (! dice.getTrack (t).isLocked())
                tracks.push_back (t);
    }
    else if (audioFile->isLoaded())
    {
        tracks.push_back ((uint8_t) (trackIndex - 1));
    }

    if (tracks.empty())
        return;

    actions.startAction();

    for (const auto t : tracks)
        load (t);

    actions.endAction();
}

void OVSampleButton::resized()
{
    const auto H = getHeight();
    auto rest = getLocalBounds();

    // Each width is capped at what is left, so a narrow button squeezes its children instead of
    // overlapping them. At 300 by 40 the dice takes 0 to 48, the previous arrow 48 to 88 and the
    // next arrow 260 to 300.
    if (diceButton != nullptr)
        diceButton->setBounds (rest.removeFromLeft (juce::jmin (rest.getWidth(), (int) ((float) H * 120.0f / 100.0f))));

    previousButton->setBounds (rest.removeFromLeft (juce::jmin (rest.getWidth(), H)));
    nextButton->setBounds (rest.removeFromRight (juce::jmin (rest.getWidth(), H)));
}

void OVSampleButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto corner = (float) H * (withDice ? 16.0f : 10.0f) / 100.0f;

    g.setColour (down ? OVColours::toggledOn : OVColours::well);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);

    const auto left = diceButton != nullptr ? diceButton->getRight() : 0;
    // The inset clears one arrow, which is H wide, plus 2% of the width. At 300 by 40 with the
    // dice, the text runs from 94 to 254.
    const auto inset = H + (int) ((float) W * 2.0f / 100.0f);
    const auto area = juce::Rectangle<int> (left, 0, juce::jmax (0, W - left), H).reduced (inset, 0);

    g.setColour (OVColours::activeText);
    g.setFont (OVFonts::getRegular ((float) H * 30.0f / 100.0f, 0.1f));
    g.drawFittedText (getButtonText(), area, juce::Justification::centred, 1, 0.8f);
}
