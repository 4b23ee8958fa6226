#pragma once

#include "OVColours.h"
#include "OVComboLAF.h"

/** The preset-tag choosers: variant 0 a tag box that lights up when a tag is chosen, variant 1
    and above a bare arrow with a compact multi-column menu. */
class OVPresetTagComboLAF : public OVComboLAF
{
public:
    explicit OVPresetTagComboLAF (unsigned char variant);

    const unsigned char variant;
    juce::Colour selectedColour = OVColours::raised;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight, const juce::PopupMenu::Options& options) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVPresetTagComboLAF)
};
