/*
 * Paints a shadow component into images and checks its alpha at chosen points, then clicks through
 * it onto a button below. The shadow covers the whole window and draws nothing until it is given
 * an area that is not empty. A second test checks how far the shadow falls, which depends on the
 * height of the top-level component.
 */
#include "OVShadow.h"

#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
/** A button under a transparent shadow that covers the whole window. */
struct Covered : juce::Component
{
    Covered()
    {
        setSize (300, 200);
        button.setBounds (100, 80, 100, 40);
        button.onClick = [this]
        { ++clicks; };
        addAndMakeVisible (button);
        shadow.setBounds (getLocalBounds());
        // Added after the button and therefore above it, so a click on the button has to pass
        // through the shadow.
        addAndMakeVisible (shadow);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }

    juce::TextButton button;
    OVShadow shadow { juce::Colours::transparentBlack };
    int clicks = 0;
};
} // namespace

TEST (OVShadow, DrawsOnlyTheShadowAndLetsClicksThrough)
{
    test::MessageThreadOwned<Covered> window;
    test::DesktopInput input (*window);

    test::runOnMessageThread ([&]
                              {
        auto& shadow = window->shadow;
        EXPECT_FALSE (shadow.isOpaque());
        // Opacity follows the colour given to the constructor: a solid one makes the component
        // opaque, a transparent one does not.
        EXPECT_TRUE (OVShadow (juce::Colour (0xFF3F424E)).isOpaque());

        // Nothing before an area is given, nor after an empty one.
        auto image = test::paintToImage (shadow);
        EXPECT_TRUE (test::pixelIs (image, 150, 100, juce::Colours::transparentBlack));
        shadow.setShadowArea ({}, 16.0f);
        image = test::paintToImage (shadow);
        EXPECT_TRUE (test::pixelIs (image, 150, 100, juce::Colours::transparentBlack));

        // Darkest under the middle of the area, soft beyond its edge, nothing far away.
        shadow.setShadowArea ({ 50, 50, 200, 100 }, 16.0f);
        // The area spans x = 50 to 250 and y = 50 to 150. Its middle is (150, 100), (150, 155)
        // lies 5 pixels below the edge, within the radius of 16, and (5, 5) is 45 pixels away on
        // both axes.
        image = test::paintToImage (shadow);
        EXPECT_GT (image.getPixelAt (150, 100).getAlpha(), 0x30);
        EXPECT_GT (image.getPixelAt (150, 155).getAlpha(), 0);
        EXPECT_LT (image.getPixelAt (150, 155).getAlpha(), image.getPixelAt (150, 100).getAlpha());
        EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0); });

    input.click (window->button, { 50.0f, 20.0f });
    test::runOnMessageThread ([&]
                              { EXPECT_EQ (window->clicks, 1); });
}

TEST (OVShadow, FallsByOneHundredthOfTheWindowHeight)
{
    test::runOnMessageThread ([]
                              {
        juce::Component top;
        top.setSize (400, 750);
        OVShadow shadow (juce::Colours::transparentBlack);
        top.addAndMakeVisible (shadow);
        shadow.setBounds (0, 0, 400, 300);
        // 750 / 100 = 7.5 is cut to 7. The shadow's own height of 300 would have given 3.
        EXPECT_EQ (shadow.shadow.offset, juce::Point<int> (0, 7));

        shadow.setSize (0, 0);
        shadow.setShadowArea ({ 0, 0, 10, 10 }, 16.0f);
        test::paintToImage (shadow); });
}
