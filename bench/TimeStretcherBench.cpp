#include "OVTimeStretcher.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

} // namespace
