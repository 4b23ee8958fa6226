/*
 * Checks ovk::stackBlur against a slow reference that works out the weighted sum for each pixel
 * directly, and against values calculated by hand. The blur changes its image in place, so the
 * expected result or an untouched copy is taken first and compared afterwards. The hand-made
 * images pin down the weights, the clamped edges and a flat colour.
 */
#include "ovk/StackBlur.h"

#include <gtest/gtest.h>

namespace
{
/** The kernel written out: each pass rounds down to bytes, as the blur does. Exact for the radii
    whose divisor (radius + 1)^2 is a power of two. */
juce::Image referenceBlur (const juce::Image& source, int radius)
{
    auto image = source.createCopy();
    const auto w = image.getWidth();
    const auto h = image.getHeight();
    // The weights rise from 1 to radius + 1 and fall again, so they add up to a square: for radius
    // 3, 1 + 2 + 3 + 4 + 3 + 2 + 1 = 16.
    const auto divisor = (radius + 1) * (radius + 1);

    const auto pass = [&] (juce::Image& target, bool horizontal)
    {
        // Reads come from a copy, or pixels already blurred in this pass would enter the sums of
        // their neighbours.
        const auto copy = target.createCopy();
        const juce::Image::BitmapData from (copy, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < from.pixelStride; ++c)
                {
                    int sum = 0;

                    for (int k = -radius; k <= radius; ++k)
                    {
                        // Clamping repeats the edge pixel for positions outside, so the divisor
                        // holds even where the kernel is wider than the image.
                        const auto sx = horizontal ? juce::jlimit (0, w - 1, x + k) : x;
                        const auto sy = horizontal ? y : juce::jlimit (0, h - 1, y + k);
                        sum += (radius + 1 - std::abs (k)) * from.getPixelPointer (sx, sy)[c];
                    }

                    to.getPixelPointer (x, y)[c] = (uint8_t) (sum / divisor);
                }
    };

    pass (image, true);
    pass (image, false);
    return image;
}

juce::Image noise (juce::Image::PixelFormat format, int w, int h)
{
    juce::Image image (format, w, h, false);
    // The fixed seed gives the same picture on each run.
    juce::Random random (7);

    // Full alpha matters for ARGB, which stores premultiplied colour: the random bytes stay
    // unscaled.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) 255));

    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

TEST (StackBlur, MatchesTheKernelOnNoiseForEverySizeAndFormat)
{
    struct Case
    {
        juce::Image::PixelFormat format;
        int w, h, radius;
    };

    // The radii 1, 3, 7 and 15 give the divisors 4, 16, 64 and 256. The last three sizes are
    // narrower or lower than the kernel.
    const Case cases[] = {
        { juce::Image::RGB, 37, 23, 3 },
        { juce::Image::RGB, 37, 23, 1 },
        { juce::Image::RGB, 40, 30, 7 },
        { juce::Image::RGB, 45, 38, 15 },
        { juce::Image::ARGB, 29, 31, 3 },
        { juce::Image::RGB, 1, 9, 3 },
        { juce::Image::RGB, 9, 1, 3 },
        { juce::Image::RGB, 2, 2, 7 },
    };

    for (const auto& c : cases)
    {
        auto image = noise (c.format, c.w, c.h);
        const auto expected = referenceBlur (image, c.radius);
        ovk::stackBlur (image, c.radius);
        EXPECT_TRUE (samePixels (image, expected)) << c.w << " x " << c.h << ", radius " << c.radius;
    }
}

TEST (StackBlur, SpreadsALineOverSevenColumnsAndLeavesOneColourAlone)
{
    juce::Image image (juce::Image::RGB, 20, 5, true);

    for (int y = 0; y < 5; ++y)
    {
        image.setPixelAt (10, y, juce::Colour (160, 160, 160));
        image.setPixelAt (0, y, juce::Colour (160, 0, 0));
    }

    ovk::stackBlur (image, 3);

    // The middle gets 160 * 4 / 16 = 40, and each column further out 10 less. Green leaves out the
    // red line at column 0.
    const int line[] = { 0, 10, 20, 30, 40, 30, 20, 10, 0 };

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (image.getPixelAt (6 + i, 2).getGreen(), line[i]) << "column " << 6 + i;

    // Beyond the edge the edge pixel counts again: weights 4 + 3 + 2 + 1 at the edge itself.
    const int edge[] = { 100, 60, 30, 10, 0 };

    // Column 1 gets 160 * (3 + 2 + 1) / 16 = 60. The grey line reaches left only to column 7, so
    // it adds nothing here.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (image.getPixelAt (i, 4).getRed(), edge[i]) << "column " << i;

    juce::Image plain (juce::Image::RGB, 16, 16, false);
    plain.clear (plain.getBounds(), juce::Colour (0xFF3F424E));
    const auto before = plain.createCopy();
    ovk::stackBlur (plain, 3);
    EXPECT_TRUE (samePixels (plain, before));
}

TEST (StackBlur, RadiiBelowOneAndEmptyImagesChangeNothing)
{
    auto image = noise (juce::Image::RGB, 8, 8);
    const auto before = image.createCopy();
    ovk::stackBlur (image, 0);
    ovk::stackBlur (image, -4);
    EXPECT_TRUE (samePixels (image, before));

    // A default image has no pixels to compare; the call only has to return.
    juce::Image none;
    ovk::stackBlur (none, 3);
}
