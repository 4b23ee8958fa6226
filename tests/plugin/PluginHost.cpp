/*
 * Scans, creates and deletes the built VST3 plug-in for the tests, with one format object shared
 * by scanning and loading. A load scans first and goes on only if exactly one type was found.
 */
#include "PluginHost.h"

#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace test
{
namespace
{
    juce::VST3PluginFormat& vst3()
    {
        static juce::VST3PluginFormat format;
        return format;
    }
} // namespace

juce::String builtBundlePath()
{
    return juce::File (DRIFTWAVE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();
}

juce::OwnedArray<juce::PluginDescription> scanBuiltBundle()
{
    juce::OwnedArray<juce::PluginDescription> types;
    runOnMessageThread ([&]
                        { vst3().findAllTypesForFile (types, builtBundlePath()); });
    return types;
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize)
{
    const auto types = scanBuiltBundle();

    if (types.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in type in " << builtBundlePath() << ", found " << types.size();
        return {};
    }

    juce::String error;
    // Not wrapped in runOnMessageThread: called from another thread, JUCE passes the creation to
    // the message thread and blocks here until it is done, so that thread must be free.
    auto instance = vst3().createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

void releasePlugin (std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    runOnMessageThread ([&]
                        { instance.reset(); });
}
} // namespace test
