#include "OVLocalPages.h"

#include "OVConstants.h"
#include "OVResources.h"

#include <iterator>

namespace
{
const char* const styleSheet = "style.css";

// In the order of OVLocalPages::Page.
const char* const fileNames[] = { "help.html", "videos.html", "website.html", "forum.html", "newsletter.html", "packs.html" };
static_assert (std::size (fileNames) == (size_t) OVLocalPages::Page::packs + 1);

const char* fileNameOf (OVLocalPages::Page page) noexcept
{
    return fileNames[(size_t) page];
}

juce::File getPagesFolder()
{
    return OVConstants::appDataFolder == juce::File() ? juce::File() : OVConstants::appDataFolder.getChildFile ("Pages");
}

/** The resource table names help.html "help_html". */
bool writeFromResources (const juce::String& fileName)
{
    int size = 0;
    const auto* data = OVResources::getNamedResource (fileName.replaceCharacter ('.', '_').toRawUTF8(), size);
    const auto file = getPagesFolder().getChildFile (fileName);

    if (data == nullptr || size <= 0)
        return false;

    juce::MemoryBlock existing;

    if (file.existsAsFile() && file.loadFileAsData (existing) && existing.matches (data, (size_t) size))
        return true;

    // Written beside the page and moved over it, so a browser never reads half a page.
    return file.getParentDirectory().createDirectory() && file.replaceWithData (data, (size_t) size);
}
} // namespace

juce::File OVLocalPages::getFile (Page page)
{
    const auto folder = getPagesFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (fileNameOf (page));
}

juce::URL OVLocalPages::prepare (Page page)
{
    if (getPagesFolder() == juce::File())
        return {};

    // A page without its style sheet still reads; one that cannot be written does not open.
    writeFromResources (styleSheet);
    return writeFromResources (fileNameOf (page)) ? juce::URL (getFile (page)) : juce::URL();
}
