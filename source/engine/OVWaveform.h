#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

/** The peak overview of a track's sample at eleven resolutions, so that views can draw the
    sample at any width without reading audio. Entry j of a level is the largest absolute sample
    over the j-th equal part of the sample, over all channels. */
class OVWaveform
{
public:
    static constexpr int numLevels = 11;
    static constexpr std::array<int, numLevels> levelSizes { 384, 576, 768, 1152, 1536, 2304, 3072, 4608, 6144, 9216, 12288 };

    /** Makes a new reader over the current sample, or null. */
    using ReaderFactory = std::function<std::unique_ptr<juce::AudioFormatReader>()>;

    OVWaveform (ReaderFactory readerFactory, std::function<void()> changeNotifier);

    /** Not ready, every level zero; tells the notifier. Message thread, with the job removed. */
    void clear();

    /** Computes the overview from a reader of its own; stops early when the pool asks it to. */
    std::unique_ptr<juce::ThreadPoolJob> createJob (const juce::String& jobName);

    bool isReady() const noexcept { return ready.load (std::memory_order_acquire); }

    /** Read only once isReady() holds; index as levelSizes. */
    const std::vector<float>& getLevel (int index) const noexcept { return levels[(size_t) index]; }

private:
    class CreateWaveformJob;

    /** One pass over the sample into `buckets` peaks folded into the coarser levels of its
        family; false when the job was asked to stop. */
    bool fillFamily (juce::AudioFormatReader& reader, int finestLevel, juce::ThreadPoolJob& job);

    ReaderFactory makeReader;
    std::function<void()> notifyChange;
    std::atomic<bool> ready { false };
    std::array<std::vector<float>, numLevels> levels;

    JUCE_DECLARE_NON_COPYABLE (OVWaveform)
};
