/*
 * Exports the loop, the sequence or single tracks, either by dragging a bar into another program
 * or through a save dialog. Pressing an audio bar starts a render at once; the panel's animation
 * polls its progress, and the completion callback resets the bar and offers the finished file for
 * dragging. A MIDI bar writes its file only when the pointer leaves it. The bars reach back into
 * the panel for the name formats, the last used folder, the file chooser and the animator, so the
 * panel has to outlive them. The two file buttons simply call save on bar 0 of their column.
 */
#include "OVExportPanel.h"

#include "OVChildPath.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVMidiManager.h"
#include "OVPercent.h"
#include "OVPopupController.h"
#include "OVTrackColours.h"

namespace
{
// This becomes part of the time formats below, so a percent sign in it would be read as a
// formatting code.
const juce::String productName { "Driftwave" };

// Recolours a copy because getIcon hands out a shared drawable, and changing that would alter the
// icon wherever else it is drawn. A missing icon gives null, which drawIcon accepts.
std::unique_ptr<juce::Drawable> recolouredCopy (const char* name, juce::Colour from, juce::Colour to)
{
    auto* shared = getIcon (name);

    if (shared == nullptr)
        return {};

    auto copy = shared->createCopy();
    copy->replaceColour (from, to);
    return copy;
}

void drawIcon (juce::Graphics& g, const juce::Drawable* icon, juce::Rectangle<float> area, float opacity)
{
    if (icon != nullptr && ! area.isEmpty())
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, opacity);
}

void showExportError (OVManager& manager)
{
    if (manager.popupController != nullptr)
        manager.popupController->addPopupMessage (OVPopupType::exportFileError, {}, nullptr);
}
} // namespace

//==============================================================================
OVExportPanel::OVExportPanel (OVManager& m)
    : juce::Button (juce::String())
    , manager (m)
    , exportManager (&m.exportManager)
    , sampleManager (&m.sampleManager)
    , animator (ovk::Animator::getInstance())
    , exportFolder (m.exportManager.getExportFolder())
    , loopNameFormat (productName + " Loop (%Y.%m.%d-%H.%M.%S).wav")
    , sequenceNameFormat (productName + " Sequence (%Y.%m.%d-%H.%M.%S).mid")
    , patternNameFormat (productName + " Pattern (%Y.%m.%d-%H.%M.%S).mid")
{
    setOpaque (true);
    setWantsKeyboardFocus (false);

    // Kept in a function member that callers test before use. The false argument tells the
    // receiving program that it may copy the file but not move it.
    dragOut = [] (const juce::File& file)
    { juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false); };

    // Creates a button, adds it to the panel and returns ownership; the caller has to store the
    // result, or the button disappears again.
    const auto makeFileButton = [this] (const char* text)
    {
        auto button = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
        button->setButtonText (text);
        button->drawBackground = true;
        button->insetX = 71.0f;
        button->insetY = 11.0f;
        button->textSize = 25.0f;
        button->normalColour = OVColours::panel;
        button->textColour = OVColours::activeText;
        addAndMakeVisible (*button);
        return button;
    };

    audioFileButton = makeFileButton ("Export as audio file..");
    // Created before the bars, because the constructor of audio bar 0 already sets this button's
    // enabled state through audioFileChanged.
    audioFileButton->setEnabled (false);
    midiFileButton = makeFileButton ("Export as MIDI file..");

    // Index 0 stands for everything together and the higher ones for single tracks, so bar 1
    // belongs to track 0 of the sequencer.
    for (unsigned char i = 0; i < numBars; ++i)
    {
        audioButtons[i] = std::make_unique<AudioExportButton> (i, manager, this);
        addAndMakeVisible (*audioButtons[i]);
        midiButtons[i] = std::make_unique<MidiExportButton> (i, manager, this);
        addAndMakeVisible (*midiButtons[i]);
    }

    audioFileButton->onClick = [this]
    { audioButtons[0]->save(); };
    midiFileButton->onClick = [this]
    { midiButtons[0]->save(); };

    rootNoteStepper = std::make_unique<OVStepper> (actionSteps, juce::Range<int> (0, 127), false, true, false, false, 4, "CDEFGABcdefgab#-012345678");
    rootNoteStepper->backgroundColour = OVColours::well;
    rootNoteStepper->boxColour = OVColours::panel;
    // Names use sharps and count middle C, note 60, as C3. The range from 0 to 127 therefore runs
    // from C-2 to G8, which explains the minus sign and the digits up to 8 in the character list
    // above.
    rootNoteStepper->valueToText = [] (int v)
    { return juce::MidiMessage::getMidiNoteName (v, true, true, 3); };
    rootNoteStepper->textToValue = OVMidiManager::parseNoteName;
    rootNoteStepper->onValueChange = [this] (int v)
    { exportManager->setRootNote ((unsigned char) v); };
    rootNoteStepper->value = exportManager->getRootNote();
    addAndMakeVisible (*rootNoteStepper);

    // The other direction of the link: a root note changed elsewhere is written into the stepper,
    // which is then repainted by hand.
    exportManager->onRootNoteChanged = [this] (unsigned char note)
    {
        rootNoteStepper->value = note;
        rootNoteStepper->repaint();
    };
    exportManager->onExportStopped = [this]
    { resetAudioBars(); };
}

// The export manager's two callbacks and the progress animation hold pointers into this panel, and
// both the manager and the animator live on. They are cut off here, before the bars are destroyed.
OVExportPanel::~OVExportPanel()
{
    exportManager->onRootNoteChanged = nullptr;
    exportManager->onExportStopped = nullptr;
    animator->removeAnimation (this);
}

// Builds a file name from the current time. The name is only as fine as one second, so a second
// export within the same second finds the first file and gets a bracketed number added instead of
// overwriting it.
juce::File OVExportPanel::createTarget (const juce::File& folder, const juce::String& format)
{
    const auto name = juce::Time::getCurrentTime().formatted (format);
    const auto target = OVChildPath::childOf (folder, name);

    if (! target.exists())
        return target;

    return folder.getNonexistentChildFile (target.getFileNameWithoutExtension(), target.getFileExtension(), true);
}

// Neither of these two accessors checks its index, which has to lie between 0 and numBars - 1.
OVExportPanel::ExportButton& OVExportPanel::getAudioButton (int index) const
{
    return *audioButtons[(size_t) index];
}

OVExportPanel::ExportButton& OVExportPanel::getMidiButton (int index) const
{
    return *midiButtons[(size_t) index];
}

// Brings the audio bars back to rest after a stopped render. The animation goes first, since
// another frame of it would write a progress value again. The button state is set by hand because
// save holds a bar down without any mouse press to release it.
void OVExportPanel::resetAudioBars()
{
    animator->removeAnimation (this);

    for (auto& bar : audioButtons)
    {
        bar->progress = 0.0f;
        bar->setState (juce::Button::buttonNormal);
    }

    repaint();
}

// Splits the panel into an audio column and a MIDI column of equal structure: single tracks at the
// top, then a gap, then bar 0 with its file button. At a width of 1000 the margins are 50, each
// half is 450 and the side insets of 110 leave columns 230 wide.
void OVExportPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    const auto mX = percentOf (W, 5.0f);
    const auto mY = percentOf (H, 5.0f);
    juce::Rectangle<int> area (mX, mY, juce::jmax (W - 2 * mX, 0), juce::jmax (H - 2 * mY, 0));

    auto left = area.removeFromLeft (percentOf (area.getWidth(), 50.0f));
    auto right = area;
    const auto side = percentOf (W, 11.0f);

    for (auto* column : { &left, &right })
        *column = column->withTrimmedLeft (juce::jmin (side, column->getWidth())).withWidth (juce::jmax (column->getWidth() - 2 * side, 0));

    const auto r = percentOf (H, 10.5f);
    // Takes at most the height that is left, so in a very low panel the last rows shrink to
    // nothing instead of running past the edge.
    const auto cut = [] (juce::Rectangle<int>& column, int amount)
    { return column.removeFromTop (juce::jmin (amount, column.getHeight())); };

    for (int k = 1; k < numBars; ++k)
    {
        audioButtons[(size_t) k]->setBounds (cut (left, r));
        midiButtons[(size_t) k]->setBounds (cut (right, r));
    }

    cut (left, percentOf (H, 6.0f));
    cut (right, percentOf (H, 6.0f));
    audioButtons[0]->setBounds (cut (left, r));
    midiButtons[0]->setBounds (cut (right, r));
    audioFileButton->setBounds (cut (left, r));
    midiFileButton->setBounds (cut (right, r));

    // Lines the stepper up with the file button on its left, inset by 11 percent of a row like the
    // bars. A row of 52 gives m = 5 and a stepper 42 high.
    const auto h0 = midiButtons[0]->getHeight();
    const auto m = (int) ((float) h0 * 11.0f / 100.0f);
    rootNoteStepper->setBounds (midiButtons[0]->getRight(), midiFileButton->getBottom() - h0 + m, juce::jmax (percentOf (W, 9.5f), 0), juce::jmax (h0 - 2 * m, 0));
    rootNoteStepper->dragRange = (float) rootNoteStepper->getHeight() * 800.0f / 100.0f;
}

// Places its captions relative to the bars, so resized has to have run first. The down state
// changes only the close icon.
void OVExportPanel::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto w = (float) W;

    // The rounded lower corners of the next fill leave small gaps, and this strip is what shows in
    // them. The upper corners are pushed out of view by starting that fill above the panel.
    const auto s = juce::jmin (W / 100, H);
    g.setColour (OVColours::editorBackground);
    g.fillRect (0, H - s, W, s);

    g.setColour (OVColours::well);
    g.fillRoundedRectangle (0.0f, (float) -(W / 100), w, (float) (H + W / 100), w * 0.4f / 100.0f);

    const auto d = percentOf (H, 90.0f);
    g.setColour (OVColours::menu);
    g.fillRect (W / 2, H / 2 - d / 2, 1, d);

    const auto h0 = (float) audioButtons[0]->getHeight();
    g.setColour (OVColours::activeText);
    g.setFont (OVFonts::getExtraBold (h0 * 28.0f / 100.0f, 0.1f));
    const auto shift = percentOf (W, 3.8f);
    g.drawText ("AUDIO", audioButtons[1]->getBounds().translated (-shift, 0), juce::Justification::centredLeft, false);
    g.drawText ("MIDI", midiButtons[1]->getBounds().translated (-shift, 0), juce::Justification::centredLeft, false);

    g.setFont (OVFonts::getExtraBold (h0 * 18.0f / 100.0f, 0.1f));
    const auto up = (float) H * 8.0f / 100.0f;
    // getBarBounds is relative to the bar's own component, so its position is added to place the
    // caption in the panel.
    const auto barInPanel = [] (const ExportButton& bar)
    { return bar.getBarBounds() + bar.getPosition().toFloat(); };
    g.drawText ("FULL LOOP", barInPanel (*audioButtons[0]).translated (0.0f, -up), juce::Justification::centred, false);
    g.drawText ("SEQUENCE", barInPanel (*midiButtons[0]).translated (0.0f, -up), juce::Justification::centred, false);
    g.drawText ("ROOT NOTE", rootNoteStepper->getBounds().translated (0, -percentOf (H, 8.0f)), juce::Justification::centred, false);

    const auto side = w * 2.8f / 100.0f;
    // At a width of 1000 the close square is 28 wide and spans 945 to 973. The zone that mouseDown
    // accepts is much larger and begins past 850.
    const juce::Rectangle<float> square (w * 97.3f / 100.0f - side, w * 2.1f / 100.0f, side, side);
    g.setColour (OVColours::panel);
    g.fillRoundedRectangle (square, side * 16.0f / 100.0f);
    drawIcon (g, getIcon (down ? "close_on" : "close_off"), square.reduced (side * 37.0f / 100.0f), 1.0f);
}

// The panel is a button because the editor listens for its click as the signal to close the
// overlay.
void OVExportPanel::mouseDown (const juce::MouseEvent& e)
{
    // Only the close zone in the top-right corner is the panel's own button.
    if (e.x > percentOf (getWidth(), 85.0f) && e.y < percentOf (getHeight(), 20.0f))
        juce::Button::mouseDown (e);
}

//==============================================================================
OVExportPanel::ExportButton::ExportButton (unsigned char i, OVManager& m, OVExportPanel* owner)
    : juce::Button (juce::String())
    , index (i)
    , manager (m)
    , exportManager (&m.exportManager)
    , panel (owner)
    , arrowIcon (recolouredCopy ("redo_off", OVColours::idleText, i == 0 ? OVColours::activeText : OVTrackColours::of (i)))
{
    // Being opaque obliges paintButton to cover the whole area, which its fillAll does.
    setOpaque (true);
}

OVExportPanel::ExportButton::~ExportButton() = default;

// Insets the visible bar by fractions of the height: a component of 500 x 100 gets a bar of 358 x
// 78 at (71, 11). The wide side margins leave room for the badge that overlaps the right corner.
void OVExportPanel::ExportButton::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    barBounds = { h * 0.71f, h * 0.11f, juce::jmax (w - 2.0f * 0.71f * h, 0.0f), juce::jmax (h - 2.0f * 0.11f * h, 0.0f) };
}

void OVExportPanel::ExportButton::mouseUp (const juce::MouseEvent& e)
{
    // Cleared before the base class handles the release, so the redraw that follows shows an empty
    // bar.
    progress = 0.0f;
    juce::Button::mouseUp (e);
}

// The outline always has full width, while the fill grows with progress: at 0.5 a bar of 358 is
// filled for 179.
void OVExportPanel::ExportButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto h = (float) getHeight();
    const auto enabled = isEnabled();
    const auto& B = barBounds;

    g.fillAll (OVColours::well);

    // A disabled bar takes the panel colour whatever its index. Bar 0 has no track colour and uses
    // the general ones; the track colours are looked up by bar index, which starts at 1 for the
    // first track.
    const auto colour = ! enabled ? OVColours::panel
                                  : (index == 0 ? (down ? OVColours::accent : OVColours::activeText)
                                                : (down ? OVTrackColours::darkOf (index) : OVTrackColours::of (index)));
    const auto corner = B.getHeight() * 16.0f / 100.0f;
    g.setColour (colour);
    g.fillRoundedRectangle (B.withWidth (juce::jmax (B.getWidth() * progress, 0.0f)), corner);
    g.drawRoundedRectangle (B, corner, B.getHeight() * 2.0f / 100.0f);

    if (index > 0)
    {
        g.setColour (enabled ? OVColours::activeText : OVColours::idleText);
        g.setFont (OVFonts::getExtraBold (h * 25.0f / 100.0f, 0.1f));
        g.drawText (juce::String (index), B.withWidth (B.getHeight()), juce::Justification::centred, false);
    }

    const auto diameter = h * 55.0f / 100.0f;
    // The badge is centred near the bar's upper right corner. Filling it with the background
    // colour first cuts it out of the bar, so the arrow stays readable over a filled one.
    const auto circle = juce::Rectangle<float> (diameter, diameter).withCentre ({ B.getRight() - h * 5.0f / 100.0f, B.getY() + h * 3.0f / 100.0f });
    g.setColour (OVColours::well);
    g.fillEllipse (circle);
    drawIcon (g, enabled ? arrowIcon.get() : getIcon ("redo_on"), circle.reduced (h * 16.0f / 100.0f), 1.0f);
}

// Opens an asynchronous save dialog and calls onChosen only for a local file; a cancelled dialog
// returns an empty URL and is dropped by the same test.
void OVExportPanel::ExportButton::launchSaveDialog (const juce::String& title, const juce::String& pattern, const juce::String& format, std::function<void (const juce::File&)> onChosen)
{
    // Prefers the folder of the last save and goes back to the manager's export folder if that one
    // no longer exists.
    const auto start = panel->exportFolder.exists() ? panel->exportFolder : exportManager->getExportFolder();
    // The chooser belongs to the panel because it has to stay alive after this function returns,
    // for as long as the dialog is open.
    panel->fileChooser = std::make_unique<juce::FileChooser> (title, start.getChildFile (juce::Time::getCurrentTime().formatted (format)), pattern, true);

    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting | juce::FileBrowserComponent::doNotClearFileNameOnRootChange;

    juce::Component::SafePointer<ExportButton> safe (this);
    panel->fileChooser->launchAsync (flags, [safe, onChosen] (const juce::FileChooser& chooser)
                                     {
        const auto url = chooser.getURLResult();

        if (safe == nullptr || ! url.isLocalFile())
            return;

        const auto file = url.getLocalFile();
        onChosen (file);

        // The folder is remembered even if the export into it failed. The pointer is tested again
        // because onChosen may run any code.
        if (safe != nullptr)
            safe->panel->exportFolder = file.getParentDirectory(); });
}

//==============================================================================
OVExportPanel::AudioExportButton::AudioExportButton (unsigned char i, OVManager& m, OVExportPanel* owner)
    : ExportButton (i, m, owner)
{
    icon = recolouredCopy ("export_audio", OVColours::activeText, i == 0 ? OVColours::activeText : OVTrackColours::of (i));

    // Bar 0 listens to the audio files of all tracks and bar i only to that of track i - 1. The
    // destructor has to repeat exactly this selection.
    for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
        if (index == 0 || index == t + 1)
            manager.sequencer.getTrack (t).getAudioFile().addListener (this);

    // Listeners report later changes only, so the initial enabled state is worked out here.
    audioFileChanged();
}

OVExportPanel::AudioExportButton::~AudioExportButton()
{
    for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
        if (index == 0 || index == t + 1)
            manager.sequencer.getTrack (t).getAudioFile().removeListener (this);
}

// A bar is enabled when at least one file it covers is loaded: with only track 1 loaded, bars 0
// and 2 are enabled.
void OVExportPanel::AudioExportButton::audioFileChanged()
{
    auto enabled = false;

    for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
        if ((index == 0 || index == t + 1) && manager.sequencer.getTrack (t).getAudioFile().isLoaded())
            enabled = true;

    setEnabled (enabled);

    // The file button saves through bar 0, so it shares that bar's enabled state.
    if (index == 0 && panel->audioFileButton != nullptr)
        panel->audioFileButton->setEnabled (enabled);
}

// Starts a render to target and the animation that shows its progress. On failure it raises the
// error popup, starts no animation and returns false, so callers must not show the bar as pressed.
// onDone is handed on to the export manager.
bool OVExportPanel::AudioExportButton::startRender (const juce::File& target, std::function<void()> onDone)
{
    if (! exportManager->exportAudioFile (index, target, std::move (onDone)))
    {
        showExportError (manager);
        return false;
    }

    // Registered under the panel, not the bar, so that resetAudioBars and the destructor can
    // remove it without knowing which bar is rendering.
    panel->animator->addAnimation (panel, [this]
                                   {
        // Without a processor there is no running export to ask, and the bar shows as empty.
        progress = exportManager->getProcessor() != nullptr ? exportManager->getProgress() : 0.0f;
        repaint();
        return progress < 1.0f; });
    return true;
}

// The render begins with the press, so the file can be ready while the button is still held, as
// dragging it out requires. It goes to the export folder, and the bar enters its pressed state
// only if the render has started.
void OVExportPanel::AudioExportButton::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto target = createTarget (exportManager->getExportFolder(), panel->loopNameFormat);
    juce::Component::SafePointer<AudioExportButton> safe (this);

    const auto started = startRender (target, [safe, target]
                                      {
        if (safe == nullptr)
            return;

        // Removed before the progress is cleared, because a further frame would overwrite the
        // zero.
        safe->panel->animator->removeAnimation (safe->panel);
        safe->progress = 0.0f;
        safe->setState (juce::Button::buttonNormal);
        safe->repaint();

        // Only a complete file is offered to other programs.
        if (target.getSize() > 0 && safe->panel->dragOut)
            safe->panel->dragOut (target); });

    if (started)
        juce::Button::mouseDown (e);
}

// Releasing during a render cancels it. The base handler is skipped in that case, and
// resetAudioBars, attached to the manager's stop callback, is what returns the bars to rest.
void OVExportPanel::AudioExportButton::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (exportManager->getProcessor() != nullptr)
        exportManager->stopAudioExport();
    else
        ExportButton::mouseUp (e);
}

// The base part fills the background and therefore has to be drawn before the icon.
void OVExportPanel::AudioExportButton::paintButton (juce::Graphics& g, bool, bool down)
{
    ExportButton::paintButton (g, false, down);

    const auto plain = ! isEnabled() || down;
    drawIcon (g, plain ? getIcon ("export_audio") : icon.get(), barBounds.reduced ((float) getHeight() * 15.0f / 100.0f), isEnabled() ? 1.0f : 0.6f);
}

// Renders to a file chosen in the dialog and does not offer it for dragging. The bar can be
// destroyed while the dialog is open or the render is running, so both callbacks test the safe
// pointer first.
void OVExportPanel::AudioExportButton::save()
{
    if (! isEnabled())
        return;

    juce::Component::SafePointer<AudioExportButton> safe (this);
    launchSaveDialog ("Export loop as audio file..", "*.wav", panel->loopNameFormat, [safe] (const juce::File& file)
                      {
        if (safe == nullptr)
            return;

        const auto started = safe->startRender (file, [safe]
                                                {
            if (safe == nullptr)
                return;

            safe->panel->animator->removeAnimation (safe->panel);
            safe->progress = 0.0f;
            safe->setState (juce::Button::buttonNormal);
            safe->repaint(); });

        if (started)
            safe->setState (juce::Button::buttonDown); });
}

//==============================================================================
OVExportPanel::MidiExportButton::MidiExportButton (unsigned char i, OVManager& m, OVExportPanel* owner)
    : ExportButton (i, m, owner)
{
    icon = recolouredCopy ("export_midi", OVColours::activeText, i == 0 ? OVColours::activeText : OVTrackColours::of (i));
}

const juce::String& OVExportPanel::MidiExportButton::nameFormat() const
{
    return index == 0 ? panel->sequenceNameFormat : panel->patternNameFormat;
}

// MIDI files need no render, so the bar fills at once as feedback for the press. Clearing
// draggedOut allows one new file for this gesture.
void OVExportPanel::MidiExportButton::mouseDown (const juce::MouseEvent& e)
{
    progress = 1.0f;
    draggedOut = false;
    juce::Button::mouseDown (e);
}

void OVExportPanel::MidiExportButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::Button::mouseDrag (e);

    // One file per gesture, written only once the pointer has left the bar.
    if (draggedOut || getLocalBounds().contains (e.getPosition()))
        return;

    // Set before the export is tried, so a failure shows one popup and not another for each
    // further mouse movement.
    draggedOut = true;
    // The file serves only the drop, so it goes to the temporary folder and not to the user's
    // export folder.
    const auto target = createTarget (juce::File::getSpecialLocation (juce::File::tempDirectory), nameFormat());

    if (! exportManager->exportMidiFile (index, target))
        showExportError (manager);
    else if (panel->dragOut)
        panel->dragOut (target);
}

void OVExportPanel::MidiExportButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    ExportButton::paintButton (g, highlighted, down);
    drawIcon (g, down ? getIcon ("export_midi") : icon.get(), barBounds.reduced ((float) getHeight() * 20.0f / 100.0f), 1.0f);
}

// Writes the file directly in the dialog's callback, with no progress to show. Bar 0 suggests a
// sequence name and the others a pattern name.
void OVExportPanel::MidiExportButton::save()
{
    juce::Component::SafePointer<MidiExportButton> safe (this);
    launchSaveDialog ("Export sequence/pattern as MIDI file..", "*.mid", nameFormat(), [safe] (const juce::File& file)
                      {
        if (safe != nullptr && ! safe->exportManager->exportMidiFile (safe->index, file))
            showExportError (safe->manager); });
}
