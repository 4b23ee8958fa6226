#include "OVChildPath.h"

juce::File OVChildPath::childOf (const juce::File& folder, const juce::String& relativePath)
{
    // A child of an empty path would land at the root.
    if (folder == juce::File())
        return {};

    // After "./" JUCE reads what follows as a name, whatever its first character.
    const auto child = folder.getChildFile (juce::File::isAbsolutePath (relativePath) ? "./" + relativePath : relativePath);
    return child.isAChildOf (folder) ? child : juce::File();
}
