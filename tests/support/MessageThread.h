#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** Tests run on their own thread while the main thread runs the JUCE message loop. */
namespace test
{
/** Runs fn on the message thread and returns when it has finished. */
void runOnMessageThread (const std::function<void()>& fn);

/** Returns once every message posted before the call (and those they post) has been handled. */
void drainMessageQueue();

/** An object made and destroyed on the message thread, as hosts do with processors and as
    every owner of a listener list must be destroyed. */
template <typename Type>
class MessageThreadOwned
{
public:
    template <typename... Args>
    explicit MessageThreadOwned (Args&&... args)
    {
        runOnMessageThread ([&]
                            { object = std::make_unique<Type> (std::forward<Args> (args)...); });
    }

    ~MessageThreadOwned()
    {
        runOnMessageThread ([this]
                            { object.reset(); });
    }

    Type& operator*() const noexcept { return *object; }
    Type* operator->() const noexcept { return object.get(); }

private:
    std::unique_ptr<Type> object;
};

/** Polls pred on the message thread until it holds or the timeout passes. */
bool waitUntil (const std::function<bool()>& pred, int timeoutMs = 5000);

/** Makes every thread of the pool wait for release, so that no job queued after the call
    starts before release is signalled; false when they were not all waiting within 20 s. The
    waiting jobs share release: a test may end while they still wake. */
bool blockPool (juce::ThreadPool& pool, const std::shared_ptr<juce::WaitableEvent>& release);
} // namespace test
