#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The library browser's own colours, beside the house colours of OVColours. */
struct OVBrowserColours
{
    static inline const juce::Colour listBackground { 0xFF212227 };
    static inline const juce::Colour selectedRow { 0xFF1C1D21 };
    static inline const juce::Colour muteOn { 0xFF58554B };
    static inline const juce::Colour muteText { 0xFFE5CB7F };

    /** A lane's fill while it is the active track or a drop would land on it, by track. */
    static inline const std::array<juce::Colour, 6> lane { juce::Colour (0xFF86485C), juce::Colour (0xFF7C3F65), juce::Colour (0xFF6B477A), juce::Colour (0xFF564E85), juce::Colour (0xFF445B81), juce::Colour (0xFF436F65) };

    /** A lane's left stripe, the track's own colour. */
    static inline const std::array<juce::Colour, 6> stripe { juce::Colour (0xFFF6698A), juce::Colour (0xFFDD549E), juce::Colour (0xFFB563CE), juce::Colour (0xFF8A73E5), juce::Colour (0xFF5E91DE), juce::Colour (0xFF60C09D) };

    /** The alpha of a drag image's fill and of its label. */
    static constexpr juce::uint8 dragFillAlpha = 0x33;
    static constexpr juce::uint8 dragTextAlpha = 0x80;
};
