#pragma once

#include "OVDataFolders.h"
#include "OVIndexWriter.h"
#include "OVPopupType.h"
#include "ovk/File.h"
#include "ovk/ListenerList.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class OVManager;

/** The preset library: the preset folders, the factory and user presets, favourites, the packs'
    records and the index "library.ovx", and the operations on single presets.

    Ids are "F" + name (factory), "U" + name (user) and "I" + pack + "/" + name (a pack's imported
    preset); any other first letter names a user file. An id whose names could leave their folder
    names no file at all. Everything runs on the message thread; index writes run on the pool. */
class OVPresetManager
{
public:
    using Tags = std::array<uint8_t, 3>;

    enum class FolderId : uint8_t
    {
        all,
        factory,
        user,
        favorites,
        pack
    };

    enum class LoadingMode
    {
        load = 0,
        preview = 1
    };

    /** Case-insensitive natural order: "2" before "10", and ids differing in case are one. */
    struct NaturalOrder
    {
        bool operator() (const juce::String& a, const juce::String& b) const { return a.compareNatural (b) < 0; }
    };

    using IdSet = std::set<juce::String, NaturalOrder>;

    /** An image's name in the image cache (without ".png") and the picture; empty when none. */
    using PackImage = std::pair<juce::String, juce::Image>;

    /** The preloaded preset: its id, the sample it gives each track and its genre tags. */
    struct PresetInfo
    {
        juce::String presetId;
        std::array<ovk::File, 6> samples { ovk::File (juce::File()), ovk::File (juce::File()), ovk::File (juce::File()), ovk::File (juce::File()), ovk::File (juce::File()), ovk::File (juce::File()) };
        Tags tags {};
    };

    struct Pack
    {
        /** The most characters an author or a description holds. */
        static constexpr int maxAuthorLength = 30, maxDescriptionLength = 120;

        juce::String name, author, description;

        /** The pack's folder inside the sample library's "Imported Samples". */
        juce::String sampleFolder;

        PackImage image;

        IdSet presets;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void loadedPresetChanged (juce::String) {}
        virtual void previewPresetChanged (juce::String) {}
        virtual void presetInfoChanged (juce::String) {}
        virtual void presetFolderChanged() {}
        virtual void presetFavoritesChanged() {}
        virtual void packsChanged() {}
        virtual void packImageChanged (int16_t) {}
    };

    /** Creates the folders below folders.presetsFolder, reads the index, makes sure "INIT" exists
        and scans the factory presets. An unusable data folder or one that cannot be created is
        reported once, and the library then stays empty. */
    OVPresetManager (OVManager& owner, const OVDataFolders& folders);

    /** Writes the newest index still waiting for the pool, so that no change made just before
        the end is lost when the manager drops the pool's queued jobs. */
    ~OVPresetManager();

    /** Loads the first-run preset when this start had to create "INIT". The manager calls it once
        its tracks can resolve sample paths. */
    void loadFirstRunPreset();

    /** Writes INIT when this start found none, so that the next start is no first run. The
        processor calls it once it is prepared to play or makes its editor; any thread, once. */
    void keepFirstRun();

    //==============================================================================
    void loadContent();

    /** Queues a write of the favourites and packs as they are now. Writes run in the order
        queued, one at a time, each replacing the file whole. */
    void saveContent();

    void scanUserPresets();
    void scanFactoryPresets();

    /** The file an id names, or an empty juce::File for an id whose names could leave their folder. */
    juce::File getPresetFile (const juce::String& presetId) const;

    /** The pack of an imported preset: the one holding it, else the one its folder names; -1
        for other ids or an unknown pack. */
    int16_t getPackIndexOfPreset (const juce::String& presetId) const;

    /** True for a non-empty name that stays inside its folder: not "." or "..", no separator. */
    static bool isValidName (const juce::String& name);

    /** isValidName, and not beginning with "~", which other programs read as the home folder:
        the rule for names given to new presets, packs and files. */
    static bool isNewName (const juce::String& name);

    //==============================================================================
    /** Saves the model as the preset; false for a bad id (or a new file whose name is not a new
        name), a factory name taken by another kind or a file that cannot be written (the old
        file then stays whole). A user preset's name that differs only in case from one the list
        holds saves over that one. */
    bool savePreset (const juce::String& presetId, const Tags& tags);

    void loadPreset (const juce::String& presetId, LoadingMode mode);

    /** Previews a preset; an empty id ends the preview and restores the state from before it. */
    void previewPreset (const juce::String& presetId);

    void preloadPreset (const juce::String& presetId);
    bool presetHasTag (const juce::String& presetId, uint8_t tag) const;
    bool setTagsForPreset (const juce::String& presetId, const Tags& tags);
    void setFavorite (const juce::String& presetId, bool favorite);
    void removePreset (const juce::String& presetId, bool keepPackMembership, bool save);

    /** Never overwrites a preset: a taken name is refused with presetNameExists. */
    bool renamePreset (const juce::String& oldId, const juce::String& newId);

    /** Marks a preset as loaded without loading it, when its file is a preset. */
    void setLoadedPreset (const juce::String& presetId);

    void setBrowserFolder (FolderId folder, int16_t packIndex);
    juce::String findImportedPreset (const juce::String& text) const;

    //==============================================================================
    /** Appends the pack and makes it the browser's pack; false, discarding it, when its name is
        taken or could not name a folder. */
    bool addPack (std::unique_ptr<Pack> pack);

    /** Renames the browser's pack; false when there is none or the name is taken (its own name
        included) or could not name a folder. Its folders and imported ids keep the old name. */
    bool renamePack (const juce::String& newName);

    void setPackAuthor (const juce::String& author);
    void setPackDescription (const juce::String& description);

    /** Makes the preset a member of that pack only; neither saves nor notifies. */
    void movePresetToPack (const juce::String& presetId, int16_t packIndex);

    /** Deletes the pack's imported presets and their folders that no other pack's presets lie
        in, and, when asked, its user presets and its folder of imported samples; factory presets
        always stay. */
    void removePack (int16_t packIndex, bool removeUserPresets, bool removeImportedSamples);

    /** With an existing source file or a valid image, scales it on the pool to a longer side of
        200 pixels and stores it as a new PNG in the image cache; the message thread then hands
        it to target, if target is still the image of that pack (or the new-pack image for -1),
        and notifies packImageChanged. Otherwise clears target at once. */
    void setPackImage (int16_t packIndex, const juce::File& source, const juce::Image& image, PackImage* target);

    /** Replaces target with an empty file, then writes the pack's archive on the pool. onDone
        runs on the pool thread after a complete archive; a failed export deletes its partial
        archive and reports packExportError. */
    void exportPack (int16_t packIndex, const juce::File& target, std::function<void()> onDone);

    /** Unpacks a pack archive on the pool (OVPackImporter) and adds its pack; the message thread
        then makes it the browser's folder (presetFolderChanged) and notifies packsChanged. A
        damaged archive raises packImportError, a pack name already taken packNameExists, and
        neither leaves a file. */
    void importPack (const juce::File& archive);

    /** The image of the pack the browser is creating, before it is added. */
    PackImage& getNewPackImage() noexcept { return newPackImage; }

    static constexpr float packImageSize = 200.0f;

    //==============================================================================
    const IdSet& getFactoryPresets() const noexcept { return factoryPresets; }
    const IdSet& getUserPresets() const noexcept { return userPresets; }
    const IdSet& getFavorites() const noexcept { return favorites; }
    const std::vector<std::unique_ptr<Pack>>& getPacks() const noexcept { return packs; }
    std::vector<std::unique_ptr<Pack>>& getPacks() noexcept { return packs; }

    const juce::File& getFactoryFolder() const noexcept { return factoryFolder; }
    const juce::File& getUserFolder() const noexcept { return userFolder; }
    const juce::File& getImportedFolder() const noexcept { return importedFolder; }
    const juce::File& getImageCacheFolder() const noexcept { return imageCacheFolder; }
    juce::File getContentFile() const { return indexWriter != nullptr ? indexWriter->getFile() : juce::File(); }

    const juce::String& getLoadedPresetId() const noexcept { return loadedPresetId; }
    const juce::String& getPreviewedPresetId() const noexcept { return previewedPresetId; }
    const PresetInfo& getPresetInfo() const noexcept { return presetInfo; }
    const Tags& getLoadedPresetTags() const noexcept { return loadedPresetTags; }
    FolderId getBrowserFolder() const noexcept { return browserFolder; }
    int16_t getBrowserPack() const noexcept { return browserPack; }

    /** Whether a preview plays; read by the audio thread's host follow. */
    bool isPreviewPlaying() const noexcept { return previewPlaying.load (std::memory_order_relaxed); }

    /** Index writes queued and not yet finished. */
    int getPendingIndexWrites() const noexcept { return indexWriter != nullptr ? indexWriter->getPendingWrites() : 0; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    friend class OVPackImporter;
    class CreatePackImageJob;
    class ExportPackJob;

    /** A new empty PNG file in the image cache named name, or its first free sibling; never
        one that exists or that another job is given at the same time. Empty when it cannot be
        created. Any thread. */
    static juce::File createImageCacheFile (const juce::File& cacheFolder, const juce::String& name);

    /** The picture scaled to a longer side of packImageSize. Any thread. */
    static juce::Image scaledToPackImageSize (const juce::Image& image);

    /** Writes the picture as PNG over file; false when it could not be written whole. Any thread. */
    static bool writePackImageFile (const juce::File& file, const juce::Image& image);

    /** The names an imported pack may not take: the packs' names and the folders of their
        imported presets. */
    juce::StringArray getTakenPackNames() const;

    /** Adds an imported pack; false, with packNameExists, when its name was taken meanwhile. */
    bool addImportedPack (std::unique_ptr<Pack> pack);

    bool createFolders (const OVDataFolders& folders);
    void ensureInitPreset();
    std::unique_ptr<juce::XmlElement> readPreset (const juce::String& presetId) const;
    std::unique_ptr<juce::XmlElement> readPresetAttributes (const juce::String& presetId) const;
    std::unique_ptr<juce::XmlElement> readPendingInit (const juce::String& presetId) const;
    std::unique_ptr<juce::XmlElement> makePresetElement (const Tags& tags);
    std::unique_ptr<Pack> readPack (const juce::XmlElement& element) const;
    std::unique_ptr<juce::XmlElement> createContentDocument() const;
    void scanFolder (const juce::File& folder, const juce::String& prefix, IdSet& target, bool skipInit);
    void setPreviewedPresetId (const juce::String& presetId);
    void takeAsLoaded (const juce::String& presetId, const juce::XmlElement& preset);
    void postPopup (OVPopupType type, const juce::String& text) const;
    void takePackImage (int16_t packIndex, PackImage* target, uint32_t generation, PackImage result);
    Pack* getBrowserPackRecord() const;

    IdSet factoryPresets, userPresets, favorites;
    std::vector<std::unique_ptr<Pack>> packs;
    OVManager& manager;
    juce::File factoryFolder, userFolder, importedFolder, imageCacheFolder;
    juce::String loadedPresetId;
    juce::String previewedPresetId;
    PresetInfo presetInfo;
    Tags loadedPresetTags {};
    std::unique_ptr<juce::XmlElement> stateBeforePreview;
    bool stopAfterPreview = false;
    FolderId browserFolder = FolderId::factory;
    int16_t browserPack = -1;
    bool usable = false;
    bool firstRun = false;
    std::unique_ptr<const juce::XmlElement> pendingInit; // INIT until the first run is kept
    std::atomic<bool> initWritten { false };
    std::atomic<bool> previewPlaying { false };
    std::unique_ptr<OVIndexWriter> indexWriter; // made once the folders exist
    PackImage newPackImage;

    // Counts the times packs were destroyed, so that a late image finds whether its pack is gone.
    uint32_t packsGeneration = 0;
    ovk::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OVPresetManager)
    JUCE_DECLARE_NON_COPYABLE (OVPresetManager)
};
