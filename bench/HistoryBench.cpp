#include "OVProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// What a mouse-down costs: opening and closing one undo step, a whole-state capture.
void startAndEndAStep (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    OVProcessor processor;
    auto& history = processor.getManager().actionManager;

    for (auto _ : state)
    {
        history.startAction();
        history.endAction();
    }
}

// A snapshot key: the recall with its own undo step, as the audio thread may run it.
void recallASnapshot (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    OVProcessor processor;
    auto& history = processor.getManager().actionManager;
    history.saveSnapshot (0);

    for (auto _ : state)
    {
        const juce::ScopedLock sl (processor.getCallbackLock());
        history.loadSnapshot (0);
    }
}
} // namespace

BENCHMARK (startAndEndAStep);
BENCHMARK (recallASnapshot);
