#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** One MIDI-mappable control of a panel: its parameter and its bounds in the panel. */
struct OVMappingTarget
{
    uint16_t parameterId = 0;
    juce::Rectangle<int> area;
};
