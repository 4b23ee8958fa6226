#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace test
{
/** Reads back what an archive's central directory says of each entry, and the entry's bytes
    for stored entries; enough to check what a writer produced. */
struct ZipEntryInfo
{
    juce::String name;
    int method = -1;
    uint32_t crc = 0;
    uint64_t compressedSize = 0, size = 0;
    int dosTime = 0, dosDate = 0, flags = 0;
    juce::MemoryBlock content; // filled for stored entries
};

/** Empty when the archive's end record or directory cannot be read. */
std::vector<ZipEntryInfo> readZip (const juce::MemoryBlock& archive);
} // namespace test
