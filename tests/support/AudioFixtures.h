#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Audio made by the tests themselves. */
namespace test
{
/** A sine of the given frequency and amplitude on every channel. */
juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double sampleRate, double frequency, float amplitude = 0.5f);

/** Writes 24-bit PCM; false when the file cannot be written. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** A folder under the system's temporary folder, deleted with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const juce::File& get() const noexcept { return folder; }
    juce::File getChild (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
} // namespace test
