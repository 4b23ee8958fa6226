/*
 * Records the load generation of each track that is loading after a restore, and lets an offline
 * block sleep in 1 ms steps until those generations settle or the deadline passes.
 */
#include "OVPendingLoads.h"

#include "OVSequencer.h"

OVPendingLoads::OVPendingLoads (OVSequencer& sequencerToWatch) noexcept
    : sequencer (sequencerToWatch)
{
}

void OVPendingLoads::noteLoads() noexcept
{
    for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
    {
        const auto& file = sequencer.getTrack (t).getAudioFile();
        generations[(size_t) t] = file.isLoading() ? file.getLoadGeneration() : 0;
    }

    // Set after the generations, so a thread that sees the flag also sees the values stored before
    // it.
    anyNoted = true;
}

void OVPendingLoads::waitForLoads() noexcept
{
    if (! anyNoted)
        return;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + maxWaitMs;

    while (! allSettled() && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::sleep (1);

    anyNoted = false;
}

bool OVPendingLoads::allSettled() const noexcept
{
    for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
        if (const auto g = generations[(size_t) t].load(); g != 0 && ! sequencer.getTrack (t).getAudioFile().hasLoadSettled (g))
            return false;

    return true;
}
