#include "OVRectLayer.h"
#include "OVRoundedFill.h"

#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** The largest difference of any channel between two images, over the pixels inside area. */
int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int worst = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha() })
                worst = juce::jmax (worst, std::abs (d));
        }

    return worst;
}

/** Paints into a patterned image at scale, clipped to clip (in the scaled coordinates). */
juce::Image paintOver (float scale, juce::Rectangle<int> clip, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, 240, 160, true);
    juce::Graphics g (image);

    for (int y = 0; y < image.getHeight(); y += 10)
        for (int x = 0; x < image.getWidth(); x += 10)
            image.setPixelAt (x, y, juce::Colour (0xFF406080));

    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (clip);
    paint (g);
    return image;
}

// JUCE's own partial repaints round a level differently beside a clip's right edge.
constexpr int allowedDifference = 2;

/** How a part painted in clip differs from the whole painted at once: the image's pixels wholly
    inside the clip must be the whole paint's, and nothing outside it may change. */
int partDifference (float scale, juce::Rectangle<int> clip, const std::function<void (juce::Graphics&)>& whole, const std::function<void (juce::Graphics&)>& part)
{
    const juce::Rectangle<int> all { 0, 0, 240, 160 };
    const auto expected = paintOver (scale, all, whole);
    const auto untouched = paintOver (scale, all, [] (juce::Graphics&) {});
    const auto painted = paintOver (scale, clip, part);
    const auto c = clip.toFloat() * scale;
    const auto inside = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (c.getX()), (int) std::ceil (c.getY()), (int) std::floor (c.getRight()), (int) std::floor (c.getBottom()))
                            .getIntersection (all);
    const auto around = (c.getSmallestIntegerContainer()).getIntersection (all);
    int worst = largestDifference (expected, painted, inside);

    for (const auto& outside : { all.withBottom (around.getY()), all.withTop (around.getBottom()), all.withRight (around.getX()).withY (around.getY()).withBottom (around.getBottom()), all.withLeft (around.getRight()).withY (around.getY()).withBottom (around.getBottom()) })
        worst = juce::jmax (worst, largestDifference (untouched, painted, outside.getIntersection (all)));

    return worst;
}
} // namespace

TEST (OVRoundedFill, PaintsWhatTheRoundedRectangleFillPaints)
{
    struct Case
    {
        juce::Rectangle<float> area;
        float corner;
        juce::Rectangle<int> clip;
    };

    const Case cases[] {
        { { 0.0f, -1.2f, 200.0f, 121.2f }, 0.8f, { 0, 0, 240, 160 } }, // a panel hanging from above
        { { 0.0f, -1.2f, 200.0f, 121.2f }, 0.8f, { 90, 20, 3, 90 } }, // a playhead strip inside it
        { { 0.0f, -1.2f, 200.0f, 121.2f }, 0.8f, { 197, 10, 6, 40 } }, // a meter at its right edge
        { { 10.3f, 7.6f, 120.5f, 80.25f }, 12.0f, { 0, 0, 240, 160 } }, // fractional edges, large corners
        { { 10.3f, 7.6f, 120.5f, 80.25f }, 12.0f, { 12, 70, 30, 30 } }, // a corner cut through
        { { 20.0f, 20.0f, 30.0f, 6.0f }, 40.0f, { 0, 0, 240, 160 } }, // a corner larger than the area
        { { 20.0f, 20.0f, 1.5f, 60.0f }, 3.0f, { 0, 0, 240, 160 } }, // thinner than two pixels
        { { 5.0f, 5.0f, 100.0f, 100.0f }, 0.0f, { 0, 0, 240, 160 } }, // square corners
        { { 5.0f, 5.0f, 0.0f, 100.0f }, 4.0f, { 0, 0, 240, 160 } }, // empty
    };

    test::runOnMessageThread ([&]
                              {
        for (const auto colour : { juce::Colour (0xFF2C2E37), juce::Colour (0x80E33161) })
            for (const auto scale : { 1.0f, 2.0f, 1.5f })
                for (const auto& c : cases)
                {
                    const auto difference = partDifference (
                        scale, c.clip, [&] (juce::Graphics& g)
                        {
                            g.setColour (colour);
                            g.fillRoundedRectangle (c.area, c.corner); },
                        [&] (juce::Graphics& g)
                        {
                            g.setColour (colour);
                            fillRoundedRectangleByParts (g, c.area, c.corner); });

                    EXPECT_LE (difference, allowedDifference) << c.area.toString() << " corner " << c.corner << " clip " << c.clip.toString() << " scale " << scale
                                             << " colour " << colour.toString();
                } });
}

TEST (OVRectLayer, BlitsWhatFillingTheRectanglesPaints)
{
    // Bars as a waveform gathers them: fractional, some sharing a pixel, one past the right edge.
    juce::RectangleList<float> grey, coloured;

    for (int i = 0; i < 60; ++i)
    {
        const juce::Rectangle<float> bar (3.0f + (float) i * 3.9f, 40.0f - (float) (i % 7) * 4.3f, 2.7f, 10.0f + (float) (i % 7) * 8.6f);
        (i % 5 < 2 ? coloured : grey).addWithoutMerging (bar);
    }

    grey.addWithoutMerging ({ 230.5f, 30.0f, 20.0f, 50.0f });

    const auto greyColour = juce::Colour (0xFF4E5160), barColour = juce::Colour (0xCCE33161);
    const auto filled = [&] (juce::Graphics& g, const juce::RectangleList<float>& a, const juce::RectangleList<float>& b)
    {
        g.setColour (greyColour);
        g.fillRectList (a);
        g.setColour (barColour);
        g.fillRectList (b);
    };

    test::runOnMessageThread ([&]
                              {
        OVRectLayer layer;
        const juce::Rectangle<int> clips[] { { 0, 0, 240, 160 }, { 61, 0, 3, 160 }, { 100, 20, 9, 50 }, { 225, 0, 15, 160 }, { 300, 0, 10, 10 } };

        for (const auto scale : { 1.0f, 2.0f, 1.5f })
        {
            layer.clear();
            layer.add (grey, greyColour);
            layer.add (coloured, barColour);

            for (const auto& clip : clips)
            {
                const auto difference = partDifference (
                    scale, clip, [&] (juce::Graphics& g)
                    { filled (g, grey, coloured); },
                    [&] (juce::Graphics& g)
                    { layer.draw (g); });
                EXPECT_LE (difference, allowedDifference) << "clip " << clip.toString() << " scale " << scale;
            }
        }

        // New rectangles replace what the image held.
        juce::RectangleList<float> moved (grey);
        moved.offsetAll (1.25f, 0.0f);
        layer.clear();
        layer.add (moved, greyColour);
        EXPECT_EQ (partDifference (
                       1.0f, { 0, 0, 240, 160 }, [&] (juce::Graphics& g)
                       { filled (g, moved, {}); },
                       [&] (juce::Graphics& g)
                       { layer.draw (g); }),
                   0); });
}
