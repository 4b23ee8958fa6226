#include "OVManager.h"

#include "OVProcessor.h"

OVManager::OVManager (OVProcessor& owner, OVPlayhead& playheadToUse)
    : processor (owner)
    , playhead (playheadToUse)
{
    // The standalone program has no host to follow.
    if (processor.isStandalone())
        playhead.setSync (false, false);
}

void OVManager::saveState (juce::XmlElement& root, bool isPreset) const
{
    root.setAttribute ("v", stateVersion);
    root.setAttribute ("pv", DRIFTWAVE_VERSION_STRING);
    playhead.saveState (root.createNewChildElement ("Playhead"), isPreset);
}

void OVManager::loadState (const juce::XmlElement& root, bool isPreset)
{
    const juce::ScopedLock sl (processor.getCallbackLock());

    if (root.getIntAttribute ("v", stateVersion) > stateVersion)
        return;

    if (auto* element = root.getChildByName ("Playhead"))
        loadPlayheadState (*element, isPreset);
}

void OVManager::loadPlayheadState (const juce::XmlElement& element, bool isPreset)
{
    if (! isPreset)
    {
        playhead.setSync (element.getBoolAttribute ("sync", true), true);
        playhead.setPerformMode (element.getBoolAttribute ("perform", true));

        if (! playhead.sync)
            playhead.setTempo (element.getDoubleAttribute ("tempo", playhead.tempo), false);
    }

    playhead.setQuantization ((OVQuantization) element.getIntAttribute ("quant", 3));
    playhead.setRange ({ element.getDoubleAttribute ("range-l", 0.0), element.getDoubleAttribute ("range-r", 1.0) }, true);
    playhead.updateLengths (true, true);
}
