/*
 * Keeps the transport's lengths and positions in samples consistent with tempo, step length and
 * range. Tempo gives the bar, the bar and step length give the pattern, and the range is cut from
 * the pattern, so a change recomputes everything below it. Unless the host drives the transport,
 * positions are rescaled as well, which keeps playback at the same musical point. Setters work
 * under the callback lock and then call the listeners.
 */
#include "OVPlayhead.h"

#include "OVProcessor.h"

#include <cmath>

double OVPlayheadBase::stepFraction (OVQuantization q) noexcept
{
    static constexpr double fractions[] = { 1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125 };
    return fractions[juce::jmin ((int) q, 5)];
}

OVPlayhead::OVPlayhead (OVProcessor& owner)
{
    processor = &owner;
}

const juce::CriticalSection& OVPlayhead::callbackLock() const noexcept
{
    return processor->getCallbackLock();
}

void OVPlayhead::setPlaying (bool shouldPlay, bool, bool forceReset)
{
    const juce::ScopedLock sl (callbackLock());

    if (shouldPlay && (forceReset || ! isHostDriven()))
    {
        position = 0;
        expectedPosition = 0;
        rangePosition = rangeStart;
    }

    if (shouldPlay != playing)
    {
        playing = shouldPlay;
        publishPosition();
        listeners.call (&Listener::playingChanged, shouldPlay);
    }
}

void OVPlayhead::publishPosition() noexcept
{
    // The length check avoids a division by zero before the first updateLengths.
    shownFraction.store (playing && patternLength > 0 ? (double) rangePosition / (double) patternLength : -1.0, std::memory_order_relaxed);
    shownPosition.store (position, std::memory_order_relaxed);
}

void OVPlayhead::setTempo (double bpm, bool shouldUpdateLengths)
{
    // Rejected before the clamp, because a NaN passes through jlimit unchanged and would spoil
    // every length.
    if (! std::isfinite (bpm) || bpm <= 0.0)
        return;

    bpm = juce::jlimit (minTempo, maxTempo, bpm);

    if (bpm == tempo)
        return;

    const juce::ScopedLock sl (callbackLock());

    // Needs the old tempo, so it runs before the assignment. From 120 to 240 bpm the ratio is 0.5,
    // and position 48000 becomes 24000, the same beat.
    if (! isHostDriven())
        scalePositions (tempo / bpm);

    tempo = bpm;

    if (shouldUpdateLengths)
        updateLengths (true, true);

    if (playing)
        tempoChangedFlag = true;

    listeners.call (&Listener::tempoChanged, tempo);
}

void OVPlayhead::updateLengths (bool bar, bool step)
{
    if (bar)
    {
        // Four beats last 240 / tempo seconds: at 120 bpm and 44100 Hz a bar is 2 s, or 88200
        // samples.
        samplesPerBar = 240.0 / tempo * sampleRate;
        samplesPerBeat = samplesPerBar * 0.25;
    }

    if (step)
        updateStepAndRangeLengths();
    else
        updateRangeLengths();
}

void OVPlayhead::updateStepAndRangeLengths() noexcept
{
    samplesPerStep = samplesPerBar * stepFraction (quantization);
    samplesPerPattern = samplesPerStep * stepsPerPattern;
    // Floored from the exact product, not from stepLength * 16, so the fractions lost per step
    // don't add up.
    patternLength = (int64_t) std::floor (samplesPerPattern);
    stepLength = (int64_t) std::floor (samplesPerStep);
    updateRangeLengths();
}

void OVPlayhead::updateRangeLengths() noexcept
{
    rangeStart = (int64_t) std::floor (samplesPerPattern * range.getStart());
    rangeEnd = (int64_t) std::floor (samplesPerPattern * range.getEnd());
    rangeLength = rangeEnd - rangeStart;
}

void OVPlayhead::scalePositions (double ratio) noexcept
{
    // floor rounds negative pre-roll positions down as well, where a plain cast would round them
    // towards zero.
    for (auto* value : { &position, &expectedPosition, &rangePosition })
        *value = (int64_t) std::floor ((double) *value * ratio);
}

void OVPlayhead::setPerformMode (bool on)
{
    if (on == performMode)
        return;

    const juce::ScopedLock sl (callbackLock());

    // setPlaying takes the callback lock again, which works because juce::CriticalSection is
    // re-entrant.
    if (on && playing)
        setPlaying (false, false, false);

    performMode = on;
    listeners.call (&Listener::performModeChanged, on);
}

void OVPlayhead::setQuantization (OVQuantization q)
{
    q = (OVQuantization) juce::jlimit (0, 5, (int) q);

    if (q == quantization)
        return;

    const juce::ScopedLock sl (callbackLock());

    // Uses the old step length, so it precedes the assignment. From eighth to sixteenth the ratio
    // is 0.0625 / 0.125 = 0.5, which keeps the same step.
    if (! isHostDriven())
        scalePositions (stepFraction (q) / stepFraction (quantization));

    quantization = q;
    updateStepAndRangeLengths();

    if (playing)
        quantizationChangedFlag = true;

    listeners.call (&Listener::quantizationChanged, q);
}

void OVPlayhead::setRange (const juce::Range<double>& newRange, bool notify)
{
    if (! std::isfinite (newRange.getStart()) || ! std::isfinite (newRange.getEnd()))
        return;

    // Start is limited first so that the minimum length still fits after it: a request of 1.0 to
    // 1.0 becomes 63/64 to 1.0.
    const auto start = juce::jlimit (0.0, 1.0 - minRangeLength, newRange.getStart());
    const auto end = juce::jlimit (start + minRangeLength, 1.0, newRange.getEnd());

    if (start == range.getStart() && end == range.getEnd())
        return;

    const juce::ScopedLock sl (callbackLock());

    range = { start, end };
    updateRangeLengths();
    // Compares with the bounds just recomputed; rangeEnd itself already counts as outside.
    outsideRangeFlag = playing && (rangePosition < rangeStart || rangePosition >= rangeEnd);

    if (notify)
        listeners.call (&Listener::rangeChanged, range);
}

void OVPlayhead::setSync (bool shouldSync, bool notify)
{
    const juce::ScopedLock sl (callbackLock());

    if (shouldSync == sync)
        return;

    sync = shouldSync;

    if (notify)
        listeners.call (&Listener::syncChanged, shouldSync);
}

void OVPlayhead::saveState (juce::XmlElement* element, bool isPreset) const
{
    if (element == nullptr)
        return;

    if (! isPreset)
    {
        element->setAttribute ("sync", sync ? 1 : 0);
        element->setAttribute ("perform", performMode ? 1 : 0);

        if (! sync)
            element->setAttribute ("tempo", tempo);
    }

    element->setAttribute ("quant", (int) quantization);
    element->setAttribute ("range-l", range.getStart());
    element->setAttribute ("range-r", range.getEnd());
}
