#pragma once

#include "OVManager.h"
#include "OVPendingLoads.h"
#include "OVPlayhead.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The instrument's audio processor: buses, the host's bypass parameter, host state and the
    audio callback. The same object runs inside every plug-in host and the standalone program. */
class OVProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numOutputBuses = 1 + OVPlayheadBase::numTracks;

    /** Makes the editor. The plug-in entry point hands it in, so the engine links no editor. */
    using EditorFactory = std::function<juce::AudioProcessorEditor*(OVProcessor&)>;

    explicit OVProcessor (EditorFactory editorFactory = {});
    ~OVProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return makeEditor != nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** True when the holder created this processor as the standalone program. */
    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }

    OVPlayhead& getPlayhead() noexcept { return playhead; }
    OVManager& getManager() noexcept { return manager; }

private:
    static BusesProperties makeBusLayout();
    void updatePlayheadFromHost();
    void renderPiece (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    bool isBypassOn() const noexcept;

    const EditorFactory makeEditor;
    const juce::PluginHostType hostType;
    const bool usePpqPosition;
    OVPlayhead playhead;
    OVManager manager;
    OVSequencer& sequencer;
    OVPendingLoads pendingLoads { sequencer };
    juce::AudioBuffer<float> mainBuffer;
    OVSequencer::TrackOutputs trackBuffers;
    juce::AudioBuffer<float> previewBuffer;
    juce::AudioParameterBool* bypassParameter = nullptr;
    bool lastBypass = false;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVProcessor)
};
