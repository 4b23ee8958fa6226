/*
 * Makes tiny image files in memory, and variants whose headers declare another size than their
 * pixels have. PNG and JPEG files come from JUCE's encoders, the GIF from a fixed byte array;
 * makeImageFileDeclaring then overwrites the size fields in place, so the file's length stays the
 * same.
 */
#include "ImageFixtures.h"

#include <cstring>

namespace test
{
namespace
{
    uint32_t crc32 (const uint8_t* data, size_t size)
    {
        uint32_t crc = 0xffffffff;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];

            // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the
            // polynomial is applied without a branch.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
        }

        return ~crc;
    }

    void putBigEndian (uint8_t* p, uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            p[i] = (uint8_t) (value >> (8 * (bytes - 1 - i)));
    }

    juce::Image picture()
    {
        juce::Image image (juce::Image::RGB, 4, 3, true);
        image.clear (image.getBounds(), juce::Colours::teal);
        return image;
    }

    // A 1 x 1 GIF: header, screen with a two-colour palette, one frame of one pixel.
    const uint8_t gif[] { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x21, 0xf9, 4, 0, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b };
    // 6 bytes of header, 7 of screen, 6 of palette and 8 of control extension come before the
    // frame's 0x2c.
    constexpr size_t gifFrameOffset = 27;
} // namespace

juce::MemoryBlock makeImageFile (ImageFormat format)
{
    if (format == ImageFormat::gif)
        return { gif, sizeof (gif) };

    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    (format == ImageFormat::png ? static_cast<juce::ImageFileFormat&> (png) : jpeg).writeImageToStream (picture(), out);
    return out.getMemoryBlock();
}

juce::MemoryBlock makeImageFileDeclaring (ImageFormat format, uint32_t width, uint32_t height)
{
    auto bytes = makeImageFile (format);
    auto* d = static_cast<uint8_t*> (bytes.getData());

    if (format == ImageFormat::png)
    {
        // The header chunk's size fields, then its checksum, which the decoder verifies.
        putBigEndian (d + 16, width, 4);
        putBigEndian (d + 20, height, 4);
        // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12, so it has
        // to come after both sizes are written.
        putBigEndian (d + 29, crc32 (d + 12, 17), 4);
    }
    else if (format == ImageFormat::jpeg)
    {
        // Looks for the baseline frame marker after the two opening bytes; the bound keeps the
        // last byte written, i + 8, inside the file.
        for (size_t i = 2; i + 9 <= bytes.getSize(); ++i)
        {
            if (d[i] == 0xff && d[i + 1] == 0xc0)
            {
                // JPEG puts height before width, in 16 bits each, so higher bits are dropped.
                putBigEndian (d + i + 5, height, 2);
                putBigEndian (d + i + 7, width, 2);
                break;
            }
        }
    }
    else
    {
        // GIF sizes are little-endian: a width of 300 is stored as 44, 1. The screen size stays 1
        // x 1.
        d[gifFrameOffset + 5] = (uint8_t) width;
        d[gifFrameOffset + 6] = (uint8_t) (width >> 8);
        d[gifFrameOffset + 7] = (uint8_t) height;
        d[gifFrameOffset + 8] = (uint8_t) (height >> 8);
    }

    return bytes;
}
} // namespace test
