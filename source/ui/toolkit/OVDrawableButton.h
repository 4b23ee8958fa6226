#pragma once

#include "OVButton.h"

/** An icon button in the house style, with an optional label right of the icon. Owners give it
    the "_off" icon as its normal image and the "_on" icon as its down image. */
class OVDrawableButton : public OVStyledButton<juce::DrawableButton>
{
public:
    explicit OVDrawableButton (const juce::Colour& background);

    /** A button on a transparent background showing icon + "_off", and icon + "_on" while it is
        down or, for a toggling button, while it is on; no images for an empty icon. */
    static std::unique_ptr<OVDrawableButton> makeIconButton (const juce::String& icon, bool toggles);

    /** The close button of the settings and library overlays: the close icon on the deep fill. */
    static std::unique_ptr<OVDrawableButton> makeOverlayClose (const juce::Colour& background);

    int imagePadding = 30;
    int imageOffsetX = 0;
    int imageOffsetY = 0;
    int imageJustification = juce::Justification::centred;
    juce::String label;

    juce::Rectangle<float> getImageBounds() const override;
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVDrawableButton)
};
