/*
 * Checks that ovk::File keeps a file and its URL in agreement, whichever of the two it is built
 * from. A path that does not exist is kept as it is; only createInputStream reports the problem,
 * by returning null, as it does for a directory.
 */
#include "ovk/File.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
class FileReference : public ::testing::Test
{
protected:
    // Declared before folder, which refers to the file inside it.
    const test::TemporaryFolder temporary;
    const juce::File& folder = temporary.get();
};
} // namespace

TEST_F (FileReference, ExistingFileOpensForReading)
{
    const auto target = folder.getChildFile ("loop.wav");
    ASSERT_TRUE (target.replaceWithText ("RIFF"));

    const ovk::File reference (target);
    EXPECT_EQ (reference.url.getLocalFile(), target);

    const auto stream = reference.createInputStream();
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->readEntireStreamAsString(), "RIFF");
}

TEST_F (FileReference, MissingFileKeepsItsPathButGivesNoStream)
{
    const auto target = folder.getChildFile ("gone.wav");
    const ovk::File reference (target);

    EXPECT_EQ (reference.file, target);
    EXPECT_TRUE (reference.url.isLocalFile());
    EXPECT_EQ (reference.url.getLocalFile(), target);
    EXPECT_EQ (reference.createInputStream(), nullptr);
}

TEST_F (FileReference, DirectoryGivesNoStream)
{
    EXPECT_EQ (ovk::File (folder).createInputStream(), nullptr);
}

TEST_F (FileReference, FromAChooserUrl)
{
    // A space is escaped in a URL, so comparing the file shows that the path is unescaped again on
    // the way back.
    const auto target = folder.getChildFile ("with space.wav");
    const ovk::File reference { juce::URL (target) };

    EXPECT_EQ (reference.file, target);
    EXPECT_EQ (reference.url, juce::URL (target));
}
