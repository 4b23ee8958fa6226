/*
 * Checks on Linux how the data folder, the documents folder and the user name follow from the HOME
 * and USER environment variables. The fixture points HOME at a scratch folder before a test and
 * restores it afterwards, because the environment is shared by the whole test process. The user
 * name test does the same for USER by hand.
 */
#include "OVPlatform.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#if JUCE_LINUX

namespace
{
// Points HOME at a scratch folder so that nothing reads or writes the real home.
class PlatformFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied into a juce::String before the first setenv, which may invalidate the pointer
        // that getenv returned.
        if (const auto* home = std::getenv ("HOME"))
            savedHome = home;

        setHome (scratch.getFullPathName());
    }

    void TearDown() override
    {
        // A HOME that was unset is removed again; setting it to an empty string would leave a
        // different state behind.
        if (savedHome)
            setenv ("HOME", savedHome->toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }

    static void setHome (const juce::String& path) { setenv ("HOME", path.toRawUTF8(), 1); }

    // Has to stay above scratch, which is initialised from it.
    const test::TemporaryFolder home;
    const juce::File& scratch = home.get();
    std::optional<juce::String> savedHome;
};
} // namespace

TEST_F (PlatformFolders, FollowTheHomeFolder)
{
    EXPECT_EQ (OVPlatform::getApplicationDataFolder(), scratch.getChildFile (".config"));
    EXPECT_EQ (OVPlatform::getDocumentsFolder(), scratch.getChildFile ("Documents"));
}

TEST_F (PlatformFolders, DocumentsFolderFromTheUserDirectoriesFile)
{
    ASSERT_TRUE (scratch.getChildFile ("Papers").createDirectory());
    ASSERT_TRUE (scratch.getChildFile (".config/user-dirs.dirs").create());
    // The file holds a literal $HOME, so the test passes only if the reader expands it against the
    // scratch folder.
    ASSERT_TRUE (scratch.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"));

    EXPECT_EQ (OVPlatform::getDocumentsFolder(), scratch.getChildFile ("Papers"));
}

TEST_F (PlatformFolders, UnusableHomeNamesNoFolder)
{
    // An empty, a relative and a root HOME count as no home, so both getters return a default File
    // and not a path built on them.
    for (const auto* home : { "", "relative/home", "/" })
    {
        SCOPED_TRACE (home);
        setHome (home);
        EXPECT_EQ (OVPlatform::getApplicationDataFolder(), juce::File());
        EXPECT_EQ (OVPlatform::getDocumentsFolder(), juce::File());
    }
}

TEST (PlatformUserName, IsTheAccountNameCutTo255Characters)
{
    const auto* saved = std::getenv ("USER");
    const std::optional<juce::String> savedUser = saved != nullptr ? std::optional<juce::String> (saved) : std::nullopt;

    setenv ("USER", "ann", 1);
    EXPECT_EQ (OVPlatform::getUserName(), "ann");

    setenv ("USER", juce::String::repeatedString ("n", 300).toRawUTF8(), 1);
    EXPECT_EQ (OVPlatform::getUserName(), juce::String::repeatedString ("n", 255));

    if (savedUser)
        setenv ("USER", savedUser->toRawUTF8(), 1);
    else
        unsetenv ("USER");
}

#endif
