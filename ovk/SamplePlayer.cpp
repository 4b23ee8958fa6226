/*
 * Turns a play request into a pool job that opens the file, picks a decoder and hands the reader
 * to the transport, which the audio callback then pulls from. The message thread, a pool thread
 * and the audio thread meet here through the tag, guarded by a spin lock, and an atomic flag that
 * lets one side report the end. A file that is missing, cannot be opened or has no matching format
 * ends its job with no notification.
 */
#include "SamplePlayer.h"

#include "FiniteSamples.h"

namespace ovk
{
namespace
{
    const juce::String previewJobName { "ovk_SamplePlayerJob" };
}

class SamplePlayer::PlaySampleJob : public juce::ThreadPoolJob
{
public:
    PlaySampleJob (SamplePlayer& player, const ovk::File& fileToPlay, const juce::String& previewTag)
        : juce::ThreadPoolJob (previewJobName)
        , owner (player)
        , file (fileToPlay)
        , tag (previewTag)
    {
    }

    JobStatus runJob() override
    {
        if (file.file.getFullPathName().isEmpty() || ! file.file.exists())
            return jobHasFinished;

        auto stream = file.createInputStream();

        if (stream == nullptr)
            return jobHasFinished;

        std::unique_ptr<juce::AudioFormatReader> reader (owner.formats.createReaderFor (std::move (stream)));

        if (reader != nullptr)
            owner.startSource (std::move (reader), tag);

        return jobHasFinished;
    }

    SamplePlayer& owner;

private:
    const ovk::File file;
    const juce::String tag;
};

// Selects this player's own jobs: other players share the pool and the job name.
class SamplePlayer::OwnJobs : public juce::ThreadPool::JobSelector
{
public:
    explicit OwnJobs (SamplePlayer& p)
        : player (p)
    {
    }

    bool isJobSuitable (juce::ThreadPoolJob* job) override
    {
        // The pool can hold jobs of other types, for which the cast gives null.
        auto* preview = dynamic_cast<PlaySampleJob*> (job);
        return preview != nullptr && &preview->owner == &player;
    }

private:
    SamplePlayer& player;
};

SamplePlayer::SamplePlayer (float gain)
    : pool (ThreadPool::getInstance())
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::MP3AudioFormat(), false);
    setGain (gain);
}

SamplePlayer::~SamplePlayer()
{
    // A job that is still opening a file must not reach this player afterwards.
    removeOwnJobs();
    // The transport keeps a bare pointer to the source, so it lets go before the source is freed.
    setSource (nullptr);
    readerSource.reset();
}

void SamplePlayer::removeOwnJobs()
{
    OwnJobs selector (*this);
    pool->removeJobs (selector);
}

void SamplePlayer::play (const ovk::File& file, const juce::String& newTag)
{
    if (isPlaying())
        stop();

    pool->removeJobsWithName (previewJobName);
    pool->addJob (new PlaySampleJob (*this, file, newTag.isEmpty() ? file.file.getFullPathName() : newTag), true);
}

void SamplePlayer::stop()
{
    removeOwnJobs();
    endClaimed = true;

    if (isPlaying())
        juce::AudioTransportSource::stop();

    listeners.call (&Listener::playbackStopped, takeTag());
}

void SamplePlayer::startSource (std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& newTag)
{
    {
        // Set before the start, so that even a preview that ends at once reports its tag.
        const juce::SpinLock::ScopedLockType sl (tagLock);
        tag = newTag;
    }

    // Read first, because release() below empties the pointer.
    const auto rate = reader->sampleRate;
    auto source = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    // With no read-ahead the audio thread decodes directly. The rate lets the transport resample:
    // a 44100 Hz file on a 48000 Hz device advances 0.91875 source samples per output sample. The
    // previous source must outlive this call, so it is replaced only afterwards.
    setSource (source.get(), 0, nullptr, rate);
    readerSource = std::move (source);
    // Cleared before the start; otherwise an end reached at once would look already reported.
    endClaimed = false;
    start();

    listeners.call (&Listener::playbackStarted, newTag);
}

juce::String SamplePlayer::takeTag()
{
    // Copying a string only shares its text, so the audio thread may do it under the spin lock.
    const juce::SpinLock::ScopedLockType sl (tagLock);
    auto taken = tag;
    tag = {};
    return taken;
}

void SamplePlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The transport clears its playing state inside the call below, so the end shows only as a
    // change across it.
    const auto wasPlaying = isPlaying();
    juce::AudioTransportSource::getNextAudioBlock (info);

    if (wasPlaying)
        FiniteSamples::bound (*info.buffer, info.startSample, info.numSamples);

    if (wasPlaying && ! isPlaying() && ! endClaimed.exchange (true))
        listeners.call (&Listener::playbackStopped, takeTag());
}
} // namespace ovk
