/*
 * Runs the built plug-in as a host would, block by block, and judges it by the levels on its
 * output buses. The fixture writes six sine loops, builds a state that refers to them and supplies
 * the play head, whose position it moves before each block of a pattern. Loading takes its own
 * time, so patterns are played repeatedly, up to a limit, before levels are judged. One test
 * follows cells, bypass and a saved state; the other opens the plug-in after a content install and
 * a scan.
 */
#include "PluginHost.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// 44.1 kHz, 120 BPM and 1/32 steps: a pattern of 16 steps lasts one second.
constexpr double rate = 44100.0;
// Sixteen 1/32 steps make two quarter notes, which take one second at 120 BPM.
constexpr int pattern = 44100;
// A step is 2756.25 samples. The fraction is kept so that late steps do not drift: step 15 starts
// at 41343.75, not at 15 * 2756 = 41340.
constexpr double stepLength = pattern / 16.0;
constexpr int block = 512;

// Track 0 is on at steps 0, 3, 6 and so on, track 1 at 2, 5, 8. Tracks three apart share their
// steps, so each step has two of the six tracks on.
bool cellOn (int step, int track) { return (step + track) % 3 == 0; }

struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

class Playback : public ::testing::Test
{
protected:
    Playback()
    {
        folder.createDirectory();
        host.info.setBpm (120.0);
        host.info.setIsPlaying (true);
    }

    ~Playback() override { folder.deleteRecursively(); }

    // Six one-pattern loops with a tone each, and a pattern in poly mode, as a host state.
    juce::MemoryBlock makeState()
    {
        juce::XmlElement root ("Orvane.Driftwave_State");
        root.setAttribute ("v", 2);
        root.setAttribute ("pv", "1.2.0");

        for (int t = 0; t < 6; ++t)
        {
            // The tones run from 220 to 770 Hz in whole hertz, so each loop of one second holds
            // complete cycles and repeats without a jump. A sine of amplitude 0.4 has an RMS of
            // about 0.28, well above the 0.05 the tests ask for.
            juce::AudioBuffer<float> tone (2, pattern);
            for (int i = 0; i < pattern; ++i)
                for (int c = 0; c < 2; ++c)
                    tone.setSample (c, i, 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * t) * i / rate));

            const auto file = folder.getChildFile ("loop" + juce::String (t) + ".wav");
            auto stream = file.createOutputStream();
            juce::WavAudioFormat wav;
            // The writer takes over the stream. It is destroyed at the end of each turn, which
            // completes the WAV header before the plug-in gets to see the file.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), rate, 2, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (tone, 0, pattern);
            root.setAttribute ("s" + juce::String (t), file.getFullPathName());
        }

        auto* playhead = root.createNewChildElement ("Playhead");
        playhead->setAttribute ("sync", 1);
        playhead->setAttribute ("perform", 0);
        playhead->setAttribute ("quant", 5);

        // Twelve bytes per step, two per track. Only the first of each pair is set: step 2, track
        // 1 is byte 12 * 2 + 2 * 1 = 26, which becomes 1. The second stays zero.
        juce::MemoryBlock record (192, true);
        for (int s = 0; s < 16; ++s)
            for (int t = 0; t < 6; ++t)
                record[(size_t) (12 * s + 2 * t)] = cellOn (s, t) ? 1 : 0;

        auto* sequencer = root.createNewChildElement ("Sequencer");
        sequencer->setAttribute ("poly", 1);
        sequencer->addTextElement (record.toBase64Encoding());

        juce::MemoryBlock componentState;
        juce::AudioProcessor::copyXmlToBinary (root, componentState);

        // As a VST3 host stores it: the plug-in's own state inside the host's wrapper.
        juce::XmlElement hostState ("VST3PluginState");
        hostState.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (hostState, state);
        return state;
    }

    // One pattern from host position 0; the result holds the 14 output channels.
    juce::AudioBuffer<float> playPattern (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> out (plugin.getTotalNumOutputChannels(), pattern);
        juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), block);
        juce::MidiBuffer midi;

        // 44100 is no multiple of 512: after 86 full blocks the last one has 68 samples.
        for (int done = 0; done < pattern; done += block)
        {
            const auto n = juce::jmin (block, pattern - done);
            host.info.setTimeInSamples (done);
            // Seconds times two quarter notes per second: sample 22050 lies at quarter note 1.0.
            // It has to agree with the sample position and the tempo.
            host.info.setPpqPosition (done / rate * 2.0);
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            // The buffer still holds the output of the previous block, which would otherwise go in
            // as input.
            buffer.clear();
            plugin.processBlock (buffer, midi);

            for (int c = 0; c < out.getNumChannels(); ++c)
                out.copyFrom (c, done, buffer, c, 0, n);
        }

        return out;
    }

    // RMS of a bus's left channel in the middle of a step, away from the gate ramps.
    static float stepLevel (const juce::AudioBuffer<float>& out, int bus, int step)
    {
        // Buses are stereo, so bus 3 starts at channel 6. Leaving out 400 samples at either end of
        // a step measures 1956 of its 2756 samples; step 1 is read from sample 3156.
        const auto from = (int) (step * stepLength) + 400;
        return out.getRMSLevel (2 * bus, from, (int) stepLength - 800);
    }

    bool everyTrackSounds (const juce::AudioBuffer<float>& out)
    {
        for (int t = 0; t < 6; ++t)
            if (stepLevel (out, t + 1, t == 0 ? 0 : 3 - t) < 0.05f)
                return false;
        return true;
    }

    // Plays from the top until the loaded samples sound; loading runs on the plug-in's threads.
    juce::AudioBuffer<float> playOnceLoaded (juce::AudioPluginInstance& plugin)
    {
        for (int attempt = 0; attempt < 60; ++attempt)
        {
            auto out = playPattern (plugin);

            // Samples may have arrived partway through the pattern just played, so a further
            // complete one is returned for measuring.
            if (everyTrackSounds (out))
                return playPattern (plugin);

            // Gives work posted to the message thread a turn before the next attempt.
            test::drainMessageQueue();
        }

        ADD_FAILURE() << "the samples never sounded";
        // ADD_FAILURE does not end the function. For the first instance the empty buffer then
        // fails the check for 14 channels, before a level is read.
        return {};
    }

    // The unique name keeps runs at the same time apart, as the destructor deletes the whole
    // folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("driftwave-playback-" + juce::Uuid().toString());
    HostPlayHead host;
};
} // namespace

TEST_F (Playback, TracksSoundOnTheirCellsOnTheirOwnBusesThenTheBypassFadesThemOut)
{
    auto plugin = test::loadBuiltPlugin (rate, block);
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayHead (&host);
    plugin->prepareToPlay (rate, block);

    const auto state = makeState();
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    const auto out = playOnceLoaded (*plugin);
    // Seven stereo buses: the main bus and one for each of the six tracks.
    ASSERT_EQ (out.getNumChannels(), 14);

    for (int s = 0; s < 16; ++s)
    {
        bool any = false;

        for (int t = 0; t < 6; ++t)
        {
            const auto level = stepLevel (out, t + 1, s);
            any = any || cellOn (s, t);

            if (cellOn (s, t))
                EXPECT_GT (level, 0.05f) << "track " << t << " step " << s;
            else
                EXPECT_LT (level, 1.0e-4f) << "track " << t << " step " << s;
        }

        // The main bus has to sound in the steps where a track is on.
        EXPECT_EQ (stepLevel (out, 0, s) > 0.05f, any) << "main bus, step " << s;
    }

    // The bypass fades the next block out on every bus; the blocks after it are silent.
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> buffer (14, block);
    juce::MidiBuffer midi;
    // Back to step 0, where tracks 0 and 3 are on, so there is sound to fade.
    host.info.setTimeInSamples (0);
    buffer.clear();
    plugin->processBlock (buffer, midi);
    // The start of the block may still sound, so only its last eight samples are measured, on the
    // left channel of the main bus.
    EXPECT_LT (buffer.getMagnitude (0, block - 8, 8), 0.05f);

    for (int b = 1; b < 8; ++b)
    {
        host.info.setTimeInSamples (b * block);
        buffer.clear();
        plugin->processBlock (buffer, midi);
        // This overload takes no channel and covers the whole buffer, so all 14 channels must be
        // exactly zero.
        EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);
    }

    // Parameter changes reach the plug-in with the next block.
    plugin->getBypassParameter()->setValueNotifyingHost (0.0f);
    // Carries the end of the bypass to the plug-in before its state is saved below.
    plugin->processBlock (buffer, midi);

    // The saved state of the playing instance plays the same way in a fresh one.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    plugin->releaseResources();
    test::releasePlugin (plugin);

    auto fresh = test::loadBuiltPlugin (rate, block);
    ASSERT_NE (fresh, nullptr);
    fresh->setPlayHead (&host);
    fresh->prepareToPlay (rate, block);
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto again = playOnceLoaded (*fresh);

    // Levels are compared rather than samples. A cell that is on measures above 0.05 and one that
    // is off below 0.0001, so a switched cell would exceed the tolerance of 0.02.
    for (int s = 0; s < 16; ++s)
        for (int t = 0; t < 6; ++t)
            EXPECT_NEAR (stepLevel (again, t + 1, s), stepLevel (out, t + 1, s), 0.02f) << "track " << t << " step " << s;

    fresh->releaseResources();
    test::releasePlugin (fresh);
}

// ctest runs each test in a fresh home: the factory content is installed as the install step
// does, the bundle scanned (a scan makes an instance only to describe it), then opened.
TEST_F (Playback, AfterAHostsScanTheInstanceTheUserOpensPlaysTheFirstRunPreset)
{
    juce::ChildProcess installer;
    // The 0 asks for no output, so the installer cannot stall on a pipe that nobody reads.
    ASSERT_TRUE (installer.start (DRIFTWAVE_INSTALL_CONTENT, 0));
    ASSERT_TRUE (installer.waitForProcessToFinish (120000));
    ASSERT_EQ (installer.getExitCode(), 0u);

    ASSERT_EQ (test::scanBuiltBundle().size(), 1);
    auto plugin = test::loadBuiltPlugin (rate, block);
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayHead (&host);
    plugin->prepareToPlay (rate, block);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // Undoes the wrapping that makeState builds: the host's XML, the base64 text in IComponent,
    // then the plug-in's own XML.
    const auto hostState = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (hostState, nullptr);
    juce::MemoryBlock component;
    ASSERT_TRUE (component.fromBase64Encoding (hostState->getChildElementAllSubText ("IComponent", {})));
    const auto own = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    ASSERT_NE (own, nullptr);
    const auto* view = own->getChildByName ("State");
    ASSERT_NE (view, nullptr);
    const auto preset = view->getStringAttribute ("preset");
    EXPECT_TRUE (preset.startsWithChar ('F') && preset != "FINIT") << preset;

    auto sounded = false;

    for (int attempt = 0; attempt < 60 && ! sounded; ++attempt)
    {
        // No state was set here, so the sound comes from what the plug-in loads by itself. The
        // limit is lower than for single steps, as the whole pattern counts, with its quiet parts.
        sounded = playPattern (*plugin).getRMSLevel (0, 0, pattern) > 0.01f;
        test::drainMessageQueue();
    }

    EXPECT_TRUE (sounded) << "the first run plays";
    plugin->releaseResources();
    // The play head belongs to the fixture, so the plug-in's pointer to it is cleared before the
    // plug-in is released.
    plugin->setPlayHead (nullptr);
    test::releasePlugin (plugin);
}
