/*
 * Keeps the global dice settings, passes range changes on to the six tracks and supplies the
 * random draws. The simple setters drop unchanged or out-of-range values, store the rest and then
 * call the listeners; the range functions store and notify without comparing. setState() and
 * loadState() go through the same setters, so a decoded record gets the same checks as a direct
 * call. Setters that take the main lock may run while it is already held, because
 * juce::CriticalSection is re-entrant. The random source has a spin lock of its own. Ranges are
 * clipped against the limits of the moment, so updateLimits() has to run before ranges that need
 * wider limits are set.
 */
#include "OVDice.h"

#include "OVByteRecord.h"
#include "OVDiceRange.h"

// Eight single bytes and two ranges of eight bytes each fill the 24 bytes of recordSize. decode()
// reads in the same order, so a field added or moved here must change there and in recordSize too.
juce::String OVDiceState::encode (const OVDiceState& s)
{
    OVByteRecord::Writer w;
    w.writeByte ((int) s.diceMode);
    w.writeByte (s.sequencerDiceActive);
    w.writeByte ((int) s.sequenceMode);
    w.writeByte (s.anchorTrack);
    w.writeByte (s.infinity);
    w.writeByte (s.infinityCounter);
    w.writeByte (s.disintegration);
    w.writeByte (s.disintegrationCounter);

    w.writeRange (s.rearrangeRange);
    w.writeRange (s.reverseRange);

    return OVByteRecord::toText (w.getRecord());
}

void OVDiceState::decode (OVDiceState& s, const juce::String& text)
{
    const auto record = OVByteRecord::fromTextOfSize (text, recordSize);

    if (! record.has_value())
        return;

    OVByteRecord::Reader r (*record);
    // The casts accept any byte. setState() hands the modes to setDiceMode() and
    // setSequenceMode(), which drop values past the last enumerator.
    s.diceMode = (OVDiceMode) r.readByte();
    s.sequencerDiceActive = r.readBool();
    s.sequenceMode = (OVDiceSequenceMode) r.readByte();
    s.anchorTrack = r.readByte();
    s.infinity = r.readBool();
    s.infinityCounter = r.readByte();
    s.disintegration = r.readBool();
    s.disintegrationCounter = r.readByte();

    s.rearrangeRange = r.readRange();
    s.reverseRange = r.readRange();
}

OVDice::OVDice()
{
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        tracks[t] = std::make_unique<OVDiceTrack> ((uint8_t) t);
        tracks[t]->reset();
    }

    // Each instance draws a different sequence until setRandomSeed() fixes it.
    random.setSeedRandomly();
}

void OVDice::setDiceMode (OVDiceMode mode, bool notify)
{
    if (mode > OVDiceMode::Remix || mode == state.diceMode)
        return;

    {
        // The lock covers only the write, so the listeners below run without it, unless the caller
        // already holds it as setState() and reset() do.
        const juce::ScopedLock sl (lock);
        state.diceMode = mode;
    }

    if (notify)
        listeners.call (&Listener::diceModeChanged, mode);
}

void OVDice::setSequencerDiceActive (bool active, bool notify)
{
    if (active == state.sequencerDiceActive)
        return;

    {
        const juce::ScopedLock sl (lock);
        state.sequencerDiceActive = active;
    }

    if (notify)
        listeners.call (&Listener::sequencerDiceActiveChanged, active);
}

void OVDice::setSequenceMode (OVDiceSequenceMode mode)
{
    if (mode > OVDiceSequenceMode::Complex || mode == state.sequenceMode)
        return;

    {
        const juce::ScopedLock sl (lock);
        state.sequenceMode = mode;
    }

    listeners.call (&Listener::sequenceModeChanged, mode);
}

void OVDice::setAnchorTrack (unsigned char track, bool notify)
{
    {
        const juce::ScopedLock sl (lock);

        // Accepts 0 to 6, one value more than there are tracks. Testing inside the lock makes the
        // comparison and the write one step.
        if (track > numTracks || track == state.anchorTrack)
            return;

        state.anchorTrack = track;
    }

    if (notify)
        listeners.call (&Listener::anchorTrackChanged, track);
}

void OVDice::setInfinity (bool on)
{
    if (on == state.infinity)
        return;

    state.infinity = on;
    // Reached only when the switch really changes, so setting the same value again does not
    // restart a count in progress.
    infinityCountdown = 0;
    listeners.call (&Listener::infinityChanged, on);
}

void OVDice::setInfinityCounter (unsigned char counter, bool notify)
{
    // Zero is ignored here, whereas OVDiceTrack::setInfinityCounter() raises it to 1.
    if (counter < 1 || counter == state.infinityCounter)
        return;

    state.infinityCounter = counter;

    if (notify)
        listeners.call (&Listener::infinityCounterChanged, counter);
}

void OVDice::setDisintegration (bool on)
{
    if (on == state.disintegration)
        return;

    state.disintegration = on;
    // Switching either way reloads the full number of passes.
    disintegrationCountdown = state.disintegrationCounter;
    listeners.call (&Listener::disintegrationChanged, on);
}

void OVDice::setDisintegrationCounter (unsigned char counter)
{
    if (counter < 1 || counter == state.disintegrationCounter)
        return;

    state.disintegrationCounter = counter;

    // A running countdown never outlasts the new counter.
    auto running = disintegrationCountdown.load();
    // Another thread may change the countdown meanwhile, so a failed exchange reloads it and tests
    // again. With a new counter of 2, a countdown of 3 drops to 2, while one of 1 stays. Raising
    // the counter leaves the countdown alone.
    while (running > counter && ! disintegrationCountdown.compare_exchange_weak (running, counter))
    {
    }

    listeners.call (&Listener::disintegrationCounterChanged, counter);
}

void OVDice::setLockMode (bool on)
{
    if (on == lockMode)
        return;

    lockMode = on;
    listeners.call (&Listener::lockModeChanged, on);
}

// The pointer leads into the live state, so writes through it need the lock. Null marks a unit
// without a global range, which the callers use to ignore it.
juce::Range<int>* OVDice::rangeFor (OVUnitType unit) noexcept
{
    if (unit == OVUnitType::Rearrange)
        return &state.rearrangeRange;

    if (unit == OVUnitType::Reverse)
        return &state.reverseRange;

    return nullptr;
}

juce::Range<int> OVDice::getRange (OVUnitType unit) const noexcept
{
    // Any unit other than Reverse gets the Re-arrange range; there is no null result as in
    // rangeFor().
    return unit == OVUnitType::Reverse ? state.reverseRange : state.rearrangeRange;
}

// Does not test for null, so the caller must have checked that the unit has a global range.
void OVDice::storeRange (OVUnitType unit, const juce::Range<int>& range, bool notify)
{
    *rangeFor (unit) = range;

    if (notify)
        listeners.call (&Listener::rangeChanged, unit, range);
}

void OVDice::setRangeMinimum (OVUnitType unit, int value, bool propagate, bool notify)
{
    moveRangeEnd (unit, value, true, propagate, notify);
}

void OVDice::setRangeMaximum (OVUnitType unit, int value, bool propagate, bool notify)
{
    moveRangeEnd (unit, value, false, propagate, notify);
}

void OVDice::moveRangeEnd (OVUnitType unit, int value, bool minimum, bool propagate, bool notify)
{
    // Held to the end, so the listeners and the tracks' listeners are called under the lock.
    const juce::ScopedLock sl (lock);
    auto* range = rangeFor (unit);

    if (range == nullptr)
        return;

    *range = minimum ? OVDiceRange::withMinimum (*range, value, limits)
                     : OVDiceRange::withMaximum (*range, value, limits);

    // The tracks get the end as stored here, not the raw value. A maximum of 20 under limits {0,
    // 16} is stored as 16, and a track limited to {0, 8} then cuts it to 8.
    if (propagate)
        for (auto& track : tracks)
            track->moveRangeEnd (unit, minimum ? range->getStart() : range->getEnd(), minimum);

    if (notify)
        listeners.call (&Listener::rangeChanged, unit, *range);
}

void OVDice::setRange (OVUnitType unit, const juce::Range<int>& range, bool notify)
{
    const juce::ScopedLock sl (lock);

    // The range is clipped, so {-2, 40} under limits {0, 16} becomes {0, 16}. With notify set, the
    // listeners are called even if nothing changed.
    if (rangeFor (unit) != nullptr)
        storeRange (unit, OVDiceRange::clip (range.getStart(), range.getEnd(), limits), notify);
}

void OVDice::updateLimits()
{
    {
        const juce::ScopedLock sl (lock);
        limits = tracks[0]->getLimits (OVUnitType::Rearrange);

        for (size_t t = 1; t < tracks.size(); ++t)
        {
            // Only the ends are compared, and the start stays that of track 0. Ends of 16, 32 and
            // 8 give a limit of 32.
            const auto end = tracks[t]->getLimits (OVUnitType::Rearrange).getEnd();

            if (end > limits.getEnd())
                limits = { juce::jmin (limits.getStart(), end), end };
        }
    }

    listeners.call (&Listener::limitsChanged);
}

void OVDice::reset()
{
    // Unlocking runs the sequencer's callback, which takes the sequencer's lock; that lock comes
    // before this one, so the tracks are unlocked before it is taken.
    for (auto& track : tracks)
    {
        track->setLocked (false);
        track->setSampleLocked (false, true);
    }

    const juce::ScopedLock sl (lock);
    setDiceMode (OVDiceMode::Regular, true);
    setSequencerDiceActive (true, true);
    setSequenceMode (OVDiceSequenceMode::Complex);
    setInfinity (false);
    setInfinityCounter (1, true);
    setDisintegration (false);
    setDisintegrationCounter (4);

    setRange (OVUnitType::Rearrange, { 0, 1 }, true);
    setRange (OVUnitType::Reverse, { 0, 1 }, true);
}

// Both ends can come up: {1, 3} draws 0 to 2 and adds 1. An empty range returns its start without
// a draw, so it does not advance a seeded sequence.
int OVDice::randomInRange (const juce::Range<int>& range) noexcept
{
    if (range.getEnd() <= range.getStart())
        return range.getStart();

    // Separate from the main lock, so a draw never waits for a settings change. juce::SpinLock is
    // not re-entrant, so nothing under it may draw again.
    const juce::SpinLock::ScopedLockType sl (randomLock);
    return range.getStart() + random.nextInt (range.getEnd() + 1 - range.getStart());
}

int OVDice::nextInt (int n) noexcept
{
    const juce::SpinLock::ScopedLockType sl (randomLock);
    // juce::Random needs a positive bound; zero or a negative n counts as 1 and yields 0.
    return random.nextInt (juce::jmax (1, n));
}

void OVDice::setRandomSeed (juce::int64 seed) noexcept
{
    const juce::SpinLock::ScopedLockType sl (randomLock);
    random.setSeed (seed);
}

// Invalid fields are skipped one by one, leaving the current value, while the rest of the record
// still applies. The lock is held throughout, so code that takes it never sees half of the new
// state.
void OVDice::setState (const OVDiceState& s, bool keepInfinity)
{
    const juce::ScopedLock sl (lock);
    setDiceMode (s.diceMode, true);
    setSequencerDiceActive (s.sequencerDiceActive, true);
    setSequenceMode (s.sequenceMode);

    // The anchor track is kept together with the infinity settings.
    if (! keepInfinity)
    {
        setInfinity (s.infinity);
        setInfinityCounter (s.infinityCounter, true);
        setAnchorTrack (s.anchorTrack, true);
    }

    setDisintegration (s.disintegration);
    setDisintegrationCounter (s.disintegrationCounter);

    setRange (OVUnitType::Rearrange, s.rearrangeRange, true);
    setRange (OVUnitType::Reverse, s.reverseRange, true);
}

void OVDice::saveState (juce::XmlElement* element, bool isPreset) const
{
    if (element == nullptr)
        return;

    // Lock mode and the sample locks belong to a full save only. A track's own lock is part of its
    // record and is written to presets too.
    if (! isPreset)
        element->setAttribute ("lock-mode", lockMode ? 1 : 0);

    element->setAttribute ("state", OVDiceState::encode (state));

    for (const auto& track : tracks)
    {
        auto* child = element->createNewChildElement ("T");

        if (! isPreset)
            child->setAttribute ("sample-locked", track->isSampleLocked() ? 1 : 0);

        child->addTextElement (OVDiceTrackState::encode (track->getState()));
    }
}

void OVDice::loadState (const juce::XmlElement* element, bool isPreset)
{
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    if (! isPreset)
        setLockMode (element->getBoolAttribute ("lock-mode", false));

    // Starts from the defaults, so text that does not decode restores them rather than keeping the
    // current settings.
    OVDiceState loaded;
    OVDiceState::decode (loaded, element->getStringAttribute ("state"));
    setState (loaded, false);

    size_t t = 0;

    for (auto* child : element->getChildIterator())
    {
        // Text between the elements must not use up a track index, since children are matched to
        // tracks by position and not by tag name. Tracks without a child stay as they are, and
        // surplus children are ignored.
        if (child->isTextElement())
            continue;

        if (t == tracks.size())
            break;

        auto& track = *tracks[t++];

        if (! isPreset)
            track.setSampleLocked (child->getBoolAttribute ("sample-locked", false), true);

        // A record that does not decode leaves every unit inactive, keeping the fixed values.
        auto loadedTrack = track.getState();
        // The range {0, 0} takes effect only where a unit's limits include 0. Under limits such as
        // {1, 5} nothing overlaps, so setState() keeps the present range.
        for (auto& unit : loadedTrack.units)
            unit = { false, false, unit.fixedValue, { 0, 0 } };
        loadedTrack.locked = false;
        loadedTrack.sliceAmount = 1;
        loadedTrack.infinity = false;
        loadedTrack.infinityCounter = 1;

        OVDiceTrackState::decode (loadedTrack, child->getAllSubText());
        track.setState (loadedTrack, false);
    }
}
