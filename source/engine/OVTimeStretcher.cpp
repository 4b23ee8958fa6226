#include "OVTimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace
{
using RB = RubberBand::RubberBandStretcher;

// R3 for its formant scale (R2 ignores it). The short window keeps six stereo tracks
// within budget and lowers the delay; channels together keep centred material centred.
constexpr RB::Options stretcherOptions = RB::OptionProcessRealTime
                                         | RB::OptionEngineFiner
                                         | RB::OptionWindowShort
                                         | RB::OptionThreadingNever
                                         | RB::OptionChannelsTogether
                                         | RB::OptionFormantShifted;

// Output kept ready after a re-seek; covers the library's bursty output (one hop) and the
// delay shifts that come with changes of the pitch scale.
constexpr int primedOutput = 2048;

// Stops feeding ahead into a library that gives nothing back (extreme ratios).
constexpr int maxPrimingLead = 32768;

constexpr int outputCapacity = 32768;
} // namespace

struct OVTimeStretcher::Engine
{
    Engine (double sampleRate, int channels)
        : stretcher ((size_t) juce::jmax (1.0, sampleRate), (size_t) channels, stretcherOptions)
        , numChannels (channels)
    {
        stretcher.setMaxProcessSize ((size_t) inputCapacity);
        warmUp();
    }

    // The library grows some buffers the first time it meets an extreme pitch scale; meeting
    // both ends of the slices' range here keeps that off the audio thread.
    void warmUp()
    {
        juce::AudioBuffer<float> silence (numChannels, maxChunk);
        silence.clear();
        juce::AudioBuffer<float> out (numChannels, inputCapacity);

        for (int i = 0; i < 32; ++i)
        {
            stretcher.setPitchScale (i % 2 == 0 ? 0.25 : 4.0);
            stretcher.process (silence.getArrayOfReadPointers(), (size_t) maxChunk, false);

            if (const auto available = stretcher.available(); available > 0)
                stretcher.retrieve (out.getArrayOfWritePointers(), (size_t) std::min (available, inputCapacity));
        }

        stretcher.reset();
        stretcher.setPitchScale (1.0);
    }

    RB stretcher;
    const int numChannels;
    double timeRatio = 1.0;
    float pitchScale = 1.0f;
    float formantScale = 1.0f;
};

OVTimeStretcher::OVTimeStretcher() = default;
OVTimeStretcher::~OVTimeStretcher() = default;

void OVTimeStretcher::configure (double sampleRate)
{
    if (rebuildNeeded || sampleRate != configuredRate)
    {
        mono = std::make_unique<Engine> (sampleRate, 1);
        stereo = std::make_unique<Engine> (sampleRate, 2);
        input.setSize (2, inputCapacity);
        output.setSize (2, outputCapacity);
        configuredRate = sampleRate;
        rebuildNeeded = false;
    }

    prepared = true;
    resetNeeded = true;
}

void OVTimeStretcher::release() noexcept
{
    prepared = false;
    resetNeeded = true;
    rebuildNeeded = true;
}

int OVTimeStretcher::chunkLimit (double rate) const noexcept
{
    // Keeps every read inside the input buffer: m / rate stays below inputCapacity - 1.
    return (int) std::min (rate * (inputCapacity - 2), (double) maxChunk);
}

void OVTimeStretcher::applyParams (Engine& engine, const Params& p) noexcept
{
    auto& s = engine.stretcher;

    if (p.transpose != engine.pitchScale)
    {
        s.setPitchScale (p.transpose);
        engine.pitchScale = p.transpose;
    }

    // The library's formant scale is relative to the transposed envelope, so the factor
    // goes in as it is: the formants move by transpose x formant. At 1 the envelope just
    // follows the transposition and the library skips its formant work.
    if (p.formant != engine.formantScale)
    {
        if (p.formant == 1.0f)
        {
            s.setFormantOption (RB::OptionFormantShifted);
            s.setFormantScale (0.0);
        }
        else
        {
            s.setFormantOption (RB::OptionFormantPreserved);
            s.setFormantScale (p.formant);
        }

        engine.formantScale = p.formant;
    }

    lastParams = p;
}

void OVTimeStretcher::collectOutput (Engine& engine) noexcept
{
    auto& s = engine.stretcher;

    for (;;)
    {
        const auto available = s.available();

        if (available <= 0)
            return;

        if (outputEnd + available > outputCapacity && outputStart > 0)
        {
            for (int c = 0; c < engine.numChannels; ++c)
                std::copy (output.getReadPointer (c, outputStart), output.getReadPointer (c, outputEnd), output.getWritePointer (c));

            outputEnd -= outputStart;
            outputStart = 0;
        }

        const auto count = std::min (available, outputCapacity - outputEnd);

        if (count <= 0)
            return; // full: the rest waits inside the library

        float* dest[2] = { output.getWritePointer (0, outputEnd), output.getWritePointer (1, outputEnd) };
        const auto got = (int) s.retrieve (dest, (size_t) count);
        outputEnd += got;

        const auto dropped = std::min (outputToDrop, outputEnd - outputStart);
        outputStart += dropped;
        outputToDrop -= dropped;

        if (got <= 0)
            return;
    }
}

int OVTimeStretcher::feedChunk (Engine& engine, int outputOffset, int limit, double rate, SourceReader& reader, ParamsProvider& params) noexcept
{
    const auto p = params (outputOffset);
    const auto m = std::max (std::min ({ limit, maxChunk, std::max (p.maximumBlock, 1), chunkLimit (rate) }), 1);

    // The tolerance keeps a whole sample from being lost to rounding (3 x 128/3 is 127.99...).
    const auto x = m / rate + carry;
    const auto k = (int) std::floor (x + 1.0e-9);
    carry = std::max (x - k, 0.0);

    float* in[2] = { input.getWritePointer (0), input.getWritePointer (1) };
    reader (in, k, 0);
    applyParams (engine, p);

    if (k > 0)
        engine.stretcher.process (in, (size_t) k, false);

    collectOutput (engine);
    lead += m;
    return m;
}

void OVTimeStretcher::seek (Engine& engine, int channels, double rate, SourceReader& reader, ParamsProvider& params) noexcept
{
    auto& s = engine.stretcher;
    s.reset();
    carry = 0.0;
    lastChannels = channels;
    outputStart = outputEnd = 0;
    lead = 0;

    if (rate != engine.timeRatio)
    {
        s.setTimeRatio (rate);
        engine.timeRatio = rate;
    }

    applyParams (engine, params (0));

    // The audio before the position stands in for the library's silent start pad, so the
    // first sample kept is already at full level.
    const auto pad = std::min ((int) s.getPreferredStartPad(), inputCapacity);
    outputToDrop = (int) s.getStartDelay();

    if (pad > 0)
    {
        float* in[2] = { input.getWritePointer (0), input.getWritePointer (1) };
        reader (in, pad, pad);
        s.process (in, (size_t) pad, false);
        collectOutput (engine);
    }

    resetNeeded = false;

    while (outputEnd - outputStart < primedOutput && lead < maxPrimingLead)
        feedChunk (engine, lead, maxChunk, rate, reader, params);
}

void OVTimeStretcher::process (float* const* out, int channels, int numSamples, double rate, SourceReader reader, ParamsProvider params) noexcept
{
    if (numSamples <= 0)
        return;

    if (! prepared || (channels != 1 && channels != 2) || ! std::isfinite (rate) || rate < minRate || rate > maxRate)
    {
        for (int c = 0; c < channels; ++c)
            if (out[c] != nullptr)
                juce::FloatVectorOperations::clear (out[c], numSamples);

        return;
    }

    auto& engine = channels == 1 ? *mono : *stereo;

    if (resetNeeded || channels != lastChannels)
        seek (engine, channels, rate, reader, params);
    else if (rate != engine.timeRatio)
    {
        engine.stretcher.setTimeRatio (rate);
        engine.timeRatio = rate;
    }

    // The audio fed now is heard `lead` samples later, so its parameters are those of
    // that moment; each chunk hands out as much as it feeds, so the lead only grows when
    // the library holds back more than the primed margin.
    for (int done = 0; done < numSamples;)
    {
        const auto m = feedChunk (engine, done + lead, numSamples - done, rate, reader, params);

        // A drop in the pitch scale can lengthen the library's delay past the primed
        // margin; feeding ahead keeps the output whole and only lengthens the lead.
        while (outputEnd - outputStart < m && lead < maxPrimingLead)
            feedChunk (engine, done + lead, maxChunk, rate, reader, params);

        lead -= m;

        const auto ready = std::min (m, outputEnd - outputStart);

        for (int c = 0; c < channels; ++c)
        {
            juce::FloatVectorOperations::copy (out[c] + done, output.getReadPointer (c, outputStart), ready);

            if (ready < m)
                juce::FloatVectorOperations::clear (out[c] + done + ready, m - ready);
        }

        outputStart += ready;
        done += m;
    }
}
