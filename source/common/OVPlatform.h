#pragma once

#include <juce_core/juce_core.h>

/** The folders that the system names for the user; what differs between systems stays here. */
struct OVPlatform
{
    /** The user's documents folder, or an empty juce::File when the system names none. */
    static juce::File getDocumentsFolder();

    /** The user's application-data folder (~/.config on Linux), or an empty juce::File when the
        system names none. */
    static juce::File getApplicationDataFolder();

    /** The user's account name as the system gives it, at most 255 characters; empty when the
        system names none. The default author of a new pack. */
    static juce::String getUserName();
};
