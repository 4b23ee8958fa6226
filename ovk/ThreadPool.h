#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ovk
{
/** A juce::ThreadPool ("Pool", one thread per core) whose jobs can be cancelled by name.

    Every job is added with deletion on completion, so the pool owns it from then on.
*/
class ThreadPool : public juce::ThreadPool
{
public:
    ThreadPool() = default;

    /** Removes every job of exactly this name and returns only when none of them is running:
        queued ones are deleted unstarted, running ones are asked to exit and waited for, for as
        long as they take. Message thread. */
    void removeJobsWithName (const juce::String& name);

    /** The pool shared by users without one of their own. It lives while anyone holds it; the
        next request after the last holder let go makes a fresh one. Any thread. */
    static std::shared_ptr<ThreadPool> getInstance();

    /** Selects the jobs whose name equals the stored one, letter case included. */
    class JobSelectorByName : public juce::ThreadPool::JobSelector
    {
    public:
        explicit JobSelectorByName (juce::String nameToMatch);

        bool isJobSuitable (juce::ThreadPoolJob* job) override;

    private:
        const juce::String name;
    };

private:
    JUCE_DECLARE_NON_COPYABLE (ThreadPool)
};
} // namespace ovk
