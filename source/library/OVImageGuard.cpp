/*
 * Picks a decoder by the data's leading bytes, but runs it only after a small parser has read the
 * declared size from the header and fits() has accepted it. The parsers check lengths before
 * reading and return a zero size when they find none, which fits() refuses. The file overload
 * limits the file size, then passes the bytes to the memory overload.
 */
#include "OVImageGuard.h"

#include <cstring>

namespace
{
using Bytes = const uint8_t*;

struct Declared
{
    int width = 0, height = 0;
};

int bigEndian16 (Bytes d) { return (d[0] << 8) | d[1]; }
int littleEndian16 (Bytes d) { return d[0] | (d[1] << 8); }

// The image header, which libpng requires as the first chunk.
Declared pngSize (Bytes d, size_t n)
{
    // The signature, chunk length and type take 16 bytes, width and height four each, hence 24.
    if (n < 24 || std::memcmp (d + 12, "IHDR", 4) != 0)
        return {};

    // A non-zero top byte means at least 16777216 pixels, so it is reported as the largest int
    // instead of being shifted into the sign bit.
    const auto side = [] (Bytes p)
    { return p[0] != 0 ? std::numeric_limits<int>::max() : (p[1] << 16) | (p[2] << 8) | p[3]; };

    return { side (d + 16), side (d + 20) };
}

// The first frame header (SOF0 to SOF15 but DHT, JPG and DAC); a scan before it means no size.
Declared jpegSize (Bytes d, size_t n)
{
    size_t p = 2;

    while (p + 4 <= n && d[p] == 0xff)
    {
        const auto marker = d[p + 1];

        // Extra 0xff bytes may pad a marker, so only one byte is skipped.
        if (marker == 0xff)
        {
            ++p;
            continue;
        }

        // These markers carry no length field.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
        {
            p += 2;
            continue;
        }

        if (marker == 0xd9 || marker == 0xda)
            return {};

        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            return p + 9 <= n ? Declared { bigEndian16 (d + p + 7), bigEndian16 (d + p + 5) } : Declared {};

        // The stored length counts its own two bytes but not the marker: 00 10 moves on by 18.
        p += 2 + (size_t) bigEndian16 (d + p + 2);
    }

    return {};
}

// The decoder sizes its picture by the first image descriptor, found as it finds it: past the
// screen's palette, skipping extensions block by block and any other byte.
Declared gifSize (Bytes d, size_t n)
{
    if (n < 13 || littleEndian16 (d + 6) <= 0 || littleEndian16 (d + 8) <= 0)
        return {};

    size_t p = 13;

    // The palette holds three bytes per colour; a size field of 7 means 256 colours, 768 bytes.
    if ((d[10] & 0x80) != 0)
        p += (size_t) 3 << ((d[10] & 7) + 1);

    while (p < n && d[p] != ';')
    {
        if (d[p] == ',')
            return p + 9 < n ? Declared { littleEndian16 (d + p + 5), littleEndian16 (d + p + 7) } : Declared {};

        if (d[p] == '!')
        {
            // Past the "!" and the label, each block is skipped by its length byte until a zero,
            // which the step below passes.
            p += 2;

            while (p < n && d[p] != 0)
                p += (size_t) d[p] + 1;
        }

        ++p;
    }

    return {};
}

bool fits (const Declared& size)
{
    return size.width > 0 && size.height > 0 && size.width <= OVImageGuard::maxSide && size.height <= OVImageGuard::maxSide;
}
} // namespace

juce::Image OVImageGuard::decode (const void* data, size_t size)
{
    const auto* d = static_cast<Bytes> (data);

    if (d == nullptr)
        return {};

    // Reads the caller's memory without copying it.
    juce::MemoryInputStream in (data, size, false);
    constexpr uint8_t pngSignature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (size >= 8 && std::memcmp (d, pngSignature, 8) == 0)
        return fits (pngSize (d, size)) ? juce::PNGImageFormat().decodeImage (in) : juce::Image();

    if (size >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff)
        return fits (jpegSize (d, size)) ? juce::JPEGImageFormat().decodeImage (in) : juce::Image();

    if (size >= 6 && (std::memcmp (d, "GIF87a", 6) == 0 || std::memcmp (d, "GIF89a", 6) == 0))
        return fits (gifSize (d, size)) ? juce::GIFImageFormat().decodeImage (in) : juce::Image();

    return {};
}

juce::Image OVImageGuard::decode (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (file.getSize() > maxFileSize || ! file.loadFileAsData (bytes))
        return {};

    return decode (bytes.getData(), bytes.getSize());
}
