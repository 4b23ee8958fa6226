#include "TemporaryFolder.h"

namespace test
{
TemporaryFolder::TemporaryFolder()
    // Unique across the test processes that ctest runs side by side.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("driftwave-test-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}
} // namespace test
