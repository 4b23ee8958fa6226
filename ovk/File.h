#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ovk
{
/** A sample or preset file as the model passes it around: the file and its file URL.
    Compare and test existence through `file`. */
struct File
{
    explicit File (const juce::File& fileToRefer);

    /** From a file chooser's result: a file URL and the local file it names. */
    explicit File (const juce::URL& fileUrl);

    /** A stream reading the file, or null for a missing, unreadable or directory path. */
    std::unique_ptr<juce::InputStream> createInputStream() const;

    juce::URL url;
    juce::File file;
};
} // namespace ovk
