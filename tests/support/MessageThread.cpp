/*
 * Hands work from the test thread to JUCE's message thread and waits for its outcome.
 * runOnMessageThread is the blocking hop, and waitUntil repeats it for each poll, so predicates
 * may read GUI state. drainMessageQueue and blockPool block the calling thread itself, so the
 * message loop and the pool must be running on others.
 */
#include "MessageThread.h"

#include <atomic>

namespace test
{
void runOnMessageThread (const std::function<void()>& fn)
{
    auto* mm = juce::MessageManager::getInstance();

    if (mm->isThisTheMessageThread())
    {
        fn();
        return;
    }

    // This blocks until the lambda has run, so fn's address stays valid. The cast only fits the
    // void* parameter; the lambda puts const back.
    mm->callFunctionOnMessageThread ([] (void* f) -> void*
                                     {
                                         (*static_cast<const std::function<void()>*> (f))();
                                         return nullptr; },
                                     const_cast<std::function<void()>*> (&fn));
}

void drainMessageQueue()
{
    // Two rounds: a message handled in the first round may post one more.
    for (int round = 0; round < 2; ++round)
    {
        juce::WaitableEvent done;
        juce::MessageManager::callAsync ([&done]
                                         { done.signal(); });
        done.wait (10000);
    }
}

bool waitUntil (const std::function<bool()>& pred, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        bool holds = false;
        runOnMessageThread ([&]
                            { holds = pred(); });

        if (holds)
            return true;

        // Checked after the predicate, so a timeout of 0 still polls once.
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (2);
    }
}

bool blockPool (juce::ThreadPool& pool, const std::shared_ptr<juce::WaitableEvent>& release)
{
    // Shared with the jobs, which outlive this call.
    const auto waiting = std::make_shared<std::atomic<int>> (0);
    const auto threads = pool.getNumThreads();

    for (int i = 0; i < threads; ++i)
        pool.addJob ([waiting, release]
                     {
                         // Counted before blocking: while release is unsignalled a thread can hold
                         // only one of these jobs, so a full count means every thread is occupied.
                         ++*waiting;
                         release->wait (20000); });

    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (waiting->load() < threads)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}
} // namespace test
