#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** One MIDI-mappable control of a panel: the id of its parameter in the parameter table and
    its bounds in the coordinates of the panel that lists it. */
struct OVMappingTarget
{
    juce::uint16 parameterId = 0;
    juce::Rectangle<int> area;

    /** What a panel with MIDI-mappable controls offers the learn overlay and the mapping's
        flash. The editor finds its panels' sources by type, so a panel takes part by deriving
        from this. */
    class Source
    {
    public:
        virtual ~Source() = default;

        /** The controls shown now, built on each call; message thread. */
        virtual std::vector<OVMappingTarget> getMappingTargets() = 0;

        /** The control that shows the parameter, or null. May run on the MIDI thread: it may
            only read pointers fixed while the panel lives. */
        virtual juce::Component* getControlForParameter (juce::uint16 parameterId) = 0;
    };
};
