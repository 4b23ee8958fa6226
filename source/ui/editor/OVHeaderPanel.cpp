/*
 * Lays out and wires the strip of controls across the top of the editor. The constructor builds
 * the controls, gives undo, redo and collapse handlers that go straight to the manager, and shows
 * every control as a child. The MIDI, settings and info buttons only flip their toggle state here,
 * so what they open is up to whoever listens to them. Positions come from resized() alone, where
 * the presets and the logo are placed first and the rest fill the space between them.
 */
#include "OVHeaderPanel.h"

#include "OVColours.h"
#include "OVIcons.h"
#include "OVPercent.h"

namespace
{
constexpr int collapsedEditorHeight = 800;

// A toggling button gets its second icon in the fifth image slot, for the toggled-on state; a
// momentary one gets it in the third, for the time it is pressed.
std::unique_ptr<OVDrawableButton> makeButton (const char* normal, const char* down, bool toggles)
{
    auto button = std::make_unique<OVDrawableButton> (OVColours::raised);
    button->imagePadding = 32;

    if (toggles)
    {
        button->setClickingTogglesState (true);
        button->setImages (getIcon (normal), nullptr, nullptr, nullptr, getIcon (down));
    }
    else
    {
        button->setImages (getIcon (normal), nullptr, getIcon (down));
    }

    return button;
}
} // namespace

OVHeaderPanel::OVHeaderPanel (OVManager& m, bool standalone, OVPresetController::StepPresets stepPresets)
    : manager (m)
{
    // Holds only as long as paint() fills the whole area, since JUCE does not draw the parent
    // behind an opaque component.
    setOpaque (true);

    logoButton = std::make_unique<OVDrawableButton> (OVColours::raised);
    logoButton->setImages (getIcon ("logo"));
    logoButton->imagePadding = -100;
    logoButton->imageJustification = juce::Justification::left;

    transport = std::make_unique<OVTransportController> (manager, standalone);
    presetController = std::make_unique<OVPresetController> (manager, std::move (stepPresets));

    undoButton = makeButton ("undo_off", "undo_on", false);
    undoButton->imageOffsetX = 10;
    undoButton->addShortcut (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    redoButton = makeButton ("redo_off", "redo_on", false);
    redoButton->addShortcut (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));

    midiButton = makeButton ("midi_off", "midi_on", true);
    settingsButton = makeButton ("settings_off", "settings_on", true);
    infoButton = makeButton ("info_off", "info_on", true);
    collapseButton = makeButton ("collapse_off", "collapse_on", false);

    // Goes through the info button, so its toggle state flips and its listeners are told just as
    // for a direct click. triggerClick() is asynchronous: the click arrives after this handler
    // returns.
    logoButton->onClick = [this]
    { infoButton->triggerClick(); };
    undoButton->onClick = [this]
    { manager.actionManager.undo(); };
    redoButton->onClick = [this]
    { manager.actionManager.redo(); };
    collapseButton->onClick = [this]
    { manager.setEditorHeight (collapsedEditorHeight, true); };

    juce::Component* const children[] = { logoButton.get(), transport.get(), presetController.get(), undoButton.get(), redoButton.get(), midiButton.get(), settingsButton.get(), infoButton.get(), collapseButton.get() };

    for (auto* child : children)
        addAndMakeVisible (child);
}

// Deletes the controls in reverse order of declaration; each leaves its parent while the Component
// base is still whole.
OVHeaderPanel::~OVHeaderPanel()
{
    midiButton.reset();
    collapseButton.reset();
    settingsButton.reset();
    infoButton.reset();
    redoButton.reset();
    undoButton.reset();
    presetController.reset();
    transport.reset();
    logoButton.reset();
}

void OVHeaderPanel::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::raised);
}

// Example, up to rounding, for 2000 x 100: presets 832 to 1378, logo 34 to 514, transport 532 to
// 792, squares from 1976 down to 1576. That leaves 198 for undo and redo, which get 120 and 78.
void OVHeaderPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto margin = percentOf (W, 1.2f);
    const auto x0 = margin + percentOf (W, 0.5f);
    const auto usable = juce::jmax (W - 2 * margin - percentOf (W, 0.5f), 0);

    const auto pw = percentOf (W, 27.3f);
    presetController->setBounds (x0 + (usable - pw) / 2 + H, 0, pw, H);

    const auto logoWidth = juce::jmin (usable, percentOf (W, 24.0f));
    logoButton->setBounds (x0, 0, logoWidth, H);
    const auto xr = x0 + logoWidth;

    const auto e = presetController->getX() - percentOf (W, 2.0f);
    const auto transportWidth = juce::jmin (juce::jmax (e - xr, 0), percentOf (W, 13.0f));
    transport->setBounds (e - transportWidth, 0, transportWidth, H);

    auto right = x0 + usable;

    // Fills from the right edge inwards, so in a narrow header the MIDI button, last in the list,
    // is the first to shrink to nothing, and no square covers the logo.
    for (auto* square : { collapseButton.get(), infoButton.get(), settingsButton.get(), midiButton.get() })
    {
        const auto side = juce::jmin (juce::jmax (right - xr, 0), H);
        right -= side;
        square->setBounds (right, 0, side, H);
    }

    // Needs the final bounds of the presets and the MIDI button; if they overlap, both widths
    // become 0.
    const auto s = juce::jmax (midiButton->getX() - presetController->getRight(), 0);
    const auto undoWidth = juce::jmin (s, percentOf (H, 120.0f));
    undoButton->setBounds (presetController->getRight(), 0, undoWidth, H);
    redoButton->setBounds (undoButton->getRight(), 0, juce::jmin (s - undoWidth, percentOf (H, 120.0f)), H);
}
