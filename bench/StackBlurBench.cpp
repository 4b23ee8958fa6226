#include "ovk/StackBlur.h"

#include <benchmark/benchmark.h>

// A panel behind an overlay is blurred every frame at the largest editor size: this must stay
// well under a frame (4 ms).
static void BM_StackBlurLargestEditor (benchmark::State& state)
{
    juce::Image image (juce::Image::RGB, 1600, 1200, false);
    juce::Random random (3);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));

    for (auto _ : state)
    {
        ovk::stackBlur (image, 3);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (BM_StackBlurLargestEditor)->Unit (benchmark::kMillisecond);
