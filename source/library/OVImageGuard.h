#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes PNG, JPEG and GIF pictures from outside. JUCE's decoders allocate whatever size the
    header declares, so the size is read from the header first and a picture of more than maxSide
    pixels on a side is never decoded. Any thread. */
struct OVImageGuard
{
    static constexpr int maxSide = 4096;

    /** The most a picture file read whole may hold. */
    static constexpr int64_t maxFileSize = (int64_t) 64 << 20;

    /** The picture; invalid for another format, damaged data or a declared size beyond maxSide. */
    static juce::Image decode (const void* data, size_t size);

    /** Reads the file whole, when it holds at most maxFileSize bytes, and decodes it. */
    static juce::Image decode (const juce::File& file);
};
