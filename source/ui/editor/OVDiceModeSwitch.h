#pragma once

#include "OVSwitch.h"

/** The Regular / Remix switch drawn as two balls at the right ends of its halves; a click on
    the right half (its middle column included) chooses Remix. */
class OVDiceModeSwitch : public OVSwitch
{
public:
    OVDiceModeSwitch();

    /** The square of option's ball, in local coordinates. */
    juce::Rectangle<float> getBallArea (int option) const noexcept;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVDiceModeSwitch)
};
