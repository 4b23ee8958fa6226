/*
 * Checks the shared fonts and the icon cache against the resources built into the program. The
 * font tests pin which embedded weight stands behind a stored font and that the sizing getters
 * work on copies. The icon tests walk the resource table, look icons up by name without the
 * suffix, and check that repeated lookups share one drawable, which is why code that recolours an
 * icon must copy it first.
 */
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVResources.h"

#include "support/MessageThread.h"

#include <gtest/gtest.h>

TEST (OVFonts, TheFourFacesAreTheEmbeddedWeights)
{
    const auto& fonts = OVFonts::getInstance();

    for (const auto* font : { &fonts.heavy, &fonts.extraBold, &fonts.regular, &fonts.book })
        EXPECT_EQ (font->getTypefacePtr()->getName(), "Manrope");

    // The member names do not match the style names: heavy is the ExtraBold face, extraBold is
    // Bold and book is Light. Swapping a font file by its member name would change the weight on
    // screen.
    EXPECT_EQ (fonts.heavy.getTypefacePtr()->getStyle(), "ExtraBold");
    EXPECT_EQ (fonts.extraBold.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_EQ (fonts.regular.getTypefacePtr()->getStyle(), "Regular");
    EXPECT_EQ (fonts.book.getTypefacePtr()->getStyle(), "Light");
}

TEST (OVFonts, GettersSizeACopyAndLeaveTheStoredFontAlone)
{
    const auto& fonts = OVFonts::getInstance();
    // Read before the getter runs, so that a getter which resized the shared font would show up as
    // a difference below.
    const auto storedHeight = fonts.extraBold.getHeight();
    const auto storedKerning = fonts.extraBold.getExtraKerningFactor();

    const auto font = OVFonts::getExtraBold (20.0f, 0.1f);
    EXPECT_FLOAT_EQ (font.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);
    // The copy points to the same typeface as the stored font, so asking for another size does not
    // load the face again.
    EXPECT_EQ (font.getTypefacePtr(), fonts.extraBold.getTypefacePtr());

    EXPECT_FLOAT_EQ (fonts.extraBold.getHeight(), storedHeight);
    EXPECT_FLOAT_EQ (fonts.extraBold.getExtraKerningFactor(), storedKerning);

    EXPECT_EQ (OVFonts::getHeavy (12.0f, 0.0f).getTypefacePtr(), fonts.heavy.getTypefacePtr());
    EXPECT_EQ (OVFonts::getRegular (12.0f, 0.0f).getTypefacePtr(), fonts.regular.getTypefacePtr());
}

TEST (OVIcons, EverySvgOfTheTableIsCachedUnderItsIconName)
{
    test::runOnMessageThread ([]
                              {
        for (int i = 0; i < OVResources::namedResourceListSize; ++i)
        {
            const juce::String name (OVResources::namedResourceList[i]);

            // The table also holds other kinds of resource, which are skipped. Dropping four
            // characters turns "dice_on_svg" into "dice_on", the key that getIcon expects.
            if (name.endsWith ("_svg"))
            {
                auto* icon = getIcon (name.dropLastCharacters (4));
                // In a lambda ASSERT leaves just the lambda, which is enough to keep the next line
                // from using a null pointer.
                ASSERT_NE (icon, nullptr) << name;
                EXPECT_FALSE (icon->getDrawableBounds().isEmpty()) << name;
            }
        } });
}

TEST (OVIcons, SameNameGivesTheSameDrawable)
{
    test::runOnMessageThread ([]
                              {
        auto* first = getIcon ("dice_on");
        EXPECT_NE (first, nullptr);
        EXPECT_EQ (getIcon ("dice_on"), first);
        EXPECT_NE (getIcon ("dice_off"), first); });
}

#if ! JUCE_DEBUG // an unknown name asserts in debug builds
// The suffix is not part of an icon's name, and a resource that is not an SVG is not an icon, even
// though both names occur in the table.
TEST (OVIcons, UnknownNamesGiveNull)
{
    test::runOnMessageThread ([]
                              {
        EXPECT_EQ (getIcon ("dice_on_svg"), nullptr);
        EXPECT_EQ (getIcon ("Icon256"), nullptr);
        EXPECT_EQ (getIcon (""), nullptr); });
}
#endif

TEST (OVIcons, OffIconsUseTheIdleColourThatOwnersRecolour)
{
    test::runOnMessageThread ([]
                              {
        // The mixer recolours "sample" per track and the export panel recolours "redo_off".
        for (const auto* name : { "sample", "redo_off", "undo_off", "dice_off", "lock_off" })
        {
            auto copy = getIcon (name)->createCopy();
            // replaceColour returns true when it found the exact colour, so an icon redrawn in a
            // slightly different grey fails here instead of silently keeping its colour in the
            // interface.
            EXPECT_TRUE (copy->replaceColour (juce::Colour (0xFF9296AA), juce::Colour (0xFF60C09D))) << name;
        }

        auto onCopy = getIcon ("redo_on")->createCopy();
        EXPECT_FALSE (onCopy->replaceColour (juce::Colour (0xFF9296AA), juce::Colours::white)); });
}
