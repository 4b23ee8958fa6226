#pragma once

#include "OVDefaultLAF.h"

/** Draws the control panel's dice buttons as glossy round balls: the big dice button (no
    images) and the momentary button (its icon drawn over the ball by the button). */
class OVDiceButtonLAF : public OVDefaultLAF
{
public:
    OVDiceButtonLAF() = default;

    static inline const juce::Colour idleBall { 0xFF585B6A };
    static inline const juce::Colour ballWell { 0xFF525362 };

    static void drawDiceBall (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVDiceButtonLAF)
};
