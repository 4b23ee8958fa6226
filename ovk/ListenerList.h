#pragma once

#include "FixedCallQueue.h"

#include <juce_events/juce_events.h>

#include <cstring>

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace ovk
{
/** The notifier of every model class.

    On the message thread a notification reaches the listeners before call() returns, in
    registration order. From any other thread the notification is queued with copies of its
    arguments and replayed, in order, on the message thread; from an audio thread (see
    AudioThreadScope) it goes through a FixedCallQueue, which allocates nothing and keeps the
    latest call per method and leading arguments when it is full. Listeners must remove themselves
    before they are destroyed; queued calls never hold a listener pointer. Like any
    juce::AsyncUpdater, the list must be destroyed on the message thread.
*/
template <typename ListenerType>
class ListenerList : private juce::AsyncUpdater
{
public:
    ListenerList() = default;

    ~ListenerList() override
    {
        cancelPendingUpdate();

        for (auto* pass = activePasses; pass != nullptr; pass = pass->outer)
            pass->listDestroyed = true;

        if (replayDestroyed != nullptr)
            *replayDestroyed = true;
    }

    /** Ignores null and listeners that are already registered. Message thread only. */
    void add (ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    /** Safe inside a delivery pass: the removed listener is not called later in that pass,
        and no other listener is skipped or called twice. Message thread only. */
    void remove (ListenerType* listener)
    {
        const auto index = listeners.removeFirstMatchingValue (listener);

        if (index < 0)
            return;

        for (auto* pass = activePasses; pass != nullptr; pass = pass->outer)
        {
            if (index < pass->next)
                --pass->next;

            if (index < pass->end)
                --pass->end;
        }
    }

    int size() const noexcept { return listeners.size(); }

    /** Calls a listener method on every listener; the arguments are copied when queued. */
    template <typename... MethodArgs, typename... Args>
    void call (void (ListenerType::*method) (MethodArgs...), Args&&... args)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            deliver ([&] (ListenerType& l) { (l.*method) (args...); });
            return;
        }

        std::tuple<std::decay_t<MethodArgs>...> values (std::forward<Args> (args)...);
        const auto onAudioThread = AudioThreadScope::isActive();
        const auto key = onAudioThread ? keyOf (method, values) : FixedCallQueue::Key {};

        auto replay = [this, method, values = std::move (values)]
        {
            std::apply ([this, method] (const auto&... v)
                        { deliver ([&] (ListenerType& l)
                                   { (l.*method) (v...); }); },
                        values);
        };

        if (onAudioThread)
            audioThreadCalls.push (key, std::move (replay));
        else
            enqueue (std::move (replay));
    }

    /** Calls callback (ListenerType&) on every listener; the callable is copied when queued. */
    template <typename Callback>
    void call (Callback&& callback)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            deliver (callback);
            return;
        }

        auto replay = [this, fn = std::decay_t<Callback> (std::forward<Callback> (callback))]
        { deliver (fn); };

        // A callable has no key: a full queue drops it.
        if (AudioThreadScope::isActive())
            audioThreadCalls.push ({}, std::move (replay));
        else
            enqueue (std::move (replay));
    }

private:
    // The method and its leading whole-number arguments (a track, a unit): the last argument is
    // the value that a later call of the same key replaces.
    template <typename Method, typename... Values>
    static FixedCallQueue::Key keyOf (Method method, const std::tuple<Values...>& values) noexcept
    {
        static_assert (sizeof (method) <= sizeof (FixedCallQueue::Key::what));
        FixedCallQueue::Key key;
        std::memcpy (key.what.data(), &method, sizeof (method));

        if constexpr (sizeof...(Values) > 1)
            addLeading (key.which, values, std::make_index_sequence<sizeof...(Values) - 1>());

        return key;
    }

    template <typename Tuple, size_t... I>
    static void addLeading (int64_t& which, const Tuple& values, std::index_sequence<I...>) noexcept
    {
        ((which = (which << 16) ^ partOf (std::get<I> (values))), ...);
    }

    template <typename Value>
    static int64_t partOf (const Value& value) noexcept
    {
        if constexpr (std::is_integral_v<Value> || std::is_enum_v<Value>)
            return ((int64_t) value + 1) & 0xffff;
        else
            return 0;
    }

    // One delivery pass in progress; passes nest when a listener notifies again.
    struct Pass
    {
        int next = 0;
        int end = 0;
        bool listDestroyed = false;
        Pass* outer = nullptr;
    };

    // The pass is unlinked before it goes out of scope, unless a listener destroyed the list.
   #if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wdangling-pointer"
   #endif
    template <typename Fn>
    void deliver (const Fn& fn)
    {
        Pass pass { 0, listeners.size(), false, activePasses };
        activePasses = &pass;

        while (! pass.listDestroyed && pass.next < pass.end)
            fn (*listeners.getUnchecked (pass.next++));

        if (! pass.listDestroyed)
            activePasses = pass.outer;
    }
   #if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
    #pragma GCC diagnostic pop
   #endif

    void enqueue (std::function<void()>&& queuedCall)
    {
        {
            const juce::SpinLock::ScopedLockType lock (pendingLock);
            pendingCalls.push_back (std::move (queuedCall));
        }

        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        // The two vectors trade places so that both keep their storage from one replay to the next.
        auto calls = std::move (spareCalls);

        {
            const juce::SpinLock::ScopedLockType lock (pendingLock);
            std::swap (calls, pendingCalls);
        }

        bool destroyed = false;
        replayDestroyed = &destroyed;

        for (auto& queuedCall : calls)
        {
            queuedCall();

            if (destroyed)
                return;
        }

        replayDestroyed = nullptr;
        calls.clear();
        spareCalls = std::move (calls);
    }

    juce::Array<ListenerType*> listeners;
    std::vector<std::function<void()>> pendingCalls;
    juce::SpinLock pendingLock;

    std::vector<std::function<void()>> spareCalls;
    FixedCallQueue audioThreadCalls;
    Pass* activePasses = nullptr;
    bool* replayDestroyed = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ListenerList)
};
} // namespace ovk
