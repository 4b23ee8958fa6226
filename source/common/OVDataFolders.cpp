/*
 * Builds the folder names from two system bases through childOf, which passes an empty base on as
 * an empty result, so no step here tests for failure.
 */
#include "OVDataFolders.h"

#include "OVChildPath.h"
#include "OVConstants.h"
#include "OVPlatform.h"

using OVChildPath::childOf;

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
    // Reads OVConstants::appDataFolder, so the first call has to come after static initialisation.
    static const auto folders = OVDataFolders::resolve (OVPlatform::getDocumentsFolder(), OVConstants::appDataFolder);
    return folders;
}
