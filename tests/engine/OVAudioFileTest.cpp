/*
 * Drives one track's sample player from loading a file to rendering blocks whose sample values are
 * compared. Loads are started and cleared on the message thread, work runs on the pool, and
 * results come back as messages, so a test has to settle before it checks anything. Besides the
 * plain case it covers failed, truncated, replaced and cancelled loads, the popup that lists
 * missing samples, and the peak levels of the waveform.
 */
#include "OVAudioFile.h"
#include "OVPopupController.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
// Not 0, so that an index lost on the way would show up as state in the wrong slot.
constexpr uint8_t trackIndex = 2;

// Counts notifications in plain ints, without locking, so a test reads them once the message queue
// has been drained.
struct Changes : OVAudioFile::Listener
{
    void audioFileChanged() override { ++files; }
    void waveformChanged() override { ++waveforms; }
    int files = 0, waveforms = 0;
};

// Each channel holds its own constant, so that every channel's route is visible.
juce::AudioBuffer<float> constants (std::initializer_list<float> values, int numSamples)
{
    juce::AudioBuffer<float> b ((int) values.size(), numSamples);
    int c = 0;
    for (auto v : values)
        juce::FloatVectorOperations::fill (b.getWritePointer (c++), v, numSamples);
    return b;
}

class AudioFile : public ::testing::Test
{
protected:
    AudioFile()
    {
        // The reference rate for rateRatio: a file at 22050 Hz must come out as 0.5.
        playhead.sampleRate = 44100.0;
        test::runOnMessageThread ([this]
                                  { audioFile->addListener (&changes); });
    }

    ~AudioFile() override
    {
        // The order matters. Jobs are stopped first so that they post nothing more, then messages
        // already queued are run, and only then is the listener removed. The members are still
        // alive here, because they are destroyed after this body.
        pool.removeAllJobs (true, 10000);
        test::drainMessageQueue();
        test::runOnMessageThread ([this]
                                  { audioFile->removeListener (&changes); });
    }

    juce::File write (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate = 44100.0)
    {
        const auto file = folder.getChild (name);
        EXPECT_TRUE (test::writeAudioFile (file, audio, rate)) << name;
        return file;
    }

    // Returns once the load has ended, whether it worked or not, so callers check isLoaded
    // themselves.
    void load (const juce::File& file)
    {
        test::runOnMessageThread ([&]
                                  { audioFile->loadFile (ovk::File (file), false); });
        settle();
    }

    // Waits up to 20 seconds for the load to end, then runs the messages still queued, so that
    // listener counts, the current file and the popup are up to date.
    void settle()
    {
        EXPECT_TRUE (test::waitUntil ([this]
                                      { return ! audioFile->isLoading(); },
                                      20000));
        test::drainMessageQueue();
    }

    // On a track of the buffer's width.
    juce::AudioBuffer<float> render (int channels, int numSamples, int64_t from)
    {
        playhead.trackChannels[trackIndex] = (uint8_t) channels;
        audioFile->prepare();
        // juce::AudioBuffer doesn't clear its memory here, so the zeros some tests expect must be
        // written by getNextAudioBlock.
        juce::AudioBuffer<float> out (channels, numSamples);
        audioFile->setReadPosition (from);
        audioFile->getNextAudioBlock ({ &out, 0, numSamples });
        return out;
    }

    // Gathers the lines of the missing-samples popups, one file path on each. The popups are read
    // on the message thread, and the call has to finish there before lines, captured by reference,
    // is used again.
    juce::StringArray missingSamples()
    {
        juce::StringArray lines;
        test::runOnMessageThread ([&]
                                  {
            for (auto& popup : popups->getPopups())
                if (popup->getType() == OVPopupType::missingSamples && popup->getTextBox() != nullptr)
                    lines.addLines (popup->getTextBox()->getText()); });
        lines.removeEmptyStrings();
        return lines;
    }

    // Destruction runs from the bottom up, so audioFile goes before the popups, pool and playhead
    // it was given. changes goes even earlier, which is why the destructor has to remove the
    // listener.
    test::TemporaryFolder folder;
    OVPlayheadBase playhead;
    ovk::ThreadPool pool;
    test::MessageThreadOwned<OVPopupController> popups;
    test::MessageThreadOwned<OVAudioFile> audioFile { trackIndex, playhead, pool, &*popups };
    Changes changes;
};
} // namespace

TEST_F (AudioFile, EveryFormatLoadsIntoMemory)
{
    struct Case
    {
        const char* name;
        double rate;
        // In samples. MP3 works in whole frames and adds padding, so its length may be off by up
        // to 2400; the other formats must match exactly.
        int lengthTolerance;
    };

    for (auto c : { Case { "tone.wav", 44100, 0 }, Case { "tone.aiff", 48000, 0 }, Case { "tone.flac", 44100, 0 }, Case { "tone.ogg", 22050, 0 }, Case { "tone.mp3", 44100, 2400 } })
    {
        // As many samples as the rate, so the tone lasts one second and the expected length equals
        // c.rate.
        const auto file = write (c.name, test::makeTone (2, (int) c.rate, c.rate, 440.0), c.rate);
        const auto before = changes.files;
        load (file);

        ASSERT_TRUE (audioFile->isLoaded()) << c.name;
        EXPECT_TRUE (audioFile->isInMemory()) << c.name;
        EXPECT_EQ (audioFile->getNumChannels(), 2);
        EXPECT_NEAR ((double) audioFile->getLength(), c.rate, c.lengthTolerance) << c.name;
        EXPECT_EQ (audioFile->getSampleRate(), c.rate);
        EXPECT_DOUBLE_EQ (playhead.trackStates[trackIndex].rateRatio, c.rate / 44100.0);
        // Replacing the previous file gives one notification, not one for the unload and another
        // for the load.
        EXPECT_EQ (changes.files, before + 1);
        test::runOnMessageThread ([&]
                                  {
            EXPECT_EQ (audioFile->getName(), "tone");
            EXPECT_EQ (audioFile->getCurrentFile().file, file); });

        const auto out = render (2, 4096, 10000);
        // Lossy formats rule out comparing single samples, so a clear level stands as proof that
        // audio came through.
        EXPECT_GT (out.getMagnitude (0, 0, 4096), 0.3f) << c.name;
        EXPECT_TRUE (test::waitUntil ([&]
                                      { return audioFile->getWaveform().isReady(); }))
            << c.name;
    }

    EXPECT_TRUE (missingSamples().isEmpty());
}

TEST_F (AudioFile, ChannelRoutes)
{
    // A stereo file on a mono output is mixed at half level per channel.
    load (write ("stereo.wav", constants ({ 0.4f, 0.2f }, 2000)));
    // Half of 0.4 plus half of 0.2 is 0.3. Reading starts at 500, far from both ends of the file,
    // where fades could change the level.
    EXPECT_NEAR (render (1, 64, 500).getSample (0, 10), 0.3f, 1.0e-5f);

    // Six channels: the first two play.
    load (write ("six.wav", constants ({ 0.1f, 0.2f, 0.9f, 0.9f, 0.9f, 0.9f }, 2000)));
    EXPECT_EQ (audioFile->getNumChannels(), 2);
    // The other four channels hold 0.9, so mixing any of them in would show at once.
    const auto six = render (2, 64, 500);
    EXPECT_NEAR (six.getSample (0, 10), 0.1f, 1.0e-5f);
    EXPECT_NEAR (six.getSample (1, 10), 0.2f, 1.0e-5f);

    // A mono file fills channel 0 only; the track copies it.
    load (write ("mono.wav", constants ({ 0.5f }, 2000)));
    const auto mono = render (2, 64, 500);
    EXPECT_NEAR (mono.getSample (0, 10), 0.5f, 1.0e-5f);
    EXPECT_EQ (mono.getSample (1, 10), 0.0f);
}

TEST_F (AudioFile, ShortFilesWrapWithFadesAtEveryPass)
{
    load (write ("short.wav", constants ({ 1.0f }, 100)));
    const auto out = render (1, 300, 0);

    // The 100 samples play three times. The fade-in follows i / 32, so sample 16 is at 0.5. The
    // fade-out takes the last 32 samples as (100 - i) / 32, so 68 is still at 1 and 99 is down to
    // 1 / 32.
    for (int pass = 0; pass < 3; ++pass)
    {
        const auto at = [&] (int i)
        { return out.getSample (0, pass * 100 + i); };
        EXPECT_NEAR (at (0), 0.0f, 1.0e-5f);
        EXPECT_NEAR (at (16), 0.5f, 1.0e-3f);
        EXPECT_NEAR (at (50), 1.0f, 1.0e-3f);
        EXPECT_NEAR (at (68), 1.0f, 1.0e-3f);
        EXPECT_NEAR (at (99), 1.0f / 32.0f, 1.0e-3f);
    }

    // Positions are taken modulo the length, negative ones too.
    EXPECT_NEAR (render (1, 1, -50).getSample (0, 0), 1.0f, 1.0e-3f);
}

TEST_F (AudioFile, UnreadableFilesRaiseTheMissingSamplesPopup)
{
    const auto garbage = folder.getChild ("garbage.wav");
    garbage.replaceWithText ("RIFF but not really audio");
    const auto text = folder.getChild ("notes.txt");
    text.replaceWithText ("hello");
    const auto dir = folder.getChild ("folder.wav");
    dir.createDirectory();
    // A properly written file with no samples in it counts as unreadable too.
    const auto empty = write ("empty.wav", juce::AudioBuffer<float> (2, 0));
    const auto missing = folder.getChild ("missing.wav");

    // Whatever the reason, a failed load has to leave the track empty: no length in the shared
    // playhead state and no current file.
    for (const auto& file : { garbage, text, dir, empty, missing })
    {
        load (file);
        EXPECT_FALSE (audioFile->isLoaded()) << file.getFileName();
        EXPECT_EQ (playhead.trackStates[trackIndex].sampleLength, 0);
        test::runOnMessageThread ([&]
                                  { EXPECT_EQ (audioFile->getCurrentFile().file, juce::File()); });
    }

    test::drainMessageQueue();
    // Read after the last failure, so the popup must have collected the five paths and not just
    // kept the latest.
    const auto lines = missingSamples();
    for (const auto& file : { garbage, text, dir, empty, missing })
        EXPECT_TRUE (lines.contains (file.getFullPathName())) << file.getFileName();

    EXPECT_EQ (render (2, 64, 0).getMagnitude (0, 64), 0.0f);
}

TEST_F (AudioFile, TruncatedFilesNeverLeaveAHalfLoadedTrack)
{
    const auto whole = write ("whole.wav", test::makeTone (2, 44100, 44100.0, 220.0));
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);

    // The cuts leave almost nothing, a little more, and half of the file.
    for (auto keep : { (size_t) 20, (size_t) 60, bytes.getSize() / 2 })
    {
        const auto cut = folder.getChild ("cut" + juce::String ((int) keep) + ".wav");
        cut.replaceWithData (bytes.getData(), keep);
        load (cut);
        // A cut file may load or fail. What may not happen is a loaded track without samples, or a
        // length left over on a track that isn't loaded.
        EXPECT_EQ (audioFile->isLoaded(), audioFile->getLength() > 0) << keep;
        // The result isn't compared; rendering just has to get through whatever the load left.
        render (2, 512, 0);
    }
}

TEST_F (AudioFile, AHeaderThatClaimsMoreThanTheFileHoldsGetsWhatItHolds)
{
    const auto lying = folder.getChild ("lying.wav");
    // Only 300 samples per channel are really there, so the length must come from the data and not
    // from the header.
    ASSERT_TRUE (test::writeLyingWav (lying, constants ({ 0.5f, 0.25f }, 300), 44100.0));

    load (lying);
    ASSERT_TRUE (audioFile->isLoaded());
    EXPECT_EQ (audioFile->getLength(), 300);
    EXPECT_NEAR (render (2, 64, 100).getSample (1, 10), 0.25f, 1.0e-5f);
}

TEST_F (AudioFile, SamplesThatAreNotFiniteOrHugePlayBounded)
{
    auto audio = constants ({ 0.25f, 0.25f }, 1000);
    const float damaged[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };
    for (int i = 0; i < 5; ++i)
        audio.setSample (0, 500 + i, damaged[i]);

    // Written as float, because integer samples can't hold NaN, infinity or 1.0e30.
    const auto file = folder.getChild ("float.wav");
    ASSERT_TRUE (test::writeFloatWav (file, audio, 44100.0));

    load (file);
    ASSERT_TRUE (audioFile->isLoaded());
    // Starting at 450 puts file sample 500 at index 50 of the output.
    const auto out = render (2, 200, 450);
    // NaN and both infinities become 0, while huge finite values are limited to 16 with their sign
    // kept.
    const float expected[] = { 0.0f, 0.0f, 0.0f, 16.0f, -16.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (out.getSample (0, 50 + i), expected[i]) << i;
    // The neighbour just before the damage and the other channel at the same time keep their
    // values, so the repair works on single samples.
    EXPECT_EQ (out.getSample (0, 49), 0.25f);
    EXPECT_EQ (out.getSample (1, 52), 0.25f);
}

TEST_F (AudioFile, ANewerLoadAlwaysWins)
{
    // Long compressed files take a while to decode, so the first load is still running.
    const auto slow = write ("slow.flac", test::makeTone (2, 44100 * 60, 44100.0, 110.0));
    const auto quick = write ("quick.wav", test::makeTone (1, 1000, 44100.0, 880.0));

    // Repeated, because the outcome depends on how far the first load gets before the second
    // replaces it.
    for (int round = 0; round < 4; ++round)
    {
        test::runOnMessageThread ([&]
                                  {
            // Both calls are made in one go on the message thread, so no message from the first
            // load can be handled between them.
            audioFile->loadFile (ovk::File (slow), false);
            audioFile->loadFile (ovk::File (quick), false); });
        settle();

        ASSERT_TRUE (audioFile->isLoaded());
        // The slow file would give 2646000 samples instead.
        EXPECT_EQ (audioFile->getLength(), 1000) << "round " << round;
        test::runOnMessageThread ([&]
                                  { EXPECT_EQ (audioFile->getCurrentFile().file, quick); });
        // The next round starts from an empty track again.
        test::runOnMessageThread ([&]
                                  { audioFile->clearFile(); });
    }
}

TEST_F (AudioFile, ClearingDuringALoadLeavesItEmpty)
{
    const auto slow = write ("slow.flac", test::makeTone (2, 44100 * 60, 44100.0, 110.0));

    test::runOnMessageThread ([&]
                              {
        // Cleared in the same callback, so the load has had no chance to deliver its result
        // through a message. When it does finish, it must not bring the file back.
        audioFile->loadFile (ovk::File (slow), false);
        audioFile->clearFile(); });
    settle();

    EXPECT_FALSE (audioFile->isLoaded());
    EXPECT_FALSE (audioFile->isLoading());
    EXPECT_EQ (audioFile->getLength(), 0);
    test::runOnMessageThread ([&]
                              { EXPECT_EQ (audioFile->getCurrentFile().file, juce::File()); });
}

TEST_F (AudioFile, LoadingTheLoadedFileAgainDoesNothing)
{
    const auto file = write ("same.wav", test::makeTone (2, 4410, 44100.0, 440.0));
    load (file);
    // Taken after the first load, so any further notification means that the second call wasn't
    // ignored.
    const auto count = changes.files;
    load (file);
    EXPECT_EQ (changes.files, count);
}

TEST_F (AudioFile, WaveformLevels)
{
    // 12288 x 4 samples of a signal whose peaks differ bucket by bucket.
    constexpr int len = 12288 * 4;
    juce::AudioBuffer<float> audio (1, len);
    // The multiplier scatters the magnitudes between 0 and 0.999, and every other sample is
    // negative or zero, so a level that ignored the sign wrongly would differ. The product peaks
    // near 389 million, which fits an int.
    for (int i = 0; i < len; ++i)
        audio.setSample (0, i, (float) ((i * 7919) % 1000) / 1000.0f * ((i % 2) ? 1.0f : -1.0f));

    load (write ("levels.wav", audio));
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return audioFile->getWaveform().isReady(); }));

    const auto& w = audioFile->getWaveform();
    // Scans the source samples directly, so the expected peaks don't depend on the code being
    // tested.
    const auto peakOf = [&] (int from, int count)
    {
        float p = 0.0f;
        for (int i = from; i < from + count; ++i)
            p = juce::jmax (p, std::abs (audio.getSample (0, i)));
        return p;
    };

    // One bucket covers 4 samples here, so the last one, 12287, takes samples 49148 to 49151 at
    // the very end. At level 0 a bucket covers 128.
    const auto& finest = w.getLevel (10);
    for (int i : { 0, 1, 777, 12287 })
        EXPECT_NEAR (finest[(size_t) i], peakOf (4 * i, 4), 1.0e-4f) << i;

    EXPECT_NEAR (w.getLevel (0)[0], peakOf (0, 128), 1.0e-4f);

    // A level 5 bucket is the largest of four neighbours in level 9, so bucket 2303 comes from
    // 9212 to 9215. Peaks are picked and not recomputed, which allows an exact comparison.
    for (int j : { 0, 5, 2303 })
    {
        const auto& l9216 = w.getLevel (9);
        const auto expected = std::max ({ l9216[(size_t) (4 * j)], l9216[(size_t) (4 * j + 1)], l9216[(size_t) (4 * j + 2)], l9216[(size_t) (4 * j + 3)] });
        EXPECT_EQ (w.getLevel (5)[(size_t) j], expected) << j;
    }

    for (int l = 0; l < OVWaveform::numLevels; ++l)
        EXPECT_EQ ((int) w.getLevel (l).size(), OVWaveform::levelSizes[(size_t) l]);
}

TEST_F (AudioFile, SilentSampleGivesAZeroOverviewOnce)
{
    juce::AudioBuffer<float> silence (2, 20000);
    silence.clear();
    load (write ("silence.wav", silence));
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return audioFile->getWaveform().isReady(); }));
    // Runs a waveform notification that may still be queued, so that it is counted below.
    test::drainMessageQueue();

    for (int l = 0; l < OVWaveform::numLevels; ++l)
        for (auto v : audioFile->getWaveform().getLevel (l))
            ASSERT_EQ (v, 0.0f);

    // One clear at the load's reset would be a second; this track was empty before.
    test::runOnMessageThread ([&]
                              { EXPECT_EQ (changes.waveforms, 1); });
}

TEST_F (AudioFile, TheMessageOfAReplacedLoadChangesNothing)
{
    const auto bad = folder.getChild ("bad.wav");
    bad.replaceWithText ("not audio");
    const auto good = write ("good.flac", test::makeTone (2, 44100 * 10, 44100.0, 330.0));

    test::runOnMessageThread ([&]
                              {
        // The failing load has finished and posted its message before the next load starts.
        audioFile->loadFile (ovk::File (bad), false);
        // Waiting here keeps the message thread busy, so the failure's message can't be handled
        // until the good load has started. By then it is outdated and must be recognised as such.
        while (pool.getNumJobs() > 0)
            juce::Thread::yield();

        audioFile->loadFile (ovk::File (good), false); });
    settle();

    // Acting on the old failure would have cleared the file and its name.
    EXPECT_TRUE (audioFile->isLoaded());
    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (audioFile->getCurrentFile().file, good);
        EXPECT_EQ (audioFile->getName(), "good"); });
}
