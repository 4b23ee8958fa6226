#pragma once

#include "OVButton.h"
#include "OVColours.h"

/** A text button in the house style; it clicks on mouse-down unless its owner says otherwise. */
class OVTextButton : public OVStyledButton<juce::TextButton>
{
public:
    explicit OVTextButton (const juce::Colour& background);

    float textSize = 32.0f;
    juce::String toggledText;
    juce::Colour textColour = OVColours::idleText;
    juce::Colour textOnColour = OVColours::accent;
    juce::Colour textDisabledColour = OVColours::disabledText;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVTextButton)
};
