#pragma once

#include "OVActionManager.h"
#include "OVDefaultsFile.h"
#include "OVExportManager.h"
#include "OVMidiManager.h"
#include "OVParameterDispatch.h"
#include "OVPerformanceManager.h"
#include "OVPresetManager.h"
#include "OVSampleManager.h"
#include "OVSequencer.h"
#include "ovk/SamplePlayer.h"
#include "ovk/ThreadPool.h"

#include <optional>

class OVProcessor;
class OVPlayhead;
class OVPopupController;

/** The sequencer view's horizontal zoom: 384 units visible out of 384 x factor. */
struct OVScaleState
{
    int zoom = 0;
    int startBar = 0;
    double viewStart = 0.0;
    double viewEnd = 1.0;
};

/** Owns the whole model and performs what spans several parts of it: the global and momentary
    dice, the reset, the state tree and the defaults file. */
class OVManager
{
public:
    static constexpr int stateVersion = 2;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void activeUnitChanged (OVUnitType) {}
        virtual void activeTrackChanged (unsigned char) {}
        virtual void scaleChanged() {}
        virtual void snapRangeToGridChanged (bool) {}
        virtual void editorHeightChanged (int) {}
    };

    OVManager (OVProcessor& owner, OVPlayhead& playhead);

    /** Waits until every job of the pool has stopped before the model goes. */
    ~OVManager();

    /** Values outside -1..4 are ignored. */
    void setActiveUnit (OVUnitType unit);

    /** 0 is "ALL"; values above 6 are ignored. Leaving a track for "ALL" copies its two global
        dice ranges back into the dice. */
    void setActiveTrack (unsigned char track);

    void setScale (int zoom, double anchor);
    void setScaleStartBar (unsigned short start, bool);
    void setScaleState (const OVScaleState& state, bool);
    void setSnapRangeToGrid (bool on, bool notify);
    void setEditorHeight (int height, bool notify);

    OVUnitType getActiveUnit() const noexcept { return activeUnit; }
    unsigned char getActiveTrack() const noexcept { return activeTrack; }
    const OVScaleState& getScaleState() const noexcept { return scaleState; }
    bool getSnapRangeToGrid() const noexcept { return snapRangeToGrid; }
    int getEditorHeight() const noexcept { return editorHeight; }

    /** A momentary roll keeps the pattern and the slices for endMomentaryDice. */
    void rollDice (bool momentary);

    /** Restores what the last momentary roll kept; nothing without such a roll. */
    void endMomentaryDice();
    void resetAll();

    /** The folder that stored sample paths are relative to. */
    juce::File getSampleLibraryRoot() const { return sampleManager.getLibraryRoot(); }

    /** The processor's callback lock: held while a state or a sample load replaces the model. */
    const juce::CriticalSection& getCallbackLock() const noexcept;

    OVPlayhead& getPlayhead() const noexcept { return playhead; }

    /** Fills an existing root element. With a model lock the model is read under it, and the
        sample files are looked up on disk only after it is released. */
    void saveState (juce::XmlElement& root, bool isPreset, const juce::CriticalSection* modelLock = nullptr) const;

    /** Applies a tree under the callback lock; the caller has checked the root's tag. A tree
        of a newer format changes nothing and says so. */
    void loadState (const juce::XmlElement& root, bool isPreset);

    /** Writes the MIDI settings into the defaults file; false when it cannot be replaced. */
    bool saveDefaults() const;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    // The model; panels and the other managers use these directly. The owner and its playhead
    // come before them, since the preset library already saves and loads states while it is built.
    ovk::ThreadPool pool;
    const std::unique_ptr<OVPopupController> popupController;

private:
    OVProcessor& processor;
    OVPlayhead& playhead;

public:
    OVSequencer sequencer;
    OVDice& dice;
    OVSampleManager sampleManager;
    OVActionManager actionManager;
    OVPerformanceManager performanceManager;
    OVMidiManager midiManager;
    OVExportManager exportManager { *this };
    OVPresetManager presetManager;
    ovk::SamplePlayer samplePlayer { 0.708f };

private:
    void saveModel (juce::XmlElement& root, bool isPreset) const;
    void loadPlayheadState (const juce::XmlElement& element, bool isPreset);
    bool loadModelState (const juce::XmlElement& root, bool isPreset);
    void loadViewState (const juce::XmlElement& element, const juce::String& programVersion);
    juce::String storedSamplePath (const juce::File& file) const;

    OVUnitType activeUnit = OVUnitType::Sequencer;
    unsigned char activeTrack = 0;
    OVScaleState scaleState;
    bool snapRangeToGrid = true;
    std::optional<OVPattern::Cells> momentaryPattern;
    std::array<std::array<OVTrackSlice, OVTrackState::maxSlices>, OVSequencer::numTracks> momentarySlices {};
    int editorHeight = 800;
    const OVDefaultsFile defaultsFile;

    OVParameterDispatch parameterDispatch;

    ovk::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (OVManager)
};
