/*
 * Pins the scale table, the note name list and the lookups over both. Scale ids start at 1 and run
 * without gaps, so a scale sits at position id - 1, and its pitch classes rise strictly from 0. A
 * failed lookup gives nullptr or an empty optional. The structural checks can't notice a wrong but
 * ascending scale, which is why some entries are also compared in full.
 */
#include "OVConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

TEST (ScaleTable, PositionsFollowIdsAndEverySetIsAscendingFromTheRoot)
{
    ASSERT_EQ (OVConstants::scales.size(), 67u);
    std::set<juce::String> names;

    for (size_t i = 0; i < OVConstants::scales.size(); ++i)
    {
        const auto& scale = OVConstants::scales[i];
        SCOPED_TRACE (scale.name);

        EXPECT_EQ (scale.id, i + 1);
        // insert reports false for a name that is already in the set, so a duplicate fails here.
        EXPECT_TRUE (names.insert (scale.name).second);
        // Asserted, because front() and back() need at least one element.
        ASSERT_FALSE (scale.pitchClasses.empty());
        EXPECT_EQ (scale.pitchClasses.front(), 0);
        EXPECT_LE (scale.pitchClasses.back(), 11);
        // Stops at the first pair of neighbours that doesn't rise, so 0, 4, 4 fails as well as 0,
        // 4, 3. Reaching the end means strictly ascending.
        EXPECT_TRUE (std::adjacent_find (scale.pitchClasses.begin(), scale.pitchClasses.end(), std::greater_equal<>())
                     == scale.pitchClasses.end());
    }
}

TEST (ScaleTable, SpotChecks)
{
    struct Case
    {
        int id;
        const char* name;
        std::vector<juce::uint8> pitchClasses;
    };

    const Case cases[] = {
        { 1, "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 3, "Major", { 0, 2, 4, 5, 7, 9, 11 } },
        { 19, "Spanish - Gypsy", { 0, 1, 4, 5, 7, 8, 10 } },
        { 34, "H.Gypsy - Persian", { 0, 1, 4, 5, 7, 8, 11 } },
        { 39, "Six-Tone Symetrical", { 0, 1, 4, 5, 8, 9 } },
        { 42, "Major triad", { 0, 4, 7 } },
        { 50, "Major 6th", { 0, 4, 7, 8 } },
        { 51, "Minor 6th", { 0, 3, 7, 8 } },
        { 64, "Raga Chitthakarshini", { 0, 1, 3, 5, 8 } },
        { 67, "Epacrian", { 0, 3, 5, 7, 8, 9, 10 } },
    };

    for (const auto& c : cases)
    {
        const auto* scale = OVConstants::findScale (c.id);
        ASSERT_NE (scale, nullptr) << c.id;
        EXPECT_EQ (scale->name, c.name);
        EXPECT_EQ (scale->pitchClasses, c.pitchClasses) << c.name;
    }
}

TEST (ScaleTable, IdsOutsideTheTableFindNothing)
{
    // Valid ids are 1 to 67, so 0 and 68 are the nearest misses on either side.
    for (const auto id : { -1, 0, 68, 65535 })
        EXPECT_EQ (OVConstants::findScale (id), nullptr) << id;
}

TEST (ScaleTable, MembershipTakesThePitchModuloTwelve)
{
    const auto& major = *OVConstants::findScale (3);

    EXPECT_TRUE (major.contains (0));
    EXPECT_TRUE (major.contains (12 + 4));
    EXPECT_FALSE (major.contains (1));
    // In C++ -1 % 12 is -1, so a plain remainder would not find this one.
    EXPECT_TRUE (major.contains (-1)); // pitch class 11
    EXPECT_FALSE (major.contains (-2)); // pitch class 10
    EXPECT_TRUE (major.contains (-12));
}

TEST (NoteNames, SharpsThenUpperCaseFlatsAtTwelvePlusPitchClass)
{
    const auto& names = OVConstants::noteNames;
    ASSERT_EQ (names.size(), 23);

    EXPECT_EQ (names[0], "C");
    EXPECT_EQ (names[11], "B");
    EXPECT_EQ (names[13], "DB");
    EXPECT_EQ (names[22], "BB");

    // Slots 12 and up are for flats, at 12 + pitch class. C, D, E, F, G and A have none there, so
    // their slots stay empty and keep the others in place.
    for (const auto empty : { 12, 14, 16, 17, 19, 21 })
        EXPECT_TRUE (names[empty].isEmpty()) << empty;
}

TEST (NoteNames, PitchClassLookupRejectsEmptyAndUnknownNames)
{
    struct Case
    {
        const char* name;
        // Empty when the name has to be rejected.
        std::optional<int> pitchClass;
    };

    // Flats are stored in upper case, yet Db and db match, so letter case is ignored. Cb and E#
    // are refused because the list has no such spelling, and a leading space isn't trimmed.
    const Case cases[] = {
        { "C", 0 },
        { "C#", 1 },
        { "Db", 1 },
        { "DB", 1 },
        { "db", 1 },
        { "bb", 10 },
        { "B", 11 },
        { "", std::nullopt }, // would otherwise match the first empty flat slot
        { "H", std::nullopt },
        { "Cb", std::nullopt },
        { "E#", std::nullopt },
        { " C", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OVConstants::findPitchClass (c.name), c.pitchClass) << "'" << c.name << "'";
}
