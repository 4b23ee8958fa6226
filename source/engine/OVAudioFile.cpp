/*
 * Turns a sample file into a looping source in stages. loadFile empties any old record and queues
 * a job; the job builds a Sample through openSample and hands it to publish, which swaps it in
 * under the lock but leaves it unprepared. loadFinished then runs on the message thread, sets the
 * name, queues the waveform job and tells the listeners. getNextAudioBlock stays silent until
 * prepare has run after a publish. The sample and its properties are swapped under lock,
 * currentFile is written under fileLock, and a generation counter lets a late completion message
 * be recognised and dropped.
 */
#include "OVAudioFile.h"

#include "OVPopupController.h"
#include "ovk/FiniteSamples.h"

/** What a load hands over: the looping source and the file's properties. */
struct OVAudioFile::Sample
{
    std::unique_ptr<juce::AudioFormatReaderSource> source;
    // Set only when openSample decoded the file itself; null for a mapped or streamed sample,
    // which tells createWaveformReader to open the file again.
    std::shared_ptr<const juce::AudioBuffer<float>> decoded;
    double rate = 44100.0;
    int64_t length = 0;
    uint8_t channels = 0;
    bool inMemory = false;
};

/** Reads a sample decoded into memory; any number of these can share one decoded buffer. */
class OVAudioFile::DecodedReader : public juce::AudioFormatReader
{
public:
    // Takes its length and channel count from the buffer, so only the rate has to be supplied. The
    // base class gets a null stream because nothing is read from a file.
    DecodedReader (std::shared_ptr<const juce::AudioBuffer<float>> audio, double rate)
        : juce::AudioFormatReader (nullptr, "Decoded")
        , data (std::move (audio))
    {
        sampleRate = rate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = data->getNumSamples();
        numChannels = (unsigned int) data->getNumChannels();
    }

    bool readSamples (int* const* dest, int numDest, int destOffset, juce::int64 start, int numSamples) override
    {
        // Zeroes whatever lies past the end and cuts numSamples to what is left: with 1000
        // samples, a read of 256 from 900 clears the last 156 and goes on with 100. A start beyond
        // the end can leave a count of zero or less, which the loop below skips.
        clearSamplesBeyondAvailableLength (dest, numDest, destOffset, start, numSamples, lengthInSamples);

        for (int c = 0; c < numDest; ++c)
        {
            if (dest[c] == nullptr || numSamples <= 0)
                continue;

            // The interface passes int pointers, but usesFloatingPointData tells callers that the
            // memory holds floats, so the samples are copied as they are.
            auto* out = reinterpret_cast<float*> (dest[c]) + destOffset;

            if (c < data->getNumChannels())
                juce::FloatVectorOperations::copy (out, data->getReadPointer (c, (int) start), numSamples);
            else
                juce::FloatVectorOperations::clear (out, numSamples);
        }

        return true;
    }

private:
    const std::shared_ptr<const juce::AudioBuffer<float>> data;
};

class OVAudioFile::LoadFileJob : public juce::ThreadPoolJob
{
public:
    LoadFileJob (OVAudioFile& owner, const ovk::File& fileToLoad, bool autoFactorWanted, uint32_t loadGeneration)
        : juce::ThreadPoolJob ("LoadFileJob" + juce::String (owner.track))
        , audioFile (owner)
        , weakOwner (&owner)
        , file (fileToLoad)
        , autoFactor (autoFactorWanted)
        , generation (loadGeneration)
    {
    }

    // Runs on a pool thread and touches the owner's sample only through publish. The rest of the
    // completion is posted to the message thread, where loadFinished may change the name and call
    // the listeners.
    JobStatus runJob() override
    {
        std::unique_ptr<Sample> loadedSample;
        const auto outcome = audioFile.openSample (
            file, [this]
            { return shouldExit(); },
            loadedSample);

        // A removed job belongs to a load that a newer load or a clear has replaced.
        if (outcome == Outcome::cancelled)
            return jobHasFinished;

        if (outcome == Outcome::loaded)
        {
            audioFile.publish (std::move (loadedSample));

            if (autoFactor && audioFile.autoFactorCallback != nullptr)
                audioFile.autoFactorCallback();
        }
        else
        {
            audioFile.reportMissing (file);
        }

        // Stored after publish, so a thread that sees this load as settled also finds its sample
        // in place.
        audioFile.settledGeneration = generation;
        // The message carries copies instead of the job itself, because the job may be gone when
        // it runs. The weak reference covers an owner destroyed in the meantime.
        juce::MessageManager::callAsync ([target = weakOwner, g = generation, ok = outcome == Outcome::loaded]
                                         {
                                             if (auto* f = target.get())
                                                 f->loadFinished (g, ok); });
        return jobHasFinished;
    }

private:
    OVAudioFile& audioFile;
    const juce::WeakReference<OVAudioFile> weakOwner;
    const ovk::File file;
    const bool autoFactor;
    const uint32_t generation;
};

OVAudioFile::OVAudioFile (uint8_t trackIndex, OVPlayheadBase& playheadBase, ovk::ThreadPool& pool, OVPopupController* popups)
    : OVSourceUnit (trackIndex, playheadBase)
    , threadPool (pool)
    , popupController (popups)
    , wildcard ([this]
                {
                    // Registration happens inside the initialiser because the wildcard is const
                    // and is built from the registered formats. It relies on formats being
                    // declared before wildcard, and so being constructed first.
                    formats.registerFormat (new juce::WavAudioFormat(), true);
                    formats.registerFormat (new juce::AiffAudioFormat(), false);
                    formats.registerFormat (new juce::MP3AudioFormat(), false);
                    formats.registerFormat (new juce::FlacAudioFormat(), false);
                    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
                    return formats.getWildcardForAllFormats(); }())
    , waveform ([this]
                { return createWaveformReader(); },
                [this]
                { listeners.call (&Listener::waveformChanged); })
{
    // Made here, on the message thread, so that loading threads only ever copy it.
    juce::WeakReference<OVAudioFile> first (this);
}

OVAudioFile::~OVAudioFile()
{
    // Completion messages still queued now find a null reference and do nothing.
    masterReference.clear();
}

void OVAudioFile::reportMissing (const ovk::File& file) const
{
    if (popupController != nullptr)
        popupController->addPopupMessage (OVPopupType::missingSamples, file.file.getFullPathName(), nullptr);
}

void OVAudioFile::removeJobs()
{
    // The track number is part of the job name, so jobs that other tracks have queued in the same
    // pool are left alone. Both names must match the ones used where the jobs are created.
    threadPool.removeJobsWithName ("LoadFileJob" + juce::String (track));
    threadPool.removeJobsWithName ("CreateWaveformJob" + juce::String (track));
}

void OVAudioFile::loadFile (const ovk::File& file, bool autoFactor)
{
    if (loaded && file.file == currentFile.file)
        return;

    // Refused before the generation changes, so a missing file leaves the present sample, or a
    // load still running, as it was.
    if (file.file.getFullPathName().isEmpty() || ! file.file.existsAsFile())
    {
        reportMissing (file);
        return;
    }

    // Raised before the jobs are removed, because an older job may already have posted its
    // completion. If that message carries 4 and the counter is now 5, loadFinished ignores it.
    ++generation;
    removeJobs();

    // Comes after removeJobs, since a job publishing after the reset would fill the record again,
    // and before setCurrentFile, since reset empties the current file.
    if (loaded || loading)
        reset();

    loading = true;
    setCurrentFile (file);
    threadPool.addJob (new LoadFileJob (*this, file, autoFactor, generation), true);
}

void OVAudioFile::clearFile()
{
    cancelLoads();
    clearLoadedFile();
}

void OVAudioFile::cancelLoads()
{
    ++generation;
    removeJobs();
}

void OVAudioFile::clearLoadedFile()
{
    // reset itself tells no listener, because loadFile also uses it and leaves the notice to
    // loadFinished.
    reset();
    listeners.call (&Listener::audioFileChanged);
}

// Does the job's work without the pool, the generation, the callbacks or the listeners. Nothing is
// changed until openSample has succeeded, so a failure keeps any earlier sample.
bool OVAudioFile::loadFileNow (const ovk::File& file)
{
    std::unique_ptr<Sample> loadedSample;

    if (file.file.getFullPathName().isEmpty() || ! file.file.existsAsFile()
        || openSample (
               file, []
               { return false; },
               loadedSample)
               != Outcome::loaded)
    {
        reportMissing (file);
        return false;
    }

    setCurrentFile (file);
    name = file.file.getFileNameWithoutExtension();
    publish (std::move (loadedSample));
    return true;
}

ovk::File OVAudioFile::getCurrentFile() const
{
    const juce::SpinLock::ScopedLockType sl (fileLock);
    return currentFile;
}

void OVAudioFile::reset()
{
    // Declared outside the locked block so that the old sample is destroyed after the lock is
    // released; freeing its memory or closing its file then doesn't hold up the audio thread.
    std::unique_ptr<Sample> old;

    {
        const juce::ScopedLock sl (lock);
        loaded = prepared = false;
        inMemory = false;
        sampleRate = 44100.0;
        length = 0;
        channels = 0;
        state->sampleChannels = 0;
        state->sampleLength = 0;
        state->loopLength = 0;
        state->rateRatio = 1.0;
        old = std::move (sample);
    }

    loading = false;
    setCurrentFile (ovk::File (juce::File()));
    name = {};
    waveform.clear();
}

void OVAudioFile::setCurrentFile (const ovk::File& file)
{
    const juce::SpinLock::ScopedLockType sl (fileLock);
    currentFile = file;
}

ovk::File OVAudioFile::getLoadedFile() const
{
    const juce::SpinLock::ScopedLockType sl (fileLock);
    // During a load currentFile already names the new file, so the loaded flag decides whether it
    // may be reported.
    return loaded.load() ? currentFile : ovk::File (juce::File());
}

std::unique_ptr<juce::AudioFormatReader> OVAudioFile::createReader (const ovk::File& file) const
{
    if (file.file.getFullPathName().isEmpty() || file.file.isDirectory())
        return {};

    auto* format = formats.findFormatForFileExtension (file.file.getFileExtension());

    if (format == nullptr)
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file.file);

    if (! stream->openedOk())
        return {};

    // With false, a failed opening leaves the stream to the unique_ptr here. On success the reader
    // owns it, hence the release below; without it the stream would be deleted twice.
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));

    if (reader != nullptr)
        stream.release();

    return reader;
}

// Tries a memory map first, then a full decode, then streaming from disk. The sample is built in a
// local and moved to result only at the end, so a failed or cancelled attempt leaves result
// untouched.
OVAudioFile::Outcome OVAudioFile::openSample (const ovk::File& file, const std::function<bool()>& shouldStop, std::unique_ptr<Sample>& result) const
{
    auto* format = formats.findFormatForFileExtension (file.file.getFileExtension());

    if (format == nullptr || file.file.isDirectory())
        return Outcome::failed;

    auto made = std::make_unique<Sample>();
    std::unique_ptr<juce::AudioFormatReader> reader;

    // WAV and AIFF map straight from the file where their layout allows it. The map ends
    // where the file does, so a header that claims more frames gets what the file holds.
    if (std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped { format->createMemoryMappedReader (file.file) })
    {
        if (mapped->lengthInSamples > 0 && mapped->mapEntireFile() && mapped->getMappedSection().getStart() == 0
            && ! mapped->getMappedSection().isEmpty())
        {
            mapped->lengthInSamples = mapped->getMappedSection().getEnd();
            reader = std::move (mapped);
            made->inMemory = true;
        }
    }

    if (reader == nullptr)
    {
        reader = createReader (file);

        if (reader == nullptr || reader->lengthInSamples <= 0)
            return Outcome::failed;

        // Uncompressed frames cannot outnumber the bytes that carry them.
        if (dynamic_cast<juce::WavAudioFormat*> (format) != nullptr || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr)
        {
            // A 16-bit stereo frame takes 2 * 16 / 8 = 4 bytes, so a 4000-byte file is held to
            // 1000 frames. The minimum of 1 keeps the division below from dividing by zero.
            const auto bytesPerFrame = (juce::int64) juce::jmax (1u, reader->numChannels * (unsigned int) reader->bitsPerSample / 8u);
            reader->lengthInSamples = juce::jmin (reader->lengthInSamples, file.file.getSize() / bytesPerFrame);

            if (reader->lengthInSamples <= 0)
                return Outcome::failed;
        }

        const auto keptChannels = (int) juce::jmin (reader->numChannels, 2u);
        // Counted as floats in the kept channels, whatever the file's own bit depth: the cap of
        // 512 MiB allows 67108864 stereo frames. It also keeps the frame count within int for the
        // casts below.
        const auto bytes = (juce::uint64) reader->lengthInSamples * (juce::uint64) keptChannels * sizeof (float);

        // Compressed files are decoded once; a header that claims more than the cap is streamed.
        if (bytes <= maxDecodedBytes)
        {
            std::shared_ptr<juce::AudioBuffer<float>> decoded;

            try
            {
                decoded = std::make_shared<juce::AudioBuffer<float>> (keptChannels, (int) reader->lengthInSamples);
            }
            catch (const std::bad_alloc&)
            {
                return Outcome::failed;
            }

            // Decoding goes in pieces so that shouldStop is asked between them; 150000 frames are
            // read as 65536, 65536 and 18928.
            constexpr int chunk = 65536;

            for (juce::int64 done = 0; done < reader->lengthInSamples; done += chunk)
            {
                if (shouldStop())
                    return Outcome::cancelled;

                const auto n = (int) juce::jmin ((juce::int64) chunk, reader->lengthInSamples - done);

                if (! reader->read (decoded.get(), (int) done, n, done, true, keptChannels > 1))
                    return Outcome::failed;
            }

            made->decoded = decoded;
            made->inMemory = true;
            const auto rate = reader->sampleRate;
            reader = std::make_unique<DecodedReader> (decoded, rate);
        }
    }

    // Rate and channels are read before the release below, after which the source owns the reader
    // and this pointer is null.
    made->rate = reader->sampleRate;
    made->channels = (uint8_t) juce::jmin (reader->numChannels, 2u);
    made->source = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    made->source->setLooping (true);
    made->length = made->source->getTotalLength();

    // Written as a negated comparison so that a NaN rate is refused too. The rate and length are
    // used as divisors later.
    if (made->length <= 0 || made->channels == 0 || ! (made->rate > 0.0))
        return Outcome::failed;

    result = std::move (made);
    return Outcome::loaded;
}

void OVAudioFile::publish (std::unique_ptr<Sample> newSample)
{
    {
        const juce::ScopedLock sl (lock);
        // After the swap newSample holds the previous sample, which is destroyed on return,
        // outside the lock.
        std::swap (sample, newSample);
        sampleRate = sample->rate;
        length = sample->length;
        channels = sample->channels;
        inMemory = sample->inMemory;
        // A 22050 Hz file against a playhead rate of 44100 gives 0.5. The sample's length and
        // channels reach the state only in prepare, which is why prepared is cleared here.
        state->rateRatio = sampleRate / playhead.sampleRate;
        prepared = false;
        loaded = true;
    }
}

void OVAudioFile::loadFinished (uint32_t loadGeneration, bool succeeded)
{
    // The message of a load that a newer load or a clear replaced changes nothing.
    if (loadGeneration != generation)
        return;

    loading = false;

    if (succeeded)
    {
        name = currentFile.file.getFileNameWithoutExtension();

        if (fileLoadedCallback != nullptr)
            fileLoadedCallback (currentFile);

        // Queued only now, when the sample is published, because createWaveformReader returns null
        // without one.
        threadPool.addJob (waveform.createJob ("CreateWaveformJob" + juce::String (track)).release(), true);
    }
    else
    {
        setCurrentFile (ovk::File (juce::File()));
    }

    // Sent after a failure too, so listeners learn that the current file has been emptied.
    listeners.call (&Listener::audioFileChanged);
}

std::unique_ptr<juce::AudioFormatReader> OVAudioFile::createWaveformReader() const
{
    // The overview reads its own reader, so it never takes turns with the audio thread.
    const juce::ScopedLock sl (lock);

    if (sample == nullptr)
        return {};

    // The new reader shares the decoded buffer and keeps it alive, even if the sample is replaced
    // while the overview is still being made.
    if (sample->decoded != nullptr)
        return std::make_unique<DecodedReader> (sample->decoded, sample->rate);

    return createReader (getCurrentFile());
}

// Copies the sample's properties into the state under the lock that rendering takes, so no block
// sees only some of them. Without a sample it returns and leaves prepared as it is.
void OVAudioFile::prepare()
{
    const juce::ScopedLock sl (lock);

    if (! loaded || sample == nullptr)
        return;

    state->sampleRate = sampleRate;
    state->sampleLength = length;
    state->sampleChannels = channels;
    state->rateRatio = sampleRate / playhead.sampleRate;
    prepared = true;
}

void OVAudioFile::getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept
{
    const juce::ScopedLock sl (lock);
    auto& out = *info.buffer;
    // Clearing first gives silence on the early return below, and on channels the file doesn't
    // have: a mono file on a stereo track fills only the first channel.
    out.clear (info.startSample, info.numSamples);

    if (! loaded || ! prepared || sample == nullptr || length <= 0)
        return;

    // The track's width decides, not the buffer's: the units' scratch buffers are stereo
    // on a mono track too, and must get the same mix in their first channel.
    const auto fileChannels = (int) channels;
    const auto trackChannels = juce::jlimit (1, out.getNumChannels(), (int) playhead.trackChannels[track]);
    const auto downmix = fileChannels > trackChannels;
    juce::AudioBuffer<float> view;

    // The view shares the output's memory from startSample on, so its index 0 is the block's first
    // sample. That is why reads into it start at done, while reads into downmixBuffer start at 0.
    if (! downmix)
        view.setDataToReferTo (out.getArrayOfWritePointers(), fileChannels, info.startSample, info.numSamples);

    auto& work = downmix ? downmixBuffer : view;

    // Splits the block wherever the loop wraps, and also by the size of downmixBuffer when mixing
    // down. With a length of 1000, position 900 and a block of 256, the chunks are 100 and 156.
    for (int done = 0; done < info.numSamples;)
    {
        readPosition = euclideanModulo (readPosition, length);
        sample->source->setNextReadPosition (readPosition);

        const auto toEnd = length - readPosition;
        auto chunk = (int) juce::jmin (toEnd, (int64_t) (info.numSamples - done));

        if (downmix)
            chunk = juce::jmin (chunk, downmixBuffer.getNumSamples());

        sample->source->getNextAudioBlock ({ &work, downmix ? 0 : done, chunk });
        ovk::FiniteSamples::bound (work, downmix ? 0 : done, chunk);
        const auto at = info.startSample + done;

        if (downmix)
        {
            // Half of each side keeps the mix within the range of its inputs: 0.6 and 0.2 give
            // 0.4.
            out.copyFrom (0, at, work.getReadPointer (0), chunk, 0.5f);
            out.addFrom (0, at, work, 1, 0, chunk, 0.5f);
        }

        // Every pass through the file fades in over its first 32 samples and out over its last 32.
        if (readPosition < 32)
        {
            // The gain follows the file position, not the chunk, so a fade split between blocks
            // carries on where it stopped. From position 10 with a chunk of 100, 22 samples rise
            // from 10/32 to 1.
            const auto n = (int) juce::jmin ((int64_t) chunk, 32 - readPosition);
            out.applyGainRamp (at, n, (float) readPosition / 32.0f, (float) (readPosition + n) / 32.0f);
        }

        if (toEnd - 32 < chunk)
        {
            // off is where the fade starts in this chunk, and g is how much of it has already
            // passed. With toEnd and chunk both 20, off is 0 and g is 12, so the gain falls from
            // 0.625 to 0.
            const auto off = (int) juce::jmax ((int64_t) 0, toEnd - 32);
            const auto g = (float) juce::jmax ((int64_t) 0, 32 - toEnd);
            out.applyGainRamp (at + off, chunk - off, 1.0f - g / 32.0f, 1.0f - ((float) (chunk - off) + g) / 32.0f);
        }

        readPosition += chunk;
        done += chunk;
    }
}
