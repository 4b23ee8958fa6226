#include "FixedCallQueue.h"

namespace ovk
{
namespace
{
    thread_local bool onAudioThread = false;
} // namespace

AudioThreadScope::AudioThreadScope() noexcept
    : outer (onAudioThread)
{
    onAudioThread = true;
}

AudioThreadScope::~AudioThreadScope()
{
    onAudioThread = outer;
}

bool AudioThreadScope::isActive() noexcept
{
    return onAudioThread;
}

/** Looks for queued calls on the message thread, and has each queue that holds some replay them. */
class FixedCallQueue::Collector : private juce::Timer
{
public:
    Collector() { startTimer (10); }
    ~Collector() override { stopTimer(); }

    void add (FixedCallQueue& queue)
    {
        const juce::ScopedLock sl (lock);
        queues.add (&queue);
    }

    void remove (FixedCallQueue& queue)
    {
        const juce::ScopedLock sl (lock);
        queues.removeFirstMatchingValue (&queue);
    }

private:
    void timerCallback() override
    {
        const juce::ScopedLock sl (lock);

        for (auto* queue : queues)
            if (queue->pending)
                queue->triggerAsyncUpdate();
    }

    juce::Array<FixedCallQueue*> queues;
    juce::CriticalSection lock;
};

FixedCallQueue::FixedCallQueue()
{
    collector->add (*this);
}

FixedCallQueue::~FixedCallQueue()
{
    collector->remove (*this);
    cancelPendingUpdate();

    for (int i = 0; i < numFilled; ++i)
        destroy ((*filling)[(size_t) i]);

    // A listener destroyed the queue in the middle of a replay: the rest of that replay goes too.
    if (replaying != nullptr)
        for (int i = replayNext; i < replayEnd; ++i)
            destroy ((*replaying)[(size_t) i]);

    if (destroyedInReplay != nullptr)
        *destroyedInReplay = true;
}

FixedCallQueue::Slot* FixedCallQueue::slotFor (const Key& key) noexcept
{
    if (numFilled < capacity)
        return &(*filling)[(size_t) numFilled++];

    for (int i = numFilled; --i >= 0;)
    {
        auto& slot = (*filling)[(size_t) i];

        if (slot.key == key)
        {
            destroy (slot);
            return &slot;
        }
    }

    return nullptr;
}

void FixedCallQueue::destroy (Slot& slot) noexcept
{
    slot.destroy (slot.storage);
    slot.invoke = nullptr;
    slot.destroy = nullptr;
}

void FixedCallQueue::handleAsyncUpdate()
{
    // The buffers trade places, so that the audio thread fills one while this one is replayed.
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        replaying = filling;
        replayEnd = numFilled;
        filling = filling == &buffers[0] ? &buffers[1] : &buffers[0];
        numFilled = 0;
        pending = false;
    }

    bool destroyed = false;
    destroyedInReplay = &destroyed;

    for (replayNext = 0; replayNext < replayEnd;)
    {
        auto& slot = (*replaying)[(size_t) replayNext];
        slot.invoke (slot.storage);

        if (destroyed)
            return;

        destroy (slot);
        ++replayNext;
    }

    destroyedInReplay = nullptr;
    replaying = nullptr;
}
} // namespace ovk
