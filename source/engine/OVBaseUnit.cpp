/*
 * Gives a unit access to the source before it in the chain: prepare runs upstream first, pull sets
 * the source's read position and renders from there, and crossfade blends a second buffer into the
 * first. The channel count taken in prepare limits what crossfade touches.
 */
#include "OVBaseUnit.h"

OVBaseUnit::OVBaseUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVSourceUnit* sourceUnit) noexcept
    : OVSourceUnit (trackIndex, playheadBase)
    , source (sourceUnit)
{
}

void OVBaseUnit::prepare()
{
    if (source != nullptr)
        source->prepare();

    // Read after the source's prepare, which may set sampleChannels. A count of 0 makes crossfade
    // do nothing.
    channels = juce::jmin (playhead.trackChannels[track], state->sampleChannels, (uint8_t) 2);
}

void OVBaseUnit::pull (juce::AudioBuffer<float>& buffer, int start, int numSamples, int64_t position) noexcept
{
    if (source == nullptr || numSamples <= 0)
        return;

    // The source's lock guards its read position: an edit's capture pulls through the chain
    // while a dry cue renders the Position unit directly.
    const juce::ScopedLock sl (source->getLock());
    source->setReadPosition (position);
    source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, start, numSamples));
}

void OVBaseUnit::crossfade (juce::AudioBuffer<float>& buffer, int start, int length, const juce::AudioBuffer<float>& incoming, int incomingStart, float g0, float g1) const noexcept
{
    const auto numChannels = juce::jmin ((int) channels, buffer.getNumChannels(), incoming.getNumChannels());

    for (int c = 0; c < numChannels; ++c)
    {
        // The two gains add up to 1 throughout: with g0 0.25 and g1 0.5 the old signal goes from
        // 0.75 to 0.5 while the new one rises from 0.25 to 0.5.
        buffer.applyGainRamp (c, start, length, 1.0f - g0, 1.0f - g1);
        buffer.addFromWithRamp (c, start, incoming.getReadPointer (c, incomingStart), length, g0, g1);
    }
}

void OVBaseUnit::sendChange()
{
    listeners.call (&Listener::unitChanged);
}
