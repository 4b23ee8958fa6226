/*
 * Fills the background, then draws a rounded bar from the bottom up, level times the height and
 * capped at full height; a zero, negative or NaN level draws no bar.
 */
#include "OVLevelIndicator.h"

#include "OVColours.h"

OVLevelIndicator::OVLevelIndicator()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void OVLevelIndicator::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (OVColours::panel);

    if (! (level > 0.0f))
        return;

    const auto height = juce::jmin (H, H * level);
    g.setColour (clipping ? OVColours::meterClip : OVColours::meterBar);
    g.fillRoundedRectangle (0.0f, H - height, W, height, W * 50.0f / 100.0f);
}
