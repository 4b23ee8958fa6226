#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The main thread becomes JUCE's message thread and runs its loop; the tests run beside it,
    // so that cross-thread deliveries happen as they do in a host.
    const juce::ScopedJuceInitialiser_GUI juceInit;
    auto* mm = juce::MessageManager::getInstance();

    int result = 1;
    std::thread runner ([&]
                        {
                            result = RUN_ALL_TESTS();
                            mm->stopDispatchLoop(); });

    mm->runDispatchLoop();
    runner.join();
    return result;
}
