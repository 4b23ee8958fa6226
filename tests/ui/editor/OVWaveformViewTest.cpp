/*
 * Checks what a track's waveform view draws by painting it to an image and reading the pixels
 * back. The fixture loads a rising ramp as the sample, so the height of a bar tells which part of
 * the sample its column reads, and shownIndices turns a painted view into a list of peak indices.
 * One test compares that list with a formula for several slice, offset and factor edits; the other
 * checks bar colours and the lock badge. Edits and painting run on the message thread.
 */
#include "OVProcessor.h"

#include "support/AudioFixtures.h"
#include "support/ComponentImage.h"
#include "support/MessageThread.h"
#include "support/MiddleColumn.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
/** Columns three pixels wide in rows of 101. */
struct Column : test::MiddleColumn
{
    explicit Column (OVManager& m)
        : MiddleColumn (m)
    {
        // 1152 pixels hold 384 columns, so each of 16 slices takes 24 columns or 72 pixels. The
        // odd height puts the centre at row 50.
        layOut (1152, 101);
    }
};

class WaveformViewTest : public ::testing::Test
{
public:
    // The order matters: the file is written before it is loaded, and the peaks must be ready
    // before a test reads them. gtest's ASSERT macros cannot be used in a constructor, so a
    // failure here is reported but the test body still runs.
    WaveformViewTest()
    {
        // A ramp: each peak is the position in the sample, so each bar says where it reads.
        juce::AudioBuffer<float> ramp (1, 38400);

        // The values rise strictly from 1/38400 to 1, so a height leads back to one place. 38400
        // samples over 384 columns are 100 samples a column.
        for (int i = 0; i < ramp.getNumSamples(); ++i)
            ramp.setSample (0, i, (float) (i + 1) / (float) ramp.getNumSamples());

        const auto file = folder.getChild ("ramp.wav");
        EXPECT_TRUE (test::writeWav (file, ramp, 44100.0));
        test::runOnMessageThread ([&]
                                  { track.getAudioFile().loadFile (ovk::File (file), false); });
        EXPECT_TRUE (test::waitUntil ([&]
                                      { return track.getAudioFile().getWaveform().isReady(); },
                                      20000));
        // With these settings one pass of the sample fills the row, which is the base that the
        // column formulas build on.
        test::runOnMessageThread ([&]
                                  {
            track.setFactor (OVTrackFactor::Two);
            track.setSlicerMode (OVSlicerMode::Slices16, true);
            manager.sequencer.setPoly (true, false); });
    }

    /** The peak index each column of the view shows, read from the bar heights. */
    std::vector<int> shownIndices()
    {
        std::vector<int> indices;
        test::runOnMessageThread ([&]
                                  {
            const auto image = test::paintToImage (*column->waveformViews[2]);
            const auto& peaks = track.getAudioFile().getWaveform().getLevel (0);

            for (int c = 0; c < 384; ++c)
            {
                // The bar covers 0.9 of each of its two pixel columns; its height, from the
                // coverage, is 100 x peak - 1, and the nearest peak names the index.
                float coverage = 0.0f;

                // Adding up alpha over the full height counts partly covered end pixels by their
                // share, so a bar need not start or end on a whole pixel.
                for (int y = 0; y < image.getHeight(); ++y)
                    for (const auto x : { 3 * c + 1, 3 * c + 2 })
                        coverage += (float) image.getPixelAt (x, y).getAlpha() / 255.0f;

                // For a peak of 0.5 the bar is 49 pixels high and the coverage is 49 x 1.8 = 88.2;
                // dividing by 1.8 gives 49 again, and (49 + 1) / 100 is 0.5.
                const auto peak = (coverage / 1.8f + 1.0f) / 100.0f;
                int best = 0;

                for (int i = 0; i < (int) peaks.size(); ++i)
                    if (std::abs (peaks[(size_t) i] - peak) < std::abs (peaks[(size_t) best] - peak))
                        best = i;

                indices.push_back (best);
            } });
        return indices;
    }

    // Declaration order matters: the references below bind to the processor, and destruction runs
    // in reverse, so the column goes before the manager it was built on.
    test::TemporaryFolder folder;
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    // The 2 must agree with waveformViews[2], trackStates[2] and the track number passed to
    // setStep and setStepLocked.
    OVTrack& track = manager.sequencer.getTrack (2);
    test::MessageThreadOwned<Column> column { manager };
};
} // namespace

TEST_F (WaveformViewTest, BarsFollowTheUnitsOffsetAndFactor)
{
    struct Case
    {
        const char* name;
        std::function<void (OVTrack&, OVTrackSlice*)> edit;
        std::function<int (int)> index; // column -> peak index (of 384 per loop)
    };

    // Slice n starts at column 24n. Reversed, column 0 reads peak 23. Slice 1 playing slice 5
    // turns column 24 into 120. Density 1 halves the slice, so column 60 reads 48 again. An offset
    // of two slices adds 48 and wraps, so column 336 reads 0. At x4 a column advances two peaks,
    // so column 192 is back at 0.
    const Case cases[] = {
        { "plain", [] (OVTrack&, OVTrackSlice*) {}, [] (int c)
          { return c; } },
        { "slice 0 reversed", [] (OVTrack&, OVTrackSlice* s)
          { s[0].reverse = true; },
          [] (int c)
          { return c < 24 ? 23 - c : c; } },
        { "slice 1 plays slice 5", [] (OVTrack&, OVTrackSlice* s)
          { s[1].target = 5; },
          [] (int c)
          { return c >= 24 && c < 48 ? c + 96 : c; } },
        { "slice 2 repeats twice", [] (OVTrack&, OVTrackSlice* s)
          { s[2].density = 1; },
          [] (int c)
          { return c >= 48 && c < 72 ? 48 + (c - 48) % 12 : c; } },
        { "offset of two slices", [] (OVTrack& t, OVTrackSlice*)
          { t.getPositionUnit().setOffset (2); },
          [] (int c)
          { return (c + 48) % 384; } },
        { "x4 plays the sample twice", [] (OVTrack& t, OVTrackSlice*)
          { t.setFactor (OVTrackFactor::Four); },
          [] (int c)
          { return (2 * c) % 384; } },
    };

    for (const auto& c : cases)
    {
        test::runOnMessageThread ([&]
                                  {
            // The cases share one fixture, so factor, offset and units go back to the base state
            // before the next edit. The edit has to come last or the resets could undo it.
            track.setFactor (OVTrackFactor::Two);
            track.getPositionUnit().setOffset (0);

            for (int u = 0; u < 5; ++u)
                track.getDiceUnit ((OVUnitType) u).reset (true);

            c.edit (track, manager.getPlayhead().trackStates[2].slices); });

        const auto shown = shownIndices();

        // Neighbouring peaks differ by only 100 / 384, about 0.26 pixels of height, so alpha
        // rounding can move the nearest match by an index or so. A tolerance of 3 absorbs that and
        // stays well below the 12-column half slice.
        for (int col = 0; col < 384; ++col)
            EXPECT_NEAR (shown[(size_t) col], c.index (col), 3) << c.name << ", column " << col;
    }
}

TEST_F (WaveformViewTest, ColoursPlayingStepsAndBadgesLockedOnes)
{
    const juce::Colour colour (0xFFB563CE), grey (0xFF494D59);

    // Bars cover most of a pixel column: their colour, at a partial alpha.
    const auto barIs = [] (const juce::Image& image, int x, int y, juce::Colour c)
    {
        // The expected colour takes on the pixel's own alpha so that partial coverage does not
        // count as a colour difference. The lower limit on alpha rejects empty background.
        const auto pixel = image.getPixelAt (x, y);
        return pixel.getAlpha() > 0xA0 && test::pixelIs (image, x, y, c.withAlpha (pixel.getAlpha()), 4);
    };

    test::runOnMessageThread ([&]
                              {
        auto& sequencer = manager.sequencer;
        sequencer.clearPattern();
        sequencer.setStep (2, 1, true);
        sequencer.setStepLocked (2, 8, true);
        column->showUnit (OVUnitType::Sequencer);

        auto image = test::paintToImage (*column->waveformViews[2]);
        test::saveLook (test::paintToImage (*column), "waveform_views");

        // Step 1 covers columns 24..47; the bars reach the middle row.
        EXPECT_TRUE (barIs (image, 3 * 30 + 1, 50, colour));
        EXPECT_TRUE (barIs (image, 3 * 20 + 1, 50, grey));
        // Step 8 spans pixels 576 to 647 with its centre at 612, and this pixel lies 25 to the
        // left of it. The step is locked but not switched on, so the track colour here comes from
        // the badge.
        EXPECT_TRUE (test::pixelIs (image, 8 * 72 + 36 - 25, 50, colour, 8));

        // The badge shows only while the Sequencer is active; a cue colours the whole row.
        column->showUnit (OVUnitType::Volume);
        image = test::paintToImage (*column->waveformViews[2]);
        EXPECT_FALSE (test::pixelIs (image, 8 * 72 + 36 - 25, 50, colour, 8));

        // Column 300 lies in step 12, which is not switched on, so the cue is what colours it.
        sequencer.setCue (3, true);
        image = test::paintToImage (*column->waveformViews[2]);
        EXPECT_TRUE (barIs (image, 3 * 300 + 1, 50, colour));
        sequencer.setCue (3, false);

        // Painting with an empty layout has no expectation; it exercises the zero-size path, where
        // there is no width to divide into columns.
        column->layOut (0, 0);
        test::paintToImage (*column); });
}
