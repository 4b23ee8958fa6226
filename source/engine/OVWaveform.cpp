/*
 * Scans a sample in a pool job, once for each of two families of levels, and keeps the absolute
 * peak of every bucket. Levels of even index form one family and those of odd index the other. The
 * ready flag is set only after both scans, so whoever sees it set also sees finished levels. The
 * coarser levels are raised by maximum and never reset by the job, so clear() has to run before a
 * new job.
 */
#include "OVWaveform.h"

class OVWaveform::CreateWaveformJob : public juce::ThreadPoolJob
{
public:
    CreateWaveformJob (OVWaveform& w, const juce::String& name)
        : juce::ThreadPoolJob (name)
        , waveform (w)
    {
    }

    JobStatus runJob() override
    {
        auto reader = waveform.makeReader != nullptr ? waveform.makeReader() : nullptr;

        if (reader == nullptr)
            return jobHasFinished;

        // The finest levels of the two families: 12288 and 9216 buckets.
        if (! waveform.fillFamily (*reader, numLevels - 1, *this) || ! waveform.fillFamily (*reader, numLevels - 2, *this))
            return jobHasFinished;

        waveform.ready.store (true, std::memory_order_release);

        // Runs on the pool's thread here, but on the caller's thread in clear().
        if (waveform.notifyChange != nullptr)
            waveform.notifyChange();

        return jobHasFinished;
    }

private:
    OVWaveform& waveform;
};

OVWaveform::OVWaveform (ReaderFactory readerFactory, std::function<void()> changeNotifier)
    : makeReader (std::move (readerFactory))
    , notifyChange (std::move (changeNotifier))
{
    for (size_t l = 0; l < levels.size(); ++l)
        levels[l].assign ((size_t) levelSizes[l], 0.0f);
}

void OVWaveform::clear()
{
    ready.store (false, std::memory_order_release);

    for (auto& level : levels)
        std::fill (level.begin(), level.end(), 0.0f);

    if (notifyChange != nullptr)
        notifyChange();
}

std::unique_ptr<juce::ThreadPoolJob> OVWaveform::createJob (const juce::String& jobName)
{
    return std::make_unique<CreateWaveformJob> (*this, jobName);
}

bool OVWaveform::fillFamily (juce::AudioFormatReader& reader, int finestLevel, juce::ThreadPoolJob& job)
{
    const auto buckets = levelSizes[(size_t) finestLevel];
    const auto length = reader.lengthInSamples;
    // At least one sample, so a short file still fills each bucket: with 6144 samples in 12288
    // buckets, buckets 0 and 1 both read sample 0.
    const auto step = (int) juce::jmax ((juce::int64) 1, length / buckets);
    const auto channels = (int) reader.numChannels;
    std::vector<juce::Range<float>> ranges ((size_t) juce::jmax (1, channels));

    for (int i = 0; i < buckets; ++i)
    {
        if (job.shouldExit())
            return false;

        // Computed from i, as adding up the truncated step would drift: for 30000 samples in 12288
        // buckets the last one starts at 29997, not 24574.
        const auto start = (juce::int64) ((double) i * ((double) length / buckets));
        reader.readMaxLevels (start, step, ranges.data(), channels);

        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
            peak = juce::jmax (peak, std::abs (ranges[(size_t) c].getStart()), std::abs (ranges[(size_t) c].getEnd()));

        levels[(size_t) finestLevel][(size_t) i] = peak;

        // Each coarser level of the family is half as long as the next finer one.
        for (int level = finestLevel - 2, shift = 1; level >= 0; level -= 2, ++shift)
        {
            // From level 10, bucket 5 goes into entry 2 of level 8, entry 1 of level 6 and entry 0
            // of level 4.
            auto& entry = levels[(size_t) level][(size_t) (i >> shift)];
            entry = juce::jmax (entry, peak);
        }
    }

    return true;
}
