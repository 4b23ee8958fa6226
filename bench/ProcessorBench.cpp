/*
 * Times processBlock on a playing processor into which the benchmark loads no loops, and supplies
 * the program's main function.
 */
#include "OVProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// One second of audio at 44.1 kHz in 512-sample blocks across all seven stereo buses.
void processBlockPerSecond (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    // 44100 / 512 is 86.1, cut to 86 and raised by one: 87 blocks, or 44544 samples, slightly over
    // a second.
    constexpr int blocksPerSecond = (int) (rate / blockSize) + 1;

    OVProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    processor.getPlayhead().setPlaying (true, false, true);

    juce::AudioBuffer<float> buffer (2 * OVProcessor::numOutputBuses, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        const juce::ScopedLock sl (processor.getCallbackLock());

        for (int b = 0; b < blocksPerSecond; ++b)
            processor.processBlock (buffer, midi);

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetLabel ("per second of audio");
}
BENCHMARK (processBlockPerSecond)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
