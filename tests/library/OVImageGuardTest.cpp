/*
 * Feeds OVImageGuard real pictures, headers that declare extreme sizes, foreign bytes and cut
 * files, and looks at whether a valid image comes out. The bytes come from the image fixtures;
 * refusal shows as an invalid juce::Image, so no test expects an exception or an error code.
 */
#include "OVImageGuard.h"
#include "support/ImageFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using test::ImageFormat;

juce::Image decode (const juce::MemoryBlock& bytes)
{
    return OVImageGuard::decode (bytes.getData(), bytes.getSize());
}
} // namespace

TEST (OVImageGuard, DecodesSmallPicturesAndRefusesDeclaredSizesBeyondTheLimit)
{
    // One past the limit is tried on one side with 1 on the other, so a check of the area alone
    // would let it through.
    constexpr auto limit = (uint32_t) OVImageGuard::maxSide;

    for (const auto format : { ImageFormat::png, ImageFormat::jpeg, ImageFormat::gif })
    {
        SCOPED_TRACE ((int) format);
        const auto small = decode (test::makeImageFile (format));
        ASSERT_TRUE (small.isValid());
        EXPECT_GT (small.getWidth(), 0);

        // Headers declaring what the few bytes after them never hold; the decoder is never reached.
        for (const auto& [width, height] : std::vector<std::pair<uint32_t, uint32_t>> { { 60000, 60000 }, { limit + 1, 1 }, { 1, limit + 1 }, { 0, 1 } })
            EXPECT_FALSE (decode (test::makeImageFileDeclaring (format, width, height)).isValid()) << width << " x " << height;
    }

    // PNG stores its sides in 32 bits, JPEG and GIF in 16, hence PNG alone here. 10^12 pixels
    // overflow a 32-bit product, and 0x80000000 turns negative as a signed int.
    EXPECT_FALSE (decode (test::makeImageFileDeclaring (ImageFormat::png, 1000000, 1000000)).isValid());
    EXPECT_FALSE (decode (test::makeImageFileDeclaring (ImageFormat::png, 0x80000000, 1)).isValid());
}

TEST (OVImageGuard, RefusesOtherAndCutData)
{
    const auto png = test::makeImageFile (ImageFormat::png);
    const juce::String text ("not a picture");

    EXPECT_FALSE (OVImageGuard::decode (text.toRawUTF8(), text.getNumBytesAsUTF8()).isValid());
    EXPECT_FALSE (OVImageGuard::decode (nullptr, 0).isValid());

    for (const auto format : { ImageFormat::png, ImageFormat::jpeg, ImageFormat::gif })
    {
        const auto bytes = test::makeImageFile (format);
        // Twelve bytes hold the signature of each format but no complete picture.
        EXPECT_FALSE (OVImageGuard::decode (bytes.getData(), 12).isValid()) << (int) format;
    }

    // A file is read whole through the same check.
    test::TemporaryFolder temp;
    const auto file = temp.getChild ("picture.png");
    ASSERT_TRUE (file.replaceWithData (png.getData(), png.getSize()));
    EXPECT_TRUE (OVImageGuard::decode (file).isValid());
    EXPECT_FALSE (OVImageGuard::decode (temp.getChild ("missing.png")).isValid());
}
