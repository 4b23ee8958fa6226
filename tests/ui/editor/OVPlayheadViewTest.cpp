/*
 * Checks the play position that the view reports and the pixels it paints against the playhead
 * model. The fixture renders audio blocks on the test thread to move the model, then calls the
 * view's update on the message thread, and the tests compare the result with a position computed
 * from the same model and window. Reported positions are fractions of the visible window, with
 * -1.0 while stopped. Other tests set the playhead directly to cover a pre-roll, a limited range
 * and lock mode.
 */
#include "OVPlayheadView.h"
#include "OVProcessor.h"

#include "support/ComponentImage.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
/** The line is a fifth of a percent of the width: most of one pixel, in white. */
bool lineAt (const juce::Image& image, int x)
{
    // At the fixture's width of 400 the line is 0.8 of a pixel wide, so alpha is only asked to
    // pass 160 of 255. The colour is read unpremultiplied, so a partly covered white pixel still
    // has channels near 255.
    const auto pixel = image.getPixelAt (x, image.getHeight() / 2);
    return pixel.getAlpha() > 0xA0 && pixel.getRed() > 0xF0 && pixel.getGreen() > 0xF0 && pixel.getBlue() > 0xF0;
}

class PlayheadViewTest : public ::testing::Test
{
public:
    PlayheadViewTest()
    {
        test::runOnMessageThread ([&]
                                  {
            processor->setPlayConfigDetails (0, 2, 44100.0, 512);
            processor->prepareToPlay (44100.0, 512);
            playhead.setSync (false, false);
            view = std::make_unique<OVPlayheadView> (manager);
            view->setSize (400, 60); });
    }

    ~PlayheadViewTest() override
    {
        test::runOnMessageThread ([&]
                                  { view.reset(); });
    }

    /** Renders blocks, as the host would, and ticks the view once. */
    void play (int blocks)
    {
        juce::AudioBuffer<float> buffer (2 * OVProcessor::numOutputBuses, 512);
        juce::MidiBuffer midi;

        for (int i = 0; i < blocks; ++i)
        {
            // The lock is taken for each block and released before the hop to the message thread,
            // so waiting there cannot block on a lock held here.
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }

        test::runOnMessageThread ([&]
                                  { view->update(); });
    }

    /** Where the model's play position lies in the visible window. */
    double modelPosition()
    {
        const auto& s = manager.getScaleState();
        // Maps a fraction of the pattern into the window: with a window of 0.5 to 1.0, a fraction
        // of 0.25 gives (0.25 - 0.5) / 0.5 = -0.5, which is left of the view.
        return ((double) playhead.rangePosition / (double) playhead.patternLength - s.viewStart) / (s.viewEnd - s.viewStart);
    }

    // Declared first because the references below point into it and the view uses its manager.
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    OVPlayhead& playhead = processor->getPlayhead();
    std::unique_ptr<OVPlayheadView> view;
};
} // namespace

TEST_F (PlayheadViewTest, DrawsTheModelsPositionInTheWindow)
{
    play (1);
    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (view->getPosition(), -1.0);
        playhead.setPlaying (true, false, true); });

    // Nothing restarts the playhead between rounds, so the checks come after 40, 140 and 147
    // blocks of 512 samples in total.
    for (const auto blocks : { 40, 100, 7 })
    {
        play (blocks);
        test::runOnMessageThread ([&]
                                  {
            const auto p = modelPosition();
            ASSERT_GT (p, 0.0);
            EXPECT_NEAR (view->getPosition(), p, 1.0e-12);
            const auto image = test::paintToImage (*view);
            // A position of 0.25 is looked for in column 100, and column 103 must be clear of the
            // line.
            EXPECT_TRUE (lineAt (image, (int) (400.0 * p))) << p;
            EXPECT_FALSE (lineAt (image, (int) (400.0 * p) + 3)) << p; });
    }

    // Zoomed onto the second half, a position in the first half is left of the window.
    test::runOnMessageThread ([&]
                              {
        manager.setScaleState ({ 2, 384, 0.5, 1.0 }, true);
        view->resized();
        playhead.setPlaying (true, false, true); });
    play (20);
    test::runOnMessageThread ([&]
                              {
        EXPECT_LT (view->getPosition(), 0.0);
        EXPECT_NEAR (view->getPosition(), modelPosition(), 1.0e-12);
        const auto image = test::paintToImage (*view);

        for (int x = 0; x < 400; x += 2)
            EXPECT_FALSE (lineAt (image, x)) << x; });

    test::runOnMessageThread ([&]
                              { playhead.setPlaying (false, false, false);
                                view->update();
                                EXPECT_EQ (view->getPosition(), -1.0); });
}

TEST_F (PlayheadViewTest, HidesTheLineInAPreRoll)
{
    test::runOnMessageThread ([&]
                              {
        playhead.setPlaying (true, false, true);
        playhead.position = -2000;
        playhead.publishPosition();
        view->update();
        // The reported position is not negative here, so the missing line comes from the pre-roll
        // and not from a position left of the window.
        EXPECT_GE (view->getPosition(), 0.0);
        const auto image = test::paintToImage (*view);
        for (int x = 0; x < 400; ++x)
            EXPECT_FALSE (lineAt (image, x)) << x; });
}

TEST_F (PlayheadViewTest, DimsOutsideTheRangeAndMarksLockMode)
{
    test::runOnMessageThread ([&]
                              {
        playhead.setRange ({ 0.25, 0.5 }, false);
        view->update();
        auto image = test::paintToImage (*view);
        // The range 0.25 to 0.5 covers columns 100 to 200 of 400, so column 150 is inside it and
        // 50 and 350 are outside. Playback is stopped, so no line disturbs the samples.
        EXPECT_GT (image.getPixelAt (50, 30).getAlpha(), 0x70);
        EXPECT_EQ (image.getPixelAt (150, 30).getAlpha(), 0);
        EXPECT_GT (image.getPixelAt (350, 30).getAlpha(), 0x70);

        manager.dice.setLockMode (true);
        const auto locked = test::paintToImage (*view);
        EXPECT_NE (locked.getPixelAt (0, 1), image.getPixelAt (0, 1));
        EXPECT_GT (locked.getPixelAt (0, 1).getRed(), locked.getPixelAt (0, 1).getGreen());
        EXPECT_EQ (locked.getPixelAt (0, 30), image.getPixelAt (0, 30)) << "a gap of the dashes";
        image = locked;
        test::saveLook (image, "playhead_view_range_lock");

        // An empty view has no width to divide by or paint into; painting and updating it only
        // have to return.
        view->setSize (0, 0);
        test::paintToImage (*view);
        view->update(); });
}
