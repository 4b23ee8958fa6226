/*
 * Makes test signals from formulas, measures the pitch of rendered audio and writes buffers to
 * audio files. The signal functions depend on nothing but their arguments, so a test can work out
 * the expected value of any sample by index. The file writers meet in writeWithFormat, which picks
 * nothing itself: its callers choose format, bit depth and quality.
 */
#include "AudioFixtures.h"

#include <algorithm>
#include <cmath>

namespace test
{
float sineAt (double frequency, double sampleRate, int64_t index) noexcept
{
    // Keeping only the fraction of a cycle stops the sine's argument growing with the index. 1000
    // Hz at 48000 gives 0.25 cycles at index 12, hence 0.5.
    const auto cycles = std::fmod ((double) index * frequency / sampleRate, 1.0);
    return (float) (0.5 * std::sin (2.0 * M_PI * cycles));
}

float impulseAt (int64_t period, int64_t offset, int64_t index) noexcept
{
    // % keeps the sign of its left side, so the second one brings r into 0 to period - 1. With
    // period 4 and offset 3, index 1 gives -2, then 2. period must not be 0.
    const auto r = ((index - offset) % period + period) % period;
    return r == 0 ? 1.0f : 0.0f;
}

double measureFrequency (const float* data, int numSamples, double sampleRate) noexcept
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < numSamples; ++i)
    {
        if (data[i - 1] < 0.0f && data[i] >= 0.0f)
        {
            // Straight line between the two samples: -0.25 and 0.75 cross a quarter of the way
            // along. The divisor is never 0, as the first sample is below zero and the second is
            // not.
            const auto at = (i - 1) + data[i - 1] / (data[i - 1] - data[i]);

            if (first < 0.0)
                first = at;
            else
                ++crossings;

            last = at;
        }
    }

    // The first crossing only starts the count, so crossings holds whole periods: crossings at 10,
    // 58 and 106 give 2 * 48000 / 96 = 1000 Hz.
    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

double centsBetween (double frequency, double reference) noexcept
{
    return 1200.0 * std::log2 (frequency / reference);
}

juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double sampleRate, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // sineAt peaks at 0.5, so doubling it makes amplitude the peak.
        const auto v = 2.0f * amplitude * sineAt (frequency, sampleRate, i);

        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, i, v);
    }

    return buffer;
}

namespace
{
    bool writeWithFormat (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits, int quality)
    {
        // JUCE's output stream appends to an existing file, so the old one has to go first.
        file.deleteFile();
        auto stream = file.createOutputStream();

        if (stream == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, quality));

        if (writer == nullptr)
            return false;

        // The writer owns the stream from here on and deletes it; until it exists, the unique_ptr
        // does.
        stream.release();
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
} // namespace

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::WavAudioFormat wav;
    return writeWithFormat (wav, file, audio, sampleRate, 24, 0);
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::WavAudioFormat wav;
    return writeWithFormat (wav, file, audio, sampleRate, 32, 0);
}

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".mp3")
    {
        // tone.mp3 gets its input from tone.source.wav beside it, which is removed whether or not
        // the encoder succeeds.
        const auto wav = file.withFileExtension (".source.wav");

        if (! writeWav (wav, audio, sampleRate))
            return false;

        juce::ChildProcess lame;
        const auto started = lame.start (juce::StringArray { "lame", "--quiet", "-b", "192", wav.getFullPathName(), file.getFullPathName() });
        const auto finished = started && lame.waitForProcessToFinish (60000) && lame.getExitCode() == 0;
        wav.deleteFile();
        return finished && file.existsAsFile();
    }

    if (extension == ".aiff" || extension == ".aif")
    {
        juce::AiffAudioFormat aiff;
        return writeWithFormat (aiff, file, audio, sampleRate, 24, 0);
    }

    if (extension == ".flac")
    {
        juce::FlacAudioFormat flac;
        return writeWithFormat (flac, file, audio, sampleRate, 24, 0);
    }

    if (extension == ".ogg")
    {
        juce::OggVorbisAudioFormat ogg;
        return writeWithFormat (ogg, file, audio, sampleRate, 16, 8);
    }

    return writeWav (file, audio, sampleRate);
}

bool writeLyingWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::MemoryBlock bytes;

    if (! writeWav (file, audio, sampleRate) || ! file.loadFileAsData (bytes))
        return false;

    const auto* begin = static_cast<const char*> (bytes.getData());
    const char tag[] = "data";
    // Without a match the search gives the end of the file, and the check below then refuses it,
    // as it does a tag with no room for its size field.
    const auto data = (size_t) (std::search (begin, begin + bytes.getSize(), tag, tag + 4) - begin);

    if (data + 8 > bytes.getSize())
        return false;

    // The four bytes after the tag are the chunk's size.
    for (size_t i = 4; i < 8; ++i)
        bytes[data + i] = (char) 0xff;

    return file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace test
