#include "OVRectLayer.h"

#include <cmath>

void OVRectLayer::clear()
{
    fills.clear();
    drawnScale = 0.0f;
}

void OVRectLayer::add (const juce::RectangleList<float>& rects, juce::Colour colour)
{
    if (! rects.isEmpty())
        fills.push_back ({ rects, colour });

    drawnScale = 0.0f;
}

void OVRectLayer::draw (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // At a fractional scale the image's pixels would not fall on the screen's.
    if (scale != std::floor (scale))
    {
        for (const auto& fill : fills)
        {
            g.setColour (fill.colour);
            g.fillRectList (fill.rects);
        }

        return;
    }

    if (fills.empty())
        return;

    if (scale != drawnScale)
        render (scale);

    // Only the parts a repaint reaches: a blit builds an edge table as large as its image, and
    // a clip's bounds (a playhead's line and the meters far to its right) can span all of it.
    // The columns the clip reaches are blitted, one run of columns at a time.
    const auto reach = g.getClipBounds().getIntersection (area);

    if (! image.isValid() || reach.isEmpty())
        return;

    const auto blit = [&] (int left, int right)
    {
        const auto part = reach.withLeft (left).withRight (right);
        const auto pixels = ((part - area.getPosition()) * (int) scale).getIntersection (image.getBounds());
        g.drawImageTransformed (image.getClippedImage (pixels), juce::AffineTransform::translation (pixels.getPosition().toFloat()).scaled (1.0f / scale).translated (area.getPosition()));
    };

    constexpr int columnWidth = 32;
    auto runStart = -1;

    for (auto x = reach.getX(); x < reach.getRight(); x += columnWidth)
    {
        const auto right = juce::jmin (x + columnWidth, reach.getRight());

        if (g.clipRegionIntersects (reach.withLeft (x).withRight (right)))
        {
            runStart = runStart < 0 ? x : runStart;
            continue;
        }

        if (runStart >= 0)
            blit (runStart, x);

        runStart = -1;
    }

    if (runStart >= 0)
        blit (runStart, reach.getRight());
}

void OVRectLayer::render (float scale)
{
    // The image covers every pixel the rectangles touch, also past their component's edge.
    juce::Rectangle<float> bounds;

    for (const auto& fill : fills)
        bounds = bounds.isEmpty() ? fill.rects.getBounds() : bounds.getUnion (fill.rects.getBounds());

    area = bounds.getSmallestIntegerContainer();
    const auto width = (int) std::ceil ((float) area.getWidth() * scale);
    const auto height = (int) std::ceil ((float) area.getHeight() * scale);

    if (width <= 0 || height <= 0)
        image = {};
    else if (image.getWidth() != width || image.getHeight() != height)
        image = juce::Image (juce::Image::ARGB, width, height, true);
    else
        image.clear (image.getBounds());

    if (image.isValid())
    {
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::translation (-area.getPosition()).scaled (scale));

        for (const auto& fill : fills)
        {
            ig.setColour (fill.colour);
            ig.fillRectList (fill.rects);
        }
    }

    drawnScale = scale;
}
