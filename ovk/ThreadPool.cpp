#include "ThreadPool.h"

namespace ovk
{
ThreadPool::JobSelectorByName::JobSelectorByName (juce::String nameToMatch)
    : name (std::move (nameToMatch))
{
}

bool ThreadPool::JobSelectorByName::isJobSuitable (juce::ThreadPoolJob* job)
{
    return job != nullptr && job->getJobName() == name;
}

void ThreadPool::removeJobsWithName (const juce::String& name)
{
    JobSelectorByName selector (name);

    if (getNumJobs() == 0)
        return;

    // A job that is slow to notice the exit request keeps the caller waiting, one second at a time.
    constexpr int attemptTimeoutMs = 1000;

    while (! removeAllJobs (true, attemptTimeoutMs, &selector))
    {
    }
}

std::shared_ptr<ThreadPool> ThreadPool::getInstance()
{
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<ThreadPool> pool;
    };

    static Holder holder;
    const juce::SpinLock::ScopedLockType scopedLock (holder.lock);

    if (auto existing = holder.pool.lock())
        return existing;

    auto created = std::make_shared<ThreadPool>();
    holder.pool = created;
    return created;
}
} // namespace ovk
