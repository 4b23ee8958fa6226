#pragma once

#include <juce_graphics/juce_graphics.h>

/** The four embedded faces of the user interface, parsed once per process and only read after.

    The faces are Manrope weights standing in the roles the drawing code names: heavy (ExtraBold),
    extra-bold (Bold, the house face), regular (Regular) and book (Light). The record is built on
    first use from any thread and released when JUCE shuts down, together with the glyph caches
    of its typefaces.
*/
class OVFonts
{
public:
    static const OVFonts& getInstance();

    static juce::Font getHeavy (float height, float extraKerning);
    static juce::Font getExtraBold (float height, float extraKerning);
    static juce::Font getRegular (float height, float extraKerning);

    const juce::Font heavy;
    const juce::Font extraBold;
    const juce::Font regular;
    const juce::Font book;

private:
    struct Holder;

    OVFonts();

    JUCE_DECLARE_NON_COPYABLE (OVFonts)
};
