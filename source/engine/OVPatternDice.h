#pragma once

#include "OVDice.h"
#include "OVPattern.h"

/** Writes a new pattern at random within the dice settings (regular or remix, by complexity,
    around an anchor track, mono or poly) and thins a pattern out in disintegration passes.
    Locked cells and locked tracks keep their cells. The order of the random draws is part of the
    behaviour: the same seed gives the same pattern. Allocates nothing, so the audio thread may
    call it; the caller holds the sequencer's lock. */
class OVPatternDice
{
public:
    explicit OVPatternDice (OVDice& diceSettings) noexcept
        : settings (diceSettings)
    {
    }

    /** Dices target; hasSample says which tracks have a sample loaded. False, with nothing
        changed, when no track is a candidate. */
    bool dice (OVPattern::Cells& target, const OVPattern::Locks& locks, bool poly, const std::array<bool, OVPattern::numTracks>& hasSample) noexcept;

    /** One disintegration pass at the current countdown; false when nothing could change. */
    bool disintegrate (OVPattern::Cells& target, const OVPattern::Locks& locks) noexcept;

private:
    OVDice& settings;

    JUCE_DECLARE_NON_COPYABLE (OVPatternDice)
};
