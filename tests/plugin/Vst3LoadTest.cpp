/*
 * Loads the built VST3 bundle as a host would and checks its description, buses, parameters,
 * silence, state and tolerance of odd host behaviour. The tests see the plug-in only through
 * JUCE's hosting classes, so the values they compare have passed through the VST3 interface. Apart
 * from the scan test, each loads an instance of its own, stops at once if that is null, and hands
 * it back through release() at the end.
 */
#include "PluginHost.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// release() matters even though the instance sits in a unique_ptr: leaving it to the end of the
// scope would delete the plug-in on the test's thread instead of the message thread.
class Vst3Plugin : public ::testing::Test
{
protected:
    static std::unique_ptr<juce::AudioPluginInstance> load() { return test::loadBuiltPlugin(); }
    static void release (std::unique_ptr<juce::AudioPluginInstance>& instance) { test::releasePlugin (instance); }

    static std::vector<juce::AudioProcessorParameter*> hostParameters (juce::AudioPluginInstance& instance)
    {
        // Hidden MIDI-controller parameters are not automatable; the host sees only the others.
        std::vector<juce::AudioProcessorParameter*> visible;
        for (auto* p : instance.getParameters())
            if (p->isAutomatable())
                visible.push_back (p);
        return visible;
    }
};
} // namespace

TEST_F (Vst3Plugin, DescribesItselfAsTheInstrument)
{
    const auto types = test::scanBuiltBundle();
    // Fatal, because the next statement reads types[0].
    ASSERT_EQ (types.size(), 1);

    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Driftwave");
    EXPECT_EQ (d.manufacturerName, "Orvane");
    EXPECT_EQ (d.version, "1.2.0");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.category, "Instrument|Pitch Shift|Sampler|Synth");
    EXPECT_EQ (d.numInputChannels, 0);
    // Seven stereo output buses, 7 * 2 = 14 channels; the next test checks the buses one by one.
    EXPECT_EQ (d.numOutputChannels, 14);
}

TEST_F (Vst3Plugin, BusesParametersAndPrograms)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Driftwave");
    EXPECT_EQ (instance->getBusCount (true), 0);
    // Fatal, because the loop below dereferences getBus() for indices 0 to 6, which is null for a
    // bus that does not exist.
    ASSERT_EQ (instance->getBusCount (false), 7);

    const char* names[] = { "Output", "Track 1", "Track 2", "Track 3", "Track 4", "Track 5", "Track 6" };
    for (int b = 0; b < 7; ++b)
    {
        auto* bus = instance->getBus (false, b);
        EXPECT_EQ (bus->getName(), names[b]);
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo()) << names[b];
    }

    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());

    const auto params = hostParameters (*instance);
    // Bypass is the only automatable parameter. The check is fatal since params[0] is read next.
    ASSERT_EQ (params.size(), 1u);
    EXPECT_EQ (params[0]->getName (64), "Bypass");
    EXPECT_EQ (instance->getBypassParameter(), params[0]);

    // The one program "INIT" publishes no VST3 program list (the wrapper lists programs only
    // when there are several), so a host sees no program to switch.
    EXPECT_EQ (instance->getNumPrograms(), 0);

    release (instance);
}

TEST_F (Vst3Plugin, SilentOnEveryBusWhileNothingIsLoaded)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    juce::AudioPlayHead::PositionInfo info;
    // The play head the plug-in asks for its position. The instance keeps only a pointer to it, so
    // the test can change info between blocks and must detach it before host goes out of scope.
    struct HostPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    } host;
    host.info.setIsPlaying (true);
    host.info.setBpm (120.0);

    instance->setPlayHead (&host);
    instance->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    // With a note to play, silence shows that nothing is loaded rather than that nothing was asked
    // for.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

    // 40 blocks of 512 are 20480 samples, about 0.46 s at 44.1 kHz, so a sound that starts late
    // within that time is caught too. The position moves on with the blocks, from 0 to 39 * 512 =
    // 19968.
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        host.info.setTimeInSamples (block * 512);
        instance->processBlock (buffer, midi);
        // This overload of getMagnitude takes the highest level over all channels, so one check
        // covers every bus.
        ASSERT_EQ (buffer.getMagnitude (0, 512), 0.0f) << "block " << block;
    }

    instance->releaseResources();
    instance->setPlayHead (nullptr);
    release (instance);
}

TEST_F (Vst3Plugin, StateRestoresIntoAFreshInstance)
{
    auto first = load();
    ASSERT_NE (first, nullptr);

    auto* bypass = first->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // Bypass serves as the changed value because a new instance starts with it off, as the second
    // instance confirms before it is restored.
    bypass->setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);
    // The first instance is gone before the second is made, so the setting can reach it only
    // through the saved block.
    release (first);

    auto second = load();
    ASSERT_NE (second, nullptr);
    EXPECT_LT (second->getBypassParameter()->getValue(), 0.5f);

    second->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_GT (second->getBypassParameter()->getValue(), 0.5f);

    juce::MemoryBlock again;
    second->getStateInformation (again);
    // Compares byte for byte, so saving must give the same bytes for the same settings.
    EXPECT_EQ (again, state) << "a restored instance saves the same state";
    release (second);
}

TEST_F (Vst3Plugin, AcceptsTheLayoutsAHostMayAskFor)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    auto layout = instance->getBusesLayout();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference (3) = juce::AudioChannelSet::disabled();
    EXPECT_TRUE (instance->setBusesLayout (layout));
    // Bus 0 is mono, bus 3 is off and the other five stay stereo: 1 + 2 * 5 = 11 channels.
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 1 + 2 * 5);

    // Only the main bus differs from the layout just accepted, so the refusal is down to 5.1.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (instance->setBusesLayout (layout));

    EXPECT_TRUE (instance->disableNonMainBuses());
    instance->prepareToPlay (48000.0, 256);
    // Sized after the buses were switched off, since the channel count has to match the layout now
    // in force.
    juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), 256);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    instance->releaseResources();
    release (instance);
}

TEST_F (Vst3Plugin, SurvivesWhatHostsAndValidatorsDo)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    juce::MidiBuffer midi;

    // Rates and block sizes change between preparations; blocks arrive as long as prepared,
    // shorter, empty, and with the bypass switched back and forth. (VST3 hosts never exceed the
    // prepared size; the processor's own tests cover longer blocks.)
    for (auto rate : { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0 })
    {
        for (auto prepared : { 1, 64, 512, 4096 })
        {
            instance->prepareToPlay (rate, prepared);

            // For a prepared size of 64 the blocks are 64, 0, 1 and 33 samples long; for 1 they
            // are 1, 0, 1 and 1.
            for (auto n : { prepared, 0, 1, prepared / 2 + 1 })
            {
                juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), n);
                buffer.clear();
                // Odd lengths switch bypass on, even ones off: with 64 prepared it is off for 64
                // and 0, then on for 1 and 33.
                instance->getBypassParameter()->setValueNotifyingHost ((n % 2) ? 1.0f : 0.0f);
                instance->processBlock (buffer, midi);
                ASSERT_EQ (n == 0 ? 0.0f : buffer.getMagnitude (0, n), 0.0f) << rate << " " << prepared << " " << n;
            }

            instance->releaseResources();
        }
    }

    // The loop has already released after its last round, so this is a second release in a row,
    // which must do no harm.
    instance->releaseResources();

    // Foreign and damaged states are ignored.
    const juce::MemoryBlock junk[] = { juce::MemoryBlock(), juce::MemoryBlock ("VC2!", 4), juce::MemoryBlock ("VC2!\xff\xff\xff\x7f<x/>", 13), juce::MemoryBlock (1000, true) };
    for (const auto& block : junk)
        instance->setStateInformation (block.getData(), (int) block.getSize());

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 8u);
    release (instance);
}

TEST_F (Vst3Plugin, AJuceBasedHostIsNeverTakenForTheStandaloneProgram)
{
    // A JUCE application loading the plug-in has its own application factory and may mark its
    // own processors as standalone; the plug-in still behaves as a plug-in.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };
    // These are process-wide settings of the host side, and they have to be in place before load()
    // because they are there to mislead the plug-in while it is created.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);

    auto instance = load();

    // Put back before the first ASSERT: a failed one leaves the test at once, and the later tests
    // in this process would inherit the settings.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    juce::JUCEApplicationBase::createInstance = nullptr;

    ASSERT_NE (instance, nullptr);
    EXPECT_NE (instance->getBypassParameter(), nullptr) << "only the plug-in builds have the host bypass";
    EXPECT_EQ (instance->getBusCount (false), 7);
    release (instance);
}
