#include "OVStandaloneHolder.h"

OVStandaloneHolder* OVStandaloneHolder::instance = nullptr;

OVStandaloneHolder::OVStandaloneHolder()
{
    instance = this;

    // The one place that decides the program is standalone: everything else reads the
    // processor's wrapper type, which a host loading the plug-in never sets to standalone.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = std::make_unique<OVProcessor> ([] (OVProcessor& p) -> juce::AudioProcessorEditor*
                                               { return new OVEditor (p); });
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    manager = &processor->getManager();
    playhead = &processor->getPlayhead();

    // The track outputs exist only in the plug-ins.
    processor->disableNonMainBuses();

    deviceManager.addAudioCallback (this);
    openDefaultDevice();
    player.setProcessor (processor.get());

    const juce::ScopedLock sl (processor->getCallbackLock());
    editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));
}

OVStandaloneHolder::~OVStandaloneHolder()
{
    {
        const juce::ScopedLock sl (processor->getCallbackLock());

        if (processor->getActiveEditor() == editor.get())
            processor->editorBeingDeleted (editor.get());
    }

    deviceManager.removeAudioCallback (this);
    player.setProcessor (nullptr);

    if (instance == this)
        instance = nullptr;
}

void OVStandaloneHolder::openDefaultDevice()
{
    // A running JACK server is the machine's audio; ALSA's default output otherwise.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK" && ! type->getDeviceNames (false).isEmpty())
            deviceManager.setCurrentAudioDeviceType (type->getTypeName(), false);

    auto* mainBus = processor->getBus (false, 0);
    const auto outputs = mainBus != nullptr ? mainBus->getNumberOfChannels() : 0;

    // Without a device the program still runs, silently, until one is chosen in the settings.
    deviceError = deviceManager.initialise (0, outputs, nullptr, true, {}, nullptr);

    if (deviceError.isNotEmpty() || deviceManager.getCurrentAudioDevice() == nullptr)
        juce::Logger::writeToLog (getAudioDeviceMessage());
}

juce::String OVStandaloneHolder::getAudioDeviceMessage() const
{
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return {};

    const juce::String message ("No audio output device could be opened");
    return deviceError.isEmpty() ? message + "." : message + ": " + deviceError;
}

void OVStandaloneHolder::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    player.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
}

void OVStandaloneHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    player.audioDeviceAboutToStart (device);

    // The device manager's default MIDI output takes the player's MIDI; the player compares
    // and takes its own lock.
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void OVStandaloneHolder::audioDeviceStopped()
{
    player.audioDeviceStopped();
}
