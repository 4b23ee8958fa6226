/*
 * Places an icon, and optionally a label, inside a button by percentages of its size. The
 * factories set up images and members, getImageBounds turns the members into a rectangle, and
 * resized and paintButton rely on it. Change the layout members before the button is sized, since
 * setting them triggers no new layout.
 */
#include "OVDrawableButton.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVIcons.h"

OVDrawableButton::OVDrawableButton (const juce::Colour& background)
    : OVStyledButton (background, juce::String(), juce::DrawableButton::ImageFitted)
{
    setEdgeIndent (3);
    // An opaque component promises JUCE to cover its whole area, so this must follow the
    // background's own opacity.
    setOpaque (isFullyOpaque (background));
    setTriggeredOnMouseDown (true);
}

std::unique_ptr<OVDrawableButton> OVDrawableButton::makeIconButton (const juce::String& icon, bool toggles)
{
    auto button = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);

    if (icon.isNotEmpty())
    {
        // A toggling button takes the "_on" icon as its image for the on state, another button as
        // its down image. JUCE copies the drawables it is given, so the shared icons stay with
        // their cache.
        if (toggles)
            button->setImages (getIcon (icon + "_off"), nullptr, nullptr, nullptr, getIcon (icon + "_on"));
        else
            button->setImages (getIcon (icon + "_off"), nullptr, getIcon (icon + "_on"));
    }

    button->setClickingTogglesState (toggles);
    return button;
}

std::unique_ptr<OVDrawableButton> OVDrawableButton::makeOverlayClose (const juce::Colour& background)
{
    auto button = std::make_unique<OVDrawableButton> (background);
    button->setImages (getIcon ("close_off"), nullptr, getIcon ("close_on"));
    button->drawBackground = true;
    button->normalColour = OVColours::deep;
    button->insetX = 30.0f;
    button->insetY = 30.0f;
    // Padding of 45 percent on both sides leaves an icon one tenth of the button's height.
    button->imagePadding = 45;
    return button;
}

juce::Rectangle<float> OVDrawableButton::getImageBounds() const
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto pad = (float) H * (float) imagePadding / 100.0f;
    const auto side = juce::jmax (0.0f, (float) H - 2.0f * pad);
    const auto y = (float) H * (float) imageOffsetY / 100.0f + pad;

    if (imageJustification == juce::Justification::centred)
    {
        // A label reserves half the width, and the icon is centred in the rest. For 200 by 40 with
        // padding 30, pad is 12 and side 16; x is 42 with a label and 92 without.
        const auto labelWidth = label.isNotEmpty() ? (int) ((float) W * 50.0f / 100.0f) : 0;
        const auto x = (float) ((juce::jmax (0, W - labelWidth) - H) / 2) + pad + (float) W * (float) imageOffsetX / 100.0f;
        return { x, y, side, side };
    }

    if (imageJustification == juce::Justification::left)
        return { (float) W * (float) imageOffsetX / 100.0f, y, side, side };

    // Other justifications give an empty area, which makes resized hide the image.
    return {};
}

void OVDrawableButton::resized()
{
    juce::DrawableButton::resized();

    // An empty image area leaves the image untransformed at its own size; show nothing instead.
    const auto showImage = ! getImageBounds().isEmpty();

    for (auto* image : getChildren())
        image->setVisible (showImage);
}

void OVDrawableButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A toggling button shows its toggle state alone, so a press does not flash the down look.
    if (getClickingTogglesState())
        down = false;

    // Background first, then the image, then the label, so that none is covered by the fill.
    paintBackground (*this, g, down);
    juce::DrawableButton::paintButton (g, highlighted, down);

    if (label.isEmpty())
        return;

    const auto bounds = getLocalBounds();
    g.setFont (OVFonts::getExtraBold ((float) getHeight() * 35.0f / 100.0f, 0.1f));
    g.setColour (getToggleState() ? OVColours::accent : OVColours::idleText);
    // The label is centred in the right 70 percent: from x = 60 in a button 200 wide, just past an
    // icon that ends at 58.
    g.drawText (label, bounds.withTrimmedLeft ((int) ((float) bounds.getWidth() * 30.0f / 100.0f)), juce::Justification::centred, true);
}
