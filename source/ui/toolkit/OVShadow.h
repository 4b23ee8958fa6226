#pragma once

#include "OVColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A soft drop shadow under a rounded rectangle that its owner places over the panels below, so
    that a raised panel seems to float. It never takes clicks: the controls below stay usable. */
class OVShadow : public juce::Component
{
public:
    explicit OVShadow (const juce::Colour& background);

    /** The rounded rectangle that casts the shadow, in this component's coordinates. */
    void setShadowArea (juce::Rectangle<int> area, float cornerPercent);

    juce::Path shadowPath;
    juce::DropShadow shadow { OVColours::dropShadow, 15, {} };
    const juce::Colour backgroundColour;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVShadow)
};
