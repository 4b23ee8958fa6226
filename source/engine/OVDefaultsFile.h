#pragma once

#include <juce_core/juce_core.h>

/** "defaults.ovx": the settings kept from one run to the next (the "Midi" element). */
class OVDefaultsFile
{
public:
    /** The file in the application-data folder; an empty path when that folder is unusable. */
    static juce::File getDefaultLocation();

    explicit OVDefaultsFile (juce::File location);

    /** The stored "Midi" element, or null for a missing, unreadable, foreign or damaged file. */
    std::unique_ptr<juce::XmlElement> readMidiSettings() const;

    /** Replaces the file with one holding a copy of midiSettings; a failed write keeps the old
        file whole and returns false. */
    bool write (const juce::XmlElement& midiSettings) const;

    const juce::File& getFile() const noexcept { return file; }

private:
    const juce::File file;
};
