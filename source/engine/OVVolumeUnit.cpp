/*
 * Pulls audio from the source and scales it by the volume of the slice being read. Blocks are cut
 * at slice ends, so each piece has one target gain, and a smoother shared by all channels carries
 * the change from one slice to the next. Rolling new volumes and rendering hold the same lock, so
 * a block sees the volumes either before or after a roll.
 */
#include "OVVolumeUnit.h"

OVVolumeUnit::OVVolumeUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse, OVSourceUnit* sourceUnit)
    : OVUnit (trackIndex, playheadBase, diceToUse, sourceUnit, nullptr, &OVTrackSlice::volume)
{
    gain.reset (rampLength);
    gain.setCurrentAndTargetValue (1.0f);
}

void OVVolumeUnit::prepare()
{
    OVBaseUnit::prepare();
    started = false;
}

void OVVolumeUnit::dice (OVTrackSlice* target) noexcept
{
    if (diceSource == nullptr)
        return;

    // No crossfade: the gain smoother glides to the new volumes by itself.
    {
        const juce::ScopedLock sl (lock);
        rollEach (entriesFor (target), diceSettings (OVUnitType::Volume), [] (int volume)
                  { return volume; });
    }

    if (target == nullptr)
        sendChange();
}

void OVVolumeUnit::getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept
{
    const juce::ScopedLock sl (lock);
    auto& buffer = *info.buffer;
    pull (buffer, info.startSample, info.numSamples, readPosition);

    if (! hasGeometry())
        return;

    const auto loopLength = state->loopLength;
    const auto sliceLength = state->sourceSamplesPerSlice;
    const auto numChannels = juce::jmin ((int) channels, buffer.getNumChannels());
    // readPosition is not wrapped, p is its place within the loop: with a loop of 48000, position
    // 50000 gives 2000.
    auto p = euclideanModulo (readPosition, loopLength);
    auto slice = sliceAt (p);

    for (int done = 0; done < info.numSamples;)
    {
        // A slice that ends at or before p would make rem zero or negative and the loop could not
        // advance, so it is looked up again.
        if ((slice + 1) * sliceLength - p <= 0)
            slice = sliceAt (p);

        // With slices of 1000 samples, slice 2 and p at 2900, rem is 100, so a block of 512 is
        // split into 100 and 412.
        const auto rem = (slice + 1) * sliceLength - p;
        const auto chunk = (int) juce::jmin (rem, (int64_t) (info.numSamples - done));
        const auto start = info.startSample + done;
        // Volumes are percentages: 90 gives a gain of 0.9.
        const auto g = valueOf (slice) * 0.01f;

        // A glide from the volume before the first block would be heard: the stretcher plays
        // the first source samples it reads after a seek.
        if (! started)
            gain.setCurrentAndTargetValue (g);
        else if (std::abs (g - gain.getTargetValue()) > std::numeric_limits<float>::epsilon())
            gain.setTargetValue (g);

        started = true;

        if (! gain.isSmoothing())
        {
            if (gain.getCurrentValue() < 1.0f)
                for (int c = 0; c < numChannels; ++c)
                    buffer.applyGain (c, start, chunk, gain.getCurrentValue());
        }
        else if (buffer.hasBeenCleared())
        {
            // Silence needs no scaling, but the ramp must still advance by the chunk or it would
            // finish late.
            gain.skip (chunk);
        }
        else
        {
            view.setDataToReferTo (buffer.getArrayOfWritePointers(), numChannels, start, chunk);

            for (int i = 0; i < chunk; ++i)
            {
                // Drawn once per sample and shared by the channels; drawing it per channel would
                // shorten the ramp.
                const auto v = gain.getNextValue();

                for (int c = 0; c < numChannels; ++c)
                    view.getWritePointer (c)[i] *= v;
            }
        }

        if (chunk == rem)
            slice = (slice + 1) % sliceCount();

        readPosition += chunk;
        p = euclideanModulo (readPosition, loopLength);
        done += chunk;
    }
}
