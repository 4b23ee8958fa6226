#pragma once

#include "OVPlayheadBase.h"

#include <array>
#include <atomic>
#include <cstdint>

class OVSequencer;

/** The sample loads that a restored state started, so that an offline render, which runs
    faster than the loads, does not begin before they arrive. */
class OVPendingLoads
{
public:
    /** The longest that the first block after a restore waits. */
    static constexpr double maxWaitMs = 10000.0;

    explicit OVPendingLoads (OVSequencer& sequencerToWatch) noexcept;

    /** Message thread, once a state is restored: notes the tracks whose loads are under way. */
    void noteLoads() noexcept;

    /** Waits until every noted load has published its sample, failed or been replaced, for
        at most maxWaitMs, then forgets the loads. For offline blocks only: a real-time block
        must never call it. */
    void waitForLoads() noexcept;

private:
    bool allSettled() const noexcept;

    OVSequencer& sequencer;
    std::array<std::atomic<uint32_t>, OVPlayheadBase::numTracks> generations {}; // 0: none noted
    std::atomic<bool> anyNoted { false };
};
