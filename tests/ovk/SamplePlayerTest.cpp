/*
 * Tests the preview player with WAV files written to a temporary folder. Requests are made on the
 * message thread, and the file is opened in the background, so tests wait for "started" in the
 * event log before relying on playback. Sound advances only when someone calls getNextAudioBlock:
 * the test itself, where frames are counted, or a second thread, where stops must meet a running
 * renderer. A preview started with an empty tag reports the file's full path as its tag.
 */
#include "ovk/SamplePlayer.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Writes both kinds of event with their tags into one list, so a single comparison checks order,
// number and tags.
struct Events : ovk::SamplePlayer::Listener
{
    void playbackStarted (const juce::String& t) override { log.add ("started " + t); }
    void playbackStopped (const juce::String& t) override { log.add ("stopped " + t); }
    juce::StringArray log;
};

// Pulls blocks in the background as a host's audio thread does, so that stops are acknowledged.
class AudioThread : public juce::Thread
{
public:
    explicit AudioThread (ovk::SamplePlayer& p)
        : juce::Thread ("audio")
        , player (p)
    {
        // Started only here, after the initialisers, because run uses player at once.
        startThread();
    }
    // Waits for run to leave its loop, so no block is being pulled once the object is gone.
    ~AudioThread() override { stopThread (5000); }

    void run() override
    {
        juce::AudioBuffer<float> block (2, 512);

        while (! threadShouldExit())
        {
            player.getNextAudioBlock ({ &block, 0, 512 });
            sleep (1);
        }
    }

private:
    ovk::SamplePlayer& player;
};

class SamplePlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::runOnMessageThread ([this]
                                  { player->addListener (&events); });
        // Sets the 44.1 kHz output rate on which the frame counts in the tests are based.
        player->prepareToPlay (512, 44100.0);
    }

    void TearDown() override
    {
        // Events is declared after player and so destroyed before it; a listener still registered
        // would leave the player with a dangling pointer.
        test::runOnMessageThread ([this]
                                  { player->removeListener (&events); });
    }

    juce::File writeTone (const juce::String& name, int channels, int samples, double rate)
    {
        const auto file = folder.getChild (name);
        EXPECT_TRUE (test::writeWav (file, test::makeTone (channels, samples, rate, 440.0), rate));
        return file;
    }

    void play (const juce::File& file, const juce::String& tag)
    {
        test::runOnMessageThread ([&]
                                  { player->play (ovk::File (file), tag); });
    }

    bool logHolds (const juce::String& entry)
    {
        // Twenty seconds is a limit for slow machines, not a delay; the wait ends as soon as the
        // entry appears.
        return test::waitUntil ([&]
                                { return events.log.contains (entry); },
                                20000);
    }

    // Pulls blocks as the audio thread does, until the preview ends; returns the frames it played.
    int renderToEnd (juce::AudioBuffer<float>& last)
    {
        int frames = 0;
        juce::AudioBuffer<float> block (2, 512);

        // The bound of 10000 blocks is about 116 seconds at 44.1 kHz, longer than any file used
        // here, and keeps a preview that never ends from hanging the test.
        for (int i = 0; i < 10000 && player->isPlaying(); ++i)
        {
            // Without clearing, samples left from the block before could be counted as newly
            // played.
            block.clear();
            player->getNextAudioBlock ({ &block, 0, 512 });

            // Remembers the position after the last non-zero sample, so trailing silence does not
            // count: sample 10 of block 2 gives 2 * 512 + 10 + 1 = 1035. Zeros within the tone do
            // no harm, as later samples move the mark on.
            for (int s = 0; s < 512; ++s)
                if (block.getSample (0, s) != 0.0f)
                    frames = i * 512 + s + 1;

            // Keeps the last block that has sound in it, so callers can check its level after
            // playback has ended.
            if (block.getMagnitude (0, 512) > 0.0f)
                last.makeCopyOf (block);
        }

        return frames;
    }

    test::TemporaryFolder folder;
    test::MessageThreadOwned<ovk::SamplePlayer> player { 0.708f };
    Events events;
};
} // namespace

TEST_F (SamplePlayer, PlaysAFileToItsEndResampledAndOnBothChannels)
{
    const auto file = writeTone ("mono48k.wav", 1, 48000, 48000.0);
    play (file, "");

    const auto tag = file.getFullPathName();
    ASSERT_TRUE (logHolds ("started " + tag));

    juce::AudioBuffer<float> last;
    const auto frames = renderToEnd (last);
    // 48000 frames at 48 kHz last one second, which is 44100 frames at the output rate. Without
    // resampling the count would be near 48000, far outside the tolerance.
    EXPECT_NEAR (frames, 44100, 64) << "a 48 kHz second lasts a 44.1 kHz second";
    EXPECT_GT (last.getMagnitude (1, 0, 512), 0.0f) << "a mono file plays on both channels";
    EXPECT_LE (last.getMagnitude (0, 0, 512), 0.5f * 0.708f + 0.01f) << "the preview gain applies";

    ASSERT_TRUE (logHolds ("stopped " + tag));
    test::drainMessageQueue();

    test::runOnMessageThread ([&]
                              {
        // A stop with nothing playing still notifies, with an empty tag. That happens within the
        // call, since the log is compared right after it.
        player->stop();
        juce::StringArray expected;
        expected.add ("started " + tag);
        expected.add ("stopped " + tag);
        expected.add ("stopped ");
        EXPECT_EQ (events.log, expected); });
}

TEST_F (SamplePlayer, ANewPreviewStopsTheOldOneFirst)
{
    const auto first = writeTone ("a.wav", 2, 44100 * 60, 44100.0);
    // Long enough not to end while the audio thread runs, which would add its own stop.
    const auto second = writeTone ("b.wav", 2, 44100 * 5, 44100.0);

    {
        // The inner scope ends this thread before renderToEnd pulls blocks from the same player.
        AudioThread audio (*player);
        play (first, "first");
        ASSERT_TRUE (logHolds ("started first"));

        play (second, "second");
        ASSERT_TRUE (logHolds ("started second"));
    }

    test::runOnMessageThread ([&]
                              { EXPECT_EQ (events.log, juce::StringArray ({ "started first", "stopped first", "started second" })); });

    // The minute-long first file would still be playing; what is left is part of the second.
    juce::AudioBuffer<float> last;
    EXPECT_LT (renderToEnd (last), 44100 * 5 + 64);
    EXPECT_FALSE (player->isPlaying());
}

TEST_F (SamplePlayer, AStopWhileTheAudioThreadRendersNotifiesOnceWithTheTag)
{
    const auto file = writeTone ("long.wav", 2, 44100 * 60, 44100.0);
    std::atomic<bool> done { false };
    std::thread audio ([&]
                       {
        // Busy, without pauses, so that most stops land inside a block.
        juce::AudioBuffer<float> block (2, 64);

        while (! done)
            player->getNextAudioBlock ({ &block, 0, 64 }); });

    for (int round = 0; round < 20; ++round)
    {
        // A tag of its own for each round keeps logHolds from matching an entry of an earlier one.
        const auto tag = "p" + juce::String (round);
        play (file, tag);
        ASSERT_TRUE (logHolds ("started " + tag));
        test::runOnMessageThread ([&]
                                  { player->stop(); });
    }

    // Set only after the last stop, so blocks are being pulled during all twenty rounds.
    done = true;
    audio.join();
    test::drainMessageQueue();

    test::runOnMessageThread ([&]
                              {
        // Twenty rounds with one start and one stop each make 40 entries, with the stops at odd
        // places: round 3 must have "stopped p3" at index 7.
        ASSERT_EQ (events.log.size(), 40);
        for (int round = 0; round < 20; ++round)
            EXPECT_EQ (events.log[2 * round + 1], "stopped p" + juce::String (round)); });
}

TEST_F (SamplePlayer, APreviewOfDamagedSamplesStaysFinite)
{
    auto audio = test::makeTone (2, 4410, 44100.0, 440.0);
    // Spoils 100 frames, alternating between the channels: frame 1000 puts 1e30 in channel 0, and
    // frame 1002, divisible by 3, puts a NaN there.
    for (int i = 1000; i < 1100; ++i)
        audio.setSample (i % 2, i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : 1.0e30f);
    const auto file = folder.getChild ("damaged.wav");
    // Written as floating point, because an integer format could hold neither a NaN nor 1e30.
    ASSERT_TRUE (test::writeFloatWav (file, audio, 44100.0));

    play (file, "damaged");
    ASSERT_TRUE (logHolds ("started damaged"));
    juce::AudioBuffer<float> block (2, 512);

    while (player->isPlaying())
    {
        block.clear();
        player->getNextAudioBlock ({ &block, 0, 512 });
        // One comparison covers both faults: a NaN compares false with everything and so fails it
        // just as a huge value does.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_LE (std::abs (block.getSample (c, i)), 16.0f) << "not finite or huge";
    }
}

TEST_F (SamplePlayer, UnplayableRequestsChangeNothing)
{
    const auto ogg = folder.getChild ("not-audio.wav");
    ogg.replaceWithText ("this is not audio");
    const auto sub = folder.getChild ("folder");
    sub.createDirectory();

    // Four ways to be unplayable: a text file named .wav, a directory, a path that does not exist
    // and an empty File.
    for (const auto& file : { ogg, sub, folder.getChild ("missing.wav"), juce::File() })
    {
        test::runOnMessageThread ([&]
                                  { player->play (ovk::File (file), "x"); });
        test::runOnMessageThread ([&]
                                  { player->stop(); });
        EXPECT_FALSE (player->isPlaying());
    }

    test::drainMessageQueue();
    // Only "started" is ruled out, since a stop can log an entry even when nothing was playing.
    test::runOnMessageThread ([&]
                              { EXPECT_FALSE (events.log.contains ("started x")); });
}

TEST_F (SamplePlayer, StopCancelsAPreviewStillBeingOpened)
{
    const auto file = writeTone ("c.wav", 2, 44100, 44100.0);
    AudioThread audio (*player);

    for (int i = 0; i < 20; ++i)
    {
        test::runOnMessageThread ([&]
                                  {
            // Both calls share one message-thread call, so the stop comes before any message about
            // the opened file can be handled there.
            player->play (ovk::File (file), "late");
            player->stop(); });

        EXPECT_FALSE (player->isPlaying()) << "round " << i;
    }
}

TEST (SamplePlayerLifetime, DestroyingThePlayerWithAJobPendingIsSafe)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChild ("d.wav");
    ASSERT_TRUE (test::writeWav (file, test::makeTone (2, 44100, 44100.0, 220.0), 44100.0));

    for (int i = 0; i < 20; ++i)
    {
        test::runOnMessageThread ([&]
                                  {
            // Local to the lambda, so the player is destroyed right after play, while its file may
            // still be opening. Repeating this lets the destruction meet the job at different
            // stages.
            ovk::SamplePlayer player (1.0f);
            player.prepareToPlay (512, 44100.0);
            player.play (ovk::File (file), "gone"); });
    }

    // Delivers whatever the destroyed players left in the queue; a message still using one of them
    // would do its damage here, inside the test.
    test::drainMessageQueue();
    SUCCEED();
}
