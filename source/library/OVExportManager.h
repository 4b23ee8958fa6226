#pragma once

#include "OVPattern.h"
#include "OVPlayheadBase.h"
#include "ovk/File.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class OVManager;
class OVSequencer;
class OVTrack;

/** Exports the current loop: the mix or one track rendered offline into a 24-bit stereo WAV
    file, on a thread of its own, and the step sequence or one track's slice pattern as a MIDI
    file. A render works on its own copies of the playback state and of the tracks, so the
    instrument keeps playing undisturbed. Message thread, unless said otherwise. */
class OVExportManager
{
public:
    class OfflineProcessor;

    static constexpr int ticksPerQuarterNote = 960;
    static constexpr int fileBufferSize = 32768;

    /** The broadcast-wave description of every exported loop. */
    static const juce::String description;

    explicit OVExportManager (OVManager& owner);

    /** Stops a running render and deletes its partial file; calls nothing. */
    ~OVExportManager();

    /** Called when a running render was stopped or failed to write, never when one completed. */
    std::function<void()> onExportStopped;

    /** Called with the new root note whenever it changes. */
    std::function<void (unsigned char)> onRootNoteChanged;

    /** Renders source (0 the mix of the audible tracks, 1..6 that track alone) into a file
        beside target, replacing a running render, and moves it over target once complete; a
        move that fails calls onExportStopped and reports the error, leaving target as it was.
        onDone runs on the message thread once target is complete. False, with nothing running,
        when no file can be written beside target. */
    bool exportAudioFile (unsigned char source, const juce::File& target, std::function<void()> onDone);

    /** exportAudioFile into an open stream that writes target; a write that fails stops the
        render, deletes target, calls onExportStopped and reports the error. */
    bool exportAudio (unsigned char source, std::unique_ptr<juce::OutputStream> stream, const juce::File& target, std::function<void()> onDone);

    /** Stops a running render, deletes its file and calls onExportStopped; nothing otherwise. */
    void stopAudioExport();

    /** Writes the step sequence (source 0) or the slice pattern of track source as a MIDI
        file beside target and moves it over target. True only when the whole file was written
        and moved; otherwise target is as it was. */
    bool exportMidiFile (unsigned char source, const juce::File& target) const;

    /** The MIDI file of exportMidiFile into a stream; false when a write failed. */
    bool writeMidi (unsigned char source, juce::OutputStream& stream) const;

    /** "Exported Loops" in the sample library, where dragged-out loops are written; made when
        missing. */
    juce::File getExportFolder() const;

    /** Notes above 127 are ignored. */
    void setRootNote (unsigned char note);
    unsigned char getRootNote() const noexcept { return rootNote; }

    /** The running render, null when none. */
    const OfflineProcessor* getProcessor() const noexcept { return processor.get(); }

    /** The share of the running render written so far, 0 when none runs. */
    float getProgress() const noexcept;

private:
    class CheckedStream;

    void renderEnded (uint32_t render, bool complete);
    void discardRender();
    juce::MidiMessageSequence createSequence (unsigned char source) const;
    static std::unique_ptr<juce::TemporaryFile> makeReplacement (const juce::File& target);

    OVManager& manager;
    OVSequencer& sequencer;
    std::unique_ptr<juce::TemporaryFile> replacement; // written by the render, then moved over its target
    std::unique_ptr<OfflineProcessor> processor;
    std::function<void()> onRenderDone;
    juce::WavAudioFormat wavFormat;
    unsigned char rootNote = 60;
    uint32_t renders = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OVExportManager)
    JUCE_DECLARE_NON_COPYABLE (OVExportManager)
};

/** One render. Built on the message thread, where it copies everything it needs from the live
    model; its thread then only touches those copies. Destroyed on the message thread, which
    also destroys the copies' listener lists there. */
class OVExportManager::OfflineProcessor : private juce::Thread
{
public:
    /** Told on the message thread whether the file was completed; not when stopped. */
    using EndCallback = std::function<void (bool complete)>;

    static constexpr int maxBlock = 4096;
    static constexpr int fadeOutLength = 32;

    /** Starts the render of source into writer, which writes through stream. */
    OfflineProcessor (unsigned char source, OVManager& manager, std::unique_ptr<juce::AudioFormatWriter> writer, CheckedStream& stream, const juce::File& target, EndCallback onEnded);

    /** Stops the render at its next block and waits for its thread, then closes the file. */
    ~OfflineProcessor() override;

    float getProgress() const noexcept { return progress.load(); }
    const juce::File& getTarget() const noexcept { return target; }
    bool hasEnded() const noexcept { return ! isThreadRunning(); }

private:
    using Gain = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void run() override;
    bool render();
    void updateTrackGains (bool captureTail);
    void advanceBars();
    bool writeBlock (int numSamples);
    bool isRendered (int track) const noexcept { return tracks[(size_t) track] != nullptr && loaded[(size_t) track]; }

    std::atomic<float> progress { 0.0f };
    const juce::File target;
    const unsigned char source;
    OVManager& manager;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    CheckedStream& stream;
    OVPlayheadBase state;
    bool anySolo = false;
    OVPattern::Cells gates {};
    std::array<std::unique_ptr<OVTrack>, OVPlayheadBase::numTracks> tracks;
    std::array<std::optional<ovk::File>, OVPlayheadBase::numTracks> files;
    std::array<bool, OVPlayheadBase::numTracks> loaded {};
    std::array<Gain, OVPlayheadBase::numTracks> gateGains;
    int gateRampLength = 64;
    float masterGain = 1.0f;
    int cycles = 1;
    int64_t samplesToStep = maxBlock;
    juce::AudioBuffer<float> trackBuffer, mixBuffer;
    EndCallback onEnded;

    JUCE_DECLARE_NON_COPYABLE (OfflineProcessor)
};
