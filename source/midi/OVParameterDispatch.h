#pragma once

#include "OVMidiMapping.h"

#include <optional>

class OVManager;
class OVPlayhead;
class OVPerformanceManager;
class OVTrack;

/** Carries out a mapped MIDI message as the call of the model setter that the parameter's
    control would make; keeps no value of its own. Triggers flash their button in the editor. */
class OVParameterDispatch
{
public:
    OVParameterDispatch (OVManager& manager, OVPlayhead& playhead, OVPerformanceManager& performance,
                         OVMidiMapping& mapping);

    /** value is 0 to 127 for a controller, 255 or 0 for a key press or release. Runs under the
        mapping's lock, with the processor's callback lock held. */
    void apply (const OVMidiParameter& parameter, int value, bool fromKey);

private:
    // What the parameter's control would set, or nothing for a message that changes nothing.
    struct Toggle
    {
        bool fromKey;
        int value;
        bool lowIsOn = false;

        /** The new value given the reference value; nothing for a key release. */
        std::optional<bool> next (bool current) const noexcept;
    };

    template <typename Function>
    void forAffectedTracks (Function&& function);

    OVTrack& referenceTrack();
    void applyGlobal (int id, int v, const Toggle& toggle);
    void applySequencer (int id, int v, const Toggle& toggle);
    void applyUnit (int id, int v, const Toggle& toggle);
    void applyActiveTrack (int id, int v, const Toggle& toggle);
    void applyTrack (int id, int v, const Toggle& toggle);
    void applyPerformance (int id, const Toggle& toggle);
    void moveRangeEdge (bool left, int v);
    void flash (unsigned short id);
    void showMomentary (bool down);

    OVManager& manager;
    OVPlayhead& playhead;
    OVPerformanceManager& performance;
    OVMidiMapping& mapping;

    JUCE_DECLARE_NON_COPYABLE (OVParameterDispatch)
};
