/*
 * Checks that the bundled HTML pages are written to disk, open as local files and link to nothing
 * outside their own folder. One test prepares the pages and follows their links; the other damages
 * a written page, then blocks the folder, to see how prepare recovers or gives up.
 */
#include "OVLocalPages.h"
#include "OVResources.h"

#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
using Page = OVLocalPages::Page;

// Listed by hand, so a new page is checked only after it is added here.
const Page allPages[] = { Page::help, Page::videos, Page::website, Page::forum, Page::newsletter, Page::packs };

/** The values of every href and src attribute of an HTML text. */
juce::StringArray linksIn (const juce::String& html)
{
    juce::StringArray links;

    for (const auto* attribute : { "href=\"", "src=\"" })
    {
        // The next search starts one character after the last match; indexOf returns -1 when none
        // is left, which ends the loop.
        for (auto from = html.indexOf (attribute); from >= 0; from = html.indexOf (from + 1, attribute))
        {
            const auto start = from + (int) std::strlen (attribute);
            // Takes the text up to the closing quote. Without one, the end is -1 and JUCE returns
            // an empty string, which then fails the file check.
            links.add (html.substring (start, html.indexOfChar (start, '"')));
        }
    }

    return links;
}
} // namespace

TEST (LocalPages, EveryPageAndEveryLinkInItIsALocalFileOfOurs)
{
    test::runOnMessageThread ([]
                              {
        for (const auto page : allPages)
        {
            const auto url = OVLocalPages::prepare (page);
            ASSERT_TRUE (url.isLocalFile()) << url.toString (false);

            const auto file = url.getLocalFile();
            EXPECT_EQ (file, OVLocalPages::getFile (page));
            ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

            const auto html = file.loadFileAsString();
            EXPECT_TRUE (html.contains ("<title>Driftwave")) << file.getFileName();
            EXPECT_FALSE (html.containsIgnoreCase ("http:") || html.containsIgnoreCase ("https:")) << file.getFileName() << " links away";

            for (const auto& link : linksIn (html))
            {
                // A colon would mean a scheme or drive, a leading slash an absolute path, and two
                // dots a way out of the folder. Anchors such as "#top" fail the next check as
                // well, since the whole link is taken as a file name.
                EXPECT_FALSE (link.containsChar (':') || link.startsWithChar ('/') || link.contains ("..")) << link;
                EXPECT_TRUE (file.getSiblingFile (link).existsAsFile()) << file.getFileName() << " links to " << link;
            }
        } });
}

TEST (LocalPages, APageChangedOnDiskIsWrittenAgainAndAnUnwritableFolderOpensNothing)
{
    test::runOnMessageThread ([]
                              {
        const auto file = OVLocalPages::getFile (Page::forum);
        ASSERT_TRUE (OVLocalPages::prepare (Page::forum).isLocalFile());

        ASSERT_TRUE (file.replaceWithText ("stale"));
        // The file exists but its content is wrong, so prepare has to look at more than existence.
        EXPECT_TRUE (OVLocalPages::prepare (Page::forum).isLocalFile());

        int size = 0;
        const auto* data = OVResources::getNamedResource ("forum_html", size);
        ASSERT_NE (data, nullptr);
        juce::MemoryBlock written;
        // Compares raw bytes, so a changed line ending or encoding counts as a difference too.
        ASSERT_TRUE (file.loadFileAsData (written));
        EXPECT_TRUE (written.matches (data, (size_t) size));

        // A plain file where the folder belongs: the page cannot be written, so nothing opens.
        const auto folder = file.getParentDirectory();
        // This removes the other written pages as well, so a test that needs one must call prepare
        // itself.
        ASSERT_TRUE (folder.deleteRecursively());
        ASSERT_TRUE (folder.replaceWithText ("not a folder"));
        EXPECT_TRUE (OVLocalPages::prepare (Page::forum).isEmpty());
        // Clears the blocking file so that the folder can be created again by later calls.
        EXPECT_TRUE (folder.deleteFile()); });
}
