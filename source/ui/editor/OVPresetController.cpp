/*
 * Shows the loaded preset's name between two arrows, with Load and Save to the right. The name
 * button listens to the preset manager and updates itself, while the arrows only pass a step of -1
 * or +1 to the callback given at construction. Load forwards its click to the name button, so both
 * act through one toggle state. Save gets no click handler here.
 */
#include "OVPresetController.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVPresetDisplayName.h"

namespace
{
const juce::Colour pressedFill { 0xFF212227 };
// A name of 23 characters is shown whole. One of 24 or more is cut to 22 and gets two dots.
constexpr int longestWholeName = 23;
} // namespace

OVPresetController::PresetButton::PresetButton (OVPresetManager& presets)
    : presetManager (presets)
{
    setOpaque (true);
    setClickingTogglesState (true);
    showPreset (presetManager.getLoadedPresetId());
    presetManager.addListener (this);
}

OVPresetController::PresetButton::~PresetButton()
{
    // The manager must outlive this button, which still calls it here.
    presetManager.removeListener (this);
}

void OVPresetController::PresetButton::showPreset (const juce::String& presetId)
{
    // The id's first character is a prefix and not part of the name. The tooltip keeps the full
    // text that the button may shorten.
    setTooltip (presetId.substring (1));

    auto name = getPresetDisplayName (presetId);

    if (name.length() > longestWholeName)
        name = name.substring (0, longestWholeName - 1) + "..";

    setButtonText (name);
}

void OVPresetController::PresetButton::paintButton (juce::Graphics& g, bool, bool down)
{
    g.fillAll (down ? pressedFill : OVColours::panel);

    // The text dims while another preset is being previewed, though it still names the loaded one.
    const auto previewing = presetManager.getPreviewedPresetId().isNotEmpty();
    g.setColour (previewing ? OVColours::idleText : OVColours::activeText);
    g.setFont (OVFonts::getExtraBold ((float) getHeight() * 26.0f / 100.0f, 0.1f));
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 1);
}

void OVPresetController::PresetButton::loadedPresetChanged (juce::String presetId)
{
    showPreset (presetId);
}

void OVPresetController::PresetButton::previewPresetChanged (juce::String)
{
    // The name stays as it is. paintButton() asks the manager for the preview state itself, so a
    // repaint is enough.
    repaint();
}

OVPresetController::OVPresetController (OVManager& m, StepPresets step)
    : manager (m)
    , presetManager (&m.presetManager)
    , stepPresets (std::move (step))
{
    setOpaque (true);

    presetButton = std::make_unique<PresetButton> (*presetManager);
    addAndMakeVisible (*presetButton);

    const auto makeArrow = [this] (const char* normal, const char* down, int step)
    {
        auto arrow = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);
        arrow->setImages (getIcon (normal), nullptr, getIcon (down));
        arrow->imagePadding = 39;
        arrow->onClick = [this, step]
        {
            // Calling an empty std::function would throw, so without a callback the arrows do
            // nothing.
            if (stepPresets != nullptr)
                stepPresets (step);
        };
        addAndMakeVisible (*arrow);
        return arrow;
    };

    previousButton = makeArrow ("pointer_left_on", "pointer_left_off", -1);
    nextButton = makeArrow ("pointer_right_on", "pointer_right_off", 1);

    const auto makeText = [this] (const char* text)
    {
        auto button = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
        button->setButtonText (text);
        button->textSize = 25.0f;
        addAndMakeVisible (*button);
        return button;
    };

    loadButton = makeText ("Load");
    loadButton->onClick = [this]
    { presetButton->triggerClick(); };
    saveButton = makeText ("Save");
}

OVPresetController::~OVPresetController()
{
    // Children go in reverse order of creation. Load's click handler uses presetButton, which
    // therefore outlives it.
    saveButton.reset();
    loadButton.reset();
    nextButton.reset();
    previousButton.reset();
    presetButton.reset();
}

void OVPresetController::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::raised);

    // The divider is 0.2% of the width but at least one pixel, so it does not vanish in a narrow
    // strip.
    const auto t = juce::jmax (1, (int) ((float) getWidth() * 0.2f / 100.0f));
    g.setColour (OVColours::panel);

    for (auto* button : { saveButton.get(), loadButton.get() })
    {
        const auto width = juce::jmin (button->getWidth(), t);
        g.fillRect (button->getRight() - width, 0, width, getHeight());
    }
}

void OVPresetController::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    // Space is given out from the right. At 600 by 40, Save takes 560 to 600, Load 520 to 560 and
    // the name button 0 to 520. In a narrow strip each minimum limits a button to what is left, so
    // no width goes negative.
    const auto s = juce::jmin (W, H);
    saveButton->setBounds (W - s, 0, s, H);

    const auto l = juce::jmin (W - s, H);
    loadButton->setBounds (saveButton->getX() - l, 0, l, H);

    presetButton->setBounds (0, 0, loadButton->getX(), H);

    // The arrows lie over the ends of the name button. They were added after it, so they are in
    // front and get the clicks there.
    const auto p = juce::jmin (presetButton->getWidth(), H);
    previousButton->setBounds (0, 0, p, H);
    const auto n = juce::jmin (presetButton->getWidth() - p, H);
    nextButton->setBounds (presetButton->getRight() - n, 0, n, H);
}
