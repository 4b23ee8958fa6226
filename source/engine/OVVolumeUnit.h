#pragma once

#include "OVUnit.h"

/** Levels each slice, gliding to a new slice volume over 32 samples. */
class OVVolumeUnit : public OVUnit<uint8_t>
{
public:
    static constexpr int rampLength = 32;

    OVVolumeUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse, OVSourceUnit* sourceUnit);

    /** The first block after it starts at the slice's volume instead of gliding to it. */
    void prepare() override;
    void dice (OVTrackSlice* target) noexcept override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept override;

protected:
    uint8_t getResetValue (int) const noexcept override { return 90; }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
    juce::AudioBuffer<float> view;
    bool started = false;
};
