/*
 * Builds and runs one track's strip: a hold-to-hear track button, solo, mute, dice, lock and clear
 * buttons, and a sample button that opens a file chooser. Clicks write to the track, the dice
 * track or the panel's sample manager, most of them wrapped by inEditStep. Changes made elsewhere
 * come back through the listener callbacks, which update the buttons without triggering clicks.
 * Preset and sample rows or files can be dropped here, and a drag that affects several tracks also
 * lights the sibling lanes through the panel. Track numbers count from 0 in this class, while the
 * labels and the active track count from 1.
 */
#include "OVSampleLane.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVLibraryHelpers.h"
#include "OVTrackColours.h"

using OVLibraryHelpers::isPresetDrag;
using OVLibraryHelpers::makePaddedButton;
using OVLibraryHelpers::pct;

// Creates every child before registering as a listener, because the callbacks dereference the
// buttons. The panel, the manager and the track object must outlive the lane, since the destructor
// still uses them.
OVLibraryPanel::SampleLane::SampleLane (unsigned char t, OVLibraryPanel* owner)
    : track (t)
    , panel (owner)
    , manager (owner->manager)
    , trackObject (&owner->manager.sequencer.getTrack (t))
    , audioFile (&trackObject->getAudioFile())
{
    // An opaque component must cover its whole area, which the fillAll at the start of paint does.
    setOpaque (true);
    setWantsKeyboardFocus (false);
    setComponentID ("sLComponent");

    sLTrack = std::make_unique<juce::TextButton> (juce::String (track + 1));
    // The button only points to this look-and-feel, which belongs to the panel, so the destructor
    // detaches it.
    sLTrack->setLookAndFeel (&panel->trackButtonLAF);
    sLTrack->setComponentID ("sLTrack" + juce::String (track));
    sLTrack->onStateChange = [this]
    {
        // Playing exactly while held: entering or leaving the button also stops a preview.
        if (sLTrack->getState() == juce::Button::buttonDown)
            manager.samplePlayer.play (audioFile->getCurrentFile(), {});
        else
            manager.samplePlayer.stop();
    };
    addAndMakeVisible (*sLTrack);

    // Shared styling for solo and mute. The starting state comes from the track and is set without
    // notification, so that building the lane does not count as an edit.
    const auto styleToggle = [this] (OVTextButton& button, const juce::String& id, juce::Colour on, juce::Colour textOn, bool state)
    {
        button.drawBackground = true;
        button.normalColour = OVColours::panel;
        button.onColour = on;
        button.textColour = OVColours::idleText;
        button.textOnColour = textOn;
        button.setClickingTogglesState (true);
        button.setToggleState (state, juce::dontSendNotification);
        button.setComponentID (id);
        addAndMakeVisible (button);
    };

    sLSolo = std::make_unique<OVTextButton> (juce::Colour (0x00000000));
    sLSolo->setButtonText ("S");
    // The five buttons read as one bar: solo is rounded on its left side only, clear on its right
    // side only, and those between have square corners.
    sLSolo->cornerSize = 10.0f;
    sLSolo->roundTopRight = sLSolo->roundBottomRight = false;
    styleToggle (*sLSolo, "sLSolo", OVColours::toggledOn, OVColours::accent, trackObject->getState().solo);
    // The button has already flipped its own state when onClick runs, so getToggleState gives the
    // wanted value.
    sLSolo->onClick = [this]
    { inEditStep ([this]
                  { trackObject->setSolo (sLSolo->getToggleState()); }); };

    sLMute = std::make_unique<OVTextButton> (juce::Colour (0x00000000));
    sLMute->setButtonText ("M");
    sLMute->cornerSize = 0.0f;
    styleToggle (*sLMute, "sLMute", OVColours::muteOn, OVColours::muteText, trackObject->getState().mute);
    sLMute->onClick = [this]
    { inEditStep ([this]
                  { trackObject->setMute (sLMute->getToggleState()); }); };

    const auto makeLaneButton = [this] (const juce::String& id, const char* icon, float corner, int padding)
    {
        auto button = makePaddedButton (icon, padding);
        button->drawBackground = true;
        button->cornerSize = corner;
        button->setComponentID (id);
        addAndMakeVisible (*button);
        return button;
    };

    sLDice = makeLaneButton ("sLDice", "dice", 0.0f, 33);
    sLDice->onClick = [this]
    {
        // The dice replaces a sample but does not fill an empty track; with nothing loaded the
        // click does nothing.
        if (audioFile->isLoaded())
            inEditStep ([this]
                        { panel->sampleManager->loadRandomSample (track); });
    };

    sLLock = makeLaneButton ("sLLock", "lock", 0.0f, 33);
    sLLock->setImages (getIcon ("lock_off"), nullptr, nullptr, nullptr, getIcon ("lock_on"));
    sLLock->setClickingTogglesState (true);
    sLLock->setToggleState (manager.dice.getTrack (track).isSampleLocked(), juce::dontSendNotification);
    // The lock goes straight to the dice track, without an edit step.
    sLLock->onClick = [this]
    { manager.dice.getTrack (track).setSampleLocked (sLLock->getToggleState(), false); };

    sLClear = makeLaneButton ("sLClear", "library_clear", 10.0f, 30);
    sLClear->roundTopLeft = sLClear->roundBottomLeft = false;
    sLClear->onClick = [this]
    {
        // Returning early on an empty track avoids opening an edit step that would change nothing.
        if (! audioFile->isLoaded())
            return;

        inEditStep ([this]
                    { trackObject->clearSample(); });
        repaint();
    };

    sLSample = std::make_unique<OVSampleButton> (manager, panel->actionSteps, (uint8_t) (track + 1), false);
    sLSample->loadRandomSample = [this] (uint8_t t)
    { panel->sampleManager->loadRandomSample (t); };
    sLSample->loadAdjacentSample = [this] (uint8_t t, int16_t step)
    { panel->sampleManager->loadAdjacentSample (t, step); };
    sLSample->onClick = [this]
    { chooseFile(); };
    sLSample->setComponentID ("sLSample");
    addAndMakeVisible (*sLSample);

    // Added last so that it lies above the dice, and hidden until blink shows it.
    addChildComponent (blinkImage);

    trackObject->addListener (this);
    audioFile->addListener (this);
    manager.dice.getTrack (track).addListener (this);
}

// Unregisters from the three objects that the constructor subscribed to, so none of them calls a
// deleted lane. The animation is cancelled because it works on blinkImage, a member that is about
// to go; false leaves the image where it is instead of moving it to its end state.
OVLibraryPanel::SampleLane::~SampleLane()
{
    trackObject->removeListener (this);
    audioFile->removeListener (this);
    manager.dice.getTrack (track).removeListener (this);
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&blinkImage, false);
    sLTrack->setLookAndFeel (nullptr);
}

// Brackets an edit between startAction and endAction, so that whatever it changes belongs to one
// action. The edit runs before this returns, which is why callers may capture locals by reference.
void OVLibraryPanel::SampleLane::inEditStep (const std::function<void()>& edit)
{
    manager.actionManager.startAction();
    edit();
    manager.actionManager.endAction();
}

void OVLibraryPanel::SampleLane::blink()
{
    // An earlier fade leaves the alpha at 0, so it is reset before each flash.
    blinkImage.setAlpha (1.0f);
    blinkImage.setVisible (true);

    // Off screen there is no fade to run, so the image is hidden again at once rather than being
    // found still lit when the lane next appears.
    if (! isShowing())
    {
        blinkImage.setVisible (false);
        return;
    }

    juce::Desktop::getInstance().getAnimator().animateComponent (&blinkImage, blinkImage.getBounds(), 0.0f, 450, true, 1.0, 1.0);
}

void OVLibraryPanel::SampleLane::showSounding (bool sounding)
{
    sLTrack->setToggleState (sounding, juce::dontSendNotification);
}

void OVLibraryPanel::SampleLane::paint (juce::Graphics& g)
{
    // The active track counts from 1, so lane 0 is the active one when the manager reports 1.
    const auto active = manager.getActiveTrack() == track + 1;
    g.fillAll (dropHighlight || active ? OVTrackColours::darkOf (track + 1) : OVColours::deep);
    g.setColour (OVTrackColours::of (track + 1));
    // The coloured stripe takes a hundredth of the width, 5 pixels at 500, and matches the gap
    // that resized leaves before the track button. Below 100 pixels it vanishes.
    g.fillRect (0, 0, juce::jmin (getWidth(), getWidth() / 100), getHeight());
}

// The track button stands at the left over the full height; the rest is halved, with the sample
// button below and the five small buttons above.
void OVLibraryPanel::SampleLane::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto a = W / 100;
    sLTrack->setBounds (a, 0, juce::jmin (juce::jmax (W - a, 0), pct (W, 16.0f)), H);

    auto R = getLocalBounds().withTrimmedLeft (sLTrack->getRight()).reduced (pct (H, 2.0f));
    const auto c = pct (H, 1.5f);
    sLSample->setBounds (R.removeFromBottom (pct (R.getHeight(), 50.0f)).reduced (c));

    // Slots are cut in floating point and rounded for each button, so rounding errors do not add
    // up: a strip 403 pixels wide gives slots of 80.6, not 80. The jmin keeps the last slot inside
    // the strip.
    auto T = R.toFloat();
    const auto slotWidth = (float) R.getWidth() * 20.0f / 100.0f;
    const auto inset = (float) H * 1.5f / 100.0f;

    for (auto* button : { (juce::Component*) sLSolo.get(), (juce::Component*) sLMute.get(), (juce::Component*) sLDice.get(), (juce::Component*) sLLock.get(), (juce::Component*) sLClear.get() })
        button->setBounds (T.removeFromLeft (juce::jmin (slotWidth, T.getWidth())).reduced (inset).toNearestInt());

    // Depends on the dice's bounds, so it must follow the loop above.
    blinkImage.setBounds (sLDice->getBounds().reduced (pct (sLDice->getHeight(), 15.0f)));
}

// Accepts preset drags and strings starting with "sf", the form in which the rows of OVSampleList
// describe a dragged sample.
bool OVLibraryPanel::SampleLane::isInterestedInDragSource (const SourceDetails& details)
{
    return isPresetDrag (details) || (details.description.isString() && details.description.toString().startsWith ("sf"));
}

void OVLibraryPanel::SampleLane::highlightForDrag (const SourceDetails& details, bool on)
{
    // A preset replaces all six tracks.
    if (! isPresetDrag (details))
    {
        dropHighlight = on;
        repaint();
        return;
    }

    for (auto& lane : panel->lanes)
    {
        lane->dropHighlight = on;
        lane->repaint();
    }
}

void OVLibraryPanel::SampleLane::itemDragEnter (const SourceDetails& details)
{
    highlightForDrag (details, true);
}

void OVLibraryPanel::SampleLane::itemDragExit (const SourceDetails& details)
{
    highlightForDrag (details, false);
}

void OVLibraryPanel::SampleLane::itemDropped (const SourceDetails& details)
{
    if (isPresetDrag (details))
    {
        // The first array element is the preset's id behind a one-character prefix. Only that
        // first preset is loaded when a group was dragged.
        panel->presetManager->loadPreset (details.description.getArray()->getFirst().toString().substring (1), OVPresetManager::LoadingMode::load);
    }
    else
    {
        // Removes the "sf" prefix, so "sf/a/kick.wav" becomes "/a/kick.wav".
        const auto path = details.description.toString().substring (2);
        inEditStep ([&]
                    {
                        if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
                            panel->sampleManager->loadSampleToTrack (ovk::File (juce::File (path)), track); });
    }

    // The drop has to end the highlight itself, on the same lanes that the enter callback lit.
    highlightForDrag (details, false);
}

// Judges a drag by its first path alone: a folder is accepted only when it comes by itself, and a
// file by looking up its extension in the sample manager's wildcard, ignoring case.
bool OVLibraryPanel::SampleLane::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return false;

    const juce::File first (files[0]);

    if (first.isDirectory())
        return files.size() == 1;

    return panel->sampleManager->getAudioWildcard().indexOfIgnoreCase (first.getFileExtension()) >= 0;
}

void OVLibraryPanel::SampleLane::highlightForFiles (const juce::StringArray& files, bool on)
{
    if (files.size() < 2)
    {
        dropHighlight = on;
        repaint();
        return;
    }

    // The lanes the paths would fill, from this one on with wrap-around.
    for (int i = 0; i < (int) panel->lanes.size(); ++i)
    {
        auto& lane = *panel->lanes[(size_t) i];
        // Adding 6 keeps the remainder from going negative. With track 4 and three files, lanes 4,
        // 5 and 0 give 0, 1 and 2 and light up, while lane 3 gives 5 and stays dark.
        lane.dropHighlight = on && (i - track + 6) % 6 < files.size();
        lane.repaint();
    }
}

void OVLibraryPanel::SampleLane::fileDragEnter (const juce::StringArray& files, int, int)
{
    highlightForFiles (files, true);
}

void OVLibraryPanel::SampleLane::fileDragExit (const juce::StringArray& files)
{
    highlightForFiles (files, false);
}

void OVLibraryPanel::SampleLane::filesDropped (const juce::StringArray& files, int, int)
{
    inEditStep ([&]
                {
                    // A path that is not absolute becomes an empty File, which is no directory, so
                    // the drop then takes the loadSamples branch.
                    const juce::File first (juce::File::isAbsolutePath (files[0]) ? files[0] : juce::String());

                    if (first.isDirectory())
                        panel->sampleManager->loadRandomSampleFromFolder (first, track);
                    else
                        panel->sampleManager->loadSamples (files, track); });
    highlightForFiles (files, false);
}

// Opens the chooser in the folder of the current sample, or in the last one used if that file is
// gone. The panel owns the chooser because launchAsync returns at once and the dialog needs the
// object to stay alive.
void OVLibraryPanel::SampleLane::chooseFile()
{
    const auto current = audioFile->getCurrentFile().file;
    const auto start = current.existsAsFile() ? current : panel->lastSampleFolder;
    panel->fileChooser = std::make_unique<juce::FileChooser> ("Load audio file [Track " + juce::String (track + 1) + "]..", start, panel->sampleManager->getAudioWildcard(), true, false, panel);

    panel->fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                     [lane = juce::Component::SafePointer<SampleLane> (this)] (const juce::FileChooser& chooser)
                                     {
                                         const auto result = chooser.getResult();

                                         // The lane may have been deleted while the dialog was
                                         // open, which the SafePointer reports as null; a
                                         // cancelled dialog yields an empty File.
                                         if (lane == nullptr || result == juce::File())
                                             return;

                                         if (result.existsAsFile())
                                             lane->panel->lastSampleFolder = result.getParentDirectory();

                                         lane->inEditStep ([&]
                                                           { lane->panel->sampleManager->loadSampleToTrack (ovk::File (result), lane->track); });
                                     });
}

void OVLibraryPanel::SampleLane::audioFileChanged()
{
    repaint();
}

void OVLibraryPanel::SampleLane::soloChanged (unsigned char, bool solo)
{
    // Without dontSendNotification the button would act as if clicked and start another edit step
    // for a change that has already happened.
    sLSolo->setToggleState (solo, juce::dontSendNotification);
}

void OVLibraryPanel::SampleLane::muteChanged (unsigned char, bool mute)
{
    sLMute->setToggleState (mute, juce::dontSendNotification);
}

void OVLibraryPanel::SampleLane::sampleLockedChanged (unsigned char, bool locked)
{
    sLLock->setToggleState (locked, juce::dontSendNotification);
}

// Paints the lit dice over a plain background, with a margin of a quarter of the height: at 60 by
// 40 the icon gets 40 by 20. The jmax calls prevent negative sizes on tiny bounds.
void OVLibraryPanel::SampleLane::BlinkImage::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::panel);
    const auto m = pct (getHeight(), 25.0f);

    if (auto* icon = getIcon ("dice_on"))
        icon->drawWithin (g, juce::Rectangle<int> (m, m, juce::jmax (0, getWidth() - 2 * m), juce::jmax (0, getHeight() - 2 * m)).toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
