#pragma once

#include "OVDice.h"
#include "OVPattern.h"
#include "OVPatternDice.h"
#include "OVTrack.h"

#include <array>
#include <atomic>

class OVPerformanceManager;

/** The 16-step pattern sequencer and the render engine of the six tracks: cuts each block at
    step changes and at the end of the range, lets every track render every piece, gates and
    mixes the pieces into the main and track outputs, and runs the automatic dice at each cycle
    end. Every setter takes the sequencer's lock, which comes after the processor's callback lock
    and before the locks of the dice, the tracks and their units. */
class OVSequencer
{
public:
    static constexpr int numTracks = OVPattern::numTracks;
    static constexpr int numSteps = OVPattern::numSteps;

    using TrackOutputs = std::array<juce::AudioBuffer<float>, numTracks>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sequenceChanged() {}
        virtual void stepChanged (unsigned char) {}
        virtual void polyChanged (bool) {}
        virtual void smoothChanged (unsigned char) {}
        virtual void performanceCueChanged (unsigned char, bool) {}
        virtual void performanceSoloChanged (unsigned char, bool) {}
        virtual void cueModeFxChanged (bool) {}
        virtual void masterVolumeChanged (unsigned char) {}
    };

    OVSequencer (OVPlayheadBase& playheadBase, ovk::ThreadPool& pool, OVPopupController* popups);
    ~OVSequencer();

    /** Samples a gate opens or closes over, and how early a step change is taken, at a smooth
        factor and step length. */
    static int gateRampLengthFor (unsigned char smooth, int64_t stepLength) noexcept;

    /** Posted to the message thread at every start and every wrap of the range. */
    std::function<void()> onCycle;

    void prepareToPlay();
    void releaseResources();

    /** Renders one block; a null main output (the host's bypass held) only moves the position.
        A track output without channels is a disabled bus. */
    void getNextAudioBlock (juce::AudioBuffer<float>* mainOutput, TrackOutputs& trackOutputs, int numSamples) noexcept;

    /** Recomputes the play position, the step and the gates. */
    void syncPlayPosition (bool fromAbsolute, bool captureTail) noexcept;

    void setStep (unsigned char track, unsigned char step, bool on);
    void setStepLocked (unsigned char track, unsigned char step, bool locked);
    void setPattern (const OVPattern::Cells& cells);
    void setLockedSteps (const OVPattern::Locks& locks);
    void clearPattern();
    void clearLockedSteps();
    void clearTrack (unsigned char track);

    /** direction <= 0 moves every row one step earlier, >= 1 one step later; locks stay. */
    void shiftPattern (signed char direction);

    /** Switching to mono with apply keeps one random active cell per step among unlocked tracks. */
    void setPoly (bool poly, bool apply);
    void setSmooth (unsigned char smooth);
    void setCue (unsigned char index, bool on);
    void setSolo (unsigned char index, bool on);
    void setCueModeFx (bool on);
    void setMasterVolume (unsigned char volume);
    void resetMixer();

    /** The pattern dice on target, or on the live pattern (notifying) when target is null. */
    void dice (OVPattern::Cells* target) noexcept;

    /** The record text of the given grids, null meaning the live ones. */
    juce::String encodePattern (const OVPattern::Cells* cells, const OVPattern::Locks* locks) const;

    void saveState (juce::XmlElement* element) const;

    /** The caller holds the processor's callback lock. */
    void loadState (const juce::XmlElement* element);

    /** The unlock rule of mono mode for a track whose dice track was just unlocked. */
    void onDiceTrackChanged (unsigned char track);

    /** Quantised performance keys are carried out at each step change and cycle end. */
    void setPerformanceManager (OVPerformanceManager* manager) noexcept { performanceManager = manager; }

    OVDice& getDice() noexcept { return diceSettings; }
    OVTrack& getTrack (int index) noexcept { return *tracks[(size_t) index]; }
    const OVTrack& getTrack (int index) const noexcept { return *tracks[(size_t) index]; }
    const OVPattern::Cells& getPattern() const noexcept { return pattern; }
    const OVPattern::Locks& getLockedSteps() const noexcept { return lockedSteps; }
    bool isPoly() const noexcept { return poly; }
    unsigned char getSmooth() const noexcept { return smooth; }
    bool getCue (int index) const noexcept { return cue[(size_t) index]; }
    bool getSolo (int index) const noexcept { return solo[(size_t) index]; }
    bool getCueModeFx() const noexcept { return cueModeFx; }
    unsigned char getMasterVolume() const noexcept { return masterVolume; }
    bool getGate (int track) const noexcept { return gates[(size_t) track]; }
    /** The meters as the audio thread last published them; any thread. */
    float getTrackLevel (int track) const noexcept { return trackMeters[(size_t) track].load (std::memory_order_relaxed); }
    float getMasterLevel (int channel) const noexcept { return masterMeters[(size_t) channel].load (std::memory_order_relaxed); }
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    using Gain = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct Mix
    {
        bool anySolo = false, noCue = true, noSolo = true;
    };

    Mix mixFlags() const noexcept;
    bool gateFor (int track, const Mix& mix) const noexcept;
    void renderSegment (juce::AudioBuffer<float>& main, TrackOutputs& outputs, int done, int seg, const Mix& mix) noexcept;
    void mixTrack (int track, juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& output, int done, int seg) noexcept;
    void alignPlayPosition (bool fromAbsolute, bool captureTail, bool seekTracks) noexcept;
    void endCycle() noexcept;
    void applyPendingPerformance() noexcept;
    void postCycle() noexcept;
    void fadeEdges (juce::AudioBuffer<float>& main, TrackOutputs& outputs, int numSamples, bool startEdge) noexcept;
    void updateMeters (const juce::AudioBuffer<float>& main, int numSamples) noexcept;
    void publishMeters() noexcept;
    void wrapRangePosition() noexcept;

    OVPlayheadBase& playhead;
    OVDice diceSettings;
    OVPatternDice patternDice { diceSettings };
    std::array<std::unique_ptr<OVTrack>, numTracks> tracks;
    std::array<juce::AudioBuffer<float>, numTracks> trackBuffers;
    std::array<Gain, numTracks> gateGains;
    juce::AudioBuffer<float> mixBuffer;
    OVPattern::Cells pattern {};
    bool poly = false;
    unsigned char smooth = 20;
    int gateRampLength = 64;
    std::array<bool, numTracks + 1> cue {}, solo {};
    bool cueModeFx = true;
    bool wasPlaying = false;

    // A range end this soon after the tracks last sought their stretchers leaves them playing on.
    static constexpr int64_t minSamplesBetweenSeeks = 512;
    int64_t samplesSinceSeek = minSamplesBetweenSeeks;
    // Written by the audio block, read by the editor's lights.
    std::array<std::atomic<bool>, numTracks> gates {};
    unsigned char masterVolume = 90;
    Gain masterGain;
    std::array<float, numTracks> peaks {};
    std::array<Gain, numTracks> trackLevels;
    std::array<Gain, 2> masterLevels;
    std::array<std::atomic<float>, numTracks> trackMeters {};
    std::array<std::atomic<float>, 2> masterMeters {};
    OVPattern::Locks lockedSteps {};
    OVPerformanceManager* performanceManager = nullptr;
    juce::CriticalSection lock;
    ovk::ListenerList<Listener> listeners;
    juce::WeakReference<OVSequencer> weakSelf;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OVSequencer)
    JUCE_DECLARE_NON_COPYABLE (OVSequencer)
};
