/*
 * Builds the typefaces from embedded data and hands out sized copies. The getters go through
 * getInstance, which creates the holder when needed, and then through withSize, so callers never
 * alter the shared faces.
 */
#include "OVFonts.h"

#include "OVResources.h"

namespace
{
juce::Font makeFont (const char* data, int size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
}

// The font is taken by value, so setHeight works on a copy.
juce::Font withSize (juce::Font font, float height, float extraKerning)
{
    font.setHeight (height);
    return font.withExtraKerningFactor (extraKerning);
}
} // namespace

OVFonts::OVFonts()
    : heavy (makeFont (OVResources::ManropeExtraBold_ttf, OVResources::ManropeExtraBold_ttfSize))
    , extraBold (makeFont (OVResources::ManropeBold_ttf, OVResources::ManropeBold_ttfSize))
    , regular (makeFont (OVResources::ManropeRegular_ttf, OVResources::ManropeRegular_ttfSize))
    , book (makeFont (OVResources::ManropeLight_ttf, OVResources::ManropeLight_ttfSize))
{
}

// Deleted at shutdown rather than at exit, so that the typefaces go while JUCE is still there.
struct OVFonts::Holder : private juce::DeletedAtShutdown
{
    // Resets the singleton pointer, which would otherwise still point at the deleted holder.
    ~Holder() override { clearSingletonInstance(); }

    const OVFonts fonts;

    // With false, JUCE lets the holder be created again after deletion, for instance when the
    // library is shut down and restarted in one process.
    JUCE_DECLARE_SINGLETON (Holder, false)
};

JUCE_IMPLEMENT_SINGLETON (OVFonts::Holder)

const OVFonts& OVFonts::getInstance()
{
    return Holder::getInstance()->fonts;
}

juce::Font OVFonts::getHeavy (float height, float extraKerning)
{
    return withSize (getInstance().heavy, height, extraKerning);
}

juce::Font OVFonts::getExtraBold (float height, float extraKerning)
{
    return withSize (getInstance().extraBold, height, extraKerning);
}

juce::Font OVFonts::getRegular (float height, float extraKerning)
{
    return withSize (getInstance().regular, height, extraKerning);
}
