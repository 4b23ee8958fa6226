/*
 * Rolls, remixes and thins out step patterns under many seeds and checks the rules that hold
 * whatever the random draws are, then checks the text record that stores a pattern. Each test sets
 * the mode, complexity and anchor on the dice, passes a grid of cells with its locks to the
 * pattern dice, and counts what changed in place. Cells and locks are indexed by step first and
 * track second. The pattern dice draws from the dice's own generator, so seeding the dice makes a
 * roll repeatable.
 */
#include "OVPatternDice.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
using Cells = OVPattern::Cells;
using Locks = OVPattern::Locks;
using Samples = std::array<bool, OVPattern::numTracks>;

// With no flag set, the tests expect every unlocked track to be a candidate; an empty set of
// samples does not restrict the roll.
constexpr Samples noSamples {};

// Adds up the cells directly, which gives a count because an active cell holds 1.
int countOn (const Cells& cells, int track)
{
    int n = 0;
    for (const auto& row : cells)
        n += row[(size_t) track];
    return n;
}

int countAll (const Cells& cells)
{
    int n = 0;
    for (int t = 0; t < OVPattern::numTracks; ++t)
        n += countOn (cells, t);
    return n;
}

int onInStep (const Cells& cells, int step, std::initializer_list<int> tracks)
{
    int n = 0;
    for (auto t : tracks)
        n += cells[(size_t) step][(size_t) t];
    return n;
}

class PatternDice : public ::testing::Test
{
protected:
    // The anchor counts from 1, so 2 means track index 1, and 0 leaves the choice to the roll.
    void configure (OVDiceMode mode, OVDiceSequenceMode complexity, unsigned char anchor)
    {
        dice.setDiceMode (mode, false);
        dice.setSequenceMode (complexity);
        dice.setAnchorTrack (anchor, false);
    }

    // Declared in order of dependence: dice refers into owned, and patternDice is built on dice.
    test::MessageThreadOwned<OVDice> owned;
    OVDice& dice = *owned;
    OVPatternDice patternDice { dice };
    Cells cells {};
    Locks locks {};
};
} // namespace

TEST_F (PatternDice, MonoGivesEveryStepOneCandidateAndTheAnchorItsSteps)
{
    configure (OVDiceMode::Regular, OVDiceSequenceMode::Subtle, 2);
    const Samples loaded { true, true, true, true, false, false };

    for (int seed = 1; seed <= 50; ++seed)
    {
        dice.setRandomSeed (seed);
        cells = {};
        cells[3][4] = 1; // a non-candidate keeps its cells

        ASSERT_TRUE (patternDice.dice (cells, locks, false, loaded));

        // Tracks 4 and 5 have no sample and so are not candidates. The one-cell rule covers tracks
        // 0 to 3 alone, which is why step 3 may also hold the cell preset on track 4.
        for (int s = 0; s < 16; ++s)
            ASSERT_EQ (onInStep (cells, s, { 0, 1, 2, 3 }), 1) << "seed " << seed << " step " << s;

        EXPECT_GE (countOn (cells, 1), 10) << "seed " << seed;
        EXPECT_EQ (cells[3][4], 1);
        EXPECT_EQ (countOn (cells, 5), 0);
    }
}

TEST_F (PatternDice, MonoKeepsLockedCells)
{
    configure (OVDiceMode::Regular, OVDiceSequenceMode::Complex, 1);

    // A locked active cell already fills its step, so mono must add nothing beside it in steps 0
    // to 7.
    for (int s = 0; s < 8; ++s)
    {
        cells[(size_t) s][0] = 1;
        locks[(size_t) s][0] = true;
    }
    locks[12][3] = true; // locked off: never switched on

    for (int seed = 1; seed <= 30; ++seed)
    {
        dice.setRandomSeed (seed);
        // Rolls a copy, so each seed starts from the same locked grid instead of the previous
        // result.
        auto result = cells;
        ASSERT_TRUE (patternDice.dice (result, locks, false, noSamples));

        for (int s = 0; s < 8; ++s)
            EXPECT_EQ (onInStep (result, s, { 0, 1, 2, 3, 4, 5 }), 1) << "a locked step keeps its one cell";
        for (int s = 8; s < 16; ++s)
            EXPECT_EQ (onInStep (result, s, { 0, 1, 2, 3, 4, 5 }), 1) << "seed " << seed << " step " << s;
        EXPECT_EQ (result[12][3], 0);
    }
}

TEST_F (PatternDice, PolyAnchorStepsAndFill)
{
    configure (OVDiceMode::Regular, OVDiceSequenceMode::Complex, 0);

    for (int seed = 1; seed <= 50; ++seed)
    {
        dice.setRandomSeed (seed);
        cells = {};
        ASSERT_TRUE (patternDice.dice (cells, locks, true, noSamples));

        // With anchor 0 the chosen track is not known, so the fullest track stands in for it.
        // Complex gives the anchor at least 14 of the 16 steps, which leaves at most two for the
        // fill.
        int anchorSteps = 0;
        for (int t = 0; t < 6; ++t)
            anchorSteps = juce::jmax (anchorSteps, countOn (cells, t));

        EXPECT_GE (anchorSteps, 14) << "seed " << seed;

        for (int s = 0; s < 16; ++s)
            EXPECT_GE (onInStep (cells, s, { 0, 1, 2, 3, 4, 5 }), 1) << "seed " << seed << " step " << s;

        // Five other candidates share 14..24 cells, plus at most the two steps the anchor left.
        const auto others = countAll (cells) - anchorSteps;
        EXPECT_GE (others, 14);
        EXPECT_LE (others, 26);
    }
}

TEST_F (PatternDice, NoCandidateChangesNothing)
{
    // Locking all the tracks leaves nothing to choose from; the roll must report false and leave
    // the grid as it was.
    for (int t = 0; t < 6; ++t)
        dice.getTrack (t).setLocked (true);

    cells[5][2] = 1;
    const auto before = cells;
    EXPECT_FALSE (patternDice.dice (cells, locks, true, noSamples));
    EXPECT_EQ (cells, before);

    for (int t = 0; t < 6; ++t)
        dice.getTrack (t).setLocked (false);
}

TEST_F (PatternDice, LoadedSamplesRestrictTheCandidates)
{
    configure (OVDiceMode::Regular, OVDiceSequenceMode::Normal, 0);
    cells[0][0] = 1;
    Samples onlyFour {};
    onlyFour[3] = true;

    dice.setRandomSeed (7);
    ASSERT_TRUE (patternDice.dice (cells, locks, true, onlyFour));
    // The single candidate also has to be the anchor, so it receives at least the 12 steps
    // expected for Normal.
    EXPECT_GE (countOn (cells, 3), 12);
    EXPECT_EQ (countAll (cells) - countOn (cells, 3), 1) << "the other tracks keep their cells";

    // Once the only loaded track is locked, the roll must not fall back on tracks without samples.
    dice.getTrack (3).setLocked (true);
    EXPECT_FALSE (patternDice.dice (cells, locks, true, onlyFour));
    dice.getTrack (3).setLocked (false);
}

TEST_F (PatternDice, SameSeedSamePattern)
{
    for (auto mode : { OVDiceMode::Regular, OVDiceMode::Remix })
    {
        for (bool poly : { false, true })
        {
            configure (mode, OVDiceSequenceMode::Normal, 0);
            // Remix needs active cells to move; from an empty grid it would write a new pattern
            // and the moving would go untested.
            Cells start {};
            start[1][1] = start[4][2] = start[9][5] = 1;

            auto a = start, b = start;
            dice.setRandomSeed (1234);
            patternDice.dice (a, locks, poly, noSamples);
            // The first roll advanced the generator, so the seed is set again before the second.
            dice.setRandomSeed (1234);
            patternDice.dice (b, locks, poly, noSamples);
            EXPECT_EQ (a, b);
        }
    }
}

TEST_F (PatternDice, RemixMovesAFifthOfTheActiveCells)
{
    configure (OVDiceMode::Remix, OVDiceSequenceMode::Normal, 0);

    struct Case
    {
        int active, moves;
    };

    // The number of moves is a fifth of the active cells, rounded to the nearest: 10 gives 2, 12
    // gives 2.4 and so 2, 13 gives 2.6 and so 3.
    for (auto c : { Case { 10, 2 }, Case { 12, 2 }, Case { 13, 3 } })
    {
        for (int seed = 1; seed <= 20; ++seed)
        {
            Cells start {};
            for (int i = 0; i < c.active; ++i)
                start[(size_t) (i % 16)][(size_t) (i / 16)] = 1;

            auto result = start;
            dice.setRandomSeed (seed);
            ASSERT_TRUE (patternDice.dice (result, locks, true, noSamples));

            // Counts cells that were on at the start and are now off. It equals the number of
            // moves only if no moved cell lands on one that was on at the start, while the total
            // below shows that none is lost.
            int left = 0;
            for (int s = 0; s < 16; ++s)
                for (int t = 0; t < 6; ++t)
                    left += start[(size_t) s][(size_t) t] && ! result[(size_t) s][(size_t) t];

            EXPECT_EQ (left, c.moves) << c.active << " active, seed " << seed;
            EXPECT_EQ (countAll (result), c.active);
        }
    }
}

TEST_F (PatternDice, RemixNeverMovesLockedCellsButMayFillLockedOffOnes)
{
    configure (OVDiceMode::Remix, OVDiceSequenceMode::Normal, 0);
    Cells start {};
    // Track 0 is on in all 16 steps and locked in the first eight, so only the cells of steps 8 to
    // 15 are free to move.
    for (int s = 0; s < 16; ++s)
    {
        start[(size_t) s][0] = 1;
        locks[(size_t) s][0] = s < 8;
    }
    for (int s = 0; s < 16; ++s)
        for (int t = 1; t < 6; ++t)
            locks[(size_t) s][(size_t) t] = true; // every off cell is locked

    bool filledLocked = false;

    for (int seed = 1; seed <= 20; ++seed)
    {
        auto result = start;
        dice.setRandomSeed (seed);
        patternDice.dice (result, locks, true, noSamples);

        for (int s = 0; s < 8; ++s)
            EXPECT_EQ (result[(size_t) s][0], 1);

        // Every cell outside track 0 is locked off, so a single active one there proves that a
        // move filled a locked cell. The flag collects this over all the seeds.
        filledLocked = filledLocked || countAll (result) - countOn (result, 0) > 0;
    }

    EXPECT_TRUE (filledLocked);
}

TEST_F (PatternDice, RemixOfAnEmptyPatternWritesANewOne)
{
    configure (OVDiceMode::Remix, OVDiceSequenceMode::Subtle, 0);
    dice.setRandomSeed (3);
    ASSERT_TRUE (patternDice.dice (cells, locks, false, noSamples));
    // Nothing can be moved, so a full mono roll takes over: one cell in each of the 16 steps.
    EXPECT_EQ (countAll (cells), 16);
}

TEST_F (PatternDice, DisintegrationPasses)
{
    struct Case
    {
        int countdown, freeCells, removed;
    };

    // A pass removes the free cells divided by the countdown, with halves going to the even
    // number: 5 / 2 = 2.5 removes 2, and 3 / 2 = 1.5 also removes 2. At a countdown of 1
    // everything that is free goes, here all 7.
    for (auto c : { Case { 2, 5, 2 }, Case { 2, 3, 2 }, Case { 4, 12, 3 }, Case { 3, 12, 4 }, Case { 1, 7, 7 } })
    {
        Cells start {};
        Locks lockGrid {};
        for (int i = 0; i < c.freeCells; ++i)
            start[(size_t) i][1] = 1;

        // A locked cell and a locked track's cell are never removed.
        start[15][2] = 1;
        lockGrid[15][2] = true;
        start[14][5] = 1;
        dice.getTrack (5).setLocked (true);

        dice.disintegrationCountdown = (uint8_t) c.countdown;
        auto result = start;
        ASSERT_TRUE (patternDice.disintegrate (result, lockGrid));
        EXPECT_EQ (countOn (result, 1), c.freeCells - c.removed) << c.countdown << "/" << c.freeCells;
        EXPECT_EQ (result[15][2], 1);
        EXPECT_EQ (result[14][5], 1);
        dice.getTrack (5).setLocked (false);
    }

    Cells none {};
    dice.disintegrationCountdown = 3;
    // With no cell to remove the pass reports false, even though the countdown is still above
    // zero.
    EXPECT_FALSE (patternDice.disintegrate (none, locks));
}

TEST (PatternRecord, RoundTripAndStrictSize)
{
    Cells cells {};
    Locks locks {};
    cells[2][3] = 1;
    locks[2][3] = true;
    // The last step of the last track, so a record that stopped short of the end of the grid would
    // lose it.
    locks[15][5] = true;

    const auto text = OVPattern::encode (cells, locks);
    // The record takes 192 bytes: 16 steps by 6 tracks, once for the cells and once for the locks.
    EXPECT_TRUE (text.startsWith ("192."));

    Cells c2 {};
    Locks l2 {};
    ASSERT_TRUE (OVPattern::decode (text, c2, l2));
    EXPECT_EQ (c2, cells);
    EXPECT_EQ (l2, locks);

    juce::MemoryBlock shortRecord (191, true);
    // A mark that the encoded pattern does not have, to reveal any write made before a record is
    // refused. The first record is a single byte short.
    c2[0][0] = 1;
    EXPECT_FALSE (OVPattern::decode (shortRecord.toBase64Encoding(), c2, l2));
    EXPECT_FALSE (OVPattern::decode ("2000000000.AAAA", c2, l2));
    EXPECT_EQ (c2[0][0], 1) << "a rejected record leaves the grids alone";
}

TEST_F (PatternDice, EveryIndexDrawTakesOneDrawEvenFromASingleEntry)
{
    // One candidate: the anchor draw, the count, one draw per step and one per filled step are
    // all made, most of them from lists of one.
    configure (OVDiceMode::Regular, OVDiceSequenceMode::Subtle, 0);
    for (int t = 1; t < OVPattern::numTracks; ++t)
        dice.getTrack (t).setLocked (true);
    dice.setRandomSeed (99);

    ASSERT_TRUE (patternDice.dice (cells, locks, false, noSamples));

    // Repeats the expected draws on a second generator with the same seed. nextInt (1) can only
    // return 0 but still advances the generator, so leaving out a draw for a list of one would
    // shift everything after it.
    juce::Random reference (99);
    reference.nextInt (1);
    auto count = 10 + reference.nextInt (6);
    // The list of open steps shrinks from 16 to 1. The first count steps go to the anchor, and
    // each later one costs an extra draw for its track: with a count of 10, the last six steps do.
    for (int size = OVPattern::numSteps; size > 0; --size)
    {
        reference.nextInt (size);
        if (count-- <= 0)
            reference.nextInt (1);
    }

    EXPECT_EQ (countOn (cells, 0), OVPattern::numSteps);
    // The next value agrees only if both generators have advanced equally far, so this one
    // comparison checks the number of draws. The range 0 to 999999 includes its upper end,
    // matching nextInt (1000000).
    EXPECT_EQ (dice.randomInRange ({ 0, 999999 }), reference.nextInt (1000000));
}
