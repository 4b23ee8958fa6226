/*
 * Walks a zip archive held in memory from its end: the end record gives the number of entries and
 * the offset of the central directory, whose records follow one another, and a stored entry's
 * bytes are then found through its local header. Numbers are put together byte by byte, so neither
 * alignment nor the host's byte order matters.
 */
#include "ZipReader.h"

namespace test
{
namespace
{
uint32_t u16 (const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8); }
uint32_t u32 (const uint8_t* p) { return u16 (p) | (u16 (p + 2) << 16); }
uint64_t u64 (const uint8_t* p) { return (uint64_t) u32 (p) | ((uint64_t) u32 (p + 4) << 32); }
} // namespace

std::vector<ZipEntryInfo> readZip (const juce::MemoryBlock& archive)
{
    const auto* data = static_cast<const uint8_t*> (archive.getData());
    const auto size = archive.getSize();

    if (size < 22)
        return {};

    // The end record takes 22 bytes and may have a comment behind it, so the search starts at the
    // last place where it fits and moves towards the front. The index is signed: without a record
    // it reaches -1, which ends the loop.
    auto end = (int64_t) size - 22;

    while (end >= 0 && u32 (data + end) != 0x06054b50)
        --end;

    if (end < 0)
        return {};

    const auto count = u16 (data + end + 10);
    auto p = (size_t) u32 (data + end + 16);
    std::vector<ZipEntryInfo> entries;

    for (uint32_t i = 0; i < count; ++i)
    {
        if (p + 46 > size || u32 (data + p) != 0x02014b50)
            return {};

        ZipEntryInfo e;
        e.flags = (int) u16 (data + p + 8);
        e.method = (int) u16 (data + p + 10);
        e.dosTime = (int) u16 (data + p + 12);
        e.dosDate = (int) u16 (data + p + 14);
        e.crc = u32 (data + p + 16);
        e.compressedSize = u32 (data + p + 20);
        e.size = u32 (data + p + 24);
        const auto nameLength = u16 (data + p + 28);
        const auto extraLength = u16 (data + p + 30);
        const auto commentLength = u16 (data + p + 32);
        uint64_t localHeader = u32 (data + p + 42);
        e.name = juce::String::fromUTF8 ((const char*) data + p + 46, (int) nameLength);

        // A ZIP64 field replaces the 32-bit values that overflowed, in this order.
        for (auto x = p + 46 + nameLength; x + 4 <= p + 46 + nameLength + extraLength;)
        {
            const auto id = u16 (data + x), length = u16 (data + x + 2);
            auto field = data + x + 4;

            if (id == 0x0001)
            {
                if (e.size == 0xffffffff) { e.size = u64 (field); field += 8; }
                if (e.compressedSize == 0xffffffff) { e.compressedSize = u64 (field); field += 8; }
                if (localHeader == 0xffffffff) { localHeader = u64 (field); }
            }

            x += 4 + length;
        }

        if (e.method == 0 && localHeader + 30 <= size && u32 (data + localHeader) == 0x04034b50)
        {
            // The local header has name and extra lengths of its own, which may differ from those
            // in the directory, so the start of the data is worked out from these.
            const auto start = localHeader + 30 + u16 (data + localHeader + 26) + u16 (data + localHeader + 28);

            if (start + e.size <= size)
                e.content.append (data + start, (size_t) e.size);
        }

        entries.push_back (std::move (e));
        p += 46 + nameLength + extraLength + commentLength;
    }

    return entries;
}
} // namespace test
