#include "OVTimeStretcher.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr double ratio = 1.2;
const float upThree = std::pow (2.0f, 3.0f / 12.0f);

// Two seconds of a chord with some noise, made once: enough partials for the formant analysis
// to work on, read like a decoded loop so that only the stretching is timed.
const std::vector<float>& sourceLoop()
{
    static const auto loop = []
    {
        std::vector<float> samples ((size_t) sampleRate * 2);

        for (size_t i = 0; i < samples.size(); ++i)
        {
            const auto t = (double) i / sampleRate;
            const auto noise = (float) ((i * 7919) % 97) / 97.0f - 0.5f;
            samples[i] = (float) (0.2 * std::sin (2.0 * M_PI * 220.0 * t) + 0.1 * std::sin (2.0 * M_PI * 277.2 * t) + 0.1 * std::sin (2.0 * M_PI * 1330.0 * t)) + 0.02f * noise;
        }

        return samples;
    }();

    return loop;
}

// One second of stereo audio through the driver at ratio 1.2 and +3 semitones, in one of
// the three pitch modes: 0 shift, 1 shift and formant, 2 formant only.
void stretchOneSecond (benchmark::State& state)
{
    OVTimeStretcher::Params params;
    params.transpose = state.range (0) == 2 ? 1.0f : upThree;
    params.formant = state.range (0) == 0 ? 1.0f : upThree;

    OVTimeStretcher stretcher;
    stretcher.configure (sampleRate);
    juce::AudioBuffer<float> out (2, blockSize);
    int64_t position = 0;

    const auto& loop = sourceLoop();
    const auto reader = [&] (float* const* in, int k)
    {
        for (int i = 0; i < k; ++i)
            in[0][i] = in[1][i] = loop[(size_t) ((position + i) % (int64_t) loop.size())];

        position += k;
    };
    const auto provider = [&] (int)
    { return params; };

    stretcher.process (out.getArrayOfWritePointers(), 2, blockSize, ratio, reader, provider);

    for (auto _ : state)
    {
        for (int done = 0; done < (int) sampleRate; done += blockSize)
            stretcher.process (out.getArrayOfWritePointers(), 2, blockSize, ratio, reader, provider);

        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    static const char* const modes[] = { "shift", "shift + formant", "formant" };
    state.SetLabel ((juce::String (modes[state.range (0)]) + ", per second of stereo audio").toStdString());
}
BENCHMARK (stretchOneSecond)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

// Six stereo tracks at 48 kHz in 128-sample blocks, all re-seeked in the same block (a
// pattern restart), transposed +3 semitones at the ratio given in hundredths: the time of the
// seek block and of the blocks after it, which must each stay inside the 2.67 ms a block lasts.
void reseekSixTracks (benchmark::State& state)
{
    constexpr int numTracks = 6, block = 128, blocksAfter = 120;
    constexpr double rate = 48000.0;
    const auto stretch = (double) state.range (0) / 100.0;

    OVTimeStretcher::Params params;
    params.transpose = upThree;

    std::array<std::unique_ptr<OVTimeStretcher>, numTracks> tracks;
    std::array<int64_t, numTracks> positions {};

    for (auto& t : tracks)
    {
        t = std::make_unique<OVTimeStretcher>();
        t->configure (rate);
    }

    juce::AudioBuffer<float> out (2, block);
    const auto& loop = sourceLoop();
    const auto provider = [&] (int)
    { return params; };

    const auto renderBlock = [&]
    {
        const auto start = std::chrono::steady_clock::now();

        for (int t = 0; t < numTracks; ++t)
        {
            auto& position = positions[(size_t) t];
            const auto reader = [&] (float* const* in, int k)
            {
                if (in != nullptr)
                    for (int i = 0; i < k; ++i)
                        in[0][i] = in[1][i] = loop[(size_t) ((position + i) % (int64_t) loop.size())];

                position += k;
            };
            tracks[(size_t) t]->process (out.getArrayOfWritePointers(), 2, block, stretch, reader, provider);
        }

        benchmark::DoNotOptimize (out.getReadPointer (0));
        return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
    };

    std::vector<double> seekBlocks, laterBlocks;

    for (auto _ : state)
    {
        for (int t = 0; t < numTracks; ++t)
        {
            tracks[(size_t) t]->requestReset();
            positions[(size_t) t] = 1000 * t;
        }

        seekBlocks.push_back (renderBlock());

        for (int b = 0; b < blocksAfter; ++b)
            laterBlocks.push_back (renderBlock());
    }

    const auto percentile = [] (std::vector<double> v, double q)
    {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : v[(size_t) std::min ((double) v.size() - 1.0, q * (double) v.size())];
    };

    state.counters["seek_max_us"] = percentile (seekBlocks, 1.0);
    state.counters["seek_p50_us"] = percentile (seekBlocks, 0.5);
    state.counters["later_max_us"] = percentile (laterBlocks, 1.0);
    state.counters["later_p99_us"] = percentile (laterBlocks, 0.99);
    state.SetLabel ("per re-seek of six stereo tracks and 120 blocks after it");
}
BENCHMARK (reseekSixTracks)->Arg (120)->Arg (80)->Unit (benchmark::kMillisecond)->Iterations (40);

} // namespace
