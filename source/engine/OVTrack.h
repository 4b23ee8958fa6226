#pragma once

#include "OVAudioFile.h"
#include "OVDensityUnit.h"
#include "OVMorphingUnit.h"
#include "OVPitchUnit.h"
#include "OVPositionUnit.h"
#include "OVRearrangeUnit.h"
#include "OVReverseUnit.h"
#include "OVTimeStretcher.h"
#include "OVUnitType.h"
#include "OVVolumeUnit.h"

class OVDice;
class OVDiceTrack;

/** Slices per loop, from 1 to 64. */
enum class OVSlicerMode : uint8_t
{
    Slices1,
    Slices2,
    Slices3,
    Slices4,
    Slices6,
    Slices8,
    Slices12,
    Slices16,
    Slices24,
    Slices32,
    Slices48,
    Slices64
};

/** The loop-length multiplier, shown as "x.25" to "x4". */
enum class OVTrackFactor : uint8_t
{
    Quarter,
    Half,
    One,
    Two,
    Four
};

enum class OVPitchMode : uint8_t
{
    Shift,
    ShiftFormant,
    Formant
};

/** One of the six loop tracks: renders its sample through the unit chain and the stretcher,
    faded across every jump, panned and levelled. Its settings live in its OVTrackState, so a
    copy of that record copies the track. Setters notify while holding the track's lock; the
    lock comes before the locks of the units. */
class OVTrack
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void slicerModeChanged (unsigned char, OVSlicerMode) {}
        virtual void factorChanged (unsigned char, OVTrackFactor) {}
        virtual void pitchModeChanged (unsigned char, OVPitchMode) {}
        virtual void trimChanged (unsigned char, bool) {}
        virtual void pitchChanged (unsigned char, signed char) {}
        virtual void soloChanged (unsigned char, bool) {}
        virtual void muteChanged (unsigned char, bool) {}
        virtual void volumeChanged (unsigned char, unsigned char) {}
        virtual void panChanged (unsigned char, signed char) {}
        virtual void slicesChanged (unsigned char) {}
    };

    static constexpr int fadeLength = 64;

    /** The gain of a volume 0..100: linear in dB from -24 to 0, and 0 is silence. The master
        volume follows the same law. */
    static float gainOfVolume (int volume) noexcept;

    /** The loop-length multiplier of a factor. */
    static double multiplierOf (OVTrackFactor factor) noexcept;

    OVTrack (OVPlayheadBase& playheadBase, uint8_t trackIndex, OVDice& dice, ovk::ThreadPool& pool, OVPopupController* popups);
    ~OVTrack();

    /** Turns a stored sample path into a file; unset until the sample library sets it. */
    std::function<ovk::File (const juce::String& path, uint8_t version)> sampleResolver;

    /** Any thread: each setter compares and stores under the track's lock, since an edit on the
        message thread and a snapshot recall on a MIDI or audio thread set the same fields. */
    void setSlicerMode (OVSlicerMode mode, bool resetUnits);
    void setFactor (OVTrackFactor factor);
    void setPitchMode (OVPitchMode mode);
    void setTrim (bool trim);
    void setPitch (signed char semitones, bool notify);
    void setSolo (bool solo);
    void setMute (bool mute);
    void setVolume (unsigned char volume);
    void setPan (signed char pan);
    void setSlices (const OVTrackSlice (&slices)[OVTrackState::maxSlices], bool morph);

    /** Applies a whole record, as snapshot recall, undo and state loading do. */
    void setState (const OVTrackState& record);

    /** Copies the record and the units' slice locks whole: under the track's lock and the unit
        locks that slice edits hold. Any thread. */
    void copyState (OVTrackState& record, OVTrackState::LockFlags& locks) const;

    /** Rolls every unit whose dice is active; nothing while the dice track is locked. A null
        target rolls the live slices with a crossfade, any other fills target silently. */
    void dice (OVTrackSlice* target) noexcept;

    /** Back to the units' reset values; full also resets pitch, factor, volume and trim. */
    void reset (bool full);

    /** Fades the track out over 64 samples and empties its sample. */
    void clearSample();

    void setUnitsEnabled (bool enabled);

    /** Configures the stretcher for the playhead's rate (allocates) and takes up the sample.
        Rendering stays silent until this has run at the current rate. */
    void prepareToPlay();
    void releaseResources();
    void updateTiming (bool captureTail, bool recalc);

    /** Renders the next 64 samples as they sound now, to fade out from over the next blocks. */
    void captureFadeTail() noexcept;

    /** Adds the track's audio to a cleared buffer with the track's output channels. Audio thread
        or export thread. */
    void renderBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Transposition, formant and the samples they hold for, at an output offset of the block. */
    OVTimeStretcher::Params computeStretchParams (int offset) const noexcept;

    void saveState (juce::XmlElement* element) const;

    /** An empty path clears the sample and "0" keeps it; other paths go through the resolver. */
    void loadState (const juce::XmlElement* element, const juce::String& samplePath, int version);

    uint8_t getIndex() const noexcept { return index; }
    const OVTrackState& getState() const noexcept { return *state; }
    OVAudioFile& getAudioFile() noexcept { return audioFile; }
    const OVAudioFile& getAudioFile() const noexcept { return audioFile; }
    OVPositionUnit& getPositionUnit() noexcept { return positionUnit; }
    OVRearrangeUnit& getRearrangeUnit() noexcept { return rearrangeUnit; }
    OVReverseUnit& getReverseUnit() noexcept { return reverseUnit; }
    OVDensityUnit& getDensityUnit() noexcept { return densityUnit; }
    OVVolumeUnit& getVolumeUnit() noexcept { return volumeUnit; }
    OVPitchUnit& getPitchUnit() noexcept { return pitchUnit; }
    OVMorphingUnit& getMorphingUnit() noexcept { return morphingUnit; }
    OVDiceUnit& getDiceUnit (OVUnitType unit) noexcept { return *diceUnits[(size_t) unit]; }
    const juce::CriticalSection& getLock() const noexcept { return lock; }
    bool areUnitsEnabled() const noexcept { return unitsEnabled; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    void applyAutoFactor();

    /** Takes up the loaded sample through the chain; allocates nothing, so the audio thread
        may call it. */
    void prepareSample();
    bool isStretcherReady() const noexcept;
    bool renderStretched (float* const* channelData, int numSamples) noexcept;
    void applyPanAndVolume (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void resetDiceUnits();
    void updateSliceLengths() noexcept;
    void missingSample (const juce::String& path) const;
    OVTrackState::LockFlags currentLocks() const;

    const uint8_t index;
    OVPlayheadBase& playhead;
    OVTrackState* const state;
    OVDice& diceSettings;
    OVDiceTrack& diceTrack;
    OVPopupController* const popupController;
    bool unitsEnabled = true;

    // The chain, from the sample down; the units before the morphing unit only keep its address.
    OVAudioFile audioFile;
    OVPositionUnit positionUnit;
    OVRearrangeUnit rearrangeUnit;
    OVReverseUnit reverseUnit;
    OVDensityUnit densityUnit;
    OVMorphingUnit morphingUnit;
    OVVolumeUnit volumeUnit;
    OVPitchUnit pitchUnit;
    OVSourceUnit* outputUnit;
    std::array<OVDiceUnit*, numDicedUnits> diceUnits;

    OVTimeStretcher stretcher;
    double stretchRatio = 1.0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> volumeGain, panPosition;
    uint8_t channels = 0;
    int64_t sourcePosition = 0;
    juce::AudioBuffer<float> fadeTail { 2, fadeLength };
    uint16_t fadePosition = fadeLength;
    bool renderingTail = false;

    juce::CriticalSection lock;
    ovk::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (OVTrack)
};
