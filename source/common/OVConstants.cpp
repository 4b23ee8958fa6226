#include "OVConstants.h"

const juce::String OVConstants::identifier { "Orvane.Driftwave" };
const juce::String OVConstants::stateId { identifier + "_State" };
const juce::String OVConstants::initPresetName { "INIT" };
