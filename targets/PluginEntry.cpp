/*
 * Hands JUCE's plugin wrapper a processor that carries the function building its editor.
 */
#include "OVEditor.h"
#include "OVProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OVProcessor ([] (OVProcessor& processor) -> juce::AudioProcessorEditor*
                            { return new OVEditor (processor); });
}
