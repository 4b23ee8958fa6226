#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The colours of tracks 1 to 6 and of all tracks together; index 0 is the "all" colour, so
    that a track number indexes them directly. */
struct OVTrackColours
{
    static juce::Colour of (int track) noexcept { return pick (normal, track); }
    static juce::Colour darkOf (int track) noexcept { return pick (dark, track); }
    static juce::Colour dimOf (int track) noexcept { return pick (dim, track); }

private:
    using Table = std::array<juce::uint32, 7>;

    static juce::Colour pick (const Table& table, int track) noexcept
    {
        return juce::Colour (table[(size_t) juce::jlimit (0, 6, track)]);
    }

    static constexpr Table normal { 0xFFE33161, 0xFFF6698A, 0xFFDD549E, 0xFFB563CE, 0xFF8A73E5, 0xFF5E91DE, 0xFF60C09D };
    static constexpr Table dark { 0xFFE33161, 0xFF86485C, 0xFF7C3F65, 0xFF6B477A, 0xFF564E85, 0xFF445B81, 0xFF436F65 };
    static constexpr Table dim { 0xFFE33161, 0xFF5F3D4C, 0xFF593852, 0xFF4F3B5D, 0xFF443F63, 0xFF384661, 0xFF395251 };
};
