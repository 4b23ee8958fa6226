/*
 * Paints a drop shadow for a path its owner sets, over a background filled only when its colour is
 * fully opaque.
 */
#include "OVShadow.h"

OVShadow::OVShadow (const juce::Colour& background)
    : backgroundColour (background)
{
    // JUCE skips painting what lies behind an opaque component, so this must match the fillAll in
    // paint.
    setOpaque (background.getAlpha() == 0xFF);
    setInterceptsMouseClicks (false, false);
}

void OVShadow::setShadowArea (juce::Rectangle<int> area, float cornerPercent)
{
    shadowPath.clear();

    if (! area.isEmpty())
    {
        // A cornerPercent of 10 on an area 200 high gives a radius of 20.
        const auto radius = (float) area.getHeight() * cornerPercent / 100.0f;
        shadowPath.addRoundedRectangle (area.toFloat(), radius);
    }

    repaint();
}

void OVShadow::resized()
{
    // One hundredth of the window height, downwards, wherever the shadow sits.
    shadow.offset = { 0, (int) ((float) getTopLevelComponent()->getHeight() / 100.0f) };
}

void OVShadow::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (backgroundColour);

    if (! shadowPath.isEmpty())
        shadow.drawForPath (g, shadowPath);
}
