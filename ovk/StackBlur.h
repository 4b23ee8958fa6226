#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ovk
{
/** Blurs image in place with the Stack Blur kernel: a horizontal pass over every row, then a
    vertical pass over every column, each output the average of the 2 x radius + 1 pixels
    around it weighted 1, 2, .. radius + 1 .. 2, 1, pixels beyond an edge counting as the edge
    pixel. Every channel of the pixel format is blurred (for ARGB, the premultiplied colours and
    the alpha alike). Radii below 1 change nothing; radii above 254 count as 254.
*/
void stackBlur (juce::Image& image, int radius);
} // namespace ovk
