#include "OVTimeStretcher.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr double ratio = 1.2;
const float upThree = std::pow (2.0f, 3.0f / 12.0f);

// A chord with some noise: enough partials for the formant analysis to work on.
float sourceSample (int64_t i) noexcept
{
    const auto t = (double) i / sampleRate;
    const auto noise = (float) ((i * 7919) % 97) / 97.0f - 0.5f;
    return (float) (0.2 * std::sin (2.0 * M_PI * 220.0 * t) + 0.1 * std::sin (2.0 * M_PI * 277.2 * t) + 0.1 * std::sin (2.0 * M_PI * 1330.0 * t)) + 0.02f * noise;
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

    const auto reader = [&] (float* const* in, int k)
    {
        for (int i = 0; i < k; ++i)
            in[0][i] = in[1][i] = sourceSample (position + i);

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
