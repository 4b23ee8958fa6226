/*
 * Renders the mix or one track into a wave file on a background thread, and turns steps or slices
 * into MIDI notes. An audio export goes through a stream that remembers failures and a writer into
 * a processor, whose thread mixes blocks from copies taken in its constructor. Its end is posted
 * to the message thread, where the temporary file is moved over the target or the failure is
 * reported. Starting an audio export stops the running one first, and a render number tells late
 * messages of old renders apart. MIDI files are written directly on the caller's thread.
 */
#include "OVExportManager.h"

#include "OVConstants.h"
#include "OVManager.h"
#include "OVPopupController.h"
#include "OVProcessor.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int numTracks = OVPlayheadBase::numTracks;
constexpr int numSteps = OVPlayheadBase::stepsPerPattern;
constexpr int densityRepeats[] = { 1, 2, 3, 4, 6, 8 };

// How often the range plays for a track to sound its whole loop: the reciprocal of its loop
// multiplier for the factors below "x2"; longer loops need nothing more.
int cyclesFor (const OVTrackState& record) noexcept
{
    // Indexed by factor: 0 needs eight cycles, 1 four and 2 two. A trimmed track needs one
    // whatever its factor.
    constexpr int cycles[] = { 8, 4, 2, 1, 1 };
    return record.trim ? 1 : cycles[juce::jmin ((int) record.factor, OVTrackState::numFactors - 1)];
}

int stepAt (const OVPlayheadBase& state, int64_t rangePosition) noexcept
{
    // Positions outside the pattern give its first or last step, and a step length of zero gives
    // step 0. With 6000 samples per step, position 15000 is in step 2.
    return state.samplesPerStep > 0.0 ? juce::jlimit (0, numSteps - 1, (int) std::floor ((double) rangePosition / state.samplesPerStep)) : 0;
}
} // namespace

const juce::String OVExportManager::description { "Sample created with Orvane Driftwave" };

/** Remembers whether any write or seek failed; a file stream tells some failures (those of
    its buffer flushes) only through its status. */
class OVExportManager::CheckedStream : public juce::OutputStream
{
public:
    explicit CheckedStream (std::unique_ptr<juce::OutputStream> streamToUse)
        : inner (std::move (streamToUse))
        , file (dynamic_cast<juce::FileOutputStream*> (inner.get()))
    {
    }

    bool hasFailed() const { return failed || (file != nullptr && file->getStatus().failed()); }

    // Returns nothing, so a flush that fails is noticed only through the file status in
    // hasFailed().
    void flush() override { inner->flush(); }
    bool setPosition (juce::int64 position) override { return check (inner->setPosition (position)); }
    juce::int64 getPosition() override { return inner->getPosition(); }
    bool write (const void* data, size_t numBytes) override { return check (inner->write (data, numBytes)); }
    bool writeRepeatedByte (juce::uint8 byte, size_t numBytes) override { return check (inner->writeRepeatedByte (byte, numBytes)); }

private:
    bool check (bool ok) noexcept
    {
        // Failure sticks: a later write that succeeds does not clear it.
        failed = failed || ! ok;
        return ok;
    }

    const std::unique_ptr<juce::OutputStream> inner;
    // Points into inner and is set from it, so it must stay declared after it. Null for other
    // kinds of stream, where only the returned results count.
    juce::FileOutputStream* const file;
    bool failed = false;
};

//==============================================================================
OVExportManager::OVExportManager (OVManager& owner)
    : manager (owner)
    , sequencer (owner.sequencer)
{
}

OVExportManager::~OVExportManager()
{
    if (processor != nullptr)
        discardRender();
}

bool OVExportManager::exportAudioFile (unsigned char source, const juce::File& target, std::function<void()> onDone)
{
    stopAudioExport();

    if (target.isDirectory())
        return false;

    // Written beside the target and moved over it once whole, so that a file already there
    // stays as it was until then, and for good when the export fails.
    auto temporary = makeReplacement (target);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary->getFile(), (size_t) fileBufferSize);

    if (! stream->openedOk() || ! exportAudio (source, std::move (stream), temporary->getFile(), std::move (onDone)))
        return false;

    // Kept only now, because exportAudio() stops a running render and that clears replacement. The
    // new render's end cannot come before this line, since it is posted to the message thread.
    replacement = std::move (temporary);
    return true;
}

std::unique_ptr<juce::TemporaryFile> OVExportManager::makeReplacement (const juce::File& target)
{
    return std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
}

bool OVExportManager::exportAudio (unsigned char source, std::unique_ptr<juce::OutputStream> stream, const juce::File& target, std::function<void()> onDone)
{
    stopAudioExport();

    if (stream == nullptr || source > numTracks)
    {
        // Closed before the file is deleted, as some platforms refuse to delete an open file.
        stream.reset();
        target.deleteFile();
        return false;
    }

    auto checked = std::make_unique<CheckedStream> (std::move (stream));
    // Stays valid when ownership passes to the writer, which deletes the stream only when it is
    // destroyed itself.
    auto& out = *checked;
    const auto metadata = juce::WavAudioFormat::createBWAVMetadata (description, {}, {}, juce::Time::getCurrentTime(), 0, {});
    std::unique_ptr<juce::AudioFormatWriter> writer (wavFormat.createWriterFor (&out, manager.getPlayhead().sampleRate, 2, 24, metadata, 0));

    if (writer == nullptr)
    {
        // A writer that could not be made has not taken the stream, so it is still closed through
        // checked.
        checked.reset();
        target.deleteFile();
        return false;
    }

    // The writer owns the stream from here on.
    checked.release();

    // Creating the writer already writes the file header, so a full disk can show here, before any
    // audio. Resetting the writer then closes the stream too.
    if (out.hasFailed())
    {
        writer.reset();
        target.deleteFile();
        return false;
    }

    const auto render = ++renders;
    onRenderDone = std::move (onDone);
    // The callback holds a weak reference, since the posted message may arrive after this manager
    // is gone, and its own copy of the render number.
    processor = std::make_unique<OfflineProcessor> (source, manager, std::move (writer), out, target, [owner = juce::WeakReference<OVExportManager> (this), render] (bool complete)
                                                    {
                                                        if (auto* m = owner.get())
                                                            m->renderEnded (render, complete); });
    return true;
}

void OVExportManager::renderEnded (uint32_t render, bool complete)
{
    // A render stopped or replaced after it had posted its end is not the running one.
    if (processor == nullptr || render != renders)
        return;

    if (! complete)
    {
        discardRender();

        if (onExportStopped != nullptr)
            onExportStopped();

        manager.popupController->addPopupMessage (OVPopupType::exportFileError, {}, nullptr);
        return;
    }

    // The file was closed by the render; gone first, so that onDone may start a new export.
    processor.reset();
    const auto written = std::exchange (replacement, nullptr);

    // There is no replacement when exportAudio() was called directly: the stream wrote the target
    // itself and nothing is to be moved.
    if (written != nullptr && ! written->overwriteTargetFileWithTemporary())
    {
        // The processor is already gone, so discardRender() cannot be used here. The local written
        // deletes its temporary file on return.
        onRenderDone = nullptr;

        if (onExportStopped != nullptr)
            onExportStopped();

        manager.popupController->addPopupMessage (OVPopupType::exportFileError, {}, nullptr);
        return;
    }

    // Taken out of the member before the call, because done may start an export that sets
    // onRenderDone again.
    if (auto done = std::exchange (onRenderDone, nullptr))
        done();
}

void OVExportManager::discardRender()
{
    // Needs a processor. The path is copied because the processor owns it, and resetting the
    // processor joins its thread and closes the file, which has to happen before the file is
    // deleted.
    const auto target = processor->getTarget();
    processor.reset();
    replacement.reset();
    onRenderDone = nullptr;
    target.deleteFile();
}

void OVExportManager::stopAudioExport()
{
    if (processor == nullptr)
        return;

    discardRender();

    // Called last, so that the listener already finds no render running.
    if (onExportStopped != nullptr)
        onExportStopped();
}

float OVExportManager::getProgress() const noexcept
{
    return processor != nullptr ? processor->getProgress() : 0.0f;
}

juce::File OVExportManager::getExportFolder() const
{
    const auto root = manager.getSampleLibraryRoot();

    if (root == juce::File())
        return {};

    // Made on every call: the user may remove or rename it while the program runs.
    const auto folder = root.getChildFile ("Exported Loops");
    folder.createDirectory();
    return folder;
}

void OVExportManager::setRootNote (unsigned char note)
{
    if (note > 127 || note == rootNote)
        return;

    rootNote = note;

    if (onRootNoteChanged != nullptr)
        onRootNoteChanged (note);
}

//==============================================================================
juce::MidiMessageSequence OVExportManager::createSequence (unsigned char source) const
{
    const auto& live = manager.getPlayhead();
    // The step is a fraction of a whole note: 1/16 gives 0.25 quarter notes, or 240 ticks.
    const auto stepTicks = OVPlayheadBase::stepFraction (live.quantization) * 4.0 * ticksPerQuarterNote;
    // Wraps into the MIDI range 0..127: 130 becomes 2 and -1 becomes 127.
    const auto noteOf = [] (int note)
    { return note & 0x7f; };

    juce::MidiMessageSequence sequence;
    // MIDI stores tempo as microseconds per quarter note: 120 beats per minute give 500000.
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / live.tempo)), 0.0);

    // Copied whole: the audio thread may dice the pattern or the slices at a cycle end.
    if (source == 0)
    {
        OVPattern::Cells pattern;

        {
            const juce::ScopedLock sl (sequencer.getLock());
            pattern = sequencer.getPattern();
        }

        for (int s = 0; s < numSteps; ++s)
        {
            for (int t = 0; t < numTracks; ++t)
            {
                if (sequencer.getTrack (t).getState().mute || pattern[(size_t) s][(size_t) t] == 0)
                    continue;

                // Track 1 is the highest note, track 6 the root.
                const auto note = noteOf (rootNote + 5 - t);
                sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), s * stepTicks);
                // Ends one tick before the next step, so a note repeated there is released before
                // it starts again: with steps of 240 ticks, step 0 sounds from 0 to 239.
                sequence.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), s * stepTicks + stepTicks - 1.0);
            }
        }

        return sequence;
    }

    OVTrackState record;

    {
        const auto& track = sequencer.getTrack (source - 1);
        const juce::ScopedLock sl (track.getLock());
        record = track.getState();
    }

    // At least one, as the length of a slice is found by dividing by it. A pattern of 3840 ticks
    // in 16 slices gives 240 ticks each.
    const auto slices = juce::jmax (1, OVTrackState::sliceCountOf (record.slicerMode));
    const auto sliceTicks = numSteps * stepTicks / slices;
    auto time = 0.0;

    for (int i = 0; i < slices; ++i)
    {
        const auto& slice = record.slices[i];
        // Density is an index into the repeats: 3 gives four notes, which lie 60 ticks apart in a
        // slice of 240.
        const auto repeats = densityRepeats[juce::jmin ((int) slice.density, OVTrackState::maxDensity)];
        // A volume of 90 gives velocity 114. Volume 0 gives velocity 0, which MIDI takes as a
        // note-off, so such a slice is silent.
        const auto velocity = juce::jlimit (0, 127, juce::roundToInt ((float) slice.volume * 0.01f * 127.0f));
        const auto note = noteOf (rootNote + slice.pitch);

        for (int r = 0; r < repeats; ++r)
        {
            sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), time);
            time += sliceTicks / repeats;
            sequence.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), time - 1.0);
        }
    }

    return sequence;
}

bool OVExportManager::writeMidi (unsigned char source, juce::OutputStream& stream) const
{
    if (source > numTracks)
        return false;

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (createSequence (source));
    // Type 0 is the single-track format, so the tempo and the notes share the one track.
    return file.writeTo (stream, 0);
}

bool OVExportManager::exportMidiFile (unsigned char source, const juce::File& target) const
{
    if (target.isDirectory())
        return false;

    const auto temporary = makeReplacement (target);
    bool written;

    {
        // The scope closes the stream before the move below, which could fail on some platforms
        // while the file is open.
        juce::FileOutputStream stream (temporary->getFile(), (size_t) fileBufferSize);
        written = stream.openedOk() && writeMidi (source, stream) && stream.getStatus().wasOk();
    }

    return written && temporary->overwriteTargetFileWithTemporary();
}

//==============================================================================
OVExportManager::OfflineProcessor::OfflineProcessor (unsigned char sourceToRender, OVManager& owner, std::unique_ptr<juce::AudioFormatWriter> writerToUse, CheckedStream& streamToCheck, const juce::File& file, EndCallback endCallback)
    : juce::Thread (OVConstants::identifier + "_Render")
    , target (file)
    , source (sourceToRender)
    , manager (owner)
    , writer (std::move (writerToUse))
    , stream (streamToCheck)
    , onEnded (std::move (endCallback))
{
    auto& live = manager.getPlayhead();
    auto& sequencer = manager.sequencer;
    unsigned char masterVolume, smooth;

    // Taken as one consistent picture: the audio thread and the other threads' setters wait.
    {
        // Nested as callback lock, sequencer lock, track lock. Code that holds more than one of
        // them must keep this order, or the two could block each other for good.
        const juce::ScopedLock cl (live.processor->getCallbackLock());
        const juce::ScopedLock sl (sequencer.getLock());
        state = live;
        gates = sequencer.getPattern();
        masterVolume = sequencer.getMasterVolume();
        smooth = sequencer.getSmooth();

        for (int t = 0; t < numTracks; ++t)
        {
            const auto& track = sequencer.getTrack (t);
            const juce::ScopedLock tl (track.getLock());
            state.trackStates[t] = track.getState();
        }
    }

    state.numChannels = 2;
    std::fill (std::begin (state.trackChannels), std::end (state.trackChannels), (uint8_t) 2);
    // The copy starts stopped and at the start of the range, wherever the instrument is playing.
    // render() sets playing once the first gains are in place.
    state.playing = false;
    state.position = state.expectedPosition = 0;
    state.rangePosition = state.rangeStart;
    state.currentStep = (int8_t) stepAt (state, state.rangeStart);
    state.tempoChangedFlag = state.quantizationChangedFlag = state.outsideRangeFlag = false;

    // Solo counts only in the mix; a track exported alone is rendered even when it is muted or
    // another one is soloed.
    for (int t = 0; t < numTracks; ++t)
        anySolo = anySolo || (source == 0 && state.trackStates[t].solo);

    for (int t = 0; t < numTracks; ++t)
    {
        auto& record = state.trackStates[t];
        const auto& audioFile = sequencer.getTrack (t).getAudioFile();
        const auto audible = ! record.mute && (! anySolo || record.solo);

        if (! (source == 0 ? audible : t == source - 1) || ! audioFile.isLoaded())
            continue;

        // Only the file is noted here; it is loaded on the render thread, so a long sample does
        // not hold up the message thread.
        files[(size_t) t] = audioFile.getCurrentFile();
        // Each export begins at the sample's first bar, so this is set before the track is built
        // on the copied state.
        record.barOffset = 0;
        tracks[(size_t) t] = std::make_unique<OVTrack> (state, (uint8_t) t, sequencer.getDice(), manager.pool, manager.popupController.get());
        // The track that needs the most cycles sets the length for all: factors 1 and 3 need four
        // and one, so the mix runs four.
        cycles = juce::jmax (cycles, cyclesFor (record));
    }

    // The master volume belongs to the mix; a track exported alone leaves it out.
    masterGain = source == 0 ? OVTrack::gainOfVolume (masterVolume) : 1.0f;
    gateRampLength = OVSequencer::gateRampLengthFor (smooth, state.stepLength);

    for (auto& gain : gateGains)
    {
        gain.reset (gateRampLength);
        gain.setCurrentAndTargetValue (0.0f);
    }

    // The last block may exceed maxBlock by up to fadeOutLength, because it also takes a remainder
    // too short to stand alone: 4120 samples left are rendered as one block.
    trackBuffer.setSize (2, maxBlock + fadeOutLength);
    mixBuffer.setSize (2, maxBlock + fadeOutLength);

    // Comes last, since the thread uses the members set above as soon as it starts.
    startThread (juce::Thread::Priority::high);
}

OVExportManager::OfflineProcessor::~OfflineProcessor()
{
    // Never destroyed under a running render: it stops at its next block.
    signalThreadShouldExit();
    // Waits without a time limit; the members the thread works on are destroyed only after this.
    waitForThreadToExit (-1);
}

void OVExportManager::OfflineProcessor::run()
{
    const juce::ScopedNoDenormals noDenormals;
    const auto complete = render();

    // Whoever stopped the render does the clean-up, so no end is reported.
    if (threadShouldExit())
        return;

    // The message carries its own copy of the callback, because this object may be destroyed
    // before it is delivered.
    juce::MessageManager::callAsync ([end = onEnded, complete]
                                     { end (complete); });
}

bool OVExportManager::OfflineProcessor::render()
{
    // The copies load and configure their stretchers here, off the message thread.
    for (int t = 0; t < numTracks; ++t)
    {
        if (threadShouldExit())
            return false;

        // A track whose file does not load stays out of the render through isRendered(), and the
        // others go on.
        if (auto& track = tracks[(size_t) t]; track != nullptr && track->getAudioFile().loadFileNow (*files[(size_t) t]))
        {
            loaded[(size_t) t] = true;
            track->prepareToPlay();
        }
    }

    // Still stopped, so every gain starts at its gate without a ramp.
    updateTrackGains (false);

    // Four cycles of 96000 samples give 384000. An empty range gives 0: the loop below then runs
    // once with a length of 0 and writes no audio.
    const auto total = state.rangeLength > 0 && state.stepLength > 0 ? cycles * state.rangeLength : (int64_t) 0;
    state.playing = true;
    auto stepTakenEarly = false;

    for (;;)
    {
        if (threadShouldExit())
            return false;

        const auto toEnd = state.rangeEnd - state.rangePosition;
        // Measured from the pattern start, like rangePosition. With steps of 6000 samples and a
        // ramp of 64, step 1 is taken at 5936 and step 2 at 11936.
        const auto boundary = (int64_t) (state.currentStep + 1) * state.stepLength;
        const auto nextStep = (int8_t) ((state.currentStep + 1) % numSteps);

        // As in live playback, a step change is taken a gate ramp early, so its ramp ends on
        // the boundary. One already due (a range starting inside a ramp) is taken at once; the
        // boundary of the step taken just before the range wraps lies in the next cycle.
        auto toStep = boundary <= state.rangeEnd ? boundary - state.rangePosition - gateRampLength : toEnd;

        if (total > 0 && toStep <= 0 && boundary <= state.rangeEnd && boundary >= state.rangePosition && ! stepTakenEarly)
        {
            state.currentStep = nextStep;
            // Allows one such change between two blocks. Without it, steps shorter than the ramp
            // could keep the loop here without rendering.
            stepTakenEarly = true;
            continue;
        }

        stepTakenEarly = false;

        // The next change lies beyond the wrap. In a pattern of 96000 samples, step 0 taken at
        // 95936 gives 6000 - 95936 - 64 = -90000, and adding the pattern length makes it 6000.
        if (toStep <= 0)
            toStep += state.patternLength;

        // Kept so that the end of the block can tell a step change from a cut made for another
        // limit.
        samplesToStep = toStep;
        // Ends at whichever comes first: the range end, the export's end, the step change or the
        // buffer size. At least one sample, so that the loop advances.
        auto n = juce::jmax ((int64_t) 1, juce::jmin (toEnd, total - state.position, toStep, (int64_t) maxBlock));

        // The final block takes the rest, so no piece shorter than the fade is left over.
        if (state.position + n >= total - fadeOutLength)
            n = total - state.position;

        const auto length = (int) n;
        const auto step = (size_t) juce::jlimit (0, numSteps - 1, (int) state.currentStep);
        mixBuffer.clear();

        for (int t = 0; t < numTracks && length > 0; ++t)
        {
            if (! isRendered (t))
                continue;

            trackBuffer.clear();
            tracks[(size_t) t]->renderBlock (trackBuffer, length);

            if (trackBuffer.hasBeenCleared())
                continue;

            auto& gain = gateGains[(size_t) t];
            // Setting the target it already has does not restart a ramp, so this may be repeated
            // for every block within a step.
            gain.setTargetValue (gates[step][(size_t) t] != 0 ? 1.0f : 0.0f);

            // The track has been rendered even behind a closed gate; only its mixing is skipped.
            if (! gain.isSmoothing() && gain.getCurrentValue() <= 0.0f)
                continue;

            if (gain.isSmoothing())
                gain.applyGain (trackBuffer, length);
            else
                trackBuffer.applyGain (0, length, gain.getTargetValue());

            for (int c = 0; c < 2; ++c)
                mixBuffer.addFrom (c, 0, trackBuffer, c, 0, length, masterGain);
        }

        state.position += n;
        const auto isFinal = state.position >= total;

        if (isFinal)
        {
            // Brings the last samples down to zero, so the file does not end in a click. A shorter
            // final block fades over its whole length.
            const auto fade = juce::jmin (fadeOutLength, length);
            mixBuffer.applyGainRamp (length - fade, fade, 1.0f, 0.0f);
        }
        else
        {
            state.rangePosition += n;

            if (state.rangePosition < state.rangeEnd)
            {
                // A block cut short by another limit stays in its step, and the rest of the step
                // follows in the next block.
                if (n == samplesToStep)
                    state.currentStep = nextStep;
            }
            else
            {
                // A cycle has ended with more to come: position and step go back to the range
                // start before the bars move on.
                updateTrackGains (true);
                advanceBars();
            }
        }

        if (length > 0 && ! writeBlock (length))
            return false;

        progress = total > 0 ? (float) ((double) state.position / (double) total) : 1.0f;

        if (isFinal)
            break;
    }

    // Closed here, so the file is whole before anyone hears that it is done.
    stream.flush();

    // Asked after the flush, which may be the first to reveal a full disk, and before the writer
    // goes, as it takes the stream with it.
    if (stream.hasFailed())
        return false;

    writer.reset();
    return true;
}

bool OVExportManager::OfflineProcessor::writeBlock (int numSamples)
{
    // Flushed for each block, so a failed write ends the render at that block instead of after the
    // whole loop.
    return writer->writeFromFloatArrays (mixBuffer.getArrayOfReadPointers(), 2, numSamples)
           && writer->flush()
           && ! stream.hasFailed();
}

void OVExportManager::OfflineProcessor::updateTrackGains (bool captureTail)
{
    // Position and step are set first, because the gates below are looked up by the step and the
    // tracks take their timing from this state.
    state.rangePosition = state.rangeStart;
    state.currentStep = (int8_t) stepAt (state, state.rangeStart);

    for (int t = 0; t < numTracks; ++t)
    {
        if (! isRendered (t))
            continue;

        auto& gain = gateGains[(size_t) t];
        const auto target = gates[(size_t) state.currentStep][(size_t) t] != 0 ? 1.0f : 0.0f;

        // Once playing, the gates ramp across the wrap; before the first block they jump, so the
        // file does not begin with a fade-in.
        if (state.playing)
            gain.setTargetValue (target);
        else
            gain.setCurrentAndTargetValue (target);

        tracks[(size_t) t]->updateTiming (captureTail, false);
    }
}

void OVExportManager::OfflineProcessor::advanceBars()
{
    // A sample longer than the range plays its next bar in every cycle, as it does live.
    for (int t = 0; t < numTracks; ++t)
    {
        const auto& record = state.trackStates[t];

        // Trimmed tracks and factors from Two up do not step through bars, and a bar count of zero
        // would make the modulo below divide by zero.
        if (! isRendered (t) || record.trim || record.factor >= (uint8_t) OVTrackFactor::Two || record.barsPerSample == 0)
            continue;

        // A sample of three bars plays 0, 1, 2 and then 0 again. With a single bar the result
        // equals the current one and the position is left alone.
        const auto bar = (uint8_t) ((record.barOffset + 1) % record.barsPerSample);

        if (bar != record.barOffset)
            tracks[(size_t) t]->getPositionUnit().setPosition (bar);
    }
}
