#pragma once

#include <cstdint>

/** One slice's six bytes; what each unit decides for that slice. */
struct OVTrackSlice
{
    uint8_t index = 0;
    uint8_t target = 0;
    bool reverse = false;
    uint8_t density = 0;
    uint8_t volume = 90;
    int8_t pitch = 0;
};

/** One track's settings, slice entries and derived lengths, shared with the audio thread. */
struct OVTrackState
{
    static constexpr int maxSlices = 64;

    OVTrackState() noexcept
    {
        for (int k = 0; k < maxSlices; ++k)
            slices[k].index = slices[k].target = (uint8_t) k;
    }

    uint8_t slicerMode = 7;
    uint8_t factor = 2;
    uint8_t pitchMode = 0;
    uint16_t scale = 4;
    int8_t pitch = 0;
    bool trim = false;
    int16_t offset = 0;
    bool solo = false;
    bool mute = false;
    uint8_t volume = 90;
    int8_t pan = 0;
    OVTrackSlice slices[maxSlices];

    int32_t sliceCount = 16;
    int32_t offsetRange = 16;
    int64_t samplesPerSlice = 0;
    int64_t sourceSamplesPerSlice = 0;
    int64_t loopLength = 0;
    int64_t rangeLength = 0;
    int64_t rangeStart = 0;
    int64_t rangeEnd = 0;

    double sampleRate = 44100.0;
    int64_t sampleLength = 0;
    uint8_t sampleChannels = 0;
    uint8_t currentSlice = 0;
    uint8_t barOffset = 0;
    uint8_t barsPerSample = 2;
    double rateRatio = 1.0;
};
