#pragma once

#include "OVTrackState.h"

#include <juce_core/juce_core.h>

class OVProcessor;

/** Step length of the 16-step pattern, from a whole bar (0) to 1/32 of a bar (5). */
enum class OVQuantization : uint8_t
{
    bar = 0,
    half = 1,
    quarter = 2,
    eighth = 3,
    sixteenth = 4,
    thirtySecond = 5
};

/** The plain playback state that the engine reads without locking. Changes go through
    OVPlayhead's setters, which hold the processor's callback lock. */
struct OVPlayheadBase
{
    static constexpr int numTracks = 6;
    static constexpr int stepsPerPattern = 16;

    /** Bar fraction of one step for each OVQuantization value. */
    static double stepFraction (OVQuantization q) noexcept;

    double sampleRate = 44100.0;
    int32_t blockSize = 512;
    uint8_t numChannels = 0;
    uint8_t trackChannels[numTracks] = {};
    int64_t patternLength = 0;
    int64_t rangeLength = 0;
    int64_t rangeStart = 0;
    int64_t rangeEnd = 0;
    int64_t stepLength = 0;
    int64_t position = 0;
    int64_t expectedPosition = 0;
    int64_t rangePosition = 0;
    int8_t currentStep = 0;
    bool tempoChangedFlag = false;
    bool quantizationChangedFlag = false;
    bool outsideRangeFlag = false;
    double samplesPerBar = 0.0;
    double samplesPerBeat = 0.0;
    double samplesPerStep = 0.0;
    double samplesPerPattern = 0.0;
    OVTrackState trackStates[numTracks];
    bool sync = true;
    bool playing = false;
    double tempo = 120.0;
    OVQuantization quantization = OVQuantization::eighth;
    juce::Range<double> range { 0.0, 1.0 };
    double gridStep = 0.0625;
    OVProcessor* processor = nullptr;
    bool performMode = false;
};
