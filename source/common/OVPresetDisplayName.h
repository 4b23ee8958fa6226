#pragma once

#include <juce_core/juce_core.h>

/** The name shown for a preset id: an imported preset's id ("I" + pack + "/" + name) gives the
    text after its last "/", any other id drops its location letter. */
juce::String getPresetDisplayName (const juce::String& presetId);
