#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

/** Offline rendering in host-sized blocks. */
namespace test
{
/** Calls renderBlock (n) for consecutive blocks of at most blockSize samples until numSamples
    are done; after each call the first n samples of every buffer in outputs are appended to that
    output's recording. Returns one recording per output, with the output's channel count. */
std::vector<juce::AudioBuffer<float>> renderInBlocks (const std::vector<juce::AudioBuffer<float>*>& outputs,
                                                      int numSamples,
                                                      int blockSize,
                                                      const std::function<void (int n)>& renderBlock);
} // namespace test
