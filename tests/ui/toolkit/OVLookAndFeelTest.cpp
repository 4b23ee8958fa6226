/*
 * Checks what the look-and-feel classes draw and lay out, either by rendering into off-screen
 * images and testing pixels or by comparing returned bounds, colours and sizes. The drawing
 * helpers start from a cleared, fully transparent image, so an unpainted pixel reads 0x00000000
 * and can be told from one painted in a dark colour. Each test body runs on the message thread and
 * makes its own look-and-feel, so no state passes from one test to the next.
 */
#include "OVComboLAF.h"
#include "OVDefaultLAF.h"
#include "OVPresetTagComboLAF.h"

#include "support/ComponentImage.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
// The box must have its size set first, since the image takes its dimensions from it. The arrow
// button's rectangle is passed as zeros, so the arrow's place has to follow from the width and
// height.
juce::Image drawCombo (OVComboLAF& laf, juce::ComboBox& box)
{
    juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    juce::Graphics g (image);
    laf.drawComboBox (g, box.getWidth(), box.getHeight(), false, 0, 0, 0, 0, box);
    return image;
}

juce::Image drawItem (OVComboLAF& laf, bool highlighted, bool ticked)
{
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    juce::PopupMenu::Item item ("WWWWWWWW");
    item.isTicked = ticked;
    laf.drawPopupMenuItemWithOptions (g, image.getBounds(), highlighted, item, juce::PopupMenu::Options());
    return image;
}

// Tells that a colour occurs somewhere, not where: text and arrow pixels depend on glyph shapes
// and antialiasing, so no fixed coordinate is probed for them.
bool containsColour (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test::pixelIs (image, x, y, colour, 6))
                return true;

    return false;
}
} // namespace

TEST (OVComboLAF, ATransparentBoxColourDrawsOnlyTheArrow)
{
    test::runOnMessageThread ([]
                              {
        OVComboLAF laf;
        laf.boxColour = juce::Colour (0x00FFFFFF);
        juce::ComboBox box;
        box.setSize (200, 40);

        const auto image = drawCombo (laf, box);
        EXPECT_TRUE (test::pixelIs (image, 20, 20, juce::Colour (0x00000000)));
        EXPECT_TRUE (containsColour (image, juce::Colour (0xFF9296AA))); // the closed arrow

        // The same look-and-feel is drawn again, so this also checks that a changed boxColour
        // takes effect at the next draw.
        laf.boxColour = juce::Colour (0xFF2C2E37);
        EXPECT_TRUE (test::pixelIs (drawCombo (laf, box), 20, 20, juce::Colour (0xFF2C2E37))); });
}

TEST (OVComboLAF, ComboTextIsPlacedBetweenInsetAndArrow)
{
    test::runOnMessageThread ([]
                              {
        OVComboLAF laf;
        juce::ComboBox box;
        juce::Label label;
        box.setSize (200, 40);
        laf.positionComboBoxText (box, label);
        // The text starts at 14 and 30 px stay free for the arrow, which leaves 200 - 14 - 30 =
        // 156.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (14, 0, 156, 40)); // 35 % and 75 % of 40
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 40.0f * 33.0f / 100.0f); });
}

TEST (OVComboLAF, TickedItemsAreAccentedEvenWhenHighlighted)
{
    test::runOnMessageThread ([]
                              {
        OVComboLAF laf;
        const auto ticked = drawItem (laf, true, true);
        EXPECT_TRUE (containsColour (ticked, juce::Colour (0xFFE33161)));
        // White is the text colour of a plain item, so its absence shows that the tick's accent
        // replaces it instead of being added to it.
        EXPECT_FALSE (containsColour (ticked, juce::Colours::white));
        EXPECT_TRUE (test::pixelIs (ticked, 2, 2, juce::Colour (0xFF252830)));

        const auto plain = drawItem (laf, false, false);
        EXPECT_TRUE (containsColour (plain, juce::Colours::white));
        EXPECT_TRUE (test::pixelIs (plain, 2, 2, juce::Colour (0x00000000))); });
}

TEST (OVPresetTagComboLAF, TagBoxLightsUpUnlessTheFirstItemIsSelected)
{
    test::runOnMessageThread ([]
                              {
        OVPresetTagComboLAF laf (0);
        juce::ComboBox box;
        box.addItemList ({ "-", "Techno", "House" }, 1);
        box.setSize (200, 40);

        // 15 % of the height 40 is 6, so row 3 lies above the painted box and row 20 inside it.
        EXPECT_TRUE (test::pixelIs (drawCombo (laf, box), 20, 3, juce::Colour (0x00000000))); // 15 % off the top
        // JUCE reports index -1 when nothing is selected. That is not the first item, so the box
        // is lit just as it is for "Techno" below.
        EXPECT_TRUE (test::pixelIs (drawCombo (laf, box), 20, 20, juce::Colour (0xFF3F424E))); // nothing selected

        box.setSelectedItemIndex (0, juce::dontSendNotification);
        EXPECT_TRUE (test::pixelIs (drawCombo (laf, box), 20, 20, juce::Colour (0xFF252830)));

        box.setSelectedItemIndex (1, juce::dontSendNotification);
        EXPECT_TRUE (test::pixelIs (drawCombo (laf, box), 20, 20, juce::Colour (0xFF3F424E)));

        EXPECT_EQ (laf.arrowSpace, 0);
        EXPECT_EQ (OVPresetTagComboLAF (1).arrowSpace, 50);
        EXPECT_EQ (OVPresetTagComboLAF (1).fontSize, 28); });
}

TEST (OVDefaultLAF, TooltipsOpenAwayFromTheNearestEdge)
{
    test::runOnMessageThread ([]
                              {
        OVDefaultLAF laf;
        const juce::Rectangle<int> parent (0, 0, 1000, 800);

        // The point lies in the right and lower halves of the parent, so the tooltip must end to
        // the left of it and above it. Only the edges facing the point are compared, which keeps
        // the test independent of the text's measured size.
        const auto lowerRight = laf.getTooltipBounds ("Undo", { 800, 700 }, parent);
        EXPECT_EQ (lowerRight.getRight(), 800 - 12);
        EXPECT_EQ (lowerRight.getBottom(), 700 - 6);

        const auto upperLeft = laf.getTooltipBounds ("Undo", { 100, 100 }, parent);
        EXPECT_EQ (upperLeft.getX(), 124);
        EXPECT_EQ (upperLeft.getY(), 106); });
}

TEST (OVDefaultLAF, TextEditorsTakeTheHouseColours)
{
    test::runOnMessageThread ([]
                              {
        OVDefaultLAF laf;
        EXPECT_EQ (laf.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xFF252830));
        EXPECT_EQ (laf.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xFFE33161));
        EXPECT_EQ (laf.findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xFF3F424E));
        EXPECT_EQ (laf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground),
                   juce::Colour (0xFF222222));
        EXPECT_FALSE (laf.areScrollbarButtonsVisible()); });
}
