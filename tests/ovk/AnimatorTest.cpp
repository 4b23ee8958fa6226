/*
 * Checks the life of animation steps: one step per component, called on every tick until it
 * returns false, is replaced or removed, or its component is deleted. Steps are added and removed
 * on the message thread, and the tests then wait for a number of further ticks, counted by a step
 * of the fixture's own. Work done within a single message-thread call cannot be interrupted by a
 * tick, and several tests build on that.
 */
#include "ovk/Animator.h"

#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** An animator and two components, made and destroyed on the message thread, plus a witness
    step that counts ticks, so that tests wait for ticks rather than for time. */
class AnimatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::runOnMessageThread ([this]
                                  {
            animator = ovk::Animator::getInstance();
            first = std::make_unique<juce::Component>();
            second = std::make_unique<juce::Component>();
            witness = std::make_unique<juce::Component>();
            // Returns true for good, so the count keeps rising while the steps under test come and
            // go.
            animator->addAnimation (witness.get(), [this] { ++ticks; return true; }); });
    }

    void TearDown() override
    {
        test::runOnMessageThread ([this]
                                  {
            // The components go before the animator, so their steps meet a deleted component while
            // the animator may still be alive.
            first.reset();
            second.reset();
            witness.reset();
            animator.reset(); });
    }

    void waitForTicks (int count)
    {
        // The target is relative to the present count, so a test can wait several times without a
        // reset.
        const auto target = ticks.load() + count;
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return ticks.load() >= target; }));
    }

    std::shared_ptr<ovk::Animator> animator;
    std::unique_ptr<juce::Component> first, second, witness;
    std::atomic<int> ticks { 0 };
};
} // namespace

TEST_F (AnimatorTest, StepRunsEveryTickUntilItReturnsFalse)
{
    std::atomic<int> calls { 0 };
    test::runOnMessageThread ([&]
                              { animator->addAnimation (first.get(), [&]
                                                        { return ++calls < 3; }); });

    // The step returns true on calls 1 and 2 and false on call 3. The five further ticks below
    // would expose a fourth call.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return calls.load() >= 3; }));
    waitForTicks (5);
    EXPECT_EQ (calls.load(), 3);
}

TEST_F (AnimatorTest, SecondStepForAComponentReplacesTheFirst)
{
    std::atomic<int> replaced { 0 }, replacement { 0 };
    test::runOnMessageThread ([&]
                              {
        animator->addAnimation (first.get(), [&] { ++replaced; return true; });
        animator->addAnimation (first.get(), [&] { ++replacement; return true; }); });

    waitForTicks (3);
    EXPECT_EQ (replaced.load(), 0);
    // Two and not three: the wait can end inside the third tick, before this step has had its
    // turn.
    EXPECT_GE (replacement.load(), 2);
}

TEST_F (AnimatorTest, StepOfADeletedComponentIsDroppedUncalled)
{
    std::atomic<int> calls { 0 };
    test::runOnMessageThread ([&]
                              {
        animator->addAnimation (first.get(), [&] { ++calls; return true; });
        // Deleted in the same message-thread call that added the step, so no tick can come between
        // and the expected count is exactly zero.
        first.reset(); });

    waitForTicks (3);
    EXPECT_EQ (calls.load(), 0);
}

TEST_F (AnimatorTest, RemovedStepStopsRunning)
{
    std::atomic<int> calls { 0 };
    test::runOnMessageThread ([&]
                              { animator->addAnimation (first.get(), [&]
                                                        { ++calls; return true; }); });
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return calls.load() >= 1; }));

    int callsWhenRemoved = 0;
    test::runOnMessageThread ([&]
                              {
        animator->removeAnimation (first.get());
        // Read in the same call as the removal; read later on the test thread, it could not be
        // told apart from a step that ran once more.
        callsWhenRemoved = calls.load(); });

    waitForTicks (3);
    EXPECT_EQ (calls.load(), callsWhenRemoved);
}

TEST_F (AnimatorTest, RemovingWithinAComponentKeepsStepsOutsideIt)
{
    // The witness step lies outside and keeps ticking; the steps of first and its child stop.
    std::atomic<int> inside { 0 };
    test::runOnMessageThread ([&]
                              {
        // Makes second a child of first, which puts its step inside the range removed below.
        first->addChildComponent (*second);
        animator->addAnimation (first.get(), [&] { ++inside; return true; });
        animator->addAnimation (second.get(), [&] { ++inside; return true; });
        animator->removeAnimationsWithin (*first); });

    waitForTicks (3);
    EXPECT_EQ (inside.load(), 0);
}

TEST_F (AnimatorTest, StepsMayAddAndRemoveAnimationsWhileTheyRun)
{
    std::atomic<int> selfRemovingCalls { 0 }, addedCalls { 0 };
    test::runOnMessageThread ([&]
                              { animator->addAnimation (first.get(), [&]
                                                        {
            // The step changes the set of animations from within its own call. It adds one for
            // second and removes itself, and the removal must win although it returns true.
            ++selfRemovingCalls;
            animator->addAnimation (second.get(), [&] { ++addedCalls; return true; });
            animator->removeAnimation (first.get());
            return true; }); });

    waitForTicks (4);
    EXPECT_EQ (selfRemovingCalls.load(), 1);
    EXPECT_GE (addedCalls.load(), 2);
}

TEST (Animator, LastHolderReleasingEndsTheSharedInstance)
{
    test::runOnMessageThread ([]
                              {
        // A weak pointer watches the instance without keeping it alive, so it expires once the
        // last shared holder is gone.
        std::weak_ptr<ovk::Animator> released;
        {
            const auto held = ovk::Animator::getInstance();
            EXPECT_EQ (ovk::Animator::getInstance(), held);
            released = held;
        }

        EXPECT_TRUE (released.expired());
        // After the old instance has ended, asking again must create a new one.
        EXPECT_NE (ovk::Animator::getInstance(), nullptr); });
}
