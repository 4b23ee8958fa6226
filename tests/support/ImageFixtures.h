#pragma once

#include <juce_graphics/juce_graphics.h>

namespace test
{
/** A small picture file of each format, and the same file with its header declaring width x
    height pixels over the few pixels it holds, as a crafted file would. */
enum class ImageFormat
{
    png,
    jpeg,
    gif
};

juce::MemoryBlock makeImageFile (ImageFormat format);
juce::MemoryBlock makeImageFileDeclaring (ImageFormat format, uint32_t width, uint32_t height);
} // namespace test
