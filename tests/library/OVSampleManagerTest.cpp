/*
 * Exercises the sample library manager against a temporary data folder, a temporary index file and
 * a live processor. Changes are made on the message thread, while index writes and library
 * transfers go through the processor's job pool, so a test has to wait for the pool before it
 * trusts the disk. The first fixture supplies that plumbing, with helpers that load, write and
 * read back the index and answer popups. The second builds on it with a filled library and a
 * target folder, to check that a move either completes or leaves the sources and the root as they
 * were.
 */
#include "OVConstants.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "OVSampleManager.h"
#include "support/AudioFixtures.h"
#include "support/MessageThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
// Tallies each kind of notification, so a test can check that a call without effect stays silent
// as well as that a real change is announced.
struct Counts : OVSampleManager::Listener
{
    void sampleFolderChanged() override { ++folder; }
    void userSamplesChanged() override { ++user; }
    void sampleFavoritesChanged() override { ++favorites; }
    void exportedSamplesChanged() override { ++exported; }
    void directoriesChanged() override { ++directories; }

    int folder = 0, user = 0, favorites = 0, exported = 0, directories = 0;
};

// Owns one manager under test at a time. Each test starts with an existing data folder and no
// index file.
class SampleManager : public ::testing::Test
{
protected:
    SampleManager()
    {
        dataFolder.createDirectory();
        make();
    }

    // The listener is unregistered first, while the manager still exists, because the manager was
    // given a raw pointer to it. The manager goes next, then the pool gets up to ten seconds to
    // finish, and last the queue is drained so that messages posted by those jobs run before the
    // processor and the folder go.
    ~SampleManager() override
    {
        if (counts != nullptr)
            test::runOnMessageThread ([&] { (*samples)->removeListener (counts.get()); });

        samples.reset();
        manager.pool.removeAllJobs (true, 10000);
        test::drainMessageQueue();
    }

    // Also serves as a restart within a test: the old manager is destroyed before the new one is
    // built on the same index file, so the two never overlap. A listener added earlier is not
    // carried over.
    void make()
    {
        samples.reset();
        samples = std::make_unique<test::MessageThreadOwned<OVSampleManager>> (manager, OVSampleManager::Locations { dataFolder, indexFile });
    }

    OVSampleManager& sm() { return **samples; }

    // Counting starts at zero from this call, so call it before the actions to be counted. Call it
    // once per test: a second call would destroy a listener that the manager still points to.
    Counts& listen()
    {
        counts = std::make_unique<Counts>();
        test::runOnMessageThread ([&] { sm().addListener (counts.get()); });
        return *counts;
    }

    // Creates the parent folders as needed. Files that a test compares byte by byte need different
    // frequencies, otherwise a mix-up between them would go unnoticed.
    static juce::File wav (const juce::File& file, double frequency = 220.0)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (test::writeWav (file, test::makeTone (1, 2205, 44100.0, frequency), 44100.0));
        return file;
    }

    void onMessageThread (const std::function<void (OVSampleManager&)>& fn)
    {
        test::runOnMessageThread ([&] { fn (sm()); });
    }

    // The track is read on the message thread, and the file is copied out for use on the test
    // thread.
    juce::File currentFile (int track)
    {
        juce::File f;
        test::runOnMessageThread ([&] { f = manager.sequencer.getTrack (track).getAudioFile().getCurrentFile().file; });
        return f;
    }

    // An empty pool is not enough, since a finished job may have left a message behind; draining
    // the queue lets that run too. A failed assertion here ends only this helper, not the calling
    // test.
    void waitForPool()
    {
        ASSERT_TRUE (test::waitUntil ([&] { return manager.pool.getNumJobs() == 0; }, 20000));
        test::drainMessageQueue();
    }

    // Waiting first lets a queued index write reach the disk. The result is null when the file is
    // missing or is not valid XML.
    std::unique_ptr<juce::XmlElement> readIndex()
    {
        waitForPool();
        return juce::parseXML (indexFile);
    }

    // Replaces the file behind the manager's back and then makes it reload. The folder is created
    // first because no index need have been written yet.
    void writeIndex (const juce::String& text)
    {
        indexFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (indexFile.replaceWithText (text));
        onMessageThread ([] (OVSampleManager& s) { s.loadContent(); });
    }

    // The loop does not stop at the first match, so the last popup of the type in the list wins.
    // The pointer belongs to the controller and must not be used once that popup is closed.
    const OVPopupController::Popup* findPopup (OVPopupType type)
    {
        const OVPopupController::Popup* found = nullptr;
        test::runOnMessageThread ([&]
        {
            for (auto& popup : manager.popupController->getPopups())
                if (popup->getType() == type)
                    found = popup.get();
        });
        return found;
    }

    /** Presses the button with result on the newest popup of type; false when none is open. */
    bool answer (OVPopupType type, int result)
    {
        // For the transfer question, 1 moves the content, 0 switches the root only and -1 cancels;
        // -1 also cancels a running transfer from its progress popup.
        if (findPopup (type) == nullptr)
            return false;

        test::runOnMessageThread ([&] { manager.popupController->removePopupMessage (type, result); });
        return true;
    }

    // Declaration order matters here. The paths are built from the folder and the manager
    // reference comes from the processor, so both must be constructed first; being destroyed in
    // reverse order, the folder outlives everything that may still use its files.
    test::TemporaryFolder folder;
    const juce::File dataFolder = folder.getChild ("Driftwave");
    const juce::File indexFile = folder.getChild ("AppData/slibrary.ovx");
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    std::unique_ptr<test::MessageThreadOwned<OVSampleManager>> samples;
    std::unique_ptr<Counts> counts;
};

// A null list gives an empty array, just as an empty list does, so a test that cares about the
// difference has to check the element itself.
juce::StringArray textsOf (const juce::XmlElement* list)
{
    juce::StringArray texts;

    if (list != nullptr)
        for (auto* entry : list->getChildIterator())
            texts.add (entry->getAllSubText());

    return texts;
}

// A file that cannot be read gives an empty block, so comparing it with the saved bytes of a real
// file also catches a missing file.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Keeps the order of the set, so comparisons check the sorting as well as the content.
juce::StringArray pathsOf (const OVSampleManager::FileSet& files)
{
    juce::StringArray paths;

    for (const auto& f : files)
        paths.add (f.file.getFullPathName());

    return paths;
}
} // namespace

// Resolves every stored path twice, once with the data folder as root and once after the index has
// moved the root elsewhere.
TEST_F (SampleManager, StoredPathsResolveAgainstTheRoot)
{
    const auto moved = folder.getChild ("Moved");
    const auto inData = dataFolder.getChildFile ("Kit/a.wav");
    const auto sibling = folder.getChild ("Driftwave2/a.wav");
    const auto outside = folder.getChild ("Elsewhere/a.wav");

    struct Case
    {
        juce::String path;
        unsigned char version;
        juce::File atDataFolder, afterMove;
    };

    // Only relative paths and version 1 full paths inside the data folder follow the root.
    // Driftwave/Kit/a.wav stored with version 1 becomes Moved/Kit/a.wav, while the same path with
    // version 2 stays put. Driftwave2/a.wav shares the leading characters of the data folder but
    // is not inside it, so it must not be remapped. Backslashes count as separators in both forms.
    const Case cases[] = {
        { "", 2, {}, {} },
        { "Loops/a.wav", 2, dataFolder.getChildFile ("Loops/a.wav"), moved.getChildFile ("Loops/a.wav") },
        { "Loops\\a.wav", 2, dataFolder.getChildFile ("Loops/a.wav"), moved.getChildFile ("Loops/a.wav") },
        { outside.getFullPathName(), 2, outside, outside },
        { outside.getFullPathName(), 1, outside, outside },
        { inData.getFullPathName(), 2, inData, inData },
        { inData.getFullPathName(), 1, inData, moved.getChildFile ("Kit/a.wav") },
        { inData.getFullPathName().replaceCharacter ('/', '\\'), 1, inData, moved.getChildFile ("Kit/a.wav") },
        { sibling.getFullPathName(), 1, sibling, sibling },
    };

    auto check = [&] (bool afterMove)
    {
        for (const auto& c : cases)
            EXPECT_EQ (sm().getSampleFile (c.path, c.version).file, afterMove ? c.afterMove : c.atDataFolder)
                << c.path.toStdString() << " v" << (int) c.version << (afterMove ? " after the move" : "");
    };

    // This has to run before the index is written, since loading that index is what changes the
    // root.
    check (false);
    writeIndex ("<" + OVConstants::sampleLibraryId + " path=\"" + moved.getFullPathName() + "\"/>");
    ASSERT_EQ (sm().getLibraryRoot(), moved);
    check (true);
}

// The two samples exist only under the moved root, so the tracks can show them only if loading a
// state resolves its paths through the library.
TEST_F (SampleManager, StatesLoadTheirSamplesThroughTheLibrary)
{
    const auto moved = folder.getChild ("Moved");
    const auto kick = wav (moved.getChildFile ("Kit/kick.wav"));
    const auto snare = wav (moved.getChildFile ("Kit/snare.wav"));
    writeIndex ("<" + OVConstants::sampleLibraryId + " path=\"" + moved.getFullPathName() + "\"/>");

    // The first state format stored full paths inside the data folder.
    juce::XmlElement state (OVConstants::stateId);
    state.setAttribute ("v", 1);
    // Nothing exists at this literal path; it has to be mapped to Kit/kick.wav under the moved
    // root. The next entry reaches the same folder by a relative path with a backslash.
    state.setAttribute ("s0", dataFolder.getChildFile ("Kit/kick.wav").getFullPathName());
    state.setAttribute ("s1", "Kit\\snare.wav");
    test::runOnMessageThread ([&] { manager.loadState (state, false); });

    EXPECT_EQ (currentFile (0), kick);
    EXPECT_EQ (currentFile (1), snare);
}

TEST_F (SampleManager, ReadingTheIndexKeepsFullPathsAndIgnoresForeignFiles)
{
    const auto root = folder.getChild ("Lib");
    const auto gone = folder.getChild ("gone.wav").getFullPathName();
    const auto b = folder.getChild ("b10.wav").getFullPathName(), c = folder.getChild ("b9.wav").getFullPathName();
    const auto dir = folder.getChild ("Dir").getFullPathName();

    // Of the five user entries, the empty one and the relative one are dropped. The element called
    // Any is still read, so the names of the entries do not matter, only the list they are in.
    writeIndex ("<?xml version=\"1.0\"?><" + OVConstants::sampleLibraryId.toLowerCase() + " path=\"" + root.getFullPathName() + "\">"
                + "<User><U>" + gone + "</U><Any>" + b + "</Any><U></U><U>relative.wav</U><U>" + c + "</U></User>"
                + "<Favorite><F>" + c + "</F></Favorite>"
                + "<Directories><D>" + dir + "</D><D>" + dir + "</D></Directories></" + OVConstants::sampleLibraryId.toLowerCase() + ">");

    EXPECT_EQ (sm().getLibraryRoot(), root) << "the root tag is matched without regard to case";
    // Natural order compares the digits as numbers and puts b9 before b10, where a plain text
    // comparison would do the opposite.
    EXPECT_EQ (pathsOf (sm().getUserSamples()), juce::StringArray (c, b, gone)) << "natural order; missing files stay";
    EXPECT_EQ (pathsOf (sm().getFavorites()), juce::StringArray (c));
    EXPECT_EQ (sm().getDirectories().size(), 2u) << "duplicates stay as written";

    // One text is valid XML with another root tag, the other is no XML at all. Both must leave the
    // root and the three samples loaded above untouched.
    for (const auto& foreign : { juce::String ("<Other path=\"/elsewhere\"><User><U>/x.wav</U></User></Other>"), juce::String ("not xml") })
    {
        writeIndex (foreign);
        EXPECT_EQ (sm().getLibraryRoot(), root);
        EXPECT_EQ (sm().getUserSamples().size(), 3u);
    }
}

TEST_F (SampleManager, ChangesRewriteTheWholeIndex)
{
    const auto user = wav (folder.getChild ("Desktop/loop.wav"));
    const auto dir = folder.getChild ("Extra");
    dir.createDirectory();

    onMessageThread ([&] (OVSampleManager& s)
    {
        s.addToUserSamples (ovk::File (user));
        s.setFavorite (ovk::File (user), true);
        s.addDirectory (ovk::File (dir));
    });

    auto index = readIndex();
    ASSERT_NE (index, nullptr);
    EXPECT_TRUE (index->hasTagName (OVConstants::sampleLibraryId));
    EXPECT_FALSE (index->hasAttribute ("path")) << "the root is the data folder";
    EXPECT_EQ (textsOf (index->getChildByName ("User")), juce::StringArray (user.getFullPathName()));
    EXPECT_EQ (textsOf (index->getChildByName ("Favorite")), juce::StringArray (user.getFullPathName()));
    EXPECT_EQ (textsOf (index->getChildByName ("Directories")), juce::StringArray (dir.getFullPathName()));
    // Pins the exact start of the file, including the carriage return and line feed after the
    // declaration.
    EXPECT_TRUE (indexFile.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    // Many changes in a row end with the state after the last one.
    onMessageThread ([&] (OVSampleManager& s)
    {
        // The last pass has i = 19, which is odd, so the file ends up as a favourite and the index
        // must hold exactly one entry.
        for (int i = 0; i < 20; ++i)
            s.setFavorite (ovk::File (user), i % 2 == 1);
        s.removeDirectory (ovk::File (dir));
    });
    index = readIndex();
    EXPECT_EQ (index->getChildByName ("Favorite")->getNumChildElements(), 1);
    EXPECT_NE (index->getChildByName ("Directories"), nullptr) << "written also when empty";
    EXPECT_EQ (index->getChildByName ("Directories")->getNumChildElements(), 0);

    // A new manager knows only what the index file holds, so the checks below show what survives a
    // restart.
    make();
    EXPECT_EQ (pathsOf (sm().getUserSamples()), juce::StringArray (user.getFullPathName()));
    EXPECT_TRUE (sm().isFavorite (ovk::File (user)));
    EXPECT_EQ (sm().getBrowserFolder(), OVSampleManager::FolderId::user) << "the browser folder is not kept";
    EXPECT_TRUE (dataFolder.getChildFile ("Exported Loops").isDirectory());
}

TEST_F (SampleManager, AChangeRightBeforeTheEndIsWritten)
{
    const auto user = folder.getChild ("Desktop/late.wav");

    // Every pool thread busy: the writer cannot start before the manager goes.
    const auto release = std::make_shared<juce::WaitableEvent> (true);
    // The event is of the manual-reset kind, so one signal lets all the blocked pool threads go
    // on.
    ASSERT_TRUE (test::blockPool (manager.pool, release));

    onMessageThread ([&] (OVSampleManager& s) { s.addToUserSamples (ovk::File (user)); });
    // The manager is gone before any pool thread is free, so the change must not depend on a
    // queued job finding the manager still alive.
    test::runOnMessageThread ([&] { samples.reset(); });
    release->signal();

    const auto index = readIndex();
    ASSERT_NE (index, nullptr);
    EXPECT_EQ (textsOf (index->getChildByName ("User")), juce::StringArray (user.getFullPathName()));
}

TEST_F (SampleManager, ReloadingWhileAChangeIsQueuedKeepsTheChange)
{
    const auto written = folder.getChild ("Written");
    const auto custom = folder.getChild ("Custom");
    ASSERT_TRUE (written.createDirectory());
    ASSERT_TRUE (custom.createDirectory());
    // Puts one folder on disk first, so that the reload further down has a valid but outdated
    // index to read.
    onMessageThread ([&] (OVSampleManager& s) { s.addDirectory (ovk::File (written)); });
    ASSERT_NE (readIndex(), nullptr);

    const auto release = std::make_shared<juce::WaitableEvent> (true);
    ASSERT_TRUE (test::blockPool (manager.pool, release));
    onMessageThread ([&] (OVSampleManager& s)
    {
        s.addDirectory (ovk::File (custom));
        s.loadContent();
        // The file still lists only the first folder at this point, because the pool is blocked.
        // Two entries mean that the reload did not throw away the change waiting to be written.
        EXPECT_EQ (s.getDirectories().size(), 2u);
    });
    release->signal();

    const auto index = readIndex();
    ASSERT_NE (index, nullptr);
    const juce::StringArray both { written.getFullPathName(), custom.getFullPathName() };
    EXPECT_EQ (textsOf (index->getChildByName ("Directories")), both);
    // With the write done, this reload takes both folders from the file itself and confirms their
    // order.
    onMessageThread ([&] (OVSampleManager& s)
    {
        s.loadContent();
        ASSERT_EQ (s.getDirectories().size(), 2u);
        EXPECT_EQ (s.getDirectories().back().file, custom);
    });
}

TEST_F (SampleManager, UserSamplesAreLoadedFilesFromOutsideTheLibrary)
{
    auto& n = listen();
    const auto custom = folder.getChild ("Custom");
    custom.createDirectory();
    onMessageThread ([&] (OVSampleManager& s) { s.addDirectory (ovk::File (custom)); });

    const auto desktop = wav (folder.getChild ("Desktop/kick.wav"));
    const auto sibling = wav (folder.getChild ("Driftwave2/kick.wav"));

    // The first file lies in the root and the second below a listed folder, so neither becomes a
    // user sample. The last entry repeats the desktop file, which must be neither added nor
    // announced again, leaving two notifications for five loads.
    for (const auto& file : { wav (dataFolder.getChildFile ("Factory Samples/kick.wav")), wav (custom.getChildFile ("Sub/kick.wav")), desktop, sibling, desktop })
    {
        test::runOnMessageThread ([&] { manager.sequencer.getTrack (0).getAudioFile().loadFile (ovk::File (file), false); });
        // Loading goes on in the background, so each file must be finished before the next one
        // starts.
        ASSERT_TRUE (test::waitUntil ([&]
        {
            const auto& audio = manager.sequencer.getTrack (0).getAudioFile();
            return audio.isLoaded() && ! audio.isLoading();
        }));
        // Without clearing the track, the next wait could be satisfied by the file that was loaded
        // before.
        test::runOnMessageThread ([&] { manager.sequencer.getTrack (0).getAudioFile().clearFile(); });
    }

    EXPECT_EQ (pathsOf (sm().getUserSamples()), juce::StringArray (desktop.getFullPathName(), sibling.getFullPathName()))
        << "a sibling folder whose name begins with the root's is outside it";
    EXPECT_EQ (n.user, 2);

    onMessageThread ([&] (OVSampleManager& s)
    {
        s.setFavorite (ovk::File (desktop), true);
        s.removeFromUserSamples (ovk::File (desktop));
        s.removeFromUserSamples (ovk::File (desktop));
    });
    // The second removal finds nothing to remove and stays silent, so the count goes from 2 to 3
    // and not to 4.
    EXPECT_EQ (n.user, 3);
    EXPECT_FALSE (sm().isFavorite (ovk::File (desktop))) << "removing a user sample drops its favourite";
}

TEST_F (SampleManager, FoldersAndFavourites)
{
    auto& n = listen();
    const auto a = folder.getChild ("A"), b = folder.getChild ("B");
    const auto exported = sm().getExportedLoopsFolder();
    const auto loop = wav (exported.getChildFile ("loop.wav"));
    const auto nested = wav (exported.getChildFile ("Old/nested.wav"));
    const auto kept = wav (folder.getChild ("kept.wav"));

    onMessageThread ([&] (OVSampleManager& s)
    {
        s.addDirectory (ovk::File (a));
        s.addDirectory (ovk::File (b));
        s.addDirectory (ovk::File (a));
    });
    EXPECT_EQ (n.directories, 2) << "a listed folder is not added again";
    EXPECT_EQ (sm().getBrowserFolder(), OVSampleManager::FolderId::directory);
    // Adding the first folder again also leaves the browser on B, the last folder that was really
    // added.
    EXPECT_EQ (sm().getBrowserDirectory().file, b);

    onMessageThread ([&] (OVSampleManager& s)
    {
        s.removeDirectory (ovk::File (folder.getChild ("C")));
        s.setBrowserFolder (OVSampleManager::FolderId::directory, ovk::File (b));
        s.removeDirectory (ovk::File (a));
    });
    // Two additions and the removal of A make three; removing C, which was never listed, is not
    // announced.
    EXPECT_EQ (n.directories, 3);
    EXPECT_EQ (n.folder, 4);
    ASSERT_EQ (sm().getDirectories().size(), 1u);
    EXPECT_EQ (sm().getDirectories()[0].file, b);
    EXPECT_EQ (sm().getBrowserFolder(), OVSampleManager::FolderId::user) << "whichever folder was shown";

    onMessageThread ([&] (OVSampleManager& s)
    {
        for (const auto& f : { loop, nested, kept, kept })
            s.setFavorite (ovk::File (f), true);
    });
    // Four calls but three notifications, since the last file is set as a favourite twice.
    EXPECT_EQ (n.favorites, 3);

    onMessageThread ([&] (OVSampleManager& s)
    {
        s.removeExportedSample (ovk::File (kept));
        s.clearExportedSamples();
    });
    EXPECT_TRUE (kept.existsAsFile()) << "only exported loops are deleted";
    EXPECT_EQ (pathsOf (sm().getFavorites()), juce::StringArray (kept.getFullPathName()));
    EXPECT_TRUE (exported.isDirectory());
    // Clearing removes the subfolder along with its file, but keeps the export folder itself.
    EXPECT_EQ (exported.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (n.exported, 2);
    // Clearing drops the favourites of both deleted loops under a single notification, which takes
    // the count from 3 to 4.
    EXPECT_EQ (n.favorites, 4);
}

// File i goes to track (2 + i) % 6: files 0 to 3 take tracks 2 to 5, files 4 and 5 wrap round to
// tracks 0 and 1, and file 6 lands on track 2 again.
TEST_F (SampleManager, DroppedFilesFillConsecutiveTracks)
{
    juce::StringArray files;
    for (int i = 0; i < 7; ++i)
        files.add (wav (folder.getChild ("Drop/f" + juce::String (i) + ".wav"), 100.0 + i).getFullPathName());
    files.set (1, "relative.wav");

    const auto keep = wav (folder.getChild ("keep.wav"));
    // Gives track 3 a sample beforehand, because the relative entry at index 1 falls on that track
    // and has to be skipped without clearing it or shifting the files after it.
    test::runOnMessageThread ([&] { manager.sequencer.getTrack (3).getAudioFile().loadFile (ovk::File (keep), false); });

    onMessageThread ([&] (OVSampleManager& s) { s.loadSamples (files, 2); });
    ASSERT_TRUE (test::waitUntil ([&]
    {
        for (int t = 0; t < 6; ++t)
            if (! manager.sequencer.getTrack (t).getAudioFile().isLoaded())
                return false;
        return true;
    }));

    EXPECT_EQ (currentFile (2), juce::File (files[6])) << "the seventh file replaces the first";
    EXPECT_EQ (currentFile (3), keep) << "the relative entry leaves its track alone";
    EXPECT_EQ (currentFile (4), juce::File (files[2]));
    EXPECT_EQ (currentFile (5), juce::File (files[3]));
    EXPECT_EQ (currentFile (0), juce::File (files[4]));
    EXPECT_EQ (currentFile (1), juce::File (files[5]));
}

TEST_F (SampleManager, AdjacentAndRandomSamplesComeFromTheSameFolder)
{
    const auto kit = folder.getChild ("Kit");
    const auto a1 = wav (kit.getChildFile ("a1.wav")), a2 = wav (kit.getChildFile ("a2.wav")), a10 = wav (kit.getChildFile ("a10.wav"));
    // Lies in the same folder to show that stepping and random choice pass over files that are not
    // audio.
    kit.getChildFile ("notes.txt").replaceWithText ("not audio");
    const auto alone = wav (folder.getChild ("Alone/only.wav"));

    const auto step = [&] (short s) { onMessageThread ([&] (OVSampleManager& m) { m.loadAdjacentSample (1, s); }); return currentFile (1); };

    onMessageThread ([&] (OVSampleManager& s) { s.loadSampleToTrack (ovk::File (a10), 1); });
    EXPECT_EQ (step (1), a1) << "natural order puts a10 last, and the last wraps to the first";
    EXPECT_EQ (step (-1), a10);
    EXPECT_EQ (step (-1), a2);

    // From another thread the request is carried out on the message thread.
    sm().loadAdjacentSample (1, 1);
    // The call above may return before the load has happened, so the result is polled. The track
    // was at a2, and one step forward is a10.
    EXPECT_TRUE (test::waitUntil ([&] { return currentFile (1) == a10; }));

    // A fixed seed makes the 30 draws repeatable. Each draw has two candidates, as the current
    // file is excluded, and together they must reach all three files.
    manager.dice.setRandomSeed (7);
    std::set<juce::String> seen;
    for (int i = 0; i < 30; ++i)
    {
        const auto before = currentFile (1);
        onMessageThread ([&] (OVSampleManager& s) { s.loadRandomSample (1); });
        const auto after = currentFile (1);
        ASSERT_NE (after, before) << "never the current file";
        seen.insert (after.getFileName());
    }
    EXPECT_EQ (seen, (std::set<juce::String> { "a1.wav", "a2.wav", "a10.wav" }));

    onMessageThread ([&] (OVSampleManager& s)
    {
        s.loadSampleToTrack (ovk::File (alone), 1);
        s.loadAdjacentSample (1, 1);
        s.loadRandomSample (1);
    });
    EXPECT_EQ (currentFile (1), alone) << "a folder of one audio file has nothing to step to";

    // Here the folder is named outright, so the track needs no current file to start from.
    onMessageThread ([&] (OVSampleManager& s) { s.loadRandomSampleFromFolder (kit, 4); });
    EXPECT_TRUE (currentFile (4).hasFileExtension ("wav"));
    EXPECT_EQ (currentFile (4).getParentDirectory(), kit);
}

//==============================================================================
namespace
{
// Adds a library with audio in several subfolders, a text file, and a target folder that already
// holds a different top.wav. That clash gives every move one file it must not overwrite.
class LibraryMove : public SampleManager
{
protected:
    LibraryMove()
    {
        // The growing list gives frequencies of 100, 150, 200, 250 and 300, so no two sources have
        // the same bytes. Keep top.wav last: the transfer test treats the last source as the one
        // that clashes.
        for (auto* path : { "Factory Samples/Kit/a.wav", "Factory Samples/Kit/Deep/b.wav", "Imported Samples/Pack/c.wav", "Exported Loops/loop.wav", "top.wav" })
            sources.add (wav (dataFolder.getChildFile (path), 100.0 + sources.size() * 50.0));

        notes = dataFolder.getChildFile ("Factory Samples/readme.txt");
        notes.replaceWithText ("read me");

        // Already at the destination: kept whatever comes.
        existing = wav (newRoot.getChildFile ("top.wav"), 1000.0);
        existingBytes = bytesOf (existing);

        // Entry i holds the original bytes of source i, so the two arrays must be kept in step.
        for (const auto& f : sources)
            contents.add (bytesOf (f));
    }

    // Setting the path only opens a question; the transfer starts with the answer. Returning from
    // here does not mean that the copying is over.
    void startTransfer()
    {
        onMessageThread ([&] (OVSampleManager& s) { s.setLibraryPath (ovk::File (newRoot)); });
        ASSERT_TRUE (answer (OVPopupType::confirmLibraryTransfer, 1));
    }

    // Shared check after a cancelled transfer: the root is unchanged, each source still has its
    // original bytes, and the target holds no file beyond the one it had before.
    void expectNothingMoved()
    {
        waitForPool();
        EXPECT_FALSE (sm().isTransferring());
        EXPECT_EQ (sm().getLibraryRoot(), dataFolder);

        for (int i = 0; i < sources.size(); ++i)
            EXPECT_EQ (bytesOf (sources[i]), contents[i]) << sources[i].getFullPathName();

        juce::StringArray left;
        // Only files are collected, so folders left behind in the target do not fail the check.
        for (const auto& entry : juce::RangedDirectoryIterator (newRoot, true, "*", juce::File::findFiles))
            left.add (entry.getFile().getRelativePathFrom (newRoot));
        EXPECT_EQ (left, juce::StringArray ("top.wav")) << "the copies are taken back";
        EXPECT_EQ (bytesOf (existing), existingBytes);
        EXPECT_TRUE (newRoot.getChildFile ("Exported Loops").isDirectory());
    }

    const juce::File newRoot = folder.getChild ("New Library");
    juce::Array<juce::File> sources;
    juce::Array<juce::MemoryBlock> contents;
    juce::File notes, existing;
    juce::MemoryBlock existingBytes;
};
} // namespace

TEST_F (LibraryMove, TransferCopiesTheAudioAndSwitchesTheRoot)
{
    const auto kick = sources[0];
    onMessageThread ([&] (OVSampleManager& s)
    {
        s.setFavorite (ovk::File (kick), true);
        s.loadSampleToTrack (ovk::File (kick), 0);
    });
    // The sample has to be fully loaded before the move, so that the last check sees the track
    // change from the old path to the new one.
    ASSERT_TRUE (test::waitUntil ([&] { return manager.sequencer.getTrack (0).getAudioFile().isLoaded(); }));

    startTransfer();
    ASSERT_TRUE (test::waitUntil ([&] { return ! sm().isTransferring(); }, 20000));
    waitForPool();

    EXPECT_EQ (sm().getLibraryRoot(), newRoot);
    EXPECT_EQ (readIndex()->getStringAttribute ("path"), newRoot.getFullPathName());

    // Stops before the last source, top.wav, which stays behind because its name is taken in the
    // target.
    for (int i = 0; i < sources.size() - 1; ++i)
    {
        const auto target = newRoot.getChildFile (sources[i].getRelativePathFrom (dataFolder));
        EXPECT_EQ (bytesOf (target), contents[i]) << target.getFullPathName();
        EXPECT_FALSE (sources[i].exists()) << "a transferred source goes";
    }

    EXPECT_EQ (bytesOf (existing), existingBytes) << "an existing file is never overwritten";
    EXPECT_TRUE (sources.getLast().existsAsFile()) << "and its source stays";
    EXPECT_TRUE (notes.existsAsFile());
    EXPECT_FALSE (newRoot.getChildFile ("Factory Samples/readme.txt").exists()) << "only audio moves";

    const auto* note = findPopup (OVPopupType::libraryTransferIncomplete);
    ASSERT_NE (note, nullptr);
    // The popup's text box is read on the message thread; it must list exactly the one file that
    // could not be moved.
    test::runOnMessageThread ([&] { EXPECT_EQ (note->getTextBox()->getText(), sources.getLast().getFullPathName()); });
    EXPECT_EQ (findPopup (OVPopupType::libraryTransferProgress), nullptr);

    const auto moved = newRoot.getChildFile ("Factory Samples/Kit/a.wav");
    EXPECT_TRUE (sm().isFavorite (ovk::File (moved)));
    EXPECT_EQ (currentFile (0), moved) << "the track follows its sample";
}

TEST_F (LibraryMove, SwitchingOnlyLeavesTheContentWhereItIs)
{
    onMessageThread ([&] (OVSampleManager& s) { s.setLibraryPath (ovk::File (newRoot)); });
    const auto* question = findPopup (OVPopupType::confirmLibraryTransfer);
    ASSERT_NE (question, nullptr);
    test::runOnMessageThread ([&]
    {
        EXPECT_EQ (question->getTextBox()->getText(), "Old sample library location:\n" + dataFolder.getFullPathName()
                                                          + "\n\nNew sample library location:\n" + newRoot.getFullPathName());
    });

    ASSERT_TRUE (answer (OVPopupType::confirmLibraryTransfer, 0));
    EXPECT_EQ (sm().getLibraryRoot(), newRoot);
    EXPECT_EQ (readIndex()->getStringAttribute ("path"), newRoot.getFullPathName());
    EXPECT_FALSE (newRoot.getChildFile ("Factory Samples").exists());
    for (const auto& f : sources)
        EXPECT_TRUE (f.existsAsFile());

    // A folder that cannot hold the library is refused; so is a question cancelled.
    const auto file = folder.getChild ("a file");
    file.replaceWithText ("x");
    onMessageThread ([&] (OVSampleManager& s)
    {
        s.setLibraryPath (ovk::File (file));
        // The root has already switched, so the old data folder counts as a new location and opens
        // the question again, which is then cancelled.
        s.setLibraryPath (ovk::File (dataFolder));
    });
    EXPECT_NE (findPopup (OVPopupType::libraryLocationError), nullptr);
    ASSERT_TRUE (answer (OVPopupType::confirmLibraryTransfer, -1));
    EXPECT_EQ (sm().getLibraryRoot(), newRoot);
}

// The text file is still in the library, so this is a library without audio rather than an empty
// one. The transfer must finish all the same, and report nothing as left behind.
TEST_F (LibraryMove, ALibraryWithoutAudioMovesAtOnce)
{
    for (const auto& f : sources)
        f.deleteFile();

    startTransfer();
    ASSERT_TRUE (test::waitUntil ([&] { return ! sm().isTransferring(); }, 20000));
    EXPECT_EQ (sm().getLibraryRoot(), newRoot);
    EXPECT_EQ (findPopup (OVPopupType::libraryTransferIncomplete), nullptr);
}

TEST_F (LibraryMove, CancelBeforeTheFirstFileLosesNothing)
{
    const auto release = std::make_shared<juce::WaitableEvent> (true);
    // With every pool thread held, the transfer can be queued but not started, so the cancel is
    // sure to come before the first copy.
    ASSERT_TRUE (test::blockPool (manager.pool, release));

    startTransfer();
    // The result is kept and asserted only after the signal; an assertion failing here would leave
    // the test with the pool still blocked.
    const auto cancelled = answer (OVPopupType::libraryTransferProgress, -1);
    release->signal();

    ASSERT_TRUE (cancelled);
    expectNothingMoved();
}

TEST_F (LibraryMove, CancelWhileCopyingLosesNothing)
{
    // Sixty more files make the copying last long enough to be interrupted. The saved bytes are
    // then rebuilt so that they match the longer list.
    for (int i = 0; i < 60; ++i)
        sources.add (wav (dataFolder.getChildFile ("Many/m" + juce::String (i) + ".wav")));
    contents.clear();
    for (const auto& f : sources)
        contents.add (bytesOf (f));

    // The message thread is held from the start, so the job's own close cannot come first.
    test::runOnMessageThread ([&]
    {
        startTransfer();
        // The existing top.wav and the Exported Loops folder account for two entries, so a third
        // shows that copying is under way. The loop gives up after 10000 waits of a millisecond,
        // so a stalled job cannot hang the test.
        for (int i = 0; i < 10000 && newRoot.getNumberOfChildFiles (juce::File::findFilesAndDirectories) <= 2; ++i)
            juce::Thread::sleep (1);
        manager.popupController->removePopupMessage (OVPopupType::libraryTransferProgress, -1);
    });

    expectNothingMoved();
}

// Covers the gap between the end of the copying and the switch of the root: a cancel that arrives
// there must still win.
TEST_F (LibraryMove, CancelAfterTheLastFileLosesNothing)
{
    test::runOnMessageThread ([&]
    {
        startTransfer();
        // Waits for the job to leave the pool while this thread is held, so whatever the job
        // posted to the message thread is still pending when the cancel comes.
        for (int i = 0; i < 10000 && manager.pool.getNumJobs() > 0; ++i)
            juce::Thread::sleep (1);
        ASSERT_TRUE (newRoot.getChildFile ("Factory Samples/Kit/Deep/b.wav").existsAsFile()) << "every file was copied";
        manager.popupController->removePopupMessage (OVPopupType::libraryTransferProgress, -1);
    });

    expectNothingMoved();
}
