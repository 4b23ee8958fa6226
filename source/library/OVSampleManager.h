#pragma once

#include "OVIndexWriter.h"
#include "ovk/File.h"
#include "ovk/ListenerList.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <set>
#include <vector>

class OVManager;

/** The user's sample library: its root folder, user samples, favourites, custom folders and
    exported loops, kept in the index "slibrary.ovx". Resolves the sample paths that states and
    presets store, loads sample files into the tracks and moves the library to another folder.

    Everything runs on the message thread except getSampleFile (any thread) and the loads, which
    other threads may request: they are carried out later on the message thread.
*/
class OVSampleManager : private juce::AsyncUpdater
{
public:
    /** The folder the library browser shows. */
    enum class FolderId : uint8_t
    {
        all = 0,
        factory = 1,
        user = 2,
        favorites = 3,
        imported = 4,
        exported = 5,
        directory = 6
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sampleFolderChanged() {}
        virtual void userSamplesChanged() {}
        virtual void sampleFavoritesChanged() {}
        virtual void exportedSamplesChanged() {}
        virtual void directoriesChanged() {}
    };

    /** Where the library starts and where its index lives. */
    struct Locations
    {
        /** The product's documents folder: the default root. */
        juce::File dataFolder;
        juce::File contentFile;

        static Locations getDefault();
    };

    /** Natural order of the full paths, letter case ignored; paths that differ only in case
        are one entry where the file system ignores case. */
    struct PathOrder
    {
        static int compare (const juce::File& a, const juce::File& b);
        bool operator() (const ovk::File& a, const ovk::File& b) const { return compare (a.file, b.file) < 0; }
    };

    using FileSet = std::set<ovk::File, PathOrder>;

    static constexpr const char* exportedLoopsName = "Exported Loops";
    static constexpr const char* importedSamplesName = "Imported Samples";

    /** Installs the path resolver and the file-loaded callback on the six tracks, reads the
        index and makes sure "Exported Loops" exists. */
    explicit OVSampleManager (OVManager& owner, Locations locations = Locations::getDefault());

    /** Writes a change still waiting for the pool, and takes back what a move had copied
        when it had not finished. */
    ~OVSampleManager() override;

    /** Re-reads the index; a missing, unreadable or foreign index changes nothing. */
    void loadContent();

    /** A stored sample path as a file: relative paths lie inside the root, absolute ones
        stay; version-1 paths inside the data folder follow a moved root. Any thread. */
    ovk::File getSampleFile (juce::String path, unsigned char version) const;

    void addToUserSamples (const ovk::File& file);
    void removeFromUserSamples (const ovk::File& file);
    void setFavorite (const ovk::File& file, bool favorite);
    bool isFavorite (const ovk::File& file) const { return favorites.count (file) > 0; }
    void addDirectory (const ovk::File& directory);
    void removeDirectory (const ovk::File& directory);
    void setBrowserFolder (FolderId folder, const ovk::File& directory);
    void removeExportedSample (const ovk::File& file);
    void clearExportedSamples();

    /** Loads under the callback lock; a missing file is ignored. */
    void loadSampleToTrack (const ovk::File& file, unsigned char track);

    /** Dropped files onto consecutive tracks from firstTrack on, wrapping after the sixth;
        an entry that is not an absolute path keeps its track untouched. */
    void loadSamples (const juce::StringArray& files, unsigned char firstTrack);

    void loadRandomSampleFromFolder (const juce::File& folder, unsigned char track);

    /** The next (1) or previous (-1) audio file of the folder of the track's sample. Safe from
        any thread, the audio thread included. */
    void loadAdjacentSample (unsigned char track, short step);

    /** Another audio file of the folder of the track's sample. Safe from any thread. */
    void loadRandomSample (unsigned char track);

    /** Asks whether to take the content along, then switches the root or starts the move. */
    void setLibraryPath (ovk::File newRoot);

    /** Any thread. */
    juce::File getLibraryRoot() const;
    juce::File getExportedLoopsFolder() const;

    /** Where pack import places each pack's samples. */
    juce::File getImportedSamplesFolder() const;

    const FileSet& getFavorites() const noexcept { return favorites; }
    const FileSet& getUserSamples() const noexcept { return userSamples; }
    const std::vector<ovk::File>& getDirectories() const noexcept { return directories; }
    FolderId getBrowserFolder() const noexcept { return browserFolder; }
    const ovk::File& getBrowserDirectory() const noexcept { return browserDirectory; }
    const juce::String& getAudioWildcard() const noexcept { return audioWildcard; }

    /** The audio files in folder, and in its sub-folders when recursive, in no particular order;
        their extensions match the audio wildcard in any letter case. */
    juce::Array<juce::File> listAudioFiles (const juce::File& folder, bool recursive) const;

    /** True from the answer that starts a move until the move has finished or been cancelled. */
    bool isTransferring() const noexcept { return transfer != nullptr; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    class Job;
    class LibraryTransferJob;
    class DeleteFilesJob;
    struct Transfer;

    /** What the index holds, copied on the message thread for the writer. */
    std::unique_ptr<juce::XmlElement> createContent() const;
    void saveContent();
    bool writeContentNow();
    void removeOwnJobs();

    void setLibraryRoot (const juce::File& root);
    void answerTransferQuestion (const juce::File& newRoot, int answer);
    void transferClosed (const std::shared_ptr<Transfer>& closed, int result);
    void finishTransfer (const Transfer& done);
    void followTransferredFiles (const Transfer& done);
    void deleteInBackground (juce::Array<juce::File> files);

    bool isInsideLibrary (const juce::File& file) const;
    void loadStep (unsigned char track, int step);
    void handleAsyncUpdate() override;

    /** Runs fn at once on the message thread, or posts it there. */
    void onMessageThread (std::function<void (OVSampleManager&)> fn);

    OVManager& manager;
    FileSet favorites, userSamples;
    std::vector<ovk::File> directories;
    OVIndexWriter indexWriter;
    FolderId browserFolder = FolderId::user;
    ovk::File browserDirectory { juce::File() };
    const juce::String audioWildcard;
    const juce::StringArray audioPatterns;
    const juce::File dataFolder;
    juce::File libraryRoot;
    mutable juce::SpinLock rootLock;
    std::shared_ptr<Transfer> transfer;

    // The index is written by one job at a time, always with the latest content.

    // Step requests from other threads, one per track; 0 is none.
    static constexpr int randomStep = 0x7fff;
    std::array<std::atomic<int>, 6> pendingSteps {};

    ovk::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OVSampleManager)
    JUCE_DECLARE_NON_COPYABLE (OVSampleManager)
};
