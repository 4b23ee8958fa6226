#include "OVRectLayer.h"

#include <algorithm>
#include <cmath>

void OVRectLayer::draw (juce::Graphics& g, const juce::RectangleList<float>& rects, juce::Colour colour)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (rects.isEmpty() || ! (scale > 0.0f))
        return;

    if (! holds (rects, colour, scale))
        render (rects, colour, scale);

    if (image.isValid())
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated (area.getPosition()));
}

bool OVRectLayer::holds (const juce::RectangleList<float>& rects, juce::Colour colour, float scale) const
{
    return colour == drawnColour && scale == drawnScale
           && std::equal (rects.begin(), rects.end(), drawnRects.begin(), drawnRects.end());
}

void OVRectLayer::render (const juce::RectangleList<float>& rects, juce::Colour colour, float scale)
{
    // The image covers every pixel the rectangles touch, also past their component's edge.
    area = rects.getBounds().getSmallestIntegerContainer();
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
        ig.setColour (colour);
        ig.fillRectList (rects);
    }

    drawnRects = rects;
    drawnColour = colour;
    drawnScale = scale;
}
