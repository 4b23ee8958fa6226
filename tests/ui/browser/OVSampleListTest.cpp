/*
 * Exercises the sample list of a library panel: which files it shows and in what order, and what
 * clicks, double-clicks, the delete key and drags do to samples and tracks. SetUp fills a
 * temporary folder with tones and points the sample browser at it, so each test starts from the
 * same 240 rows. Tests then change the folder or the search text through the manager and the list,
 * aim the mouse with row(), and read the result back through names(), trackFile() or the sample
 * manager. Loading into a track happens in the background, so those checks wait.
 */
#include "support/LibraryPanelFixture.h"

namespace
{
using Folder = OVSampleManager::FolderId;

class SampleListTest : public test::LibraryPanelFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, since the steps below already use the folder, the panel and the
        // managers.
        LibraryPanelFixture::SetUp();

        // A custom folder of a few hundred tones, and one sub-folder that it does not list.
        for (int i = 1; i <= 240; ++i)
            writeTone (folder.getChild ("Loop " + juce::String (i) + ".wav"), 100.0 + i);

        writeTone (folder.getChild ("Deeper/Loop 999.wav"));
        ASSERT_TRUE (folder.getChild ("notes.txt").replaceWithText ("not audio"));

        test::runOnMessageThread ([&]
                                  { panel->showBrowser (true, false); });
        showFolder (Folder::directory, folder.get());
    }

    OVSampleList& list() const { return panel->getSampleList(); }

    // The directory matters for Folder::directory only; the other folders are shown with an empty
    // one.
    void showFolder (Folder id, const juce::File& directory = {})
    {
        test::runOnMessageThread ([&]
                                  { samples().setBrowserFolder (id, ovk::File (directory)); });
    }

    // Names come in list order and without their extension, so comparisons check the sorting too.
    juce::StringArray names() const
    {
        juce::StringArray result;
        test::runOnMessageThread ([&]
                                  {
            for (const auto& f : list().getFiles())
                result.add (f.getFileNameWithoutExtension()); });
        return result;
    }

    // Rows are 7 percent of the list's height in whole pixels: a height of 500 gives 35. This and
    // row() repeat the list's layout, so a change there has to be made here as well.
    int rowHeight() const { return list().getHeight() * 7 / 100; }

    /** A point on a row's name, or on its locate (1) or love (2) button from the right. */
    juce::Point<float> row (int index, int button = -1) const
    {
        // In a list 300 wide and 500 high, rows are 35 high, the usable width is 300 - 6 = 294 and
        // a button is 28 wide. The locate button's centre is then at x 294 - 28 + 14 = 280 and the
        // love button's at 252; row 1 is hit at y 35 + 17 = 52.
        const auto r = rowHeight();
        const auto usable = list().getWidth() - list().getWidth() * 2 / 100;
        const auto side = (int) (0.8f * (float) r);
        const auto x = button < 0 ? (float) r * 2.0f : (float) (usable - side * button + side / 2);
        return { x, (float) (index * r + r / 2) };
    }
};
} // namespace

TEST_F (SampleListTest, ListsAudioFilesInNaturalOrderFilteredByTheSearchText)
{
    const auto all = names();
    ASSERT_EQ (all.size(), 240) << "audio files of the folder itself only";
    EXPECT_EQ (all[0], "Loop 1");
    EXPECT_EQ (all[1], "Loop 2");
    // Plain text order would put "Loop 10" straight after "Loop 1"; natural order compares the
    // numbers and places it tenth.
    EXPECT_EQ (all[9], "Loop 10");

    struct Case
    {
        const char* text;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { "loop 23", { "Loop 23", "Loop 230", "Loop 231", "Loop 232", "Loop 233", "Loop 234", "Loop 235", "Loop 236", "Loop 237", "Loop 238", "Loop 239" } },
        { "OOP 24", { "Loop 24", "Loop 240" } },
        { "wav", {} }, // the extension is not part of the name
        { "", {} },
    };

    for (const auto& c : cases)
    {
        test::runOnMessageThread ([&]
                                  { list().setSearchText (c.text); });

        // An empty text lifts the filter, so the count is checked and the empty expected list of
        // that case is not used.
        if (juce::String (c.text).isEmpty())
            EXPECT_EQ (names().size(), 240);
        else
            EXPECT_EQ (names(), c.expected) << c.text;
    }

    // The factory folder is searched through its sub-folders, in natural order of the paths.
    const auto factory = getDataFolders().factorySamplesFolder.getChildFile ("Zqx Kit");
    writeTone (factory.getChildFile ("Zqx Hit 10.wav"));
    writeTone (factory.getChildFile ("Zqx Hit 2.wav"));
    writeTone (factory.getChildFile ("Inner/zqx hit 1.wav"));
    // The text is set before the folder changes, so this also checks that the filter carries over.
    // It keeps other factory samples out of the result as well.
    test::runOnMessageThread ([&]
                              { list().setSearchText ("ZQX"); });
    showFolder (Folder::factory);
    // The sub-folder "Inner" sorts before the files beside it, and 2 comes before 10.
    EXPECT_EQ (names(), (juce::StringArray { "zqx hit 1", "Zqx Hit 2", "Zqx Hit 10" }));
    factory.deleteRecursively();
}

TEST_F (SampleListTest, RowGesturesLoveLoadAndRemove)
{
    const auto second = folder.getChild ("Loop 2.wav");
    const auto third = folder.getChild ("Loop 3.wav");

    // The love buttons fire on mouse-up.
    clickThroughHandlers (list(), row (1, 2));
    clickThroughHandlers (list(), row (2, 2));
    EXPECT_TRUE (samples().isFavorite (ovk::File (second)));
    EXPECT_TRUE (samples().isFavorite (ovk::File (third)));

    // With ALL a double-click loads nothing; with one track it loads into that one.
    input->doubleClick (list(), row (1));
    EXPECT_EQ (trackFile (2), juce::File());
    // Active track 3 is the track at index 2 for trackFile, the same one that was found empty
    // above.
    test::runOnMessageThread ([&]
                              { manager().setActiveTrack (3); });
    input->doubleClick (list(), row (2));
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return trackFile (2) == third; }));

    showFolder (Folder::favorites);
    EXPECT_EQ (names(), (juce::StringArray { "Loop 2", "Loop 3" }));
    // Row 0 is now "Loop 2", as the list holds the two favorites only.
    clickThroughHandlers (list(), row (0, 2));
    EXPECT_EQ (names(), juce::StringArray { "Loop 3" }) << "unloving in Favorites drops the row";

    // Delete removes the one selected user sample, in the folder that allows it only.
    test::runOnMessageThread ([&]
                              {
        samples().addToUserSamples (ovk::File (second));
        samples().addToUserSamples (ovk::File (third)); });
    // The click selects the row, which the delete key needs. Both samples are user samples by now,
    // so only the folder being shown keeps the key from removing one.
    input->click (list(), row (0));
    input->key (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_TRUE (samples().isFavorite (ovk::File (third))) << "Favorites removes nothing";

    showFolder (Folder::user);
    EXPECT_EQ (names(), (juce::StringArray { "Loop 2", "Loop 3" }));
    input->click (list(), row (1));
    input->key (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (names(), juce::StringArray { "Loop 2" });
    EXPECT_TRUE (third.existsAsFile()) << "a user sample leaves the list, not the disk";
    // The list's delete key must not reach the presets either; none exist in this test.
    EXPECT_EQ (presets().getUserPresets().size(), 0u);
}

TEST_F (SampleListTest, ARowDraggedOntoALaneLoadsIntoItsTrack)
{
    auto& lane = panel->getLane (4);
    const auto target = lane.getLocalBounds().getCentre().toFloat();
    // Row 5 is "Loop 6", the file expected in the lane's track at the end.
    const auto start = row (5);

    // Past a tenth of the list's width the press becomes a drag of the row.
    input->press (list(), start);
    input->dragTo (list(), start.translated ((float) list().getWidth() * 0.2f, 0.0f));
    // The press began in the list, so the lane's centre is converted into the list's coordinates
    // for the rest of the gesture.
    const auto onLane = list().getLocalPoint (&lane, target);
    input->dragTo (list(), onLane.translated (-3.0f, 0.0f));
    input->dragTo (list(), onLane);
    EXPECT_TRUE (lane.isDropHighlighted());
    input->release (list(), onLane);

    ASSERT_TRUE (test::waitUntil ([&]
                                  { return trackFile (4) == folder.getChild ("Loop 6.wav"); }));
    EXPECT_FALSE (lane.isDropHighlighted());
}

TEST_F (SampleListTest, ListsAudioFilesWhateverTheLetterCaseOfTheirExtension)
{
    // The custom folder, and the imported samples' folder through its sub-folders.
    const auto imported = samples().getImportedSamplesFolder().getChildFile ("Case Pack");
    // The second place lies two folders below the imported samples' root, so its files are found
    // only if sub-folders are searched.
    const std::pair<Folder, juce::File> places[] = { { Folder::directory, folder.get() }, { Folder::imported, imported.getChildFile ("Inner") } };

    for (const auto& [id, place] : places)
    {
        for (const auto* name : { "Pad.WAV", "Hit.Wav", "Notes.TXT" })
            writeTone (place.getChildFile (name));

        // Only the custom folder needs a path; the imported one is listed from its own root.
        showFolder (id, id == Folder::directory ? place : juce::File());
        test::runOnMessageThread ([&]
                                  { list().setSearchText ("a"); });
        EXPECT_TRUE (names().contains ("Pad")) << place.getFullPathName();
        EXPECT_FALSE (names().contains ("Notes"));
        // "Hit.Wav" mixes upper and lower case in its extension and is the only name here that
        // contains the text.
        test::runOnMessageThread ([&]
                                  { list().setSearchText ("hit"); });
        EXPECT_EQ (names(), juce::StringArray { "Hit" });
    }

    imported.deleteRecursively();
}
