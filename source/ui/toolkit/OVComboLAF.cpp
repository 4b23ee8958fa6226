/*
 * Draws combo boxes and the menus they open, scaling nearly all of it from the height of the box.
 * For a menu, the box is found through the options' target component, which is how rows and text
 * come out in proportion to the box that opened them. Where there is no target, each menu method
 * has a fallback. The size, colour and arrow members are read afresh at each call, so an owner's
 * change takes effect at the next layout or paint.
 */
#include "OVComboLAF.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVIcons.h"

void OVComboLAF::drawComboArrow (juce::Graphics& g, juce::Rectangle<float> area, bool open)
{
    if (auto* icon = getIcon (open ? "pointer_down_on" : "pointer_down_off"))
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

void OVComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto W = (float) width;
    const auto H = (float) height;
    const auto open = box.isPopupActive();

    // A fully transparent boxColour means no box at all, so the path is not even built.
    if (boxColour.getAlpha() != 0)
    {
        juce::Path path;
        const auto radius = H * 16.0f / 100.0f;
        // The last two flags round the bottom corners; they are off while the popup is open, so
        // the box ends in a straight edge.
        path.addRoundedRectangle (0.0f, 0.0f, W, H, radius, radius, true, true, ! open, ! open);
        g.setColour (boxColour);
        g.fillPath (path);
    }

    if (drawArrow)
    {
        // The arrow sits in a strip at the right end, inset on both sides. For a box 300 by 100, s
        // is 110 and inset 42, so the arrow area starts at x = 232 and is 26 wide. In a very
        // narrow box the width is held at 0 instead of going negative.
        const auto s = juce::jmin (W, H * 110.0f / 100.0f);
        const auto inset = H * 42.0f / 100.0f;
        drawComboArrow (g, { W - s + inset, 0.0f, juce::jmax (0.0f, s - 2.0f * inset), H }, open);
    }
}

void OVComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto W = box.getWidth();
    const auto H = box.getHeight();
    // Both percentages are clamped so that the label never gets a negative width. With the default
    // members and a box 200 by 40, x is 14, the arrow takes 30 and the label is left 156 wide.
    const auto x = juce::jmin (W, (int) ((float) H * (float) textInset / 100.0f));
    const auto w = (W - x) - juce::jmin (W - x, (int) ((float) H * (float) arrowSpace / 100.0f));

    label.setBounds (x, 0, w, H);
    label.setFont (OVFonts::getExtraBold ((float) H * (float) fontSize / 100.0f, 0.1f));
    label.setJustificationType (juce::Justification::centred);
}

void OVComboLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (menuColour);
}

void OVComboLAF::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted, const juce::PopupMenu::Item& item, const juce::PopupMenu::Options& options)
{
    auto r = area.reduced (1);

    if (item.isSeparator)
    {
        // Trimming a third or so from the top and bottom leaves a bar: a row 20 high gives trim 6,
        // and the 18 pixels of r shrink to a bar of 6.
        const auto trim = (int) ((float) area.getHeight() * 34.0f / 100.0f);
        g.setColour (OVColours::well);
        g.fillRect (r.withTrimmedTop (trim).withTrimmedBottom (trim));
        return;
    }

    // A disabled item gets no highlight, so it does not look selectable.
    if (isHighlighted && item.isEnabled)
    {
        g.setColour (OVColours::well);
        g.fillRect (r);
    }

    const auto inset = (int) juce::jmin (5.0f, (float) r.getWidth() * 5.0f / 100.0f);
    const auto textArea = r.reduced (inset, 0);

    auto font = getPopupMenuFont();

    // The same percentage as the box's own label, so menu text and box text match in size. Without
    // a target, the row height is the only measure left.
    if (auto* target = options.getTargetComponent())
        font.setHeight ((float) target->getHeight() * (float) fontSize / 100.0f);
    else
        font.setHeight ((float) area.getHeight() * 45.0f / 100.0f);

    g.setColour (item.isTicked ? OVColours::accent : juce::Colours::white);
    g.setFont (font);
    g.drawFittedText (item.text, textArea, juce::Justification::centred, 1, 0.0f);
}

void OVComboLAF::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName, const juce::PopupMenu::Options& options)
{
    auto font = getPopupMenuFont();

    // Every menu of the program has a target; a menu without one keeps the menu font's height.
    if (auto* target = options.getTargetComponent())
        font.setHeight ((float) target->getHeight() * 0.8f * (float) fontSize / 100.0f);

    g.setColour (OVColours::idleText);
    g.setFont (font);
    g.drawFittedText (sectionName, area, juce::Justification::centred, 1);
}

// The height of 20 is a starting value; the item and header methods above replace it when they
// have a target.
juce::Font OVComboLAF::getPopupMenuFont()
{
    return OVFonts::getExtraBold (20.0f, 0.1f);
}

void OVComboLAF::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight, const juce::PopupMenu::Options& options)
{
    auto* target = options.getTargetComponent();

    if (target == nullptr)
    {
        juce::LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight, options);
        return;
    }

    // A negative standard height is used as a switch for a compact menu with half the width and 80
    // percent of the row height. With a target of 200 by 40 and itemHeight 115, the normal row is
    // 200 by 46 and the compact one 100 by 36, the fraction being cut off.
    if (standardMenuItemHeight >= 0)
    {
        idealWidth = target->getWidth();
        idealHeight = (int) ((float) target->getHeight() * (float) itemHeight / 100.0f);
    }
    else
    {
        idealWidth = (int) ((float) target->getWidth() * 50.0f / 100.0f);
        idealHeight = (int) ((float) target->getHeight() * (float) itemHeight * 0.8f / 100.0f);
    }
}

int OVComboLAF::getPopupMenuBorderSize()
{
    // No border, so rows as wide as the box do not make the menu wider than the box.
    return 0;
}
