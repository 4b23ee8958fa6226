/*
 * Paints toolkit buttons into images and checks single pixels or counts of matching pixels, which
 * shows which fill, text, outline or icon the button chose for its state. The helpers at the top
 * style a button, render it and count colours. A button must have its size before it is rendered,
 * because the image takes its dimensions. Sample points are picked so that a wrong inset or a
 * wrong colour priority changes the result.
 */
#include "OVDefaultLAF.h"
#include "OVDrawableButton.h"
#include "OVTextButton.h"

#include "support/ComponentImage.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour normal { 0xFF204060 };
const juce::Colour on { 0xFF602040 };
const juce::Colour down { 0xFF406020 };
const juce::Colour transparent { 0x00000000 };

// A text button is painted by a direct call, which lets a test pass the down state without mouse
// input. Other buttons go through the whole component so that child drawables are painted too;
// isDown has no effect on them.
juce::Image paintButton (juce::Button& button, bool isDown)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);

    if (auto* text = dynamic_cast<OVTextButton*> (&button))
        text->paintButton (g, false, isDown);
    else
        button.paintEntireComponent (g, true);

    return image;
}

// The default tolerance also accepts shades close to the colour, such as nearly full glyph edges.
// Pass a smaller one where two colours under test lie near each other.
int countPixels (const juce::Image& image, juce::Colour colour, int tolerance = 24)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += test::pixelIs (image, x, y, colour, tolerance) ? 1 : 0;

    return count;
}

// Sets the normal and on fills but leaves the down and disabled colours at their defaults, so a
// test that needs those sets them itself.
void styleFilled (OVButton& style)
{
    style.drawBackground = true;
    style.normalColour = normal;
    style.onColour = on;
}

std::unique_ptr<juce::Drawable> makeSquareIcon (juce::Colour colour)
{
    auto icon = std::make_unique<juce::DrawablePath>();
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 24.0f, 24.0f);
    icon->setPath (square);
    icon->setFill (colour);
    return icon;
}
} // namespace

TEST (OVButton, InsetsAreFractionsOfTheHeight)
{
    test::runOnMessageThread ([]
                              {
        OVTextButton button (transparent);
        styleFilled (button);
        // This is 10 percent of the height: 40 x 0.1 = 4 pixels, so the fill runs from x = 4 to
        // 195. Taken from the width it would be 20 pixels and the check at 4 would fail.
        button.insetX = 10.0f;
        button.setSize (200, 40);

        const auto image = paintButton (button, false);
        EXPECT_TRUE (test::pixelIs (image, 3, 20, transparent));
        EXPECT_TRUE (test::pixelIs (image, 4, 20, normal));
        EXPECT_TRUE (test::pixelIs (image, 195, 20, normal));
        EXPECT_TRUE (test::pixelIs (image, 196, 20, transparent)); });
}

TEST (OVButton, OnlyAFullyOpaqueBackgroundIsFilledAndMakesTheButtonOpaque)
{
    test::runOnMessageThread ([]
                              {
        // The alpha is one step below full. JUCE skips painting what lies behind an opaque
        // component, so isOpaque may be true only when the background really is filled.
        OVTextButton almost (juce::Colour (0xFE112233));
        almost.setSize (40, 20);
        EXPECT_FALSE (almost.isOpaque());
        EXPECT_TRUE (test::pixelIs (paintButton (almost, false), 1, 1, transparent));

        OVDrawableButton opaque (juce::Colour (0xFF112233));
        opaque.setSize (40, 20);
        EXPECT_TRUE (opaque.isOpaque());
        EXPECT_TRUE (test::pixelIs (paintButton (opaque, false), 1, 1, juce::Colour (0xFF112233))); });
}

TEST (OVButton, DownColourShowsOnlyOnMomentaryButtons)
{
    test::runOnMessageThread ([]
                              {
        OVTextButton button (transparent);
        styleFilled (button);
        button.downColour = down;
        button.setSize (100, 30);

        EXPECT_TRUE (test::pixelIs (paintButton (button, true), 50, 15, down));
        EXPECT_TRUE (test::pixelIs (paintButton (button, false), 50, 15, normal));

        // Once clicks toggle the button, the down colour is passed over and the fill follows the
        // toggle state: normal while off, on while on, even when painted as pressed.
        button.setClickingTogglesState (true);
        EXPECT_TRUE (test::pixelIs (paintButton (button, true), 50, 15, normal));

        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (test::pixelIs (paintButton (button, true), 50, 15, on)); });
}

TEST (OVButton, TranslucentDownAndDisabledColoursAreIgnored)
{
    test::runOnMessageThread ([]
                              {
        OVTextButton button (transparent);
        styleFilled (button);
        // Alpha 0x80 makes the colour count as not set, so the pressed button keeps its normal
        // fill.
        button.downColour = down.withAlpha ((juce::uint8) 0x80);
        button.setSize (100, 30);
        EXPECT_TRUE (test::pixelIs (paintButton (button, true), 50, 15, normal));

        // No disabled colour has been set yet, so disabling alone leaves the fill unchanged; an
        // opaque one then replaces it.
        button.setEnabled (false);
        EXPECT_TRUE (test::pixelIs (paintButton (button, false), 5, 15, normal));

        button.disabledColour = juce::Colour (0xFF101010);
        EXPECT_TRUE (test::pixelIs (paintButton (button, false), 5, 15, juce::Colour (0xFF101010))); });
}

TEST (OVButton, DisabledTextTakesTheDisabledColour)
{
    test::runOnMessageThread ([]
                              {
        OVTextButton button (juce::Colours::black);
        button.setButtonText ("MIXER");
        button.textSize = 60.0f;
        button.setSize (200, 50);

        // The count depends on how the font is rasterised, so the test asks for a modest number of
        // text pixels instead of an exact one.
        EXPECT_GT (countPixels (paintButton (button, false), button.textColour), 20);

        button.setEnabled (false);
        const auto disabled = paintButton (button, false);
        EXPECT_EQ (countPixels (disabled, button.textColour), 0);
        // The tolerance of 6 is tighter than the default, so blended edge shades between text and
        // background hardly count as the disabled colour.
        EXPECT_GT (countPixels (disabled, button.textDisabledColour, 6), 20); });
}

TEST (OVButton, OnInsetDrawsTheOnStateAsAnInnerFill)
{
    test::runOnMessageThread ([]
                              {
        // Declared before the button so that it is destroyed after it; a JUCE component must not
        // outlive the look and feel it uses.
        OVDefaultLAF laf; // leaves the DrawableButton's own background transparent
        OVDrawableButton button (transparent);
        button.setLookAndFeel (&laf);
        styleFilled (button);
        // With an inset, the on colour no longer replaces the whole fill: the outer part keeps the
        // normal colour and the on colour is drawn within it.
        button.onInset = 20.0f;
        button.setToggleState (true, juce::dontSendNotification);
        button.setSize (100, 50);

        const auto image = paintButton (button, false);
        EXPECT_TRUE (test::pixelIs (image, 50, 4, normal)); // the ring of the outer fill
        EXPECT_TRUE (test::pixelIs (image, 50, 25, on)); });
}

TEST (OVButton, OutlineIsStrokedInsideTheBackground)
{
    test::runOnMessageThread ([]
                              {
        OVTextButton button (transparent);
        styleFilled (button);
        button.drawOutline = true;
        button.outlineThickness = 10.0f;
        button.setSize (100, 40);

        const auto image = paintButton (button, false);
        // Row 2 tells an inside stroke from one centred on the edge, whose outer half would be
        // clipped away.
        EXPECT_TRUE (test::pixelIs (image, 50, 2, button.outlineColour, 8));
        EXPECT_TRUE (test::pixelIs (image, 50, 20, normal)); });
}

TEST (OVDrawableButton, ImageBoundsFollowPaddingOffsetsAndLabel)
{
    test::runOnMessageThread ([]
                              {
        OVDrawableButton button (transparent);
        // 25 percent of the height of 40 is 10 pixels of padding, which leaves a 20 x 20 image;
        // centred in a width of 100 it starts at x = 40.
        button.imagePadding = 25;
        button.setSize (100, 40);
        EXPECT_EQ (button.getImageBounds(), juce::Rectangle<float> (40.0f, 10.0f, 20.0f, 20.0f));

        button.label = "EXPORT";
        // A label moves the image to the middle of the left half: 25 - 10 = 15. The size and the
        // vertical position stay the same.
        EXPECT_EQ (button.getImageBounds(), juce::Rectangle<float> (15.0f, 10.0f, 20.0f, 20.0f));

        button.imageJustification = juce::Justification::left;
        button.imageOffsetX = 10;
        // The vertical offset is a percentage of the height: 10 percent of 40 moves y from 10 to
        // 14.
        button.imageOffsetY = 10;
        EXPECT_EQ (button.getImageBounds(), juce::Rectangle<float> (10.0f, 14.0f, 20.0f, 20.0f));

        button.imageJustification = juce::Justification::right;
        // Right justification yields no image area, which the next test uses to make the icon
        // disappear.
        EXPECT_TRUE (button.getImageBounds().isEmpty()); });
}

TEST (OVDrawableButton, AnImageWithoutAnAreaIsNotDrawn)
{
    test::runOnMessageThread ([]
                              {
        OVDefaultLAF laf;
        OVDrawableButton button (transparent);
        button.setLookAndFeel (&laf);
        const auto icon = makeSquareIcon (juce::Colours::red);
        button.setImages (icon.get());
        button.setSize (60, 40);
        EXPECT_GT (countPixels (paintButton (button, false), juce::Colours::red, 4), 100);

        button.imageJustification = juce::Justification::right;
        // The justification is a plain field, so assigning it does not lay the button out again;
        // the explicit call makes the new bounds take effect before painting.
        button.resized();
        EXPECT_EQ (countPixels (paintButton (button, false), juce::Colours::red, 4), 0);
        // Detaches the look and feel while both objects are still alive.
        button.setLookAndFeel (nullptr); });
}
