/*
 * Makes the picture shown under the pointer during a drag: a translucent panel with one line of
 * text per label, stacked in bands of equal height.
 */
#include "OVDragImage.h"

#include "OVColours.h"
#include "OVFonts.h"

// With keep at 30, a name of 31 characters stays whole, since cutting it would make it longer; one
// of 32 is cut.
juce::String OVDragImage::shorten (const juce::String& name, int keep)
{
    return name.length() >= keep + 2 ? name.substring (0, keep) + ".." : name;
}

juce::Image OVDragImage::make (int width, const juce::StringArray& labels, float bandHeight, float fontScale, juce::uint8 fillAlpha)
{
    const auto height = (int) ((float) labels.size() * bandHeight);
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.fillAll (OVColours::panel.withAlpha (fillAlpha));
    g.setFont (OVFonts::getExtraBold (fontScale * bandHeight, 0.1f));
    g.setColour (OVColours::activeText.withAlpha (OVDragImage::textAlpha));

    const auto textX = (int) (1.2f * bandHeight);
    const auto textWidth = juce::jmax (0, juce::jmax (0, width - textX) - (int) (2.0f * bandHeight));
    auto y = 0;

    for (const auto& label : labels)
    {
        // Bands are cut to whole pixels, and the last can't pass the image's bottom.
        const auto band = juce::jmin ((int) bandHeight, height - y);
        g.drawFittedText (label, textX, y, textWidth, band, juce::Justification::centredLeft, 1);
        y += band;
    }

    return image;
}
