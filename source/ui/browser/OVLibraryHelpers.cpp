/*
 * Geometry, drag recognition and painting shared by the library's rows, so that a row drawn as a
 * button lines up with the rows drawn as text.
 */
#include "OVLibraryHelpers.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVLibraryPanel.h"

namespace OVLibraryHelpers
{
int pct (int x, float p)
{
    // With x = 333 and p = 4 this is 1332 / 100 = 13.32, so 13.
    return (int) ((double) ((float) x * p) / 100.0);
}

std::unique_ptr<OVDrawableButton> makePaddedButton (const juce::String& icon, int padding)
{
    auto button = OVDrawableButton::makeIconButton (icon, false);
    button->imagePadding = padding;
    return button;
}

bool isPresetDrag (const juce::DragAndDropTarget::SourceDetails& details)
{
    // getArray gives null for a string description, so that test has to come before the first
    // element is read.
    const auto* array = details.description.getArray();
    return array != nullptr && ! array->isEmpty() && array->getFirst().toString().startsWith ("p");
}

void paintRowButtonText (juce::Graphics& g, const juce::Component& button, const OVLibraryPanel& panel, const juce::String& text)
{
    const auto x = pct (panel.getWidth(), 4.0f);
    g.setColour (OVColours::disabledText);
    g.setFont (OVFonts::getExtraBold ((float) button.getHeight() * 30.0f / 100.0f, 0.1f));
    g.drawText (text, juce::Rectangle<int> (x, 0, juce::jmax (0, button.getWidth() - x), button.getHeight()), juce::Justification::centredLeft, true);
}

void paintOutlinedRowButton (juce::Graphics& g, const juce::Component& button, const OVLibraryPanel& panel, const juce::String& text)
{
    const auto W = (float) button.getWidth();
    const auto H = (float) button.getHeight();
    g.setColour (OVColours::placeholderOutline);
    // A button of 200 by 40 gets an outline that starts at 6, 2 and measures 180 by 36.
    g.drawRoundedRectangle (W * 3.0f / 100.0f, H * 5.0f / 100.0f, juce::jmax (0.0f, juce::jmax (0.0f, W - W * 6.0f / 100.0f) - W * 4.0f / 100.0f), juce::jmax (0.0f, H - H * 10.0f / 100.0f), H * 14.0f / 100.0f, 1.0f);
    paintRowButtonText (g, button, panel, text);
}
} // namespace OVLibraryHelpers
