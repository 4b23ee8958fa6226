#pragma once

#include "OVButton.h"

/** A text button in the house style; it clicks on mouse-down unless its owner says otherwise. */
class OVTextButton : public OVStyledButton<juce::TextButton>
{
public:
    explicit OVTextButton (const juce::Colour& background);

    float textSize = 32.0f;
    juce::String toggledText;
    juce::Colour textColour { 0xFF9296AA };
    juce::Colour textOnColour { 0xFFE33161 };
    juce::Colour textDisabledColour { 0xFF3C3C3C };

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVTextButton)
};
