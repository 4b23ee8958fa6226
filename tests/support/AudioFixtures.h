#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

/** Audio made by the tests themselves, and simple measurements of rendered audio. */
namespace test
{
/** Sample index of a sine of the given frequency and amplitude 0.5. */
float sineAt (double frequency, double sampleRate, int64_t index) noexcept;

/** 1 on every period-th sample from offset on, 0 elsewhere. */
float impulseAt (int64_t period, int64_t offset, int64_t index) noexcept;

/** A sine of the given frequency and amplitude on every channel. */
juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double sampleRate, double frequency, float amplitude = 0.5f);

/** Frequency from the rising zero crossings of data (interpolated); 0 without two crossings. */
double measureFrequency (const float* data, int numSamples, double sampleRate) noexcept;

/** Pitch difference in cents. */
double centsBetween (double frequency, double reference) noexcept;

/** Writes 24-bit PCM; false when the file cannot be written. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** Writes 32-bit float WAV, samples as they are (also ones that are not finite). */
bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** Writes audio as a WAV file whose data chunk claims 0xffffffff bytes, far more than it holds. */
bool writeLyingWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** Writes WAV, AIFF, FLAC or Ogg Vorbis by the file's extension, and MP3 through the lame
    encoder; false when the file cannot be written. */
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace test
