#pragma once

#include "OVManager.h"

/** The tracks a per-track edit applies to: the active track, or all six in ascending order
    while "ALL" is active; with "ALL" the controls show track 1. */
namespace OVSelectedTracks
{
inline bool contains (const OVManager& manager, int track) noexcept
{
    const auto active = (int) manager.getActiveTrack();
    return active == 0 || active == track + 1;
}

inline int shown (const OVManager& manager) noexcept
{
    return juce::jmax (0, (int) manager.getActiveTrack() - 1);
}

template <typename Function>
void forEach (const OVManager& manager, Function&& function)
{
    for (int t = 0; t < OVDice::numTracks; ++t)
        if (contains (manager, t))
            function (t);
}

/** Dice-track records are captured for undo and snapshots under the dice lock, so every
    edit of them takes it too. */
template <typename Function>
void editDice (OVManager& manager, Function&& function)
{
    const juce::ScopedLock sl (manager.dice.getLock());
    forEach (manager, [&] (int t)
             { function (manager.dice.getTrack (t)); });
}
} // namespace OVSelectedTracks
