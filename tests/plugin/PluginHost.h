#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Loads the built bundle as a VST3 host does: scan the file, then instantiate from the
    description. The plug-in tests link JUCE alone, never the instrument's library. */
namespace test
{
/** The bundle folder, two levels above the module inside it. */
juce::String builtBundlePath();

/** The scanned descriptions of the built bundle (message thread inside). */
juce::OwnedArray<juce::PluginDescription> scanBuiltBundle();

/** A new instance of the built plug-in, or null with a test failure. */
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 44100.0, int blockSize = 512);

/** Deletes an instance on the message thread, as hosts do. */
void releasePlugin (std::unique_ptr<juce::AudioPluginInstance>& instance);
} // namespace test
