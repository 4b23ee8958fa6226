#include "OVRoundedFill.h"

#include <cmath>

void fillRoundedRectangleByParts (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    // At a fractional scale whole logical pixels are not whole pixels of the image.
    if (const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor(); scale != std::floor (scale))
    {
        g.fillRoundedRectangle (area, cornerSize);
        return;
    }

    // The corners' extent across and down, clamped as the path clamps them.
    const auto rx = juce::jmin (cornerSize, area.getWidth() * 0.5f);
    const auto ry = juce::jmin (cornerSize, area.getHeight() * 0.5f);
    const auto whole = [] (float left, float top, float right, float bottom)
    {
        return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (left), (int) std::ceil (top), (int) std::floor (right), (int) std::floor (bottom));
    };

    // Pixels wholly inside: the band across clear of the corners' height and the band down clear
    // of their width, each less its outermost pixels, which the path's edges may not cover whole.
    juce::RectangleList<int> inside;
    inside.add (whole (area.getX(), area.getY() + ry, area.getRight(), area.getBottom() - ry).reduced (1));
    inside.add (whole (area.getX() + rx, area.getY(), area.getRight() - rx, area.getBottom()).reduced (1));

    if (! inside.isEmpty())
        g.fillRectList (inside);

    const juce::Graphics::ScopedSaveState state (g);

    for (const auto& part : inside)
        g.excludeClipRegion (part);

    if (! g.isClipEmpty())
        g.fillRoundedRectangle (area, cornerSize);
}
