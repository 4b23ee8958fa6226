#pragma once

#include "OVEditor.h"
#include "OVProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

/** The standalone program's processor, its editor and the audio device that plays it. Made
    and destroyed on the message thread; keeps no settings: every start opens the default
    output device. */
class OVStandaloneHolder : public juce::AudioIODeviceCallback
{
public:
    OVStandaloneHolder();
    ~OVStandaloneHolder() override;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    /** Why no output plays, for the settings panel; empty while a device is open. */
    juce::String getAudioDeviceMessage() const;

    /** The holder of this process, for the settings panel's device section; null in the plug-ins. */
    static OVStandaloneHolder* instance;

    std::unique_ptr<OVProcessor> processor;
    std::unique_ptr<OVEditor> editor;
    OVManager* manager = nullptr;
    OVPlayhead* playhead = nullptr;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;

private:
    void openDefaultDevice();

    juce::String deviceError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVStandaloneHolder)
};
