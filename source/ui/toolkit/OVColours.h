/*
 * Keeps the editor's palette as compile-time-named constants with no logic of its own. The members
 * are inline statics, so the header can be included from many source files while each colour has a
 * single definition. Drawing code reads them directly.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The house colours. Widgets and panels take their colours from here, so that one table holds
    the look of the whole editor. */
struct OVColours
{
    // Values are 0xAARRGGBB with alpha first, so a fully opaque colour must start with FF.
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
    static inline const juce::Colour deep { 0xFF212227 };
    static inline const juce::Colour menu { 0xFF1C1D21 };
    static inline const juce::Colour placeholderOutline { 0xFF525362 };
    static inline const juce::Colour learnTarget { 0xFF00FF94 };
    static inline const juce::Colour learnShade { 0x33000000 };

    // The tracks' own colours are OVTrackColours.
    static inline const juce::Colour allTracksOn { 0xFF7E2F49 };
    static inline const juce::Colour muteOn { 0xFF58554B };
    static inline const juce::Colour muteText { 0xFFE5CB7F };
    static inline const juce::Colour meterBar { 0xFFFFFFFF };
    static inline const juce::Colour meterClip { 0xFFFB0340 };
    // An alpha on its own, to be combined with a colour: 0x99 is 153 of 255, or 60 percent.
    static constexpr juce::uint8 dropHighlightAlpha = 0x99;
    static inline const juce::Colour waveform { 0xFF494D59 };
    // The editorBackground colour at about half opacity, so what lies beneath fades towards the
    // background.
    static inline const juce::Colour outsideRange { 0x80222222 };
    // The accent at 0x66, or 40 percent opacity; change it together with accent.
    static inline const juce::Colour dropSlice { 0x66E33161 };
};
