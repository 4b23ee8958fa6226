/*
 * Paints dice balls in two looks, chosen by the alpha of the colour passed in: an opaque colour
 * gives a layered glossy ball, any other a glow in the accent colour. The button override picks
 * area and colour, and OVDiceModeSwitch calls the same static painter.
 */
#include "OVDiceButtonLAF.h"

namespace
{
const juce::Colour glossTop { 0xFF999999 };
const juce::Colour glossEnd { 0x00CCCCCC };

// Cuts each channel's distance to 255 by a factor of 1.1 and keeps alpha: 145 becomes 155.
juce::Colour brightened (juce::Colour c)
{
    const auto lift = [] (juce::uint8 v)
    { return (juce::uint8) (255.0f - (float) (255 - v) / 1.1f); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

void OVDiceButtonLAF::drawDiceBall (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto h = area.getHeight();
    g.setColour (OVColours::panel);
    g.fillEllipse (area.reduced (h * 7.5f / 100.0f));

    const auto b = area.reduced (h * 14.5f / 100.0f);
    const auto bh = b.getHeight();
    const auto cx = b.getX() + b.getWidth() / 2.0f;
    const auto cy = b.getY() + bh / 2.0f;

    if (colour.getAlpha() == 0xFF)
    {
        g.setColour (OVColours::panel);
        const auto narrow = bh * 1.0f / 100.0f;
        const auto raise = bh * 3.0f / 100.0f;
        g.fillEllipse (b.getX() + narrow, b.getY() - raise, juce::jmax (0.0f, b.getWidth() - 2.0f * narrow), bh + raise);

        g.setColour (colour);
        g.fillEllipse (b);

        g.setGradientFill (juce::ColourGradient (glossTop, cx, b.getY(), glossEnd, cx, b.getY() + bh * 30.0f / 100.0f, false));
        g.fillEllipse (b);

        // Painted over the gloss: it is opaque out to 95% of the radius and thins towards the rim,
        // so the gloss shows through only there.
        juce::ColourGradient edge (colour, cx, cy, colour.withAlpha ((juce::uint8) 0x66), cx, b.getY(), true);
        edge.addColour (0.95, colour);
        g.setGradientFill (edge);
        g.fillEllipse (b);
        return;
    }

    g.setGradientFill (juce::ColourGradient (brightened (OVColours::accent), cx, cy, OVColours::accent, bh * 9.0f / 100.0f, cy, true));
    g.fillEllipse (b);
}

void OVDiceButtonLAF::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool down)
{
    const auto W = button.getWidth();
    const auto H = button.getHeight();
    const auto hasImages = button.getNormalImage() != nullptr || (button.getToggleState() && button.getCurrentImage() != nullptr);

    if (! hasImages)
    {
        // Transparent black is a signal, not a paint: its zero alpha selects the glowing look for
        // the pressed state.
        drawDiceBall (g, juce::Rectangle<int> (0, 0, W, H).toFloat(), down ? juce::Colours::transparentBlack : OVColours::accent);
        return;
    }

    // The ball is a centred square as high as the button: 140 by 100 puts it at x 20.
    drawDiceBall (g, juce::Rectangle<int> ((W - H) / 2, 0, H, H).toFloat(), down ? OVColours::accent : idleBall);
}
