/*
 * Draws a combo box in one of two styles and shapes its popup menu to match. The variant passed at
 * construction picks the style: the constructor sets sizes and colours from it, and drawing and
 * item sizing test it again.
 */
#include "OVPresetTagComboLAF.h"

#include "OVColours.h"

OVPresetTagComboLAF::OVPresetTagComboLAF (unsigned char variantToUse)
    : variant (variantToUse)
{
    boxColour = OVColours::well;
    menuColour = juce::Colour (0xFF1C1D21);
    textInset = 0;
    arrowSpace = variant > 0 ? 50 : 0;
    fontSize = variant > 0 ? 28 : 35;
}

void OVPresetTagComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto W = (float) width;
    const auto H = (float) height;
    // Sizes follow the height: for 200 by 40, s is 28 and inset 10.8, so the arrow starts at 182.8
    // and is 6.4 wide.
    const auto s = juce::jmin (W, H * 70.0f / 100.0f);
    const auto inset = H * 27.0f / 100.0f;
    const auto arrowX = W - s + inset;
    const auto arrowW = juce::jmax (0.0f, s - 2.0f * inset);
    const auto open = box.isPopupActive();

    if (variant > 0)
    {
        drawComboArrow (g, { arrowX, 0.0f, arrowW, H }, open);
        return;
    }

    const auto boxHeight = 0.7f * H;
    g.setColour (box.getSelectedItemIndex() == 0 ? boxColour : selectedColour);
    g.fillRoundedRectangle (0.0f, 0.15f * H, W, boxHeight, boxHeight * 16.0f / 100.0f);

    if (drawArrow)
        drawComboArrow (g, { arrowX, 0.15f * H, arrowW, boxHeight }, open);
}

juce::PopupMenu::Options OVPresetTagComboLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The target area lies two box widths to the left: a box 100 wide at x = 500 gives a target at
    // x = 300.
    return OVComboLAF::getOptionsForComboBoxPopupMenu (box, label)
        .withMinimumNumColumns (5)
        .withMaximumNumColumns (7)
        .withTargetScreenArea (box.getScreenBounds().translated (-2 * box.getWidth(), 0));
}

void OVPresetTagComboLAF::getIdealPopupMenuItemSizeWithOptions (const juce::String&, bool, int standardMenuItemHeight, int& idealWidth, int& idealHeight, const juce::PopupMenu::Options& options)
{
    idealHeight = (int) ((float) standardMenuItemHeight * (variant > 0 ? 0.9f : 1.1f));

    // Each item is as wide as the box; without a target component idealWidth keeps the caller's
    // value.
    if (auto* target = options.getTargetComponent())
        idealWidth = target->getWidth();
}
