#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace ovk
{
/** Collects files under the paths they are to have in an archive, then writes them as one ZIP
    archive to a stream, reading each file in pieces: no file is ever held whole. Used by one
    thread at a time. */
class ZipWriter
{
public:
    struct Entry
    {
        std::function<std::unique_ptr<juce::InputStream>()> streamOpener;
        int compressionLevel = 0;
        juce::String storedPathName;
        int64_t fileTimeMs = 0;
    };

    /** The file is opened only when the archive is written; it need not exist yet. Level 0
        stores the content uncompressed. */
    void addFile (const juce::File& file, int compressionLevel, const juce::String& storedPathName);

    /** Writes every entry in the order added, then forgets them. False when there is nothing
        to write, a file cannot be read or the stream refuses a write; what was written before
        the failure stays in the stream, and the entries stay in the writer. */
    bool writeToStream (juce::OutputStream& out);

private:
    std::vector<Entry> entries;
};
} // namespace ovk
