/*
 * Renders a track by pulling audio from the units upstream in chunks that never cross a slice end,
 * and mixes in a second signal where a jump would be heard. At a slice end that signal is pulled
 * with the next slice made current for a moment; after an edit it is the audio that startMorph
 * captured. The units share state->currentSlice, so it must be right before each pull. Rendering
 * and capturing hold the same lock.
 */
#include "OVMorphingUnit.h"

OVMorphingUnit::OVMorphingUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVSourceUnit* sourceUnit)
    : OVBaseUnit (trackIndex, playheadBase, sourceUnit)
    , nextSlice (2, fadeLength)
    , capture (2, fadeLength)
{
    nextSlice.clear();
    capture.clear();
}

void OVMorphingUnit::prepare()
{
    const juce::ScopedLock sl (lock);
    OVBaseUnit::prepare();
    // At fadeLength no edit crossfade is running, so the cleared capture is not mixed in.
    morphPosition = fadeLength;
    nextSlice.clear();
    capture.clear();
}

void OVMorphingUnit::startMorph() noexcept
{
    const juce::ScopedLock sl (lock);

    // While a crossfade runs, or waits for its first block, a further edit keeps the first
    // capture.
    if (! playhead.playing || state->loopLength <= 0 || morphPosition != fadeLength)
        return;

    capture.clear();
    // Pulled from readPosition without moving it, so the next block starts at the same position
    // and lines up with the capture.
    pull (capture, 0, fadeLength, readPosition);
    morphPosition = 0;
}

// Moves the local slice and the shared one together; after the last slice comes slice 0.
void OVMorphingUnit::advanceSlice (int& slice) const noexcept
{
    slice = (slice + 1) % sliceCount();
    state->currentSlice = (uint8_t) slice;
}

void OVMorphingUnit::getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept
{
    const juce::ScopedLock sl (lock);
    auto& buffer = *info.buffer;

    // The block is silent and readPosition stands still.
    if (! hasGeometry())
    {
        info.clearActiveBufferRegion();
        return;
    }

    const auto loopLength = state->loopLength;
    const auto sliceLength = state->sourceSamplesPerSlice;
    auto p = euclideanModulo (readPosition, loopLength);
    auto slice = sliceAt (p);
    state->currentSlice = (uint8_t) slice;

    for (int done = 0; done < info.numSamples;)
    {
        const auto start = info.startSample + done;

        // A loop shorter than its slice grid can wrap inside the last slice; the position
        // then decides the slice again rather than leave a slice with nothing left.
        if ((slice + 1) * sliceLength - p <= 0)
        {
            slice = sliceAt (p);
            state->currentSlice = (uint8_t) slice;
        }

        const auto rem = (slice + 1) * sliceLength - p;
        const auto chunk = (int) juce::jmin (rem, (int64_t) (info.numSamples - done));

        pull (buffer, start, chunk, readPosition);

        // The fade may be split over blocks. With 100 samples left and a chunk of 60, off is 36,
        // len 24 and the gain runs from 0 to 0.375; the next chunk has 40 left and goes on from
        // 0.375 to 1.
        if (rem - fadeLength < chunk)
        {
            // Read past the slice end as the next slice plays it, so the units upstream
            // use the next slice's values at the positions just before its start.
            const auto off = (int) juce::jmax (rem - fadeLength, (int64_t) 0);
            const auto len = chunk - off;
            const auto g0 = (float) juce::jmax ((int64_t) fadeLength - rem, (int64_t) 0) / fadeLength;
            const auto g1 = g0 + (float) len / fadeLength;

            advanceSlice (slice);
            nextSlice.clear();
            pull (nextSlice, 0, len, readPosition + off);
            // Steps back, since the slice is not over yet; otherwise the advance at its end would
            // skip one.
            slice = (slice + sliceCount() - 1) % sliceCount();
            state->currentSlice = (uint8_t) slice;

            crossfade (buffer, start + off, len, nextSlice, 0, g0, g1);
        }

        if (morphPosition < fadeLength)
        {
            const auto len = juce::jmin (fadeLength - (int) morphPosition, chunk);
            const auto h0 = (float) morphPosition / fadeLength;
            const auto h1 = h0 + (float) len / fadeLength;
            // The capture fades out from where the last chunk left it: chunks of 48 and 16 samples
            // take it from 1 to 0.25 and then to 0.
            crossfade (buffer, start, len, capture, morphPosition, 1.0f - h0, 1.0f - h1);
            morphPosition = (uint8_t) (morphPosition + len);
        }

        if (chunk == rem)
            advanceSlice (slice);

        readPosition += chunk;
        p = euclideanModulo (readPosition, loopLength);
        done += chunk;
    }
}
