#pragma once

#include <juce_core/juce_core.h>

/** The project's own pages, which the info panel's tiles and the library's "Browse More Packs"
    open in the default browser: short HTML pages of the resource table, written into the
    application-data folder when they are opened, so that no link leaves for an address the
    project does not hold. Message thread only. */
class OVLocalPages
{
public:
    enum class Page : uint8_t
    {
        help,
        videos,
        website,
        forum,
        newsletter,
        packs
    };

    /** Where the page lives once written; empty when the system names no application-data
        folder. */
    static juce::File getFile (Page page);

    /** Writes the page and the files it needs from the resource table where they are missing or
        differ, and gives its file:// address; an empty address when it could not be written. */
    static juce::URL prepare (Page page);
};
