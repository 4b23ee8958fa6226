/*
 * Exercises a listener list that delivers at once on the message thread and queues calls made on
 * other threads for replay there. Queued calls carry copies of their arguments, reach the
 * listeners registered at replay time and vanish with the list. To fix the order of queuing and
 * replay, several tests occupy the message thread with a callAsync that waits on an event, queue
 * their calls from a worker and then signal. Threads marked by an AudioThreadScope get a bounded
 * queue that must not allocate.
 */
#include "ovk/ListenerList.h"
#include "support/AllocationCounter.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// The callbacks take an int by value and a range and a string by reference, so the tests can see
// whether a queued call really copied what it was given.
struct Listener
{
    virtual ~Listener() = default;
    virtual void valueChanged (int) {}
    virtual void rangeChanged (const juce::Range<int>&) {}
    virtual void textChanged (const juce::String&) {}
};

// Keeps what it receives for later comparison; onValue lets a test act from inside a delivery, for
// example to change the list being walked.
struct Recorder : Listener
{
    void valueChanged (int v) override
    {
        // Stored before the hook runs, so the value is on record even when the hook removes this
        // listener or destroys the list.
        values.push_back (v);
        if (onValue)
            onValue();
    }
    void rangeChanged (const juce::Range<int>& r) override { ranges.push_back (r); }
    void textChanged (const juce::String& s) override { texts.add (s); }

    std::vector<int> values;
    std::vector<juce::Range<int>> ranges;
    juce::StringArray texts;
    std::function<void()> onValue;
};

using List = ovk::ListenerList<Listener>;

// Returns only when fn has finished, so every call made in it has been issued before the test goes
// on.
void fromWorker (const std::function<void()>& fn)
{
    std::thread worker (fn);
    worker.join();
}
} // namespace

TEST (ListenerList, DeliversAtOnceOnTheMessageThreadInRegistrationOrder)
{
    test::runOnMessageThread ([]
    {
        List list;
        std::vector<int> order;
        Recorder a, b, c;
        a.onValue = [&] { order.push_back (1); };
        b.onValue = [&] { order.push_back (2); };
        c.onValue = [&] { order.push_back (3); };
        list.add (&a);
        list.add (&b);
        list.add (&c);

        list.call (&Listener::valueChanged, 7);

        EXPECT_EQ (order, (std::vector<int> { 1, 2, 3 }));
        EXPECT_EQ (a.values, std::vector<int> { 7 });
    });
}

TEST (ListenerList, AddIgnoresNullAndDuplicates)
{
    test::runOnMessageThread ([]
    {
        List list;
        Recorder a;
        list.add (nullptr);
        list.add (&a);
        list.add (&a);
        EXPECT_EQ (list.size(), 1);

        list.call (&Listener::valueChanged, 1);
        EXPECT_EQ (a.values.size(), 1u);

        // One remove must undo both adds; a second entry left behind would receive the 2 and raise
        // the count.
        list.remove (&a);
        list.call (&Listener::valueChanged, 2);
        EXPECT_EQ (a.values.size(), 1u);
    });
}

TEST (ListenerList, RemovalsAndAdditionsDuringAPass)
{
    test::runOnMessageThread ([]
    {
        List list;
        Recorder a, b, c, late;

        // a removes b (not reached yet) and itself, and adds a newcomer.
        a.onValue = [&]
        {
            list.remove (&b);
            list.remove (&a);
            list.add (&late);
        };
        list.add (&a);
        list.add (&b);
        list.add (&c);

        // The pass reaches a and c only. Afterwards the list holds c and late, so the value 6
        // gives c its second value and late its first.
        list.call (&Listener::valueChanged, 5);

        EXPECT_EQ (a.values.size(), 1u);
        EXPECT_TRUE (b.values.empty());
        EXPECT_EQ (c.values.size(), 1u) << "a listener after the removed ones must not be skipped";
        EXPECT_TRUE (late.values.empty()) << "a listener added during a pass is not called in it";

        list.call (&Listener::valueChanged, 6);
        EXPECT_EQ (c.values.size(), 2u);
        EXPECT_EQ (late.values, std::vector<int> { 6 });
    });
}

TEST (ListenerList, OwnerDestroyedInsideAPassStopsTheDelivery)
{
    test::runOnMessageThread ([]
    {
        auto list = std::make_unique<List>();
        Recorder a, b;
        // Destroys the list while its own call is still on the stack; the call has to notice this
        // and return without going on to b.
        a.onValue = [&] { list.reset(); };
        list->add (&a);
        list->add (&b);

        list->call (&Listener::valueChanged, 1);

        EXPECT_EQ (a.values.size(), 1u);
        EXPECT_TRUE (b.values.empty());
    });
}

TEST (ListenerList, WorkerNotificationsArriveInOrderOnTheMessageThread)
{
    List list;
    Recorder r;
    std::vector<bool> onMessageThread;
    // Asks from inside the delivery, since that is the only place that shows which thread the
    // callback runs on.
    r.onValue = [&] { onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread()); };
    test::runOnMessageThread ([&] { list.add (&r); });

    fromWorker ([&]
    {
        list.call (&Listener::valueChanged, 1);
        list.call (&Listener::valueChanged, 2);
        list.call (&Listener::valueChanged, 3);
    });

    EXPECT_TRUE (test::waitUntil ([&] { return r.values.size() == 3; }));
    EXPECT_EQ (r.values, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (onMessageThread, (std::vector<bool> { true, true, true }));
    test::runOnMessageThread ([&] { list.remove (&r); });
}

TEST (ListenerList, QueuedCallsCarryCopiesOfTheirArguments)
{
    List list;
    Recorder r;
    test::runOnMessageThread ([&] { list.add (&r); });

    fromWorker ([&]
    {
        juce::Range<int> range { 1, 4 };
        juce::String text ("before");
        list.call (&Listener::rangeChanged, range);
        list.call (&Listener::textChanged, text);
        // The originals change after the calls and are destroyed when the lambda ends, so a replay
        // holding references could not be relied on to see 1 to 4 and "before".
        range = { 9, 10 };
        text = "after";
    });

    test::drainMessageQueue();
    test::runOnMessageThread ([&]
    {
        ASSERT_EQ (r.ranges.size(), 1u);
        EXPECT_EQ (r.ranges[0], juce::Range<int> (1, 4));
        EXPECT_EQ (r.texts, juce::StringArray ("before"));
        list.remove (&r);
    });
}

TEST (ListenerList, CallbackFormReadsItsOwnerAtDeliveryTime)
{
    List list;
    Recorder r;
    int ownerValue = 1;
    test::runOnMessageThread ([&] { list.add (&r); });

    // Each wait on such an event has a limit of five seconds, so a test that goes wrong cannot
    // block the message thread for good.
    juce::WaitableEvent release;
    // Hold the message thread so that the owner changes before the replay.
    juce::MessageManager::callAsync ([&] { release.wait (5000); });
    // The lambda captures ownerValue by reference. It is queued while the value is 1 and runs once
    // it is 2, so the listener gets 2; the member-pointer form would have copied its argument.
    fromWorker ([&] { list.call ([&] (Listener& l) { l.valueChanged (ownerValue); }); });
    ownerValue = 2;
    // Must follow the assignment, because the message thread may replay the call as soon as its
    // wait ends.
    release.signal();

    test::drainMessageQueue();
    test::runOnMessageThread ([&]
    {
        EXPECT_EQ (r.values, std::vector<int> { 2 });
        list.remove (&r);
    });
}

TEST (ListenerList, ReplayReachesTheListenersRegisteredAtReplayTime)
{
    List list;
    Recorder gone, arrived;
    test::runOnMessageThread ([&] { list.add (&gone); });

    // The message thread changes the registrations after the call was queued, before its replay.
    juce::WaitableEvent queued;
    // Posted before the worker's call, so it occupies the message thread first and its changes
    // fall between queuing and replay.
    juce::MessageManager::callAsync ([&]
    {
        queued.wait (5000);
        list.remove (&gone);
        list.add (&arrived);
    });
    fromWorker ([&] { list.call (&Listener::valueChanged, 3); });
    queued.signal();

    test::drainMessageQueue();
    test::runOnMessageThread ([&]
    {
        EXPECT_TRUE (gone.values.empty());
        EXPECT_EQ (arrived.values, std::vector<int> { 3 });
        list.remove (&arrived);
    });
}

TEST (ListenerList, DestroyingTheOwnerDropsQueuedCalls)
{
    Recorder r;
    auto list = std::make_unique<List>();
    test::runOnMessageThread ([&] { list->add (&r); });

    juce::WaitableEvent queued;
    juce::MessageManager::callAsync ([&]
    {
        queued.wait (5000);
        // Destroyed on the message thread after the call was queued but before it could be
        // replayed. The wait also keeps the list alive while the worker uses it.
        list.reset();
    });
    fromWorker ([&] { list->call (&Listener::valueChanged, 1); });
    queued.signal();

    test::drainMessageQueue();
    EXPECT_TRUE (r.values.empty());
}

TEST (ListenerList, ManyThreadsQueueWithoutLosingCalls)
{
    List list;
    Recorder r;
    test::runOnMessageThread ([&] { list.add (&r); });

    // Gives 8 x 500 = 4000 calls, all of which must arrive.
    constexpr int threads = 8, callsPerThread = 500;
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t]
        {
            // Each value encodes its origin: call 7 of thread 3 sends 3 * 500 + 7 = 1507, and 1507
            // / 500 gives thread 3 again.
            for (int i = 0; i < callsPerThread; ++i)
                list.call (&Listener::valueChanged, t * callsPerThread + i);
        });

    for (auto& w : workers)
        w.join();

    EXPECT_TRUE (test::waitUntil ([&] { return r.values.size() == threads * callsPerThread; }));

    test::runOnMessageThread ([&]
    {
        // Each thread's calls keep their own order.
        std::vector<int> last (threads, -1);
        // Calls of different threads may mix freely, so each value is compared only with the last
        // one of its own thread. Starting from -1 lets thread 0's first value, 0, pass; a call
        // delivered twice would fail the strict comparison.
        for (auto v : r.values)
        {
            EXPECT_GT (v, last[(size_t) (v / callsPerThread)]);
            last[(size_t) (v / callsPerThread)] = v;
        }
        list.remove (&r);
    });
}

TEST (ListenerList, WorkerNotificationWithNoListenerIsHarmless)
{
    List list;
    fromWorker ([&] { list.call (&Listener::valueChanged, 1); });
    test::drainMessageQueue();
    SUCCEED();
}

TEST (ListenerList, AudioThreadCallsAllocateNothingAndKeepTheLatestWhenFull)
{
    List list;
    Recorder r;
    test::runOnMessageThread ([&]
                              { list.add (&r); });

    // The message thread is held until every call is queued.
    juce::WaitableEvent release;
    juce::MessageManager::callAsync ([&]
                                     { release.wait (5000); });
    // Starts at -1, so a worker that never got as far as storing its count cannot pass for one
    // that allocated nothing.
    int64_t allocations = -1;

    fromWorker ([&]
                {
        const ovk::AudioThreadScope audioThread;
        // Built before the counter starts, so that the string's own storage is not counted.
        const juce::String text ("late");
        test::AllocationCounter counter;

        for (int v = 1; v <= 100; ++v)
            list.call (&Listener::valueChanged, v);

        // By now all places hold valueChanged calls. With no textChanged among them to replace,
        // this one has nowhere to go.
        list.call (&Listener::textChanged, text);
        allocations = counter.count(); });

    release.signal();
    EXPECT_EQ (allocations, 0);

    // The queue fills with 1 to 32; each later value then takes the place of the last.
    std::vector<int> expected;
    // Yields 1 to 31. The last place first held 32, then 33 and so on up to 100, so exactly that
    // value is appended after the loop.
    for (int v = 1; v < ovk::FixedCallQueue::capacity; ++v)
        expected.push_back (v);
    expected.push_back (100);

    EXPECT_TRUE (test::waitUntil ([&]
                                  { return r.values.size() == expected.size(); }));
    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (r.values, expected);
        EXPECT_TRUE (r.texts.isEmpty()) << "a call that matches none in a full queue is dropped";
        list.remove (&r); });
}
