#pragma once

#include "OVDataFolders.h"

#include <juce_audio_basics/juce_audio_basics.h>

class OVManager;
class OVPresetManager;

/** The factory content, made by the program itself as an installer would put it in place: six
    loops at 110 BPM synthesised into the factory samples folder, and the factory presets that
    play them, saved through the preset library into its "Factory" folder. */
class OVFactoryContent
{
public:
    static constexpr double tempo = 110.0;
    static constexpr double sampleRate = 44100.0;

    /** The folder below the factory samples folder that holds the loops. */
    static const char* const loopFolderName;

    /** The loops' file names (without ".wav"), in the order of renderLoop's index. */
    static const juce::StringArray loopNames;

    /** Loop number index as stereo audio at sampleRate, a whole number of bars long. */
    static juce::AudioBuffer<float> renderLoop (int index);

    /** Writes every loop as a 24-bit WAV file into folder; each file is replaced whole. */
    static bool writeLoops (const juce::File& folder);

    /** Builds each factory preset in the manager's model from the INIT preset of presets and
        saves it there; the loops must already be written. */
    static bool writePresets (OVManager& manager, OVPresetManager& presets, const juce::File& loopFolder);

    /** Writes the loops and the presets into the data folders. A start of the program after it
        still counts as the first run. Message thread. */
    static bool install (const OVDataFolders& folders);
};
