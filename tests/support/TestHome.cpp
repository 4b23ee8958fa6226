#include "OVDataFolders.h"
#include "OVProcessor.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
// The test processes share one home in which the factory content is never installed. Building
// the library there once, before any test, keeps its first run (an INIT written and a first-run
// preset reported missing) out of the tests themselves.
class SharedTestHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (getDataFolders().presetsFolder.getChildFile ("Factory/INIT.ovp").existsAsFile())
            return;

        test::MessageThreadOwned<OVProcessor> first;
        first->getManager().presetManager.keepFirstRun();
    }
};

[[maybe_unused]] auto* const sharedTestHome = ::testing::AddGlobalTestEnvironment (new SharedTestHome);
} // namespace
