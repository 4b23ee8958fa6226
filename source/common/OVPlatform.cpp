#include "OVPlatform.h"

#include <cstdlib>

namespace
{
// An empty path or the root is what a system that names no folder leaves us.
bool isUsableBase (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && folder.getParentDirectory() != folder;
}

bool homeIsUsable()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE builds the user's folders from HOME and would take a relative one from the working
    // directory, or an empty one from the root.
    if (const auto* home = std::getenv ("HOME"); home != nullptr && *home != '/')
        return false;

    return isUsableBase (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
#else
    return true;
#endif
}

juce::File findFolder (juce::File::SpecialLocationType type)
{
    if (! homeIsUsable())
        return {};

    const auto folder = juce::File::getSpecialLocation (type);
    return isUsableBase (folder) ? folder : juce::File();
}
} // namespace

juce::File OVPlatform::getDocumentsFolder()
{
    return findFolder (juce::File::userDocumentsDirectory);
}

juce::File OVPlatform::getApplicationDataFolder()
{
    return findFolder (juce::File::userApplicationDataDirectory);
}

juce::String OVPlatform::getUserName()
{
    return juce::SystemStats::getLogonName().substring (0, 255);
}
