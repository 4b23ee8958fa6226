/*
 * Builds the model's parts, wires them together and carries out the operations that span several
 * of them. The setters for the editor's view ignore an unchanged value and otherwise store it and
 * tell the listeners; a loaded view goes through the same setters. The dice and reset calls work
 * through the sequencer and its tracks. Saving goes from saveState to saveModel and ends with the
 * sample paths. Loading goes from loadState to loadModelState, which applies the tree under the
 * callback lock, and the MIDI settings follow once that lock is released.
 */
#include "OVManager.h"

#include "OVPopupController.h"
#include "OVProcessor.h"

namespace
{
// Indexed by zoom 0 .. 4, so a zoom from outside is limited before it is used here. The total is
// 384 units at zoom 0, 576 at zoom 1 and 1536 at zoom 4.
constexpr double zoomFactors[] = { 1.0, 1.5, 2.0, 3.0, 4.0 };
constexpr int visibleUnits = 384;

int totalUnits (int zoom) noexcept
{
    return (int) (visibleUnits * zoomFactors[juce::jlimit (0, 4, zoom)]);
}

// A stored number outside its range counts as missing.
int storedInt (const juce::XmlElement& element, const char* name, int lowest, int highest, int fallback)
{
    // A value outside the range is replaced, not limited: 9 in a range of 0 .. 5 with fallback 3
    // gives 3, not 5.
    const auto value = element.getIntAttribute (name, fallback);
    return value >= lowest && value <= highest ? value : fallback;
}

// Derives the visible part as fractions of the total; needed after each change of zoom or startBar
// and before the listeners are told. At zoom 2 with startBar 192 the total is 768, which gives
// 0.25 .. 0.75.
void updateView (OVScaleState& s) noexcept
{
    const auto total = (double) totalUnits (s.zoom);
    s.viewStart = s.startBar / total;
    s.viewEnd = juce::jmax ((s.startBar + visibleUnits) / total, s.viewStart);
}
} // namespace

// Members are built in the order the class declares them, whatever the order of this list, so each
// may use only those declared above it. The reference dice, for example, needs the sequencer to
// exist already.
OVManager::OVManager (OVProcessor& owner, OVPlayhead& playheadToUse)
    : popupController (std::make_unique<OVPopupController>())
    , processor (owner)
    , playhead (playheadToUse)
    , sequencer (playheadToUse, pool, popupController.get())
    , dice (sequencer.getDice())
    , sampleManager (*this)
    , actionManager (owner, playheadToUse, sequencer)
    , performanceManager (owner.getCallbackLock(), playheadToUse, sequencer, actionManager)
    , midiManager (owner.getCallbackLock(), performanceManager.getKeyboardState(), owner.isStandalone())
    , presetManager (*this, getDataFolders())
    , defaultsFile (OVDefaultsFile::getDefaultLocation())
    , parameterDispatch (*this, playheadToUse, performanceManager, midiManager.getMapping())
{
    // The performance manager takes the sequencer in its constructor, so the sequencer can learn
    // of it only afterwards.
    sequencer.setPerformanceManager (&performanceManager);
    // The handler uses parameterDispatch, which is built after midiManager, and so is set only
    // once both exist.
    midiManager.getMapping().setDispatch ([this] (const OVMidiParameter& parameter, int value, bool fromKey)
                                          { parameterDispatch.apply (parameter, value, fromKey); });

    // The standalone program has no host to follow.
    if (processor.isStandalone())
        playhead.setSync (false, false);

    // Without stored settings the MIDI manager keeps those it was built with.
    if (const auto stored = defaultsFile.readMidiSettings())
        midiManager.loadSettingsFromXml (stored.get());

    // Last, once the tracks resolve sample paths.
    presetManager.loadFirstRunPreset();
}

// The loop has no overall time limit: destruction blocks until removeAllJobs reports success, so a
// job that never ends would hang it.
OVManager::~OVManager()
{
    // The jobs use the tracks and the popups: none may still run when they go.
    while (! pool.removeAllJobs (true, 5000))
    {
    }
}

void OVManager::setActiveUnit (OVUnitType unit)
{
    // The end values are checked because loadViewState casts a stored number to the enum.
    if (unit < OVUnitType::Sequencer || unit > OVUnitType::Pitch || unit == activeUnit)
        return;

    activeUnit = unit;
    listeners.call (&Listener::activeUnitChanged, unit);
}

void OVManager::setActiveTrack (unsigned char track)
{
    if (track > OVSequencer::numTracks || track == activeTrack)
        return;

    // Only a change from a single track to "ALL" copies the ranges; going from track 2 to track 5
    // does not. The copy comes before the listeners are called, so they already see the new dice
    // ranges.
    if (activeTrack != 0 && track == 0)
    {
        // Track numbers start at 1 here because 0 is "ALL", while the dice counts its tracks from
        // 0.
        const auto& left = dice.getTrack (activeTrack - 1);

        for (auto unit : { OVUnitType::Rearrange, OVUnitType::Reverse })
            dice.setRange (unit, left.getUnit (unit).range, false);
    }

    activeTrack = track;
    listeners.call (&Listener::activeTrackChanged, track);
}

// Zooms around a point of the view: anchor is its position as a fraction of the visible width, and
// the unit under it stays in place.
void OVManager::setScale (int zoom, double anchor)
{
    const auto z = juce::jlimit (0, 4, zoom);

    if (z == scaleState.zoom)
        return;

    // Taken before the new zoom is stored, since it compares the new factor with the old one.
    const auto ratio = zoomFactors[z] / zoomFactors[scaleState.zoom];
    scaleState.zoom = z;

    // From zoom 0 to zoom 2 with startBar 0 and anchor 0.5, the ratio is 2 and the new start is
    // 192. The unit in the middle moves from 192 to 384, which is again 192 units into the view.
    const auto s = juce::roundToInt ((ratio - 1.0) * anchor * visibleUnits + scaleState.startBar * ratio);
    scaleState.startBar = s < 0 ? 0 : juce::jmin (s, juce::jmax (totalUnits (z) - 385, 0));
    updateView (scaleState);
    listeners.call (&Listener::scaleChanged);
}

void OVManager::setScaleStartBar (unsigned short start, bool)
{
    // The last start that still fills the view: at zoom 1 that is 576 - 384 = 192, at zoom 0 it is
    // 0.
    const auto s = juce::jmin ((int) start, totalUnits (scaleState.zoom) - visibleUnits);

    if (s == scaleState.startBar)
        return;

    scaleState.startBar = s;
    updateView (scaleState);
    listeners.call (&Listener::scaleChanged);
}

// Only zoom and startBar of the argument count; its view fractions are ignored and worked out
// again.
void OVManager::setScaleState (const OVScaleState& s, bool)
{
    const auto zoom = juce::jlimit (0, 4, s.zoom);
    // The limit depends on the zoom, so the zoom is limited first.
    const auto start = juce::jlimit (0, totalUnits (zoom) - visibleUnits, s.startBar);

    if (zoom == scaleState.zoom && start == scaleState.startBar)
        return;

    scaleState.zoom = zoom;
    scaleState.startBar = start;
    updateView (scaleState);
    listeners.call (&Listener::scaleChanged);
}

// Without notify the value is still stored, and the listeners are not told.
void OVManager::setSnapRangeToGrid (bool on, bool notify)
{
    if (on == snapRangeToGrid)
        return;

    snapRangeToGrid = on;

    if (notify)
        listeners.call (&Listener::snapRangeToGridChanged, on);
}

void OVManager::setEditorHeight (int height, bool notify)
{
    if (height == editorHeight || height <= 0)
        return;

    editorHeight = height;

    if (notify)
        listeners.call (&Listener::editorHeightChanged, height);
}

// Keeps what a momentary roll will overwrite before anything is rolled, then rolls the live
// pattern and the live slices. The callback lock is held throughout, so the audio callback cannot
// run between the parts of one roll.
void OVManager::rollDice (bool momentary)
{
    const juce::ScopedLock sl (processor.getCallbackLock());

    if (momentary)
    {
        {
            // The MIDI thread edits steps under the sequencer's lock only.
            const juce::ScopedLock pl (sequencer.getLock());
            // The sequencer's lock is taken inside the callback lock; code that takes both in the
            // opposite order could deadlock.
            momentaryPattern = sequencer.getPattern();
        }

        // The slices of all six tracks are kept, even when Remix mode is about to leave them
        // alone, so that endMomentaryDice can restore without knowing the mode.
        for (int t = 0; t < OVSequencer::numTracks; ++t)
        {
            const auto& slices = sequencer.getTrack (t).getState().slices;
            std::copy (std::begin (slices), std::end (slices), momentarySlices[(size_t) t].begin());
        }
    }

    if (dice.getState().sequencerDiceActive)
        sequencer.dice (nullptr);

    // In Remix mode only the pattern moves.
    if (dice.getState().diceMode != OVDiceMode::Remix)
        for (int t = 0; t < OVSequencer::numTracks; ++t)
            sequencer.getTrack (t).dice (nullptr);
}

// Puts the kept pattern and slices back under one hold of the callback lock, so that no audio
// block mixes restored and rolled tracks.
void OVManager::endMomentaryDice()
{
    if (! momentaryPattern.has_value())
        return;

    const juce::ScopedLock sl (processor.getCallbackLock());
    sequencer.setPattern (*momentaryPattern);

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        // setSlices takes a plain array, so the kept std::array is copied into one first.
        OVTrackSlice slices[OVTrackState::maxSlices];
        std::copy (momentarySlices[(size_t) t].begin(), momentarySlices[(size_t) t].end(), std::begin (slices));
        sequencer.getTrack (t).setSlices (slices, true);
    }
}

// Returns pattern, positions, slice values and dice settings to their reset state. Unlike
// rollDice, it passes true for clearLocks, so slice locks go as well.
void OVManager::resetAll()
{
    sequencer.clearPattern();

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        auto& track = sequencer.getTrack (t);
        // Held over all units of the track, so that whoever takes this lock sees the track either
        // before or after its reset.
        const juce::ScopedLock sl (track.getLock());
        track.getPositionUnit().reset();

        for (int u = 0; u < numDicedUnits; ++u)
            track.getDiceUnit ((OVUnitType) u).reset (true);
    }

    dice.reset();
}

const juce::CriticalSection& OVManager::getCallbackLock() const noexcept
{
    return processor.getCallbackLock();
}

// Gives the path to store: relative for a file inside the sample library, so that it survives a
// move of the library, and absolute for one elsewhere. It is empty when there is no file on disk,
// and saveState then writes no attribute.
juce::String OVManager::storedSamplePath (const juce::File& file) const
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return {};

    const auto root = getSampleLibraryRoot();
    return root != juce::File() && file.isAChildOf (root) ? file.getRelativePathFrom (root) : file.getFullPathName();
}

// Works in two phases: the model and the file names are read first, under the lock if one is
// given, and the disk is consulted afterwards.
void OVManager::saveState (juce::XmlElement& root, bool isPreset, const juce::CriticalSection* modelLock) const
{
    std::array<juce::File, OVSequencer::numTracks> samples;

    {
        // An optional, because the lock is taken only on request yet must last to the end of this
        // block.
        std::optional<juce::ScopedLock> sl;

        if (modelLock != nullptr)
            sl.emplace (*modelLock);

        root.setAttribute ("v", stateVersion);
        root.setAttribute ("pv", DRIFTWAVE_VERSION_STRING);

        // Copies the file objects while the model cannot change, so that the loop after the lock
        // no longer touches the tracks.
        for (int t = 0; t < OVSequencer::numTracks; ++t)
            samples[(size_t) t] = sequencer.getTrack (t).getAudioFile().getCurrentFile().file;

        saveModel (root, isPreset);
    }

    // A slow or network volume must not hold up whoever waits for the model lock.
    for (int t = 0; t < OVSequencer::numTracks; ++t)
        if (const auto path = storedSamplePath (samples[(size_t) t]); path.isNotEmpty())
            root.setAttribute ("s" + juce::String (t), path);
}

// Writes the child elements that loadModelState looks up by name. A preset leaves out the "State"
// element and with it the view and the MIDI settings.
void OVManager::saveModel (juce::XmlElement& root, bool isPreset) const
{
    if (! isPreset)
    {
        auto* view = root.createNewChildElement ("State");
        view->setAttribute ("editor-h", editorHeight);
        view->setAttribute ("active-unit", (int) activeUnit);
        view->setAttribute ("active-track", (int) activeTrack);
        view->setAttribute ("scale", scaleState.zoom);
        view->setAttribute ("scale-sb", scaleState.startBar);
        view->setAttribute ("snap-range", snapRangeToGrid ? 1 : 0);
        view->setAttribute ("preset", presetManager.getLoadedPresetId());
        view->setAttribute ("export-root-note", (int) exportManager.getRootNote());
        midiManager.saveSettingsToXml (view->createNewChildElement ("Midi"));
    }

    playhead.saveState (root.createNewChildElement ("Playhead"), isPreset);
    sequencer.saveState (root.createNewChildElement ("Sequencer"));

    auto* tracks = root.createNewChildElement ("Tracks");

    // The "T" elements carry no track number: their order tells the tracks apart when they are
    // loaded.
    for (int t = 0; t < OVSequencer::numTracks; ++t)
        sequencer.getTrack (t).saveState (tracks->createNewChildElement ("T"));

    dice.saveState (root.createNewChildElement ("Dice"), isPreset);
    performanceManager.saveSettingsToXml (root.createNewChildElement ("Performance"), isPreset);
    actionManager.saveSnapshotsToXml (root.createNewChildElement ("Snapshots"));
}

// Passes each stored value through its public setter, so that the listeners hear of what really
// changes. A missing or invalid number falls back to its default instead of stopping the load.
void OVManager::loadViewState (const juce::XmlElement& element, const juce::String& programVersion)
{
    setEditorHeight (storedInt (element, "editor-h", 1, 100000, 800), true);
    setActiveUnit ((OVUnitType) storedInt (element, "active-unit", -1, 4, -1));
    setActiveTrack ((unsigned char) storedInt (element, "active-track", 0, OVSequencer::numTracks, 0));
    // The two fractions only fill the struct; setScaleState works out its own.
    setScaleState ({ storedInt (element, "scale", 0, 4, 0), storedInt (element, "scale-sb", 0, 100000, 0), 0.0, 1.0 }, true);
    setSnapRangeToGrid (element.getBoolAttribute ("snap-range", true), true);
    exportManager.setRootNote ((unsigned char) storedInt (element, "export-root-note", 0, 127, 60));

    // Versions before 1.1.2 stored factory presets under a user id.
    auto presetId = element.getStringAttribute ("preset");
    // A stored "U12" is tried as "F12" and replaced only when the factory presets hold that id, so
    // other user presets keep theirs.
    const auto factoryId = "F" + presetId.substring (1);

    if (programVersion.compare ("1.1.2") < 0 && presetId.startsWithChar ('U') && presetManager.getFactoryPresets().count (factoryId) > 0)
        presetId = factoryId;

    presetManager.setLoadedPreset (presetId);
}

// A preset sets only the quantization and the range; sync, perform mode and tempo stay as they
// are.
void OVManager::loadPlayheadState (const juce::XmlElement& element, bool isPreset)
{
    if (! isPreset)
    {
        playhead.setSync (element.getBoolAttribute ("sync", true), true);
        playhead.setPerformMode (element.getBoolAttribute ("perform", true));

        // Read after setSync, since the stored tempo applies only without sync. A missing tempo
        // keeps the current one.
        if (! playhead.sync)
            playhead.setTempo (element.getDoubleAttribute ("tempo", playhead.tempo), false);
    }

    playhead.setQuantization ((OVQuantization) storedInt (element, "quant", 0, 5, 3));
    playhead.setRange ({ element.getDoubleAttribute ("range-l", 0.0), element.getDoubleAttribute ("range-r", 1.0) }, true);
    // Comes last, when both the quantization and the range are in place.
    playhead.updateLengths (true, true);
}

void OVManager::loadState (const juce::XmlElement& root, bool isPreset)
{
    // A refused tree ends here, so its MIDI settings are not applied either.
    if (! loadModelState (root, isPreset))
        return;

    // Outside the callback lock: opening a MIDI device waits for the device's thread, which may be
    // waiting for that lock to deliver a message.
    if (const auto* view = root.getChildByName ("State"); view != nullptr && ! isPreset)
        midiManager.loadSettingsFromXml (view->getChildByName ("Midi"));
}

// Applies everything except the MIDI settings under one hold of the callback lock. False means
// that the tree was refused before anything changed.
bool OVManager::loadModelState (const juce::XmlElement& root, bool isPreset)
{
    const juce::ScopedLock sl (processor.getCallbackLock());
    // A tree without a version counts as the current format.
    const auto version = root.getIntAttribute ("v", stateVersion);

    if (version > stateVersion)
    {
        popupController->addPopupMessage (OVPopupType::newerVersionState, {}, nullptr);
        return false;
    }

    if (! isPreset)
    {
        // A host state starts a new history; a preset joins the current one.
        actionManager.reset();

        if (auto* view = root.getChildByName ("State"))
            loadViewState (*view, root.getStringAttribute ("pv", DRIFTWAVE_VERSION_STRING));
    }

    // Must come before the playhead, the pattern and the tracks are replaced, while the tracks can
    // still render the old sound.
    if (playhead.playing)
        for (int t = 0; t < OVSequencer::numTracks; ++t)
            sequencer.getTrack (t).captureFadeTail();

    if (auto* element = root.getChildByName ("Playhead"))
        loadPlayheadState (*element, isPreset);

    sequencer.loadState (root.getChildByName ("Sequencer"));

    const auto* tracks = root.getChildByName ("Tracks");

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        // A track whose sample is locked does not get the stored path. The dice state is loaded
        // only after this loop, so the locks in force before the load decide, not those in the
        // tree.
        const auto path = dice.getTrack (t).isSampleLocked() ? juce::String ("0") : root.getStringAttribute ("s" + juce::String (t));
        // getChildElement gives null past the last child, so a tree with fewer tracks passes null
        // for the rest.
        sequencer.getTrack (t).loadState (tracks != nullptr ? tracks->getChildElement (t) : nullptr, path, version);
    }

    dice.loadState (root.getChildByName ("Dice"), isPreset);
    performanceManager.loadSettingsFromXml (root.getChildByName ("Performance"), isPreset);
    // Limited before the cast, since a negative version would otherwise wrap to a large unsigned
    // value.
    actionManager.loadSnapshotsFromXml (root.getChildByName ("Snapshots"), (unsigned char) juce::jlimit (0, stateVersion, version));
    return true;
}

// Uses the same MIDI writer as the "State" element; the constructor reads the result back at the
// next start.
bool OVManager::saveDefaults() const
{
    juce::XmlElement midiSettings ("Midi");
    midiManager.saveSettingsToXml (&midiSettings);
    return defaultsFile.write (midiSettings);
}
