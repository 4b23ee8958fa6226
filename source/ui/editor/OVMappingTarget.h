#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

/** One MIDI-mappable control of a panel: its parameter and its bounds in the panel. */
struct OVMappingTarget
{
    uint16_t parameterId = 0;
    juce::Rectangle<int> area;

    /** What a panel with MIDI-mappable controls offers the learn overlay and the mapping's
        flash. The editor finds its panels' sources by type, so a panel takes part by deriving
        from this. */
    class Source
    {
    public:
        virtual ~Source() = default;

        /** The controls shown now, built on each call; message thread. */
        virtual std::vector<OVMappingTarget> getMappingTargets() const = 0;

        /** The control that shows the parameter, or null; agrees with the targets. May run on
            the MIDI thread: it may only read pointers fixed while the panel lives. */
        virtual juce::Component* getControlForParameter (uint16_t parameterId) const = 0;
    };
};
