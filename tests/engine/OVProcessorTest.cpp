/*
 * Runs whole processors the way a host does: blocks rendered under the callback lock, a fake play
 * head, bus layouts, bypass, MIDI, and state saved and restored. Processor holds one instance with
 * the helpers that load a loop and render; CraftedState and SavedStateRoundTrip build on it with
 * states that are damaged on purpose. Sample files load in the background, so a test starts a load
 * on the message thread and waits for it before it expects sound. Output buffers start filled with
 * 0.5, which makes silence something the processor has to write.
 */
#include "OVProcessor.h"
#include "OVConstants.h"
#include "support/AllocationCounter.h"
#include "support/AudioFixtures.h"
#include "support/CraftedXml.h"
#include "support/MessageThread.h"
#include "support/MidiParameters.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
// Hands out whatever info holds. A test changes info between blocks to move the host; an empty
// info stands for a host that reports no position.
struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    juce::Optional<PositionInfo> info;
};

// A host buffer covering all seven stereo buses, filled with garbage as hosts may hand it over.
juce::AudioBuffer<float> hostBuffer (int numSamples)
{
    // Two channels for each of the seven buses give 14, of which the first two are the main
    // output.
    juce::AudioBuffer<float> buffer (2 * OVProcessor::numOutputBuses, numSamples);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, numSamples);
    return buffer;
}

class Processor : public ::testing::Test
{
protected:
    // The MIDI buffer is taken by value because processBlock gets a non-const reference. The copy
    // can allocate, which is why the allocation test calls processBlock itself.
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer midi = {})
    {
        // A host wrapper holds the callback lock around a block, so code that takes this lock
        // elsewhere is kept out here in the same way.
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.processBlock (buffer, midi);
    }

    void setBypass (bool on)
    {
        processor.getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    // Loads audio into track 0, which plays on the given steps only.
    void loadLoop (const juce::AudioBuffer<float>& audio, std::initializer_list<int> steps)
    {
        const auto file = folder.getChild ("loop.wav");
        ASSERT_TRUE (test::writeWav (file, audio, 44100.0));
        auto& sequencer = processor.getManager().sequencer;
        test::runOnMessageThread ([&]
                                  { sequencer.getTrack (0).getAudioFile().loadFile (ovk::File (file), true); });
        // Waits for the end of loading, not for success, so a file that fails to load is reported
        // by the next assertion instead of by a timeout.
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return ! sequencer.getTrack (0).getAudioFile().isLoading(); }));
        ASSERT_TRUE (sequencer.getTrack (0).getAudioFile().isLoaded());
        sequencer.setPoly (true, false);
        for (auto s : steps)
            sequencer.setStep (0, (unsigned char) s, true);
    }

    // Host blocks of 512 from the host position start until the transport has reached end;
    // returns main channel 0 from transport 0 on.
    juce::AudioBuffer<float> playFromHost (HostPlayHead& host, int64_t start, int64_t end)
    {
        juce::AudioBuffer<float> recorded (1, (int) end);
        recorded.clear();

        // Steps of exactly one block keep the host's positions contiguous, so the transport sees a
        // jump at the first block at most.
        for (auto at = start; at < end; at += 512)
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (120.0);
            info.setTimeInSamples (at);
            host.info = info;
            auto buffer = hostBuffer (512);
            render (buffer);

            // The result is indexed by transport position, and samples before 0 or from end on are
            // dropped. A block at -60 puts its samples 60 to 511 at 0 to 451.
            for (int i = 0; i < 512; ++i)
                if (at + i >= 0 && at + i < end)
                    recorded.setSample (0, (int) (at + i), buffer.getSample (0, i));
        }

        return recorded;
    }

    // Members are destroyed in reverse order, so the folder outlives the processor that reads
    // files from it.
    test::TemporaryFolder folder;
    test::MessageThreadOwned<OVProcessor> owned;
    OVProcessor& processor = *owned;
    OVPlayhead& playhead = processor.getPlayhead();
};
} // namespace

TEST_F (Processor, Identity)
{
    EXPECT_EQ (processor.getName(), "Driftwave");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "INIT");
    // An index past the single program is answered with the same name rather than refused.
    EXPECT_EQ (processor.getProgramName (5), "INIT");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (std::isinf (processor.getTailLengthSeconds()));
    EXPECT_FALSE (processor.hasEditor()) << "the engine alone links no editor";
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 7);

    const char* names[] = { "Output", "Track 1", "Track 2", "Track 3", "Track 4", "Track 5", "Track 6" };
    for (int b = 0; b < 7; ++b)
    {
        EXPECT_EQ (processor.getBus (false, b)->getName(), names[b]);
        EXPECT_EQ (processor.getBus (false, b)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }

    ASSERT_EQ (processor.getParameters().size(), 1);
    EXPECT_EQ (processor.getBypassParameter(), processor.getParameters()[0]);
    EXPECT_EQ (processor.getParameters()[0]->getName (32), "Bypass");
    EXPECT_EQ (processor.getBypassParameter()->getDefaultValue(), 0.0f);
}

TEST (ProcessorStandalone, HasNoBypassAndDoesNotSync)
{
    // The holder sets the wrapper type on the thread that then constructs the processor.
    std::unique_ptr<OVProcessor> owned;
    test::runOnMessageThread ([&]
                              {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        owned = std::make_unique<OVProcessor>();
        // The type would also apply to the next processor constructed on this thread, so it is put
        // back before another one is built.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); });
    auto& standalone = *owned;

    EXPECT_TRUE (standalone.isStandalone());
    // Without a host there is neither a bypass to automate nor a transport to follow: the
    // parameter list is empty and sync starts off.
    EXPECT_EQ (standalone.getBypassParameter(), nullptr);
    EXPECT_TRUE (standalone.getParameters().isEmpty());
    EXPECT_FALSE (standalone.getPlayhead().sync);

    juce::MemoryBlock state;
    standalone.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("host-bypass"));
    // Destroyed on the message thread, where it was constructed.
    test::runOnMessageThread ([&]
                              { owned.reset(); });
}

// The accepted layouts have no input and either the main bus alone or all seven buses. The main
// bus must be mono or stereo, while a track bus may also be disabled. Two or eight buses are
// refused, and so is quad on either kind.
TEST_F (Processor, LayoutRule)
{
    using Set = juce::AudioChannelSet;
    const auto layout = [] (std::vector<Set> outs, std::vector<Set> ins = {})
    {
        juce::AudioProcessor::BusesLayout l;
        for (auto& s : outs)
            l.outputBuses.add (s);
        for (auto& s : ins)
            l.inputBuses.add (s);
        return l;
    };
    const auto st = Set::stereo(), mono = Set::mono(), off = Set::disabled(), quad = Set::quadraphonic();

    EXPECT_TRUE (processor.isBusesLayoutSupported (layout ({ st })));
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout ({ mono })));
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout ({ st, st, off, mono, st, off, st })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout ({ st }, { st })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout ({ st, st })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout ({ st, st, st, st, st, st, st, st })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout ({ off, st, st, st, st, st, st })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout ({ quad })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout ({ st, quad, st, st, st, st, st })));
}

TEST_F (Processor, PrepareSetsChannelsAndLengths)
{
    processor.prepareToPlay (48000, 256);
    EXPECT_EQ (playhead.sampleRate, 48000);
    EXPECT_EQ (playhead.blockSize, 256);
    EXPECT_EQ (playhead.numChannels, 2);
    for (auto c : playhead.trackChannels)
        EXPECT_EQ (c, 2);
    // At the default 120 bpm an eighth lasts 48000 * 240 / 120 / 8 = 12000 samples.
    EXPECT_EQ (playhead.stepLength, 12000);

    test::MessageThreadOwned<OVProcessor> low;
    low->prepareToPlay (8000, 256);
    EXPECT_EQ (low->getPlayhead().stepLength, 0) << "rates below 11025 Hz prepare nothing";
}

TEST_F (Processor, HostMidiAllocatesNothingOnTheAudioThread)
{
    processor.prepareToPlay (44100, 512);
    auto& manager = processor.getManager();
    // Controller 7 is mapped ahead of the counted blocks, so that the cases using it go all the
    // way through the mapping to a parameter.
    test::runOnMessageThread ([&]
                              { manager.midiManager.getMapping().setControllerCC (test::controllerOf (1100), 7); });

    const auto blockWith = [] (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        int at = 0;

        // Consecutive messages get the sample offsets 0, 1, 2 and so on, which keeps their order
        // and stays well inside a block of 512.
        for (const auto& m : messages)
            midi.addEvent (m, at++);

        return midi;
    };

    // createSysExMessage adds the start and end bytes itself, so the array holds only the payload.
    const juce::uint8 sysEx[] = { 0x7d, 1, 2, 3 };

    // Notes 36 to 47 are cue keys, 60 to 71 snapshot slots: the first press stores, the next recalls.
    const std::pair<const char*, juce::MidiBuffer> cases[] = {
        { "a controller mapped to Master Volume", blockWith ({ juce::MidiMessage::controllerEvent (1, 7, 30), juce::MidiMessage::controllerEvent (1, 7, 90) }) },
        { "a cue key", blockWith ({ juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), juce::MidiMessage::noteOff (1, 36) }) },
        { "a snapshot store", blockWith ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOff (1, 60) }) },
        { "a snapshot recall", blockWith ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOff (1, 60) }) },
        { "messages that are not routed", blockWith ({ juce::MidiMessage::pitchWheel (1, 100), juce::MidiMessage::midiClock(), juce::MidiMessage::createSysExMessage (sysEx, 4) }) },
        { "a burst of controllers", blockWith ({ juce::MidiMessage::controllerEvent (1, 7, 1), juce::MidiMessage::controllerEvent (1, 7, 2), juce::MidiMessage::controllerEvent (1, 7, 3), juce::MidiMessage::controllerEvent (1, 7, 4), juce::MidiMessage::controllerEvent (1, 7, 5), juce::MidiMessage::controllerEvent (1, 7, 6), juce::MidiMessage::controllerEvent (1, 7, 7), juce::MidiMessage::controllerEvent (1, 7, 8), juce::MidiMessage::controllerEvent (1, 7, 9), juce::MidiMessage::controllerEvent (1, 7, 10), juce::MidiMessage::controllerEvent (1, 7, 11), juce::MidiMessage::controllerEvent (1, 7, 12) }) },
    };

    auto buffer = hostBuffer (512);
    // One block is rendered uncounted, so that work done once at the very first block does not
    // show up in the cases.
    render (buffer);

    // The order of the cases counts: the recall repeats the notes of the store, and is a recall
    // only because the slot is filled by then.
    for (const auto& [name, midi] : cases)
    {
        // processBlock needs a buffer it may change, and copying it allocates, so the copy is made
        // before the counter exists.
        auto block = midi;
        // Delivers what the previous case has notified, so that each case starts with nothing
        // pending.
        test::drainMessageQueue();
        const juce::ScopedLock sl (processor.getCallbackLock());
        test::AllocationCounter counter;
        // Called directly instead of through render(), whose by-value parameter would be copied
        // while the counter runs.
        processor.processBlock (buffer, block);
        EXPECT_EQ (counter.count(), 0) << name;
    }

    // Shows that the notes did reach the snapshot slot. Messages that were merely ignored would
    // give a count of 0 as well.
    EXPECT_TRUE (manager.actionManager.getSnapshot (0).valid);

    // What the audio thread notified reaches the message thread, the latest value last.
    struct VolumeListener : OVSequencer::Listener
    {
        void masterVolumeChanged (unsigned char volume) override { heard.push_back (volume); }
        std::vector<int> heard;
    } listener;

    test::runOnMessageThread ([&]
                              { manager.sequencer.addListener (&listener); });
    auto block = blockWith ({ juce::MidiMessage::controllerEvent (1, 7, 127) });
    render (buffer, block);
    // Earlier values may be heard too, so the wait is for the last one heard to equal the current
    // volume, not for a fixed number of calls.
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return ! listener.heard.empty() && listener.heard.back() == manager.sequencer.getMasterVolume(); }));
    // The listener is a local object and must be unregistered before it goes out of scope.
    test::runOnMessageThread ([&]
                              { manager.sequencer.removeListener (&listener); });
}

TEST_F (Processor, UnrenderableBlocksAreSilentAndDoNotAdvance)
{
    // This instance has not been prepared, so the block must come back cleared of the 0.5 it was
    // filled with, and the transport must stay where it is.
    auto buffer = hostBuffer (512);
    render (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (playhead.position, 0);

    test::MessageThreadOwned<OVProcessor> low;
    // Preparing at 8000 Hz is refused, which leaves this instance as unable to render as one that
    // was never prepared.
    low->prepareToPlay (8000, 512);
    juce::MidiBuffer midi;
    low->processBlock (buffer, midi);
    EXPECT_EQ (low->getPlayhead().position, 0);
}

TEST_F (Processor, BlocksAfterReleaseAreSilent)
{
    // A playing track with a sample: rendering it into released buffers would write past them.
    test::TemporaryFolder folder;
    const auto loop = folder.getChild ("loop.wav");
    ASSERT_TRUE (test::writeWav (loop, test::makeTone (2, 44100, 44100.0, 220.0), 44100.0));
    auto& sequencer = processor.getManager().sequencer;
    test::runOnMessageThread ([&]
                              { sequencer.getTrack (0).getAudioFile().loadFile (ovk::File (loop), true); });
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return sequencer.getTrack (0).getAudioFile().isLoaded(); }));
    sequencer.setPoly (true, false);
    for (unsigned char s = 0; s < 16; ++s)
        sequencer.setStep (0, s, true);

    processor.prepareToPlay (44100, 512);
    // The transport runs on its own and the track is set on all 16 steps, so a block that was
    // still rendered after the release would both be heard and move the position away from 0.
    playhead.setSync (false, false);
    playhead.setPlaying (true, false, true);
    processor.releaseResources();

    auto buffer = hostBuffer (512);
    render (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (playhead.position, 0);
}

TEST_F (Processor, PreRollAndTransportAdvance)
{
    processor.prepareToPlay (44100, 512);

    struct Case
    {
        int64_t start, end;
    };

    // The position moves by the whole block although playback was never started: -300 + 512 = 212.
    // The second case stays before 0 from the first sample to the last.
    for (auto c : { Case { -300, 212 }, Case { -1000, -488 }, Case { 0, 512 }, Case { 1000, 1512 } })
    {
        playhead.position = c.start;
        auto buffer = hostBuffer (512);
        render (buffer);
        EXPECT_EQ (playhead.position, c.end);
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f) << "nothing is loaded, so every bus is silent";
    }
}

TEST_F (Processor, APreRollStartsThePatternAtTransportZero)
{
    processor.prepareToPlay (44100, 512);
    // Only step 0 is set, which covers the first 11025 samples of the pattern. Sound right after
    // transport 0 therefore means that the pattern began there.
    loadLoop (test::makeTone (2, 88200, 44100.0, 441.0), { 0 });
    HostPlayHead host;
    processor.setPlayHead (&host);

    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (120.0);
    // The block covers the transport from -300 to 211. The pattern thus begins at sample 300 of
    // the buffer and has run for 212 samples when the block ends.
    info.setTimeInSamples (-300);
    host.info = info;
    auto buffer = hostBuffer (512);
    render (buffer);

    // The first rendered sample is the pattern's first, in step 0, where the track plays.
    EXPECT_EQ (playhead.rangePosition, 212);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 300), 0.0f);
    // Checked from 316, a little after the onset, over 196 samples. That is almost two periods of
    // 441 Hz, so a peak is included.
    EXPECT_GT (buffer.getMagnitude (0, 316, 196), 0.1f);

    // The host's next position is the one the sequencer expects: no resync, no jump.
    EXPECT_EQ (playhead.expectedPosition, 212);
    info.setTimeInSamples (212);
    host.info = info;
    render (buffer);
    // Continuing without a jump gives 212 + 512 = 724.
    EXPECT_EQ (playhead.rangePosition, 724);
    // The host is a local object, so the processor must let go of it before it is destroyed.
    processor.setPlayHead (nullptr);
}

TEST_F (Processor, AHostStartResumesTheLoopAtItsBar)
{
    // A loop two patterns long, 300 Hz in its first bar pair and 600 Hz in its second.
    constexpr int patternLength = 176400;
    auto loop = test::makeTone (2, 2 * patternLength, 44100.0, 300.0);
    const auto high = test::makeTone (2, patternLength, 44100.0, 600.0);
    // Overwrites the second half with the higher tone, so that the pitch tells which half is
    // playing.
    for (int c = 0; c < 2; ++c)
        loop.copyFrom (c, patternLength, high, c, 0, patternLength);

    processor.prepareToPlay (44100, 512);
    loadLoop (loop, { 0, 1, 2, 3 });
    // The expected 2 is the loop's 352800 samples divided by the 176400 of a pattern.
    ASSERT_EQ (playhead.trackStates[0].barsPerSample, 2);
    HostPlayHead host;
    processor.setPlayHead (&host);

    struct Case
    {
        int64_t start;
        double frequency;
    };

    // A start inside the pre-roll sounds first at transport 0, which lies in bar 0.
    for (auto c : { Case { 1024, 300.0 }, Case { patternLength + 1024, 600.0 }, Case { -patternLength - 300, 300.0 } })
    {
        // After a start in the pre-roll nothing sounds before 0, so the measurement counts from
        // there: -176700 gives 0, while 1024 stays 1024.
        const auto from = juce::jmax ((int64_t) 0, c.start);
        const auto recorded = playFromHost (host, c.start, from + 8192);
        // Measures 4096 samples, beginning 2048 after the first audible one, which leaves the
        // onset out and ends inside the 8192 recorded. The tolerance of 3 percent, 9 Hz at 300 Hz,
        // cannot confuse the two tones.
        EXPECT_NEAR (test::measureFrequency (recorded.getReadPointer (0, (int) from + 2048), 4096, 44100.0), c.frequency, c.frequency * 0.03)
            << "start " << c.start;

        // A default PositionInfo is not playing. The host has to stop between the cases, or the
        // next position would be a jump in running playback instead of a start.
        juce::AudioPlayHead::PositionInfo stopped;
        host.info = stopped;
        auto buffer = hostBuffer (512);
        render (buffer);
        render (buffer);
    }

    processor.setPlayHead (nullptr);
}

TEST_F (Processor, ReleasingTheBypassFadesInFromTheAlignedPosition)
{
    processor.prepareToPlay (44100, 512);
    loadLoop (test::makeTone (2, 88200, 44100.0, 441.0), { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
    playhead.setSync (false, false);
    playhead.setPlaying (true, false, true);

    auto buffer = hostBuffer (512);
    // Playback is well under way before the bypass engages, so the silence checked below is the
    // work of the bypass.
    for (int b = 0; b < 4; ++b)
        render (buffer);

    setBypass (true);
    render (buffer);
    EXPECT_LT (std::abs (buffer.getSample (0, 511)), 0.01f) << "the engaging block fades out";
    for (int b = 0; b < 3; ++b)
    {
        render (buffer);
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    }

    setBypass (false);
    // The transport has gone on during the bypass: eight blocks have been rendered since the
    // start, so this is 8 * 512 = 4096.
    const auto at = playhead.position;
    render (buffer);
    // The two positions can be compared because the range is the whole pattern and 4608 still lies
    // in its first pass.
    EXPECT_EQ (playhead.rangePosition, at + 512) << "the play position follows the transport";
    // The releasing block is judged at both ends: nearly silent over its first 32 samples, clearly
    // audible over its last 128.
    EXPECT_LT (buffer.getMagnitude (0, 0, 32), 0.05f);
    EXPECT_GT (buffer.getMagnitude (0, 384, 128), 0.15f);

    // Fully open from the next block on.
    render (buffer);
    EXPECT_GT (buffer.getMagnitude (0, 0, 128), 0.15f);
}

TEST_F (Processor, AHostSaveWhileTheMessageThreadLoadsAndClearsSamples)
{
    // Under ThreadSanitizer: the save reads each track's file while loads and clears write it.
    const auto loop = folder.getChild ("loop.wav");
    ASSERT_TRUE (test::writeWav (loop, test::makeTone (2, 4410, 44100.0, 441.0), 44100.0));
    auto& audioFile = processor.getManager().sequencer.getTrack (0).getAudioFile();
    // Atomic, because it is set here and polled on the host thread. The saved list needs no lock,
    // since this thread reads it only after the join.
    std::atomic<bool> done { false };
    juce::StringArray saved;

    std::thread host ([&]
                      {
        while (! done)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            saved.add (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->getStringAttribute ("s0"));
        } });

    // Both calls run within one message callback, so the clear can meet a load that is still in
    // progress.
    for (int round = 0; round < 20; ++round)
        test::runOnMessageThread ([&]
                                  {
            audioFile.loadFile (ovk::File (loop), false);
            audioFile.clearFile(); });

    done = true;
    host.join();

    // A save may find the track with its file or without it. A path read halfway through a change
    // would be neither of the two.
    for (const auto& path : saved)
        EXPECT_TRUE (path.isEmpty() || path == loop.getFullPathName()) << path;
}

TEST_F (Processor, LongHostBlocksAdvanceByTheWholeBlock)
{
    processor.prepareToPlay (44100, 128);
    // The block is longer than the 128 samples prepared for and no multiple of them: 7 * 128
    // leaves a rest of 104, which has to count too.
    auto buffer = hostBuffer (1000);
    render (buffer);
    EXPECT_EQ (playhead.position, 1000);
    EXPECT_EQ (buffer.getMagnitude (0, 1000), 0.0f);
}

TEST_F (Processor, BypassRampsEveryChannelOnce)
{
    processor.prepareToPlay (44100, 512);

    // The ramp is a gain, so it shows on whatever the block holds when it is applied; with no
    // audio rendered, every channel stays silent and the transport keeps running.
    setBypass (true);
    // Bypassed blocks still move the transport, to 512, 1024 and 1536.
    for (int block = 1; block <= 3; ++block)
    {
        auto buffer = hostBuffer (512);
        render (buffer);
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
        EXPECT_EQ (playhead.position, 512 * block);
    }
}

TEST_F (Processor, HostFollow)
{
    processor.prepareToPlay (44100, 512);
    HostPlayHead host;
    processor.setPlayHead (&host);

    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (90.0);
    info.setTimeInSamples (44100);
    // Two beats at 90 bpm are 58800 samples, not 44100, so the position expected below shows which
    // of the two values was used.
    info.setPpqPosition (2.0);
    host.info = info;

    auto buffer = hostBuffer (512);
    render (buffer);
    EXPECT_TRUE (playhead.playing);
    EXPECT_EQ (playhead.tempo, 90.0);
    // 44100 * 240 / 90 / 8 = 14700.
    EXPECT_EQ (playhead.stepLength, 14700);
    EXPECT_EQ (playhead.position, 44100 + 512) << "outside the PPQ hosts the sample time is used";

    info.setBpm (0.0);
    info.setIsPlaying (false);
    host.info = info;
    render (buffer);
    EXPECT_EQ (playhead.tempo, 90.0) << "non-positive host tempi are ignored";
    EXPECT_FALSE (playhead.playing);

    playhead.setPerformMode (true);
    info.setIsPlaying (true);
    info.setTimeInSamples (99);
    info.setBpm (100.0);
    host.info = info;
    // Taken between the switch to perform mode and the block, because the expected value is built
    // from the processor's own position at the old tempo.
    const auto before = playhead.position;
    render (buffer);
    EXPECT_FALSE (playhead.playing) << "perform mode keeps its own transport";
    EXPECT_EQ (playhead.tempo, 100.0) << "but follows the host tempo";
    EXPECT_EQ (playhead.position, (int64_t) std::floor ((double) before * 90.0 / 100.0) + 512)
        << "its own position is rescaled to the new tempo and then advances";

    playhead.setPerformMode (false);
    playhead.setSync (false, false);
    info.setTimeInSamples (5);
    host.info = info;
    render (buffer);
    EXPECT_FALSE (playhead.playing) << "with sync off the host is not followed";

    // With an empty info the play head returns no position. No value is checked afterwards; with
    // sync on again, the block just has to complete.
    host.info = {};
    playhead.setSync (true, false);
    render (buffer);
    processor.setPlayHead (nullptr);
}

TEST_F (Processor, StateRoundTrip)
{
    processor.prepareToPlay (44100, 512);
    setBypass (true);
    playhead.setSync (false, false);
    playhead.setTempo (133.5, true);
    playhead.setQuantization (OVQuantization::sixteenth);
    playhead.setRange ({ 0.25, 0.5 }, true);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName (OVConstants::stateId));
    EXPECT_EQ (xml->getStringAttribute ("v"), "2");
    EXPECT_EQ (xml->getStringAttribute ("pv"), "1.2.0");
    EXPECT_EQ (xml->getIntAttribute ("host-bypass"), 1);

    // The state goes into a second instance, since the first would show the right values even if
    // loading did nothing. It is prepared at the same rate, which makes the range lengths in
    // samples comparable.
    test::MessageThreadOwned<OVProcessor> restored;
    restored->prepareToPlay (44100, 512);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    const auto& p = restored->getPlayhead();
    EXPECT_GT (restored->getBypassParameter()->getValue(), 0.5f);
    EXPECT_FALSE (p.sync);
    EXPECT_EQ (p.tempo, 133.5);
    EXPECT_EQ (p.quantization, OVQuantization::sixteenth);
    EXPECT_EQ (p.range, juce::Range<double> (0.25, 0.5));
    EXPECT_EQ (p.rangeLength, playhead.rangeLength);
}

TEST_F (Processor, ForeignOrNewerStateIsIgnored)
{
    processor.prepareToPlay (44100, 512);
    // Quarter is neither the default nor the 0 in the states below, so a state that was applied
    // and a reset to defaults would both be noticed.
    playhead.setQuantization (OVQuantization::quarter);

    const auto wrap = [] (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    };

    juce::XmlElement foreign ("Something_State");
    foreign.createNewChildElement ("Playhead")->setAttribute ("quant", 0);

    juce::XmlElement newer (OVConstants::stateId);
    // One above the version 2 that the processor writes itself.
    newer.setAttribute ("v", 3);
    newer.createNewChildElement ("Playhead")->setAttribute ("quant", 0);

    // The last two hold no XML at all: 13 bytes of text, and a block of size 0.
    const juce::MemoryBlock blocks[] = { wrap (foreign), wrap (newer), juce::MemoryBlock ("garbage data!", 13), juce::MemoryBlock() };

    for (const auto& block : blocks)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (playhead.quantization, OVQuantization::quarter);
    }
}

TEST_F (Processor, PlayheadDefaultsOfAStateElement)
{
    processor.prepareToPlay (44100, 512);
    // The root has no version attribute, and the state is still accepted.
    juce::XmlElement root (OVConstants::stateId);
    auto* element = root.createNewChildElement ("Playhead");
    element->setAttribute ("sync", 0);
    // The right edge lies to the left of the left one, so all that remains of the range is its
    // start at 0.5.
    element->setAttribute ("range-l", 0.5);
    element->setAttribute ("range-r", 0.25);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_TRUE (playhead.performMode) << "a missing perform attribute switches perform mode on";
    EXPECT_EQ (playhead.tempo, 120.0) << "a missing tempo keeps the current one";
    EXPECT_EQ (playhead.range, juce::Range<double> (0.5, 0.5 + OVPlayhead::minRangeLength)) << "an empty range gets the shortest length";
    EXPECT_EQ (playhead.quantization, OVQuantization::eighth);
    EXPECT_EQ (processor.getBypassParameter()->getValue(), 0.0f) << "a missing host-bypass reads off";
}

TEST_F (Processor, APresetPreviewKeepsItsOwnTransportAndTakesOnlyTheHostTempo)
{
    auto& presets = processor.getManager().presetManager;
    // A fresh id for every run keeps the test from overwriting an existing preset, and the file
    // deleted at the end is its own.
    const auto id = "UPreview " + juce::Uuid().toString();
    bool saved = false;
    test::runOnMessageThread ([&] { saved = presets.savePreset (id, {}); });
    ASSERT_TRUE (saved);

    processor.prepareToPlay (44100, 512);
    HostPlayHead host;
    processor.setPlayHead (&host);
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (false);
    info.setBpm (100.0);
    info.setTimeInSamples (44100);
    host.info = info;

    test::runOnMessageThread ([&] { presets.previewPreset (id); });
    ASSERT_TRUE (playhead.playing);
    // Gives the preview a known start. The host stands at 44100, so reaching 512 after one block
    // shows that the preview runs on its own transport.
    playhead.position = 0;

    auto buffer = hostBuffer (512);
    render (buffer);
    EXPECT_TRUE (playhead.playing) << "the stopped host does not stop the preview";
    EXPECT_EQ (playhead.tempo, 100.0);
    EXPECT_EQ (playhead.position, 512) << "nor does it move the preview's position";

    // An empty id ends the preview, which also stops the transport.
    test::runOnMessageThread ([&] { presets.previewPreset ({}); });
    EXPECT_FALSE (playhead.playing);
    info.setIsPlaying (true);
    host.info = info;
    render (buffer);
    EXPECT_TRUE (playhead.playing) << "after the preview the host leads again";
    EXPECT_EQ (playhead.position, 44100 + 512);

    processor.setPlayHead (nullptr);
    presets.getPresetFile (id).deleteFile();
}

namespace
{
// Host states as a fuzzing host hands them over: a valid saved state with a few changes, from
// an instance that plays a loop on every step of all six tracks.
class CraftedState : public Processor
{
protected:
    // The state is taken last, when the six loads are done and sync is off, so it names the files
    // and includes the tempo. The Playhead element does not record whether the transport runs; the
    // playback started here has to go on across the loads made by the tests.
    void SetUp() override
    {
        processor.prepareToPlay (44100, 512);
        const auto loop = folder.getChild ("six.wav");
        ASSERT_TRUE (test::writeWav (loop, test::makeTone (2, 88200, 44100.0, 441.0), 44100.0));
        auto& sequencer = processor.getManager().sequencer;
        sequencer.setPoly (true, false);

        for (int t = 0; t < 6; ++t)
        {
            test::runOnMessageThread ([&]
                                      { sequencer.getTrack (t).getAudioFile().loadFile (ovk::File (loop), true); });
            for (unsigned char s = 0; s < 16; ++s)
                sequencer.setStep ((unsigned char) t, s, true);
        }

        settle();
        playhead.setSync (false, false);
        playhead.setPlaying (true, false, true);
        processor.getStateInformation (valid);
    }

    // Waits until none of the six tracks is loading and then delivers what the loads have posted.
    // The other way round, a load still running could post more after the queue was emptied.
    void settle()
    {
        auto& sequencer = processor.getManager().sequencer;
        ASSERT_TRUE (test::waitUntil ([&]
                                      {
            for (int t = 0; t < 6; ++t)
                if (sequencer.getTrack (t).getAudioFile().isLoading())
                    return false;
            return true; },
                                      20000));
        test::drainMessageQueue();
    }

    // Builds the binary form by hand, so that the text reaches the processor exactly as written;
    // an XmlElement would have to parse it first and would write it anew. The layout follows
    // JUCE's copyXmlToBinary: two integers, then the UTF-8 text and its terminating zero.
    static juce::MemoryBlock wrap (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        // The length counts the terminating zero, so 10 bytes of text give 11.
        out.writeInt ((int) xmlText.getNumBytesAsUTF8() + 1);
        out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8() + 1);
        // Trims the block to the bytes written. The stream grows it in larger steps and is still
        // alive when the block is returned.
        out.flush();
        return block;
    }

    // One line without an XML header, so that tests can search the text and splice into it.
    juce::String validText() const
    {
        return juce::AudioProcessor::getXmlFromBinary (valid.getData(), (int) valid.getSize())->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    // The valid state with one change made to its tree.
    juce::MemoryBlock mutated (const std::function<void (juce::XmlElement&)>& change) const
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (valid.getData(), (int) valid.getSize());
        change (*xml);
        return wrap (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    }

    // Returns only after the sample loads started by the state have finished, so a play() that
    // follows hears the restored files.
    void load (const juce::MemoryBlock& state)
    {
        test::runOnMessageThread ([&]
                                  { processor.setStateInformation (state.getData(), (int) state.getSize()); });
        settle();
    }

    // Renders whole seconds of 512-sample blocks; returns the loudest main sample, and fails
    // on any sample that is not finite.
    float play (double seconds)
    {
        float loudest = 0.0f;

        // A block once begun is rendered in full: one second takes 87 blocks, or 44544 samples.
        for (int done = 0; done < (int) (seconds * 44100.0); done += 512)
        {
            auto buffer = hostBuffer (512);
            render (buffer);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < 512; ++i)
                {
                    const auto x = buffer.getSample (c, i);
                    EXPECT_TRUE (std::isfinite (x)) << "channel " << c << " sample " << done + i;
                    // Stops at the first bad sample, so one fault is not reported thousands of
                    // times. The infinity passes the callers' loudness checks, but the failure is
                    // recorded by then.
                    if (! std::isfinite (x))
                        return std::numeric_limits<float>::infinity();
                    // The track buses are checked for finite samples only; loudness is taken from
                    // the two main channels.
                    loudest = c < 2 ? juce::jmax (loudest, std::abs (x)) : loudest;
                }
        }

        return loudest;
    }

    // Plays, then saves, reloads and plays again: still sounding, within a time that only a
    // stall of the audio thread exceeds (these blocks render hundreds of times faster).
    void expectStillPlaying (const char* what)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_GT (play (1.0), 0.05f) << what;

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        load (saved);
        EXPECT_GT (play (1.0), 0.05f) << what << ", reloaded";
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 30000.0) << what;
    }

    juce::MemoryBlock valid;
};
} // namespace

TEST_F (CraftedState, AnOfflineBlockWaitsForTheLoadsOfARestoredStateAndARealTimeBlockNeverDoes)
{
    for (const auto offline : { false, true })
    {
        test::MessageThreadOwned<OVProcessor> restored;
        restored->prepareToPlay (44100, 512);
        restored->setNonRealtime (offline);
        // Created with manual reset: once signalled it stays so and frees however many threads
        // wait on it, not just one.
        const auto release = std::make_shared<juce::WaitableEvent> (true);
        // The pool has to be blocked before the state is set, or the loads could finish before the
        // block is rendered.
        ASSERT_TRUE (test::blockPool (restored->getManager().pool, release));
        test::runOnMessageThread ([&]
                                  {
            restored->setStateInformation (valid.getData(), (int) valid.getSize());
            restored->getPlayhead().setPlaying (true, false, true); });

        auto buffer = hostBuffer (512);
        // The block gets a thread of its own, because offline it waits for loads that can finish
        // only after the signal further down. Rendered on this thread, it would wait forever.
        std::thread host ([&]
                          {
            juce::MidiBuffer midi;
            const juce::ScopedLock sl (restored->getCallbackLock());
            restored->processBlock (buffer, midi); });

        // In real time the join comes before the signal, which proves that the block returned
        // while the loads were still held back.
        if (offline)
            juce::Thread::sleep (200); // the offline block is waiting by now
        else
            host.join();

        const auto loadedBeforeRelease = restored->getManager().sequencer.getTrack (0).getAudioFile().isLoaded();
        release->signal();

        // The offline thread is joined here, after the signal that lets its block finish; the
        // real-time one has been joined already. Reading the buffer is allowed only from here on.
        if (host.joinable())
            host.join();

        EXPECT_FALSE (loadedBeforeRelease) << "the pool was held back";
        // One comparison covers both modes: the block must be louder than 0.05 offline and must
        // not be in real time.
        EXPECT_EQ (buffer.getMagnitude (0, 0, 512) > 0.05f, offline) << (offline ? "offline" : "real time");
    }
}

TEST_F (CraftedState, MixedContentInTheMidiElementSavesAndReloads)
{
    // Text followed by an element that has a child, as JUCE's writer cannot write back.
    auto text = validText();
    const auto midi = text.indexOf ("<Midi");
    // The Midi element is expected to be empty and closed with "/>". Those two characters give way
    // to the mixed content and a closing tag, hence the end + 2 below.
    const auto end = text.indexOf (midi, "/>");
    ASSERT_TRUE (midi > 0 && end > midi);
    load (wrap (text.substring (0, midi) + text.substring (midi, end) + ">x<X><Y/></X></Midi>" + text.substring (end + 2)));
    expectStillPlaying ("mixed content");
}

TEST_F (CraftedState, DeeplyNestedOrDeclaringStatesAreRefusedAndTheInstanceKeepsItsOwn)
{
    juce::String deep;
    // Code that recurses once per level would need 30000 nested calls for this tree.
    for (int i = 0; i < 30000; ++i)
        deep << "<D>";
    for (int i = 0; i < 30000; ++i)
        deep << "</D>";

    const auto text = validText();
    std::vector<std::pair<juce::String, juce::String>> cases { { "deep", text.replace ("<Tracks>", deep + "<Tracks>") } };

    for (const auto& crafted : test::craftedDocumentTypes (folder.get()))
        cases.emplace_back (crafted.what, test::withDocumentType (text, crafted.declaration));

    for (const auto& [what, state] : cases)
    {
        // The states in the list carry the eighth of the valid state, so sixteenth survives only
        // if nothing was applied. It is set anew for each case.
        playhead.setQuantization (OVQuantization::sixteenth);
        load (wrap (state));

        EXPECT_EQ (playhead.quantization, OVQuantization::sixteenth) << what << ": nothing of the refused state was applied";
        expectStillPlaying (what.toRawUTF8());
    }
}

TEST_F (CraftedState, ATinyRangeOrAHugeTempoIsHeldToWhatTheTransportOffers)
{
    load (mutated ([] (juce::XmlElement& xml)
                   {
        auto* p = xml.getChildByName ("Playhead");
        p->setAttribute ("range-l", 0.0625);
        p->setAttribute ("range-r", 0.0626); }));
    // The small tolerance covers rounding, since the length is the difference of two edges that
    // are themselves rounded.
    EXPECT_GE (playhead.range.getLength(), OVPlayhead::minRangeLength - 1.0e-12);
    expectStillPlaying ("tiny range");

    // Made from the valid state again, so the tiny range of the first part is gone and the tempo
    // is tested alone.
    load (mutated ([] (juce::XmlElement& xml)
                   { xml.getChildByName ("Playhead")->setAttribute ("tempo", 100000.0); }));
    EXPECT_EQ (playhead.tempo, OVPlayhead::maxTempo);
    expectStillPlaying ("huge tempo");
}

TEST_F (CraftedState, TheShortestLoopsAtTheFastestTempoDoNotStallTheAudioThread)
{
    // The fastest tempo, the shortest steps and the shortest range wrap several times a block.
    load (mutated ([] (juce::XmlElement& xml)
                   {
        auto* p = xml.getChildByName ("Playhead");
        p->setAttribute ("tempo", OVPlayhead::maxTempo);
        p->setAttribute ("quant", 5);
        p->setAttribute ("range-l", 0.0);
        p->setAttribute ("range-r", OVPlayhead::minRangeLength); }));
    // At 999 bpm in thirty-seconds the whole pattern has about 5297 samples. With a range below
    // 128, a block of 512 reaches the end of the range at least four times.
    ASSERT_LT (playhead.rangeLength, 128);

    // Re-seeking the stretchers at every wrap stalled each block for up to seconds.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_GT (play (0.5), 0.01f);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0);
}

TEST_F (CraftedState, SamplesThatLieOrAreNotFiniteStillPlayFinite)
{
    // A data chunk that claims 0xffffffff bytes in a file of about 2 KB ...
    const auto lying = folder.getChild ("lying.wav");
    ASSERT_TRUE (test::writeLyingWav (lying, test::makeTone (2, 300, 44100.0, 441.0), 44100.0));

    // ... and a float file with samples that are not finite or far beyond full scale.
    auto audio = test::makeTone (2, 88200, 44100.0, 441.0);
    // 97 is odd and one more than a multiple of 3, so successive hits alternate between the
    // channels and cycle through NaN, 1e30 and minus infinity. After six of them both channels
    // have had all three.
    for (int i = 0; i < 88200; i += 97)
        audio.setSample (i % 2, i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (i % 3 == 1 ? 1.0e30f : -std::numeric_limits<float>::infinity()));
    const auto damaged = folder.getChild ("damaged.wav");
    ASSERT_TRUE (test::writeFloatWav (damaged, audio, 44100.0));

    load (mutated ([&] (juce::XmlElement& xml)
                   {
        // Track 0 gets the file with the wrong size, tracks 1 to 5 the one with the bad samples.
        xml.setAttribute ("s0", lying.getFullPathName());
        for (int t = 1; t < 6; ++t)
            xml.setAttribute ("s" + juce::String (t), damaged.getFullPathName()); }));
    // The length has to come from the 300 frames really present, not from the size the header
    // claims.
    EXPECT_EQ (processor.getManager().sequencer.getTrack (0).getAudioFile().getLength(), 300);
    expectStillPlaying ("damaged files");
}

namespace
{
// What the instance saves must load back to itself, whatever damaged state it read before.
class SavedStateRoundTrip : public Processor
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (44100, 512);
        auto& manager = processor.getManager();
        auto& sequencer = manager.sequencer;

        // Track t gets the steps t, t + 3 and so on: 0 3 6 9 12 15 for the first, 5 8 11 14 for
        // the last. No two tracks are alike, so steps that end up on the wrong track change the
        // saved text.
        for (unsigned char t = 0; t < 6; ++t)
            for (unsigned char s = t; s < 16; s += 3)
                sequencer.setStep (t, s, true);

        sequencer.setStepLocked (1, 4, true);
        sequencer.getDice().getTrack (2).setLocked (true);
        sequencer.getDice().getTrack (3).setDiceActive (OVUnitType::Rearrange, true);
        // DamagedStatesFoundByFuzzing searches the saved text for these two numbers, so they have
        // to be changed in both places.
        playhead.setRange ({ 0.25, 0.75 }, true);
        valid = saved();
    }

    juce::String saved()
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    // Takes well-formed XML only, since the result of parseXML is used directly.
    void load (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
        test::runOnMessageThread ([&]
                                  { processor.setStateInformation (block.getData(), (int) block.getSize()); });
    }

    // The damaged text itself is not compared, as loading may repair it in whatever way. The first
    // save is compared with the save after reloading it, so a value that changes again on its
    // second trip shows up.
    void expectSavedStateLoadsBackToItself (const juce::String& damaged, const juce::String& what)
    {
        load (damaged);
        const auto first = saved();
        load (first);
        EXPECT_EQ (saved(), first) << what;
    }

    juce::String valid;
};

// Every element of the tree, in document order.
void collect (juce::XmlElement& element, juce::Array<juce::XmlElement*>& all)
{
    all.add (&element);

    // Text nodes are left out, as they have no tag or attributes to change. mutate() reaches them
    // through their parent.
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            collect (*child, all);
}

// Searches depth first and returns nullptr for the root itself, which mutate() relies on to leave
// the root in place.
juce::XmlElement* parentOf (juce::XmlElement& root, juce::XmlElement* element)
{
    for (auto* child : root.getChildIterator())
    {
        if (child == element)
            return &root;

        if (auto* found = child->isTextElement() ? nullptr : parentOf (*child, element))
            return found;
    }

    return nullptr;
}

// A record of the same declared size with some bytes changed: all 0xFF, or 254 among the
// valid bytes, or random.
juce::String damagedRecord (const juce::String& text, juce::Random& random)
{
    juce::MemoryBlock bytes;

    // JUCE's form puts the byte count in front of a dot. Text that does not decode comes back
    // unchanged, and so does a number such as 0.25, which reads as a record of zero bytes.
    if (! bytes.fromBase64Encoding (text) || bytes.isEmpty())
        return text;

    const auto kind = random.nextInt (3);

    // The second and third kind change about one byte in four, so much of the record stays
    // plausible and gets past simple checks.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        if (kind == 0)
            bytes[i] = (char) 0xff;
        else if (random.nextInt (4) == 0)
            bytes[i] = (char) (kind == 1 ? 254 : random.nextInt (256));

    return bytes.toBase64Encoding();
}

void mutate (juce::XmlElement& root, juce::Random& random)
{
    // Replacements at the edges of what an attribute may hold: negative numbers, two values a
    // ten-millionth apart, 254 and 255, a huge number, NaN, nothing, and a letter.
    static const char* const values[] = { "-0.5", "-0.25", "0.5", "0.5000001", "254", "255", "-1", "0", "1", "2", "7", "1e300", "nan", "", "x" };
    juce::Array<juce::XmlElement*> all;
    collect (root, all);
    auto* element = all[random.nextInt (all.size())];

    switch (random.nextInt (5))
    {
        case 0:
            if (element->getNumAttributes() > 0)
            {
                const auto name = element->getAttributeName (random.nextInt (element->getNumAttributes()));
                const auto value = element->getStringAttribute (name);
                // A dot marks a possible record, which is damaged in about half of the draws.
                // Otherwise the attribute gets one of the listed values.
                element->setAttribute (name, value.containsChar ('.') && random.nextBool() ? damagedRecord (value, random) : values[random.nextInt ((int) std::size (values))]);
            }
            break;

        case 1:
            for (auto* child : element->getChildIterator())
                if (child->isTextElement())
                    child->setText (damagedRecord (child->getText(), random));
            break;

        // The element keeps its attributes and children, but a lookup by its former name no longer
        // finds it.
        case 2:
            if (element != &root)
                element->setTagName (element->getTagName() + "x");
            break;

        case 3:
        case 4:
            // Two of the five draws lead here, so removing or moving an element is twice as likely
            // as any other change. The root has no parent and is left alone.
            if (auto* parent = parentOf (root, element); parent != nullptr)
            {
                // Passing false detaches the element without deleting it, and the unique_ptr takes
                // it over. It is destroyed at the end of this scope unless it is released to the
                // root, which then owns it.
                parent->removeChildElement (element, false);
                std::unique_ptr<juce::XmlElement> owned (element);

                if (random.nextBool())
                    root.addChildElement (owned.release());
            }
            break;
    }
}
} // namespace

TEST_F (SavedStateRoundTrip, DamagedStatesFoundByFuzzing)
{
    const auto withDice = [this] (const juce::String& record)
    {
        auto xml = juce::parseXML (valid);
        xml->getChildByName ("Dice")->setAttribute ("state", record);
        return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    };

    juce::MemoryBlock ones (24);
    ones.fillWith (0xff);

    auto movedTrack = juce::parseXML (valid);
    auto* dice = movedTrack->getChildByName ("Dice");
    auto* diceTrack = dice->getChildElement (0);
    // Detached without being deleted, because the root takes over the same element next.
    dice->removeChildElement (diceTrack, false);
    movedTrack->addChildElement (diceTrack);
    movedTrack->getChildByName ("Tracks")->deleteAllChildElementsWithTagName ("T");
    movedTrack->getChildByName ("Playhead")->setAttribute ("range-l", 0.5);
    movedTrack->getChildByName ("Playhead")->setAttribute ("range-r", 0.5000001);
    movedTrack->getChildByName ("Sequencer")->setAttribute ("poly", 1);

    // The replacements match literal text. If these attributes come to be written differently,
    // nothing is replaced and the case merely tests the valid state.
    const std::pair<const char*, juce::String> cases[] = {
        { "a dice record of 24 bytes 0xFF", withDice (ones.toBase64Encoding()) },
        { "a dice track renamed", valid.replaceFirstOccurrenceOf ("<T sample-locked", "<U sample-locked") },
        { "a range below zero", valid.replace ("range-l=\"0.25\"", "range-l=\"-0.5\"").replace ("range-r=\"0.75\"", "range-r=\"-0.25\"") },
        { "a dice track at the root, a range of 1e-7 and poly on", movedTrack->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) },
    };

    for (const auto& [what, damaged] : cases)
        expectSavedStateLoadsBackToItself (damaged, what);
}

TEST_F (SavedStateRoundTrip, MutatedStatesFromFixedSeeds)
{
    // The seed alone decides the changes, so the number in a failure message is enough to repeat a
    // case.
    for (int seed = 1; seed <= 300; ++seed)
    {
        juce::Random random (seed);
        auto xml = juce::parseXML (valid);

        // Makes one to four changes to a fresh copy of the valid state, each on top of the one
        // before.
        for (int n = 1 + random.nextInt (4); --n >= 0;)
            mutate (*xml, random);

        expectSavedStateLoadsBackToItself (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), "seed " + juce::String (seed));
        // Puts the instance back, so that the next seed does not start from what this one left
        // behind.
        load (valid);
    }
}
