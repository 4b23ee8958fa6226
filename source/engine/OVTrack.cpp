/*
 * Holds one track's settings and renders its audio. The setters change the shared state record
 * under the track's lock and tell the listeners; renderBlock, under the same lock, lets the
 * stretcher pull source samples through the unit chain at sourcePosition, then mixes in a pending
 * fade tail and applies pan and volume. A jump in position or timing goes through updateTiming,
 * which can first render a short tail of the old audio and then moves the source position and asks
 * the stretcher to re-seek. The stretcher must be configured for the playhead's sample rate before
 * anything is heard.
 */
#include "OVTrack.h"

#include "OVDice.h"
#include "OVPopupController.h"

#include <cmath>

namespace
{
constexpr double multipliers[] = { 0.125, 0.25, 0.5, 1.0, 2.0 };

// Rounding up keeps every position inside the last slice: 100 samples in 16 slices give 7 per
// slice and position 99 falls in slice 14, whereas 6 per slice would put it in slice 16, past the
// end. A divisor of 0 gives 0.
int64_t ceilDivide (double value, int64_t divisor) noexcept
{
    return divisor > 0 ? (int64_t) std::ceil (value / (double) divisor) : 0;
}

} // namespace

// Maps 0 to 100 linearly onto -24 to 0 dB, with the bottom end made fully silent: 100 gives 1.0,
// 50 gives -12 dB or about 0.25, and 0 gives exactly 0.
float OVTrack::gainOfVolume (int volume) noexcept
{
    const auto db = volume * 0.01 * 24.0 - 24.0;
    return db <= -24.0 ? 0.0f : (float) std::pow (10.0, db * 0.05);
}

// The factor is used as an index, so the table must stay in the order of the enum; a value past
// the end counts as the last factor.
double OVTrack::multiplierOf (OVTrackFactor factor) noexcept
{
    return multipliers[juce::jmin ((int) factor, OVTrackState::numFactors - 1)];
}

// The units are linked by source pointers: audio file, position, rearrange, reverse, density,
// morphing, volume. The pitch unit has no source, as slice pitch is applied by the stretcher's
// parameters. The order of diceUnits must match OVUnitType, because dice() uses one index for
// both.
OVTrack::OVTrack (OVPlayheadBase& playheadBase, uint8_t trackIndex, OVDice& dice, ovk::ThreadPool& pool, OVPopupController* popups)
    : index (trackIndex)
    , playhead (playheadBase)
    , state (&playheadBase.trackStates[trackIndex])
    , diceSettings (dice)
    , diceTrack (dice.getTrack (trackIndex))
    , popupController (popups)
    , audioFile (trackIndex, playheadBase, pool, popups)
    , positionUnit (trackIndex, playheadBase, &audioFile, &morphingUnit)
    , rearrangeUnit (trackIndex, playheadBase, &dice, &positionUnit, &morphingUnit)
    , reverseUnit (trackIndex, playheadBase, &dice, &rearrangeUnit, &morphingUnit)
    , densityUnit (trackIndex, playheadBase, &dice, &reverseUnit, &morphingUnit)
    , morphingUnit (trackIndex, playheadBase, &densityUnit)
    , volumeUnit (trackIndex, playheadBase, &dice, &morphingUnit)
    , pitchUnit (trackIndex, playheadBase, &dice)
    , outputUnit (&volumeUnit)
    , diceUnits { &rearrangeUnit, &reverseUnit, &densityUnit, &volumeUnit, &pitchUnit }
{
    // Ramps last 32 samples, since applyPanAndVolume takes one value per sample.
    volumeGain.reset (32);
    panPosition.reset (32);
    audioFile.autoFactorCallback = [this]
    { applyAutoFactor(); };
}

OVTrack::~OVTrack() = default;

// Must run after each change of slicer mode, factor, loop length or pattern length.
// samplesPerSlice counts output samples and sourceSamplesPerSlice counts samples of the loop
// before stretching. The offset range grows as the loop shrinks: 16 slices at multiplier 0.5 give
// 32, at 2.0 they give 8.
void OVTrack::updateSliceLengths() noexcept
{
    const auto n = OVTrackState::sliceCountOf (state->slicerMode);
    const auto m = multiplierOf ((OVTrackFactor) state->factor);
    state->sliceCount = n;
    state->samplesPerSlice = ceilDivide (playhead.samplesPerPattern, n);
    state->sourceSamplesPerSlice = ceilDivide ((double) state->loopLength, n);
    state->offsetRange = juce::jmax (juce::roundToInt (n / m), 1);
}

void OVTrack::resetDiceUnits()
{
    positionUnit.reset();

    for (auto* unit : diceUnits)
        unit->reset (true);
}

void OVTrack::setSlicerMode (OVSlicerMode mode, bool resetUnits)
{
    const juce::ScopedLock sl (lock);

    if ((uint8_t) mode == state->slicerMode || (int) mode >= OVTrackState::numSlicerModes)
        return;

    // The morph is started while the record still holds the old slicing.
    morphingUnit.startMorph();
    state->slicerMode = (uint8_t) mode;
    updateSliceLengths();

    if (resetUnits)
        resetDiceUnits();

    // Needs the slice count that updateSliceLengths has just set.
    const juce::Range<int> limits { 0, (int) state->sliceCount };
    diceTrack.setLimits (OVUnitType::Rearrange, limits);
    diceTrack.setLimits (OVUnitType::Reverse, limits);
    diceSettings.updateLimits();

    listeners.call (&Listener::slicerModeChanged, index, mode);
}

void OVTrack::setFactor (OVTrackFactor factor)
{
    const juce::ScopedLock sl (lock);

    if ((uint8_t) factor == state->factor || (int) factor >= OVTrackState::numFactors)
        return;

    const auto old = (OVTrackFactor) state->factor;

    // Within the factors up to "x1" the loop keeps playing the bar it is in.
    int bar = 0;

    if (! state->trim && old <= OVTrackFactor::One && factor <= OVTrackFactor::One)
    {
        // Bars are counted in loop lengths, so the bar number scales by the ratio of the
        // multipliers: bar 2 at 0.5 becomes bar 1 at 1.0.
        const auto ratio = multiplierOf (old) / multiplierOf (factor);
        bar = juce::roundToInt (state->barOffset * ratio);

        // A shorter loop also has to find which part of the old loop is playing. Going from 1.0 to
        // 0.5 at 60 percent of the loop gives 0.6 * 2 = 1.2, so one bar is added. This needs the
        // old loopLength, which is replaced further down.
        if (factor < old && state->loopLength > 0)
            bar += (int) std::floor ((double) sourcePosition * ratio / (double) state->loopLength);

        // Wraps into 0 to 255, so that the cast to uint8_t below keeps the value.
        bar = ((bar % 256) + 256) % 256;
    }

    positionUnit.setPosition ((uint8_t) bar);

    const auto m = multiplierOf (factor);
    state->factor = (uint8_t) factor;
    state->loopLength = (int64_t) ((double) state->sampleLength * m);
    state->rangeLength = (int64_t) std::floor ((double) state->loopLength * playhead.range.getLength());
    state->rangeStart = (int64_t) std::floor ((double) state->loopLength * playhead.range.getStart());
    state->rangeEnd = (int64_t) std::floor ((double) state->loopLength * playhead.range.getEnd());
    updateSliceLengths();
    state->barsPerSample = factor < OVTrackFactor::Two ? (uint8_t) juce::roundToInt (1.0 / m) : 1;

    positionUnit.setOffset (0);

    if (playhead.playing)
        updateTiming (true, true);

    listeners.call (&Listener::factorChanged, index, factor);
}

void OVTrack::setPitchMode (OVPitchMode mode)
{
    const juce::ScopedLock sl (lock);

    if ((uint8_t) mode == state->pitchMode || (int) mode >= OVTrackState::numPitchModes)
        return;

    state->pitchMode = (uint8_t) mode;
    listeners.call (&Listener::pitchModeChanged, index, mode);
}

void OVTrack::setTrim (bool trim)
{
    const juce::ScopedLock sl (lock);

    if (trim == state->trim)
        return;

    state->trim = trim;
    listeners.call (&Listener::trimChanged, index, trim);
}

// Needs no re-seek: computeStretchParams reads the pitch from the record for each chunk, so a
// change is taken up by the chunks fed after it.
void OVTrack::setPitch (signed char semitones, bool notify)
{
    semitones = (signed char) juce::jlimit (-OVTrackState::maxPitch, OVTrackState::maxPitch, (int) semitones);

    const juce::ScopedLock sl (lock);

    if (semitones == state->pitch)
        return;

    state->pitch = semitones;

    if (notify)
        listeners.call (&Listener::pitchChanged, index, semitones);
}

// Solo and mute are only stored and announced here; renderBlock does not look at either.
void OVTrack::setSolo (bool solo)
{
    const juce::ScopedLock sl (lock);

    if (solo == state->solo)
        return;

    state->solo = solo;
    listeners.call (&Listener::soloChanged, index, solo);
}

void OVTrack::setMute (bool mute)
{
    const juce::ScopedLock sl (lock);

    if (mute == state->mute)
        return;

    state->mute = mute;
    listeners.call (&Listener::muteChanged, index, mute);
}

void OVTrack::setVolume (unsigned char volume)
{
    volume = (unsigned char) juce::jmin ((int) volume, OVTrackState::maxVolume);

    const juce::ScopedLock sl (lock);

    if (volume == state->volume)
        return;

    state->volume = volume;

    const auto gain = gainOfVolume (volume);

    // The ramp moves on only while samples are rendered, so a stopped track takes the new gain at
    // once instead of starting with an old ramp.
    if (playhead.playing)
        volumeGain.setTargetValue (gain);
    else
        volumeGain.setCurrentAndTargetValue (gain);

    listeners.call (&Listener::volumeChanged, index, volume);
}

void OVTrack::setPan (signed char pan)
{
    pan = (signed char) juce::jlimit (-OVTrackState::maxPan, OVTrackState::maxPan, (int) pan);

    const juce::ScopedLock sl (lock);

    if (pan == state->pan)
        return;

    state->pan = pan;

    // A pan of 25 becomes 0.5, which halves the left side; -25 halves the right.
    if (playhead.playing)
        panPosition.setTargetValue (pan * 0.02f);
    else
        panPosition.setCurrentAndTargetValue (pan * 0.02f);

    listeners.call (&Listener::panChanged, index, pan);
}

void OVTrack::setSlices (const OVTrackSlice (&slices)[OVTrackState::maxSlices], bool morph)
{
    const juce::ScopedLock sl (lock);

    if (morph)
        morphingUnit.startMorph();

    // The whole array is copied, including entries beyond the current slice count, and only after
    // the morph has started from the old slices.
    std::copy (std::begin (slices), std::end (slices), std::begin (state->slices));
    listeners.call (&Listener::slicesChanged, index);
}

// The order matters. The slicer mode goes first and leaves the units alone, because the slices are
// replaced at the end anyway; the offset follows the factor, because setFactor sets it to 0. Each
// setter takes the lock for itself and skips values that are already set.
void OVTrack::setState (const OVTrackState& record)
{
    setSlicerMode ((OVSlicerMode) record.slicerMode, false);
    setPitch (record.pitch, true);
    setPitchMode ((OVPitchMode) record.pitchMode);

    if (record.scale != state->scale)
    {
        {
            const juce::ScopedLock sl (lock);
            state->scale = record.scale;
        }

        pitchUnit.postScale (record.scale);
    }

    setFactor ((OVTrackFactor) record.factor);
    setTrim (record.trim);
    positionUnit.setOffset (record.offset);
    setSolo (record.solo);
    setMute (record.mute);
    setVolume (record.volume);
    setPan (record.pan);
    setSlices (record.slices, false);
}

void OVTrack::copyState (OVTrackState& record, OVTrackState::LockFlags& locks) const
{
    // Holding all three locks gives a record and lock flags that belong together. The track's lock
    // comes before those of its units, as in renderStretched; taking them the other way round
    // could deadlock.
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock vl (volumeUnit.getLock());
    const juce::ScopedLock ml (morphingUnit.getLock());
    record = *state;
    locks = currentLocks();
}

// With a null target the live slices are diced and a morph is started first; with a target the
// morph is left alone. A locked track does nothing, and inactive units are passed over.
void OVTrack::dice (OVTrackSlice* target) noexcept
{
    if (diceTrack.isLocked())
        return;

    const juce::ScopedLock sl (lock);

    if (target == nullptr)
        morphingUnit.startMorph();

    for (int u = 0; u < numDicedUnits; ++u)
        if (diceTrack.getUnit ((OVUnitType) u).active)
            diceUnits[(size_t) u]->dice (target);
}

// A full reset also restores pitch, factor, volume and trim through their setters, which can take
// the lock again because it is re-entrant. Pan, solo, mute and slicer mode are not set here.
void OVTrack::reset (bool full)
{
    const juce::ScopedLock sl (lock);

    if (full)
    {
        setPitch (0, true);
        setFactor (OVTrackFactor::One);
        setVolume (90);
        setTrim (false);
    }

    resetDiceUnits();
}

void OVTrack::clearSample()
{
    // Outside the track's lock: this waits for a running load, whose auto factor takes it.
    audioFile.cancelLoads();

    // No block may run between the tail and the reset, nor render from a half-reset record.
    const juce::ScopedLock sl (lock);

    // The tail has to be rendered while the old sample is still loaded.
    if (playhead.playing)
        captureFadeTail();

    audioFile.clearLoadedFile();
}

void OVTrack::setUnitsEnabled (bool enabled)
{
    // Runs before the switch, so the tail still comes from the old output unit. The lengths do not
    // depend on the units, hence no recalculation.
    updateTiming (true, false);

    const juce::ScopedLock sl (lock);
    unitsEnabled = enabled;
    // When disabled, the stretcher reads straight from the position unit, which bypasses
    // rearrange, reverse, density, morphing and volume; computeStretchParams then ignores the
    // slice pitches too.
    outputUnit = enabled ? static_cast<OVSourceUnit*> (&volumeUnit) : &positionUnit;
}

void OVTrack::applyAutoFactor()
{
    const auto length = audioFile.getLength();
    // The multiplier at which the loop would fill one pattern. A length of 0 gives infinity or NaN
    // in floating point, which the check below turns away.
    const auto x = state->rateRatio * playhead.samplesPerPattern / (double) length;

    // Only a finite positive ratio names a factor; otherwise the factor is kept.
    if (length <= 0 || ! std::isfinite (x) || x <= 0.0)
        return;

    // For x = 1.2 the logarithm rounds down to 0, so k is -1 and f is 2; the midpoint of 0.5 and
    // 1.0 is 0.75, not above x, so f moves up to 3, the multiplier 1.0.
    auto k = (int) std::floor (std::log2 (x)) - 1;
    int f;

    if (k < -3)
    {
        // Below 0.25 the midpoint 0.1875 decides between the two smallest: 0.2 gives index 1 and
        // 0.15 gives index 0.
        f = (multipliers[0] + multipliers[1]) * 0.5 <= x ? 1 : 0;
    }
    else
    {
        k = juce::jmin (k, 1);
        f = k + 3;

        if (f < 3 && (multipliers[f] + multipliers[f + 1]) * 0.5 <= x)
            ++f;
    }

    setFactor ((OVTrackFactor) f);
}

void OVTrack::prepareToPlay()
{
    const juce::ScopedLock sl (lock);

    // Configuring allocates, so it is left out when the stretcher is already set up for this rate.
    if (! isStretcherReady())
        stretcher.configure (playhead.sampleRate);

    prepareSample();
}

void OVTrack::prepareSample()
{
    // The whole chain, whichever unit plays: a dry cue may end at any block.
    volumeUnit.prepare();
    channels = juce::jmin (playhead.trackChannels[index], state->sampleChannels);
    // A fadePosition equal to fadeLength means that no tail is pending, so leftovers of earlier
    // audio are not mixed into the new sample.
    fadePosition = fadeLength;
    updateTiming (false, true);
}

void OVTrack::releaseResources()
{
    const juce::ScopedLock sl (lock);
    stretcher.release();
}

// Does nothing before the stretcher is prepared or without a sample. The tail comes first, because
// it needs the old stretch ratio and source position, both of which are replaced below.
void OVTrack::updateTiming (bool captureTail, bool recalc)
{
    if (! stretcher.isPrepared() || state->sampleLength == 0)
        return;

    const juce::ScopedLock sl (lock);

    if (playhead.playing && captureTail)
        captureFadeTail();

    if (recalc)
    {
        state->loopLength = (int64_t) ((double) state->sampleLength * multiplierOf ((OVTrackFactor) state->factor));
        updateSliceLengths();
        // Output samples per source sample. The fallback of 1.0 keeps the division below valid
        // when there is no pattern or loop length.
        stretchRatio = playhead.samplesPerPattern > 0.0 && state->loopLength > 0 ? playhead.samplesPerPattern / (double) state->loopLength : 1.0;
    }

    stretcher.requestReset();
    // Brings the play position back to source samples: a pattern of 96000 over a loop of 48000
    // gives ratio 2, so range position 30000 reads from 15000.
    sourcePosition = (int64_t) std::floor ((double) playhead.rangePosition / stretchRatio);

    volumeGain.setCurrentAndTargetValue (gainOfVolume (state->volume));
    panPosition.setCurrentAndTargetValue (state->pan * 0.02f);
}

// Renders the next fadeLength samples of the old audio for renderBlock to fade out. This moves
// sourcePosition on, so the caller has to set the new position or drop the sample afterwards.
void OVTrack::captureFadeTail() noexcept
{
    const juce::ScopedLock sl (lock);

    // A tail that has not been heard yet is kept. On a second jump before the next block, a new
    // capture would replace it with audio from a place that was never played.
    if (fadePosition == 0)
        return;

    fadeTail.clear();
    // The playhead may already stand at its new place, so the stretcher reuses its last parameters
    // instead of those of the new position.
    renderingTail = true;
    renderStretched (fadeTail.getArrayOfWritePointers(), fadeLength);
    renderingTail = false;
    fadePosition = 0;
}

bool OVTrack::isStretcherReady() const noexcept
{
    return stretcher.isPrepared() && stretcher.getConfiguredRate() == playhead.sampleRate;
}

// Returns false and leaves the buffer untouched when there is nothing to render from; renderBlock
// then skips the fade-in but still mixes a pending tail.
bool OVTrack::renderStretched (float* const* channelData, int numSamples) noexcept
{
    if (! isStretcherReady() || numSamples < 1 || state->sampleLength <= 0 || channels == 0)
        return false;

    // A sample of 48000 wraps at 96000 with multiplier 2.0 and at 48000 with 0.25; the minimum of
    // 1 keeps the modulo defined.
    const auto wrap = juce::jmax (state->loopLength, state->sampleLength, (int64_t) 1);

    const auto reader = [this, wrap] (float* const* input, int count)
    {
        if (input != nullptr)
        {
            // The view writes straight into the stretcher's input arrays. A null input means
            // skipped source, where only the position moves.
            juce::AudioBuffer<float> view (input, channels, count);
            const juce::ScopedLock ul (outputUnit->getLock());
            outputUnit->setReadPosition (sourcePosition);
            outputUnit->getNextAudioBlock ({ &view, 0, count });
        }

        sourcePosition = ((sourcePosition + count) % wrap + wrap) % wrap;
    };

    const auto params = [this] (int offset)
    { return renderingTail ? stretcher.getLastParams() : computeStretchParams (offset); };

    stretcher.process (channelData, channels, numSamples, stretchRatio, reader, params);
    return true;
}

// Finds the slice that sounds offset samples from now. In a range of 0 to 96000 at position 95900,
// an offset of 4800 lands on 100700 and wraps to 4700, which is slice 0 when slices are 6000 long.
OVTimeStretcher::Params OVTrack::computeStretchParams (int offset) const noexcept
{
    auto p = playhead.rangePosition + offset;

    if (playhead.rangeLength > 0 && p >= playhead.rangeEnd)
        p = playhead.rangeStart + (p - playhead.rangeStart) % playhead.rangeLength;

    const auto n = juce::jmax (1, (int) OVTrackState::sliceCountOf (state->slicerMode));
    const auto sps = juce::jmax (state->samplesPerSlice, (int64_t) 1);
    const auto slice = (int) juce::jlimit ((int64_t) 0, (int64_t) n - 1, p / sps);

    const auto sliceRatio = unitsEnabled ? std::pow (2.0f, state->slices[slice].pitch / 12.0f) : 1.0f;
    // The track's own pitch goes into the transposition in all modes; the mode only decides where
    // the slice's pitch goes.
    const auto t = (float) state->rateRatio * std::pow (2.0f, state->pitch / 12.0f);

    OVTimeStretcher::Params result;

    switch ((OVPitchMode) state->pitchMode)
    {
        case OVPitchMode::ShiftFormant:
            result.transpose = t * sliceRatio;
            result.formant = sliceRatio;
            break;
        case OVPitchMode::Formant:
            result.transpose = t;
            result.formant = sliceRatio;
            break;
        case OVPitchMode::Shift:
        default:
            result.transpose = t * sliceRatio;
            result.formant = 1.0f;
            break;
    }

    // One set of parameters never runs past the end of a slice.
    const auto end = juce::jmin ((int64_t) (slice + 1) * sps, playhead.rangeEnd);
    // At position 5950 in a slice that ends at 6000 this gives 50, so the next chunk starts on the
    // boundary with fresh parameters.
    result.maximumBlock = (int) juce::jlimit ((int64_t) 1, (int64_t) OVTimeStretcher::maxChunk, end - p);
    return result;
}

void OVTrack::applyPanAndVolume (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.getNumChannels() == 2)
    {
        // A mono sample has filled only the left channel, so it is copied before the pan needs two
        // sides.
        if (channels == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

        // A balance control: the side the pan points away from is lowered.
        if (panPosition.isSmoothing())
        {
            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (1);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto p = panPosition.getNextValue();
                (p > 0.0f ? left[i] : right[i]) *= 1.0f - std::abs (p);
            }
        }
        else if (const auto p = panPosition.getTargetValue(); p != 0.0f)
        {
            buffer.applyGain (p > 0.0f ? 0 : 1, 0, numSamples, 1.0f - std::abs (p));
        }
    }

    if (volumeGain.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // One value per sample is shared by all channels; taking one per channel would run the
            // ramp too fast and set the sides apart.
            const auto g = volumeGain.getNextValue();

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.getWritePointer (c)[i] *= g;
        }
    }
    else
    {
        buffer.applyGain (0, numSamples, volumeGain.getTargetValue());
    }
}

void OVTrack::renderBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const juce::ScopedLock sl (lock);

    // A new sample is taken up here, but the stretcher is configured only where preparing
    // belongs: until then the track stays silent.
    if (audioFile.isLoaded() && ! audioFile.isPrepared())
        prepareSample();

    const auto rendered = numSamples > 0 && renderStretched (buffer.getArrayOfWritePointers(), numSamples);
    const auto trackChannels = juce::jmin ((int) channels, buffer.getNumChannels());

    // The audio before a jump fades out over 64 samples while the new audio fades in.
    if (fadePosition < fadeLength && numSamples > 0)
    {
        // The fade may span several blocks: with 48 samples per block the gain goes from 0 to 0.75
        // in the first, and the last 16 samples finish it in the second.
        const auto len = juce::jmin (fadeLength - (int) fadePosition, numSamples);
        const auto g0 = fadePosition / (float) fadeLength;
        const auto g1 = g0 + len / (float) fadeLength;

        for (int c = 0; c < trackChannels; ++c)
        {
            if (rendered)
                buffer.applyGainRamp (c, 0, len, g0, g1);

            buffer.addFromWithRamp (c, 0, fadeTail.getReadPointer (juce::jmin (c, 1), fadePosition), len, 1.0f - g0, 1.0f - g1);
        }

        fadePosition = (uint16_t) (fadePosition + len);
    }

    if (! buffer.hasBeenCleared())
        applyPanAndVolume (buffer, numSamples);
}

void OVTrack::saveState (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    // The lock text is written for the current slice count, so loading has to know the same count
    // before it can decode it.
    element->setAttribute ("locked", OVTrackState::encodeLocks (currentLocks(), (int) state->sliceCount));
    element->addTextElement (OVTrackState::encode (*state));
}

OVTrackState::LockFlags OVTrack::currentLocks() const
{
    OVTrackState::LockFlags locks {};

    for (size_t u = 0; u < diceUnits.size(); ++u)
        for (int s = 0; s < OVTrackState::maxSlices; ++s)
            locks[u][(size_t) s] = diceUnits[u]->isLocked ((uint8_t) s);

    return locks;
}

void OVTrack::missingSample (const juce::String& path) const
{
    if (popupController != nullptr)
        popupController->addPopupMessage (OVPopupType::missingSamples, path, nullptr);
}

// An empty path clears the sample, "0" leaves the loaded one as it is, and a path that leads to no
// file is reported while the current sample stays. A null element ends the work there, with the
// settings untouched.
void OVTrack::loadState (const juce::XmlElement* element, const juce::String& samplePath, int version)
{
    if (samplePath.isEmpty())
    {
        clearSample();
    }
    else if (samplePath != "0")
    {
        // No resolver yet counts as a path that resolves to nothing.
        const auto file = sampleResolver != nullptr ? sampleResolver (samplePath, (uint8_t) version) : ovk::File (juce::File());

        if (file.file.getFullPathName().isEmpty() || ! file.file.exists())
            missingSample (file.file.getFullPathName().isEmpty() ? samplePath : file.file.getFullPathName());
        else
            audioFile.loadFile (file, false);
    }

    if (element == nullptr)
        return;

    OVTrackState record;
    record.decode (element->getAllSubText(), version);
    setState (record);

    auto locks = currentLocks();

    // Decoding comes after setState, which has restored the slicer mode and with it the slice
    // count. If the text cannot be decoded, the units keep their locks.
    if (OVTrackState::decodeLocks (element->getStringAttribute ("locked"), (int) state->sliceCount, locks))
    {
        for (size_t u = 0; u < diceUnits.size(); ++u)
        {
            diceUnits[u]->clearLocks (false);

            for (int s = 0; s < OVTrackState::maxSlices; ++s)
                if (locks[u][(size_t) s])
                    diceUnits[u]->setLocked ((uint8_t) s, true);
        }
    }

    // setSlices has already sent this once, but before the locks were restored, so listeners are
    // told again.
    listeners.call (&Listener::slicesChanged, index);
}
