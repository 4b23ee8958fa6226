#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Pictures of components for pixel probes and for reviewing looks by eye. */
namespace test
{
/** Paints component and its children into a new image of its size (message thread). */
juce::Image paintToImage (juce::Component& component);

/** Writes image as name.png into the "looks" folder beside the test program; returns the file. */
juce::File saveLook (const juce::Image& image, const juce::String& name);

/** True when the pixel at (x, y) is within tolerance of colour on every channel. */
bool pixelIs (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance = 2);
} // namespace test
