/*
 * Pins the program's constants to literal values, so that an accidental edit of an identifier, a
 * list order or a MIDI parameter fails here. The parameter tests work on one table from two sides:
 * by position in the array, and by id through findMidiParameter, including ids that belong to no
 * entry.
 */
#include "OVConstants.h"

#include <gtest/gtest.h>

#include <set>

TEST (Constants, IdentifiersAreTheIdentifierAndTheirSuffix)
{
    const std::pair<juce::String, const char*> cases[] = {
        { OVConstants::defaultsId, "_Defaults" },
        { OVConstants::stateId, "_State" },
        { OVConstants::presetId, "_Preset" },
        { OVConstants::presetLibraryId, "_PresetLibrary" },
        { OVConstants::sampleLibraryId, "_SampleLibrary" },
        { OVConstants::packId, "_Pack" },
    };

    EXPECT_EQ (OVConstants::identifier, "Orvane.Driftwave");

    // The expected text is spelled out instead of built from the identifier constant, so a change
    // to that constant cannot pass unnoticed.
    for (const auto& [id, suffix] : cases)
        EXPECT_EQ (id, juce::String ("Orvane.Driftwave") + suffix);
}

TEST (Constants, FileWordsAndPresetNames)
{
    EXPECT_EQ (OVConstants::presetExtension, ".ovp");
    EXPECT_EQ (OVConstants::packFormatName, "dwpack");
    EXPECT_EQ (OVConstants::initPresetName, "INIT");
    EXPECT_EQ (OVConstants::defaultContentName, "FFuture Beat 02 - 110bpm");
}

TEST (Constants, DisplayLists)
{
    EXPECT_EQ (OVConstants::quantizationNames, juce::StringArray ({ "1", "1/2", "1/4", "1/8", "1/16", "1/32" }));

    ASSERT_EQ (OVConstants::unitNames.size(), 6);
    // Unit numbers start at -1, so the name of a unit sits one place after its number: unit 4 is
    // entry 5.
    EXPECT_EQ (OVConstants::unitNames[-1 + 1], "SEQUENCER");
    EXPECT_EQ (OVConstants::unitNames[4 + 1], "PITCH");

    const auto& genres = OVConstants::genres;
    ASSERT_EQ (genres.size(), 69);
    EXPECT_EQ (genres[0], "-");
    EXPECT_EQ (genres[18], "Dubstep"); // before "Disco": stored indices depend on it
    EXPECT_EQ (genres[19], "Disco");
    EXPECT_EQ (genres[22], "Drum & Bass");
    EXPECT_EQ (genres[54], "R&B");
    EXPECT_EQ (genres[68], "Other");
    // A set drops duplicates, so 69 entries left means that no genre is listed twice.
    EXPECT_EQ (std::set<juce::String> (genres.begin(), genres.end()).size(), 69u);
}

TEST (MidiParameters, CountAndUniqueIds)
{
    ASSERT_EQ (OVConstants::midiParameters.size(), 127u);
    std::set<int> ids;
    std::set<juce::String> names;

    // The loop must bind by reference: the lookup is expected to return the address of the table's
    // own entry, which a copy would not have.
    for (const auto& p : OVConstants::midiParameters)
    {
        EXPECT_TRUE (ids.insert (p.id).second) << p.id;
        EXPECT_TRUE (names.insert (p.name).second) << p.name;
        EXPECT_EQ (OVConstants::findMidiParameter (p.id), &p);
    }
}

TEST (MidiParameters, SpotChecks)
{
    struct Case
    {
        size_t index;
        int id;
        const char* name;
        OVMidiParameterKind kind;
    };

    using K = OVMidiParameterKind;
    // Position and id agree only at the start of the table. Ids jump between blocks, so entry 12
    // has id 12 but entry 13 has id 20, and inserting an entry shifts the positions of those
    // behind it.
    const Case cases[] = {
        { 0, 0, "Global Dice", K::trigger },
        { 11, 11, "Playback Range Left", K::continuous },
        { 12, 12, "Playback Range Right", K::continuous },
        { 13, 20, "Sequencer: Dice", K::trigger },
        { 19, 26, "Sequencer: Infinty Counter", K::continuous },
        { 46, 87, "Density: Slice Amount", K::continuous },
        { 63, 129, "Pitch: Fit To Scale", K::trigger },
        { 64, 500, "Track Selector [ALL/1-6]", K::continuous },
        { 75, 571, "Active Track: Infinty Counter", K::continuous },
        { 81, 1005, "Track 1: Pan", K::continuous },
        { 117, 1056, "Track 6: Dice", K::trigger },
        { 119, 1101, "Mixer Reset", K::trigger },
        { 123, 2020, "Performance: Remixes Generate", K::toggle },
        { 126, 2030, "Performance: Quant On/Off", K::toggle },
    };

    for (const auto& c : cases)
    {
        const auto& p = OVConstants::midiParameters[c.index];
        EXPECT_EQ (p.id, c.id) << c.index;
        EXPECT_EQ (p.name, c.name) << c.index;
        EXPECT_EQ (p.kind, c.kind) << c.index;
    }
}

TEST (MidiParameters, GapsBetweenIdBlocksFindNothing)
{
    // Both ends of each range are tested. The first one, 13 to 19, lies between the ids of entries
    // 12 and 13.
    for (const auto& [first, last] : { std::pair { 13, 19 }, { 32, 39 }, { 130, 499 }, { 2031, 65535 } })
        for (auto id = first; id <= last; ++id)
            EXPECT_EQ (OVConstants::findMidiParameter (id), nullptr) << id;

    EXPECT_EQ (OVConstants::findMidiParameter (-1), nullptr);
}
