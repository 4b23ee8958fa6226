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

        for (auto& channel : input)
            channel.assign ((size_t) std::max (maxChunk * maxReadPerOutput, stereo.blockSamples()), 0.0f);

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
    return std::max (std::min ({ remaining, maxChunk, std::max (p.maximumBlock, 1) }), 1);
}

void OVTimeStretcher::feedChunk (ovk::SpectralStretch& engine, float* const* out, int m, double rate, const Params& p, SourceReader& reader) noexcept
{
    if (rate != lastRate)
    {
        carry += outputSinceSeek / lastRate - (double) inputSinceSeek;
        outputSinceSeek = inputSinceSeek = 0;
        lastRate = rate;
    }

    outputSinceSeek += m;
    const auto k = (int) ((int64_t) std::floor (carry + outputSinceSeek / rate) - inputSinceSeek);
    inputSinceSeek += k;

    const auto read = std::min (k, m * maxReadPerOutput);

    if (read < k)
        reader (nullptr, k - read);

    float* in[2] = { input[0].data(), input[1].data() };
    reader (in, read);

    engine.setTransposeFactor (p.transpose);
    engine.setFormantFactor (p.formant, false);
    engine.process (in, read, out, m);
    lastParams = p;
}

void OVTimeStretcher::seek (ovk::SpectralStretch& engine, int channels, double rate, SourceReader& reader, ParamsProvider& params) noexcept
{
    engine.reset();
    carry = 0.0;
    outputSinceSeek = inputSinceSeek = 0;
    lastRate = rate;
    lastChannels = channels;

    const auto p = params (0);
    lastParams = p;
    engine.setTransposeFactor (p.transpose);
    engine.setFormantFactor (p.formant, false);

    const auto k = engine.inputLatency();
    float* in[2] = { input[0].data(), input[1].data() };
    reader (in, k);
    engine.seek (in, k, 1.0 / rate);
    resetNeeded = false;

    // The engine's output latency is rendered and dropped, with the parameters of its moment.
    const auto latency = engine.outputLatency();
    float* sink[2] = { discard[0].data(), discard[1].data() };

    for (int i = 0; i < latency;)
    {
        const auto chunk = params (i);
        const auto m = chunkLength (latency - i, chunk);
        feedChunk (engine, sink, m, rate, chunk, reader);
        i += m;
    }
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
