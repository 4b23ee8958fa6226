/*
 * Drives the export manager of a real processor and checks the WAV and MIDI files it leaves on
 * disk. The fixture loads test tones, sets step patterns, exports on the message thread and reads
 * the result back, so tests can compare it with live playback, with other exports or with
 * hand-built bytes. Source 0 is the mix, or the step sequence for MIDI, and source n is the track
 * with index n - 1. Audio exports run in the background and report through callbacks, so tests
 * wait for an end and then drain the message queue before counting calls. The other tests stop,
 * replace, destroy or block an export and check which files and callbacks remain.
 */
#include "OVExportManager.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "support/AudioFixtures.h"
#include "support/MessageThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

namespace
{
// Sixteen 1/32 notes make two quarter notes, which last one second at 120 BPM, hence 44100
// samples.
constexpr int pattern = 44100; // 44.1 kHz, 120 BPM, sixteen 1/32 steps
constexpr int blockSize = 512;

// A stream that takes a fixed number of bytes, then fails like a full disk.
class FullDisk : public juce::OutputStream
{
public:
    explicit FullDisk (size_t capacityToUse)
        : capacity (capacityToUse)
    {
    }

    void flush() override {}
    // Seeking has to work because a WAV writer goes back to its header to fill in the final sizes.
    bool setPosition (juce::int64 p) override { return data.setPosition (p); }
    juce::int64 getPosition() override { return data.getPosition(); }

    bool write (const void* bytes, size_t n) override
    {
        // The limit is checked before anything is stored, so a refused block leaves no part
        // behind. With a capacity of 100000, a write of 2000 bytes at position 99000 fails, while
        // a rewrite of the header at position 0 still succeeds.
        if ((size_t) data.getPosition() + n > capacity)
            return false;
        return data.write (bytes, n);
    }

private:
    const size_t capacity;
    juce::MemoryOutputStream data;
};

// Counts callbacks instead of flagging them, so that a test can tell one call from two.
struct Calls
{
    int done = 0, stopped = 0;
};

// Gives each test its own processor, prepared at 44.1 kHz with the 1/32 grid that the constant for
// the pattern length assumes. Tests that need another grid or range set it themselves.
class Export : public ::testing::Test
{
protected:
    Export()
    {
        processor->prepareToPlay (44100.0, blockSize);
        playhead.setSync (false, false);
        playhead.setQuantization (OVQuantization::thirtySecond);
        test::runOnMessageThread ([this]
                                  { exporter.onExportStopped = [this]
                                    { ++calls.stopped; }; });
    }

    // The order matters: the jobs are stopped first, with up to ten seconds to finish, and then
    // the messages they posted are handled. Both happen while the members still exist, because the
    // callbacks refer to this fixture.
    ~Export() override
    {
        manager.pool.removeAllJobs (true, 10000);
        test::drainMessageQueue();
    }

    // A stereo tone one pattern long, louder on the left, loaded into a track.
    void loadTone (int track, double frequency)
    {
        auto tone = test::makeTone (2, pattern, 44100.0, frequency, 0.6f);
        // The left channel keeps its peak of 0.6 and the right one drops to 0.3, so swapped or
        // merged channels would show in a comparison.
        tone.applyGain (1, 0, pattern, 0.5f);
        const auto file = folder.getChild ("tone" + juce::String (track) + ".wav");
        ASSERT_TRUE (test::writeWav (file, tone, 44100.0));
        auto& audioFile = sequencer.getTrack (track).getAudioFile();
        test::runOnMessageThread ([&]
                                  { audioFile.loadFile (ovk::File (file), false); });
        // Loading goes on after loadFile returns. The end of loading does not mean success, so
        // isLoaded is asserted separately.
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return ! audioFile.isLoading(); },
                                      20000));
        ASSERT_TRUE (audioFile.isLoaded());
        // At this factor the loop adds no cycle to an export, which is therefore one range long
        // unless a test picks another factor.
        test::runOnMessageThread ([&]
                                  { sequencer.getTrack (track).setFactor (OVTrackFactor::Two); });
    }

    void setCells (const std::function<bool (int track, int step)>& on)
    {
        // Cells are indexed by step first and track second, while the predicate takes the track
        // first. Every cell is written, so nothing of an earlier pattern survives.
        OVPattern::Cells cells {};
        for (int s = 0; s < 16; ++s)
            for (int t = 0; t < 6; ++t)
                cells[(size_t) s][(size_t) t] = on (t, s) ? 1 : 0;
        sequencer.setPattern (cells);
    }

    // Exports and waits for the completed file; an empty buffer when it did not complete.
    juce::AudioBuffer<float> render (unsigned char source)
    {
        // A new number for each call keeps a failed export from being mistaken for the file of an
        // earlier one.
        const auto file = folder.getChild ("loop" + juce::String (++exports) + ".wav");
        auto finished = false;
        test::runOnMessageThread ([&]
                                  { EXPECT_TRUE (exporter.exportAudioFile (source, file, [&]
                                                                           { finished = true; })); });
        EXPECT_TRUE (test::waitUntil ([&]
                                      { return finished; },
                                      60000));
        // By the time the completion callback has run, the manager must have let go of its render.
        EXPECT_EQ (exporter.getProcessor(), nullptr);
        return finished ? read (file) : juce::AudioBuffer<float> {};
    }

    static std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        // The reader owns the stream. The final argument makes JUCE delete the stream as well when
        // the data is no readable WAV, in which case the result is null.
        return std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    }

    static juce::AudioBuffer<float> read (const juce::File& file)
    {
        auto reader = openWav (file);
        // A file that cannot be opened gives a buffer without samples, so a caller's check of the
        // length fails instead of the program crashing.
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    // The main output of the next samples of live playback.
    juce::AudioBuffer<float> renderLive (int numSamples)
    {
        juce::AudioBuffer<float> recorded (2, numSamples), block (2 * OVProcessor::numOutputBuses, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < numSamples; done += blockSize)
        {
            // The last block is cut to what remains: 44100 samples are 86 blocks of 512 and one of
            // 68. Without this the copy would run past the end of the recording.
            const auto n = juce::jmin (blockSize, numSamples - done);
            block.setSize (block.getNumChannels(), n, false, false, true);
            {
                // The lock keeps processBlock apart from code on the message thread that takes the
                // same lock.
                const juce::ScopedLock sl (processor->getCallbackLock());
                processor->processBlock (block, midi);
            }
            // The block holds a stereo pair for each output bus, and channels 0 and 1 are the main
            // one.
            for (int c = 0; c < 2; ++c)
                recorded.copyFrom (c, done, block, c, 0, n);
        }

        return recorded;
    }

    int popups (OVPopupType type)
    {
        int n = 0;
        test::runOnMessageThread ([&]
                                  {
            // The comparison adds 1 for each popup of the wanted type and 0 for the others.
            for (auto& popup : manager.popupController->getPopups())
                n += popup->getType() == type; });
        return n;
    }

    // The order of these members matters. The references below are bound through the processor, so
    // it must be built before them, and the folder comes first so that it is destroyed after the
    // processor that uses its files.
    test::TemporaryFolder folder;
    test::MessageThreadOwned<OVProcessor> processor;
    OVPlayhead& playhead = processor->getPlayhead();
    OVManager& manager = processor->getManager();
    OVSequencer& sequencer = manager.sequencer;
    OVExportManager& exporter = manager.exportManager;
    Calls calls;
    int exports = 0;
};

// Returns the largest distance between a and b scaled by gain, over both channels and the samples
// from "from" up to but not including "to". Both buffers need two channels and at least "to"
// samples, since getSample does no bounds check in a release build.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float gain, int from, int to)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = from; i < to; ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (c, i) - gain * b.getSample (c, i)));
    return worst;
}

// A missing or unreadable file gives an empty vector, which differs from any real content it is
// compared with.
std::vector<juce::uint8> bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return { data, data + block.getSize() };
}

// Builds the whole expected file around the given events, which must already carry their delta
// times. Comparing complete files also catches a wrong header, length or trailing byte.
std::vector<juce::uint8> smf (std::vector<juce::uint8> events)
{
    // The header announces a single track and 0x03c0 = 960 ticks per quarter note, which the tick
    // counts in the tests below rely on.
    std::vector<juce::uint8> bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xc0, 'M', 'T', 'r', 'k' };
    // The tempo event at 120 BPM leads every track; the end-of-track event closes it.
    events.insert (events.begin(), { 0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 });
    events.insert (events.end(), { 0x00, 0xff, 0x2f, 0x00 });
    // Taken after both insertions, because the length covers the tempo and end events too. Without
    // other events it is 7 + 4 = 11, written as 0, 0, 0, 11 with the highest byte first.
    const auto size = (juce::uint32) events.size();
    bytes.insert (bytes.end(), { (juce::uint8) (size >> 24), (juce::uint8) (size >> 16), (juce::uint8) (size >> 8), (juce::uint8) size });
    bytes.insert (bytes.end(), events.begin(), events.end());
    return bytes;
}
} // namespace

TEST_F (Export, WritesA24BitStereoBroadcastWaveOfTheRange)
{
    loadTone (0, 300.0);
    test::runOnMessageThread ([&]
                              { sequencer.getTrack (0).setFactor (OVTrackFactor::One); });
    const auto file = folder.getChild ("header.wav");
    auto finished = false;
    test::runOnMessageThread ([&]
                              { ASSERT_TRUE (exporter.exportAudioFile (1, file, [&]
                                                                       { finished = true; })); });
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return finished; },
                                  60000));

    const auto reader = openWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 2 * pattern) << "a loop at \"x1\" plays two ranges";

    const auto& meta = reader->metadataValues;
    EXPECT_EQ (meta[juce::WavAudioFormat::bwavDescription], "Sample created with Orvane Driftwave");
    EXPECT_EQ (meta[juce::WavAudioFormat::bwavOriginator], "");
    EXPECT_EQ (meta[juce::WavAudioFormat::bwavOriginatorRef], "");
    // The values depend on when the test runs, so only their form is checked.
    EXPECT_TRUE (std::regex_match (meta[juce::WavAudioFormat::bwavOriginationDate].toStdString(), std::regex (R"(\d{4}-\d\d-\d\d)")));
    EXPECT_TRUE (std::regex_match (meta[juce::WavAudioFormat::bwavOriginationTime].toStdString(), std::regex (R"(\d\d:\d\d:\d\d)")));
    EXPECT_EQ (meta[juce::WavAudioFormat::bwavTimeReference], "0");
    EXPECT_EQ (meta[juce::WavAudioFormat::bwavCodingHistory], "");
}

TEST_F (Export, LengthIsTheRangeTimesTheLongestLoop)
{
    loadTone (0, 300.0);
    loadTone (1, 450.0);
    playhead.setRange ({ 0.0, 0.25 }, false);
    // A quarter of the pattern is 11025 samples, so the first case, with eight cycles, must give
    // 88200.
    const auto range = pattern / 4;

    struct Case
    {
        OVTrackFactor factor;
        bool trim;
        // The expected count doubles each time the factor halves below "x2": 1, 2, 4, 8. It never
        // falls below one, as "x4" shows, and a trimmed track needs one cycle whatever its factor.
        int cycles;
    };

    // Track 2 stays at "x2", which adds no cycle.
    for (const auto& c : { Case { OVTrackFactor::Quarter, false, 8 }, Case { OVTrackFactor::Half, false, 4 }, Case { OVTrackFactor::One, false, 2 }, Case { OVTrackFactor::Two, false, 1 }, Case { OVTrackFactor::Four, false, 1 }, Case { OVTrackFactor::Quarter, true, 1 } })
    {
        test::runOnMessageThread ([&]
                                  {
            sequencer.getTrack (0).setFactor (c.factor);
            sequencer.getTrack (0).setTrim (c.trim); });
        EXPECT_EQ (render (0).getNumSamples(), c.cycles * range) << "factor " << (int) c.factor << " trim " << c.trim;
    }

    // A factor counts only for a track that is rendered.
    test::runOnMessageThread ([&]
                              {
        sequencer.getTrack (0).setTrim (false);
        sequencer.getTrack (0).setFactor (OVTrackFactor::Quarter); });
    // Track 1 alone would need eight cycles now, but rendering track 2 gives a single one.
    EXPECT_EQ (render (2).getNumSamples(), range);
}

TEST_F (Export, SilenceOrNothingWithoutAudio)
{
    const auto silence = render (0);
    EXPECT_EQ (silence.getNumSamples(), pattern) << "no track rendered: silence of the full length";
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);

    // The playhead allows no empty range; its shortest one renders whole cycles of itself.
    loadTone (0, 300.0);
    playhead.setRange ({ 0.5, 0.5 }, false);
    const auto shortest = render (0).getNumSamples();
    // Asserted rather than expected, because the remainder below divides by it.
    ASSERT_GT (playhead.rangeLength, 0);
    EXPECT_GT (shortest, 0);
    EXPECT_EQ (shortest % playhead.rangeLength, 0);
}

TEST_F (Export, TheLastSamplesFadeToSilence)
{
    loadTone (0, 300.0);
    setCells ([] (int, int)
              { return true; });
    const auto audio = render (1);
    const auto n = audio.getNumSamples();
    ASSERT_EQ (n, pattern);

    // The peak of the 64 samples just ahead of the last 32 serves as the full level. It must be
    // clearly audible, or the limits below would hold for silence as well.
    const auto before = audio.getMagnitude (0, n - 96, 64);
    ASSERT_GT (before, 0.3f);

    // The limit falls in a straight line: sample 0 may still reach the full level, sample 16 half
    // of it and sample 31 a thirty-second. The small constant allows for rounding.
    for (int i = 0; i < 32; ++i)
        EXPECT_LE (std::abs (audio.getSample (0, n - 32 + i)), before * (32 - i) / 32.0f + 1.0e-4f) << i;
}

TEST_F (Export, MatchesLivePlayback)
{
    loadTone (0, 300.0);
    loadTone (1, 450.0);
    // Track 1 sounds on the even steps from 4 to 14 and track 2 on steps 3 to 8. They overlap on
    // 4, 6 and 8, so the comparison covers each track alone as well as both together.
    setCells ([] (int t, int s)
              { return t == 0 ? s >= 4 && s % 2 == 0 : s >= 3 && s < 9; });
    test::runOnMessageThread ([&]
                              {
        // Uneven volumes and pans make the comparison cover those settings too, as they must act
        // alike in live and offline rendering.
        sequencer.getTrack (0).setVolume (70);
        sequencer.getTrack (0).setPan (-20);
        sequencer.getTrack (1).setPan (30);
        sequencer.setMasterVolume (80); });

    // Recording starts with the transport, so sample 0 of the live buffer is the start of the
    // range, just as in the exported file.
    playhead.setPlaying (true, false, true);
    const auto live = renderLive (pattern);

    // Exported in the middle of the range, it still starts at the range's first sample.
    renderLive (pattern / 3);
    const auto offline = render (0);
    ASSERT_EQ (offline.getNumSamples(), pattern);

    // Away from live playback's start fade and the file's end fade.
    EXPECT_GT (live.getRMSLevel (0, 0, pattern), 0.05f);
    // The comparison covers samples 16 to 44067. The level check before it rules out two silent
    // buffers that merely agree.
    EXPECT_LT (maxDifference (offline, live, 1.0f, 16, pattern - 32), 0.01f);
}

TEST_F (Export, GatesSwitchARampBeforeTheirStep)
{
    // A step is 44100 / 16 = 2756.25 samples, cut to 2756. The ramp follows from that: 2692 * 0.08
    // = 215.36, cut to 215, plus 64 gives 279.
    constexpr int step = 2756, ramp = 279; // 64 + floor (20 * 0.004 * (2756 - 64))
    loadTone (0, 300.0);
    setCells ([] (int, int s)
              { return s == 0; });
    // This factor makes the file two ranges long, so the change from one cycle to the next can be
    // checked inside it.
    test::runOnMessageThread ([&]
                              { sequencer.getTrack (0).setFactor (OVTrackFactor::One); });
    const auto audio = render (1);
    ASSERT_EQ (audio.getNumSamples(), 2 * pattern);

    // The peak of the left channel from "from" up to but not including "to".
    const auto level = [&] (int from, int to)
    { return audio.getMagnitude (0, from, to - from); };
    EXPECT_GT (level (0, step - ramp), 0.3f);
    // Eight samples around the middle of the closing ramp, from 2617 on, must already be below
    // half the open level. This shows that the gate closes ahead of the step's end, not after it.
    EXPECT_LT (level (step - ramp / 2, step - ramp / 2 + 8), 0.5f * level (0, step - ramp)) << "closing";
    EXPECT_EQ (level (step, 16 * step - ramp), 0.0f);

    // Step 0 of the next cycle opens during the last ramp of this one (the last step ends 4
    // samples before the range: steps are whole samples long).
    EXPECT_GT (level (16 * step - ramp / 2, 16 * step - ramp / 2 + 8), 0.0f);
    EXPECT_GT (level (pattern, pattern + step - ramp), 0.3f);
    EXPECT_EQ (level (pattern + step, pattern + 16 * step - ramp), 0.0f);
}

TEST_F (Export, MixFollowsMuteAndSoloButOneTrackDoesNot)
{
    loadTone (0, 300.0);
    loadTone (1, 450.0);
    setCells ([] (int, int)
              { return true; });
    // A render of one track leaves out the master volume while the mix applies it, so the tracks
    // are scaled by this gain before they are compared with the mix.
    const auto master = OVTrack::gainOfVolume (sequencer.getMasterVolume());
    test::runOnMessageThread ([&]
                              { sequencer.getTrack (0).setMute (true); });

    const auto first = render (1);
    const auto second = render (2);
    EXPECT_GT (first.getRMSLevel (0, 0, pattern), 0.1f) << "one track alone ignores its mute";
    EXPECT_LT (maxDifference (render (0), second, master, 0, pattern), 1.0e-4f) << "the mix leaves the muted track out";

    test::runOnMessageThread ([&]
                              {
        // The mute is lifted first, so that only the solo can decide which tracks are heard.
        sequencer.getTrack (0).setMute (false);
        sequencer.getTrack (0).setSolo (true); });
    EXPECT_LT (maxDifference (render (0), first, master, 0, pattern), 1.0e-4f) << "a solo leaves every other track out";
}

TEST_F (Export, StoppingOrReplacingARenderDeletesItsFile)
{
    loadTone (0, 300.0);
    // At this factor the render is eight patterns long.
    test::runOnMessageThread ([&]
                              { sequencer.getTrack (0).setFactor (OVTrackFactor::Quarter); });
    const auto first = folder.getChild ("first.wav"), second = folder.getChild ("second.wav");
    auto firstDone = 0;
    auto secondDone = false;

    // All of this runs as one message, so no completion posted meanwhile can be handled between
    // the steps. The checks therefore see what each call has done by the time it returns.
    test::runOnMessageThread ([&]
                              {
        ASSERT_TRUE (exporter.exportAudioFile (0, first, [&] { ++firstDone; }));
        exporter.stopAudioExport();
        EXPECT_FALSE (first.exists());
        EXPECT_EQ (calls.stopped, 1);
        EXPECT_EQ (exporter.getProgress(), 0.0f);

        exporter.stopAudioExport();
        EXPECT_EQ (calls.stopped, 1) << "nothing runs: nothing to stop";

        ASSERT_TRUE (exporter.exportAudioFile (0, first, [&] { ++firstDone; }));
        // Starting an export while another runs counts as a stop: the first file is deleted and
        // the callback raises the count to 2 before this call returns.
        ASSERT_TRUE (exporter.exportAudioFile (0, second, [&] { secondDone = true; }));
        EXPECT_FALSE (first.exists());
        EXPECT_EQ (calls.stopped, 2); });

    ASSERT_TRUE (test::waitUntil ([&]
                                  { return secondDone; },
                                  60000));
    // Gives a late completion of the first render its chance to run, without which the zero below
    // would prove little.
    test::drainMessageQueue();
    EXPECT_EQ (firstDone, 0) << "a stopped render never completes";
    EXPECT_EQ (calls.stopped, 2);
    EXPECT_EQ (read (second).getNumSamples(), 8 * pattern);
}

TEST_F (Export, AStaleCompletionDoesNothing)
{
    loadTone (0, 300.0);
    const auto quick = folder.getChild ("quick.wav"), slow = folder.getChild ("slow.wav");
    auto quickDone = 0;
    auto slowDone = false;

    test::runOnMessageThread ([&]
                              {
        // An empty range becomes the shortest one the playhead allows, so this render ends
        // quickly.
        playhead.setRange ({ 0.0, 0.0 }, false);
        ASSERT_TRUE (exporter.exportAudioFile (0, quick, [&] { ++quickDone; }));

        // Its end is posted, but this thread handles it only after the next export started.
        while (! exporter.getProcessor()->hasEnded())
            juce::Thread::sleep (1);

        playhead.setRange ({ 0.0, 1.0 }, false);
        // The quick render has ended but was never reported, so this call still replaces it. Its
        // posted completion must neither call back nor touch the new export, and its file is
        // removed.
        ASSERT_TRUE (exporter.exportAudioFile (0, slow, [&] { slowDone = true; })); });

    ASSERT_TRUE (test::waitUntil ([&]
                                  { return slowDone; },
                                  60000));
    test::drainMessageQueue();
    EXPECT_EQ (quickDone, 0);
    EXPECT_FALSE (quick.exists());
    EXPECT_EQ (read (slow).getNumSamples(), pattern);
}

TEST_F (Export, DestroyingTheManagerMidRenderRemovesThePartialFile)
{
    const auto file = folder.getChild ("partial.wav");
    // A second instance is used because the fixture still needs its own in the destructor. The
    // pointer allows it to be destroyed in the middle of the test.
    auto other = std::make_unique<test::MessageThreadOwned<OVProcessor>>();
    (*other)->prepareToPlay (44100.0, blockSize);
    // Lives outside the second instance, so the callbacks have somewhere to count and the result
    // can be read after that instance is gone.
    Calls own;

    // Started and destroyed in one go, so its completion cannot be handled in between.
    test::runOnMessageThread ([&]
                              {
        auto& exports = (*other)->getManager().exportManager;
        exports.onExportStopped = [&] { ++own.stopped; };
        ASSERT_TRUE (exports.exportAudioFile (0, file, [&] { ++own.done; }));
        other.reset(); });
    test::drainMessageQueue();

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (own.done + own.stopped, 0) << "nothing is called";
}

TEST_F (Export, AFailingWriteStopsTheRenderAndLeavesNoFile)
{
    loadTone (0, 300.0);
    const auto target = folder.getChild ("full.wav");
    // The audio goes into the stream that fails, so this file stands for the partial output that
    // the manager must delete when the export breaks off.
    ASSERT_TRUE (target.replaceWithText ("partly written"));
    Calls own;

    // One pattern of 24-bit stereo takes 44100 * 6 = 264600 bytes, so the stream accepts the
    // header and fails partway through the audio.
    test::runOnMessageThread ([&]
                              { ASSERT_TRUE (exporter.exportAudio (0, std::make_unique<FullDisk> (100000), target, [&]
                                                                   { ++own.done; })); });
    // Success is never reported here, so the end shows in the manager having no render any more.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return exporter.getProcessor() == nullptr; },
                                  60000));
    test::drainMessageQueue();

    EXPECT_FALSE (target.exists());
    EXPECT_EQ (own.done, 0) << "never reported as exported";
    EXPECT_EQ (calls.stopped, 1) << "the panel resets its buttons";
    EXPECT_EQ (popups (OVPopupType::exportFileError), 1);

    // A stream that fails at once starts nothing.
    test::runOnMessageThread ([&]
                              { EXPECT_FALSE (exporter.exportAudio (0, std::make_unique<FullDisk> (10), target, nullptr)); });
    EXPECT_EQ (exporter.getProcessor(), nullptr);

    // Even an empty sequence needs 22 bytes up to the events and 11 for them, 33 in all, so 20 are
    // too few.
    FullDisk midi (20);
    EXPECT_FALSE (exporter.writeMidi (0, midi));

    // The parent folder does not exist, so neither format can create its file, and neither may
    // leave anything there.
    const auto unwritable = folder.getChild ("missing").getChildFile ("loop.mid");
    test::runOnMessageThread ([&]
                              {
        EXPECT_FALSE (exporter.exportMidiFile (0, unwritable));
        EXPECT_FALSE (exporter.exportAudioFile (0, unwritable.withFileExtension ("wav"), nullptr)); });
    EXPECT_FALSE (unwritable.exists());
}

TEST_F (Export, AnExportOverAFileItCannotReplaceLeavesThatFileAsItWas)
{
    loadTone (0, 300.0);

    struct Case
    {
        const char* what;
        const char* extension;
        // "replaced" tells whether the target must hold new content afterwards. "started" is what
        // exportAudioFile must return and is read only for the WAV cases, as a MIDI export is
        // finished when its call returns.
        bool lockFolder, lockFile, replaced, started;
    };

    const Case cases[] = {
        { "a WAV over a file", ".wav", false, false, true, true },
        { "a MIDI file over a file", ".mid", false, false, true, false },
        { "a WAV in a folder where nothing can be deleted", ".wav", true, false, false, false },
        { "a MIDI file in a folder where nothing can be deleted", ".mid", true, false, false, false },
        { "a WAV over a file that cannot be replaced", ".wav", false, true, false, true },
        { "a MIDI file over a file that cannot be replaced", ".mid", false, true, false, false },
    };

    for (const auto& c : cases)
    {
        const auto where = folder.getChild (c.what);
        const auto target = where.getChildFile (juce::String ("old") + c.extension);
        const auto wav = target.hasFileExtension ("wav");
        ASSERT_TRUE (where.createDirectory());
        ASSERT_TRUE (target.replaceWithText ("the user's old file"));
        const auto old = bytesOf (target);
        // The cases share one fixture, so the count and the popups of the previous case are
        // cleared before each run.
        calls = {};
        test::runOnMessageThread ([&]
                                  { manager.popupController->removePopupMessage (OVPopupType::exportFileError, 0); });

        // Leaving the loop body releases the lock as well, so a case that is skipped or fails does
        // not leave its folder locked.
        std::optional<test::Unchangeable> lock;
        if (c.lockFolder || c.lockFile)
        {
            lock.emplace (c.lockFolder ? where : target);
            if (! lock->isSet())
            {
                ADD_FAILURE() << c.what << ": the file system cannot lock it here";
                continue;
            }
        }

        bool ok = false;
        auto finished = false;
        test::runOnMessageThread ([&]
                                  { ok = wav ? exporter.exportAudioFile (0, target, [&]
                                                                                                          { finished = true; })
                                                                              : exporter.exportMidiFile (0, target); });
        if (wav)
        {
            EXPECT_EQ (ok, c.started) << c.what;
            ASSERT_TRUE (test::waitUntil ([&]
                                          { return exporter.getProcessor() == nullptr; },
                                          60000));
            test::drainMessageQueue();
            EXPECT_EQ (finished, c.replaced) << c.what;
            // A render that starts but cannot replace the target gives one stop and one popup,
            // hence 2. One that is refused at the start gives neither, and its return value alone
            // reports it.
            EXPECT_EQ (calls.stopped + popups (OVPopupType::exportFileError), c.started && ! c.replaced ? 2 : 0) << c.what << ": the failed move is reported";
        }
        else
        {
            EXPECT_EQ (ok, c.replaced) << c.what;
        }

        // The lock is released before the checks, so that it cannot get in the way of reading the
        // target or listing its folder.
        lock.reset();
        EXPECT_EQ (bytesOf (target) == old, ! c.replaced) << c.what;
        // The target itself is the one entry; a temporary file left behind would make it two.
        EXPECT_EQ (where.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1) << c.what << ": nothing left beside it";

        // A WAV holds the date and time of its export, so it is only opened, whereas the MIDI file
        // can be compared byte for byte.
        if (c.replaced && wav)
            EXPECT_NE (openWav (target), nullptr) << c.what << ": a whole file, not the old one with more";
        else if (c.replaced)
            EXPECT_EQ (bytesOf (target), smf ({})) << c.what;
    }
}

TEST_F (Export, WritesTheStepSequenceAsMidi)
{
    // An eighth note is half of 960 ticks, so each step is 480 ticks long.
    playhead.setQuantization (OVQuantization::eighth);
    const auto file = folder.getChild ("sequence.mid");

    test::runOnMessageThread ([&]
                              { ASSERT_TRUE (exporter.exportMidiFile (0, file)); });
    EXPECT_EQ (bytesOf (file), smf ({})) << "an empty pattern: the tempo event only";

    // Track 1 on step 0 is note 65 from tick 0 to 479; the muted track 2 is left out.
    setCells ([] (int t, int s)
              { return (t == 0 && s == 0) || (t == 1 && s == 5); });
    test::runOnMessageThread ([&]
                              {
        sequencer.getTrack (1).setMute (true);
        ASSERT_TRUE (exporter.exportMidiFile (0, file)); });
    // The delta 0x83 0x5f is 3 * 128 + 95 = 479: the note ends one tick before the next step. Note
    // 65 is the root 60 plus 5 for the first of six tracks.
    EXPECT_EQ (bytesOf (file), smf ({ 0x00, 0x90, 65, 127, 0x83, 0x5f, 0x80, 65, 0 }));

    // Track 6 is the root; running status joins the note-offs of one tick.
    setCells ([] (int t, int s)
              { return s == 1 && t >= 4; });
    test::runOnMessageThread ([&]
                              {
        exporter.setRootNote (72);
        ASSERT_TRUE (exporter.exportMidiFile (0, file)); });
    // The first delta, 0x83 0x60, is 480, the start of step 1. With root 72 the fifth track gives
    // 73 and the sixth 72. The second note of each pair has delta 0 and no status byte of its own.
    EXPECT_EQ (bytesOf (file), smf ({ 0x83, 0x60, 0x90, 73, 127, 0x00, 72, 127, 0x83, 0x5f, 0x80, 73, 0, 0x00, 72, 0 }));
}

TEST_F (Export, WritesATracksSlicesAsMidi)
{
    playhead.setQuantization (OVQuantization::eighth);
    auto& track = sequencer.getTrack (2);
    OVTrackSlice slices[OVTrackState::maxSlices];
    // Starting from the track's own slices leaves the other thirteen at their defaults, which the
    // loop over the expected notes relies on.
    std::copy (std::begin (track.getState().slices), std::end (track.getState().slices), std::begin (slices));
    // Density 2 means two additional hits: the 480 ticks are split into three of 160, each
    // sounding for 159.
    slices[0].density = 2;
    slices[0].pitch = -12;
    slices[1].volume = 0;
    slices[2].volume = 100;
    slices[2].pitch = 12;
    const auto file = folder.getChild ("pattern.mid");

    test::runOnMessageThread ([&]
                              {
        track.setSlices (slices, false);
        // A high root makes slice 2 overflow: 120 + 12 = 132 does not fit in seven bits and wraps
        // to 4. Slice 0 gives 120 - 12 = 108.
        exporter.setRootNote (120);
        ASSERT_TRUE (exporter.exportMidiFile (3, file)); });

    juce::MidiFile midi;
    juce::FileInputStream in (file);
    ASSERT_TRUE (midi.readFrom (in));
    ASSERT_EQ (midi.getNumTracks(), 1);
    EXPECT_EQ (midi.getTimeFormat(), 960);
    const auto& events = *midi.getTrack (0);

    struct Note
    {
        int on, off, note, velocity;
    };

    // 16 slices of 480 ticks; three repeats share slice 0, each ending a tick early.
    std::vector<Note> expected { { 0, 159, 108, 114 }, { 160, 319, 108, 114 }, { 320, 479, 108, 114 }, { 480, 959, 120, 0 }, { 960, 1439, 132 & 0x7f, 127 } };
    for (int i = 3; i < 16; ++i)
        expected.push_back ({ i * 480, i * 480 + 479, 120, 114 });

    // Between the tempo event and the end of the track, pairs of note-on and note-off.
    ASSERT_EQ (events.getNumEvents(), 2 + 2 * (int) expected.size());
    EXPECT_TRUE (events.getEventPointer (0)->message.isTempoMetaEvent());
    EXPECT_TRUE (events.getEventPointer (events.getNumEvents() - 1)->message.isEndOfTrackMetaEvent());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Event 0 is the tempo, so note i sits at 1 + 2i and 2 + 2i. The 18 expected notes take 36
        // events, 38 with the two at the ends.
        const auto& on = events.getEventPointer (1 + 2 * (int) i)->message;
        const auto& off = events.getEventPointer (2 + 2 * (int) i)->message;
        // The raw bytes are compared because slice 1 has velocity 0, and JUCE's isNoteOn does not
        // count such a message as a note-on by default.
        EXPECT_EQ (on.getRawData()[0], 0x90) << i;
        EXPECT_EQ (on.getRawData()[1], expected[i].note) << i;
        EXPECT_EQ (on.getRawData()[2], expected[i].velocity) << i;
        EXPECT_EQ (on.getTimeStamp(), expected[i].on) << i;
        EXPECT_TRUE (off.isNoteOff (false) && off.getNoteNumber() == expected[i].note) << i;
        EXPECT_EQ (off.getTimeStamp(), expected[i].off) << i;
    }
}

TEST_F (Export, RootNoteAndExportFolder)
{
    std::vector<int> heard;
    test::runOnMessageThread ([&]
                              {
        exporter.onRootNoteChanged = [&] (unsigned char n) { heard.push_back (n); };
        exporter.setRootNote (60);
        exporter.setRootNote (200);
        exporter.setRootNote (0);
        // The callback refers to the local vector, so it is removed before that goes out of scope.
        exporter.onRootNoteChanged = nullptr; });
    // Only the last call is heard: 60 is already the root, 200 is beyond the MIDI range and is
    // ignored, and 0 is a valid note.
    EXPECT_EQ (heard, std::vector<int> { 0 });
    EXPECT_EQ (exporter.getExportFolder(), manager.getSampleLibraryRoot().getChildFile ("Exported Loops"));
}
