/*
 * Draws a text button whose caption and colour follow the toggled, pressed and enabled states at
 * paint time, on top of the shared background.
 */
#include "OVTextButton.h"

#include "OVFonts.h"

OVTextButton::OVTextButton (const juce::Colour& background)
    : OVStyledButton (background, juce::String())
{
    setOpaque (isFullyOpaque (background));
    setTriggeredOnMouseDown (true);
}

void OVTextButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // A button that toggles shows its toggle state alone, even while it is held down.
    if (getClickingTogglesState())
        down = false;

    paintBackground (*this, g, down);

    const auto on = getToggleState();
    const auto text = on && toggledText.isNotEmpty() ? toggledText : getButtonText();
    const auto height = (float) getHeight() * textSize / 100.0f;

    g.setFont (OVFonts::getExtraBold (height, text.length() < 2 ? 0.0f : 0.1f));
    g.setColour (! isEnabled() ? textDisabledColour : (on || down ? textOnColour : textColour));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
