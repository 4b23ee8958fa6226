#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Fills lists of rectangles, each in its own colour, through one image of its own that is drawn
    again only when the lists, the area or the pixel scale change. A view that repaints often
    over the same bars (under a moving playhead or a meter) then blits the part a repaint reaches
    instead of building the rectangles' edge table on every paint; the pixels are those direct
    fills give, also where a rectangle reaches past its component's edge in an unclipped paint.
    Message thread only. */
class OVRectLayer
{
public:
    OVRectLayer() = default;

    /** Empties the layer. */
    void clear();

    /** Adds rects (in the drawing context's coordinates), filled with colour over the lists
        added before. */
    void add (const juce::RectangleList<float>& rects, juce::Colour colour);

    void draw (juce::Graphics& g);

private:
    struct Fill
    {
        juce::RectangleList<float> rects;
        juce::Colour colour;
    };

    void render (float scale);

    std::vector<Fill> fills;
    juce::Image image;
    juce::Rectangle<int> area;
    float drawnScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVRectLayer)
};
