#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The browser's drag pictures and its shortened names. */
struct OVDragImage
{
    /** The alpha of a list row's drag picture and of every label. */
    static constexpr juce::uint8 fillAlpha = 0x33;
    static constexpr juce::uint8 textAlpha = 0x80;

    /** name, or its first keep characters followed by ".." once it is two or more longer. */
    static juce::String shorten (const juce::String& name, int keep);

    /** A translucent band per label, each bandHeight high, labels left-aligned from textX with
        2 x bandHeight kept free on the right. */
    static juce::Image make (int width, const juce::StringArray& labels, float bandHeight, float fontScale, juce::uint8 fillAlpha);
};
