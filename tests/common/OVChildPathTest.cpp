/*
 * Checks that a name resolves below its folder or to no file. JUCE's own getChildFile would take a
 * leading slash, or a tilde on POSIX systems, as the start of an absolute path.
 */
#include "OVChildPath.h"

#include <gtest/gtest.h>

TEST (ChildPath, NamesStayBelowTheirFolderWhateverTheyBeginWith)
{
    const juce::File folder ("/lib/root");

    const std::pair<const char*, const char*> cases[] = {
        { "kick.wav", "/lib/root/kick.wav" },
        { "~kick.wav", "/lib/root/~kick.wav" },
        { "~", "/lib/root/~" },
        { "~/x", "/lib/root/~/x" },
        { "Imported Samples/Trip/~kick.wav", "/lib/root/Imported Samples/Trip/~kick.wav" },
        { "/etc/passwd", "/lib/root/etc/passwd" },
        { "./a", "/lib/root/a" },
        { "a/../b", "/lib/root/b" },
        { "..", "" },
        { "../root2/x", "" },
        { "a/../../x", "" },
        { "", "" },
        { ".", "" },
    };

    // "../root2/x" leads to /lib/root2/x, which begins with the folder's text without being inside
    // it.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (OVChildPath::childOf (folder, name).getFullPathName(), expected) << name;

    EXPECT_EQ (OVChildPath::childOf (juce::File(), "kick.wav"), juce::File()) << "an empty folder has no children";
}
