#pragma once

#include <juce_core/juce_core.h>

/** How MIDI reaches a parameter, and which messages may be learned for it. */
enum class OVMidiParameterKind : juce::uint8
{
    continuous, // learned from controllers only; the value is scaled onto the parameter's range
    toggle, // learned from controllers or notes
    trigger // learned from controllers or notes
};

/** One of the parameters that MIDI learn can map. */
struct OVMidiParameter
{
    /** Unique but not contiguous; what the dispatch switches on and the stored mapping holds. */
    juce::uint16 id = 0;
    juce::String name;
    OVMidiParameterKind kind = OVMidiParameterKind::continuous;
};
