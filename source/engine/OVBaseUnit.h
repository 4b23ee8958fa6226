#pragma once

#include "OVSourceUnit.h"
#include "ovk/ListenerList.h"

/** A unit of the chain with a source upstream, a channel count and a listener list. */
class OVBaseUnit : public OVSourceUnit
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void unitChanged() {}
    };

    OVBaseUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVSourceUnit* sourceUnit) noexcept;

    /** Prepares the source, then takes the track's channel count. */
    void prepare() override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    int getNumChannels() const noexcept { return channels; }

protected:
    /** Sets the source's read position and pulls numSamples into buffer at start. */
    void pull (juce::AudioBuffer<float>& buffer, int start, int numSamples, int64_t position) noexcept;

    /** Fades buffer[start, +length) out from gain 1 - g0 to 1 - g1 on the unit's channels
        while adding incoming[0, +length), faded in from g0 to g1. */
    void crossfade (juce::AudioBuffer<float>& buffer, int start, int length, const juce::AudioBuffer<float>& incoming, int incomingStart, float g0, float g1) const noexcept;

    /** The slice geometry the units divide by is usable: loop length and slice length >= 1. */
    bool hasGeometry() const noexcept { return state->loopLength > 0 && state->sourceSamplesPerSlice > 0; }

    int sliceCount() const noexcept { return juce::jlimit (1, OVTrackState::maxSlices, (int) state->sliceCount); }

    /** The slice that position p (already reduced modulo the loop length) lies in. */
    int sliceAt (int64_t p) const noexcept { return (int) juce::jmin ((int64_t) sliceCount() - 1, p / state->sourceSamplesPerSlice); }

    /** unitChanged to every listener (queued when called off the message thread). */
    void sendChange();

    OVSourceUnit* const source;
    uint8_t channels = 0;

private:
    ovk::ListenerList<Listener> listeners;
};
