/*
 * Runs a preset library against a real temporary folder and checks it from three sides: the files
 * it leaves on disk, the state it puts into the sequencer, and the listener callbacks it sends.
 * The fixture builds the library around a processor's manager, and each test drives it by running
 * calls on the message thread, then compares joined strings of ids or events. The master volume
 * serves as a fingerprint: a preset saved at volume 20 is recognised later by reading 20 back.
 * Index writes run on the manager's thread pool, so a test waits for them before it reads or
 * replaces the index file. Rebuilding the library on the same folders stands for a restart.
 */
#include "OVPresetManager.h"
#include "OVConstants.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "OVStateXml.h"
#include "support/MessageThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using Tags = OVPresetManager::Tags;

// Expected and actual values both pass through this join, so a failed check prints two readable
// lists, and a difference in order counts as a failure too.
juce::String list (const juce::StringArray& entries)
{
    return entries.joinIntoString (", ");
}

// Writes the different callbacks into one list, so a test can check their order across kinds, such
// as "loaded:Ub, preview:". The tests read it right after the triggering call, so they rely on the
// callbacks having arrived by then.
struct Recorder : OVPresetManager::Listener
{
    void loadedPresetChanged (juce::String id) override { events.add ("loaded:" + id); }
    void previewPresetChanged (juce::String id) override { events.add ("preview:" + id); }
    void presetInfoChanged (juce::String id) override { events.add ("info:" + id); }
    void presetFolderChanged() override { events.add ("folder"); }
    void presetFavoritesChanged() override { events.add ("favorites"); }

    // Reading also empties the list, so each check sees just the events since the last one.
    // Calling it without using the result discards the events of the set-up steps.
    juce::String take()
    {
        const auto taken = list (events);
        events.clear();
        return taken;
    }

    juce::StringArray events;
};

// A preset library of its own in a temporary folder, on the model of a processor.
class PresetLibrary : public ::testing::Test
{
protected:
    // The paths have to be set before rebuild(), because the library receives them in its
    // constructor. By now the member initialisers have run, so the manager reference is already
    // bound to the processor's manager.
    PresetLibrary()
    {
        folders.documentsFolder = temp.getChild ("Documents");
        folders.factorySamplesFolder = folders.documentsFolder.getChildFile ("Factory Samples");
        folders.presetsFolder = temp.getChild ("Presets");
        rebuild();
    }

    // Members are destroyed in reverse order, which would take the recorder away before the
    // library that points to it. So the library is unhooked and destroyed here first, on the
    // message thread. Then the pool gets up to ten seconds to finish its jobs and the queued
    // messages are drained, while the processor still exists.
    ~PresetLibrary() override
    {
        test::runOnMessageThread ([this]
                                  {
                                      if (presets != nullptr)
                                          presets->removeListener (&recorder);
                                      presets.reset(); });
        manager.pool.removeAllJobs (true, 10000);
        test::drainMessageQueue();
    }

    /** A fresh library on the same folders, as the next start would build it. */
    void rebuild()
    {
        // The old library is destroyed before the new one is built, so two never share the
        // folders. On the first call, from the constructor, and after a test has reset the library
        // itself, there is no old one, hence the null check.
        test::runOnMessageThread ([this]
                                  {
                                      if (presets != nullptr)
                                          presets->removeListener (&recorder);
                                      presets.reset();
                                      presets = std::make_unique<OVPresetManager> (manager, folders);
                                      presets->addListener (&recorder); });
        recorder.events.clear();
    }

    void on (const std::function<void()>& fn) { test::runOnMessageThread (fn); }

    // Returns once no index write is pending, or fails after ten seconds. A failed ASSERT in a
    // helper leaves just the helper: the test is marked as failed but its body runs on. The same
    // holds for savePresetFile() and writeIndex().
    void waitForIndex()
    {
        ASSERT_TRUE (test::waitUntil ([this]
                                      { return presets->getPendingIndexWrites() == 0; },
                                      10000));
    }

    int popups (OVPopupType type)
    {
        int n = 0;
        on ([&]
            {
                for (auto& popup : manager.popupController->getPopups())
                    n += popup->getType() == type; });
        return n;
    }

    // Gives the text of the newest popup in the list, or an empty string when none is open.
    juce::String lastPopupText()
    {
        juce::String text;
        on ([&]
            {
                if (! manager.popupController->getPopups().empty())
                    text = manager.popupController->getPopups().back()->getMessage().getText(); });
        return text;
    }

    // Takes the type of the last popup each time round until the list is empty, so a popup count
    // made afterwards starts from zero.
    void closePopups()
    {
        on ([this]
            {
                while (! manager.popupController->getPopups().empty())
                    manager.popupController->removePopupMessage (manager.popupController->getPopups().back()->getType(), 0); });
    }

    // The master volume marks which state the model holds.
    void mark (unsigned char volume)
    {
        on ([&]
            { manager.sequencer.setMasterVolume (volume); });
    }

    unsigned char marked() const { return manager.sequencer.getMasterVolume(); }

    // The flag starts as false, so the result is true only if savePreset() reported success.
    // Saving also makes the preset the loaded one, which later checks of the loaded id build on:
    // after several saves it is the last id saved.
    bool save (const juce::String& id, const Tags& tags = {})
    {
        bool ok = false;
        on ([&]
            { ok = presets->savePreset (id, tags); });
        return ok;
    }

    // Leaves the model at the given volume. A test that wants to tell the current state from the
    // saved one therefore calls mark() with another number afterwards.
    void savePresetFile (const juce::String& id, unsigned char volume, const Tags& tags = {})
    {
        mark (volume);
        ASSERT_TRUE (save (id, tags)) << id;
    }

    // Puts an index file on disk behind the library's back. The library knows nothing of it until
    // loadContent() or rebuild(), and a write still queued could replace it, so wait for the index
    // first if a change came before.
    void writeIndex (const juce::String& body)
    {
        ASSERT_TRUE (folders.presetsFolder.getChildFile ("library.ovx").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + OVConstants::presetLibraryId + " v=\"2\">" + body + "</" + OVConstants::presetLibraryId + ">"));
    }

    // Keeps the set's own iteration order, so comparing the text also checks how the ids are
    // sorted.
    juce::String ids (const OVPresetManager::IdSet& set) const
    {
        juce::StringArray result;
        for (const auto& id : set)
            result.add (id);
        return list (result);
    }

    // Declaration order matters for this group: the temporary folder comes first and so is removed
    // last, and the two references below can only be bound once the processor exists.
    test::TemporaryFolder temp;
    OVDataFolders folders;
    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    OVPlayhead& playhead = processor->getPlayhead();
    std::unique_ptr<OVPresetManager> presets;
    Recorder recorder;
};

const juce::String noEvents;
} // namespace

//==============================================================================
TEST_F (PresetLibrary, BuildsItsFoldersAndWritesInit)
{
    const auto& root = folders.presetsFolder;

    for (const auto* name : { "Factory", "User", "Imported", "ImageCache" })
        EXPECT_TRUE (root.getChildFile (name).isDirectory()) << name;

    // The fixture's constructor has already built the library once on empty folders, so this file
    // comes from construction alone and not from a save.
    const auto init = OVStateXml::parse (root.getChildFile ("Factory/INIT.ovp"));
    ASSERT_NE (init, nullptr);
    EXPECT_TRUE (init->hasTagName (OVConstants::presetId));
    EXPECT_EQ (init->getStringAttribute ("pv"), "1.2.0");
    EXPECT_EQ (init->getStringAttribute ("t0"), "0");
    EXPECT_EQ (presets->getLoadedPresetId(), "FINIT");
    EXPECT_TRUE (presets->getFactoryPresets().empty()) << "INIT is not listed";
}

// Construction alone already puts a missing INIT file back, so by the time loadFirstRunPreset()
// runs the file exists again. The library has to remember that it was absent, and the "missing"
// case checks that it does.
TEST_F (PresetLibrary, InitIsRewrittenOnlyWhenMissingOrOfAnotherVersionAndOnlyItsAbsenceLoadsTheFirstRunPreset)
{
    const auto initFile = folders.presetsFolder.getChildFile ("Factory/INIT.ovp");
    const auto firstRunFile = folders.presetsFolder.getChildFile ("Factory/Future Beat 02 - 110bpm.ovp");
    savePresetFile ("FFuture Beat 02 - 110bpm", 33);
    mark (90);

    // One way to spoil or keep the INIT file before a start, with what should follow. The cases
    // share one folder, but each prepares the file anew, so none depends on what the one before
    // left.
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        bool rewritten, firstRun;
    };

    const Case cases[] = {
        { "missing", [&]
          { initFile.deleteFile(); },
          true,
          true },
        { "another version", [&]
          { initFile.replaceWithText ("<" + OVConstants::presetId + " pv=\"1.1.0\" marker=\"1\"/>"); },
          true,
          false },
        { "not XML", [&]
          { initFile.replaceWithText ("garbage"); },
          true,
          false },
        { "current", [&]
          { initFile.replaceWithText ("<" + OVConstants::presetId + " pv=\"1.2.0\" marker=\"1\"/>"); },
          false,
          false },
    };

    for (const auto& c : cases)
    {
        c.prepare();
        rebuild();
        on ([&]
            { presets->loadFirstRunPreset(); });

        const auto outer = OVStateXml::parseOuterElement (initFile);
        ASSERT_NE (outer, nullptr) << c.what;
        // The marker attribute exists only in the text the test wrote. If it is gone, the library
        // has replaced the file; if it is still there, the file was left alone. In the "missing"
        // and "not XML" cases there was no marker to begin with, so there the check shows that a
        // readable file has appeared.
        EXPECT_EQ (! outer->hasAttribute ("marker"), c.rewritten) << c.what;
        EXPECT_EQ (presets->getLoadedPresetId(), c.firstRun ? "FFuture Beat 02 - 110bpm" : "FINIT") << c.what;
        // The first run preset was saved at 33 and the model was then set to 90. Reading 33 means
        // the preset was really loaded, and 90 means the model was not touched.
        EXPECT_EQ (marked(), c.firstRun ? 33 : 90) << c.what;
        ASSERT_TRUE (firstRunFile.existsAsFile());
        mark (90);
    }
}

TEST_F (PresetLibrary, UnusableFoldersReportTheSystemErrorAndLeaveTheLibraryEmpty)
{
    const auto blocker = temp.getChild ("file");
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));

    // Three copies of the working folders with one path spoilt in each: no presets folder, no
    // documents folder, and a presets path occupied by an ordinary file.
    OVDataFolders noPresets = folders, noDocuments = folders, blocked = folders;
    noPresets.presetsFolder = juce::File();
    noDocuments.documentsFolder = juce::File();
    blocked.presetsFolder = blocker;

    for (const auto* f : { &noPresets, &noDocuments, &blocked })
    {
        closePopups();
        std::unique_ptr<OVPresetManager> broken;
        on ([&]
            { broken = std::make_unique<OVPresetManager> (manager, *f); });
        EXPECT_EQ (popups (OVPopupType::presetSystemError), 1);

        // Starts as true so that the false checked below must come from savePreset(). Saving
        // content is tried as well, and must neither crash nor leave a pending write that could
        // never finish.
        bool saved = true;
        on ([&]
            {
                saved = broken->savePreset ("Uname", {});
                broken->saveContent(); });
        EXPECT_FALSE (saved);
        EXPECT_EQ (broken->getPresetFile ("Uname"), juce::File());
        EXPECT_EQ (broken->getPendingIndexWrites(), 0);
        on ([&]
            { broken.reset(); });
    }

    EXPECT_TRUE (blocker.existsAsFile());
}

TEST_F (PresetLibrary, IdsNameTheirFilesAndHostileIdsNameNone)
{
    const auto& root = folders.presetsFolder;
    // The first character picks the folder and the rest is the file name: "Ua b" gives User/a
    // b.ovp. An imported id may name one pack before a slash, so "Ipack/name" gives
    // Imported/pack/name.ovp, while "Ipack" lies directly in Imported.
    EXPECT_EQ (presets->getPresetFile ("FINIT"), root.getChildFile ("Factory/INIT.ovp"));
    EXPECT_EQ (presets->getPresetFile ("Ua b"), root.getChildFile ("User/a b.ovp"));
    EXPECT_EQ (presets->getPresetFile ("Xname"), root.getChildFile ("User/name.ovp"));
    EXPECT_EQ (presets->getPresetFile ("Ipack/name"), root.getChildFile ("Imported/pack/name.ovp"));
    EXPECT_EQ (presets->getPresetFile ("Ipack"), root.getChildFile ("Imported/pack.ovp"));

    // These cover empty names, dot names, a slash outside an imported id, backslashes, a pack
    // without a name or a name missing after the pack, and more than one folder level. Each must
    // give the empty file, which callers can treat as no file at all.
    for (const auto* hostile : { "", "U", "U.", "U..", "F../User/x", "U../../escape", "Ua/b", "Ua\\b", "I../x", "Ipack/..", "Ipack/a/b", "I/x", "Ipack/" })
        EXPECT_EQ (presets->getPresetFile (hostile), juce::File()) << hostile;
}

TEST_F (PresetLibrary, ScansListPresetFilesInNaturalOrderAndSkipOnlyTheExactInitName)
{
    const auto factory = folders.presetsFolder.getChildFile ("Factory");
    const auto user = folders.presetsFolder.getChildFile ("User");

    for (const auto* name : { "Beat.ovp", "init.ovp", "notes.txt" })
        factory.getChildFile (name).replaceWithText ("x");

    // A folder whose name ends like a preset must not be listed, so the scan has to look at the
    // kind of entry and not just the extension.
    factory.getChildFile ("Folder.ovp").createDirectory();

    for (const auto* name : { "Take 10.ovp", "Take 2.ovp", "take 2.ovp", "Alpha.ovp" })
        user.getChildFile (name).replaceWithText ("x");

    rebuild();
    // "init" is listed because it differs in case from the one name that is skipped. The text file
    // and the folder are left out.
    EXPECT_EQ (ids (presets->getFactoryPresets()), list ({ "FBeat", "Finit" }));

    // Compared without case because either spelling of "Take 2" may be the one kept. Plain text
    // order would put "Take 10" before "Take 2"; natural order compares 2 with 10.
    EXPECT_TRUE (ids (presets->getUserPresets()).equalsIgnoreCase ("UAlpha, UTake 2, UTake 10"))
        << ids (presets->getUserPresets()) << ": names differing in case are one entry, sorted by the number's value";
}

//==============================================================================
TEST_F (PresetLibrary, IndexRoundTrip)
{
    savePresetFile ("Ua", 10);
    savePresetFile ("Ipk/x", 11);
    savePresetFile ("Ub 10", 12);
    savePresetFile ("Ub 2", 13);
    folders.presetsFolder.getChildFile ("ImageCache/cover.png").replaceWithText ("not really a picture");

    // The first pack lists its presets out of order and the second has no sample folder. What is
    // written back later therefore shows both the sorting and the filled-in default.
    writeIndex ("<Favorite/><Packs>"
                "<Pack name=\"pk\" author=\"Ann\" description=\"Loops\" sfolder=\"pk samples\" image=\"cover\"><P>Ub 10</P><P>Ipk/x</P><P>Ub 2</P></Pack>"
                "<Pack name=\"second\" author=\"\" description=\"\"><P>Ua</P></Pack></Packs>");
    on ([this]
        { presets->loadContent(); });
    ASSERT_EQ (presets->getPacks().size(), 2u);
    recorder.take();

    // Four calls but three events: the second "Ua" finds it already set and stays silent.
    // "Umissing" has no file and is accepted all the same.
    on ([this]
        {
            presets->setFavorite ("Ub 10", true);
            presets->setFavorite ("Ua", true);
            presets->setFavorite ("Ua", true);
            presets->setFavorite ("Umissing", true); });
    EXPECT_EQ (recorder.take(), list ({ "favorites", "favorites", "favorites" }));
    waitForIndex();

    // The raw text is checked before parsing, because a parser would hide the exact XML
    // declaration and its line ending.
    const auto text = presets->getContentFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto root = OVStateXml::parse (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), OVConstants::presetLibraryId);
    EXPECT_EQ (root->getStringAttribute ("v"), "2");
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "Favorite");

    juce::StringArray favourites;
    for (auto* f : root->getChildElement (0)->getChildIterator())
        favourites.add (f->getTagName() + "=" + f->getAllSubText());
    EXPECT_EQ (list (favourites), list ({ "F=Ua", "F=Ub 10", "F=Umissing" })) << "a favourite need not name a file";

    auto* packList = root->getChildElement (1);
    ASSERT_EQ (packList->getTagName(), "Packs");
    ASSERT_EQ (packList->getNumChildElements(), 2);
    auto* first = packList->getChildElement (0);
    EXPECT_EQ (first->getTagName(), "Pack");

    // Attributes are read by position, so their order in the file is part of the check as well as
    // their values.
    juce::StringArray attributes;
    for (int i = 0; i < first->getNumAttributes(); ++i)
        attributes.add (first->getAttributeName (i) + "=" + first->getAttributeValue (i));
    EXPECT_EQ (list (attributes), list ({ "name=pk", "author=Ann", "description=Loops", "sfolder=pk samples", "image=cover" }));

    juce::StringArray members;
    for (auto* p : first->getChildIterator())
        members.add (p->getAllSubText());
    EXPECT_EQ (list (members), list ({ "Ipk/x", "Ub 2", "Ub 10" }));
    EXPECT_EQ (packList->getChildElement (1)->getStringAttribute ("sfolder"), "second") << "a missing sample folder is the pack's name";

    // The checks so far looked at the file. A fresh library now has to get the same favourites and
    // packs out of it, which closes the round trip.
    rebuild();
    EXPECT_EQ (ids (presets->getFavorites()), list ({ "Ua", "Ub 10", "Umissing" }));
    ASSERT_EQ (presets->getPacks().size(), 2u);
    const auto& pk = *presets->getPacks()[0];
    EXPECT_EQ (pk.author, "Ann");
    EXPECT_EQ (pk.sampleFolder, "pk samples");
    EXPECT_EQ (pk.image.first, "cover");
    EXPECT_EQ (ids (pk.presets), list ({ "Ipk/x", "Ub 2", "Ub 10" }));
    EXPECT_EQ (presets->getPackIndexOfPreset ("Ipk/x"), 0);
    EXPECT_EQ (presets->getPackIndexOfPreset ("IPK/x"), -1) << "pack names compare exactly";
    // This preset is a member of the first pack, yet the answer is -1. The lookup goes by the pack
    // name inside an imported id and not by membership.
    EXPECT_EQ (presets->getPackIndexOfPreset ("Ub 2"), -1);
    // The argument begins with the slash, so it matches the end of "Ipk/x" from the pack separator
    // on. The match is exact in case, and no match gives an empty id.
    EXPECT_EQ (presets->findImportedPreset ("/x"), "Ipk/x");
    EXPECT_EQ (presets->findImportedPreset ("/X"), "");

    // With nothing left the index still holds both lists.
    on ([this]
        {
            // The packs are emptied directly in the library's own list. The favourite changes that
            // follow are what queue the index write, and that write then carries the empty pack
            // list too.
            presets->getPacks().clear();
            for (const auto* id : { "Ua", "Ub 10", "Umissing" })
                presets->setFavorite (id, false); });
    waitForIndex();
    const auto empty = OVStateXml::parse (presets->getContentFile());
    ASSERT_NE (empty, nullptr);
    ASSERT_NE (empty->getChildByName ("Favorite"), nullptr);
    ASSERT_NE (empty->getChildByName ("Packs"), nullptr);
    EXPECT_EQ (empty->getChildByName ("Packs")->getNumChildElements(), 0);
}

TEST_F (PresetLibrary, DamagedIndexFilesKeepWhatTheLibraryHeld)
{
    savePresetFile ("Ua", 10);
    writeIndex ("<Favorite><F>Ua</F></Favorite><Packs><Pack name=\"pk\"><P>Ua</P></Pack></Packs>");
    on ([this]
        { presets->loadContent(); });
    ASSERT_EQ (presets->getFavorites().size(), 1u);

    // Forty opened elements, put inside an otherwise ordinary index for the deeply nested case.
    juce::String deep;
    for (int i = 0; i < 40; ++i)
        deep << "<a>";

    struct Case
    {
        const char* what;
        juce::String text;
    };

    // Where a case has a readable favourite it is "Ub", never the "Ua" the library holds. If a
    // damaged file were taken over even in part, the favourites would show it.
    const Case cases[] = {
        { "empty", "" },
        { "not XML", "library <<<" },
        { "cut short", "<?xml version=\"1.0\"?><" + OVConstants::presetLibraryId + "><Favorite><F>Ub" },
        { "foreign root", "<" + OVConstants::sampleLibraryId + "><Favorite><F>Ub</F></Favorite></" + OVConstants::sampleLibraryId + ">" },
        { "nested too deeply", "<" + OVConstants::presetLibraryId + "><Favorite><F>Ub</F></Favorite>" + deep + "</" + OVConstants::presetLibraryId + ">" },
        { "binary", juce::String::fromUTF8 ("\x01\x02VC2!\xff", 7) },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (presets->getContentFile().replaceWithText (c.text));
        // Placed straight on disk so that only a new scan of the folder can find it. It shows that
        // loadContent() still does this part of its work when the index cannot be used.
        folders.presetsFolder.getChildFile ("User/New.ovp").replaceWithText ("x");
        on ([this]
            { presets->loadContent(); });
        EXPECT_EQ (ids (presets->getFavorites()), list ({ "Ua" })) << c.what;
        ASSERT_EQ (presets->getPacks().size(), 1u) << c.what;
        EXPECT_EQ (presets->getPacks()[0]->name, "pk") << c.what;
        EXPECT_EQ (presets->getUserPresets().count ("UNew"), 1u) << c.what << ": the user presets are rescanned";
        folders.presetsFolder.getChildFile ("User/New.ovp").deleteFile();
    }

    presets->getContentFile().deleteFile();
    on ([this]
        { presets->loadContent(); });
    EXPECT_EQ (presets->getFavorites().size(), 1u) << "a missing index keeps the lists too";
}

TEST_F (PresetLibrary, DamagedOrHostileIndexEntriesAreDroppedOneByOne)
{
    savePresetFile ("Ua", 10);
    savePresetFile ("Ub", 11);
    // The file is deleted behind the library's back, so "Ub" is a well-formed id without a file.
    // As a favourite it must stay, and as a pack member it must go.
    ASSERT_TRUE (presets->getPresetFile ("Ub").deleteFile());

    // "U../User/Ua" would lead back to the real file of "Ua" if it were followed as a path. A test
    // for existence alone would let it in, so the id itself has to be refused.
    writeIndex ("<Favorite><F>Ub</F><F>U../../escape</F><X>Ua</X></Favorite><Packs>"
                "<Pack name=\"kept\" sfolder=\"../..\" image=\"nothing here\"><P>Ua</P><P>Ub</P><P>U../User/Ua</P></Pack>"
                "<Pack name=\"../outside\"><P>Ua</P></Pack>"
                "<Pack name=\"kept\"><P>Ua</P></Pack>"
                "<Other name=\"any tag\"/></Packs>");
    on ([this]
        { presets->loadContent(); });

    EXPECT_EQ (ids (presets->getFavorites()), list ({ "Ua", "Ub" })) << "any tag counts; a deleted favourite stays, an escaping one goes";
    ASSERT_EQ (presets->getPacks().size(), 2u) << "the escaping pack name and the duplicate are dropped";
    const auto& kept = *presets->getPacks()[0];
    EXPECT_EQ (kept.sampleFolder, "") << "a sample folder outside the library is forgotten";
    EXPECT_EQ (kept.image.first, "") << "an image without a file loses its name";
    EXPECT_TRUE (kept.image.second.isNull());
    EXPECT_EQ (ids (kept.presets), list ({ "Ua" })) << "ids without a file are dropped";
    EXPECT_EQ (presets->getPacks()[1]->name, "any tag");
}

TEST_F (PresetLibrary, IndexWritesRunInTheOrderQueued)
{
    // Each of these 79 changes alters the favourites. Taken in order they leave only number 39,
    // whereas an older write landing last would leave other favourites in the file.
    on ([this]
        {
            for (int i = 0; i < 40; ++i)
                presets->setFavorite ("Upreset " + juce::String (i), true);
            for (int i = 0; i < 39; ++i)
                presets->setFavorite ("Upreset " + juce::String (i), false); });
    waitForIndex();

    const auto root = OVStateXml::parse (presets->getContentFile());
    ASSERT_NE (root, nullptr);
    auto* favourites = root->getChildByName ("Favorite");
    ASSERT_NE (favourites, nullptr);
    ASSERT_EQ (favourites->getNumChildElements(), 1) << "the last request is what stays";
    EXPECT_EQ (favourites->getChildElement (0)->getAllSubText(), "Upreset 39");

    // Searches files only and not subfolders, so the single hit is the index itself. A temporary
    // file from one of the writes would raise the count.
    juce::Array<juce::File> leftovers;
    folders.presetsFolder.findChildFiles (leftovers, juce::File::findFiles, false, "*");
    EXPECT_EQ (leftovers.size(), 1) << "no temporary file is left beside the index";
}

TEST_F (PresetLibrary, AnIndexChangeStillQueuedAtTheEndIsWritten)
{
    // Every pool thread waits, so the index write stays queued while the library goes.
    const auto release = std::make_shared<juce::WaitableEvent> (true);
    ASSERT_TRUE (test::blockPool (manager.pool, release));
    // Unhooks the recorder by hand, because neither rebuild() nor the fixture's destructor can do
    // it once the pointer is null.
    on ([this]
        {
            presets->setFavorite ("Ulast", true);
            presets->removeListener (&recorder);
            presets.reset(); });
    release->signal();
    // The pool drops jobs that have not started and waits for the running ones. The rebuilt
    // library can therefore find the favourite only if the change reached the file regardless of
    // what became of the queue.
    manager.pool.removeAllJobs (false, 10000);

    rebuild();
    EXPECT_EQ (ids (presets->getFavorites()), "Ulast");
}

TEST_F (PresetLibrary, ReloadingWhileAChangeIsQueuedKeepsTheChange)
{
    // The library re-reads its index whenever the browser opens, possibly right after a change.
    on ([this]
        { presets->setFavorite ("Uwritten", true); });
    // With this write finished, the file on disk holds "Uwritten" alone. That makes the file older
    // than the library's list in the next step.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return presets->getPendingIndexWrites() == 0; }));

    const auto release = std::make_shared<juce::WaitableEvent> (true);
    ASSERT_TRUE (test::blockPool (manager.pool, release));
    // The reload runs while the pool is held, so the file still lacks "Uqueued". Taking the file
    // at its word would lose the change just made.
    on ([this]
        {
            presets->setFavorite ("Uqueued", true);
            presets->loadContent(); });
    release->signal();
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return presets->getPendingIndexWrites() == 0; }));
    EXPECT_EQ (ids (presets->getFavorites()), "Uqueued, Uwritten");

    // Nothing is pending now, so this reload does rely on the file, and the result shows that both
    // favourites were written.
    on ([this]
        { presets->loadContent(); });
    EXPECT_EQ (ids (presets->getFavorites()), "Uqueued, Uwritten") << "the written index holds the change";
}

//==============================================================================
TEST_F (PresetLibrary, SaveAndLoadWithTheirNotifications)
{
    // Saved and then rebuilt, so that the new library finds this name in its factory folder. The
    // refusal of "UFactory" further down depends on it.
    savePresetFile ("FFactory", 40);
    rebuild();

    mark (50);
    EXPECT_TRUE (save ("Uone", { 31, 68, 0 }));
    EXPECT_EQ (recorder.take(), list ({ "loaded:Uone" }));
    EXPECT_EQ (presets->getUserPresets().count ("Uone"), 1u) << "a new user preset is listed at once";
    EXPECT_EQ (presets->getLoadedPresetTags(), (Tags { 31, 68, 0 }));

    const auto file = OVStateXml::parse (presets->getPresetFile ("Uone"));
    ASSERT_NE (file, nullptr);
    EXPECT_TRUE (file->hasTagName (OVConstants::presetId));
    EXPECT_EQ (file->getStringAttribute ("t1"), "68");
    EXPECT_EQ (file->getChildByName ("State"), nullptr) << "presets leave out the view";

    // 68 was accepted above and 69 is not, so 68 is the highest tag. A tag out of range becomes 0
    // by itself while its neighbours stay: 200, 5, 69 turns into 0, 5, 0, in memory and in the
    // file.
    EXPECT_TRUE (save ("Utwo", { 200, 5, 69 }));
    EXPECT_EQ (presets->getLoadedPresetTags(), (Tags { 0, 5, 0 })) << "tags outside the genre list are no tags";
    EXPECT_EQ (OVStateXml::parseOuterElement (presets->getPresetFile ("Utwo"))->getStringAttribute ("t0"), "0");

    EXPECT_FALSE (save ("UFactory")) << "a factory name is not free for other presets";
    EXPECT_FALSE (presets->getPresetFile ("UFactory").exists());
    EXPECT_TRUE (save ("FFactory")) << "factory ids may be saved";
    EXPECT_TRUE (save ("Ipk/song")) << "an imported preset is written inside its pack's folder";
    EXPECT_TRUE (presets->getPresetFile ("Ipk/song").existsAsFile());
    // The two are "Uone" and "Utwo". The factory and imported saves in between must not appear
    // among the user presets.
    EXPECT_EQ (presets->getUserPresets().size(), 2u);
    recorder.take();

    // Moves the model away from the 50 saved in "Uone", so that reading 50 proves the load. The
    // load also sends an empty preview id after the loaded one, although no preview was running.
    mark (60);
    on ([this]
        { presets->loadPreset ("Uone", OVPresetManager::LoadingMode::load); });
    EXPECT_EQ (marked(), 50);
    EXPECT_EQ (presets->getLoadedPresetId(), "Uone");
    EXPECT_EQ (presets->getLoadedPresetTags(), (Tags { 31, 68, 0 }));
    EXPECT_EQ (recorder.take(), list ({ "loaded:Uone", "preview:" }));
}

TEST_F (PresetLibrary, DamagedPresetsAreReportedAndChangeNothing)
{
    // The loaded preset holds 50 while the model stands at 60, like an edit not yet saved. A
    // failed load must keep that edit as well as the loaded id.
    savePresetFile ("Ugood", 50);
    mark (60);
    recorder.take();

    juce::String deep = "<" + OVConstants::presetId + ">";
    for (int i = 0; i < 40; ++i)
        deep << "<Sequencer>";

    // The quick readers look at the document element only, so a damaged body passes them.
    struct Case
    {
        const char* id;
        juce::String text;
        bool headerReadable;
    };

    // Two of these carry the volume 5 in their body, so a load that applied part of a damaged file
    // would show up as a changed volume.
    const Case cases[] = {
        { "Uempty", "", false },
        { "Ugarbage", "not a preset <<<", false },
        { "Ustate", "<" + OVConstants::stateId + "><Sequencer mv=\"5\"/></" + OVConstants::stateId + ">", false },
        { "Udeep", deep, true },
        { "Ucut", "<" + OVConstants::presetId + " v=\"2\"><Sequencer mv=\"5\"", true },
    };

    for (const auto& c : cases)
    {
        const juce::String id (c.id);
        ASSERT_TRUE (presets->getPresetFile (id).replaceWithText (c.text));
        closePopups();

        // Loading and previewing report one error each, which makes the two popups counted below.
        // Tagging fails without a popup, and it must not write to the file, whose text is compared
        // at the end.
        bool retagged = true;
        on ([&]
            {
                presets->loadPreset (id, OVPresetManager::LoadingMode::load);
                presets->previewPreset (id);
                retagged = presets->setTagsForPreset (id, { 1, 2, 3 }); });
        EXPECT_EQ (marked(), 60) << c.id;
        EXPECT_EQ (presets->getLoadedPresetId(), "Ugood") << c.id;
        EXPECT_EQ (presets->getPreviewedPresetId(), "") << c.id;
        EXPECT_FALSE (playhead.playing) << c.id;
        EXPECT_FALSE (retagged) << c.id;
        EXPECT_EQ (recorder.take(), noEvents) << c.id;
        EXPECT_EQ (popups (OVPopupType::presetLoadError), 2) << c.id;
        EXPECT_TRUE (lastPopupText().contains (id.substring (1))) << c.id << ": the popup names the preset";
        EXPECT_EQ (presets->getPresetFile (id).loadFileAsString(), c.text) << c.id;

        // The remaining calls read only the outer element. They would succeed on these files, so
        // the failures checked below do not apply to them.
        if (c.headerReadable)
            continue;

        // Asks for tag 0 on purpose: a readable preset without tags does have it, so false here
        // can only mean that the file could not be read.
        bool tagged = true;
        on ([&]
            {
                presets->preloadPreset (id);
                presets->setLoadedPreset (id);
                tagged = presets->presetHasTag (id, 0); });
        EXPECT_FALSE (tagged) << c.id;
        EXPECT_EQ (presets->getLoadedPresetId(), "Ugood") << c.id;
        EXPECT_EQ (popups (OVPopupType::presetLoadError), 3) << c.id << ": a failed preload is reported, a failed mark is not";
        EXPECT_EQ (recorder.take(), noEvents) << c.id;
    }

    closePopups();
    on ([this]
        { presets->loadPreset ("Unowhere", OVPresetManager::LoadingMode::load); });
    EXPECT_EQ (popups (OVPopupType::presetLoadError), 1);
}

TEST_F (PresetLibrary, PreviewsDriveTheTransportAndTheirEndRestoresTheState)
{
    // Four volumes keep the states apart: 20 and 30 for the presets, 70 for the unsaved state that
    // must come back, and whatever the fixture started with. "Ub" is saved last and is therefore
    // the loaded preset.
    savePresetFile ("Ua", 20);
    savePresetFile ("Ub", 30);
    mark (70);
    recorder.take();
    ASSERT_FALSE (playhead.playing);

    on ([this]
        { presets->previewPreset ("Ua"); });
    EXPECT_EQ (marked(), 20);
    EXPECT_TRUE (playhead.playing) << "a preview starts a stopped transport";
    EXPECT_TRUE (presets->isPreviewPlaying());
    EXPECT_EQ (recorder.take(), list ({ "preview:Ua" }));

    // The first call repeats the running preview. The second names a preset that has no file, and
    // it must leave the running preview in place instead of ending it.
    on ([this]
        {
            presets->previewPreset ("Ua");
            presets->previewPreset ("Udamaged"); });
    EXPECT_EQ (recorder.take(), noEvents) << "the same preview and a failed one change nothing";
    EXPECT_EQ (presets->getPreviewedPresetId(), "Ua");

    // Moves the playhead away from the start, so that finding 0 afterwards shows the new preview
    // has reset it.
    playhead.position = 5000;
    on ([this]
        { presets->previewPreset ("Ub"); });
    EXPECT_EQ (marked(), 30);
    EXPECT_TRUE (playhead.playing);
    EXPECT_EQ (playhead.position, 0) << "the next preview plays from the start";
    EXPECT_EQ (recorder.take(), list ({ "preview:Ub" }));

    // An empty id ends the preview. The state restored is the one from before the first preview,
    // 70, and not the 20 of the preview that came before this one; so changing previews must not
    // take a new snapshot.
    on ([this]
        { presets->previewPreset ({}); });
    EXPECT_EQ (marked(), 70) << "the state from before the first preview is back";
    EXPECT_FALSE (playhead.playing) << "and the transport stops as it was";
    EXPECT_FALSE (presets->isPreviewPlaying());
    EXPECT_EQ (presets->getLoadedPresetId(), "Ub") << "the last save stays the loaded preset";
    EXPECT_EQ (recorder.take(), list ({ "preview:" }));

    on ([this]
        { presets->previewPreset ({}); });
    EXPECT_EQ (recorder.take(), noEvents);

    // A playing transport keeps playing through a preview and its end.
    on ([this]
        {
            playhead.setPlaying (true, false, true);
            presets->previewPreset ("Ua");
            presets->previewPreset ({}); });
    EXPECT_TRUE (playhead.playing);
    EXPECT_EQ (marked(), 70);
    on ([this]
        { playhead.setPlaying (false, false, false); });
}

TEST_F (PresetLibrary, LoadingSavingOrMarkingDuringAPreviewKeepsThePreviewedState)
{
    savePresetFile ("Ua", 20);
    savePresetFile ("Ub", 30);

    // A way to end a preview other than asking for an empty one, with the events in their exact
    // order and the id that should be loaded afterwards.
    struct Case
    {
        const char* what;
        std::function<void()> end;
        juce::String events;
        juce::String loaded;
    };

    const Case cases[] = {
        { "load", [this]
          { presets->loadPreset ("Ub", OVPresetManager::LoadingMode::load); },
          "loaded:Ub, preview:",
          "Ub" },
        { "save", [this]
          { presets->savePreset ("Unew", {}); },
          "loaded:Unew, preview:",
          "Unew" },
        { "mark", [this]
          { presets->setLoadedPreset ("Ua"); },
          "loaded:Ua, preview:",
          "Ua" },
    };

    // Each turn previews "Ua" from a state of 70. Loading "Ub" should then give 30, while saving
    // and marking keep the previewed 20. What must not return is the 70, since the action has
    // settled on a new state.
    for (const auto& c : cases)
    {
        mark (70);
        on ([this]
            { presets->previewPreset ("Ua"); });
        recorder.take();
        on (c.end);
        EXPECT_EQ (recorder.take(), c.events) << c.what;
        EXPECT_EQ (presets->getLoadedPresetId(), c.loaded) << c.what;
        EXPECT_EQ (presets->getPreviewedPresetId(), "") << c.what;
        EXPECT_NE (marked(), 70) << c.what << ": the state from before the preview is not restored";
        EXPECT_EQ (playhead.playing, c.loaded == "Unew" || c.loaded == "Ua") << c.what << ": only a load stops what the preview started";
        // Stops the transport by hand, so that the next turn again starts its preview from a
        // stopped one.
        on ([this]
            { playhead.setPlaying (false, false, false); });
    }
}

TEST_F (PresetLibrary, TagsAndPreloading)
{
    savePresetFile ("Uplain", 10);
    const auto file = presets->getPresetFile ("Uplain");
    auto element = OVStateXml::parse (file);
    ASSERT_NE (element, nullptr);
    // Saving always wrote tag attributes above, so they are taken out here to get a preset without
    // tags. The two sample paths cover a relative one, resolved against the sample library root,
    // and an absolute one, kept as it is.
    for (const auto* t : { "t0", "t1", "t2" })
        element->removeAttribute (t);
    element->setAttribute ("s1", "Loops/beat.wav");
    element->setAttribute ("s4", "/absolute/pad.wav");
    ASSERT_TRUE (element->writeTo (file));
    recorder.take();

    bool untagged = false, tagged = true;
    on ([&]
        {
            untagged = presets->presetHasTag ("Uplain", 0);
            tagged = presets->presetHasTag ("Uplain", 31);
            presets->preloadPreset ("Uplain"); });
    EXPECT_TRUE (untagged) << "a preset without tags has the tags 0, 0, 0";
    EXPECT_FALSE (tagged);
    EXPECT_EQ (recorder.take(), list ({ "info:Uplain" }));

    // Held as a reference and read again after later calls, so it must follow the library's
    // current information. The tag checks below depend on that.
    const auto& info = presets->getPresetInfo();
    EXPECT_EQ (info.presetId, "Uplain");
    EXPECT_EQ (info.samples[1].file, manager.getSampleLibraryRoot().getChildFile ("Loops/beat.wav"));
    EXPECT_EQ (info.samples[4].file, juce::File ("/absolute/pad.wav"));
    EXPECT_EQ (info.samples[0].file, juce::File());

    bool rewritten = false;
    on ([&]
        { rewritten = presets->setTagsForPreset ("Uplain", { 31, 0, 67 }); });
    EXPECT_TRUE (rewritten);
    EXPECT_EQ (recorder.take(), list ({ "info:Uplain" }));
    EXPECT_EQ (info.tags, (Tags { 31, 0, 67 }));
    // "Uplain" was saved last and so is the loaded preset. Changing the tags in its file must not
    // leave the library's own copy behind.
    EXPECT_EQ (presets->getLoadedPresetTags(), (Tags { 31, 0, 67 })) << "the loaded preset's tags follow";

    const auto reread = OVStateXml::parse (file);
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (reread->getStringAttribute ("s4"), "/absolute/pad.wav") << "the rest of the file stays";
    EXPECT_NE (reread->getChildByName ("Sequencer"), nullptr);

    // Tags outside the genre list read as no tag.
    for (const auto* stored : { "69", "300", "-1", " 68x", "abc" })
    {
        // Each value is checked against the range before it may be narrowed: 300 cut to eight bits
        // would be 44 and pass as a tag. For " 68x" the leading space and the trailing letter are
        // ignored and 68 remains.
        reread->setAttribute ("t0", stored);
        ASSERT_TRUE (reread->writeTo (file));
        on ([this]
            { presets->preloadPreset ("Uplain"); });
        EXPECT_EQ (info.tags[0], juce::String (stored).trim().startsWith ("68") ? 68 : 0) << stored;
    }
}

//==============================================================================
TEST_F (PresetLibrary, RenameAcrossPacksFavouritesAndTheLoadedPreset)
{
    savePresetFile ("Ua", 10);
    savePresetFile ("Uc", 11);
    savePresetFile ("FFact", 12);
    savePresetFile ("Ipk/x", 13);
    savePresetFile ("Ipk/taken", 14);
    rebuild();
    // "Ua" is in both packs and is a favourite, so a single rename has to touch the file, the user
    // list, the favourites, a pack and the loaded id.
    writeIndex ("<Favorite><F>Ua</F></Favorite><Packs>"
                "<Pack name=\"pk\"><P>Ua</P><P>Ipk/x</P></Pack><Pack name=\"other\"><P>Ua</P></Pack></Packs>");
    on ([this]
        {
            presets->loadContent();
            presets->loadPreset ("Ua", OVPresetManager::LoadingMode::load); });
    recorder.take();

    bool renamed = false;
    on ([&]
        { renamed = presets->renamePreset ("Ua", "Ub"); });
    ASSERT_TRUE (renamed);
    EXPECT_EQ (recorder.take(), list ({ "loaded:Ub" }));
    EXPECT_FALSE (presets->getPresetFile ("Ua").exists());
    EXPECT_TRUE (presets->getPresetFile ("Ub").existsAsFile());
    EXPECT_EQ (ids (presets->getUserPresets()), list ({ "Ub", "Uc" }));
    EXPECT_EQ (ids (presets->getPacks()[0]->presets), list ({ "Ipk/x", "Ub" }));
    EXPECT_EQ (ids (presets->getPacks()[1]->presets), list ({ "Ua" })) << "only the first pack follows";
    EXPECT_EQ (ids (presets->getFavorites()), list ({ "Ub" }));
    waitForIndex();
    EXPECT_TRUE (presets->getContentFile().loadFileAsString().contains ("<F>Ub</F>"));

    // A rename that must fail, with the popup it should raise: one type for a name already taken,
    // another for a missing source or a name that cannot become a file.
    struct Refusal
    {
        const char* from;
        const char* to;
        OVPopupType popup;
    };

    // "UC" collides with "Uc" because names are compared without case, and "UFact" collides with
    // the factory preset of that name although it would lie in another folder.
    const Refusal refusals[] = {
        { "Ub", "Uc", OVPopupType::presetNameExists },
        { "Ub", "UC", OVPopupType::presetNameExists },
        { "Ub", "UFact", OVPopupType::presetNameExists },
        { "Ipk/x", "Ipk/taken", OVPopupType::presetNameExists },
        { "Unothing", "Ufree", OVPopupType::presetSaveError },
        { "Ub", "U../escape", OVPopupType::presetSaveError },
        { "Ub", "Ua/b", OVPopupType::presetSaveError },
        { "Ub", "U", OVPopupType::presetSaveError },
    };

    for (const auto& r : refusals)
    {
        closePopups();
        on ([&]
            { renamed = presets->renamePreset (r.from, r.to); });
        EXPECT_FALSE (renamed) << r.to;
        EXPECT_EQ (popups (r.popup), 1) << r.to;
        EXPECT_EQ (recorder.take(), noEvents) << r.to;
    }

    // The attribute holds the master volume the preset was saved with, so 14 shows that the file
    // still has its own content and not the 13 of "Ipk/x".
    EXPECT_EQ (presets->getPresetFile ("Ipk/taken").loadFileAsString().contains ("mv=\"14\""), true) << "nothing was overwritten";
    EXPECT_TRUE (presets->getPresetFile ("Ub").existsAsFile());
    closePopups();

    // An imported preset moves inside its pack; a previewed one changes its id silently.
    on ([&]
        {
            // Drops the event of the preview itself, so the check below sees only what the rename
            // sends, and that is nothing.
            presets->previewPreset ("Ipk/x");
            recorder.take();
            renamed = presets->renamePreset ("Ipk/x", "Ipk/y"); });
    EXPECT_TRUE (renamed);
    EXPECT_EQ (recorder.take(), noEvents);
    EXPECT_EQ (presets->getPreviewedPresetId(), "Ipk/y");
    EXPECT_EQ (ids (presets->getPacks()[0]->presets), list ({ "Ipk/y", "Ub" }));
    EXPECT_TRUE (folders.presetsFolder.getChildFile ("Imported/pk/y.ovp").existsAsFile());
    on ([this]
        { presets->previewPreset ({}); });
}

TEST_F (PresetLibrary, RemoveAcrossPacksFavouritesAndAPreview)
{
    savePresetFile ("Ua", 10);
    savePresetFile ("Ub", 11);
    savePresetFile ("Ipk/x", 12);
    savePresetFile ("Ulone", 13);
    // "Ub" is in both packs and "Ua" only in the second, while "Ulone" is in no list. Each removal
    // below depends on one of these differences.
    writeIndex ("<Favorite><F>Ua</F><F>Ipk/x</F></Favorite><Packs>"
                "<Pack name=\"first\"><P>Ub</P></Pack><Pack name=\"pk\"><P>Ua</P><P>Ub</P><P>Ipk/x</P></Pack></Packs>");
    on ([this]
        { presets->loadContent(); });
    mark (70);

    // Ending the preview first brings back 70, the state from before it. The file, the user list,
    // the favourites and the pack then all lose the id.
    on ([this]
        {
            presets->previewPreset ("Ua");
            recorder.take();
            presets->removePreset ("Ua", false, true); });
    EXPECT_EQ (recorder.take(), list ({ "preview:" })) << "the preview ends before the id leaves the lists";
    EXPECT_EQ (marked(), 70);
    EXPECT_FALSE (presets->getPresetFile ("Ua").exists());
    EXPECT_EQ (ids (presets->getUserPresets()), list ({ "Ub", "Ulone" }));
    EXPECT_EQ (ids (presets->getFavorites()), list ({ "Ipk/x" }));
    EXPECT_EQ (ids (presets->getPacks()[1]->presets), list ({ "Ipk/x", "Ub" }));
    EXPECT_EQ (presets->getLoadedPresetId(), "Ulone") << "the loaded id is never cleared";

    // The second argument tells whether pack membership is kept. "Ub" leaves just the first pack
    // that has it, so the second still lists it; "Ipk/x" is removed with true, so it stays in its
    // pack but not among the favourites.
    on ([this]
        {
            presets->removePreset ("Ub", false, true);
            presets->removePreset ("Ipk/x", true, true); });
    EXPECT_TRUE (presets->getPacks()[0]->presets.empty()) << "a non-imported id leaves the first pack that holds it";
    EXPECT_EQ (ids (presets->getPacks()[1]->presets), list ({ "Ipk/x", "Ub" })) << "kept memberships stay";
    EXPECT_TRUE (presets->getFavorites().empty());
    waitForIndex();

    // The wait before this is needed: a write still queued from the earlier removals could create
    // the file again, and the check that no index is written would fail.
    presets->getContentFile().deleteFile();
    on ([this]
        { presets->removePreset ("Ulone", false, true); });
    waitForIndex();
    EXPECT_FALSE (presets->getContentFile().exists()) << "a preset in no list writes no index";
}

TEST_F (PresetLibrary, HostileNamesNeverReachAFileOutsideTheirFolder)
{
    // Lies directly in the presets folder, one level above User, Factory and Imported. Followed as
    // a path, "U../victim" would lead from User straight to this file.
    const auto victim = folders.presetsFolder.getChildFile ("victim.ovp");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    savePresetFile ("Uown", 10);

    for (const auto* id : { "U../victim", "F../victim", "I../victim", "Ipk/../../victim", "U..", "U.", "", "U", "Ua/../../victim", "Ua\\b" })
    {
        closePopups();
        bool saved = true, renamed = true;
        on ([&]
            {
                saved = presets->savePreset (id, {});
                renamed = presets->renamePreset ("Uown", id);
                presets->removePreset (id, false, true);
                presets->setFavorite (id, true);
                presets->loadPreset (id, OVPresetManager::LoadingMode::load); });
        EXPECT_FALSE (saved) << id;
        EXPECT_FALSE (renamed) << id;
        // The one popup comes from the rename, which reports names like these in the rename test
        // as well. The refused save therefore returns false without a popup of this type.
        EXPECT_EQ (popups (OVPopupType::presetSaveError), 1) << id;
        EXPECT_TRUE (presets->getFavorites().empty()) << id;
    }

    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_TRUE (presets->getPresetFile ("Uown").existsAsFile());
}

TEST_F (PresetLibrary, BrowserFolderSelection)
{
    writeIndex ("<Packs><Pack name=\"a\"/><Pack name=\"b\"/><Pack name=\"c\"/></Packs>");
    on ([this]
        {
            presets->loadContent();
            presets->setBrowserFolder (OVPresetManager::FolderId::pack, 2); });
    EXPECT_EQ (presets->getBrowserPack(), 2);
    // There are three packs, so 5 is out of range. The selection falls back to no pack, -1, but
    // the browser stays in the pack section and the listener is still told.
    on ([this]
        { presets->setBrowserFolder (OVPresetManager::FolderId::pack, 5); });
    EXPECT_EQ (presets->getBrowserPack(), -1);
    EXPECT_EQ (presets->getBrowserFolder(), OVPresetManager::FolderId::pack);
    EXPECT_EQ (recorder.take(), list ({ "folder", "folder" }));

    // Removing a pack keeps the browser on the pack it showed, which may move down.
    struct Row
    {
        // Pack positions before and after a removal, with -1 for no pack shown.
        int shown, removed, shownAfter;
    };

    // Showing 2 and removing 0 moves the shown pack down to 1. Removing 2 while 1 is shown changes
    // nothing for it. Removing the shown pack itself leaves none selected.
    for (const auto& row : { Row { 2, 0, 1 }, Row { 1, 2, 1 }, Row { 2, 2, -1 } })
    {
        on ([&]
            {
                presets->loadContent();
                presets->setBrowserFolder (OVPresetManager::FolderId::pack, (int16_t) row.shown);
                presets->removePack ((int16_t) row.removed, false, false); });
        EXPECT_EQ (presets->getBrowserPack(), row.shownAfter) << row.shown << " " << row.removed;
        EXPECT_EQ (presets->getPacks().size(), 2u);
        // Removing a pack changes the index, and a late write with two packs could replace the
        // file put back here. The next turn needs all three packs to load.
        waitForIndex();
        writeIndex ("<Packs><Pack name=\"a\"/><Pack name=\"b\"/><Pack name=\"c\"/></Packs>");
    }
}
