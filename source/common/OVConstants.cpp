#include "OVConstants.h"

const juce::String OVConstants::identifier { "Orvane.Driftwave" };
const juce::String OVConstants::stateId { identifier + "_State" };
const juce::String OVConstants::initPresetName { "INIT" };

// clang-format off
const std::array<OVScale, 67> OVConstants::scales { {
    { "Chromatic",            { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, 1 },
    { "Blues",                { 0, 3, 5, 6, 7, 10 },                    2 },
    { "Major",                { 0, 2, 4, 5, 7, 9, 11 },                 3 },
    { "Minor",                { 0, 2, 3, 5, 7, 8, 10 },                 4 },
    { "Dorian",               { 0, 2, 3, 5, 7, 9, 10 },                 5 },
    { "Mixolydian",           { 0, 2, 4, 5, 7, 9, 10 },                 6 },
    { "Phrygian",             { 0, 1, 3, 5, 7, 8, 10 },                 7 },
    { "Lydian",               { 0, 2, 4, 6, 7, 9, 11 },                 8 },
    { "Locrian",              { 0, 1, 3, 5, 6, 8, 10 },                 9 },
    { "Harmonic Minor",       { 0, 2, 3, 5, 7, 8, 11 },                 10 },
    { "Melodic Minor",        { 0, 2, 3, 5, 7, 9, 11 },                 11 },
    { "Pentatonic Neutral",   { 0, 2, 5, 7, 10 },                       12 },
    { "Pentatonic Minor",     { 0, 3, 5, 7, 10 },                       13 },
    { "Pentatonic Major",     { 0, 2, 4, 7, 9 },                        14 },
    { "Dim Half",             { 0, 1, 3, 4, 6, 7, 10 },                 15 },
    { "Dim Whole",            { 0, 2, 3, 5, 6, 8, 9, 11 },              16 },
    { "Augmented",            { 0, 3, 4, 6, 8, 11 },                    17 },
    { "Roumanian Minor",      { 0, 2, 3, 6, 7, 9, 10 },                 18 },
    { "Spanish - Gypsy",      { 0, 1, 4, 5, 7, 8, 10 },                 19 },
    { "Diatonic",             { 0, 2, 4, 5, 7, 9 },                     20 },
    { "Double Harmonic",      { 0, 1, 4, 5, 7, 8, 10 },                 21 },
    { "Eight-Tone Spanish",   { 0, 1, 3, 4, 5, 6, 8, 10 },              22 },
    { "Enigmatic",            { 0, 1, 4, 6, 8, 10, 11 },                23 },
    { "Algerian",             { 0, 2, 3, 5, 6, 7, 8, 11 },              24 },
    { "Arabian A",            { 0, 2, 3, 5, 6, 8, 9, 11 },              25 },
    { "Arabian B",            { 0, 2, 4, 5, 6, 8, 10 },                 26 },
    { "Balinese",             { 0, 1, 3, 7, 8 },                        27 },
    { "Byzantine",            { 0, 1, 4, 5, 7, 8, 11 },                 28 },
    { "Chinese",              { 0, 4, 6, 7, 11 },                       29 },
    { "Egyptian",             { 0, 2, 5, 7, 10 },                       30 },
    { "Hindu",                { 0, 2, 4, 5, 7, 8, 10 },                 31 },
    { "Hirajoshi",            { 0, 2, 3, 7, 8 },                        32 },
    { "Hungarian Gypsy",      { 0, 2, 3, 6, 7, 8, 11 },                 33 },
    { "H.Gypsy - Persian",    { 0, 1, 4, 5, 7, 8, 11 },                 34 },
    { "Japanese A",           { 0, 1, 5, 7, 8 },                        35 },
    { "Japanese B",           { 0, 2, 5, 7, 8 },                        36 },
    { "Persian",              { 0, 1, 4, 5, 6, 8, 11 },                 37 },
    { "Prometheus",           { 0, 2, 4, 6, 9, 10 },                    38 },
    { "Six-Tone Symetrical",  { 0, 1, 4, 5, 8, 9 },                     39 },
    { "Super Locrian",        { 0, 1, 3, 4, 6, 8, 10 },                 40 },
    { "Wholetone",            { 0, 2, 4, 6, 8, 10 },                    41 },
    { "Major triad",          { 0, 4, 7 },                              42 },
    { "Minor triad",          { 0, 3, 7 },                              43 },
    { "Major 7th",            { 0, 4, 7, 11 },                          44 },
    { "Minor 7th",            { 0, 3, 7, 10 },                          45 },
    { "Major Dominant",       { 0, 4, 7, 10 },                          46 },
    { "Minor Major 7th",      { 0, 3, 7, 11 },                          47 },
    { "Diminished",           { 0, 3, 6, 9 },                           48 },
    { "Half Diminished",      { 0, 3, 6, 10 },                          49 },
    { "Major 6th",            { 0, 4, 7, 8 },                           50 },
    { "Minor 6th",            { 0, 3, 7, 8 },                           51 },
    { "Major 9th",            { 0, 2, 4, 7, 11 },                       52 },
    { "Minor 9th",            { 0, 2, 3, 7, 10 },                       53 },
    { "Major Add 9",          { 0, 2, 4, 7 },                           54 },
    { "Minor Add 9",          { 0, 2, 3, 7 },                           55 },
    { "Major Augmented",      { 0, 4, 8, 11 },                          56 },
    { "Minor Augmented",      { 0, 3, 8, 10 },                          57 },
    { "Phrygian Dominant",    { 0, 1, 4, 5, 7, 8 },                     58 },
    { "Hexatonic",            { 0, 2, 4, 6, 8, 10 },                    59 },
    { "Tritone",              { 0, 1, 4, 6, 7, 10 },                    60 },
    { "Two-Semitone Tritone", { 0, 1, 2, 6, 7, 8 },                     61 },
    { "Ultraphrygian",        { 0, 1, 3, 4, 7, 8, 9 },                  62 },
    { "Kung",                 { 0, 2, 4, 6, 9 },                        63 },
    { "Raga Chitthakarshini", { 0, 1, 3, 5, 8 },                        64 },
    { "Mixolimic",            { 0, 3, 5, 8, 11 },                       65 },
    { "Phradimic",            { 0, 2, 3, 5, 8, 10 },                    66 },
    { "Epacrian",             { 0, 3, 5, 7, 8, 9, 10 },                 67 },
} };
// clang-format on

const OVScale* OVConstants::findScale (int id) noexcept
{
    if (id < 1 || id > (int) scales.size())
        return nullptr;

    return &scales[(size_t) (id - 1)];
}

const juce::StringArray OVConstants::noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "", "DB", "", "EB", "", "", "GB", "", "AB", "", "BB" };

std::optional<int> OVConstants::findPitchClass (const juce::String& noteName)
{
    // The list holds empty strings where no flat name exists; an empty name must not match them.
    if (noteName.isEmpty())
        return std::nullopt;

    const auto index = noteNames.indexOf (noteName.toUpperCase());

    if (index < 0)
        return std::nullopt;

    return index % 12;
}
