#pragma once

#include "OVMidiParameter.h"
#include "OVScale.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/** Values that several parts of the system must agree on; fixed at start-up. */
struct OVConstants
{
    /** Root tags of the system's XML documents: the identifier followed by a suffix. */
    static const juce::String identifier;
    static const juce::String defaultsId;
    static const juce::String stateId;
    static const juce::String presetId;
    static const juce::String presetLibraryId;
    static const juce::String sampleLibraryId;
    static const juce::String packId;

    static const juce::String presetExtension;
    static const juce::String packFormatName;
    static const juce::String initPresetName;

    /** Id of the factory preset loaded on the first run. */
    static const juce::String defaultContentName;

    /** The application-data folder / "Orvane" / "Driftwave"; not created here. An empty juce::File
        when the system names no application-data folder: its users report their failure. */
    static const juce::File appDataFolder;

    /** Indexed by OVQuantization. */
    static const juce::StringArray quantizationNames;

    /** Entry i names the unit type i - 1, from the sequencer (-1) to pitch (4). */
    static const juce::StringArray unitNames;

    /** Presets store indices into this list, so its order is part of the preset format; 0 is no genre. */
    static const juce::StringArray genres;

    /** In the order of the MIDI-mapping table. */
    static const std::array<OVMidiParameter, 127> midiParameters;

    /** The parameter with the given id, or null when no parameter has it. */
    static const OVMidiParameter* findMidiParameter (int id) noexcept;

    /** Position n - 1 holds the scale with id n. */
    static const std::array<OVScale, 67> scales;

    /** The scale with the given id, or null when no scale has it. */
    static const OVScale* findScale (int id) noexcept;

    /** Sharp names of pitch classes 0 to 11, then the upper-case flat names at 12 + pitch class;
        the positions without a flat name hold empty strings. */
    static const juce::StringArray noteNames;

    /** The pitch class (0 to 11) of a note name without its octave ("C#", "Db", "BB"), compared
        without regard to case; nothing for an empty or unknown name. */
    static std::optional<int> findPitchClass (const juce::String& noteName);
};
