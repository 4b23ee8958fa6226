#include "OVDataFolders.h"

#include "OVConstants.h"
#include "OVPlatform.h"

namespace
{
juce::File childOf (const juce::File& folder, const char* name)
{
    // A child of an empty path would land below the root.
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}
} // namespace

OVDataFolders OVDataFolders::resolve (const juce::File& systemDocumentsFolder, const juce::File& appDataFolder)
{
    OVDataFolders folders;
    folders.documentsFolder = productFolderIn (systemDocumentsFolder);
    folders.factorySamplesFolder = childOf (folders.documentsFolder, "Factory Samples");
    folders.presetsFolder = childOf (appDataFolder, "Presets");
    return folders;
}

juce::File OVDataFolders::productFolderIn (const juce::File& base)
{
    return childOf (childOf (base, "Orvane"), "Driftwave");
}

const OVDataFolders& getDataFolders()
{
    static const auto folders = OVDataFolders::resolve (OVPlatform::getDocumentsFolder(), OVConstants::appDataFolder);
    return folders;
}
