/*
 * Sends a pack named "Trip" through export, removal and import, then repeats the import against
 * name clashes, leftover folders, parallel imports and damaged archives. exportTrip leaves the
 * pack in the library, so a test that wants a clean import calls removeTrip first; import starts
 * the work on the message thread and waits for the jobs. A refusal is judged by its popup, the
 * list of packs and a listing of files taken before and after. Popups add up, which is why tests
 * that import repeatedly close them in between.
 */
#include "OVPackImporter.h"
#include "OVStateXml.h"
#include "ovk/ZipWriter.h"
#include "support/CraftedXml.h"
#include "support/ImageFixtures.h"
#include "support/PackLibraryFixture.h"
#include "support/ZipReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
using Pack = OVPresetManager::Pack;
using Entries = std::vector<std::pair<juce::String, juce::MemoryBlock>>;

// Counts the preset manager's notifications. The counters run from the fixture's construction, so
// a test either resets one or relies on the setup not having raised it.
struct PackRecorder : OVPresetManager::Listener
{
    void packsChanged() override { ++packsChanges; }
    void presetFolderChanged() override { ++folderChanges; }

    int packsChanges = 0, folderChanges = 0;
};

// A preset library of its own over a processor's sample library, with a pack "Trip" of a user
// preset and an imported one, two tone samples and an image, exported as an archive.
class PackImport : public test::PackLibraryFixture
{
protected:
    PackImport()
    {
        on ([this]
            { presets->addListener (&recorder); });
    }

    // The order matters. The recorder is a member of this class and dies before the base's preset
    // manager, so it is taken off the list first. Then the pool is emptied, so that no job writes
    // into the sample folders while they are deleted. Those folders belong to the processor's
    // sample library and would otherwise still be there for the next test.
    ~PackImport() override
    {
        on ([this]
            { presets->removeListener (&recorder); });
        manager.pool.removeAllJobs (true, 10000);
        importedSamples().getChildFile ("Trip").deleteRecursively();
        importedSamples().getChildFile ("Trip (2)").deleteRecursively();
    }

    juce::File importedSamples() const { return manager.getSampleLibraryRoot().getChildFile ("Imported Samples"); }

    // Takes popups from the back until none is left, so that a later count covers just what
    // follows. The loop ends because each removal shortens the list.
    void closePopups()
    {
        on ([this]
            {
                auto& controller = *manager.popupController;

                while (! controller.getPopups().empty())
                    controller.removePopupMessage (controller.getPopups().back()->getType(), 0); });
    }

    /** Makes the pack "Trip", exports it to trip.dwpack and returns that archive. */
    juce::File exportTrip()
    {
        // Both files stay in members, because tests compare the imported samples with them after
        // the pack is gone.
        a = writeSample ("a.wav", 3000, 440.0);
        b = writeSample ("b.wav", 3000, 660.0);
        // Numbers are tracks. Track 4 names a file that does not exist, which gives the export a
        // sample it cannot pack.
        writePreset ("UBeat", { { 0, a.getFullPathName() }, { 2, b.getFullPathName() }, { 4, "/nowhere/gone.wav" } });
        // The first letter of an id tells a user preset (U) from an imported one (I); the rest is
        // its path. This preset shares a.wav with the other one, so the two presets name two
        // existing samples between them, not three.
        writePreset ("ITrip/Groove", { { 1, a.getFullPathName() } });

        on ([this]
            {
                auto pack = std::make_unique<Pack>();
                pack->name = "Trip";
                pack->author = "Ann";
                pack->description = "Loops & more";
                pack->sampleFolder = "Trip";
                pack->presets = { "UBeat", "ITrip/Groove" };
                ASSERT_TRUE (presets->addPack (std::move (pack)));

                // Wider than the image that the first test gets back, so the round trip also
                // covers scaling.
                juce::Image picture (juce::Image::RGB, 400, 100, true);
                picture.clear (picture.getBounds(), juce::Colours::orange);
                presets->setPackImage (0, {}, picture, &presets->getPacks()[0]->image); });
        // The jobs started so far end before the export begins.
        waitForJobs();

        const auto archive = temp.getChild ("trip." + OVConstants::packFormatName);
        on ([&]
            { presets->exportPack (0, archive, nullptr); });
        waitForJobs();
        // The missing sample on track 4 does not count as an export error.
        EXPECT_EQ (popups (OVPopupType::packExportError), 0);
        return archive;
    }

    // Removes the pack together with its presets and samples. The assertion ends just this helper,
    // not the test that called it. It takes index 0, so "Trip" must be the first pack.
    void removeTrip()
    {
        on ([this]
            { presets->removePack (0, true, true); });
        ASSERT_TRUE (presets->getPacks().empty());
    }

    // Returns once the jobs have ended, so callers can look at packs, popups and files right away.
    // It does not judge the outcome, since many tests expect a refusal.
    void import (const juce::File& archive)
    {
        on ([&]
            { presets->importPack (archive); });
        waitForJobs();
    }

    /** Every file and folder of the preset library and the imported samples, once the index
        writes are done. */
    juce::StringArray listing() const
    {
        // Waiting for the index keeps a half-finished write out of the list. The index file itself
        // is left out below because it may be written although no pack came in.
        EXPECT_TRUE (test::waitUntil ([this]
                                      { return presets->getPendingIndexWrites() == 0; }));
        juce::StringArray paths;

        for (const auto& folder : { folders.presetsFolder, importedSamples(), temp.get() })
            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
                if (f.getFileName() != "library.ovx")
                    paths.add (f.getFullPathName());

        // A folder search promises no order, so the lists are sorted before they are compared.
        // They hold paths, not contents: a file overwritten in place would not show here.
        paths.sort (false);
        return paths;
    }

    // A file that cannot be read gives an empty block.
    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    /** Writes entries as an archive of stored entries, as the exporter does. */
    juce::File writeArchive (const juce::String& name, const Entries& entries) const
    {
        // The contents go into files named by number, in a folder of their own. Entry names such
        // as "/tmp/absolute.txt" thus exist just inside the archive and are not used as paths on
        // disk. The parts stay in the temporary folder, so a listing meant for comparison has to
        // be taken after this call.
        const auto parts = temp.getChild ("parts-" + name);
        ovk::ZipWriter zip;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto part = parts.getChildFile (juce::String ((int) i));
            part.getParentDirectory().createDirectory();
            part.replaceWithData (entries[i].second.getData(), entries[i].second.getSize());
            // Level 0 stores the bytes uncompressed, which lets a test find and change them in
            // place.
            zip.addFile (part, 0, entries[i].first);
        }

        const auto archive = temp.getChild (name + ".dwpack");
        // A JUCE file stream appends to a file that already exists, so a name serves for one
        // archive per test.
        juce::FileOutputStream out (archive);
        EXPECT_TRUE (zip.writeToStream (out));
        return archive;
    }

    /** Where the name first (or last) appears in the archive's bytes: its local header, or its
        central directory record. */
    static size_t offsetOf (const juce::MemoryBlock& bytes, const juce::String& name, bool last)
    {
        // A plain scan over the bytes. Without last the first match is kept, with it each further
        // match replaces the one before. Local headers precede the central directory in a zip, so
        // the two ends of the search give the two records. The loop compares i + length with the
        // size, which avoids a wrapped subtraction when the block is shorter than the name.
        const auto* data = static_cast<const char*> (bytes.getData());
        const auto length = (size_t) name.getNumBytesAsUTF8();
        size_t found = std::string::npos;

        for (size_t i = 0; i + length <= bytes.getSize(); ++i)
            if (std::memcmp (data + i, name.toRawUTF8(), length) == 0 && (found == std::string::npos || last))
                found = i;

        EXPECT_NE (found, std::string::npos) << name;
        return found;
    }

    // Keeps the order of the archive. Tests depend on it: they take the last entry as the pack's
    // description.
    static Entries entriesOf (const juce::File& archive)
    {
        Entries entries;

        for (auto& e : test::readZip (bytesOf (archive)))
            entries.emplace_back (e.name, e.content);

        return entries;
    }

    PackRecorder recorder;
    // Set by exportTrip and empty before it.
    juce::File a, b;
};
} // namespace

//==============================================================================
TEST_F (PackImport, ExportedPackComesBackWithItsPresetsSamplesAndImage)
{
    const auto archive = exportTrip();
    // Copied before the removal, since the pack that holds the name is destroyed by it.
    const auto oldImage = presets->getPacks()[0]->image.first;
    removeTrip();
    // Without this an import could look right because of samples left from before.
    ASSERT_FALSE (importedSamples().getChildFile ("Trip").exists());
    // Making and removing the pack may have raised this counter. packsChanges is not reset, so the
    // count of 1 below also says that neither step raised that one.
    recorder.folderChanges = 0;

    import (archive);

    ASSERT_EQ (presets->getPacks().size(), 1u);
    const auto& pack = *presets->getPacks()[0];
    EXPECT_EQ (pack.name, "Trip");
    EXPECT_EQ (pack.author, "Ann");
    EXPECT_EQ (pack.description, "Loops & more");
    EXPECT_EQ (pack.sampleFolder, "Trip");
    // The user preset "UBeat" turns into "ITrip/Beat": the pack's name becomes its folder.
    // "ITrip/Groove" already lay there and keeps its id.
    EXPECT_EQ (pack.presets, (OVPresetManager::IdSet { "ITrip/Beat", "ITrip/Groove" }))
        << "every preset of the pack comes back as an imported one";
    EXPECT_EQ (recorder.packsChanges, 1);
    EXPECT_EQ (recorder.folderChanges, 1) << "with no panel open, the library itself tells of its new folder";
    // A finished import also selects the new pack in the browser.
    EXPECT_EQ (presets->getBrowserFolder(), OVPresetManager::FolderId::pack);
    EXPECT_EQ (presets->getBrowserPack(), 0);

    // The samples are the same bytes, and the presets name them inside the library.
    const auto folder = importedSamples().getChildFile ("Trip");
    EXPECT_EQ (bytesOf (folder.getChildFile ("a.wav")), bytesOf (a));
    EXPECT_EQ (bytesOf (folder.getChildFile ("b.wav")), bytesOf (b));
    const auto beat = OVStateXml::parse (presets->getPresetFile ("ITrip/Beat"));
    ASSERT_NE (beat, nullptr);
    // The path is relative to the root of the sample library, unlike the full path that the
    // exported preset held.
    EXPECT_EQ (beat->getStringAttribute ("s0"), "Imported Samples/Trip/a.wav");
    EXPECT_EQ (beat->getStringAttribute ("s2"), "Imported Samples/Trip/b.wav");
    EXPECT_FALSE (beat->hasAttribute ("s4")) << "a track whose sample the archive lacks stays empty";
    EXPECT_EQ (OVStateXml::parse (presets->getPresetFile ("ITrip/Groove"))->getStringAttribute ("s1"), "Imported Samples/Trip/a.wav");

    // The image is a new file beside the old one, never over it.
    EXPECT_NE (pack.image.first, oldImage);
    EXPECT_TRUE (presets->getImageCacheFolder().getChildFile (oldImage + ".png").existsAsFile());
    EXPECT_EQ (bytesOf (presets->getImageCacheFolder().getChildFile (pack.image.first + ".png")),
               bytesOf (presets->getImageCacheFolder().getChildFile (oldImage + ".png")));
    // The picture went in 400 wide and comes back 200 wide.
    EXPECT_EQ (pack.image.second.getWidth(), 200);

    // The index keeps the pack, and its preset loads its samples.
    ASSERT_TRUE (test::waitUntil ([this]
                                  { return presets->getPendingIndexWrites() == 0; }));
    // Reads the library again from disk. The wait above is needed because a pending write would
    // leave the older index to be read.
    on ([this]
        { presets->loadContent(); });
    ASSERT_EQ (presets->getPacks().size(), 1u);
    EXPECT_EQ (presets->getPacks()[0]->presets.size(), 2u);
    EXPECT_EQ (presets->getPacks()[0]->sampleFolder, "Trip");

    on ([this]
        { presets->loadPreset ("ITrip/Beat", OVPresetManager::LoadingMode::load); });
    // Samples load in the background, so the track is polled. Track 2 is the one that plays b.wav.
    auto& track = manager.sequencer.getTrack (2).getAudioFile();
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return track.isLoaded() && track.getCurrentFile().file == folder.getChildFile ("b.wav"); }));
    EXPECT_EQ (popups (OVPopupType::packImportError), 0);
}

TEST_F (PackImport, FilesNamedFromTheHomeFolderComeBackIntoTheirFolders)
{
    // Outside Windows, JUCE reads a path that begins with a tilde as one from the home folder,
    // even when it is passed to getChildFile. Both the sample and the preset carry such a name, so
    // a plain join of folder and name would lead out of the pack's folders.
    const auto kick = writeSample ("~kick.wav", 3000, 440.0);
    writePreset ("U~beat", { { 0, kick.getFullPathName() } });
    const auto archive = temp.getChild ("tilde." + OVConstants::packFormatName);

    on ([&]
        {
            auto pack = std::make_unique<Pack>();
            pack->name = "Tilde";
            pack->sampleFolder = "Tilde";
            pack->presets = { "U~beat" };
            ASSERT_TRUE (presets->addPack (std::move (pack)));
            presets->exportPack (0, archive, nullptr); });
    waitForJobs();
    on ([this]
        { presets->removePack (0, true, true); });
    import (archive);

    const auto folder = importedSamples().getChildFile ("Tilde");
    // The fixture clears just the "Trip" folders. The guard also runs when an assertion below ends
    // the test early.
    const juce::ScopeGuard removeFolder { [&]
                                          { folder.deleteRecursively(); } };
    EXPECT_EQ (popups (OVPopupType::packImportError), 0);
    ASSERT_EQ (presets->getPacks().size(), 1u);
    EXPECT_EQ (presets->getPacks()[0]->presets, (OVPresetManager::IdSet { "ITilde/~beat" }));
    EXPECT_EQ (presets->getPresetFile ("ITilde/~beat").getParentDirectory(), folders.presetsFolder.getChildFile ("Imported/Tilde"));

    const auto preset = OVStateXml::parse (presets->getPresetFile ("ITilde/~beat"));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getStringAttribute ("s0"), "Imported Samples/Tilde/~kick.wav");
    // Found through OVChildPath::childOf, because getChildFile could resolve this name from the
    // home folder.
    EXPECT_EQ (bytesOf (OVChildPath::childOf (folder, "~kick.wav")), bytesOf (kick));

    on ([this]
        { presets->loadPreset ("ITilde/~beat", OVPresetManager::LoadingMode::load); });
    auto& track = manager.sequencer.getTrack (0).getAudioFile();
    // Compares the parent folder, which shows that the loaded file is the imported copy and not
    // the original.
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return track.isLoaded() && track.getCurrentFile().file.getParentDirectory() == folder; }));
}

TEST_F (PackImport, LeftoverSampleFolderIsNeverWrittenOver)
{
    const auto archive = exportTrip();
    removeTrip();

    // A removal that kept the samples.
    const auto kept = importedSamples().getChildFile ("Trip/a.wav");
    // Has the name that the import would give its own first sample, with a text that tells the two
    // apart.
    ASSERT_TRUE (kept.getParentDirectory().createDirectory() && kept.replaceWithText ("kept"));

    import (archive);

    ASSERT_EQ (presets->getPacks().size(), 1u);
    const auto& pack = *presets->getPacks()[0];
    // The taken folder name gets a number. The pack's presets stay under "Trip", since just the
    // samples had a clash, and the paths inside them follow the new folder.
    EXPECT_EQ (pack.sampleFolder, "Trip (2)");
    EXPECT_EQ (kept.loadFileAsString(), "kept");
    EXPECT_EQ (OVStateXml::parse (presets->getPresetFile ("ITrip/Beat"))->getStringAttribute ("s0"), "Imported Samples/Trip (2)/a.wav");
}

TEST_F (PackImport, PresetFolderOfAnotherPackIsNeverShared)
{
    const auto archive = exportTrip();
    // Has the path that the archive's first preset would be unpacked to.
    const auto stray = presets->getImportedFolder().getChildFile ("Trip/Beat.ovp");

    // What removing the new pack would delete: a folder left on disk, or the folder of the
    // presets that a renamed pack imported under the old name.
    const std::vector<std::pair<const char*, std::function<void()>>> cases {
        { "a leftover folder", [&]
          {
              removeTrip();
              ASSERT_TRUE (stray.getParentDirectory().createDirectory() && stray.replaceWithText ("stray"));
          } },
        { "a pack's imported presets, their folder gone", [&]
          {
              EXPECT_EQ (stray.loadFileAsString(), "stray");
              ASSERT_TRUE (stray.getParentDirectory().deleteRecursively());
              on ([this]
                  {
                      auto pack = std::make_unique<Pack>();
                      pack->name = "Other";
                      pack->presets = { "ITrip/Beat" };
                      ASSERT_TRUE (presets->addPack (std::move (pack))); });
          } },
    };

    for (const auto& [name, prepare] : cases)
    {
        SCOPED_TRACE (name);
        prepare();
        closePopups();
        // Taken after the preparation, which itself changes files and packs.
        const auto before = listing();
        const auto packs = presets->getPacks().size();

        import (archive);

        EXPECT_EQ (popups (OVPopupType::packNameExists, "Trip"), 1);
        EXPECT_EQ (presets->getPacks().size(), packs);
        EXPECT_EQ (listing(), before);
    }
}

TEST_F (PackImport, RenamedPackKeepsItsPresetsWhenItsArchiveComesBack)
{
    const auto archive = exportTrip();
    removeTrip();
    import (archive);
    ASSERT_EQ (presets->getPacks().size(), 1u);
    // A copy, because the pack it comes from is removed before the last comparison.
    const auto imported = presets->getPacks()[0]->presets;
    ASSERT_FALSE (imported.empty());

    on ([this]
        {
            // renamePack takes no index and works on the pack selected in the browser.
            presets->setBrowserFolder (OVPresetManager::FolderId::pack, 0);
            ASSERT_TRUE (presets->renamePack ("Trip old")); });
    closePopups();

    // The renamed pack's presets still lie in the folder of the old name.
    import (archive);
    EXPECT_EQ (popups (OVPopupType::packNameExists, "Trip"), 1);
    ASSERT_EQ (presets->getPacks().size(), 1u);

    for (const auto& id : imported)
    {
        EXPECT_TRUE (presets->getPresetFile (id).existsAsFile()) << id;
        // Index 0 is the renamed pack, which still owns the presets although their ids begin with
        // its old name.
        EXPECT_EQ (presets->getPackIndexOfPreset (id), 0) << id;
    }

    // A new pack of the old name neither takes them nor, removed, deletes them.
    on ([&]
        {
            auto pack = std::make_unique<Pack>();
            pack->name = "Trip";
            ASSERT_TRUE (presets->addPack (std::move (pack)));
            EXPECT_EQ (presets->getPackIndexOfPreset (*imported.begin()), 0);
            // The new pack is the second one, index 1. It is removed with the same flags that
            // delete presets and samples elsewhere, so a claim based on the folder's name would
            // cost the first pack its files.
            presets->removePack (1, true, true); });
    ASSERT_EQ (presets->getPacks().size(), 1u);

    for (const auto& id : imported)
        EXPECT_TRUE (presets->getPresetFile (id).existsAsFile()) << id;

    // Once the renamed pack goes with its presets, the archive imports again.
    on ([this]
        { presets->removePack (0, true, true); });
    closePopups();
    import (archive);
    ASSERT_EQ (presets->getPacks().size(), 1u);
    // With the owner and its files gone the old name is free again, and the ids come out the same
    // as the first time.
    EXPECT_EQ (presets->getPacks()[0]->presets, imported);
    EXPECT_EQ (popups (OVPopupType::packNameExists), 0);
}

TEST_F (PackImport, ImportsStartedTogetherNeverShareAFolderOrFile)
{
    const auto archive = exportTrip();
    removeTrip();

    // How the jobs interleave differs from run to run, so the race is tried several times.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        closePopups();

        on ([&]
            {
                // The four calls are made without leaving the message thread, so the first import
                // cannot be completed there before the last one has started.
                for (int i = 0; i < 4; ++i)
                    presets->importPack (archive); });
        waitForJobs();

        ASSERT_EQ (presets->getPacks().size(), 1u);
        // One import wins and the other three are refused for the name. They count as a clash, not
        // as damaged archives.
        EXPECT_EQ (popups (OVPopupType::packNameExists, "Trip"), 3);
        EXPECT_EQ (popups (OVPopupType::packImportError), 0);

        // The pack that came in has every file it names, whole.
        const auto& pack = *presets->getPacks()[0];
        EXPECT_EQ (pack.presets, (OVPresetManager::IdSet { "ITrip/Beat", "ITrip/Groove" }));
        EXPECT_EQ (pack.sampleFolder, "Trip");

        for (const auto& id : pack.presets)
            EXPECT_NE (OVStateXml::parse (presets->getPresetFile (id)), nullptr) << id;

        const auto samples = importedSamples().getChildFile ("Trip");
        EXPECT_EQ (bytesOf (samples.getChildFile ("a.wav")), bytesOf (a));
        EXPECT_EQ (bytesOf (samples.getChildFile ("b.wav")), bytesOf (b));
        // Exactly the two samples, and below exactly the two presets: a refused import leaves no
        // partial or temporary file among them.
        EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
        EXPECT_EQ (presets->getImportedFolder().getChildFile ("Trip").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
        EXPECT_FALSE (importedSamples().getChildFile ("Trip (2)").exists()) << "the refused imports leave no folder";

        // Gives the next round an empty library, which also tests that the name can be used again.
        removeTrip();
    }
}

TEST_F (PackImport, AuthorAndDescriptionAreClippedToWhatTheirEditorsHold)
{
    const auto good = exportTrip();
    removeTrip();
    auto entries = entriesOf (good);
    // The description is the archive's last entry. This is a reference, so the assignment below
    // changes the list that is written out.
    auto& description = entries.back().second;
    const auto text = description.toString()
                          .replace ("author=\"Ann\"", "author=\"" + juce::String::repeatedString ("a", 40) + "\"")
                          .replace ("description=\"Loops &amp; more\"", "description=\"" + juce::String::repeatedString ("d", 200) + "\"");
    // The replacements match the exporter's spelling, with the ampersand escaped. If neither text
    // were found, the archive would go in unchanged and the test would prove nothing.
    ASSERT_NE (text, description.toString());
    description = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());

    import (writeArchive ("long", entries));

    ASSERT_EQ (presets->getPacks().size(), 1u);
    // Forty and two hundred characters go in; the import cuts them to the limits in Pack and does
    // not refuse the archive.
    EXPECT_EQ (presets->getPacks()[0]->author, juce::String::repeatedString ("a", Pack::maxAuthorLength));
    EXPECT_EQ (presets->getPacks()[0]->description, juce::String::repeatedString ("d", Pack::maxDescriptionLength));
}

TEST_F (PackImport, TakenPackNameIsReportedAndImportsNothing)
{
    const auto archive = exportTrip();
    // exportTrip leaves its pack in place, and that pack is what the import collides with.
    const auto before = listing();

    import (archive);

    EXPECT_EQ (popups (OVPopupType::packNameExists, "Trip"), 1);
    EXPECT_EQ (presets->getPacks().size(), 1u);
    EXPECT_EQ (recorder.packsChanges, 0);
    EXPECT_EQ (listing(), before);
}

TEST_F (PackImport, NameTakenWhileUnpackingRemovesWhatWasUnpacked)
{
    const auto archive = exportTrip();
    removeTrip();
    const auto before = listing();

    // The pack "Trip" appears between the start and the end of the job.
    on ([&]
        {
            // Both steps share one call on the message thread. The name is still free when the
            // import starts, and taken before the import can be completed on that thread.
            presets->importPack (archive);
            auto pack = std::make_unique<Pack>();
            pack->name = "Trip";
            presets->addPack (std::move (pack)); });
    waitForJobs();

    EXPECT_EQ (popups (OVPopupType::packNameExists, "Trip"), 1);
    EXPECT_EQ (presets->getPacks().size(), 1u);
    // The pack that took the name stays empty: the import's presets are not added to it.
    EXPECT_TRUE (presets->getPacks()[0]->presets.empty());
    EXPECT_EQ (listing(), before);
}

TEST_F (PackImport, DamagedOrForeignArchivesAreReportedAndLeaveNothing)
{
    const auto good = exportTrip();
    removeTrip();
    const auto entries = entriesOf (good);
    // One description, two presets, two samples and the image. The sample shared by both presets
    // is stored once and the missing one has no entry. The cases below name entries by number and
    // depend on this.
    ASSERT_EQ (entries.size(), 6u);

    const auto without = [&] (const juce::String& name)
    {
        auto result = entries;
        result.erase (std::remove_if (result.begin(), result.end(), [&] (const auto& e)
                                      { return e.first == name; }),
                      result.end());
        return result;
    };

    const auto with = [&] (const juce::String& name, const juce::String& content)
    {
        auto result = entries;
        // Goes in at the second place, so the description stays last.
        result.insert (result.begin() + 1, { name, juce::MemoryBlock (content.toRawUTF8(), content.getNumBytesAsUTF8()) });
        return result;
    };

    // A name that matches no entry leaves the list as it was, so the name must be spelled as in
    // the archive.
    const auto replaced = [&] (const juce::String& name, const juce::String& content)
    {
        auto result = entries;
        for (auto& e : result)
            if (e.first == name)
                e.second = juce::MemoryBlock (content.toRawUTF8(), content.getNumBytesAsUTF8());
        return result;
    };

    const auto description = juce::String::fromUTF8 ((const char*) entries.back().second.getData(), (int) entries.back().second.getSize());

    // Bytes of the good archive with one stored byte changed or a declared size raised.
    const auto patched = [&] (const juce::String& name, const std::function<void (juce::MemoryBlock&)>& patch)
    {
        // Begins with the good archive. The patch may change single bytes or put another archive
        // in their place, as the backslash case does.
        auto bytes = bytesOf (good);
        patch (bytes);
        const auto file = temp.getChild (name + "-patched.dwpack");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };

    // The image's entry holding a PNG whose header declares 10^12 pixels over a few bytes.
    auto craftedImage = entries;
    for (auto& e : craftedImage)
        if (e.first.endsWith (".png"))
            e.second = test::makeImageFileDeclaring (test::ImageFormat::png, 1000000, 1000000);

    // The good entries and more than the limit of small ones, all from one file.
    const auto crowded = temp.getChild ("crowded.dwpack");
    {
        const auto part = temp.getChild ("part");
        ASSERT_TRUE (part.replaceWithText ("x"));
        ovk::ZipWriter zip;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto file = temp.getChild ("crowded-" + juce::String ((int) i));
            ASSERT_TRUE (file.replaceWithData (entries[i].second.getData(), entries[i].second.getSize()));
            zip.addFile (file, 0, entries[i].first);
        }

        // The count includes the entries already added, and the limit itself is included. With 6
        // entries there, maxEntries - 5 more follow, which makes maxEntries + 1: one too many.
        for (auto i = (int) entries.size(); i <= OVPackImporter::maxEntries; ++i)
            zip.addFile (part, 0, "_extra/" + juce::String (i));

        // The block ends the stream's life, so the archive is complete on disk before it is
        // imported.
        juce::FileOutputStream out (crowded);
        ASSERT_TRUE (zip.writeToStream (out));
    }

    const auto truncated = temp.getChild ("truncated.dwpack");
    // A zip keeps its central directory at the end, so half the bytes have lost it.
    truncated.replaceWithData (bytesOf (good).getData(), bytesOf (good).getSize() / 2);
    const auto text = temp.getChild ("text.dwpack");
    text.replaceWithText ("not an archive");

    // Each case alters one thing in an otherwise good archive, or gives a file that is none. The
    // sample index 7 is out of range because the pack has just samples 0 and 1. For the changed
    // sample, the name "_samples/s0" is 11 bytes long, so 200 bytes further on lies stored audio;
    // the flipped bits no longer fit the checksum while the sizes still do.
    std::vector<std::pair<juce::String, juce::File>> cases {
        { "no archive at all", temp.getChild ("missing.dwpack") },
        { "truncated", truncated },
        { "not a zip", text },
        { "entry escaping with ../", writeArchive ("escape", with ("_samples/../../escape.txt", "x")) },
        { "absolute entry name", writeArchive ("absolute", with ("/tmp/absolute.txt", "x")) },
        { "backslash entry name", patched ("backslash", [&] (juce::MemoryBlock& bytes)
                                           {
                                               // The writer turns backslashes into slashes, so they go in afterwards.
                                               bytes = bytesOf (writeArchive ("backslash", with ("_samples/s9", "x")));
                                               // "_samples" has 8 characters, so offset 8 is the
                                               // slash. It is changed in the local header and in
                                               // the central directory, so that both records agree
                                               // on the name.
                                               bytes[offsetOf (bytes, "_samples/s9", false) + 8] = '\\';
                                               bytes[offsetOf (bytes, "_samples/s9", true) + 8] = '\\'; }) },
        { "empty path part", writeArchive ("doubled", with ("_samples//s9", "x")) },
        { "drive entry name", writeArchive ("drive", with ("C:/escape.txt", "x")) },
        { "no description", writeArchive ("nodescription", without ("pack.ovx")) },
        { "a described preset missing", writeArchive ("nopreset", without ("_presets/p1.ovp")) },
        { "a described sample missing", writeArchive ("nosample", without ("_samples/s1")) },
        { "a foreign description", writeArchive ("foreign", replaced ("pack.ovx", "<Other name=\"Trip\"><Presets/><Samples/></Other>")) },
        { "a pack name leaving its folder", writeArchive ("badname", replaced ("pack.ovx", description.replace ("name=\"Trip\"", "name=\"..\""))) },
        { "a sample index out of range", writeArchive ("badindex", replaced ("pack.ovx", description.replace ("s0=\"0\"", "s0=\"7\""))) },
        { "a preset that is no preset", writeArchive ("nopresetxml", replaced ("_presets/p1.ovp", "<Other/>")) },
        { "an image declaring a huge size", writeArchive ("hugeimage", craftedImage) },
        { "more entries than the limit", crowded },
        { "a sample whose bytes changed", patched ("crc", [] (juce::MemoryBlock& bytes)
                                                   { bytes[offsetOf (bytes, "_samples/s0", false) + 11 + 200] ^= 0x55; }) },
        { "a declared size beyond the limit", patched ("huge", [] (juce::MemoryBlock& bytes)
                                                       {
                                                           // The uncompressed size in the sample's central directory record.
                                                           const auto record = offsetOf (bytes, "_samples/s0", true) - 46;
                                                           // A central directory record has 46 fixed bytes
                                                           // before the name, with the uncompressed size in the
                                                           // four bytes from offset 24. Filled with 0xfe they
                                                           // declare 4278124286 bytes. The value 0xffffffff
                                                           // would not do, since zip uses it to point to a
                                                           // 64-bit size.
                                                           for (size_t i = 0; i < 4; ++i)
                                                               bytes[record + 24 + i] = (char) 0xfe; }) },
    };

    const auto presetEntry = std::find_if (entries.begin(), entries.end(), [] (const auto& e)
                                           { return e.first.startsWith ("_presets/"); });
    // Checked before the iterator is used in the next line.
    ASSERT_NE (presetEntry, entries.end());
    const auto preset = juce::String::fromUTF8 ((const char*) presetEntry->second.getData(), (int) presetEntry->second.getSize());
    int n = 0;

    for (const auto& crafted : test::craftedDocumentTypes (temp.get()))
    {
        // Keeps the archive names apart, such as dtd1 and presetdtd1.
        ++n;
        cases.emplace_back ("a description with " + juce::String (crafted.what), writeArchive ("dtd" + juce::String (n), replaced ("pack.ovx", test::withDocumentType (description, crafted.declaration))));
        // The same declaration is tried in a preset as well as in the description, since the
        // import parses both.
        cases.emplace_back ("a preset with " + juce::String (crafted.what), writeArchive ("presetdtd" + juce::String (n), replaced (presetEntry->first, test::withDocumentType (preset, crafted.declaration))));
    }

    // The listing covers the temporary folder, so it is taken once the crafted archives and their
    // parts are written.
    const auto before = listing();

    for (const auto& [name, archive] : cases)
    {
        closePopups();
        const auto now = listing();
        import (archive);

        EXPECT_EQ (popups (OVPopupType::packImportError), 1) << name;
        EXPECT_TRUE (presets->getPacks().empty()) << name;
        EXPECT_EQ (listing(), now) << name;

        // Should a case bring in a pack after all, it is removed so that the following cases are
        // still judged from an empty library.
        if (! presets->getPacks().empty())
            on ([this]
                { presets->removePack (0, true, true); });
    }

    // From the root of the archive, "_samples/../../escape.txt" leads one folder up. The listings
    // do not reach beyond the temporary folder, so its parent is checked here.
    EXPECT_FALSE (temp.get().getParentDirectory().getChildFile ("escape.txt").exists());
    EXPECT_EQ (recorder.packsChanges, 0);

    // The good archive still imports after all of them.
    import (good);
    // Shows that the refusals above come from the damage and not from an importer that refuses
    // everything or was left blocked by an earlier case.
    EXPECT_EQ (presets->getPacks().size(), 1u);
    EXPECT_GT (listing().size(), before.size());
}
