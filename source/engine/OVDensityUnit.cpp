#include "OVDensityUnit.h"

OVDensityUnit::OVDensityUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse, OVSourceUnit* sourceUnit, OVMorphingUnit* morphingUnit)
    : OVUnit (trackIndex, playheadBase, diceToUse, sourceUnit, morphingUnit, &OVTrackSlice::density)
    , fade (2, fadeLength)
{
    fade.clear();
}

void OVDensityUnit::dice (OVTrackSlice* target) noexcept
{
    // The slice amount says how many slices repeat; the settings say how often.
    rollSlices (
        target,
        [this]
        { return (int) diceTrack().getState().sliceAmount; },
        [this] (int)
        { return (uint8_t) drawAmount (diceSettings (OVUnitType::Density)); });
}

int OVDensityUnit::repeatsOf (int density) noexcept
{
    constexpr int repeats[] = { 1, 2, 3, 4, 6, 8 };
    return juce::isPositiveAndBelow (density, (int) std::size (repeats)) ? repeats[density] : 1;
}

void OVDensityUnit::prepare()
{
    const juce::ScopedLock sl (lock);
    OVUnit::prepare();
    fade.clear();
}

void OVDensityUnit::getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept
{
    const juce::ScopedLock sl (lock);
    auto& buffer = *info.buffer;
    const int c = state->currentSlice;
    const auto repeats = (int64_t) repeatsOf (valueOf (c));

    if (repeats == 1 || ! hasGeometry())
    {
        pull (buffer, info.startSample, info.numSamples, readPosition);
        return;
    }

    const auto sliceLength = state->sourceSamplesPerSlice;
    const auto repeatLength = (sliceLength + repeats - 1) / repeats;

    // Negative during the Morphing unit's reads before the slice start; far past the slice
    // when it reads the loop's end for slice 0. The repeat index needs the full width.
    auto r = euclideanModulo (readPosition, state->loopLength) - c * sliceLength;
    auto k = floorDivide (r, repeatLength);

    for (int done = 0; done < info.numSamples;)
    {
        const auto rem = (k + 1) * repeatLength - r;
        const auto chunk = (int) juce::jmin (rem, (int64_t) (info.numSamples - done));
        const auto start = info.startSample + done;
        const auto replaying = k >= 1 && k < repeats;

        pull (buffer, start, chunk, replaying ? readPosition - k * repeatLength : readPosition);

        if (k >= 0 && k < repeats && rem - fadeLength < chunk)
        {
            // Fade into the audio that leads up to the slice start, so the next repeat
            // starts without a click; after the last repeat the read just continues.
            const auto off = (int) juce::jmax (rem - fadeLength, (int64_t) 0);
            const auto len = chunk - off;
            const auto g0 = (float) juce::jmax ((int64_t) fadeLength - rem, (int64_t) 0) / fadeLength;
            const auto g1 = g0 + (float) len / fadeLength;
            const auto q = k == repeats - 1 ? (int64_t) off : off - (k + 1) * repeatLength;

            fade.clear();
            pull (fade, 0, len, readPosition + q);
            crossfade (buffer, start + off, len, fade, 0, g0, g1);
        }

        r += chunk;
        readPosition += chunk;
        done += chunk;

        if (chunk == rem)
            ++k;
    }
}
