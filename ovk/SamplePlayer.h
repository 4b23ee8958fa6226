#pragma once

#include "ovk/File.h"
#include "ovk/ListenerList.h"
#include "ovk/ThreadPool.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace ovk
{
/** Plays one audio file once, from start to end, as a preview mixed into the main output.
    The file is opened on a worker thread; the audio thread then reads it block by block. */
class SamplePlayer : public juce::AudioTransportSource
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void playbackStarted (const juce::String&) {}
        virtual void playbackStopped (const juce::String&) {}
    };

    explicit SamplePlayer (float gain);
    ~SamplePlayer() override;

    /** Stops what plays and starts the file once it is open; an empty tag names the preview by
        the file's full path. Returns before the file is opened. Message thread. */
    void play (const ovk::File& file, const juce::String& tag);

    /** Stops playback and any preview still being opened. Message thread. */
    void stop();

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    class PlaySampleJob;
    class OwnJobs;

    void startSource (std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& newTag);
    void removeOwnJobs();
    juce::String takeTag();

    std::shared_ptr<ThreadPool> pool;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::String tag;
    juce::SpinLock tagLock;

    // Whoever sets it first reports the end of the preview playing: the file's end on the
    // audio thread, or stop, which sets it before the transport stops.
    std::atomic<bool> endClaimed { true };
    ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayer)
};
} // namespace ovk
