/*
 * Turns a request for output samples into reads of source samples. process() checks the request,
 * picks the engine for the channel count, re-seeks when a reset is due and then works in chunks,
 * asking for parameters before each one. feedChunk works out how much source a chunk owes, and all
 * source comes through the caller's reader, so the caller's position moves with it. configure()
 * has to run first, because the engines and the shared input buffers get their sizes there.
 */
#include "OVTimeStretcher.h"

#include <algorithm>
#include <cmath>

OVTimeStretcher::OVTimeStretcher() = default;
OVTimeStretcher::~OVTimeStretcher() = default;

void OVTimeStretcher::configure (double sampleRate)
{
    if (rebuildNeeded || sampleRate != configuredRate)
    {
        // The lengths come from the rate as single precision, as the host hands it over.
        const auto r = (double) (float) sampleRate;
        const auto block = (int) (r * 0.1);
        const auto interval = (int) (r * 0.04);

        mono.configure (1, block, interval);
        stereo.configure (2, block, interval);

        for (auto* engine : { &mono, &stereo })
            engine->setFormantBase ((float) (formantBaseHz / r));

        // Leaves room for the priming read in seek, which may take maxReadPerOutput samples for
        // each output sample of latency; process() must not allocate later.
        for (auto& channel : input)
            channel.assign ((size_t) std::max ((stereo.outputLatency() + 1) * maxReadPerOutput, stereo.blockSamples()), 0.0f);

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

int OVTimeStretcher::chunkLength (int remaining, const Params& p) noexcept
{
    // At least 1, so the loop in process() moves on even if a provider returns a maximumBlock of
    // 0.
    return std::max (std::min ({ remaining, maxChunk, std::max (p.maximumBlock, 1) }), 1);
}

void OVTimeStretcher::feedChunk (ovk::SpectralStretch& engine, float* const* out, int m, double rate, const Params& p, SourceReader& reader) noexcept
{
    if (rate != lastRate)
    {
        // The fraction owed at the old rate is kept before the counts restart: 128 samples at rate
        // 3 owe 42.67 and have read 42, so 0.67 moves into the carry.
        carry += outputSinceSeek / lastRate - (double) inputSinceSeek;
        outputSinceSeek = inputSinceSeek = 0;
        lastRate = rate;
    }

    outputSinceSeek += m;
    // The running total is rounded down, not each chunk: at rate 3 from zero counts, three chunks
    // of 128 read 42, 43 and 43.
    const auto k = (int) ((int64_t) std::floor (carry + outputSinceSeek / rate) - inputSinceSeek);
    inputSinceSeek += k;

    const auto read = readSkipping (reader, k, m);
    float* in[2] = { input[0].data(), input[1].data() };
    applyParams (engine, p);
    engine.process (in, read, out, m);
}

void OVTimeStretcher::seek (ovk::SpectralStretch& engine, int channels, double rate, SourceReader& reader, ParamsProvider& params) noexcept
{
    carry = 0.0;
    lastRate = rate;
    lastChannels = channels;

    const auto p = params (0);
    applyParams (engine, p);

    const auto k = engine.inputLatency();
    float* in[2] = { input[0].data(), input[1].data() };
    reader (in, k);
    engine.seek (in, k, 1.0 / rate);
    resetNeeded = false;

    // The input owed to the engine's output latency goes in at once, with the parameters of the
    // next frame's moment; nothing is rendered to be dropped.
    const auto latency = engine.outputLatency();
    applyParams (engine, params (engine.firstFrameDistance()));
    outputSinceSeek = latency;
    inputSinceSeek = (int64_t) std::floor (latency / rate);
    engine.prime (in, readSkipping (reader, (int) inputSinceSeek, latency));
}

int OVTimeStretcher::readSkipping (SourceReader& reader, int count, int outputCount) noexcept
{
    const auto read = std::min (count, outputCount * maxReadPerOutput);

    // The skip comes first, so the samples kept are the latest ones: at rate 1/32 a chunk of 128
    // owes 4096, skips 2048 and reads 2048.
    if (read < count)
        reader (nullptr, count - read);

    float* in[2] = { input[0].data(), input[1].data() };
    reader (in, read);
    return read;
}

void OVTimeStretcher::applyParams (ovk::SpectralStretch& engine, const Params& p) noexcept
{
    engine.setTransposeFactor (p.transpose);
    engine.setFormantFactor (p.formant, false);
    lastParams = p;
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

    auto& engine = channels == 1 ? mono : stereo;

    // Mono and stereo are separate engines, so after a switch the other one still holds old audio
    // and must be sought anew.
    if (resetNeeded || channels != lastChannels)
        seek (engine, channels, rate, reader, params);

    // The input fed now is heard one output latency later, so its parameters are those of
    // that moment.
    const auto latency = engine.outputLatency();

    for (int done = 0; done < numSamples;)
    {
        const auto p = params (latency + done);
        const auto m = chunkLength (numSamples - done, p);
        float* chunkOut[2] = { out[0] + done, channels == 2 ? out[1] + done : nullptr };
        feedChunk (engine, chunkOut, m, rate, p, reader);
        done += m;
    }
}
