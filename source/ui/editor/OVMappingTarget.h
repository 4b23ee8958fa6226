#pragma once

#include <juce_graphics/juce_graphics.h>

/** One MIDI-mappable control of a panel: the parameter's id and the control's bounds in the
    panel's coordinates, where the MIDI-learn overlay places its box. */
struct OVMappingTarget
{
    juce::uint16 parameterId = 0;
    juce::Rectangle<int> area;
};
