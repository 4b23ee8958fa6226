/*
 * Checks how the program's folders derive from the system's, first with made-up paths and then
 * with the record of the running process. An empty system folder has to stay empty through each
 * derivation and affect only the folders built on it.
 */
#include "OVDataFolders.h"
#include "OVConstants.h"

#include <gtest/gtest.h>

TEST (DataFolders, NamedBelowTheSystemFolders)
{
    const juce::File documents ("/home/someone/Documents");
    const juce::File appData ("/home/someone/.config/Orvane/Driftwave");

    // The two arguments differ in depth: company and product are appended to the documents folder,
    // while the application data folder must already include them.
    const auto folders = OVDataFolders::resolve (documents, appData);

    EXPECT_EQ (folders.documentsFolder, juce::File ("/home/someone/Documents/Orvane/Driftwave"));
    EXPECT_EQ (folders.factorySamplesFolder, juce::File ("/home/someone/Documents/Orvane/Driftwave/Factory Samples"));
    EXPECT_EQ (folders.presetsFolder, juce::File ("/home/someone/.config/Orvane/Driftwave/Presets"));
    EXPECT_TRUE (folders.documentsFolderIsUsable());
    EXPECT_TRUE (folders.presetsFolderIsUsable());
}

TEST (DataFolders, MissingSystemFolderLeavesItsFoldersUnusableInsteadOfBelowTheRoot)
{
    const auto noDocuments = OVDataFolders::resolve ({}, juce::File ("/home/someone/.config/Orvane/Driftwave"));
    EXPECT_FALSE (noDocuments.documentsFolderIsUsable());
    EXPECT_EQ (noDocuments.documentsFolder, juce::File());
    EXPECT_EQ (noDocuments.factorySamplesFolder, juce::File());
    EXPECT_TRUE (noDocuments.presetsFolderIsUsable());

    // An empty base gives an empty product folder, which then leaves the presets folder empty as
    // well.
    const auto noAppData = OVDataFolders::resolve (juce::File ("/home/someone/Documents"), OVDataFolders::productFolderIn ({}));
    EXPECT_TRUE (noAppData.documentsFolderIsUsable());
    EXPECT_FALSE (noAppData.presetsFolderIsUsable());
    EXPECT_EQ (noAppData.presetsFolder, juce::File());
}

TEST (DataFolders, ProductFolderIsTheCompanyThenTheProduct)
{
    EXPECT_EQ (OVDataFolders::productFolderIn (juce::File ("/data")), juce::File ("/data/Orvane/Driftwave"));
    EXPECT_EQ (OVDataFolders::productFolderIn ({}), juce::File());
}

TEST (DataFolders, ProcessRecordUsesTheApplicationDataFolder)
{
    const auto& folders = getDataFolders();
    // Equal addresses show that both calls return the same record.
    EXPECT_EQ (&folders, &getDataFolders());

    // The machine running the test may have no application data folder, so both outcomes are
    // accepted.
    if (OVConstants::appDataFolder == juce::File())
        EXPECT_FALSE (folders.presetsFolderIsUsable());
    else
        EXPECT_EQ (folders.presetsFolder, OVConstants::appDataFolder.getChildFile ("Presets"));
}
