/*
 * Keeps the library's root folder, its lists of files and its index in step with the six tracks,
 * and moves the audio files to a new root. List edits follow one path: change the container, queue
 * a write of the index and call the listeners. The root has its own spin lock, because stored
 * paths are resolved on other threads too. A move runs from setLibraryPath through the user's
 * answer to a pool job that copies and deletes nothing. The result of the progress popup then
 * either switches the root, saves the index and deletes the sources, or deletes the copies.
 */
#include "OVSampleManager.h"

#include "OVChildPath.h"
#include "OVConstants.h"
#include "OVDataFolders.h"
#include "OVManager.h"
#include "OVPopupController.h"
#include "OVStateXml.h"

using OVChildPath::childOf;

namespace
{
constexpr int numTracks = OVSequencer::numTracks;
const juce::String transferJobName { "LibraryTransferJob" };

// Splits a wildcard list into single patterns: "*.wav; *.aif;" gives "*.wav" and "*.aif". Without
// the trim, the second pattern would demand a file name that starts with a space.
juce::StringArray patternsOf (const juce::String& wildcard)
{
    auto patterns = juce::StringArray::fromTokens (wildcard, ";", "");
    patterns.trim();
    patterns.removeEmptyStrings();
    return patterns;
}

// Extensions name a format whatever their letter case, also where file names respect case.
bool isAudioFileName (const juce::String& name, const juce::StringArray& patterns)
{
    for (const auto& pattern : patterns)
        if (name.matchesWildcard (pattern, true))
            return true;

    return false;
}

// Brings an index into 0 to count - 1 from either side. In C++ the remainder keeps the sign of the
// dividend, so -1 with count 5 gives -1 and needs the extra 5 to become 4. The count must be above
// zero.
int wrap (int index, int count) noexcept
{
    const auto k = index % count;
    return k < 0 ? k + count : k;
}

void readFiles (const juce::XmlElement* list, const std::function<void (const juce::File&)>& add)
{
    // An index without this list is valid and simply adds nothing.
    if (list == nullptr)
        return;

    for (auto* entry : list->getChildIterator())
    {
        // The entry's tag is not checked, so the tag of the list alone decides where a path goes.
        // Trimming drops line breaks and indentation around the text.
        const auto path = entry->getAllSubText().trim();

        // Only full paths name a file; anything else in an index from outside is dropped.
        if (juce::File::isAbsolutePath (path))
            add (juce::File (path));
    }
}

// Counterpart of readFiles, a template because the lists are sets as well as a vector. An empty
// list still gets its element.
template <typename Files>
void writeFiles (juce::XmlElement& root, const char* listTag, const char* entryTag, const Files& files)
{
    auto* list = root.createNewChildElement (listTag);

    for (const auto& f : files)
        list->createNewChildElement (entryTag)->addTextElement (f.file.getFullPathName());
}
} // namespace

//==============================================================================
struct OVSampleManager::Transfer
{
    Transfer (juce::File from, juce::File to)
        : oldRoot (std::move (from))
        , newRoot (std::move (to))
    {
    }

    // Fixed at construction, so the job and the message thread can both read them without a lock.
    const juce::File oldRoot, newRoot;
    // Shared with the progress popup and atomic, since the job stores it from a pool thread. It
    // runs from 0 to 1.
    const OVPopupController::Progress progress = std::make_shared<std::atomic<double>> (0.0);

    // Written by the job only; read once the job has stopped.
    juce::Array<juce::File> sources, copies;
    // Full paths of the files that were not copied, shown to the user when the move ends.
    juce::StringArray leftBehind;
};

/** A job of this sample manager, so that it can take back its own jobs from a shared pool. */
class OVSampleManager::Job : public juce::ThreadPoolJob
{
public:
    Job (const juce::String& name, OVSampleManager& ownerToUse)
        : juce::ThreadPoolJob (name)
        , owner (ownerToUse)
    {
    }

    // Compared by address in removeOwnJobs to tell the jobs of one manager from those of another.
    OVSampleManager& owner;
};

// Deletes a list of files on the pool, so that a large library does not hold up the message
// thread. The job has its own copy of the list and does not depend on the Transfer it came from.
class OVSampleManager::DeleteFilesJob : public Job
{
public:
    DeleteFilesJob (OVSampleManager& o, juce::Array<juce::File> filesToDelete)
        : Job ("LibraryCleanupJob", o)
        , files (std::move (filesToDelete))
    {
    }

    JobStatus runJob() override
    {
        for (const auto& f : files)
        {
            // Stopping takes effect between two files; the remaining ones stay on disk.
            if (shouldExit())
                break;

            f.deleteFile();
        }

        return jobHasFinished;
    }

private:
    const juce::Array<juce::File> files;
};

// Copies the audio files below the old root to the same relative places below the new one. It
// neither switches the root nor deletes a source: both wait for the message thread, so a cancel
// can still undo the whole move.
class OVSampleManager::LibraryTransferJob : public Job
{
public:
    LibraryTransferJob (OVSampleManager& o, std::shared_ptr<Transfer> transferToRun)
        : Job (transferJobName, o)
        , weakOwner (&o)
        , transfer (std::move (transferToRun))
        , patterns (o.audioPatterns)
    {
    }

    JobStatus runJob() override
    {
        auto& t = *transfer;
        t.progress->store (0.0);

        juce::Array<juce::File> files;

        // An unnamed root must not list the working folder.
        const auto hasContent = t.oldRoot != juce::File() && t.oldRoot.isDirectory();

        // A missing old root gives an empty range instead of an early return. The job then still
        // reports full progress and closes the popup, so the root is switched with nothing copied.
        for (const auto& entry : hasContent ? juce::RangedDirectoryIterator (t.oldRoot, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles)
                                            : juce::RangedDirectoryIterator())
        {
            // Leaving here has copied nothing yet, so sources and copies are both empty.
            if (shouldExit())
                return jobHasFinished;

            // Listed whole before the first copy, so that a new root above the old one or inside
            // it still takes every file to its place below the new root, and no copy is listed.
            const auto& f = entry.getFile();

            if (isAudioFileName (f.getFileName(), patterns))
                files.add (f);
        }

        for (int i = 0; i < files.size(); ++i)
        {
            if (shouldExit())
                return jobHasFinished;

            transferFile (files.getReference (i));
            // Progress counts files, not bytes: after the second of four files it stands at 0.5.
            // The size cannot be zero inside this loop.
            t.progress->store ((double) (i + 1) / files.size());
        }

        t.progress->store (1.0);

        // The popup's handler switches the root, unless a cancel came first.
        auto close = [owner = weakOwner, closing = transfer]
        {
            // A cancel may have come after this call was posted, and another move may even have
            // started. Comparing the transfers keeps a late call from closing the popup of the
            // newer move. Result 1 is what transferClosed takes as finished.
            if (owner != nullptr && owner->transfer == closing)
                owner->manager.popupController->removePopupMessage (OVPopupType::libraryTransferProgress, 1);
        };

        // The popup and the manager's transfer are used on the message thread, so the job posts
        // the call there instead of touching them itself.
        juce::MessageManager::callAsync (std::move (close));

        return jobHasFinished;
    }

private:
    void transferFile (const juce::File& source)
    {
        auto& t = *transfer;
        // The path below the old root is kept: with roots /a and /b, /a/kits/x.wav goes to
        // /b/kits/x.wav.
        const auto target = childOf (t.newRoot, source.getRelativePathFrom (t.oldRoot));

        // A file already at the target stays as it is, and so does its source.
        if (target != juce::File() && ! target.exists() && target.getParentDirectory().createDirectory().wasOk() && source.copyFileTo (target))
        {
            // The two arrays grow together, so sources[i] and copies[i] are the same sample;
            // followTransferredFiles relies on this. Recording just the successful copies also
            // means that a cancel deletes no file that was at the target before.
            t.sources.add (source);
            t.copies.add (target);
        }
        else
        {
            t.leftBehind.add (source.getFullPathName());
        }
    }

    // Tested and used in the posted call on the message thread, not in the job itself, because the
    // manager could go away in between.
    const juce::WeakReference<OVSampleManager> weakOwner;
    const std::shared_ptr<Transfer> transfer;
    // A copy, so that the listing does not reach into the manager from the pool thread.
    const juce::StringArray patterns;
};

//==============================================================================
OVSampleManager::Locations OVSampleManager::Locations::getDefault()
{
    return { getDataFolders().documentsFolder, childOf (OVConstants::appDataFolder, "slibrary.ovx") };
}

int OVSampleManager::PathOrder::compare (const juce::File& a, const juce::File& b)
{
    const auto& pa = a.getFullPathName();
    const auto& pb = b.getFullPathName();
    const auto order = pa.compareNatural (pb);
    // Paths that differ only in case tie in the natural comparison. Where the file system respects
    // case, the plain comparison breaks the tie, so "A.wav" and "a.wav" remain two entries of a
    // FileSet; elsewhere the tie stands and they are one. The natural order puts "kick2" before
    // "kick10".
    return order != 0 || ! juce::File::areFileNamesCaseSensitive() ? order : pa.compare (pb);
}

OVSampleManager::OVSampleManager (OVManager& owner, Locations locations)
    : manager (owner)
    , indexWriter (owner.pool, std::move (locations.contentFile))
    , audioWildcard (owner.sequencer.getTrack (0).getAudioFile().getWildcard())
    , audioPatterns (patternsOf (audioWildcard))
    , dataFolder (std::move (locations.dataFolder))
    , libraryRoot (dataFolder)
{
    // Made here, on the message thread, so that other threads only ever copy it.
    const juce::WeakReference<OVSampleManager> first (this);

    // Both callbacks hold a plain pointer to this manager, so the destructor has to clear them on
    // each track.
    for (int t = 0; t < numTracks; ++t)
    {
        auto& track = manager.sequencer.getTrack (t);
        track.sampleResolver = [this] (const juce::String& path, uint8_t version)
        { return getSampleFile (path, version); };
        track.getAudioFile().fileLoadedCallback = [this] (const ovk::File& file)
        { addToUserSamples (file); };
    }

    // Comes before the folder check below, which needs the root that the index names.
    loadContent();

    if (const auto exported = getExportedLoopsFolder(); exported != juce::File() && ! exported.isDirectory())
        exported.createDirectory();
}

OVSampleManager::~OVSampleManager()
{
    // Without this, a step request still waiting could reach handleAsyncUpdate on a destroyed
    // object.
    cancelPendingUpdate();
    // Has to come before the copies are read: the job writes that array, and it may be read only
    // once the job has stopped. The jobs also refer to this manager.
    removeOwnJobs();

    // A move that never switched the root leaves no copies behind.
    if (transfer != nullptr)
        for (const auto& copy : transfer->copies)
            copy.deleteFile();

    for (int t = 0; t < numTracks; ++t)
    {
        auto& track = manager.sequencer.getTrack (t);
        track.sampleResolver = nullptr;
        track.getAudioFile().fileLoadedCallback = nullptr;
    }

    // From here on the weak references held by posted calls and popup handlers read as null, so
    // those calls do nothing.
    masterReference.clear();
}

// Other owners put their jobs into the same pool, so the selector picks by type and owner and
// leaves the rest running.
void OVSampleManager::removeOwnJobs()
{
    struct Selector : juce::ThreadPool::JobSelector
    {
        explicit Selector (const OVSampleManager& o)
            : owner (o)
        {
        }

        bool isJobSuitable (juce::ThreadPoolJob* job) override
        {
            // The cast gives null for jobs of other classes; the address check then excludes jobs
            // of another sample manager.
            auto* own = dynamic_cast<Job*> (job);
            return own != nullptr && &own->owner == &owner;
        }

        const OVSampleManager& owner;
    };

    Selector selector (*this);
    manager.pool.removeJobs (selector);
}

//==============================================================================
juce::File OVSampleManager::getLibraryRoot() const
{
    // Held just long enough to copy the path, which keeps the wait short for other threads that
    // resolve samples.
    const juce::SpinLock::ScopedLockType sl (rootLock);
    return libraryRoot;
}

juce::File OVSampleManager::getExportedLoopsFolder() const
{
    return childOf (getLibraryRoot(), exportedLoopsName);
}

juce::File OVSampleManager::getImportedSamplesFolder() const
{
    return childOf (getLibraryRoot(), importedSamplesName);
}

// Changes the root in memory alone. Callers that want it kept must write the index afterwards.
void OVSampleManager::setLibraryRoot (const juce::File& root)
{
    const juce::SpinLock::ScopedLockType sl (rootLock);
    libraryRoot = root;
}

void OVSampleManager::loadContent()
{
    // A change still on its way to the file is newer than the file.
    if (indexWriter.getPendingWrites() > 0)
        return;

    const auto root = OVStateXml::parse (indexWriter.getFile());

    // Checked before anything is cleared, so a bad index leaves the root and the lists as they
    // were.
    if (root == nullptr || ! root->hasTagName (OVConstants::sampleLibraryId))
        return;

    const auto path = root->getStringAttribute ("path");
    // A missing or relative path means the data folder. That is how createContent stores the
    // default root.
    setLibraryRoot (juce::File::isAbsolutePath (path) ? juce::File (path) : dataFolder);

    // Each list is emptied before it is read, so a reload replaces the entries instead of merging
    // them. No listener is called here.
    userSamples.clear();
    readFiles (root->getChildByName ("User"), [this] (const juce::File& f)
               { userSamples.insert (ovk::File (f)); });

    favorites.clear();
    readFiles (root->getChildByName ("Favorite"), [this] (const juce::File& f)
               { favorites.insert (ovk::File (f)); });

    directories.clear();
    readFiles (root->getChildByName ("Directories"), [this] (const juce::File& f)
               { directories.emplace_back (f); });
}

std::unique_ptr<juce::XmlElement> OVSampleManager::createContent() const
{
    auto root = std::make_unique<juce::XmlElement> (OVConstants::sampleLibraryId);
    const auto libraryFolder = getLibraryRoot();

    // The default root is left out of the index. Read back, the missing attribute gives the
    // current data folder, so the index stays right if that folder has another path by then.
    if (libraryFolder != dataFolder)
        root->setAttribute ("path", libraryFolder.getFullPathName());

    writeFiles (*root, "User", "U", userSamples);
    writeFiles (*root, "Favorite", "F", favorites);
    writeFiles (*root, "Directories", "D", directories);
    return root;
}

// Queues the write and returns without a result. Use writeContentNow where the next step depends
// on the file being written.
void OVSampleManager::saveContent()
{
    indexWriter.write (createContent());
}

bool OVSampleManager::writeContentNow()
{
    return indexWriter.writeNow (*createContent());
}

//==============================================================================
ovk::File OVSampleManager::getSampleFile (juce::String path, unsigned char version) const
{
    // An empty path stays an empty file; joined to the root below it would no longer mean "no
    // sample".
    if (path.isEmpty())
        return ovk::File (juce::File());

#if JUCE_WINDOWS
    path = path.replaceCharacter ('/', '\\');
#else
    // Paths written on Windows.
    path = path.replaceCharacter ('\\', '/');
#endif

    // One copy of the root serves the whole call, so a switch on another thread cannot mix two
    // roots in one result.
    const auto root = getLibraryRoot();

    // The instrument writes full paths, never one from the home folder: "~x.wav" is a name.
    if (juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~'))
    {
        // For version 1, with data folder /docs/p and root /lib, /docs/p/kits/a.wav becomes
        // /lib/kits/a.wav.
        const juce::File file (path);

        // The first state format stored full paths, also of files inside the library.
        if (version == 1 && root != dataFolder && file.isAChildOf (dataFolder))
            return ovk::File (childOf (root, file.getRelativePathFrom (dataFolder)));

        // Later versions, an unmoved root and files outside the data folder keep the stored path.
        return ovk::File (file);
    }

    return ovk::File (childOf (root, path));
}

//==============================================================================
bool OVSampleManager::isInsideLibrary (const juce::File& file) const
{
    // Files at any depth below the root or a custom folder count as inside, which keeps
    // addToUserSamples from listing them a second time.
    if (file.isAChildOf (getLibraryRoot()))
        return true;

    return std::any_of (directories.begin(), directories.end(), [&] (const ovk::File& d)
                        { return file.isAChildOf (d.file); });
}

void OVSampleManager::addToUserSamples (const ovk::File& file)
{
    // Loading a file into a track leads here each time, so a file that is already listed must
    // return before the index is written again.
    if (file.file.getFullPathName().isEmpty() || userSamples.count (file) > 0 || isInsideLibrary (file.file))
        return;

    userSamples.insert (file);
    saveContent();
    listeners.call (&Listener::userSamplesChanged);
}

void OVSampleManager::removeFromUserSamples (const ovk::File& file)
{
    if (userSamples.erase (file) == 0)
        return;

    // Dropping a user sample also drops its favourite mark, and a single write of the index covers
    // both.
    favorites.erase (file);
    saveContent();
    listeners.call (&Listener::userSamplesChanged);
}

void OVSampleManager::setFavorite (const ovk::File& file, bool favorite)
{
    // Setting the state a file already has writes nothing and calls no listener.
    if (file.file.getFullPathName().isEmpty() || isFavorite (file) == favorite)
        return;

    if (favorite)
        favorites.insert (file);
    else
        favorites.erase (file);

    listeners.call (&Listener::sampleFavoritesChanged);
    saveContent();
}

void OVSampleManager::addDirectory (const ovk::File& directory)
{
    // The directories are a vector that keeps the order in which they were added, so duplicates
    // have to be looked for by hand.
    const auto listed = std::any_of (directories.begin(), directories.end(), [&] (const ovk::File& d)
                                     { return d.file == directory.file; });

    if (directory.file.getFullPathName().isEmpty() || listed)
        return;

    directories.push_back (directory);
    saveContent();
    listeners.call (&Listener::directoriesChanged);
    // Set before sampleFolderChanged is called, so that listeners asking for the browser's folder
    // already get the new one.
    browserFolder = FolderId::directory;
    browserDirectory = directory;
    listeners.call (&Listener::sampleFolderChanged);
}

void OVSampleManager::removeDirectory (const ovk::File& directory)
{
    const auto found = std::find_if (directories.begin(), directories.end(), [&] (const ovk::File& d)
                                     { return d.file == directory.file; });

    if (found == directories.end())
        return;

    directories.erase (found);
    saveContent();
    // The browser goes back to the user samples and lets go of the directory before the listeners
    // are told.
    browserFolder = FolderId::user;
    browserDirectory = ovk::File (juce::File());
    listeners.call (&Listener::directoriesChanged);
    listeners.call (&Listener::sampleFolderChanged);
}

void OVSampleManager::setBrowserFolder (FolderId folder, const ovk::File& directory)
{
    browserFolder = folder;
    browserDirectory = directory;
    listeners.call (&Listener::sampleFolderChanged);
}

void OVSampleManager::removeExportedSample (const ovk::File& file)
{
    // Only what lies in the exported loops folder is an exported sample to delete.
    if (file.file.isAChildOf (getExportedLoopsFolder()))
    {
        file.file.deleteFile();

        if (favorites.erase (file) > 0)
            saveContent();
    }

    listeners.call (&Listener::exportedSamplesChanged);
}

void OVSampleManager::clearExportedSamples()
{
    const auto folder = getExportedLoopsFolder();

    // An empty file here means that no folder could be formed, and a recursive delete must not run
    // on it.
    if (folder == juce::File())
        return;

    // This removes the folder itself as well, so it is created again at once.
    folder.deleteRecursively();
    folder.createDirectory();

    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns and
    // advances by itself only when the entry stays.
    for (auto it = favorites.begin(); it != favorites.end();)
        it = it->file.isAChildOf (folder) ? favorites.erase (it) : std::next (it);

    saveContent();
    listeners.call (&Listener::sampleFavoritesChanged);
    listeners.call (&Listener::exportedSamplesChanged);
}

//==============================================================================
void OVSampleManager::onMessageThread (std::function<void (OVSampleManager&)> fn)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        fn (*this);
        return;
    }

    // The call may be delivered after the manager is gone, so it carries a weak reference and
    // tests it on the message thread.
    auto call = [owner = juce::WeakReference<OVSampleManager> (this), fn = std::move (fn)]
    {
        if (owner != nullptr)
            fn (*owner);
    };

    juce::MessageManager::callAsync (std::move (call));
}

juce::Array<juce::File> OVSampleManager::listAudioFiles (const juce::File& folder, bool recursive) const
{
    juce::Array<juce::File> files;

    // Anything but an existing folder gives an empty list, which the callers take as nothing to
    // load.
    if (! folder.isDirectory())
        return files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, recursive, "*", juce::File::findFiles))
        if (isAudioFileName (entry.getFile().getFileName(), audioPatterns))
            files.add (entry.getFile());

    return files;
}

void OVSampleManager::loadSampleToTrack (const ovk::File& file, unsigned char track)
{
    if (track >= numTracks)
        return;

    // The posted call captures the file and the track by value, because the caller's reference may
    // no longer be valid when it runs.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return onMessageThread ([file, track] (OVSampleManager& m)
                                { m.loadSampleToTrack (file, track); });

    if (file.file.getFullPathName().isEmpty() || ! file.file.existsAsFile())
        return;

    // Taken after the check of the file, so that the lock is not held during that disk access.
    const juce::ScopedLock sl (manager.getCallbackLock());
    manager.sequencer.getTrack (track).getAudioFile().loadFile (file, true);
}

void OVSampleManager::loadSamples (const juce::StringArray& files, unsigned char firstTrack)
{
    if (firstTrack >= numTracks)
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
        return onMessageThread ([files, firstTrack] (OVSampleManager& m)
                                { m.loadSamples (files, firstTrack); });

    // Held across the whole list, so the tracks change together as seen by code that takes this
    // lock.
    const juce::ScopedLock sl (manager.getCallbackLock());

    // With six tracks and firstTrack 4, three files go to tracks 4, 5 and 0. From a seventh file
    // on, the tracks filled first are loaded again.
    for (int i = 0; i < files.size(); ++i)
    {
        // A skipped entry still takes its track, so the others keep their places.
        if (juce::File::isAbsolutePath (files[i]))
            manager.sequencer.getTrack ((firstTrack + i) % numTracks).getAudioFile().loadFile (ovk::File (juce::File (files[i])), true);
    }
}

void OVSampleManager::loadRandomSampleFromFolder (const juce::File& folder, unsigned char track)
{
    if (track >= numTracks)
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
        return onMessageThread ([folder, track] (OVSampleManager& m)
                                { m.loadRandomSampleFromFolder (folder, track); });

    const auto files = listAudioFiles (folder, false);

    // The dice needs a range above zero, so an empty folder leaves the track as it is.
    if (! files.isEmpty())
        loadSampleToTrack (ovk::File (files[manager.dice.nextInt (files.size())]), track);
}

void OVSampleManager::loadAdjacentSample (unsigned char track, short step)
{
    // Zero is refused because it marks an empty slot in pendingSteps.
    if (track >= numTracks || step == 0)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        return loadStep (track, step);

    // Allocation-free, so the audio thread may ask; a newer request replaces an older one.
    pendingSteps[track].store (step);
    // Requests made before the message thread gets to run share one update, which goes through all
    // the tracks.
    triggerAsyncUpdate();
}

void OVSampleManager::loadRandomSample (unsigned char track)
{
    if (track >= numTracks)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        return loadStep (track, randomStep);

    // Random and adjacent requests share the slot of the track, so the latest one wins whichever
    // kind it is.
    pendingSteps[track].store (randomStep);
    triggerAsyncUpdate();
}

void OVSampleManager::handleAsyncUpdate()
{
    // The exchange reads and clears the slot in one operation. A request stored just after it
    // stays in the slot for the update that it triggers itself, so none is wiped unseen.
    for (unsigned char t = 0; t < numTracks; ++t)
        if (const auto step = pendingSteps[t].exchange (0); step != 0)
            loadStep (t, step);
}

void OVSampleManager::loadStep (unsigned char track, int step)
{
    const auto current = manager.sequencer.getTrack (track).getAudioFile().getCurrentFile().file;

    // The folder to step through comes from the current sample, so a track without an existing
    // file has nowhere to go.
    if (current.getFullPathName().isEmpty() || ! current.exists())
        return;

    auto files = listAudioFiles (current.getParentDirectory(), false);
    const auto count = files.size();

    // With a single audio file there is no other to move to, and the random range below would be
    // zero.
    if (count < 2)
        return;

    int k = 0;

    // With five files and the current one at 3, the dice gives 0 to 3, so the sum runs from 4 to 7
    // and wraps to 4, 0, 1 or 2. The order of the listing does not matter here, so it is not
    // sorted.
    if (step == randomStep)
    {
        // Never the current file; every other one equally likely.
        k = wrap (files.indexOf (current) + manager.dice.nextInt (count - 1) + 1, count);
    }
    else
    {
        // A directory listing has no dependable order; sorting gives next and previous a fixed
        // meaning from one call to the next.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return PathOrder::compare (a, b) < 0; });
        // The position is looked up after the sort. With five files, a step of 1 from index 4
        // leads to 0, and -1 from index 0 leads to 4.
        k = wrap (files.indexOf (current) + step, count);
    }

    loadSampleToTrack (ovk::File (files[k]), track);
}

//==============================================================================
void OVSampleManager::setLibraryPath (ovk::File newRoot)
{
    if (transfer != nullptr)
        return;

    const auto target = newRoot.file;

    // A folder that does not exist yet is accepted; it is created once the user has answered.
    if (target.getFullPathName().isEmpty() || target.existsAsFile())
    {
        manager.popupController->addPopupMessage (OVPopupType::libraryLocationError, {}, nullptr);
        return;
    }

    const auto current = getLibraryRoot();

    if (target == current)
        return;

    const auto text = "Old sample library location:\r\n" + current.getFullPathName()
                      + "\r\n\r\nNew sample library location:\r\n" + target.getFullPathName();

    auto onAnswer = [owner = juce::WeakReference<OVSampleManager> (this), target] (int answer)
    {
        if (owner != nullptr)
            owner->answerTransferQuestion (target, answer);
    };

    manager.popupController->addPopupMessage (OVPopupType::confirmLibraryTransfer, text, std::move (onAnswer));
}

void OVSampleManager::answerTransferQuestion (const juce::File& newRoot, int answer)
{
    // A negative answer changes nothing, 0 switches the root without taking files along and 1
    // starts the move. The transfer is tested again because a move may have started while the
    // question was open.
    if (answer < 0 || transfer != nullptr)
        return;

    // Created before the root changes, so a place that cannot be written is reported while the old
    // root is still in force.
    const auto exported = newRoot.getChildFile (exportedLoopsName);

    if (! exported.isDirectory() && exported.createDirectory().failed())
    {
        manager.popupController->addPopupMessage (OVPopupType::libraryLocationError, {}, nullptr);
        return;
    }

    if (answer == 0)
    {
        // The files stay in the old folder; the index now names the new one.
        setLibraryRoot (newRoot);
        saveContent();
        return;
    }

    if (answer != 1)
        return;

    transfer = std::make_shared<Transfer> (getLibraryRoot(), newRoot);
    manager.pool.addJob (new LibraryTransferJob (*this, transfer), true);
    // The handler remembers which move it belongs to, so that transferClosed can ignore the result
    // of an earlier one.
    auto onClose = [owner = juce::WeakReference<OVSampleManager> (this), started = transfer] (int result)
    {
        if (owner != nullptr)
            owner->transferClosed (started, result);
    };

    // Adding the popup after the job is in time even if the job ends at once: its closing call is
    // delivered on this same thread, after this method has returned.
    manager.popupController->addPopupMessage (OVPopupType::libraryTransferProgress, {}, std::move (onClose), transfer->progress);
}

void OVSampleManager::transferClosed (const std::shared_ptr<Transfer>& closed, int result)
{
    if (closed != transfer)
        return;

    // The job closes the popup with 1 after its last file, so the arrays are complete. Other
    // results count as a cancel.
    if (result == 1)
    {
        finishTransfer (*closed);
    }
    else
    {
        // Waits for the file being copied; after that the job touches nothing.
        manager.pool.removeJobsWithName (transferJobName);
        // The copies are read after the job has been removed, since until then it may still add to
        // them.
        deleteInBackground (closed->copies);
    }

    // Cleared last, so that isTransferring holds and no new move starts until this one is dealt
    // with.
    transfer.reset();
}

void OVSampleManager::finishTransfer (const Transfer& done)
{
    // The root and the favourites are updated first, because the index is written from them just
    // below.
    setLibraryRoot (done.newRoot);
    followTransferredFiles (done);

    // The sources go only once the index names the new root; otherwise both copies stay.
    if (writeContentNow())
        deleteInBackground (done.sources);

    // These files remain in the old folder, and favourites among them keep their old paths.
    if (! done.leftBehind.isEmpty())
        manager.popupController->addPopupMessage (OVPopupType::libraryTransferIncomplete, done.leftBehind.joinIntoString ("\r\n"), nullptr);
}

void OVSampleManager::followTransferredFiles (const Transfer& done)
{
    auto moved = false;

    // Goes by pairs of the same index. Files left behind are in neither array, so their favourites
    // are not touched.
    for (int i = 0; i < done.sources.size(); ++i)
    {
        const ovk::File source (done.sources.getReference (i));
        const ovk::File copy (done.copies.getReference (i));

        if (favorites.erase (source) > 0)
        {
            favorites.insert (copy);
            moved = true;
        }
    }

    if (moved)
        listeners.call (&Listener::sampleFavoritesChanged);

    // A track playing a moved file plays its copy, so a saved state still finds it.
    const juce::ScopedLock sl (manager.getCallbackLock());

    for (int t = 0; t < numTracks; ++t)
    {
        auto& audioFile = manager.sequencer.getTrack (t).getAudioFile();
        // The index is -1 for a track whose file was not moved, and that track is left alone.
        // Playing tracks change over before finishTransfer has the sources deleted.
        const auto index = done.sources.indexOf (audioFile.getCurrentFile().file);

        if (index >= 0)
            audioFile.loadFile (ovk::File (done.copies[index]), false);
    }
}

void OVSampleManager::deleteInBackground (juce::Array<juce::File> files)
{
    // Serves both ends of a move: the sources after success, the copies after a cancel.
    if (! files.isEmpty())
        manager.pool.addJob (new DeleteFilesJob (*this, std::move (files)), true);
}
