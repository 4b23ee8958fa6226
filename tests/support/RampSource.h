#pragma once

#include "OVSourceUnit.h"

namespace test
{
/** A chain source whose sample at position p is p on channel 0 and -p on channel 1, so
    every rendered sample tells which source position it came from. */
class RampSource : public OVSourceUnit
{
public:
    using OVSourceUnit::OVSourceUnit;

    void prepare() override { ++prepares; }

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept override
    {
        for (int c = 0; c < juce::jmin (2, info.buffer->getNumChannels()); ++c)
        {
            auto* d = info.buffer->getWritePointer (c, info.startSample);

            for (int i = 0; i < info.numSamples; ++i)
                d[i] = (float) (c == 0 ? readPosition + i : -(readPosition + i));
        }
    }

    int prepares = 0;
};
} // namespace test
