#pragma once

#include <juce_core/juce_core.h>

class OVProcessor;
class OVPlayhead;

/** Owns the model and reads and writes the whole state tree. */
class OVManager
{
public:
    static constexpr int stateVersion = 2;

    OVManager (OVProcessor& owner, OVPlayhead& playhead);

    /** Fills an existing root element; takes no lock. */
    void saveState (juce::XmlElement& root, bool isPreset) const;

    /** Applies a tree under the callback lock; the caller has checked the root's tag. A tree
        of a newer format changes nothing. */
    void loadState (const juce::XmlElement& root, bool isPreset);

private:
    void loadPlayheadState (const juce::XmlElement& element, bool isPreset);

    OVProcessor& processor;
    OVPlayhead& playhead;

    JUCE_DECLARE_NON_COPYABLE (OVManager)
};
