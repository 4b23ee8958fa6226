#pragma once

#include <juce_core/juce_core.h>

/** The product's data folders. They are only named here; their owners create them. A folder is
    empty when the system named no base for it, and its owner reports that as its failure. */
struct OVDataFolders
{
    /** Documents / "Orvane" / "Driftwave": the default root of the sample library. */
    juce::File documentsFolder;

    /** documentsFolder / "Factory Samples". */
    juce::File factorySamplesFolder;

    /** OVConstants::appDataFolder / "Presets": the root of the preset library. */
    juce::File presetsFolder;

    bool documentsFolderIsUsable() const { return documentsFolder != juce::File(); }
    bool presetsFolderIsUsable() const { return presetsFolder != juce::File(); }

    /** Names the folders below the system's documents folder and the product's application-data
        folder; an empty base leaves the folders below it empty. */
    static OVDataFolders resolve (const juce::File& systemDocumentsFolder, const juce::File& appDataFolder);

    /** base / "Orvane" / "Driftwave", or an empty juce::File when base is empty. */
    static juce::File productFolderIn (const juce::File& base);
};

/** The process-wide record, built on first use by whichever thread asks first. */
const OVDataFolders& getDataFolders();
