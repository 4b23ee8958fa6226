/*
 * Checks which jobs ovk::ThreadPool removes by name and what has become of them when removal
 * returns. A ProbeJob holds its thread until it is released or asked to exit, and reports its
 * progress through a Probe that the test owns. The first two tests wait for the start signal, so
 * they know whether a job is running or still queued when its name is removed. The last test
 * covers the lifetime of the shared pool.
 */
#include "ovk/ThreadPool.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
// What a test can see of one job; declared before the pool so that it outlives the job.
struct Probe
{
    // Atomic, because the job's thread writes them while the test reads them.
    std::atomic<bool> started { false }, finished { false }, deleted { false };
    juce::WaitableEvent startedEvent;
    // Manual reset: once signalled it stays so, and the job sees it at its next wait.
    juce::WaitableEvent release { true };
};

// Works until released or asked to exit; a late job keeps working for a while after the request.
class ProbeJob : public juce::ThreadPoolJob
{
public:
    ProbeJob (const juce::String& name, Probe& p, int lateByMs = 0)
        : juce::ThreadPoolJob (name)
        , probe (p)
        , lateMs (lateByMs)
    {
    }

    ~ProbeJob() override { probe.deleted = true; }

    JobStatus runJob() override
    {
        probe.started = true;
        probe.startedEvent.signal();

        // Each wait times out after 2 ms, so an exit request is noticed soon without a signal.
        while (! shouldExit() && ! probe.release.wait (2))
        {
        }

        if (shouldExit() && lateMs > 0)
            juce::Thread::sleep (lateMs);

        // Set last, so that true means the late phase is over too.
        probe.finished = true;
        return jobHasFinished;
    }

private:
    Probe& probe;
    const int lateMs;
};

constexpr int guardMs = 10000;
} // namespace

TEST (ThreadPool, RunningJobOfTheNameIsStoppedBeforeRemovalReturns)
{
    for (const auto lateMs : { 0, 1500 }) // 1500 ms outlasts one removal attempt
    {
        SCOPED_TRACE (lateMs);
        Probe probe;
        ovk::ThreadPool pool;

        pool.addJob (new ProbeJob ("LoadFileJob0", probe, lateMs), true);
        // Without this wait the job could still be queued, and removal would delete it before it
        // ever ran.
        ASSERT_TRUE (probe.startedEvent.wait (guardMs));

        pool.removeJobsWithName ("LoadFileJob0");

        EXPECT_TRUE (probe.finished);
        EXPECT_TRUE (test::waitUntil ([&]
                                      { return probe.deleted.load(); },
                                      guardMs));
        EXPECT_EQ (pool.getNumJobs(), 0);
    }
}

TEST (ThreadPool, QueuedJobOfTheNameIsDeletedWithoutRunning)
{
    std::vector<std::unique_ptr<Probe>> busy;
    Probe queued;
    ovk::ThreadPool pool;

    // One busy job per thread occupies the whole pool, so the next job has to stay in the queue.
    for (int i = 0; i < pool.getNumThreads(); ++i)
    {
        busy.push_back (std::make_unique<Probe>());
        pool.addJob (new ProbeJob ("busy", *busy.back()), true);
    }

    for (auto& probe : busy)
        ASSERT_TRUE (probe->startedEvent.wait (guardMs));

    pool.addJob (new ProbeJob ("export-pack", queued), true);
    pool.removeJobsWithName ("export-pack");

    EXPECT_FALSE (queued.started);
    EXPECT_TRUE (queued.deleted);
    EXPECT_EQ (pool.getNumJobs(), pool.getNumThreads());

    for (auto& probe : busy)
        probe->release.signal();
}

TEST (ThreadPool, NamesMatchExactly)
{
    Probe one, two, otherCase;
    ovk::ThreadPool pool;
    pool.removeJobsWithName ("LoadFileJob1"); // empty pool

    pool.addJob (new ProbeJob ("LoadFileJob1", one), true);
    pool.addJob (new ProbeJob ("LoadFileJob2", two), true);
    pool.addJob (new ProbeJob ("loadfilejob1", otherCase), true);

    pool.removeJobsWithName ("LoadFileJob1");
    pool.removeJobsWithName ("NoSuchJob");

    EXPECT_TRUE (test::waitUntil ([&]
                                  { return one.deleted.load(); },
                                  guardMs));
    auto left = pool.getNamesOfAllJobs (false);
    // The sort respects case, which puts "L" before "l" and makes the order independent of how the
    // pool lists its jobs.
    left.sort (false);
    EXPECT_EQ (left, juce::StringArray ("LoadFileJob2", "loadfilejob1"));
    EXPECT_FALSE (two.deleted);
    EXPECT_FALSE (otherCase.deleted);
}

TEST (ThreadPool, SharedInstanceLivesWhileHeld)
{
    std::weak_ptr<ovk::ThreadPool> first;

    {
        const auto a = ovk::ThreadPool::getInstance();
        const auto b = ovk::ThreadPool::getInstance();
        ASSERT_NE (a, nullptr);
        EXPECT_EQ (a, b);
        first = a;
    }

    EXPECT_TRUE (first.expired());

    const auto fresh = ovk::ThreadPool::getInstance();
    ASSERT_NE (fresh, nullptr);
    // Asked of the weak pointer, since a new pool could be given the address of the old one.
    EXPECT_TRUE (first.expired());
}
