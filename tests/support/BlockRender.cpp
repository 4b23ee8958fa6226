/*
 * Plays the host for a renderer: asks for one block after another and copies what it leaves in the
 * outputs into recordings of the full length. The outputs are reused, so each block is copied
 * before the next call.
 */
#include "BlockRender.h"

namespace test
{
std::vector<juce::AudioBuffer<float>> renderInBlocks (const std::vector<juce::AudioBuffer<float>*>& outputs,
                                                      int numSamples,
                                                      int blockSize,
                                                      const std::function<void (int n)>& renderBlock)
{
    std::vector<juce::AudioBuffer<float>> recordings;

    for (const auto* output : outputs)
    {
        recordings.emplace_back (output->getNumChannels(), numSamples);
        recordings.back().clear();
    }

    for (int done = 0; done < numSamples; done += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 are 512 and 488. blockSize
        // must be above 0, or done never advances.
        const auto n = juce::jmin (blockSize, numSamples - done);
        renderBlock (n);

        for (size_t i = 0; i < outputs.size(); ++i)
            for (int c = 0; c < outputs[i]->getNumChannels(); ++c)
                recordings[i].copyFrom (c, done, *outputs[i], c, 0, n);
    }

    return recordings;
}
} // namespace test
