/*
 * Parses the embedded SVG resources once and serves them by name. The cache keeps ownership, so
 * callers must not delete what getIcon returns.
 */
#include "OVIcons.h"

#include "OVResources.h"

#include <unordered_map>

namespace
{
using IconCache = std::unordered_map<juce::String, std::unique_ptr<juce::Drawable>>;

IconCache loadIcons()
{
    IconCache icons (8);
    icons.max_load_factor (1.0f);

    for (int i = 0; i < OVResources::namedResourceListSize; ++i)
    {
        const juce::String resourceName (OVResources::namedResourceList[i]);

        if (! resourceName.endsWith ("_svg"))
            continue;

        int size = 0;
        const auto* data = OVResources::getNamedResource (OVResources::namedResourceList[i], size);
        // The four characters of "_svg" are dropped, so "close_on_svg" is found as "close_on".
        // Data that cannot be parsed is stored as null.
        icons[resourceName.dropLastCharacters (4)] = juce::Drawable::createFromImageData (data, (size_t) size);
    }

    return icons;
}
} // namespace

juce::Drawable* getIcon (const juce::String& name)
{
    // The first call pays for loading all the icons; later calls are plain lookups.
    static const IconCache icons = loadIcons();

    const auto found = icons.find (name);

    if (found == icons.end())
    {
        jassertfalse; // every icon the program asks for is in the resource table
        return nullptr;
    }

    // Can still be null for an icon that failed to parse, and then without the assertion above.
    return found->second.get();
}
