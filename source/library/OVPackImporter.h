#pragma once

#include "OVPresetManager.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class OVPopupController;

/** Unpacks a pack archive of the form OVPresetManager::exportPack writes, as a pool job: its
    presets into the imported presets' folder of the pack, its samples into a new folder inside
    the sample library's "Imported Samples", its image into the image cache. Then the message
    thread adds the pack through the preset manager.

    The archive is outside input: every entry name and every name in its description is checked
    before anything is written, sizes are bounded, presets are read as state XML, and nothing
    existing is ever overwritten or shared: the pack's preset and sample folders and every file
    are created new, so that imports running at once never write into each other's. A damaged or
    foreign archive raises packImportError, a pack name already taken (or its preset folder
    left on disk) raises packNameExists; both leave no file behind. */
class OVPackImporter : public juce::ThreadPoolJob
{
public:
    /** The most an archive may unpack to, declared and as actually read. */
    static constexpr int64_t maxUnpackedSize = (int64_t) 2 << 30;

    /** The most an entry read whole into memory may hold: the description, a preset, the image. */
    static constexpr int64_t maxReadWholeSize = (int64_t) 64 << 20;

    /** The most entries an archive may hold. */
    static constexpr int maxEntries = 4096;

    /** takenPackNames are the names the library's packs take when the import starts, and
        takenSampleFolders their folders of imported samples; the message thread checks the
        names again when it adds the pack. */
    OVPackImporter (OVPresetManager& presets, juce::File archive, juce::File importedSamplesFolder, juce::StringArray takenPackNames, juce::StringArray takenSampleFolders);

    JobStatus runJob() override;

private:
    class Archive;

    /** What an import created, removed in reverse order when it goes unless kept. */
    class CreatedFiles
    {
    public:
        CreatedFiles() = default;
        ~CreatedFiles();

        void add (const juce::File& file) { files.push_back (file); }
        void keep() noexcept { files.clear(); }

    private:
        std::vector<juce::File> files;

        JUCE_DECLARE_NON_COPYABLE (CreatedFiles)
    };

    struct Unpacked
    {
        std::unique_ptr<OVPresetManager::Pack> pack;
        CreatedFiles created;
    };

    enum class Outcome
    {
        unpacked,
        nameTaken,
        damaged,
        stopped
    };

    Outcome unpack (Unpacked& result);

    const juce::WeakReference<OVPresetManager> owner;
    const juce::File source, presetsFolder, samplesFolder, imageCacheFolder;
    const juce::StringArray takenNames, takenSampleFolders;
    OVPopupController* const popups;
    juce::String packName;

    JUCE_DECLARE_NON_COPYABLE (OVPackImporter)
};
