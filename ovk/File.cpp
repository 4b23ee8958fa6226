#include "File.h"

namespace ovk
{
File::File (const juce::File& fileToRefer)
    : url (fileToRefer)
    , file (fileToRefer)
{
}

File::File (const juce::URL& fileUrl)
    : url (fileUrl)
    , file (fileUrl.getLocalFile())
{
}

std::unique_ptr<juce::InputStream> File::createInputStream() const
{
    // Some systems open a directory as a readable stream; it is never a file we can read.
    if (file.isDirectory())
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (stream->failedToOpen())
        return {};

    return stream;
}
} // namespace ovk
