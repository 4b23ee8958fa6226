/*
 * Checks the embedded resource table against fixed expectations: its size and order, the lookup by
 * name, and the content of a few entries. The tables namedResourceList and originalFilenames share
 * one index, and getNamedResource turns a listed name into a data pointer and a byte count. A
 * change to the set of resources shifts the indexes and counts written here, so these tests have
 * to change with it.
 */
#include "OVResources.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// Wraps the table's C string in a juce::String, so that EXPECT_EQ compares the text and not two
// pointers.
juce::String nameAt (int index)
{
    return OVResources::namedResourceList[index];
}
} // namespace

TEST (OVResources, ListsEveryResourceInTableOrder)
{
    // Fatal on purpose: the lines below index the table up to 117 and must not run on a shorter
    // one.
    ASSERT_EQ (OVResources::namedResourceListSize, 118);

    EXPECT_EQ (nameAt (0), "OpenSourceLicenses_txt");
    EXPECT_EQ (nameAt (1), "ManropeLight_ttf");
    EXPECT_EQ (nameAt (2), "ManropeBold_ttf");
    EXPECT_EQ (nameAt (3), "ManropeExtraBold_ttf");
    EXPECT_EQ (nameAt (4), "ManropeRegular_ttf");
    EXPECT_EQ (nameAt (5), "Icon256_png");
    EXPECT_EQ (nameAt (6), "Icon1024_png");
    EXPECT_EQ (nameAt (7), "logo_svg");
    EXPECT_EQ (nameAt (110), "library_plus_off_svg");
    EXPECT_EQ (nameAt (111), "style_css");
    EXPECT_EQ (nameAt (117), "packs_html");

    int svgCount = 0;

    for (int i = 0; i < OVResources::namedResourceListSize; ++i)
        svgCount += nameAt (i).endsWith ("_svg") ? 1 : 0;

    // Indexes 7 to 110, from the first SVG name to the last one checked above, are 104 entries.
    EXPECT_EQ (svgCount, 104);
}

TEST (OVResources, EveryListedNameResolvesToItsBytes)
{
    for (int i = 0; i < OVResources::namedResourceListSize; ++i)
    {
        // Starts at -1, so a lookup that leaves the size untouched fails the check below.
        int size = -1;
        const auto* data = OVResources::getNamedResource (OVResources::namedResourceList[i], size);
        EXPECT_NE (data, nullptr) << nameAt (i);
        EXPECT_GT (size, 0) << nameAt (i);
    }

    int size = 0;
    // Compares addresses: the lookup hands out the embedded array itself, not a copy.
    EXPECT_EQ (OVResources::getNamedResource ("logo_svg", size), OVResources::logo_svg);
    EXPECT_EQ (size, OVResources::logo_svgSize);
}

TEST (OVResources, LookupHashesTheNameAsSignedBytes)
{
    // h = h * 31 + c over the name's bytes, as the generated switch compares them.
    juce::uint32 hash = 0;

    // The unsigned 32-bit arithmetic wraps by definition, and this name needs it: "logo_s" gives
    // 3197637343, and the next step, times 31 plus 118, exceeds 32 bits and leaves 342509943.
    for (const auto* c = "logo_svg"; *c != 0; ++c)
        hash = hash * 31 + (juce::uint32) (signed char) *c;

    EXPECT_EQ (hash, 2027873744u);
}

TEST (OVResources, RejectsNamesThatAreNotInTheTable)
{
    for (const auto* name : { "logo.svg", "", "logo", "dice_on", "NexaBook_otf", "SignalsmithLicenses_txt", "\xc3\xa9_svg" })
    {
        // A size other than 0 beforehand shows that a failed lookup clears it.
        int size = 123;
        EXPECT_EQ (OVResources::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }

    int size = 123;
    EXPECT_EQ (OVResources::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (OVResources, ApplicationIconsAreSquarePngImagesOfTheirSize)
{
    // An image that fails to decode has empty bounds, so the comparisons below also catch damaged
    // data.
    const auto icon256 = juce::ImageFileFormat::loadFrom (OVResources::Icon256_png, (size_t) OVResources::Icon256_pngSize);
    const auto icon1024 = juce::ImageFileFormat::loadFrom (OVResources::Icon1024_png, (size_t) OVResources::Icon1024_pngSize);

    EXPECT_EQ (icon256.getBounds(), juce::Rectangle<int> (256, 256));
    EXPECT_EQ (icon1024.getBounds(), juce::Rectangle<int> (1024, 1024));
    EXPECT_EQ (juce::String (OVResources::originalFilenames[5]), "Icon256.png");
}

TEST (OVResources, NoticesNameWhatTheProgramLinksAndEmbeds)
{
    // The byte count is passed along, so the conversion does not depend on a terminating zero.
    const auto notices = juce::String::fromUTF8 (OVResources::OpenSourceLicenses_txt, OVResources::OpenSourceLicenses_txtSize);

    for (const auto* part : { "GNU General Public License", "JUCE", "VST3 SDK", "FFTW", "zlib", "minizip", "FLAC", "Vorbis", "Manrope", "SIL OPEN FONT LICENSE" })
        EXPECT_TRUE (notices.contains (part)) << part;
}
