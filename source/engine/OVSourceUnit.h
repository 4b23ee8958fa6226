#pragma once

#include "OVPlayheadBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A pull source of a track's chain: the unit downstream sets the read position and asks
    for a block. Positions are samples of the source loop, before stretching. */
class OVSourceUnit
{
public:
    OVSourceUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase) noexcept
        : track (trackIndex)
        , playhead (playheadBase)
        , state (&playheadBase.trackStates[trackIndex])
    {
    }

    virtual ~OVSourceUnit() = default;

    /** Prepares for playback; a unit prepares its source first. */
    virtual void prepare() = 0;

    /** Writes info.numSamples samples for the positions read position onwards into
        info.buffer from info.startSample, on the unit's channels. */
    virtual void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept = 0;

    void setReadPosition (int64_t position) noexcept { readPosition = position; }
    int64_t getReadPosition() const noexcept { return readPosition; }

    const juce::CriticalSection& getLock() const noexcept { return lock; }

protected:
    /** a mod b in 0 .. b - 1 for any sign of a; b must be positive. */
    static int64_t euclideanModulo (int64_t a, int64_t b) noexcept
    {
        const auto r = a % b;
        return r < 0 ? r + b : r;
    }

    /** floor (a / b) for any sign of a; b must be positive. */
    static int64_t floorDivide (int64_t a, int64_t b) noexcept
    {
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    }

    const uint8_t track;
    OVPlayheadBase& playhead;
    OVTrackState* const state;
    int64_t readPosition = 0;
    juce::CriticalSection lock;

private:
    JUCE_DECLARE_NON_COPYABLE (OVSourceUnit)
};
