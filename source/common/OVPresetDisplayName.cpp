/*
 * Turns a preset id into display text: "IPack/Kick" gives "Kick", "FBeat" gives "Beat".
 */
#include "OVPresetDisplayName.h"

juce::String getPresetDisplayName (const juce::String& presetId)
{
    if (presetId.startsWithChar ('I'))
    {
        const auto slash = presetId.lastIndexOfChar ('/');
        return slash < 0 ? presetId : presetId.substring (slash + 1);
    }

    return presetId.substring (1);
}
