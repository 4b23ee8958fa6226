#include "OVStateXml.h"
#include "support/ImageFixtures.h"
#include "support/PackLibraryFixture.h"
#include "support/ZipReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
using Pack = OVPresetManager::Pack;

// Turns listener calls into strings, so that a test can compare kind, order and count in one
// expectation. The index after "image:" is that of the pack, or -1 for the image of a pack still
// being created.
struct ImageRecorder : OVPresetManager::Listener
{
    void presetFolderChanged() override { events.add ("folder"); }
    void packImageChanged (int16_t index) override { events.add ("image:" + juce::String (index)); }

    // Grows for the whole test; a test that compares it clears it first, just before the step it
    // wants to observe.
    juce::StringArray events;
};

// Packs of a preset library of its own, with the system's temporary folder pointed at a folder
// of the test, so that what an export leaves behind can be seen.
class Packs : public test::PackLibraryFixture
{
protected:
    // The base class has already built temp and presets when this body runs, and tempFolder is
    // initialised from temp. TMPDIR belongs to the whole process, and it is set here before a test
    // makes its first export.
    Packs()
    {
        tempFolder.createDirectory();
        setenv ("TMPDIR", tempFolder.getFullPathName().toRawUTF8(), 1);
        on ([this]
            { presets->addListener (&recorder); });
    }

    ~Packs() override
    {
        // The recorder is a member and dies after this body, but before the base class and its
        // manager. Without this step the manager would keep a pointer to a destroyed listener.
        on ([this]
            { presets->removeListener (&recorder); });
        unsetenv ("TMPDIR");
    }

    // Builds a pack with a fixed author and description and hands its ownership to the manager.
    // The ampersand in the description makes the exported XML prove its escaping. The returned
    // index is the last one, which relies on addPack appending. One test calls this from inside an
    // on block, so on has to work when nested.
    int16_t addPack (const juce::String& name, std::initializer_list<const char*> ids = {})
    {
        auto pack = std::make_unique<Pack>();
        pack->name = name;
        pack->author = "Ann";
        pack->description = "Loops & more";

        for (const auto* id : ids)
            pack->presets.insert (id);

        // Filled in by reference from the lambda, so the check below relies on on returning after
        // the lambda has run.
        bool added = false;
        on ([&] { added = presets->addPack (std::move (pack)); });
        EXPECT_TRUE (added) << name;
        return (int16_t) (presets->getPacks().size() - 1);
    }

    /** Exports a pack and waits for the job; true when onDone was called. */
    bool exportPack (int16_t index, const juce::File& target)
    {
        // The callback shares ownership of the flag, so it stays valid even if the manager keeps
        // the callback longer than this call lasts. It is atomic because the callback and the
        // final load may be on different threads. A failed export leaves it false.
        auto done = std::make_shared<std::atomic<bool>> (false);
        on ([&] { presets->exportPack (index, target, [done] { done->store (true); }); });
        waitForJobs();
        return done->load();
    }

    // The result of the load is ignored, so a file that cannot be read gives an empty block and
    // shows up as a failed comparison in the caller.
    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    // Joins the ids in the order of the set itself, not in the order they were inserted.
    static juce::String idsOf (const OVPresetManager::IdSet& set)
    {
        juce::StringArray result;
        for (const auto& id : set)
            result.add (id);
        return result.joinIntoString (",");
    }

    // Keeps the order of the entries, so a comparison with the joined names checks the order in
    // the archive too.
    static juce::StringArray names (const std::vector<test::ZipEntryInfo>& entries)
    {
        juce::StringArray result;
        for (const auto& e : entries)
            result.add (e.name);
        return result;
    }

    // Export tests count its children afterwards; zero means that no intermediate file was left
    // behind.
    const juce::File tempFolder = temp.getChild ("tmp");
    ImageRecorder recorder;
};

// Accepts the description just as the last entry, so a misplaced one gives null like a missing
// one. The empty check comes first because back() on an empty vector is undefined. Callers assert
// on null before they use the result.
std::unique_ptr<juce::XmlElement> descriptionOf (const std::vector<test::ZipEntryInfo>& entries)
{
    if (entries.empty() || entries.back().name != "pack.ovx")
        return {};

    return OVStateXml::parse (entries.back().content.toString());
}
} // namespace

//==============================================================================
TEST_F (Packs, ExportWritesTheImagePresetsSharedSamplesAndDescriptionStoredInOrder)
{
    // Sample a is used by two presets and must be stored once. The three lengths differ, so
    // swapped contents would fail the byte comparison.
    const auto a = writeSample ("a.wav", 30000, 440.0), b = writeSample ("b.wav", 500, 440.0), c = writeSample ("c.wav", 700, 440.0);
    // Months count from 0 in juce::Time, so 2 is March, which the archive has to store as 3. The
    // final false makes this UTC, and the hour expected below is the same 13, so the result must
    // not depend on the machine's time zone. The 700 milliseconds would reveal rounding up.
    const juce::Time stamp (2024, 2, 9, 13, 45, 31, 700, false);
    ASSERT_TRUE (a.setLastModificationTime (stamp));

    writePreset ("Up", { { 0, a.getFullPathName() }, { 3, b.getFullPathName() } });
    writePreset ("Uq", { { 0, c.getFullPathName() } });
    writePreset ("Fr", { { 0, a.getFullPathName() }, { 1, c.getFullPathName() }, { 2, temp.getChild ("gone.wav").getFullPathName() } });
    // The cover holds plain text rather than a picture, so the export has to copy the cached bytes
    // as they are instead of decoding and encoding them.
    const auto cover = presets->getImageCacheFolder().getChildFile ("cover.png");
    ASSERT_TRUE (cover.replaceWithText ("a picture"));

    const auto index = addPack ("pk", { "Up", "Uq", "Fr" });
    // The pack refers to its image by the name in the cache without ".png"; setting it directly
    // avoids the scaling of setPackImage.
    on ([&] { presets->getPacks()[(size_t) index]->image.first = "cover"; });
    // The id stays in the pack while its file is gone. Sample c must still be exported, since "Fr"
    // uses it as well.
    ASSERT_TRUE (presets->getPresetFile ("Uq").deleteFile());

    const auto archive = temp.getChild ("out/pk.dwpack");
    ASSERT_TRUE (exportPack (index, archive));
    EXPECT_EQ (popups (OVPopupType::packExportError), 0);

    const auto entries = test::readZip (bytesOf (archive));
    EXPECT_EQ (names (entries).joinIntoString (" "),
               "cover.png _presets/p0.ovp _presets/p1.ovp _samples/s0 _samples/s1 _samples/s2 pack.ovx");

    // The set's natural order puts "Fr" before "Up".
    const juce::File sources[] = { cover, presets->getPresetFile ("Fr"), presets->getPresetFile ("Up"), a, c, b };

    // The last entry is pack.ovx, which has no source file and is parsed further down. The second
    // bound keeps the index inside sources if the archive holds more entries than expected.
    for (size_t i = 0; i + 1 < entries.size() && i < std::size (sources); ++i)
    {
        const auto content = bytesOf (sources[i]);
        // Method 0 means stored without compression. The checksum is worked out again from the
        // source file, independently of the exporter.
        EXPECT_EQ (entries[i].method, 0) << entries[i].name;
        EXPECT_EQ (entries[i].content, content) << entries[i].name;
        EXPECT_EQ (entries[i].crc, (uint32_t) crc32 (0, static_cast<const Bytef*> (content.getData()), (uInt) content.getSize())) << entries[i].name;
    }

    // DOS time packs hours, minutes and half seconds: 26624 + 1440 + 15 = 28079. Seconds are
    // halved, so 31 is stored as 15. The date below counts years from 1980: 22528 + 96 + 9 =
    // 22633.
    EXPECT_EQ (entries[3].dosTime, (13 << 11) | (45 << 5) | (31 / 2)) << "the sample's time, to the second";
    EXPECT_EQ (entries[3].dosDate, ((2024 - 1980) << 9) | (3 << 5) | 9);

    const auto description = descriptionOf (entries);
    ASSERT_NE (description, nullptr);
    EXPECT_TRUE (description->hasTagName (OVConstants::packId));
    // Attributes are joined in document order, so their order is checked along with their values.
    // The parser has already turned the escaped ampersand back into a plain one.
    juce::StringArray attributes;
    for (int i = 0; i < description->getNumAttributes(); ++i)
        attributes.add (description->getAttributeName (i) + "=" + description->getAttributeValue (i));
    EXPECT_EQ (attributes.joinIntoString (" "), "v=1 pv=1.2.0 name=pk author=Ann description=Loops & more image=cover");

    const auto* presetList = description->getChildElement (0);
    ASSERT_NE (presetList, nullptr);
    EXPECT_EQ (presetList->getTagName(), "Presets");
    ASSERT_EQ (presetList->getNumChildElements(), 2) << "q is left out";
    // Sample numbers are given out on first use, walking the presets in set order. "Fr" takes 0
    // for a and 1 for c, and its slot 2 is dropped because gone.wav does not exist. "Up" then
    // reuses 0 for a and takes 2 for b in its slot 3. The name is the id without its leading
    // letter.
    EXPECT_EQ (presetList->getChildElement (0)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<P name=\"r\" s0=\"0\" s1=\"1\"/>");
    EXPECT_EQ (presetList->getChildElement (1)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<P name=\"p\" s0=\"0\" s3=\"2\"/>");

    // The position of a name in this list is the number that the s attributes use and the number
    // in the _samples entry.
    const auto* sampleList = description->getChildElement (1);
    ASSERT_NE (sampleList, nullptr);
    EXPECT_EQ (sampleList->getTagName(), "Samples");
    juce::StringArray sampleNames;
    for (auto* s : sampleList->getChildIterator())
        sampleNames.add (s->getAllSubText());
    EXPECT_EQ (sampleNames.joinIntoString (" "), "a.wav c.wav b.wav");

    // A separate program judges the archive as well, so a mistake shared by the exporter and the
    // test's own reader would still show. The test needs unzip on the path.
    juce::ChildProcess unzip;
    ASSERT_TRUE (unzip.start (juce::StringArray { "unzip", "-t", archive.getFullPathName() }));
    // Reading the output to its end waits for the process, so the exit code asked for next is the
    // final one.
    const auto report = unzip.readAllProcessOutput();
    EXPECT_EQ (unzip.getExitCode(), 0u) << report;

    juce::ChildProcess list;
    // The -Z1 option prints bare entry names, one to a line, which can be compared directly with
    // the names read above.
    ASSERT_TRUE (list.start (juce::StringArray { "unzip", "-Z1", archive.getFullPathName() }));
    EXPECT_EQ (juce::StringArray::fromLines (list.readAllProcessOutput().trim()), names (entries));

    EXPECT_EQ (tempFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the description file is removed";
}

// The second pack names a preset without a file and an image missing from the cache. Both are left
// out without failing the export, and the description keeps its two empty lists.
TEST_F (Packs, ExportWithoutImageOrPresetsKeepsTheEmptyLists)
{
    writePreset ("Ux");
    const auto withPreset = addPack ("one", { "Ux" });
    const auto empty = addPack ("two", { "Umissing" });
    on ([&] { presets->getPacks()[(size_t) empty]->image.first = "not-in-cache"; });

    ASSERT_TRUE (exportPack (withPreset, temp.getChild ("one.dwpack")));
    EXPECT_EQ (names (test::readZip (bytesOf (temp.getChild ("one.dwpack")))).joinIntoString (" "), "_presets/p0.ovp pack.ovx");

    // An existing archive is replaced, not appended to.
    ASSERT_TRUE (temp.getChild ("two.dwpack").replaceWithText (juce::String::repeatedString ("old", 10000)));
    // The old file is 30000 characters long, far more than the new archive, so bytes left from it
    // would follow the new content.
    ASSERT_TRUE (exportPack (empty, temp.getChild ("two.dwpack")));
    const auto entries = test::readZip (bytesOf (temp.getChild ("two.dwpack")));
    EXPECT_EQ (names (entries).joinIntoString (" "), "pack.ovx");

    const auto description = descriptionOf (entries);
    ASSERT_NE (description, nullptr);
    EXPECT_FALSE (description->hasAttribute ("image"));
    EXPECT_EQ (description->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<" + OVConstants::packId + " v=\"1\" pv=\"1.2.0\" name=\"two\" author=\"Ann\" description=\"Loops &amp; more\"><Presets/><Samples/></"
                   + OVConstants::packId + ">");
}

// Four targets fail for different reasons: a folder without write permission, a path below a plain
// file, a path that is itself a folder, and an empty path. For each of them the callback must stay
// silent and exactly one error must be reported.
TEST_F (Packs, ExportToAFolderThatTakesNoFileIsReportedAndWritesNothing)
{
    writePreset ("Ux");
    const auto index = addPack ("pk", { "Ux" });

    // Root writes into any folder whatever its mode; /proc then stands in for a read-only one.
    const auto locked = temp.getChild ("locked");
    ASSERT_TRUE (locked.createDirectory());
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    const auto readOnly = access (locked.getFullPathName().toRawUTF8(), W_OK) != 0 ? locked : juce::File ("/proc");

    const auto aFile = temp.getChild ("plain");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    const auto aFolder = temp.getChild ("folder.dwpack");
    ASSERT_TRUE (aFolder.createDirectory());

    for (const auto& target : { readOnly.getChildFile ("pk.dwpack"), aFile.getChildFile ("pk.dwpack"), aFolder, juce::File() })
    {
        SCOPED_TRACE (target.getFullPathName());
        // The count adds up over the loop, so each pass compares with its own starting value.
        const auto before = popups (OVPopupType::packExportError);
        EXPECT_FALSE (exportPack (index, target));
        EXPECT_EQ (popups (OVPopupType::packExportError), before + 1);
    }

    // What stood in the way must be unchanged: no file in the read-only folder, the folder still a
    // folder and the plain file with its old text.
    EXPECT_FALSE (readOnly.getChildFile ("pk.dwpack").exists());
    EXPECT_TRUE (aFolder.isDirectory());
    EXPECT_EQ (aFile.loadFileAsString(), "x");
    chmod (locked.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (Packs, ExportThatFailsWhileWritingLeavesNoPartialArchiveAndTheOldOneAsItWas)
{
    // Even at one byte per sample, 100000 samples exceed the limit of 65536 bytes set below, so
    // the export is bound to fail partway and not at opening.
    const auto big = writeSample ("big.wav", 100000, 440.0);
    writePreset ("Ux", { { 0, big.getFullPathName() } });
    const auto index = addPack ("pk", { "Ux" });

    // The empty string stands for the pass with no earlier archive; the other text is the content
    // of an archive that must survive.
    for (const auto* old : { "", "the archive exported before" })
    {
        SCOPED_TRACE (old);
        const auto folder = temp.getChild (juce::String ("export") + (*old != 0 ? "-over" : ""));
        ASSERT_TRUE (folder.createDirectory());
        const auto archive = folder.getChildFile ("pk.dwpack");

        if (*old != 0)
            ASSERT_TRUE (archive.replaceWithText (old));

        // A file size limit fails the archive's writes past it, as a full disk does.
        rlimit saved {};
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process when a write passes the limit. Ignoring it makes
        // the write return an error, which the exporter can then handle.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // The soft limit alone is lowered. The hard limit stays as it was, so the process may
        // raise the soft one again afterwards.
        limited.rlim_cur = 64 * 1024;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

        const auto before = popups (OVPopupType::packExportError);
        const auto done = exportPack (index, archive);

        // The limit holds for the whole process, so it is lifted before the checks: an assertion
        // that leaves the test early would otherwise pass it on to later tests.
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);

        EXPECT_FALSE (done);
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return popups (OVPopupType::packExportError) == before + 1; }));

        if (*old != 0)
            EXPECT_EQ (archive.loadFileAsString(), juce::String (old));
        else
            EXPECT_FALSE (archive.exists());

        // Counted twice, without and with hidden files, so that a partial archive under a hidden
        // name is found too. The expected count is 1 when the old archive is there and 0
        // otherwise.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), *old != 0 ? 1 : 0);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), *old != 0 ? 1 : 0) << "nothing left beside it";
        EXPECT_EQ (tempFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (Packs, AnExportThatNeverRunsLeavesTheOldArchiveAsItWas)
{
    writePreset ("Ux");
    const auto index = addPack ("pk", { "Ux" });
    const auto archive = temp.getChild ("pk.dwpack");
    ASSERT_TRUE (archive.replaceWithText ("the archive exported before"));

    // A manual-reset event stays signalled, so a blocking job gets through whether it is already
    // waiting or arrives later.
    const auto release = std::make_shared<juce::WaitableEvent> (true);
    ASSERT_TRUE (test::blockPool (manager.pool, release));
    on ([&]
        { presets->exportPack (index, archive, nullptr); });
    // The export is still queued behind the blocked pool and is taken out by its job name before
    // release lets the pool go on. The archive can thus keep its text just if exportPack itself
    // leaves the target alone and the job does the replacing.
    manager.pool.removeJobsWithName ("export-pack");
    release->signal();
    waitForJobs();

    EXPECT_EQ (archive.loadFileAsString(), "the archive exported before");
}

//==============================================================================
TEST_F (Packs, AddRenameDescribeAndMovePresets)
{
    writePreset ("Ua");
    writePreset ("Ub");
    const auto first = addPack ("first", { "Ua", "Ub" });
    const auto second = addPack ("second");
    EXPECT_EQ (presets->getBrowserPack(), second) << "a new pack becomes the browser's pack";

    // The first name is already taken, the others are empty, mean a folder itself or its parent,
    // or contain a separator.
    for (const auto* name : { "first", "", ".", "..", "a/b", "a\\b" })
    {
        auto pack = std::make_unique<Pack>();
        pack->name = name;
        // Starts as true, so the expectation also fails if the lambda does not run.
        bool added = true;
        on ([&] { added = presets->addPack (std::move (pack)); });
        EXPECT_FALSE (added) << name;
    }

    // Renaming acts on the browser's pack, which is "second" here. Its own unchanged name is
    // refused, like the name of the other pack.
    for (const auto* name : { "second", "first", "", "..", "x/y" })
    {
        bool renamed = true;
        on ([&] { renamed = presets->renamePack (name); });
        EXPECT_FALSE (renamed) << name;
    }

    on ([&]
        {
            // A name that differs from the present one in case alone is accepted.
            EXPECT_TRUE (presets->renamePack ("Second"));
            presets->setPackAuthor ("Bo");
            presets->setPackDescription ("Drums");
            presets->movePresetToPack ("Ub", second);
            // With two packs there is no index 7. The move must change nothing, so "Ua" is
            // expected in the first pack after the reload.
            presets->movePresetToPack ("Ua", 7);
            presets->saveContent();
        });
    EXPECT_EQ (presets->getPacks().size(), 2u);
    // Lets queued work finish before the content is loaded again, so the checks below see what was
    // stored rather than what was in memory.
    waitForJobs();

    on ([&] { presets->loadContent(); });
    ASSERT_EQ (presets->getPacks().size(), 2u);
    const auto& packs = presets->getPacks();
    EXPECT_EQ (packs[(size_t) first]->name, "first");
    EXPECT_EQ (idsOf (packs[(size_t) first]->presets), "Ua");
    EXPECT_EQ (packs[(size_t) second]->name, "Second");
    EXPECT_EQ (packs[(size_t) second]->author, "Bo");
    EXPECT_EQ (packs[(size_t) second]->description, "Drums");
    EXPECT_EQ (idsOf (packs[(size_t) second]->presets), "Ub");
}

TEST_F (Packs, RemovalDeletesImportedPresetsAndOnlyWhenAskedUserPresetsAndSamples)
{
    // This root comes from the manager rather than from the test's temporary folder. The unique
    // folder name avoids touching anything already there, and the guard deletes the folder even
    // when an assertion ends the test early.
    const auto sampleRoot = manager.getSampleLibraryRoot().getChildFile ("Imported Samples");
    const auto sampleFolderName = "pk samples " + juce::Uuid().toString();
    const auto importedSamples = sampleRoot.getChildFile (sampleFolderName);
    ASSERT_TRUE (importedSamples.getChildFile ("loop.wav").create());
    const juce::ScopeGuard cleanUp { [&] { importedSamples.deleteRecursively(); } };

    for (const auto* id : { "Fkeep", "Uuser", "Ipk/x", "Ipk/y", "Uother" })
        writePreset (id);

    // A file that belongs to no preset. Removal has to take the whole imported folder of the pack,
    // not just the preset files listed in it.
    ASSERT_TRUE (presets->getImportedFolder().getChildFile ("pk/notes.txt").replaceWithText ("x"));
    on ([&] { presets->setFavorite ("Ipk/x", true); });
    // This pack takes index 0 and stays throughout, so the pack removed below has index 1.
    addPack ("other", { "Uother" });

    // Adds the pack again for each removal and makes it the browser's choice. Events are cleared
    // last, so that the log holds just what the removal causes.
    const auto addSelected = [&]
    {
        const auto index = addPack ("pk", { "Fkeep", "Uuser", "Ipk/x", "Ipk/y" });
        on ([&]
            {
                presets->getPacks()[(size_t) index]->sampleFolder = sampleFolderName;
                presets->setBrowserFolder (OVPresetManager::FolderId::pack, index);
            });
        recorder.events.clear();
        return index;
    };

    // "REMOVE ONLY PACK"
    on ([&, index = addSelected()] { presets->removePack (index, false, false); });
    // Without the two flags, imported presets go along with their folder and their favourite
    // marks, while user presets, factory presets and imported samples stay.
    EXPECT_EQ (recorder.events.joinIntoString (","), "folder");
    EXPECT_FALSE (presets->getPresetFile ("Ipk/x").exists());
    EXPECT_FALSE (presets->getImportedFolder().getChildFile ("pk").exists());
    EXPECT_TRUE (presets->getFavorites().empty());
    EXPECT_TRUE (presets->getPresetFile ("Uuser").existsAsFile());
    EXPECT_TRUE (presets->getPresetFile ("Fkeep").existsAsFile());
    EXPECT_TRUE (importedSamples.getChildFile ("loop.wav").existsAsFile());
    EXPECT_EQ (presets->getBrowserPack(), -1) << "the selected pack was the last";

    // "DELETE IMPORTED SAMPLES + USER PRESETS"
    writePreset ("Ipk/x");
    // The capture calls addSelected while the lambda is being built, so its own on calls have
    // ended before this one starts.
    on ([&, index = addSelected()]
        {
            // Moves the browser to the other pack first. Removing index 1 must then leave the
            // choice at 0, where the first removal ended at -1.
            presets->setBrowserFolder (OVPresetManager::FolderId::pack, 0);
            presets->removePack (index, true, true);
        });
    EXPECT_FALSE (presets->getPresetFile ("Ipk/x").exists());
    EXPECT_FALSE (presets->getPresetFile ("Uuser").exists());
    // The factory preset stays even though the pack listed it and both flags are set; "Uother"
    // stays because it belongs to the other pack.
    EXPECT_TRUE (presets->getPresetFile ("Fkeep").existsAsFile());
    EXPECT_TRUE (presets->getPresetFile ("Uother").existsAsFile());
    EXPECT_FALSE (importedSamples.exists());
    EXPECT_TRUE (sampleRoot.isDirectory());
    EXPECT_EQ (presets->getBrowserPack(), 0);

    waitForJobs();
    on ([&] { presets->loadContent(); });
    ASSERT_EQ (presets->getPacks().size(), 1u);
    EXPECT_EQ (presets->getPacks()[0]->name, "other");
}

TEST_F (Packs, RemovalWithHostileNamesLeavesEverythingOutsideThePackIntact)
{
    // What lies beside and above the pack's folders, and a folder a link inside leads to.
    const auto sampleRoot = manager.getSampleLibraryRoot().getChildFile ("Imported Samples");
    ASSERT_TRUE (sampleRoot.createDirectory());
    const auto outside = temp.getChild ("outside");
    // One file each beside the presets, in another pack's imported folder, in the image cache and
    // behind the links. Losing one of them shows which way a removal strayed.
    const juce::File sentinels[] = { folders.presetsFolder.getChildFile ("keep.txt"),
                                     presets->getImportedFolder().getChildFile ("other/keep.ovp"),
                                     presets->getImageCacheFolder().getChildFile ("keep.png"),
                                     outside.getChildFile ("keep.wav") };

    for (const auto& file : sentinels)
        ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText ("keep"));

    const auto sampleSentinel = sampleRoot.getChildFile ("keep " + juce::Uuid().toString() + ".wav");
    ASSERT_TRUE (sampleSentinel.replaceWithText ("keep"));
    const juce::ScopeGuard cleanUp { [&] { sampleSentinel.deleteFile(); } };
    const auto link = "link " + juce::Uuid().toString();
    // The link is made in both roots and its name is later used for packs and sample folders.
    // Following it while deleting would reach keep.wav in the outside folder.
    ASSERT_TRUE (outside.createSymbolicLink (presets->getImportedFolder().getChildFile (link), true));
    ASSERT_TRUE (outside.createSymbolicLink (sampleRoot.getChildFile (link), true));

    // An empty name or "." leads to the root folder itself, and ".." to its parent. "other/.."
    // returns to the root through a neighbour, and "a/../../.." climbs two levels above it.
    const char* hostile[] = { "", ".", "..", "../..", "other/..", "..\\..", "a/../../..", "/" };
    std::vector<juce::String> names (std::begin (hostile), std::end (hostile));
    names.push_back (link);

    // Records the browser edits directly, past the checks of addPack and the index; INIT is
    // written first, as in a library that has played, to show that no factory file goes.
    on ([&]
        {
            presets->keepFirstRun();

            // Nine names are paired with nine sample folders, giving 81 packs, so that each bad
            // value also meets a valid partner.
            for (const auto& name : names)
                for (const auto& sampleFolder : names)
                {
                    auto pack = std::make_unique<Pack>();
                    pack->name = name;
                    pack->sampleFolder = sampleFolder;
                    presets->getPacks().push_back (std::move (pack));
                }

            // Removes from the front until none is left. This ends because removePack drops the
            // record even when its names lead to nothing that may be deleted.
            while (! presets->getPacks().empty())
                presets->removePack (0, true, true);
        });

    for (const auto& file : sentinels)
        EXPECT_EQ (file.loadFileAsString(), "keep") << file.getFullPathName();

    EXPECT_EQ (sampleSentinel.loadFileAsString(), "keep");
    EXPECT_TRUE (presets->getPresetFile ("FINIT").existsAsFile());
    // The outside folder still exists, so a remaining link would be reported as existing; false
    // therefore proves that the link has gone.
    EXPECT_FALSE (presets->getImportedFolder().getChildFile (link).exists()) << "the link itself goes";
    EXPECT_FALSE (sampleRoot.getChildFile (link).exists());
}

//==============================================================================
TEST_F (Packs, ImagesScaleToTheLongerSideAndNeverOverwriteTheCache)
{
    const auto index = addPack ("pk");
    const auto source = temp.getChild ("cover.jpg");

    {
        // The inner scope closes the stream, so the JPEG is completely written before setPackImage
        // reads it.
        juce::Image picture (juce::Image::RGB, 1000, 500, true);
        juce::FileOutputStream out (source);
        ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (picture, out));
    }

    // A case supplies either a file or an image and leaves the other empty. The name is the one
    // expected in the pack and, with ".png", in the cache.
    struct Case
    {
        juce::File file;
        juce::Image image;
        int width, height;
        const char* name;
    };

    // The longer side becomes 200, also for small pictures: 1000 by 500 gives 200 by 100, and 50
    // by 100 grows to 100 by 200. For 1000 by 1 the height would be 0.2 and is kept at 1. Without
    // a file the name is "img", and a name already in the cache gets a number.
    const Case cases[] = {
        { source, {}, 200, 100, "cover" },
        { {}, juce::Image (juce::Image::ARGB, 50, 100, true), 100, 200, "img" },
        { {}, juce::Image (juce::Image::ARGB, 50, 100, true), 100, 200, "img(2)" },
        { {}, juce::Image (juce::Image::ARGB, 1000, 1, true), 200, 1, "img(3)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        recorder.events.clear();
        on ([&] { presets->setPackImage (index, c.file, c.image, &presets->getPacks()[(size_t) index]->image); });
        // Waits for the event, which says that the pack's pair is filled, and then for the jobs,
        // so that the stored picture can be read back.
        ASSERT_TRUE (test::waitUntil ([this] { return recorder.events.size() == 1; }));
        waitForJobs();
        EXPECT_EQ (recorder.events[0], "image:" + juce::String (index));

        const auto& image = presets->getPacks()[(size_t) index]->image;
        EXPECT_EQ (image.first, c.name);
        EXPECT_EQ (image.second.getWidth(), c.width);
        EXPECT_EQ (image.second.getHeight(), c.height);

        const auto stored = juce::ImageFileFormat::loadFrom (presets->getImageCacheFolder().getChildFile (juce::String (c.name) + ".png"));
        EXPECT_EQ (stored.getWidth(), c.width);
        EXPECT_EQ (stored.getHeight(), c.height);
    }

    // This test makes no call to saveContent, so the name can survive the reload just if setting
    // the image stores it.
    on ([&] { presets->loadContent(); });
    EXPECT_EQ (presets->getPacks()[(size_t) index]->image.first, "img(3)") << "the index follows the image";

    // No file and no image clear the pair at once; the stored file stays.
    recorder.events.clear();
    on ([&] { presets->setPackImage (index, {}, {}, &presets->getPacks()[(size_t) index]->image); });
    // Checked without waiting: clearing starts no job that the result would depend on.
    EXPECT_EQ (recorder.events.joinIntoString (","), "image:" + juce::String (index));
    EXPECT_TRUE (presets->getPacks()[(size_t) index]->image.first.isEmpty());
    EXPECT_FALSE (presets->getPacks()[(size_t) index]->image.second.isValid());
    EXPECT_TRUE (presets->getImageCacheFolder().getChildFile ("img(3).png").existsAsFile());
}

TEST_F (Packs, ImagesReachOnlyPairsThatStillExist)
{
    const auto index = addPack ("pk");
    const juce::Image picture (juce::Image::ARGB, 40, 40, true);

    // The pack goes before the job's result reaches the message thread.
    recorder.events.clear();
    // All three steps run in one block, so no result can be delivered between them. The new pack
    // takes the same index 0, which means that an index alone cannot tell whether the target still
    // exists.
    on ([&]
        {
            presets->setPackImage (index, {}, picture, &presets->getPacks()[(size_t) index]->image);
            presets->removePack (index, false, false);
            addPack ("again");
        });
    waitForJobs();
    EXPECT_EQ (recorder.events.joinIntoString (","), "folder");
    EXPECT_TRUE (presets->getPacks()[0]->image.first.isEmpty());

    // The pack being created takes its image from the manager's pair; a pair of its own gets none.
    OVPresetManager::PackImage foreign;
    // Both calls use index -1, and just the pair passed along differs. The single event and the
    // empty foreign pair show that the result goes to the manager's own pair and not to an unknown
    // one.
    recorder.events.clear();
    on ([&]
        {
            presets->setPackImage (-1, {}, picture, &presets->getNewPackImage());
            presets->setPackImage (-1, {}, picture, &foreign);
        });
    waitForJobs();
    EXPECT_EQ (recorder.events.joinIntoString (","), "image:-1");
    // The square picture of 40 by 40 was scaled up to 200 by 200; the failed loads below must
    // leave this width as it is.
    EXPECT_EQ (presets->getNewPackImage().second.getWidth(), 200);
    EXPECT_TRUE (foreign.first.isEmpty());

    // A picture that cannot be read, or whose header declares more than the decoder could
    // hold, is reported and changes nothing.
    const auto damaged = temp.getChild ("damaged.png");
    ASSERT_TRUE (damaged.replaceWithText ("not a picture"));
    const auto crafted = temp.getChild ("crafted.png");
    // The header claims a million pixels each way, which at four bytes a pixel would be
    // 4,000,000,000,000 bytes. The refusal has to come from the declared size, before memory is
    // requested for it.
    const auto craftedBytes = test::makeImageFileDeclaring (test::ImageFormat::png, 1000000, 1000000);
    ASSERT_TRUE (crafted.replaceWithData (craftedBytes.getData(), craftedBytes.getSize()));

    auto reports = 0;

    for (const auto& file : { damaged, crafted })
    {
        on ([&] { presets->setPackImage (-1, file, {}, &presets->getNewPackImage()); });
        // Waits for exactly one more report than before, so the second file cannot pass on the
        // report of the first.
        ASSERT_TRUE (test::waitUntil ([&] { return popups (OVPopupType::imageLoadError) == reports + 1; })) << file.getFileName();
        ++reports;
        waitForJobs();
        EXPECT_EQ (presets->getNewPackImage().second.getWidth(), 200);
    }
}
