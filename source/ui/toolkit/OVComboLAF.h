#pragma once

#include "OVColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Combo boxes and their popup menus in the house style. Sizes are percentages of the box height;
    owners may change the members after construction. */
class OVComboLAF : public juce::LookAndFeel_V4
{
public:
    OVComboLAF() = default;

    juce::Colour boxColour = OVColours::panel;
    juce::Colour menuColour = OVColours::panel;
    int textInset = 35;
    int arrowSpace = 75;
    int fontSize = 33;
    int itemHeight = 115;
    bool drawArrow = true;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted, const juce::PopupMenu::Item& item, const juce::PopupMenu::Options& options) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName, const juce::PopupMenu::Options& options) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight, const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSize() override;

protected:
    /** Draws the drop-down arrow fitted into area, open or closed. */
    static void drawComboArrow (juce::Graphics& g, juce::Rectangle<float> area, bool open);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVComboLAF)
};
