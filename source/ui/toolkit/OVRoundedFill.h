#pragma once

#include <juce_graphics/juce_graphics.h>

/** Fills a rounded rectangle as juce::Graphics::fillRoundedRectangle does, but fills the pixels
    it covers whole as plain rectangles and takes the path only for the rest, so that a repaint
    far from its edges (a playhead, a meter over a large panel) builds no edge table. */
void fillRoundedRectangleByParts (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);
