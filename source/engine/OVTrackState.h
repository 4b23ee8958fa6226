#pragma once

#include <juce_core/juce_core.h>

#include <array>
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
    static constexpr int numSlicerModes = 12;
    static constexpr int numFactors = 5;
    static constexpr int numPitchModes = 3;
    static constexpr int numScales = 67;
    static constexpr int maxPitch = 12;
    static constexpr int maxVolume = 100;
    static constexpr int maxPan = 50;
    static constexpr int maxDensity = 5;

    /** The per-slice units that can lock slices, in OVUnitType order 0..4. */
    static constexpr int numSliceUnits = 5;

    /** Lock flags of the per-slice units, indexed by OVUnitType and slice. */
    using LockFlags = std::array<std::array<bool, maxSlices>, numSliceUnits>;

    /** Slices per loop of a slicer mode, 0 for a byte that names no mode. */
    static int sliceCountOf (int slicerMode) noexcept;

    /** The persistent fields as the text of a version 2 record. */
    static juce::String encode (const OVTrackState& state);

    /** Reads a record written by encode (version 2) or by version 1 (no pan byte) into this
        prepared record, as far as its data goes. A text that does not decode, or declares
        more bytes than a record can hold, changes nothing; values out of range are
        clamped (pitch, volume, pan) or ignored (modes, scale, targets, densities). */
    void decode (const juce::String& text, int version);

    /** The lock record: per unit the locked slices among 0 .. sliceCount - 1, then 0xFF. */
    static juce::String encodeLocks (const LockFlags& locks, int sliceCount);

    /** Applies a lock record: each unit it reaches has its flags of slices 0 .. sliceCount-1
        cleared and those it names set. Returns false, leaving locks as they were, when the
        text is empty or does not decode. */
    static bool decodeLocks (const juce::String& text, int sliceCount, LockFlags& locks);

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
