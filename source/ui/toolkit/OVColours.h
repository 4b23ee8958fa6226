#pragma once

#include <juce_graphics/juce_graphics.h>

/** The house colours. Widgets and panels take their colours from here, so that one table holds
    the look of the whole editor. */
struct OVColours
{
    static inline const juce::Colour editorBackground { 0xFF222222 };
    static inline const juce::Colour raised { 0xFF3F424E };
    static inline const juce::Colour panel { 0xFF2C2E37 };
    static inline const juce::Colour well { 0xFF252830 };
    static inline const juce::Colour toggledOn { 0xFF562A3C };
    static inline const juce::Colour accent { 0xFFE33161 };
    static inline const juce::Colour idleText { 0xFF9296AA };
    static inline const juce::Colour outline { 0xFF585B6A };
    static inline const juce::Colour disabledText { 0xFF3C3C3C };
    static inline const juce::Colour activeText { 0xFFFFFFFF };
    static inline const juce::Colour dropShadow { 0x40000000 };

    // Tracks 1 to 6; index 0 of these tables is track 1.
    static inline const juce::Colour tracks[6] { juce::Colour (0xFFF6698A), juce::Colour (0xFFDD549E), juce::Colour (0xFFB563CE),
                                                 juce::Colour (0xFF8A73E5), juce::Colour (0xFF5E91DE), juce::Colour (0xFF60C09D) };
    static inline const juce::Colour darkTracks[6] { juce::Colour (0xFF86485C), juce::Colour (0xFF7C3F65), juce::Colour (0xFF6B477A),
                                                     juce::Colour (0xFF564E85), juce::Colour (0xFF445B81), juce::Colour (0xFF436F65) };
    static inline const juce::Colour allTracks { 0xFFE33161 };
    static inline const juce::Colour allTracksOn { 0xFF7E2F49 };
    static inline const juce::Colour muteOn { 0xFF58554B };
    static inline const juce::Colour muteText { 0xFFE5CB7F };
    static inline const juce::Colour meterBar { 0xFFFFFFFF };
    static inline const juce::Colour meterClip { 0xFFFB0340 };
    static constexpr juce::uint8 dropHighlightAlpha = 0x99;
    static inline const juce::Colour dimTracks[6] { juce::Colour (0xFF5F3D4C), juce::Colour (0xFF593852), juce::Colour (0xFF4F3B5D),
                                                    juce::Colour (0xFF443F63), juce::Colour (0xFF384661), juce::Colour (0xFF395251) };
    static inline const juce::Colour waveform { 0xFF494D59 };
    static inline const juce::Colour outsideRange { 0x80222222 };
    static inline const juce::Colour dropSlice { 0x66E33161 };
};
