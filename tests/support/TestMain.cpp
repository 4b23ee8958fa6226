#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

#if DRIFTWAVE_TESTS_PREPARE_X_DISPLAY
    #include "XDisplay.h"
#endif

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

#if DRIFTWAVE_TESTS_PREPARE_X_DISPLAY
    // Before JUCE reads the display's atoms; the programs some tests start share the display.
    test::prepareXDisplay();
#endif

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
