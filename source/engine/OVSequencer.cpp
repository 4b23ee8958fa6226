/*
 * Runs the step pattern over the tracks and mixes their audio into the main output and the
 * per-track outputs. getNextAudioBlock first settles the play position, then cuts the block into
 * segments that stop at the block end, the range end or a gate ramp before a step boundary.
 * renderSegment gates and mixes the tracks for one segment, while endCycle handles the loop's
 * wrap, new dice rolls and pattern decay. The editing methods change the pattern and mix settings
 * under the lock that rendering also takes. prepareToPlay has to come before rendering, since it
 * sizes the work buffers and ramps from the playhead.
 */
#include "OVSequencer.h"

#include "OVFixedList.h"
#include "OVPerformanceManager.h"

#include <cmath>

OVSequencer::OVSequencer (OVPlayheadBase& playheadBase, ovk::ThreadPool& pool, OVPopupController* popups)
    : playhead (playheadBase)
{
    for (int t = 0; t < numTracks; ++t)
    {
        tracks[(size_t) t] = std::make_unique<OVTrack> (playhead, (uint8_t) t, diceSettings, pool, popups);
        trackLevels[(size_t) t].setCurrentAndTargetValue (0.0f);
        // The callback captures this, so the destructor has to take it off again.
        diceSettings.getTrack (t).onUnlock = [this, t]
        { onDiceTrackChanged ((unsigned char) t); };
    }

    masterGain.reset (32);
    masterGain.setCurrentAndTargetValue (masterGain.getTargetValue());
    // Playback has not started here, so the level is normally set at once instead of ramped.
    setMasterVolume (90);
    weakSelf = this;
}

OVSequencer::~OVSequencer()
{
    // Cleared first, so that a cycle message still waiting in the message queue finds null instead
    // of a half-destroyed object.
    masterReference.clear();

    for (int t = 0; t < numTracks; ++t)
        diceSettings.getTrack (t).onUnlock = nullptr;
}

// Smoothing stretches the ramp from 64 samples towards 40 percent of the step. With a step of 6000
// samples, a factor of 0 gives 64, 20 gives 64 + 474 = 538 and 100 gives 64 + 2374 = 2438.
int OVSequencer::gateRampLengthFor (unsigned char smoothFactor, int64_t stepLength) noexcept
{
    return juce::jmax (1, 64 + (int) std::floor ((float) smoothFactor * 0.004f * (float) (stepLength - 64)));
}

// Reads sample rate, block size, step length and channel counts from the playhead, so these must
// be up to date before the call. Ramps in progress are ended at their targets.
void OVSequencer::prepareToPlay()
{
    const juce::ScopedLock sl (lock);
    const auto meterRamp = (int) std::floor (playhead.sampleRate * 0.5);
    gateRampLength = gateRampLengthFor (smooth, playhead.stepLength);

    for (int t = 0; t < numTracks; ++t)
    {
        trackBuffers[(size_t) t].setSize (juce::jmax (1, (int) playhead.trackChannels[t]), playhead.blockSize, false, false, false);
        tracks[(size_t) t]->prepareToPlay();
        trackLevels[(size_t) t].reset (meterRamp);
        trackLevels[(size_t) t].setCurrentAndTargetValue (trackLevels[(size_t) t].getTargetValue());
        gateGains[(size_t) t].reset (gateRampLength);
        gateGains[(size_t) t].setCurrentAndTargetValue (gateGains[(size_t) t].getTargetValue());
    }

    for (auto& meter : masterLevels)
    {
        meter.reset (meterRamp);
        meter.setCurrentAndTargetValue (meter.getTargetValue());
    }

    mixBuffer.setSize (1, playhead.blockSize, false, false, false);
}

void OVSequencer::releaseResources()
{
    const juce::ScopedLock sl (lock);

    for (int t = 0; t < numTracks; ++t)
    {
        tracks[(size_t) t]->releaseResources();
        trackBuffers[(size_t) t].setSize (0, 0);
    }

    mixBuffer.setSize (0, 0);
}

// Collects the answers that depend on all tracks, so gateFor need not search for them again per
// track and segment. anySolo comes from the mixer's solo buttons; noCue and noSolo come from the
// performance arrays.
OVSequencer::Mix OVSequencer::mixFlags() const noexcept
{
    Mix mix;

    for (const auto& track : tracks)
        mix.anySolo = mix.anySolo || track->getState().solo;

    mix.noCue = std::find (cue.begin(), cue.end(), true) == cue.end();
    mix.noSolo = std::find (solo.begin(), solo.end(), true) == solo.end();
    return mix;
}

// Decides whether a track sounds on the current step. Mute and mixer solo come first and also
// silence a cued track. A cue then opens the gate whatever the pattern holds, while a performance
// solo still needs a set cell. If one track is cued and none is soloed, the others fall silent,
// because the pattern alone counts only with no cue and no solo.
bool OVSequencer::gateFor (int t, const Mix& mix) const noexcept
{
    const auto& state = tracks[(size_t) t]->getState();
    const auto audible = ! state.mute && (! mix.anySolo || state.solo);
    // Index 0 of cue and solo stands for all tracks, so track t is found at t + 1.
    const auto cued = cue[0] || cue[(size_t) t + 1];
    const auto soloed = (mix.noCue && mix.noSolo) || solo[0] || solo[(size_t) t + 1];
    // currentStep is -1 while stopped; the limit keeps the index inside the pattern.
    const auto step = (size_t) juce::jlimit (0, numSteps - 1, (int) playhead.currentStep);
    return audible && (cued || (soloed && pattern[step][(size_t) t] != 0));
}

// The remainder keeps the overshoot, even one longer than the range: with a range from 100 to 1100
// and a position of 2150, 1050 % 1000 leaves 50 and the position becomes 150.
void OVSequencer::wrapRangePosition() noexcept
{
    if (playhead.rangeLength > 0 && playhead.rangePosition >= playhead.rangeEnd)
        playhead.rangePosition = playhead.rangeStart + (playhead.rangePosition - playhead.rangeEnd) % playhead.rangeLength;
}

void OVSequencer::syncPlayPosition (bool fromAbsolute, bool captureTail) noexcept
{
    alignPlayPosition (fromAbsolute, captureTail, true);
}

// Brings range position, current step and gates into agreement. The position is derived from the
// absolute one or just wrapped; seekTracks decides whether the tracks are re-timed as well. The
// lock may already be held by the caller, which is fine because it is re-entrant.
void OVSequencer::alignPlayPosition (bool fromAbsolute, bool captureTail, bool seekTracks) noexcept
{
    const juce::ScopedLock sl (lock);
    const auto length = juce::jmax ((int64_t) 1, playhead.rangeLength);

    if (fromAbsolute)
    {
        // Negative positions (a host's pre-roll) map into the range as well.
        const auto wraps = (int64_t) std::floor ((double) playhead.position / (double) length);
        // For position -100 and length 1000, wraps is -1, so the offset is 900. Plain % would
        // leave -100.
        playhead.rangePosition = playhead.rangeStart + (playhead.position - wraps * length) % length;
    }
    else if (playhead.rangePosition < playhead.rangeStart)
    {
        playhead.rangePosition = playhead.rangeStart;
    }
    else
    {
        wrapRangePosition();
    }

    // Worked out anew from the position, which also drops a step that was taken a ramp early.
    // Without a known step size the step is 0.
    playhead.currentStep = (int8_t) juce::jlimit (0, numSteps - 1, playhead.samplesPerStep > 0.0 ? (int) std::floor ((double) playhead.rangePosition / playhead.samplesPerStep) : 0);

    const auto mix = mixFlags();

    if (seekTracks)
        samplesSinceSeek = 0;

    for (int t = 0; t < numTracks; ++t)
    {
        const auto gate = gateFor (t, mix);

        // gates still holds the previous state here, so a tail is asked for when the track was
        // open before or opens now. Storing the new gate first would lose the tail of a track that
        // is just closing.
        if (seekTracks)
            tracks[(size_t) t]->updateTiming (captureTail && (gates[(size_t) t] || gate), true);

        gates[(size_t) t] = gate;

        // In a running sequence the gain ramps to avoid a click; at a start it jumps, and
        // fadeEdges does the fading.
        if (wasPlaying)
            gateGains[(size_t) t].setTargetValue (gate ? 1.0f : 0.0f);
        else
            gateGains[(size_t) t].setCurrentAndTargetValue (gate ? 1.0f : 0.0f);
    }
}

// Hands the cycle notice from the rendering thread to the message thread. The weak reference is
// resolved there, so a notice that arrives after destruction does nothing.
void OVSequencer::postCycle() noexcept
{
    juce::MessageManager::callAsync ([target = weakSelf]
                                     {
                                         if (auto* sequencer = target.get())
                                             if (sequencer->onCycle != nullptr)
                                                 sequencer->onCycle(); });
}

// n counts samples and must not exceed the prepared block size, since the work buffers are that
// long. The block goes through one of three cases: playback starts, it was already running, or it
// is stopped.
void OVSequencer::getNextAudioBlock (juce::AudioBuffer<float>* mainOutput, TrackOutputs& trackOutputs, int n) noexcept
{
    if (n < 1)
        return;

    const juce::ScopedLock sl (lock);
    const auto startEdge = playhead.playing && ! wasPlaying;
    peaks.fill (0.0f);

    // The meters fall over half a second unless the block's peaks lift them again.
    for (auto* meter : { &trackLevels[0], &trackLevels[1], &trackLevels[2], &trackLevels[3], &trackLevels[4], &trackLevels[5], &masterLevels[0], &masterLevels[1] })
    {
        meter->skip (n);

        if (meter->getTargetValue() != 0.0f)
            meter->setTargetValue (0.0f);
    }

    // Blocks that return early or have no main output do not reach updateMeters, so the falling
    // levels are published here.
    publishMeters();

    if (startEdge)
    {
        // wasPlaying is still false at this point, which makes the gate gains jump to their
        // targets.
        syncPlayPosition (true, false);
        diceSettings.infinityCountdown = 0;
        diceSettings.disintegrationCountdown = diceSettings.getState().disintegrationCounter;

        for (int t = 0; t < numTracks; ++t)
            diceSettings.getTrack (t).infinityCountdown = 0;

        postCycle();
    }
    else if (wasPlaying)
    {
        // A jump of more than 64 samples from the predicted position counts as a seek; smaller
        // differences are tolerated and playback runs on. The block in which playback stops also
        // comes through here, so it is still rendered and can be faded out.
        if (playhead.tempoChangedFlag || playhead.quantizationChangedFlag || playhead.outsideRangeFlag
            || std::abs (playhead.expectedPosition - playhead.position) > 64)
        {
            syncPlayPosition (playhead.sync, true);
            playhead.tempoChangedFlag = playhead.quantizationChangedFlag = playhead.outsideRangeFlag = false;
        }
    }
    else
    {
        // Neither this block nor the last one plays. The step is marked as none, bar offsets go
        // back to the first bar, and the outputs are left as the caller passed them.
        playhead.currentStep = -1;

        for (auto& track : tracks)
            if (track->getState().barOffset != 0)
                track->getPositionUnit().setPosition (0);

        wasPlaying = playhead.playing;
        return;
    }

    if (mainOutput == nullptr)
    {
        // With nowhere to write, just the position advances: no track is rendered, and no step or
        // cycle is processed.
        playhead.rangePosition += n;
        wrapRangePosition();
    }
    else
    {
        mainOutput->clear (0, n);

        for (auto& output : trackOutputs)
            if (output.getNumChannels() > 0 && ! output.hasBeenCleared())
                output.clear();

        // Taken once, so all segments of the block use the same flags.
        const auto mix = mixFlags();

        auto stepTakenEarly = false;

        for (int done = 0; done < n;)
        {
            const auto remaining = playhead.rangeEnd - playhead.rangePosition;
            const auto nextStepStart = (int64_t) (playhead.currentStep + 1) * playhead.stepLength;

            if (std::none_of (gateGains.begin(), gateGains.end(), [] (const Gain& g)
                              { return g.isSmoothing(); }))
            {
                // A new smoothing value or step length is taken up only when no gate is ramping,
                // as the reset would cut a ramp short with a jump.
                const auto ramp = gateRampLengthFor (smooth, playhead.stepLength);

                if (ramp != gateRampLength)
                {
                    gateRampLength = ramp;

                    for (auto& gain : gateGains)
                    {
                        gain.reset (gateRampLength);
                        gain.setCurrentAndTargetValue (gain.getTargetValue());
                    }
                }
            }

            // A step change is taken a gate ramp early, so that its ramp ends on the boundary.
            auto toStep = nextStepStart <= playhead.rangeEnd ? nextStepStart - playhead.rangePosition - gateRampLength : remaining;
            // With steps of 6000 samples and a ramp of 538, the change to step 1 comes at 5462 and
            // its ramp ends at 6000.
            const auto nextStep = (playhead.currentStep + 1) % numSteps;

            // A change already due (a resync inside the last ramp of a step, a longer ramp) is
            // taken at once; waiting would hold the step until the range ends. Only a boundary
            // still ahead is due: after the wrap's early change, step 0's end lies behind.
            if (toStep <= 0 && nextStepStart > playhead.rangePosition && nextStepStart <= playhead.rangeEnd && ! stepTakenEarly)
            {
                playhead.currentStep = (int8_t) nextStep;
                // This branch renders nothing, so the flag permits one early change per segment;
                // otherwise the loop could run through several steps without moving forward.
                stepTakenEarly = true;
                continue;
            }

            // Near the wrap, step 0 is current while the position is still at the end: 6000 -
            // 95462 - 538 = -90000, and a pattern of 96000 samples turns that into 6000. The range
            // end, 538 samples away, then limits the segment.
            if (toStep <= 0)
                toStep += playhead.patternLength;

            // At least one sample, so done grows and the loop ends.
            const auto seg = (int) juce::jmax ((int64_t) 1, juce::jmin ((int64_t) (n - done), remaining, toStep));
            stepTakenEarly = false;

            renderSegment (*mainOutput, trackOutputs, done, seg, mix);

            done += seg;
            playhead.rangePosition += seg;
            samplesSinceSeek += seg;

            if (playhead.rangePosition < playhead.rangeEnd)
            {
                if (seg == toStep)
                {
                    // The segment stopped exactly at the step change. Pending performance events
                    // are applied here, which ties them to the step grid.
                    playhead.currentStep = (int8_t) nextStep;
                    applyPendingPerformance();
                }
            }
            else
            {
                endCycle();
            }
        }

        // The order matters: the master gain and the master meters work on the faded signal. The
        // track outputs get the fade but not the master gain.
        fadeEdges (*mainOutput, trackOutputs, n, startEdge);
        masterGain.applyGain (*mainOutput, n);
        updateMeters (*mainOutput, n);
    }

    playhead.expectedPosition = playhead.position + n;
    wasPlaying = playhead.playing;
}

// Renders seg samples of the tracks into their work buffers, starting at index 0, and mixes them
// into the outputs from index done.
void OVSequencer::renderSegment (juce::AudioBuffer<float>& main, TrackOutputs& outputs, int done, int seg, const Mix& mix) noexcept
{
    for (int t = 0; t < numTracks; ++t)
    {
        auto& track = *tracks[(size_t) t];
        auto& work = trackBuffers[(size_t) t];
        auto& gain = gateGains[(size_t) t];

        if (playhead.playing)
        {
            const auto cued = cue[0] || cue[(size_t) t + 1];
            // A cued track bypasses its units when cueModeFx is off; without a cue the units are
            // on.
            const auto withUnits = ! (cued && ! cueModeFx);

            if (withUnits != track.areUnitsEnabled())
                track.setUnitsEnabled (withUnits);
        }

        const auto gate = playhead.playing && gateFor (t, mix);
        gates[(size_t) t] = gate;

        if (! work.hasBeenCleared())
            work.clear();

        // The track is rendered before its gate is looked at, so a closed gate does not keep it
        // from being rendered.
        track.renderBlock (work, seg);

        // Nothing was written, so the gain can jump without being heard.
        if (work.hasBeenCleared())
        {
            gain.setCurrentAndTargetValue (gate ? 1.0f : 0.0f);
            continue;
        }

        gain.setTargetValue (gate ? 1.0f : 0.0f);

        // The gate is shut and its ramp is over, so there is nothing to mix or measure.
        if (! gain.isSmoothing() && gain.getCurrentValue() <= 0.0f)
            continue;

        if (gain.isSmoothing())
            gain.applyGain (work, seg);
        else
            work.applyGain (0, seg, gain.getTargetValue());

        mixTrack (t, main, outputs[(size_t) t], done, seg);

        // Measured after the gate and before the master gain; the largest value over the block's
        // segments is kept.
        for (int c = 0; c < work.getNumChannels(); ++c)
            peaks[(size_t) t] = juce::jmax (peaks[(size_t) t], work.getMagnitude (c, 0, seg));
    }
}

void OVSequencer::mixTrack (int t, juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& output, int done, int seg) noexcept
{
    const auto& work = trackBuffers[(size_t) t];
    const auto trackChannels = juce::jmin ((int) playhead.trackChannels[t], work.getNumChannels());
    const auto mainChannels = main.getNumChannels();
    const auto busChannels = output.getNumChannels();

    // A narrower destination takes the mono downmix of a stereo track.
    if (mainChannels < trackChannels || (busChannels != 0 && busChannels < trackChannels))
    {
        // Half of both channels is summed: samples of 1.0 and 0.5 give 0.75.
        mixBuffer.copyFrom (0, done, work.getReadPointer (0), seg, 0.5f);
        mixBuffer.addFrom (0, done, work, 1, 0, seg, 0.5f);
    }

    // An output belongs to one track and is overwritten, while the main output adds up all of
    // them. A destination wider than the track repeats the track's last channel.
    if (busChannels != 0)
    {
        if (busChannels < trackChannels)
            output.copyFrom (0, done, mixBuffer, 0, done, seg);
        else
            for (int c = 0; c < busChannels; ++c)
                output.copyFrom (c, done, work, juce::jmin (c, work.getNumChannels() - 1), 0, seg);
    }

    if (mainChannels < trackChannels)
        main.addFrom (0, done, mixBuffer, 0, done, seg);
    else
        for (int c = 0; c < mainChannels; ++c)
            main.addFrom (c, done, work, juce::jmin (c, work.getNumChannels() - 1), 0, seg);
}

// Called when the position reaches the range end. It wraps the position first, then changes the
// pattern and the bars for the coming pass.
void OVSequencer::endCycle() noexcept
{
    // Every seek primes the stretchers anew; a range far shorter than a block would otherwise
    // seek them many times a block. Until the next seek the loop plays on through the wrap.
    alignPlayPosition (false, true, samplesSinceSeek >= minSamplesBetweenSeeks);

    const auto& settings = diceSettings.getState();
    auto disintegrationDue = true;

    if (settings.infinity)
    {
        // Despite its name the countdown counts up, to the number of cycles between rolls. A new
        // pattern restarts the decay and is spared from it in this cycle.
        if (++diceSettings.infinityCountdown >= settings.infinityCounter)
        {
            dice (nullptr);
            diceSettings.infinityCountdown = 0;
            diceSettings.disintegrationCountdown = settings.disintegrationCounter;
            disintegrationDue = false;
        }
    }

    if (disintegrationDue && settings.disintegration && diceSettings.disintegrationCountdown != 0)
    {
        // Read before the decrement, so 1 means the final pass. With a counter of 3, the passes
        // see 3, 2 and 1, and the third switches decay off. With infinity on it stays enabled,
        // because the next roll sets the counter again.
        const auto countdown = diceSettings.disintegrationCountdown.load();

        if (patternDice.disintegrate (pattern, lockedSteps))
            listeners.call (&Listener::sequenceChanged);

        --diceSettings.disintegrationCountdown;

        // The last pass switches disintegration off.
        if (countdown == 1 && ! settings.infinity && settings.disintegration)
        {
            const juce::ScopedLock dl (diceSettings.getLock());
            diceSettings.setDisintegration (false);
        }
    }

    for (int t = 0; t < numTracks; ++t)
    {
        auto& track = *tracks[(size_t) t];
        const auto& state = track.getState();

        // A loop of several bars moves on by one bar per cycle: with 4 bars, offset 3 goes back to
        // 0. A loop of one bar keeps its offset and is not repositioned.
        if (! state.trim && state.factor < (uint8_t) OVTrackFactor::Two && state.barsPerSample > 0)
        {
            const auto bar = (uint8_t) ((state.barOffset + 1) % state.barsPerSample);

            if (bar != state.barOffset)
                track.getPositionUnit().setPosition (bar);
        }

        auto& diceTrack = diceSettings.getTrack (t);

        if (diceTrack.getState().infinity && ++diceTrack.infinityCountdown >= diceTrack.getState().infinityCounter)
        {
            track.dice (nullptr);
            diceTrack.infinityCountdown = 0;
        }
    }

    // The rendering loop skips its own call when a segment ends the range, so events due at the
    // wrap are applied here.
    applyPendingPerformance();
    postCycle();
}

void OVSequencer::applyPendingPerformance() noexcept
{
    if (performanceManager != nullptr)
        performanceManager->applyPendingEvents (false);
}

void OVSequencer::fadeEdges (juce::AudioBuffer<float>& main, TrackOutputs& outputs, int n, bool startEdge) noexcept
{
    const auto fade = [&] (juce::AudioBuffer<float>& buffer)
    {
        if (buffer.getNumChannels() == 0 || buffer.hasBeenCleared())
            return;

        // A start fades in over 16 samples, with sample 0 silent and sample 8 at half level. A
        // stop uses the whole block as its fade-out.
        if (startEdge)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int k = 0; k < juce::jmin (16, n); ++k)
                    buffer.getWritePointer (c)[k] *= (float) k / 16.0f;
        }
        else if (! playhead.playing)
        {
            buffer.applyGainRamp (0, n, 1.0f, 0.0f);
        }
    };

    fade (main);

    for (auto& output : outputs)
        fade (output);
}

void OVSequencer::updateMeters (const juce::AudioBuffer<float>& main, int n) noexcept
{
    // A higher peak shows at once; a lower one just becomes the target, so the meter glides down.
    const auto lift = [] (Gain& meter, float peak)
    {
        if (meter.getCurrentValue() <= peak)
            meter.setCurrentAndTargetValue (peak);
        else
            meter.setTargetValue (peak);
    };

    const auto left = main.getMagnitude (0, 0, n);
    lift (masterLevels[0], left);
    lift (masterLevels[1], main.getNumChannels() > 1 ? main.getMagnitude (1, 0, n) : left);

    for (int t = 0; t < numTracks; ++t)
        lift (trackLevels[(size_t) t], peaks[(size_t) t]);

    publishMeters();
}

void OVSequencer::publishMeters() noexcept
{
    // Relaxed order is enough, as the meters are independent values that guard no other data.
    for (size_t t = 0; t < trackMeters.size(); ++t)
        trackMeters[t].store (trackLevels[t].getCurrentValue(), std::memory_order_relaxed);

    for (size_t c = 0; c < masterMeters.size(); ++c)
        masterMeters[c].store (masterLevels[c].getCurrentValue(), std::memory_order_relaxed);
}

void OVSequencer::setStep (unsigned char track, unsigned char step, bool on)
{
    if (track >= numTracks || step >= numSteps)
        return;

    const juce::ScopedLock sl (lock);
    auto& row = pattern[step];

    // Compared as on or off, so an unchanged cell neither disturbs the row nor notifies anyone.
    if ((row[track] != 0) == on)
        return;

    row[track] = on ? 1 : 0;

    // In mono mode a step holds one cell among the unlocked tracks.
    if (on && ! poly && ! diceSettings.getTrack (track).isLocked())
        for (int t = 0; t < numTracks; ++t)
            if (t != track && ! diceSettings.getTrack (t).isLocked())
                row[(size_t) t] = 0;

    // Listeners run with the lock held, here and in the other setters. getNextAudioBlock waits for
    // the same lock, so a slow listener delays the audio.
    listeners.call (&Listener::stepChanged, step);
}

void OVSequencer::setStepLocked (unsigned char track, unsigned char step, bool locked)
{
    if (track >= numTracks || step >= numSteps)
        return;

    const juce::ScopedLock sl (lock);

    if (lockedSteps[step][track] == locked)
        return;

    lockedSteps[step][track] = locked;
    listeners.call (&Listener::stepChanged, step);
}

void OVSequencer::setPattern (const OVPattern::Cells& cells)
{
    const juce::ScopedLock sl (lock);
    pattern = cells;
    listeners.call (&Listener::sequenceChanged);
}

void OVSequencer::setLockedSteps (const OVPattern::Locks& locks)
{
    const juce::ScopedLock sl (lock);
    lockedSteps = locks;
    listeners.call (&Listener::sequenceChanged);
}

void OVSequencer::clearPattern()
{
    const juce::ScopedLock sl (lock);
    pattern = {};
    lockedSteps = {};
    listeners.call (&Listener::sequenceChanged);
}

void OVSequencer::clearLockedSteps()
{
    const juce::ScopedLock sl (lock);
    lockedSteps = {};
    listeners.call (&Listener::sequenceChanged);
}

void OVSequencer::clearTrack (unsigned char track)
{
    if (track >= numTracks)
        return;

    // The sample is removed and the track reset before this method takes its lock. The cells are
    // cleared afterwards; lockedSteps is not touched.
    tracks[track]->clearSample();
    tracks[track]->reset (true);

    const juce::ScopedLock sl (lock);

    for (auto& row : pattern)
        row[track] = 0;

    listeners.call (&Listener::sequenceChanged);
}

void OVSequencer::shiftPattern (signed char direction)
{
    const juce::ScopedLock sl (lock);

    // Zero counts as left. Three steps A B C become B C A, or C A B with a positive direction.
    // Step locks stay where they are.
    if (direction <= 0)
        std::rotate (pattern.begin(), pattern.begin() + 1, pattern.end());
    else
        std::rotate (pattern.rbegin(), pattern.rbegin() + 1, pattern.rend());

    listeners.call (&Listener::sequenceChanged);
}

// Without apply, a switch to mono keeps rows with several cells; they are thinned out only when
// asked for.
void OVSequencer::setPoly (bool shouldBePoly, bool apply)
{
    if (shouldBePoly == poly)
        return;

    const juce::ScopedLock sl (lock);
    poly = shouldBePoly;

    if (! poly && apply)
    {
        for (auto& row : pattern)
        {
            OVFixedList<int, numTracks> on;

            // Cells of locked tracks are not collected, so they survive the draw and may stand
            // next to the one that remains.
            for (int t = 0; t < numTracks; ++t)
                if (row[(size_t) t] != 0 && ! diceSettings.getTrack (t).isLocked())
                    on.add (t);

            if (on.isEmpty())
                continue;

            // One drawn cell stays; the others are cleared.
            on.remove (diceSettings.nextInt (on.size()));

            for (int i = 0; i < on.size(); ++i)
                row[(size_t) on[i]] = 0;
        }

        listeners.call (&Listener::sequenceChanged);
    }

    listeners.call (&Listener::polyChanged, poly);
}

void OVSequencer::setSmooth (unsigned char newSmooth)
{
    // The new value reaches the ramps in getNextAudioBlock, once no gate is ramping.
    newSmooth = (unsigned char) juce::jmin ((int) newSmooth, 100);

    if (newSmooth == smooth)
        return;

    const juce::ScopedLock sl (lock);
    smooth = newSmooth;
    listeners.call (&Listener::smoothChanged, smooth);
}

void OVSequencer::setCue (unsigned char index, bool on)
{
    // Index 0 means all tracks and 1 to numTracks a single one, so numTracks itself is valid.
    if (index > numTracks || cue[index] == on)
        return;

    const juce::ScopedLock sl (lock);
    cue[index] = on;
    listeners.call (&Listener::performanceCueChanged, index, on);
}

void OVSequencer::setSolo (unsigned char index, bool on)
{
    if (index > numTracks || solo[index] == on)
        return;

    const juce::ScopedLock sl (lock);
    solo[index] = on;
    listeners.call (&Listener::performanceSoloChanged, index, on);
}

void OVSequencer::setCueModeFx (bool on)
{
    if (on == cueModeFx)
        return;

    const juce::ScopedLock sl (lock);
    cueModeFx = on;
    listeners.call (&Listener::cueModeFxChanged, on);
}

void OVSequencer::setMasterVolume (unsigned char volume)
{
    volume = (unsigned char) juce::jmin ((int) volume, 100);

    const juce::ScopedLock sl (lock);
    masterVolume = volume;

    // While playing the level glides over the 32 samples set in the constructor.
    if (playhead.playing)
        masterGain.setTargetValue (OVTrack::gainOfVolume (volume));
    else
        masterGain.setCurrentAndTargetValue (OVTrack::gainOfVolume (volume));

    listeners.call (&Listener::masterVolumeChanged, volume);
}

void OVSequencer::resetMixer()
{
    for (auto& track : tracks)
    {
        track->setSolo (false);
        track->setMute (false);
        track->setVolume (90);
    }

    setMasterVolume (90);
}

// Without a target the live pattern is rolled and listeners hear of a change. With one, the result
// goes to the caller's cells and no notice is sent. Locks and the list of loaded tracks apply in
// both cases.
void OVSequencer::dice (OVPattern::Cells* target) noexcept
{
    const juce::ScopedLock sl (lock);
    std::array<bool, numTracks> hasSample {};

    for (int t = 0; t < numTracks; ++t)
        hasSample[(size_t) t] = tracks[(size_t) t]->getAudioFile().isLoaded();

    if (patternDice.dice (target != nullptr ? *target : pattern, lockedSteps, poly, hasSample) && target == nullptr)
        listeners.call (&Listener::sequenceChanged);
}

// A null argument stands for the live pattern or the live locks.
juce::String OVSequencer::encodePattern (const OVPattern::Cells* cells, const OVPattern::Locks* locks) const
{
    return OVPattern::encode (cells != nullptr ? *cells : pattern, locks != nullptr ? *locks : lockedSteps);
}

// Cue and solo states are not written. The attribute names must match those in loadState, which
// has defaults for absent ones.
void OVSequencer::saveState (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    element->setAttribute ("poly", poly ? 1 : 0);
    element->setAttribute ("smooth", (int) smooth);
    element->setAttribute ("cue-mode-fx", cueModeFx ? 1 : 0);
    element->setAttribute ("mv", (int) masterVolume);
    element->addTextElement (encodePattern (nullptr, nullptr));
}

void OVSequencer::loadState (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    const auto loadedPoly = element->getBoolAttribute ("poly", false);

    if (loadedPoly != poly)
    {
        // Set directly, since setPoly could thin out a pattern that is about to be replaced.
        poly = loadedPoly;
        listeners.call (&Listener::polyChanged, poly);
    }

    // Limited before the cast: 300 would otherwise wrap round to 44 and pass as valid.
    setSmooth ((unsigned char) juce::jlimit (0, 100, element->getIntAttribute ("smooth", 20)));
    setCueModeFx (element->getBoolAttribute ("cue-mode-fx", true));
    setMasterVolume ((unsigned char) juce::jlimit (0, 100, element->getIntAttribute ("mv", 90)));

    // Anything but one whole record clears the pattern and the locks.
    if (! OVPattern::decode (element->getAllSubText(), pattern, lockedSteps))
    {
        pattern = {};
        lockedSteps = {};
    }

    listeners.call (&Listener::sequenceChanged);
}

// Restores the rule of one cell per step when a track is unlocked in mono mode. Where another
// unlocked track also has a cell, the newly unlocked track gives up its own. Locked tracks do not
// count as rivals.
void OVSequencer::onDiceTrackChanged (unsigned char track)
{
    if (poly || track >= numTracks)
        return;

    const juce::ScopedLock sl (lock);

    for (int s = 0; s < numSteps; ++s)
    {
        auto& row = pattern[(size_t) s];

        if (row[track] == 0)
            continue;

        for (int t = 0; t < numTracks; ++t)
        {
            if (t != track && row[(size_t) t] != 0 && ! diceSettings.getTrack (t).isLocked())
            {
                row[track] = 0;
                listeners.call (&Listener::stepChanged, (unsigned char) s);
                break;
            }
        }
    }
}
