/*
 * Turns a mapped parameter and its value into calls on the dice, sequencer, tracks, playhead and
 * performance manager. apply drops values that must not act, wraps the rest in a Toggle and picks
 * a group method by id range; that method scales the value or asks the Toggle for the new state.
 * Many unit and track parameters go through forAffectedTracks, so the active track decides how far
 * they reach. Triggers then flash their button if an editor is open, with the button change posted
 * to the message thread.
 */
#include "OVParameterDispatch.h"

#include "OVManager.h"
#include "OVPerformanceManager.h"
#include "OVPitchUnit.h"
#include "OVPlayhead.h"
#include "OVPositionUnit.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Acts while held, so its release has to get through apply, unlike that of the triggers.
constexpr unsigned short momentaryDiceId = 2;

// v scaled onto 0 .. span, in whole steps: only v = 127 reaches span.
int scaled (int v, int span) noexcept { return v * span / 127; }

// apply uses this to drop the zero value, so letting go of a key does not generate or clear a
// second time.
bool isTrigger (const OVMidiParameter& p) noexcept
{
    // Generating and clearing the snapshots are listed as toggles but act once per press.
    return p.kind == OVMidiParameterKind::trigger || p.id == 2020 || p.id == 2021;
}
} // namespace

// Gives the state to set, or nothing when there is nothing to do. A key flips the current state on
// its press (255) and its release gives nothing. A controller ignores the current state and splits
// at the middle: 64 and up is on, or 63 and below when lowIsOn.
std::optional<bool> OVParameterDispatch::Toggle::next (bool current) const noexcept
{
    if (fromKey)
        return value == 255 ? std::optional<bool> (! current) : std::nullopt;

    return lowIsOn ? value <= 63 : value >= 64;
}

OVParameterDispatch::OVParameterDispatch (OVManager& managerToUse, OVPlayhead& playheadToUse,
                                          OVPerformanceManager& performanceToUse, OVMidiMapping& mappingToUse)
    : manager (managerToUse),
      playhead (playheadToUse),
      performance (performanceToUse),
      mapping (mappingToUse)
{
}

// Calls the function with each track the active track setting covers, paired with its dice track.
// Active track 0 means all of them; otherwise the number is one above the index, so 3 reaches the
// track at index 2.
template <typename Function>
void OVParameterDispatch::forAffectedTracks (Function&& function)
{
    const auto active = manager.getActiveTrack();

    for (int t = 0; t < OVSequencer::numTracks; ++t)
        if (active == 0 || active == t + 1)
            function (manager.sequencer.getTrack (t), manager.dice.getTrack (t));
}

// The track whose state a toggle is flipped from. With all tracks active it is the first, so one
// new value is worked out and given to all, and tracks that differed end up the same.
OVTrack& OVParameterDispatch::referenceTrack()
{
    const auto active = manager.getActiveTrack();
    return manager.sequencer.getTrack (active == 0 ? 0 : active - 1);
}

// Entry point for one value: 0 to 127 from a controller, 255 or 0 from a key. The order matters:
// values that must not act are dropped before the id picks a group, and the flash comes last, so a
// dropped value shows none.
void OVParameterDispatch::apply (const OVMidiParameter& parameter, int v, bool fromKey)
{
    const auto id = (int) parameter.id;

    // A key's 255 would scale past the end of the span: over a span of 100 it gives 200.
    if (parameter.kind == OVMidiParameterKind::continuous && fromKey)
        return;

    // Zero is a key release or a controller at rest. A trigger acts on any other value.
    if (isTrigger (parameter) && v == 0 && id != momentaryDiceId)
        return;

    // Performance mode and the units' fixed mode are on for low controller values.
    const auto lowIsOn = id == 3 || (id >= 40 && id < 200 && id % 20 == 3);
    const Toggle toggle { fromKey, v, lowIsOn };

    // Each group owns an id range, and an id in a gap between them changes nothing. The tests run
    // in ascending order, so the first three need just an upper bound.
    if (id < 20)
        applyGlobal (id, v, toggle);
    else if (id < 40)
        applySequencer (id, v, toggle);
    else if (id < 200)
        applyUnit (id, v, toggle);
    else if (id >= 500 && id < 600)
        applyActiveTrack (id, v, toggle);
    else if (id >= 1000 && id < 1060)
        applyTrack (id, v, toggle);
    else if (id == 1100)
        manager.sequencer.setMasterVolume ((unsigned char) scaled (v, 100));
    else if (id == 1101)
        manager.sequencer.resetMixer();
    else if (id >= 2000)
        applyPerformance (id, toggle);

    // A track's own dice shows no flash.
    const auto isTrackDice = id >= 1000 && id < 1060 && id % 10 == 6;

    // The momentary dice is left out because showMomentary holds its button down until the
    // release.
    if (isTrigger (parameter) && id != momentaryDiceId && ! isTrackDice)
        flash (parameter.id);
}

void OVParameterDispatch::applyGlobal (int id, int v, const Toggle& toggle)
{
    auto& dice = manager.dice;
    const auto& state = dice.getState();

    switch (id)
    {
        case 0:
            manager.rollDice (false);
            break;
        case 1:
            // Here and below, an empty result means a key release, and the state is left alone.
            if (const auto on = toggle.next (state.diceMode == OVDiceMode::Remix))
                dice.setDiceMode (*on ? OVDiceMode::Remix : OVDiceMode::Regular, true);
            break;
        case momentaryDiceId:
            // Press and release are a pair: a non-zero value starts the momentary roll and zero
            // ends it.
            if (v != 0)
                manager.rollDice (true);
            else
                manager.endMomentaryDice();

            showMomentary (v != 0);
            break;
        case 3:
            if (const auto on = toggle.next (playhead.performMode))
                playhead.setPerformMode (*on);
            break;
        case 4:
            // Runs from -1 to 4: values 0 to 25 give -1, 26 gives 0 and 127 gives 4.
            manager.setActiveUnit ((OVUnitType) (scaled (v, 5) - 1));
            break;
        case 5:
            if (const auto on = toggle.next (state.disintegration))
                dice.setDisintegration (*on);
            break;
        case 6:
            // The 1 keeps the counter off zero: 0 gives 1 and 127 gives 16.
            dice.setDisintegrationCounter ((unsigned char) (1 + scaled (v, 15)));
            break;
        case 7:
            manager.resetAll();
            break;
        case 8:
            if (const auto on = toggle.next (dice.getLockMode()))
                dice.setLockMode (*on);
            break;
        case 9:
            // The sequencer's locked steps are cleared once, outside the track loop, while the
            // unit locks are cleared just on the tracks the active track setting covers.
            manager.sequencer.clearLockedSteps();
            forAffectedTracks ([] (OVTrack& track, OVDiceTrack&)
                               {
                                   for (int u = 0; u < numDicedUnits; ++u)
                                       track.getDiceUnit ((OVUnitType) u).clearLocks (true);
                               });
            break;
        case 10:
            if (const auto on = toggle.next (manager.getSnapRangeToGrid()))
                manager.setSnapRangeToGrid (*on, true);
            break;
        case 11:
        case 12:
            moveRangeEdge (id == 11, v);
            break;
        default:
            break;
    }
}

// Moves one edge of the playhead range to v / 127 and leaves the other where it is. The moving
// edge stops at the fixed one instead of crossing it.
void OVParameterDispatch::moveRangeEdge (bool left, int v)
{
    constexpr double grid = 0.0625, smallest = 1.0 / 64.0;
    const auto d = v / 127.0;
    const auto range = playhead.range;
    const auto snap = manager.getSnapRangeToGrid();
    // Rounds to the nearest sixteenth: 40 / 127 is about 0.315, or 5.04 grid steps, which becomes
    // 0.3125.
    const auto snapped = [] (double x) { return std::round (x / grid) * grid; };
    auto start = range.getStart(), end = range.getEnd();

    // With snap on, the edge may land exactly on the other one. With snap off it keeps 1/64 away:
    // from a start of 0.5, v = 32 asks for about 0.252 and the end becomes 0.515625.
    if (left)
        start = snap ? juce::jmin (snapped (d), end) : juce::jmin (d, end - smallest);
    else if (snap)
        end = juce::jmin (1.0, snapped (d) >= start ? snapped (d) : start);
    else
        end = juce::jmin (1.0, juce::jmax (d, start + smallest));

    // An empty range is not passed on, so an edge snapped onto the other leaves the range as it
    // was.
    if (end - start > 0.0)
        playhead.setRange ({ start, end }, true);
}

void OVParameterDispatch::applySequencer (int id, int v, const Toggle& toggle)
{
    auto& sequencer = manager.sequencer;
    auto& dice = manager.dice;
    const auto& state = dice.getState();

    switch (id)
    {
        case 20:
            sequencer.dice (nullptr);
            break;
        case 21:
            // In lock mode the clear action removes the locks and keeps the pattern; applyUnit
            // makes the same choice for a unit.
            if (dice.getLockMode())
                sequencer.clearLockedSteps();
            else
                sequencer.clearPattern();
            break;
        case 22:
            if (const auto on = toggle.next (state.sequencerDiceActive))
                dice.setSequencerDiceActive (*on, true);
            break;
        case 23:
            // Whole-step scaling gives uneven zones: 0 to 63 is mode 0, 64 to 126 is mode 1, and
            // 127 alone is mode 2.
            dice.setSequenceMode ((OVDiceSequenceMode) scaled (v, 2));
            break;
        case 24:
            dice.setAnchorTrack ((unsigned char) scaled (v, 6), true);
            break;
        case 25:
            if (const auto on = toggle.next (state.infinity))
                dice.setInfinity (*on);
            break;
        case 26:
            dice.setInfinityCounter ((unsigned char) (1 + scaled (v, 15)), true);
            break;
        case 27:
            // Runs backwards: 0 selects the last value, 5, and 127 selects value 0.
            playhead.setQuantization ((OVQuantization) scaled (127 - v, 5));
            break;
        case 28:
        case 29:
            sequencer.shiftPattern (id == 28 ? -1 : 1);
            break;
        case 30:
            if (const auto on = toggle.next (sequencer.isPoly()))
                sequencer.setPoly (*on, true);
            break;
        case 31:
            sequencer.setSmooth ((unsigned char) scaled (v, 100));
            break;
        default:
            break;
    }
}

// Handles ids 40 to 199 in blocks of 20, where the block gives the unit and the place within it
// the action. The four ids tested first belong to a single unit and sit at places 7 to 9, which
// the switch does not handle.
void OVParameterDispatch::applyUnit (int id, int v, const Toggle& toggle)
{
    if (id == 87)
    {
        // The span is each track's own slice count, so one value can set different amounts: v = 64
        // gives 8 on a track with 16 slices and 4 on one with 8. A count below zero is treated as
        // none.
        forAffectedTracks ([v] (OVTrack& track, OVDiceTrack& diceTrack)
                           { diceTrack.setSliceAmount ((unsigned char) scaled (v, juce::jmax (0, (int) track.getState().sliceCount))); });
        return;
    }

    if (id == 127)
    {
        forAffectedTracks ([v] (OVTrack& track, OVDiceTrack&) { track.setPitchMode ((OVPitchMode) scaled (v, 2)); });
        return;
    }

    if (id == 128)
    {
        // Scale numbers start at 1: 0 gives 1 and 127 gives 67.
        forAffectedTracks ([v] (OVTrack& track, OVDiceTrack&)
                           { track.getPitchUnit().setPitchScale ((uint16_t) (1 + scaled (v, 66)), true); });
        return;
    }

    if (id == 129)
    {
        forAffectedTracks ([] (OVTrack& track, OVDiceTrack&) { track.getPitchUnit().fitSlicesToScale(); });
        return;
    }

    // Ids start at 40, two blocks in: 65 / 20 - 2 is unit 1, and 65 % 20 is action 5.
    const auto unit = (OVUnitType) (id / 20 - 2);
    auto& dice = manager.dice;
    const auto lockMode = dice.getLockMode();
    // Toggles are decided from this one dice track before the loop, so the affected tracks all get
    // the same value and do not each flip their own.
    const auto referenceDice = [this]() -> OVDiceTrack& { return manager.dice.getTrack (referenceTrack().getIndex()); };

    switch (id % 20)
    {
        case 0:
            forAffectedTracks ([unit] (OVTrack& track, OVDiceTrack&) { track.getDiceUnit (unit).dice (nullptr); });
            break;
        case 1:
            // Lock mode was read before the loop, so the affected tracks are either all cleared of
            // locks or all reset.
            forAffectedTracks ([unit, lockMode] (OVTrack& track, OVDiceTrack&)
                               {
                                   if (lockMode)
                                       track.getDiceUnit (unit).clearLocks (true);
                                   else
                                       track.getDiceUnit (unit).reset (true);
                               });
            break;
        case 2:
            if (const auto on = toggle.next (referenceDice().getUnit (unit).active))
                forAffectedTracks ([unit, on] (OVTrack&, OVDiceTrack& d) { d.setDiceActive (unit, *on); });
            break;
        case 3:
            if (const auto fixed = toggle.next (referenceDice().getUnit (unit).fixedMode))
                forAffectedTracks ([unit, fixed] (OVTrack&, OVDiceTrack& d) { d.setFixedMode (unit, *fixed); });
            break;
        case 4:
            forAffectedTracks ([unit, v] (OVTrack&, OVDiceTrack& d)
                               {
                                   // Scaled onto the track's own limits: with limits 2 to 10, v =
                                   // 64 gives 2 + 4 = 6. 0 gives the lower limit and 127 the
                                   // upper.
                                   const auto limits = d.getLimits (unit);
                                   d.setFixedSlices (unit, limits.getStart() + scaled (v, limits.getLength()));
                               });
            break;
        case 5:
        case 6:
        {
            // Places 5 and 6 share the scaling and differ in which end of the range they set.
            const auto minimum = id % 20 == 5;

            // Re-arrange and Reverse share one global range across the tracks.
            if (unit == OVUnitType::Rearrange || unit == OVUnitType::Reverse)
            {
                // Set once on the dice with its own limits, so the active track has no effect
                // here.
                const auto limits = dice.getLimits();
                const auto value = limits.getStart() + scaled (v, limits.getLength());

                if (minimum)
                    dice.setRangeMinimum (unit, value, true, true);
                else
                    dice.setRangeMaximum (unit, value, true, true);
            }
            else
            {
                // Limits can differ by track, so the value is worked out inside the loop.
                forAffectedTracks ([unit, v, minimum] (OVTrack&, OVDiceTrack& d)
                                   {
                                       const auto limits = d.getLimits (unit);
                                       const auto value = limits.getStart() + scaled (v, limits.getLength());

                                       if (minimum)
                                           d.setRangeMinimum (unit, value);
                                       else
                                           d.setRangeMaximum (unit, value);
                                   });
            }
            break;
        }
        default:
            break;
    }
}

void OVParameterDispatch::applyActiveTrack (int id, int v, const Toggle& toggle)
{
    switch (id)
    {
        case 500:
            // 0 to 21 gives 0, which forAffectedTracks reads as all tracks; 22 gives 1 and 127
            // gives 6.
            manager.setActiveTrack ((unsigned char) scaled (v, 6));
            break;
        case 510:
            forAffectedTracks ([this] (OVTrack& track, OVDiceTrack&) { manager.sampleManager.loadRandomSample (track.getIndex()); });
            break;
        case 511:
        case 512:
            forAffectedTracks ([this, id] (OVTrack& track, OVDiceTrack&)
                               { manager.sampleManager.loadAdjacentSample (track.getIndex(), (short) (id == 511 ? -1 : 1)); });
            break;
        case 520:
            // Semitone-free middle of the span: 64 to 68 give 0, while 0 gives -12 and 127 gives
            // 12.
            forAffectedTracks ([v] (OVTrack& track, OVDiceTrack&) { track.setPitch ((signed char) (-12 + scaled (v, 24)), true); });
            break;
        case 530:
        case 531:
            // Steps from each track's own offset, so differences between the tracks remain.
            forAffectedTracks ([id] (OVTrack& track, OVDiceTrack&)
                               { track.getPositionUnit().setOffset ((short) (track.getState().offset + (id == 530 ? 1 : -1))); });
            break;
        case 540:
            // Read from the reference track and then set on all affected tracks, as for the unit
            // toggles.
            if (const auto on = toggle.next (referenceTrack().getState().trim))
                forAffectedTracks ([on] (OVTrack& track, OVDiceTrack&) { track.setTrim (*on); });
            break;
        case 550:
            forAffectedTracks ([v] (OVTrack& track, OVDiceTrack&) { track.setFactor ((OVTrackFactor) scaled (v, 4)); });
            break;
        case 560:
            // Twelve modes, 0 to 11, with the last one reached at 127 alone.
            forAffectedTracks ([v] (OVTrack& track, OVDiceTrack&) { track.setSlicerMode ((OVSlicerMode) scaled (v, 11), true); });
            break;
        case 570:
            if (const auto on = toggle.next (manager.dice.getTrack (referenceTrack().getIndex()).getState().infinity))
                forAffectedTracks ([on] (OVTrack&, OVDiceTrack& d) { d.setInfinity (*on); });
            break;
        case 571:
            forAffectedTracks ([v] (OVTrack&, OVDiceTrack& d) { d.setInfinityCounter ((unsigned char) (1 + scaled (v, 15)), true); });
            break;
        default:
            break;
    }
}

// Ten ids per track from 1000 on: 1023 is action 3 on the track at index 2. The track comes from
// the id, so the active track plays no part.
void OVParameterDispatch::applyTrack (int id, int v, const Toggle& toggle)
{
    const auto index = (id - 1000) / 10;
    auto& track = manager.sequencer.getTrack (index);
    auto& diceTrack = manager.dice.getTrack (index);
    const auto& state = track.getState();

    switch (id % 10)
    {
        case 0:
            if (const auto on = toggle.next (state.solo))
                track.setSolo (*on);
            break;
        case 1:
            if (const auto on = toggle.next (state.mute))
                track.setMute (*on);
            break;
        case 2:
            track.setVolume ((unsigned char) scaled (v, 100));
            break;
        case 3:
            if (const auto on = toggle.next (diceTrack.isLocked()))
                diceTrack.setLocked (*on);
            break;
        case 4:
            manager.sequencer.clearTrack ((unsigned char) index);
            break;
        case 5:
            // -50 to 50, where 64 is the centre: 64 * 100 / 127 is 50, and 63 already gives -1.
            track.setPan ((signed char) (-50 + scaled (v, 100)));
            break;
        case 6:
            track.dice (nullptr);
            break;
        default:
            break;
    }
}

// Takes no raw value, since these parameters are either toggles or single actions.
void OVParameterDispatch::applyPerformance (int id, const Toggle& toggle)
{
    switch (id)
    {
        case 2000:
            if (const auto on = toggle.next (manager.sequencer.getCueModeFx()))
                manager.sequencer.setCueModeFx (*on);
            break;
        case 2001:
            if (const auto on = toggle.next (performance.getHoldCue()))
                performance.setHoldCue (*on);
            break;
        case 2010:
            if (const auto on = toggle.next (performance.getHoldSolo()))
                performance.setHoldSolo (*on);
            break;
        case 2020:
            // Neither this nor the clear below asks the toggle; apply has already dropped the zero
            // value, so reaching here means a press.
            performance.generateSnapshots();
            break;
        case 2021:
            performance.clearAllSnapshots();
            break;
        case 2022:
            if (const auto on = toggle.next (performance.getHoldSnapshot()))
                performance.setHoldSnapshot (*on);
            break;
        case 2030:
            if (const auto on = toggle.next (performance.getQuantMode()))
                performance.setQuantMode (*on);
            break;
        default:
            break;
    }
}

// Presses the button on screen for 200 ms. It can be called from a MIDI or audio thread, so the
// lookup happens here and the button's state is changed on the message thread. With no editor
// open, or no button for the id, nothing is shown.
void OVParameterDispatch::flash (unsigned short id)
{
    auto* editor = mapping.getEditor();
    auto* button = editor != nullptr ? editor->getMappingButton (id) : nullptr;

    if (button == nullptr)
        return;

    // The editor may close before the posted call runs, and the safe pointer then turns null. A
    // plain pointer would dangle.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Button> (button)]
                                     {
                                         if (safe == nullptr)
                                             return;

                                         safe->setState (juce::Button::buttonDown);
                                         // Checked again after the delay, since the button can
                                         // also go away while it is shown pressed.
                                         juce::Timer::callAfterDelay (200, [safe]
                                                                      {
                                                                          if (safe != nullptr)
                                                                              safe->setState (juce::Button::buttonNormal);
                                                                      });
                                     });
}

// Follows the key instead of timing out: down on the press, normal on the release. Each change is
// posted separately, so the button may be gone by the time one runs.
void OVParameterDispatch::showMomentary (bool down)
{
    auto* editor = mapping.getEditor();
    auto* button = editor != nullptr ? editor->getMappingButton (momentaryDiceId) : nullptr;

    if (button == nullptr)
        return;

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Button> (button), down]
                                     {
                                         if (safe != nullptr)
                                             safe->setState (down ? juce::Button::buttonDown : juce::Button::buttonNormal);
                                     });
}
