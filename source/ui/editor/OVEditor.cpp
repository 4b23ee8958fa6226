#include "OVEditor.h"

#include "OVProcessor.h"

OVEditor::OVEditor (OVProcessor& owner)
    : juce::AudioProcessorEditor (owner)
{
    setSize (1066, 800);
}

void OVEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d24));
}
