#pragma once

#include <juce_core/juce_core.h>

/** The one builder of paths from names and stored relative paths. JUCE's getChildFile reads a
    leading "~" as the home folder and a leading separator as the root, and follows "..". */
namespace OVChildPath
{
/** folder / relativePath, always below folder; an empty juce::File when folder is empty or the
    path would end outside it. A leading "~" or separator belongs to the first name. */
juce::File childOf (const juce::File& folder, const juce::String& relativePath);
} // namespace OVChildPath
