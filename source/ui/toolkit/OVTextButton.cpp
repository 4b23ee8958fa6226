#include "OVTextButton.h"

#include "OVFonts.h"

OVTextButton::OVTextButton (const juce::Colour& background)
    : juce::TextButton (juce::String())
    , OVButton (background)
{
    setOpaque (isFullyOpaque (background));
    setTriggeredOnMouseDown (true);
}

void OVTextButton::paintButton (juce::Graphics& g, bool, bool down)
{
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

void OVTextButton::mouseDown (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<OVTextButton> alive (this);
    juce::TextButton::mouseDown (e);

    if (alive != nullptr)
        callMouseDown();
}

void OVTextButton::mouseDrag (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<OVTextButton> alive (this);
    juce::TextButton::mouseDrag (e);

    if (alive != nullptr)
        callMouseDrag (e);
}

void OVTextButton::mouseUp (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<OVTextButton> alive (this);
    juce::TextButton::mouseUp (e);

    if (alive != nullptr)
        callMouseUp();
}

void OVTextButton::mouseDoubleClick (const juce::MouseEvent&)
{
    callMouseDoubleClick();
}
