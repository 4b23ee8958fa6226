#pragma once

#include "OVBaseUnit.h"

/** Smooths every jump in a track's audio: the last 64 samples of each slice crossfade into
    the audio that leads into the next slice, and an edit of the slice playing crossfades
    from the audio captured before it over the first 64 samples rendered after it. */
class OVMorphingUnit : public OVBaseUnit
{
public:
    static constexpr int fadeLength = 64;

    OVMorphingUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVSourceUnit* sourceUnit);

    void prepare() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept override;

    /** Captures the next 64 samples as they sound now, so that the edit the caller is about
        to make is crossfaded in. Only while playing, with a loop, and no crossfade running.
        Callers hold or may take this unit's lock (it is recursive). */
    void startMorph() noexcept;

    /** 0 .. 63 while an edit crossfade runs, 64 otherwise. */
    int getMorphPosition() const noexcept { return morphPosition; }

private:
    void advanceSlice (int& slice) const noexcept;

    uint8_t morphPosition = fadeLength;
    juce::AudioBuffer<float> nextSlice, capture;
};
