#pragma once

#include "OVSourceUnit.h"
#include "OVWaveform.h"
#include "ovk/File.h"
#include "ovk/ListenerList.h"
#include "ovk/ThreadPool.h"

#include <juce_audio_formats/juce_audio_formats.h>

class OVPopupController;

/** The sample of one track and the first source of its unit chain: loads a file on the pool,
    keeps it decoded in memory (or mapped) where it can, and plays it as an endless loop whose
    ends fade over 32 samples. Loads, clears and the load's completion run on the message thread. */
class OVAudioFile : public OVSourceUnit
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void audioFileChanged() {}
        virtual void waveformChanged() {}
    };

    /** Decoded samples above this size are streamed from the file instead of held in memory. */
    static constexpr size_t maxDecodedBytes = (size_t) 512 << 20;

    OVAudioFile (uint8_t trackIndex, OVPlayheadBase& playheadBase, ovk::ThreadPool& pool, OVPopupController* popups);
    ~OVAudioFile() override;

    /** Runs on the loading thread once a load that asked for it has published the sample. */
    std::function<void()> autoFactorCallback;

    /** Called with every file that loaded. */
    std::function<void (const ovk::File&)> fileLoadedCallback;

    /** Loads on the pool; a missing file raises the missing-samples popup at once. A newer load
        or a clear always wins over an older load still running. */
    void loadFile (const ovk::File& file, bool autoFactor);

    /** Cancels this track's loads and overviews, then empties the sample. */
    void clearFile();

    /** Cancels this track's loads and overviews, waiting for a running one. */
    void cancelLoads();

    /** Empties the sample without touching the pool, for a caller that has cancelled the loads
        and holds the track's lock, so that no block renders from a half-emptied record. */
    void clearLoadedFile();

    /** Loads at once on the calling thread, for offline copies of a track; false on failure. */
    bool loadFileNow (const ovk::File& file);

    void prepare() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept override;

    /** A streaming reader for the file, or null when no registered format reads it. */
    std::unique_ptr<juce::AudioFormatReader> createReader (const ovk::File& file) const;

    bool isLoading() const noexcept { return loading; }

    /** Any thread: the generation of the newest load, clear or cancel. */
    uint32_t getLoadGeneration() const noexcept { return generation.load(); }

    /** Any thread: true once the load of that generation has published its sample or failed,
        or a newer load, clear or cancel has replaced it; unlike isLoading, set by the loading
        thread itself, before its completion reaches the message thread. */
    bool hasLoadSettled (uint32_t loadGeneration) const noexcept
    {
        return generation.load() != loadGeneration || settledGeneration.load() == loadGeneration;
    }
    bool isLoaded() const noexcept { return loaded.load(); }
    bool isPrepared() const noexcept { return prepared.load(); }
    bool isInMemory() const noexcept { return inMemory; }

    /** Any thread: a copy taken under the guard its writers take. */
    ovk::File getCurrentFile() const;

    /** The file whose sample is loaded, empty while none is or a load is under way; any thread. */
    ovk::File getLoadedFile() const;

    /** Message thread. */
    const juce::String& getName() const noexcept { return name; }

    double getSampleRate() const noexcept { return sampleRate; }
    int64_t getLength() const noexcept { return length; }
    uint8_t getNumChannels() const noexcept { return channels; }
    const juce::String& getWildcard() const noexcept { return wildcard; }
    OVWaveform& getWaveform() noexcept { return waveform; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    class LoadFileJob;
    class DecodedReader;
    struct Sample;

    enum class Outcome
    {
        loaded,
        failed,
        cancelled
    };

    Outcome openSample (const ovk::File& file, const std::function<bool()>& shouldStop, std::unique_ptr<Sample>& result) const;
    void publish (std::unique_ptr<Sample> sample);
    void loadFinished (uint32_t loadGeneration, bool succeeded);
    void reset();
    void setCurrentFile (const ovk::File& file);
    void removeJobs();
    void reportMissing (const ovk::File& file) const;
    std::unique_ptr<juce::AudioFormatReader> createWaveformReader() const;

    ovk::ThreadPool& threadPool;
    OVPopupController* const popupController;
    juce::AudioFormatManager formats;
    const juce::String wildcard;

    std::atomic<uint32_t> generation { 0 };
    std::atomic<uint32_t> settledGeneration { 0 };
    bool loading = false;
    std::atomic<bool> loaded { false }, prepared { false };
    bool inMemory = false;
    ovk::File currentFile { juce::File() };
    juce::SpinLock fileLock; // writers of currentFile against its readers on other threads
    juce::String name;

    double sampleRate = 44100.0;
    int64_t length = 0;
    uint8_t channels = 0;
    std::unique_ptr<Sample> sample;
    juce::AudioBuffer<float> downmixBuffer { 2, 1024 };

    OVWaveform waveform;
    ovk::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OVAudioFile)
    JUCE_DECLARE_NON_COPYABLE (OVAudioFile)
};
