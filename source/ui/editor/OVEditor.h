#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class OVProcessor;

/** The plug-in's editor; the host owns it and deletes it before the processor. */
class OVEditor : public juce::AudioProcessorEditor
{
public:
    explicit OVEditor (OVProcessor& owner);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVEditor)
};
