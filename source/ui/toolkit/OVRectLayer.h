#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Fills a list of rectangles in one colour through an image of its own, drawn again only when
    the rectangles, the colour, the area or the pixel scale change. A view that repaints often
    over the same bars (under a moving playhead or a meter) then blits instead of building the
    rectangles' edge table on every paint; the pixels are those a direct fill gives, also where a
    rectangle reaches past its component's edge in an unclipped paint. Message
    thread only. */
class OVRectLayer
{
public:
    OVRectLayer() = default;

    /** Fills rects (in the context's coordinates) with colour. */
    void draw (juce::Graphics& g, const juce::RectangleList<float>& rects, juce::Colour colour);

private:
    bool holds (const juce::RectangleList<float>& rects, juce::Colour colour, float scale) const;
    void render (const juce::RectangleList<float>& rects, juce::Colour colour, float scale);

    juce::Image image;
    juce::Rectangle<int> area;
    juce::RectangleList<float> drawnRects;
    juce::Colour drawnColour;
    float drawnScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVRectLayer)
};
