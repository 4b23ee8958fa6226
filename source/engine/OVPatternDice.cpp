/*
 * Rolls new steps into a pattern in place, or thins it out, with a short-lived Roll object per
 * call. For a roll, findCandidates must run first and find a track; then regular builds a new
 * pattern around an anchor track, or remix moves about a fifth of the existing hits. Mono works
 * with one hit per step, poly with several. Disintegration needs no candidates and goes by the
 * locks alone. The random numbers come from the shared dice settings.
 */
#include "OVPatternDice.h"

#include "OVFixedList.h"

#include <cmath>

namespace
{
constexpr int numSteps = OVPattern::numSteps;
constexpr int numTracks = OVPattern::numTracks;

// The rows of these four tables are chosen by complexity(), so the sequence mode must be 0, 1 or
// 2. This one holds the range for the number of steps the anchor gets in mono.
constexpr int monoAnchorSteps[][2] = { { 10, 15 }, { 6, 11 }, { 2, 7 } };
// How many of its 16 steps the anchor loses again in poly.
constexpr int polyAnchorStepsRemoved[][2] = { { 0, 6 }, { 0, 4 }, { 0, 2 } };
// With polyHighFactor, the bounds for the number of hits on the other tracks, before regularPoly
// scales them by the number of those tracks.
constexpr float polyLowFactor[] = { 4.0f, 10.0f, 16.0f };
constexpr float polyHighFactor[] = { 13.0f, 18.0f, 28.0f };

struct Cell
{
    int track = 0;
    int step = 0;
};

using Tracks = OVFixedList<int, numTracks>;
using Steps = OVFixedList<int, numSteps>;
using Cells = OVFixedList<Cell, numSteps * numTracks>;

/** One dice call: the pattern, its locks, the candidates and the draws. */
class Roll
{
public:
    Roll (OVDice& d, OVPattern::Cells& p, const OVPattern::Locks& l) noexcept
        : dice (d)
        , cells (p)
        , locks (l)
    {
    }

    // Collects the unlocked tracks that have a sample. If no track has one, all unlocked tracks
    // take part, so a pattern can be rolled before samples are loaded.
    void findCandidates (const std::array<bool, numTracks>& hasSample) noexcept
    {
        const auto anyLoaded = std::find (hasSample.begin(), hasSample.end(), true) != hasSample.end();

        for (int t = 0; t < numTracks; ++t)
            if (! trackLocked (t) && (! anyLoaded || hasSample[(size_t) t]))
                candidates.add (t);
    }

    bool hasCandidates() const noexcept { return ! candidates.isEmpty(); }

    // Needs at least one candidate, since the anchor may be drawn from the list. The anchor
    // setting counts from 1, with 0 for none; a chosen track that is no candidate is replaced by a
    // random one.
    void regular (bool poly) noexcept
    {
        const auto anchorTrack = dice.getState().anchorTrack;
        auto anchor = anchorTrack != 0 && isCandidate (anchorTrack - 1) ? anchorTrack - 1 : -1;

        if (anchor < 0)
            anchor = candidates[draw (candidates.size())];

        if (poly)
            regularPoly (anchor);
        else
            regularMono (anchor);
    }

    void remix (bool poly) noexcept
    {
        // With no hit on any track there is nothing to move, so a new pattern is rolled.
        if (allOff())
            regular (poly);
        else if (poly)
            remixPoly();
        else
            remixMono();
    }

    // Removes an equal share of the remaining free hits for each count left, and the whole rest at
    // 1. The caller has ruled out 0, by which the share would be divided. False means that no free
    // hit was left to remove.
    bool disintegrate (int countdown) noexcept
    {
        if (countdown == 1)
        {
            for (int s = 0; s < numSteps; ++s)
                for (int t = 0; t < numTracks; ++t)
                    if (isFree (t, s))
                        set (t, s, false);

            return true;
        }

        Cells on;

        for (int s = 0; s < numSteps; ++s)
            for (int t = 0; t < numTracks; ++t)
                if (isFree (t, s) && isOn (t, s))
                    on.add ({ t, s });

        if (on.isEmpty())
            return false;

        // Halves go to the even neighbour.
        const auto removals = (int) std::nearbyint ((float) on.size() / (float) countdown);

        for (int i = 0; i < removals && ! on.isEmpty(); ++i)
        {
            const auto j = draw (on.size());
            set (on[j].track, on[j].step, false);
            // Taken off the list, so each removal hits a different cell.
            on.remove (j);
        }

        return true;
    }

private:
    int complexity() const noexcept { return (int) dice.getState().sequenceMode; }

    int draw (int n) noexcept { return dice.nextInt (n); }

    int drawFrom (const int (&range)[2]) noexcept { return dice.randomInRange ({ range[0], range[1] }); }

    bool trackLocked (int t) const noexcept { return dice.getTrack (t).isLocked(); }
    bool cellLocked (int t, int s) const noexcept { return locks[(size_t) s][(size_t) t]; }
    // A cell may change only if neither its track nor the cell itself is locked.
    bool isFree (int t, int s) const noexcept { return ! trackLocked (t) && ! cellLocked (t, s); }
    bool isOn (int t, int s) const noexcept { return cells[(size_t) s][(size_t) t] != 0; }
    void set (int t, int s, bool on) noexcept { cells[(size_t) s][(size_t) t] = on ? 1 : 0; }

    bool isCandidate (int t) const noexcept
    {
        for (int i = 0; i < candidates.size(); ++i)
            if (candidates[i] == t)
                return true;

        return false;
    }

    bool allOff() const noexcept
    {
        for (const auto& row : cells)
            for (auto cell : row)
                if (cell != 0)
                    return false;

        return true;
    }

    // The first hit in the order of the candidate list, or -1 if no candidate plays at this step.
    int firstCandidateOn (int s) const noexcept
    {
        for (int i = 0; i < candidates.size(); ++i)
            if (isOn (candidates[i], s))
                return candidates[i];

        return -1;
    }

    Tracks unlockedCandidatesAt (int s) const noexcept
    {
        Tracks result;

        for (int i = 0; i < candidates.size(); ++i)
            if (! cellLocked (candidates[i], s))
                result.add (candidates[i]);

        return result;
    }

    // Leaves the step alone when the list is empty, that is, when every candidate's cell is locked
    // there.
    void switchOnOneOf (const Tracks& tracks, int s) noexcept
    {
        if (! tracks.isEmpty())
            set (tracks[draw (tracks.size())], s, true);
    }

    // Clears the steps that may change, then fills them in random order: the anchor takes its
    // share first and the rest go to random candidates.
    void regularMono (int anchor) noexcept
    {
        auto count = drawFrom (monoAnchorSteps[complexity()]);
        Steps steps;

        for (int s = 0; s < numSteps; ++s)
        {
            const auto p = firstCandidateOn (s);

            // A locked hit settles its step. If the anchor plays there, it counts towards the
            // anchor's share: with a count of 6 and two such steps, 4 more are given out.
            if (p >= 0 && cellLocked (p, s))
            {
                if (isOn (anchor, s))
                    --count;

                continue;
            }

            // A step where every candidate is locked cannot be filled and is not drawn.
            if (! unlockedCandidatesAt (s).isEmpty())
                steps.add (s);

            if (p >= 0)
                set (p, s, false);
        }

        while (! steps.isEmpty())
        {
            const auto j = draw (steps.size());
            const auto s = steps[j];

            if (count > 0 && ! cellLocked (anchor, s) && ! trackLocked (anchor))
            {
                set (anchor, s, true);
                --count;
            }
            else
            {
                // The anchor is in this list too where its cell is unlocked, so it can end up with
                // more steps than its count.
                switchOnOneOf (unlockedCandidatesAt (s), s);
            }

            steps.remove (j);
        }
    }

    // Switches the anchor on everywhere and takes a few steps away, scatters hits over the other
    // candidates, and finally fills steps that stayed empty.
    void regularPoly (int anchor) noexcept
    {
        auto count = drawFrom (polyAnchorStepsRemoved[complexity()]);
        Steps steps;

        for (int s = 0; s < numSteps; ++s)
        {
            if (cellLocked (anchor, s))
            {
                // A step locked off counts as already removed: a count of 3 with one such step
                // leaves 2 to take away. Below zero, the loop that follows does not run.
                if (! isOn (anchor, s))
                    --count;
            }
            else
            {
                set (anchor, s, true);
                steps.add (s);
            }
        }

        while (count > 0 && ! steps.isEmpty())
        {
            const auto j = draw (steps.size());
            set (anchor, steps[j], false);
            steps.remove (j);
            --count;
        }

        Tracks others;

        for (int i = 0; i < candidates.size(); ++i)
            if (candidates[i] != anchor)
                others.add (candidates[i]);

        // With the anchor as the only candidate, its removed steps stay empty.
        if (others.isEmpty())
            return;

        // Fewer tracks get fewer hits. One other track gives a factor of about 0.43 and, in the
        // first row, 2 .. 6 hits; five give about 0.85 and, in the last row, 14 .. 24.
        const auto f = std::exp ((float) others.size() / 6.0f - 1.0f);
        const auto lo = (int) std::ceil (f * polyLowFactor[complexity()]);
        const auto hi = (int) std::ceil (f * polyHighFactor[complexity()]);
        // Draws from lo .. hi inclusive, and draws nothing when the range holds a single value.
        const auto total = juce::jmax (lo, hi) == lo ? lo : lo + draw (hi + 1 - lo);

        Cells open;

        for (int i = 0; i < others.size(); ++i)
        {
            for (int s = 0; s < numSteps; ++s)
            {
                if (! cellLocked (others[i], s))
                {
                    // Locked cells are neither cleared nor listed, so hits locked on come on top
                    // of the total.
                    open.add ({ others[i], s });
                    set (others[i], s, false);
                }
            }
        }

        for (int i = 0; i < total && ! open.isEmpty(); ++i)
        {
            const auto j = draw (open.size());
            set (open[j].track, open[j].step, true);
            // Without the removal a cell could be drawn twice and fewer hits than the total would
            // result.
            open.remove (j);
        }

        // The anchor ends the candidate list from here on.
        candidates = others;
        candidates.add (anchor);

        // Gives each step without a hit one random candidate, unless all of them are locked there.
        for (int s = 0; s < numSteps; ++s)
            if (firstCandidateOn (s) < 0)
                switchOnOneOf (unlockedCandidatesAt (s), s);
    }

    // Rounded to the nearest whole number: 12 hits give 2 moves, 13 give 3, and with 1 or 2
    // nothing moves.
    static int fifthOf (int active) noexcept { return (uint8_t) juce::roundToInt (0.2f * (float) active); }

    void remixPoly() noexcept
    {
        int active = 0;
        Cells from, to;

        for (int t = 0; t < numTracks; ++t)
        {
            for (int s = 0; s < numSteps; ++s)
            {
                if (isOn (t, s))
                {
                    // Hits that are locked count here too, so they raise the number of moves
                    // without being moved themselves.
                    ++active;

                    if (isFree (t, s))
                        from.add ({ t, s });
                }
                else if (isCandidate (t))
                {
                    to.add ({ t, s });
                }
            }
        }

        if (from.isEmpty() || to.isEmpty())
            return;

        // Limited by both lists, since each move uses up one entry of each: 30 hits allow 6 moves,
        // but with 4 in from it is 4.
        const auto moves = juce::jmin (from.size(), to.size(), fifthOf (active));

        for (int i = 0; i < moves; ++i)
        {
            const auto jFrom = draw (from.size());
            const auto jTo = draw (to.size());
            set (from[jFrom].track, from[jFrom].step, false);
            set (to[jTo].track, to[jTo].step, true);
            // A hit that has moved is in neither list, so it is not moved again in this call.
            from.remove (jFrom);
            to.remove (jTo);
        }
    }

    // Moves hits either to an empty step or to another track at the same step.
    void remixMono() noexcept
    {
        int activeSteps = 0;
        Cells moving, empty;

        for (int s = 0; s < numSteps; ++s)
        {
            const auto p = firstCandidateOn (s);

            if (p >= 0)
            {
                ++activeSteps;

                if (! cellLocked (p, s))
                    moving.add ({ p, s });
            }
            else
            {
                const auto open = unlockedCandidatesAt (s);

                // An empty step is listed once for each track that could play there, so steps with
                // more open tracks are drawn more often.
                for (int i = 0; i < open.size(); ++i)
                    empty.add ({ open[i], s });
            }
        }

        if (moving.isEmpty())
            return;

        const auto moves = juce::jmin (moving.size(), fifthOf (activeSteps));

        for (int i = 0; i < moves; ++i)
        {
            // The list never shrinks: an entry may be drawn again after its cell has moved.
            const auto cell = moving[draw (moving.size())];
            const auto others = unlockedCandidatesAt (cell.step);

            if (empty.isEmpty() && others.isEmpty())
                continue;

            // One draw covers both kinds of move: with 10 entries in empty and 3 in others, 0 .. 9
            // pick a new step and 10 .. 12 a track at the same step.
            const auto r = draw (empty.size() + others.size());
            // Must come before the new hit is set: the cell's own track is among others, and if it
            // is drawn the hit has to come back on.
            set (cell.track, cell.step, false);

            if (r < empty.size())
            {
                const auto target = empty[r];

                // Only one entry of the step leaves empty, so a later move can pick the same step
                // with another track. Clearing it first keeps one candidate hit per step.
                for (int c = 0; c < candidates.size(); ++c)
                    set (candidates[c], target.step, false);

                set (target.track, target.step, true);
                empty.remove (r);
            }
            else
            {
                set (others[r - empty.size()], cell.step, true);
            }
        }
    }

    OVDice& dice;
    OVPattern::Cells& cells;
    const OVPattern::Locks& locks;
    Tracks candidates;
};
} // namespace

// False leaves the pattern untouched: there is no unlocked track to roll.
bool OVPatternDice::dice (OVPattern::Cells& target, const OVPattern::Locks& locks, bool poly, const std::array<bool, OVPattern::numTracks>& hasSample) noexcept
{
    Roll roll (settings, target, locks);
    roll.findCandidates (hasSample);

    if (! roll.hasCandidates())
        return false;

    if (settings.getState().diceMode == OVDiceMode::Remix)
        roll.remix (poly);
    else
        roll.regular (poly);

    return true;
}

bool OVPatternDice::disintegrate (OVPattern::Cells& target, const OVPattern::Locks& locks) noexcept
{
    // Read once, so the check for 0 and the roll use the same value even if another thread changes
    // it.
    const auto countdown = (int) settings.disintegrationCountdown.load();

    if (countdown == 0)
        return false;

    Roll roll (settings, target, locks);
    return roll.disintegrate (countdown);
}
