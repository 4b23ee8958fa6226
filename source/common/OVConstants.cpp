/*
 * Builds the names, ids, folder and lookup tables that the system shares, once during static
 * initialisation; they are constant from then on. Definitions run from top to bottom, which is why
 * a value made from another stands below it. The two id lookups work differently: MIDI ids have
 * gaps and are searched for, scale ids run from 1 without a gap and are turned into a position.
 * findPitchClass gets its answer from a name's position in noteNames. Static initialisers in other
 * source files must not read these values, as the order between source files is unspecified.
 */
#include "OVConstants.h"

#include "OVDataFolders.h"
#include "OVPlatform.h"

#include <algorithm>

// Has to stay above the tags below, which are built by appending to it: statics of one source file
// are initialised in the order of their definitions, so from further down it would still be
// unconstructed when they read it. A change here changes all six tags at once, while documents
// already written keep the old ones.
const juce::String OVConstants::identifier { "Orvane.Driftwave" };
const juce::String OVConstants::defaultsId { identifier + "_Defaults" };
const juce::String OVConstants::stateId { identifier + "_State" };
const juce::String OVConstants::presetId { identifier + "_Preset" };
// Shares its beginning with presetId, so a root tag has to be compared whole: a test for a tag
// that merely starts with presetId would accept a preset library as a preset.
const juce::String OVConstants::presetLibraryId { identifier + "_PresetLibrary" };
const juce::String OVConstants::sampleLibraryId { identifier + "_SampleLibrary" };
const juce::String OVConstants::packId { identifier + "_Pack" };

// Includes the dot, so it can be appended to a bare name as it stands: "INIT" becomes "INIT.ovp".
const juce::String OVConstants::presetExtension { ".ovp" };
const juce::String OVConstants::packFormatName { "dwpack" };
const juce::String OVConstants::initPresetName { "INIT" };
// The first F is the location letter of the id and not part of the name; getPresetDisplayName
// drops it and shows "Future Beat 02 - 110bpm". Without it the next F would be taken for the
// letter and cut off the name.
const juce::String OVConstants::defaultContentName { "FFuture Beat 02 - 110bpm" };

// Resolved once at start-up, so a later change of the environment does not move it.
// productFolderIn builds the path from its argument and literals alone, and so depends on no
// static of another source file that might still be uninitialised here.
const juce::File OVConstants::appDataFolder { OVDataFolders::productFolderIn (OVPlatform::getApplicationDataFolder()) };

// Each position halves the one before: position i is 1/2^i, so 3 is "1/8" and 5 is "1/32".
// Reordering or inserting a name would put the wrong text on the enum values that index the list.
const juce::StringArray OVConstants::quantizationNames { "1", "1/2", "1/4", "1/8", "1/16", "1/32" };
// A unit type needs 1 added before it indexes this list, since the types start at -1: reverse is
// type 1 and found at position 2, pitch is type 4 and found at position 5, the last.
const juce::StringArray OVConstants::unitNames { "SEQUENCER", "RE-ARRANGE", "REVERSE", "DENSITY", "VOLUME", "PITCH" };

// clang-format off
const juce::StringArray OVConstants::genres {
    "-", "Afro", "Ambient", "Americana", "Balkan music", "Bass", "Bit Music", "Bluegrass", "Blues", "Bossa Nova",
    "Breakbeat", "Breaks", "Broken Beat", "Caribbean", "Chill Out", "Classical", "Country", "Dance", "Dubstep", "Disco",
    "Downtempo", "Drone", "Drum & Bass", "Dub", "EDM", "Electro", "Electronica", "Experimental", "Flamenco", "Folk",
    "Funk", "Future", "Garage", "Glitch", "Gospel", "Grime", "Hardcore", "Hip Hop", "House", "IDM",
    "Indie", "Industrial", "Jazz", "Jungle", "Latin", "Lo-Fi", "Metal", "Minimal", "Neuro", "New Age",
    "Pop", "Progressive", "Psytrance", "Punk", "R&B", "Reggae", "Rock", "Ska", "Soul", "Soundtrack",
    "Techno", "Trance", "Trap", "Tribal", "Trip Hop", "Tropical", "Urban", "World", "Other",
};

// The length is part of the type, so a new row needs the 127 raised here and in the header. Too
// many rows do not compile, but too few do: the rest would be filled with default entries of id 0
// and no name. Track rows follow 1000 + 10 * (track - 1) + offset, with offsets 0 to 6 for solo,
// mute, volume, lock, clear, pan and dice, so the pan of track 3 is 1000 + 20 + 5 = 1025. Stored
// mappings hold these ids, so an id in use must keep its meaning.
const std::array<OVMidiParameter, 127> OVConstants::midiParameters { {
    { 0, "Global Dice", OVMidiParameterKind::trigger },
    { 1, "Dice Mode: Regular/Remix", OVMidiParameterKind::toggle },
    { 2, "Momentary Dice", OVMidiParameterKind::trigger },
    { 3, "Playback Mode: Performance/Normal", OVMidiParameterKind::toggle },
    { 4, "Active Unit", OVMidiParameterKind::continuous },
    { 5, "Disintegration Toggle", OVMidiParameterKind::toggle },
    { 6, "Disintegration Counter", OVMidiParameterKind::continuous },
    { 7, "Reset Pattern & Dice Parameters", OVMidiParameterKind::trigger },
    { 8, "Lock Mode", OVMidiParameterKind::toggle },
    { 9, "Reset Locked Steps & Slices", OVMidiParameterKind::trigger },
    { 10, "Snap Range To Grid", OVMidiParameterKind::toggle },
    { 11, "Playback Range Left", OVMidiParameterKind::continuous },
    { 12, "Playback Range Right", OVMidiParameterKind::continuous },
    { 20, "Sequencer: Dice", OVMidiParameterKind::trigger },
    { 21, "Sequencer: Reset", OVMidiParameterKind::trigger },
    { 22, "Sequencer: Global Dice Active", OVMidiParameterKind::toggle },
    { 23, "Sequencer: Dice Complexity", OVMidiParameterKind::continuous },
    { 24, "Sequencer: Dice Anchor Track", OVMidiParameterKind::continuous },
    { 25, "Sequencer: Infinity Toggle", OVMidiParameterKind::toggle },
    { 26, "Sequencer: Infinty Counter", OVMidiParameterKind::continuous },
    { 27, "Sequencer: Quantization", OVMidiParameterKind::continuous },
    { 28, "Sequencer: Shift Left", OVMidiParameterKind::trigger },
    { 29, "Sequencer: Shift Right", OVMidiParameterKind::trigger },
    { 30, "Sequencer: Mono/Poly", OVMidiParameterKind::toggle },
    { 31, "Sequencer: Smooth Factor", OVMidiParameterKind::continuous },
    { 40, "Re-arrange: Dice", OVMidiParameterKind::trigger },
    { 41, "Re-arrange: Reset", OVMidiParameterKind::trigger },
    { 42, "Re-arrange: Global Dice Active", OVMidiParameterKind::toggle },
    { 43, "Re-arrange: Dice Mode Fixed/Range", OVMidiParameterKind::toggle },
    { 44, "Re-arrange: Dice Fixed Slices", OVMidiParameterKind::continuous },
    { 45, "Re-arrange: Dice Min Slices", OVMidiParameterKind::continuous },
    { 46, "Re-arrange: Dice Max Slices", OVMidiParameterKind::continuous },
    { 60, "Reverse: Dice", OVMidiParameterKind::trigger },
    { 61, "Reverse: Reset", OVMidiParameterKind::trigger },
    { 62, "Reverse: Global Dice Active", OVMidiParameterKind::toggle },
    { 63, "Reverse: Dice Mode Fixed/Range", OVMidiParameterKind::toggle },
    { 64, "Reverse: Dice Fixed Slices", OVMidiParameterKind::continuous },
    { 65, "Reverse: Dice Min Slices", OVMidiParameterKind::continuous },
    { 66, "Reverse: Dice Max Slices", OVMidiParameterKind::continuous },
    { 80, "Density: Dice", OVMidiParameterKind::trigger },
    { 81, "Density: Reset", OVMidiParameterKind::trigger },
    { 82, "Density: Global Dice Active", OVMidiParameterKind::toggle },
    { 83, "Density: Dice Mode Fixed/Range", OVMidiParameterKind::toggle },
    { 84, "Density: Dice Fixed Slices", OVMidiParameterKind::continuous },
    { 85, "Density: Dice Min Slices", OVMidiParameterKind::continuous },
    { 86, "Density: Dice Max Slices", OVMidiParameterKind::continuous },
    { 87, "Density: Slice Amount", OVMidiParameterKind::continuous },
    { 100, "Volume: Dice", OVMidiParameterKind::trigger },
    { 101, "Volume: Reset", OVMidiParameterKind::trigger },
    { 102, "Volume: Global Dice Active", OVMidiParameterKind::toggle },
    { 103, "Volume: Dice Mode Fixed/Range", OVMidiParameterKind::toggle },
    { 104, "Volume: Dice Fixed Slices", OVMidiParameterKind::continuous },
    { 105, "Volume: Dice Min Slices", OVMidiParameterKind::continuous },
    { 106, "Volume: Dice Max Slices", OVMidiParameterKind::continuous },
    { 120, "Pitch: Dice", OVMidiParameterKind::trigger },
    { 121, "Pitch: Reset", OVMidiParameterKind::trigger },
    { 122, "Pitch: Global Dice Active", OVMidiParameterKind::toggle },
    { 123, "Pitch: Dice Mode Fixed/Range", OVMidiParameterKind::toggle },
    { 124, "Pitch: Dice Fixed Slices", OVMidiParameterKind::continuous },
    { 125, "Pitch: Dice Min Slices", OVMidiParameterKind::continuous },
    { 126, "Pitch: Dice Max Slices", OVMidiParameterKind::continuous },
    { 127, "Pitch: Style", OVMidiParameterKind::continuous },
    { 128, "Pitch: Scale", OVMidiParameterKind::continuous },
    { 129, "Pitch: Fit To Scale", OVMidiParameterKind::trigger },
    { 500, "Track Selector [ALL/1-6]", OVMidiParameterKind::continuous },
    { 510, "Active Track: Sample Dice", OVMidiParameterKind::trigger },
    { 511, "Active Track: Previous Sample", OVMidiParameterKind::trigger },
    { 512, "Active Track: Next Sample", OVMidiParameterKind::trigger },
    { 520, "Active Track: Pitch", OVMidiParameterKind::continuous },
    { 530, "Active Track: Offset Left", OVMidiParameterKind::trigger },
    { 531, "Active Track: Offset Right", OVMidiParameterKind::trigger },
    { 540, "Active Track: Trim On/Off", OVMidiParameterKind::toggle },
    { 550, "Active Track: Stretch Factor", OVMidiParameterKind::continuous },
    { 560, "Active Track: Slicer", OVMidiParameterKind::continuous },
    { 570, "Active Track: Infinity Toggle", OVMidiParameterKind::toggle },
    { 571, "Active Track: Infinty Counter", OVMidiParameterKind::continuous },
    { 1000, "Track 1: Solo", OVMidiParameterKind::toggle },
    { 1001, "Track 1: Mute", OVMidiParameterKind::toggle },
    { 1002, "Track 1: Volume", OVMidiParameterKind::continuous },
    { 1003, "Track 1: Lock", OVMidiParameterKind::toggle },
    { 1004, "Track 1: Clear", OVMidiParameterKind::trigger },
    { 1005, "Track 1: Pan", OVMidiParameterKind::continuous },
    { 1006, "Track 1: Dice", OVMidiParameterKind::trigger },
    { 1010, "Track 2: Solo", OVMidiParameterKind::toggle },
    { 1011, "Track 2: Mute", OVMidiParameterKind::toggle },
    { 1012, "Track 2: Volume", OVMidiParameterKind::continuous },
    { 1013, "Track 2: Lock", OVMidiParameterKind::toggle },
    { 1014, "Track 2: Clear", OVMidiParameterKind::trigger },
    { 1015, "Track 2: Pan", OVMidiParameterKind::continuous },
    { 1016, "Track 2: Dice", OVMidiParameterKind::trigger },
    { 1020, "Track 3: Solo", OVMidiParameterKind::toggle },
    { 1021, "Track 3: Mute", OVMidiParameterKind::toggle },
    { 1022, "Track 3: Volume", OVMidiParameterKind::continuous },
    { 1023, "Track 3: Lock", OVMidiParameterKind::toggle },
    { 1024, "Track 3: Clear", OVMidiParameterKind::trigger },
    { 1025, "Track 3: Pan", OVMidiParameterKind::continuous },
    { 1026, "Track 3: Dice", OVMidiParameterKind::trigger },
    { 1030, "Track 4: Solo", OVMidiParameterKind::toggle },
    { 1031, "Track 4: Mute", OVMidiParameterKind::toggle },
    { 1032, "Track 4: Volume", OVMidiParameterKind::continuous },
    { 1033, "Track 4: Lock", OVMidiParameterKind::toggle },
    { 1034, "Track 4: Clear", OVMidiParameterKind::trigger },
    { 1035, "Track 4: Pan", OVMidiParameterKind::continuous },
    { 1036, "Track 4: Dice", OVMidiParameterKind::trigger },
    { 1040, "Track 5: Solo", OVMidiParameterKind::toggle },
    { 1041, "Track 5: Mute", OVMidiParameterKind::toggle },
    { 1042, "Track 5: Volume", OVMidiParameterKind::continuous },
    { 1043, "Track 5: Lock", OVMidiParameterKind::toggle },
    { 1044, "Track 5: Clear", OVMidiParameterKind::trigger },
    { 1045, "Track 5: Pan", OVMidiParameterKind::continuous },
    { 1046, "Track 5: Dice", OVMidiParameterKind::trigger },
    { 1050, "Track 6: Solo", OVMidiParameterKind::toggle },
    { 1051, "Track 6: Mute", OVMidiParameterKind::toggle },
    { 1052, "Track 6: Volume", OVMidiParameterKind::continuous },
    { 1053, "Track 6: Lock", OVMidiParameterKind::toggle },
    { 1054, "Track 6: Clear", OVMidiParameterKind::trigger },
    { 1055, "Track 6: Pan", OVMidiParameterKind::continuous },
    { 1056, "Track 6: Dice", OVMidiParameterKind::trigger },
    { 1100, "Master Volume", OVMidiParameterKind::continuous },
    { 1101, "Mixer Reset", OVMidiParameterKind::trigger },
    { 2000, "Performance: Stems FX On/Off", OVMidiParameterKind::toggle },
    { 2001, "Performance: Stems Hold", OVMidiParameterKind::toggle },
    { 2010, "Performance: Sequencer Hold", OVMidiParameterKind::toggle },
    { 2020, "Performance: Remixes Generate", OVMidiParameterKind::toggle },
    { 2021, "Performance: Remixes Clear All", OVMidiParameterKind::toggle },
    { 2022, "Performance: Remixes Hold", OVMidiParameterKind::toggle },
    { 2030, "Performance: Quant On/Off", OVMidiParameterKind::toggle },
} };
// clang-format on

const OVMidiParameter* OVConstants::findMidiParameter (int id) noexcept
{
    // Compares ids and not positions, because the numbering has gaps: id 20 stands at position 13,
    // and 13 is no id at all. The uint16 id is widened to int for the comparison, so a negative
    // value or one above 65535 matches nothing instead of wrapping round to a valid id.
    const auto found = std::find_if (midiParameters.begin(), midiParameters.end(), [id] (const auto& p)
                                     { return p.id == id; });
    // The end iterator points at no row and must not be dereferenced, so it is tested first. The
    // pointer returned leads into the static table, and the caller must not delete it.
    return found == midiParameters.end() ? nullptr : &*found;
}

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
    // Has to come before the subtraction below: id 0 would turn into -1 and, as a size_t, into a
    // huge position, while 68 would read one past the end. The size is cast to int so that both
    // sides of the comparison are signed.
    if (id < 1 || id > (int) scales.size())
        return nullptr;

    // The id is turned into a position without looking at the row's own id: 14 gives position 13,
    // "Pentatonic Major" with 0, 2, 4, 7, 9. That holds only while the rows stay in id order, so a
    // new scale belongs at the end; one put in between would shift every later id to a different
    // scale.
    return &scales[(size_t) (id - 1)];
}

// The empty strings keep each flat 12 places above its sharp twin: "GB" is at 18 and "F#" at 6.
// Removing one would shift the flats after it to wrong pitch classes. The list ends at 22 with
// "BB", as B needs no second name. Names such as "CB" or "E#" are not listed and count as unknown.
const juce::StringArray OVConstants::noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "", "DB", "", "EB", "", "", "GB", "", "AB", "", "BB" };

// Tries the name whole, without trimming it or cutting off an octave, so "C#4" and " C" give
// nothing. "Db" becomes "DB", is found at 13 and gives 13 % 12 = 1, the same as "C#" at position
// 1.
std::optional<int> OVConstants::findPitchClass (const juce::String& noteName)
{
    // The list holds empty strings where no flat name exists; an empty name must not match them.
    if (noteName.isEmpty())
        return std::nullopt;

    // The search is case-sensitive and the list's names are upper-case, so the input is raised
    // first; "b" finds "B" at 11 and "bb" finds "BB" at 22. An empty name would have found the
    // first placeholder at 12 and passed for C, which is what the check above prevents.
    const auto index = noteNames.indexOf (noteName.toUpperCase());

    // Must precede the modulo: indexOf returns -1 for an unknown name, and -1 % 12 is -1 in C++,
    // which would leave as a pitch class outside 0 to 11.
    if (index < 0)
        return std::nullopt;

    return index % 12;
}
