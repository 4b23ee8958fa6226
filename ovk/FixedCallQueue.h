#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace ovk
{
/** Marks the current thread as an audio thread while it lives; scopes nest. */
class AudioThreadScope
{
public:
    AudioThreadScope() noexcept;
    ~AudioThreadScope();

    static bool isActive() noexcept;

private:
    bool outer;

    JUCE_DECLARE_NON_COPYABLE (AudioThreadScope)
};

/** Calls made on an audio thread, replayed in order on the message thread. Every slot is made
    with the queue, so queuing allocates nothing; it posts no message either (posting one may
    allocate): a shared timer on the message thread collects the queued calls. When the queue is
    full, a call takes the place of the queued one with the same key, so that a stalled message
    thread still gets the latest of each; a call that matches none is dropped. Made and destroyed
    on the message thread. */
class FixedCallQueue : private juce::AsyncUpdater
{
public:
    static constexpr int capacity = 32;
    static constexpr size_t maxCallBytes = 48;

    /** Calls with equal keys stand for one another: what is called and on which item. */
    struct Key
    {
        std::array<unsigned char, 16> what {};
        int64_t which = 0;

        bool operator== (const Key& other) const noexcept { return what == other.what && which == other.which; }
    };

    FixedCallQueue();
    ~FixedCallQueue() override;

    template <typename Fn>
    void push (const Key& key, Fn&& fn) noexcept
    {
        using Stored = std::decay_t<Fn>;
        static_assert (sizeof (Stored) <= maxCallBytes, "a queued call must fit its slot");
        static_assert (alignof (Stored) <= alignof (std::max_align_t));
        static_assert (std::is_nothrow_move_constructible_v<Stored> || std::is_nothrow_copy_constructible_v<Stored>);

        const juce::SpinLock::ScopedLockType sl (lock);

        if (auto* slot = slotFor (key))
        {
            new (slot->storage) Stored (std::forward<Fn> (fn));
            slot->invoke = [] (void* call)
            { (*static_cast<Stored*> (call))(); };
            slot->destroy = [] (void* call)
            { static_cast<Stored*> (call)->~Stored(); };
            slot->key = key;
            pending = true;
        }
    }

private:
    class Collector;

    struct Slot
    {
        alignas (std::max_align_t) unsigned char storage[maxCallBytes];
        void (*invoke) (void*) = nullptr;
        void (*destroy) (void*) = nullptr;
        Key key;
    };

    using Buffer = std::array<Slot, capacity>;

    // Under the lock: a free slot, the emptied slot of a queued call with the same key, or null.
    Slot* slotFor (const Key& key) noexcept;
    void handleAsyncUpdate() override;
    static void destroy (Slot& slot) noexcept;

    std::array<Buffer, 2> buffers;
    Buffer* filling = &buffers[0];
    int numFilled = 0;
    std::atomic<bool> pending { false };
    juce::SpinLock lock;

    // The replay in progress, on the message thread.
    Buffer* replaying = nullptr;
    int replayNext = 0;
    int replayEnd = 0;
    bool* destroyedInReplay = nullptr;

    juce::SharedResourcePointer<Collector> collector;

    JUCE_DECLARE_NON_COPYABLE (FixedCallQueue)
};
} // namespace ovk
