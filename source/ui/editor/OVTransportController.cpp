/*
 * Connects a play button, a tempo slider and an optional SYNC button to the playhead. Tempo and
 * sync edits go straight to it, while a play click first checks for a preset preview, host sync
 * and perform mode. The playhead answers through listener callbacks, which update the controls
 * without notification, so an incoming value is not written back. Whenever sync changes,
 * followSync decides whether the space bar and the tempo slider respond.
 */
#include "OVTransportController.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVPercent.h"
#include "OVProcessor.h"

namespace
{
// A text character of 0 makes JUCE compare only the key code and the modifiers.
const juce::KeyPress spaceBar { ' ', juce::ModifierKeys(), 0 };
} // namespace

double OVTransportController::TempoSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    // A drag to 127.6 gives 128. A typed 127.63 passes through and is limited only by the slider's
    // 0.01 step.
    return dragMode != notDragging ? (double) juce::roundToInt (attemptedValue) : attemptedValue;
}

// The label calls this when editing starts and owns the editor it returns. The top indent of 0
// keeps the text from sitting below the centre.
juce::TextEditor* OVTransportController::TempoSliderLAF::SliderTextBox::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    editor->setJustification (juce::Justification::centred);
    editor->setIndents (editor->getLeftIndent(), 0);
    editor->setColour (juce::CaretComponent::caretColourId, OVColours::activeText);
    return editor;
}

void OVTransportController::TempoSliderLAF::SliderTextBox::resized()
{
    juce::Label::resized();

    if (auto* editor = getCurrentTextEditor())
    {
        const auto p = percentOf (getHeight(), 3.0f);
        // The base class has just fitted the editor to the label, so this must follow it. With p 1
        // and a height of 40 the editor runs from -1 and is 42 high. An editor exists only while
        // the text is being edited.
        editor->setBounds (0, -p, getWidth(), getHeight() + 2 * p);
    }
}

juce::Label* OVTransportController::TempoSliderLAF::createSliderTextBox (juce::Slider& slider)
{
    // The slider takes ownership of the returned label.
    auto* box = new SliderTextBox();
    box->setJustificationType (juce::Justification::centred);
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    box->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    box->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    box->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    box->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    box->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    box->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    return box;
}

juce::Font OVTransportController::TempoSliderLAF::getLabelFont (juce::Label& label)
{
    // The size follows the label: at 30 percent, a label 50 pixels high gets a 15-pixel font.
    return OVFonts::getExtraBold ((float) label.getHeight() * valueFontSize / 100.0f, 0.1f);
}

OVTransportController::OVTransportController (OVManager& m, bool standalone)
    : manager (m)
    , playhead (&m.getPlayhead())
    , performanceManager (&m.performanceManager)
{
    setOpaque (true);

    playButton = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);
    playButton->imagePadding = 21;
    playButton->drawBackground = true;
    playButton->insetX = 13.0f;
    playButton->insetY = 13.0f;
    playButton->cornerSize = 50.0f;
    playButton->normalColour = OVColours::panel;
    playButton->onColour = OVColours::panel;
    playButton->setImages (getIcon ("transport_play"), nullptr, nullptr, nullptr, getIcon ("transport_stop"));
    playButton->setToggleState (playhead->playing, juce::dontSendNotification);
    playButton->onClick = [this]
    { playClicked(); };
    addAndMakeVisible (*playButton);

    tempoSlider = std::make_unique<TempoSlider>();
    tempoSlider->setSliderStyle (juce::Slider::LinearBarVertical);
    // A drag starts from the current tempo instead of jumping to the pressed position, and 3000
    // pixels of movement cover the whole range.
    tempoSlider->setSliderSnapsToMousePosition (false);
    tempoSlider->setScrollWheelEnabled (false);
    tempoSlider->setMouseDragSensitivity (3000);
    // The range has to be set before the value, which would otherwise be clamped to the slider's
    // default range.
    tempoSlider->setRange (OVPlayhead::minTempo, OVPlayhead::maxTempo, 0.01);
    tempoSlider->setValue (playhead->tempo, juce::dontSendNotification);
    tempoSlider->setLookAndFeel (&sliderLAF);
    // A drag changes the value many times; opening the step here and closing it in onDragEnd keeps
    // them together in one.
    tempoSlider->onDragStart = [this]
    { manager.actionManager.startAction(); };
    tempoSlider->onValueChange = [this]
    { playhead->setTempo (tempoSlider->getValue(), true); };
    tempoSlider->onDragEnd = [this]
    { manager.actionManager.endAction(); };
    addAndMakeVisible (*tempoSlider);

    // In the standalone program syncButton stays null, so later code tests it before use.
    if (! standalone)
    {
        syncButton = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
        syncButton->drawBackground = true;
        syncButton->normalColour = OVColours::outline;
        syncButton->insetX = 11.0f;
        syncButton->insetY = 17.0f;
        syncButton->cornerSize = 8.0f;
        syncButton->textColour = OVColours::activeText;
        syncButton->textSize = 17.0f;
        syncButton->setButtonText ("SYNC");
        syncButton->setClickingTogglesState (true);
        syncButton->setToggleState (playhead->sync, juce::dontSendNotification);
        syncButton->onClick = [this]
        { playhead->setSync (syncButton->getToggleState(), true); };
        addAndMakeVisible (*syncButton);
    }

    followSync (playhead->sync);
    // Comes last, since the callbacks use the controls built above.
    playhead->addListener (this);
}

OVTransportController::~OVTransportController()
{
    playhead->removeListener (this);
    tempoSlider->setLookAndFeel (nullptr);
}

void OVTransportController::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::raised);
}

// With W 400, H 60 and s 54, play takes 60, SYNC the last 54 and the tempo the 286 between. The
// SYNC slot is kept free even when there is no button, so the tempo has the same bounds either
// way.
void OVTransportController::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto playWidth = juce::jmin (W, H);
    playButton->setBounds (0, 0, playWidth, H);

    const auto s = percentOf (H, 90.0f);
    const auto rest = W - playWidth;
    const auto syncWidth = juce::jmin (rest, s);
    tempoSlider->setBounds (playWidth, 0, juce::jmax (rest - syncWidth, 0), H);

    if (syncButton != nullptr)
        syncButton->setBounds (W - syncWidth, 0, syncWidth, H);
}

// The order of the checks matters: a running preview is ended first, even under host sync, and the
// click then does nothing else. Clicking does not flip the button by itself; playingChanged does,
// so its toggle state here still tells whether playback was running before the click.
void OVTransportController::playClicked()
{
    auto& presets = manager.presetManager;

    if (presets.getPreviewedPresetId().isNotEmpty())
    {
        presets.previewPreset ({});
        return;
    }

    // The host runs the transport.
    if (playhead->sync)
        return;

    if (playhead->performMode)
    {
        if (playButton->getToggleState())
            performanceManager->allKeysOff();
        else
        {
            // The first key of the solo octave, outside the key state, as the lock order asks.
            const juce::ScopedLock sl (manager.getCallbackLock());
            performanceManager->handleNoteOn (nullptr, 0, 12, 1.0f);
        }

        return;
    }

    playhead->setPlaying (! playButton->getToggleState(), false, false);
}

void OVTransportController::followSync (bool sync)
{
    // Clearing first keeps repeated calls from adding the space bar twice.
    playButton->clearShortcuts();

    if (! sync)
        playButton->addShortcut (spaceBar);

    // Both flags are needed: the second also covers the text box, a child of the slider, so the
    // tempo cannot be typed while the host sets it.
    tempoSlider->setInterceptsMouseClicks (! sync, ! sync);
}

void OVTransportController::syncChanged (bool sync)
{
    followSync (sync);

    if (syncButton != nullptr)
        syncButton->setToggleState (sync, juce::dontSendNotification);
}

void OVTransportController::playingChanged (bool playing)
{
    playButton->setToggleState (playing, juce::dontSendNotification);
}

void OVTransportController::tempoChanged (double bpm)
{
    tempoSlider->setValue (bpm, juce::dontSendNotification);
}
