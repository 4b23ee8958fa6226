/*
 * Drives the sample library's folder tree with simulated clicks and with direct calls to the
 * sample manager, then compares rows, selection, popups and folders on disk. The fixture makes two
 * custom folders, registers them and reloads the panel; its helpers find rows by name, click them
 * and copy results out of the message thread. Control runs both ways: a click on a row sets the
 * manager's browser folder, and a change in the manager moves the selection or rebuilds the rows.
 * A rebuild replaces the row objects, so a row reference has to be fetched again after one.
 */
#include "OVDataFolders.h"
#include "OVIcons.h"

#include "support/ComponentImage.h"
#include "support/LibraryPanelFixture.h"

namespace
{
using Folder = OVSampleManager::FolderId;
using Item = OVLibraryPanel::BrowserSampleItem;

// Names used here without a declaration, such as panel, input, folder and closePopups, come from
// the base fixture. Most helpers enter the message thread by themselves, so a test body can call
// them from its own thread.
class SampleTreeTest : public test::LibraryPanelFixture
{
protected:
    // Leaves the library with exactly two custom folders, Drums and then Vocals, whatever the
    // manager held before. Tests count on both the number and the order.
    void SetUp() override
    {
        // Has to come first, because the folder and the panel used below are set up by the base
        // class.
        LibraryPanelFixture::SetUp();

        // "Drums" holds sub-folders whose names sort differently by text and by number.
        for (const auto* sub : { "Snare", "Kick 10", "kick 1", "Kick 2/Deep" })
            ASSERT_TRUE (drums().getChildFile (sub).createDirectory());

        // Vocals gets a sound file but no sub-folder, which makes it the example of a custom
        // folder without an arrow.
        ASSERT_TRUE (vocals().createDirectory());
        writeTone (vocals().getChildFile ("Vox.wav"));

        test::runOnMessageThread ([&]
                                  {
            // The loop walks a copy, since each removal changes the manager's own list.
            for (const auto& d : std::vector<ovk::File> (samples().getDirectories()))
                samples().removeDirectory (d);

            // The order of these two calls is the order of the rows the tests expect.
            samples().addDirectory (ovk::File (drums()));
            samples().addDirectory (ovk::File (vocals())); });
        reload();
    }

    /** Re-reads the library as the editor does when it opens the overlay, once the index on
        disk holds every change. */
    void reload() const
    {
        // The wait happens on the test's thread before the reload, as a job still running could
        // change the index while it is read. ASSERT returns only from the function it stands in,
        // so a failed wait skips the reload but lets the calling test go on.
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return manager().pool.getNumJobs() == 0; }));
        test::runOnMessageThread ([&]
                                  { panel->reloadLibrary (true); });
        settle();
    }

    juce::File drums() const { return folder.getChild ("Drums"); }
    juce::File vocals() const { return folder.getChild ("Vocals"); }

    juce::TreeView& tree() const { return panel->getSamplesTree(); }
    // Needs a loaded tree whose root is a BrowserSampleItem, because the result of the cast is
    // dereferenced directly.
    Item& root() const { return *dynamic_cast<Item*> (tree().getRootItem()); }

    /** Lets the concertina's animation and the tree's deferred layout finish. */
    void settle() const
    {
        waitForExpandedTree (true);
        test::drainMessageQueue();
    }

    // The index must be below getNumSubItems(). JUCE answers null past the end, and the result is
    // dereferenced here.
    static Item& child (const juce::TreeViewItem& parent, int index) { return *dynamic_cast<Item*> (parent.getSubItem (index)); }

    // Looks through the top-level rows only and returns the first whose name matches exactly, case
    // included. A miss records a failure and returns the root, so the caller still holds a valid
    // reference and the test goes on. The reference is good until the next rebuild. Some callers
    // are already on the message thread, so the hop inside must also work from there.
    Item& row (const juce::String& name) const
    {
        Item* found = nullptr;
        test::runOnMessageThread ([&]
                                  {
            for (int i = 0; i < root().getNumSubItems() && found == nullptr; ++i)
                if (child (root(), i).name == name)
                    found = &child (root(), i); });

        if (found != nullptr)
            return *found;

        ADD_FAILURE() << "no row " << name;
        return root();
    }

    // Returns copies in row order, so a list read before a rebuild can be compared with one read
    // after it.
    static juce::StringArray names (const juce::TreeViewItem& parent)
    {
        juce::StringArray result;
        test::runOnMessageThread ([&]
                                  {
            for (int i = 0; i < parent.getNumSubItems(); ++i)
                result.add (child (parent, i).name); });
        return result;
    }

    juce::StringArray topRows() const { return names (root()); }

    /** The custom folders' rows, which sit just above "Add Custom Folder +". */
    juce::StringArray customRows() const
    {
        auto rows = topRows();
        EXPECT_EQ (rows[rows.size() - 1], "Add Custom Folder +");
        // With the rows All, User Samples, Favorites, Imported Samples, Drums, Vocals and the add
        // row, indexOf gives 3, so the first four go and the custom folders stay. If "Imported
        // Samples" were missing, indexOf would give -1 and nothing would be cut, which the
        // comparing test would then show.
        rows.removeRange (0, rows.indexOf ("Imported Samples") + 1);
        rows.removeString ("Add Custom Folder +");
        return rows;
    }

    /** Clicks a row in its left strip (the indent and arrow column) or on its text. */
    void clickRow (const Item& item, bool leftStrip)
    {
        juce::Point<float> at;
        test::runOnMessageThread ([&]
                                  {
            // The item's area spans its open sub-items too.
            const auto area = item.getItemPosition (true);
            // Passing true gives a position relative to the visible tree, so scrolling is already
            // taken off. Three pixels in from the item's left edge hits the strip; a quarter of
            // the tree's width lands on the text.
            const auto x = leftStrip ? area.getX() + 3 : area.getX() + tree().getWidth() / 4;
            // The height comes from the row and not from its area. With rows 20 high and three
            // open sub-rows the area is 80 high, and its middle would fall on a sub-row.
            at = { (float) x, (float) (area.getY() + item.getItemHeight() / 2) }; });
        input->click (tree(), at);
        test::drainMessageQueue();
    }

    // Gives null when nothing is selected. Tests compare the pointer with that of row(), so the
    // selection must be the very same object, not merely a row of the same name.
    const Item* selectedRow() const
    {
        const Item* selected = nullptr;
        test::runOnMessageThread ([&]
                                  {
            EXPECT_LE (tree().getNumSelectedItems(), 1);
            selected = dynamic_cast<const Item*> (tree().getSelectedItem (0)); });
        return selected;
    }

    // Returns null in three cases: the tree has no component for the row, that component has no
    // child, or its first child is of another type. Asking for plain juce::Component therefore
    // checks that a row has no component of its own at all.
    template <typename Type>
    Type* rowComponent (const Item& item) const
    {
        Type* found = nullptr;
        test::runOnMessageThread ([&]
                                  {
            if (auto* itemComponent = tree().getItemComponent (&item); itemComponent != nullptr && itemComponent->getNumChildComponents() > 0)
                found = dynamic_cast<Type*> (itemComponent->getChildComponent (0)); });
        return found;
    }

    // The newest popup is the last in the list. With none open, the assertion leaves only the
    // lambda, and the caller gets the value-initialised type together with the failure.
    OVPopupType lastPopupType() const
    {
        auto type = OVPopupType {};
        test::runOnMessageThread ([&]
                                  {
            const auto& popups = manager().popupController->getPopups();
            ASSERT_FALSE (popups.empty());
            type = popups.back()->getType(); });
        return type;
    }

    // Copies plain files out in the manager's order, so a test can hold the result while the
    // manager's list changes.
    std::vector<juce::File> directories() const
    {
        std::vector<juce::File> result;
        test::runOnMessageThread ([&]
                                  {
            for (const auto& d : samples().getDirectories())
                result.push_back (d.file); });
        return result;
    }
};
} // namespace

TEST_F (SampleTreeTest, ListsTheLibraryFoldersThenTheCustomFoldersInTheManagersOrder)
{
    const juce::StringArray withoutFactory { "All", "User Samples", "Favorites", "Imported Samples", drums().getFullPathName(), vocals().getFullPathName(), "Add Custom Folder +" };
    const auto factory = getDataFolders().factorySamplesFolder;
    const auto aside = factory.getSiblingFile ("Factory Samples aside");
    const auto factoryExisted = factory.isDirectory();

    // A factory folder already on disk would add a row to the first list, so it is moved to a
    // sibling name and gets its own name back at the end.
    if (factoryExisted)
        ASSERT_TRUE (factory.moveFileTo (aside));

    reload();
    EXPECT_EQ (topRows(), withoutFactory) << "no factory folder on disk, no row for it";

    test::runOnMessageThread ([&]
                              {
        const std::vector<std::pair<const char*, uint16_t>> kinds { { "All", 0 }, { "User Samples", 2 }, { "Favorites", 3 }, { "Imported Samples", 4 } };

        // These four fixed rows are told apart by their type number, and each sits at depth 0 like
        // the custom folders beside them.
        for (const auto& [name, type] : kinds)
        {
            EXPECT_EQ (row (name).type, type) << name;
            EXPECT_EQ (row (name).depth, 0) << name;
        }

        EXPECT_EQ (row ("Imported Samples").folder.file, samples().getImportedSamplesFolder());
        EXPECT_EQ (row ("Favorites").icon, getIcon ("love_off"));
        EXPECT_EQ (row (drums().getFullPathName()).type, Item::directoryType);
        EXPECT_EQ (row (drums().getFullPathName()).folder.file, drums());
        EXPECT_FALSE (row ("Add Custom Folder +").canBeSelected()); });

    EXPECT_NE (rowComponent<Item::DirectoryComponent> (row (drums().getFullPathName())), nullptr);
    EXPECT_NE (rowComponent<Item::AddDirectoryButton> (row ("Add Custom Folder +")), nullptr);
    // Custom folder rows and the add row bring a component of their own, while a fixed row such as
    // "All" has none.
    EXPECT_EQ (rowComponent<juce::Component> (row ("All")), nullptr);

    ASSERT_TRUE (factory.createDirectory());
    reload();
    auto withFactory = withoutFactory;
    // Index 1 puts the factory row directly below "All" and moves the others down by one, leaving
    // their order as it was.
    withFactory.insert (1, "Factory Samples");
    EXPECT_EQ (topRows(), withFactory);
    EXPECT_EQ (row ("Factory Samples").folder.file, factory);

    // Removes the folder this test created, so that the one moved aside can take the name again.
    factory.deleteRecursively();

    if (factoryExisted)
        ASSERT_TRUE (aside.moveFileTo (factory));
}

TEST_F (SampleTreeTest, ClickingARowMakesItsFolderTheBrowserFolder)
{
    struct Case
    {
        juce::String row;
        Folder kind;
        juce::File directory;
    };

    // Neighbouring cases differ, so each click after the first has to change something. "User
    // Samples" comes right after a custom folder and expects an empty directory, which shows that
    // the earlier directory does not linger.
    const Case cases[] = {
        { "All", Folder::all, {} },
        { "Favorites", Folder::favorites, {} },
        { "Imported Samples", Folder::imported, samples().getImportedSamplesFolder() },
        { drums().getFullPathName(), Folder::directory, drums() },
        { "User Samples", Folder::user, {} },
    };

    for (const auto& c : cases)
    {
        clickRow (row (c.row), false);
        EXPECT_EQ (samples().getBrowserFolder(), c.kind) << c.row;
        EXPECT_EQ (samples().getBrowserDirectory().file, c.directory) << c.row;
        EXPECT_EQ (selectedRow(), &row (c.row));
    }

    // A sub-folder becomes the browser folder as a custom folder of its own.
    clickRow (row (drums().getFullPathName()), true);
    // Drums lists kick 1, Kick 2, Kick 10 and Snare, so Snare is index 3. The name check below
    // stops the test if that order changes, before a wrong row is clicked.
    auto& snare = child (row (drums().getFullPathName()), 3);
    ASSERT_EQ (snare.name, "Snare");
    clickRow (snare, false);
    EXPECT_EQ (samples().getBrowserFolder(), Folder::directory);
    EXPECT_EQ (samples().getBrowserDirectory().file, drums().getChildFile ("Snare"));
}

TEST_F (SampleTreeTest, TheManagersFolderSelectsItsRowQuietly)
{
    // Changes the folder through the manager alone, without touching the tree. Kinds that stand
    // for no single directory pass an empty file.
    const auto show = [&] (Folder kind, const juce::File& directory = {})
    {
        test::runOnMessageThread ([&]
                                  { samples().setBrowserFolder (kind, ovk::File (directory)); });
    };

    struct Case
    {
        Folder kind;
        juce::File directory;
        juce::String row;
    };

    // Two of the cases share Folder::directory and differ only in their path, so finding a row by
    // kind alone would not pass.
    const Case cases[] = {
        { Folder::favorites, {}, "Favorites" },
        { Folder::directory, drums(), drums().getFullPathName() },
        { Folder::all, {}, "All" },
        { Folder::directory, vocals(), vocals().getFullPathName() },
        { Folder::imported, samples().getImportedSamplesFolder(), "Imported Samples" },
    };

    for (const auto& c : cases)
    {
        show (c.kind, c.directory);
        EXPECT_EQ (selectedRow(), &row (c.row)) << c.row;
    }

    // A folder without a top-level row leaves the selection where it is.
    clickRow (row (drums().getFullPathName()), true);
    // Index 0 is "kick 1". The manager is then given that same folder, which has no top-level row,
    // and the pointer must still match: neither the sub-row nor the selection may be replaced.
    auto& kick = child (row (drums().getFullPathName()), 0);
    clickRow (kick, false);
    show (Folder::directory, drums().getChildFile ("kick 1"));
    EXPECT_EQ (selectedRow(), &kick);
    show (Folder::exported, samples().getExportedLoopsFolder());
    EXPECT_EQ (selectedRow(), &kick);
}

// A name of up to 35 characters shows whole. A longer one becomes its first 12, two dots and its
// last 18, so 32 characters: "/home/user/samples/drums/one-shots12" has 36 and turns into
// "/home/user/s" + ".." + "/drums/one-shots12".
TEST_F (SampleTreeTest, LongNamesKeepTheirFirstTwelveAndLastEighteenCharacters)
{
    struct Case
    {
        juce::String name;
        juce::String shown;
    };

    // Each of these characters takes two bytes in UTF-8. A cut counted in bytes would keep six of
    // them at the front instead of twelve.
    const auto umlauts = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xbc"), 35);
    const Case cases[] = {
        { "/home/user/samples/drums/one-shots", "/home/user/samples/drums/one-shots" }, // 34
        { "/home/user/samples/drums/one-shots1", "/home/user/samples/drums/one-shots1" }, // 35
        { "/home/user/samples/drums/one-shots12", "/home/user/s../drums/one-shots12" }, // 36
        { "/home/user/samples/an/even/longer/path/to/loops", "/home/user/s..nger/path/to/loops" },
        { umlauts, umlauts }, // 35 characters in 70 bytes
        { umlauts + "!", juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xbc"), 12) + ".." + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xbc"), 17) + "!" },
    };

    test::runOnMessageThread ([&]
                              {
        // The item is built without a tree and with an empty file, so the shown text has to come
        // from the name alone.
        for (const auto& c : cases)
            EXPECT_EQ (Item (panel.get(), Item::directoryType, 0, ovk::File (juce::File()), c.name, nullptr).getDisplayName(), c.shown) << c.name; });
}

TEST_F (SampleTreeTest, TheLeftStripOpensACustomFolderAndEachOpeningListsItAfresh)
{
    // This reference stays usable until the reload further down, since opening and closing change
    // the row's sub-rows and not the row itself.
    auto& drumsRow = row (drums().getFullPathName());
    EXPECT_TRUE (drumsRow.mightContainSubItems());
    EXPECT_FALSE (row (vocals().getFullPathName()).mightContainSubItems()) << "no sub-folders, no arrow";

    clickRow (drumsRow, false);
    EXPECT_FALSE (drumsRow.isOpen()) << "a click on the text only selects";

    clickRow (drumsRow, true);
    ASSERT_TRUE (drumsRow.isOpen());
    // Plain text order would put "Kick 10" before "Kick 2", and a case-sensitive one would put
    // "kick 1" after "Snare". The expected order compares the numbers by value and ignores case.
    EXPECT_EQ (names (drumsRow), (juce::StringArray { "kick 1", "Kick 2", "Kick 10", "Snare" }));

    test::runOnMessageThread ([&]
                              {
        for (int i = 0; i < drumsRow.getNumSubItems(); ++i)
        {
            EXPECT_EQ (child (drumsRow, i).depth, 1);
            EXPECT_EQ (child (drumsRow, i).type, Item::directoryType);
        }

        // Kick 2 holds Deep and kick 1 is empty, so the first shows an arrow and the second does
        // not, although neither has been opened yet.
        EXPECT_TRUE (child (drumsRow, 1).mightContainSubItems());
        EXPECT_FALSE (child (drumsRow, 0).mightContainSubItems()); });
    EXPECT_EQ (rowComponent<juce::Component> (child (drumsRow, 0)), nullptr) << "only top-level folders can be removed";

    // One level deeper, the strip is wider by the indent.
    auto& kick2 = child (drumsRow, 1);
    clickRow (kick2, true);
    ASSERT_TRUE (kick2.isOpen());
    EXPECT_EQ (names (kick2), juce::StringArray { "Deep" });
    EXPECT_EQ (child (kick2, 0).depth, 2);

    // The sub-row kick2 must not be used from here on, because the next opening lists the folder
    // again.
    clickRow (drumsRow, true);
    EXPECT_FALSE (drumsRow.isOpen());

    // One folder is added and one removed while the row is closed, so neither a kept list nor one
    // that only gains new entries would match.
    ASSERT_TRUE (drums().getChildFile ("Hats").createDirectory());
    ASSERT_TRUE (drums().getChildFile ("Snare").deleteRecursively());
    clickRow (drumsRow, true);
    ASSERT_TRUE (drumsRow.isOpen());
    EXPECT_EQ (names (drumsRow), (juce::StringArray { "Hats", "kick 1", "Kick 2", "Kick 10" })) << "listed again from disk";

    // A folder gone from disk lists nothing when opened, and once rebuilt shows no arrow.
    clickRow (drumsRow, true);
    ASSERT_TRUE (drums().deleteRecursively());
    clickRow (drumsRow, true);
    EXPECT_EQ (drumsRow.getNumSubItems(), 0);

    // Takes back the last click before the rebuild, so that no open state can carry over into the
    // new row and upset the isOpen check below.
    clickRow (drumsRow, true);
    reload();
    auto& goneRow = row (drums().getFullPathName());
    EXPECT_FALSE (goneRow.mightContainSubItems());
    clickRow (goneRow, true);
    EXPECT_FALSE (goneRow.isOpen());
    EXPECT_EQ (goneRow.getNumSubItems(), 0);
}

TEST_F (SampleTreeTest, RemovingACustomFolderAsksFirstAndKeepsTheOtherRowsAsTheyWere)
{
    // Enough folders that the tree scrolls.
    test::runOnMessageThread ([&]
                              {
        // Fourteen folders on top of Drums and Vocals make sixteen, the number the directory
        // counts below start from.
        for (int i = 1; i <= 14; ++i)
        {
            const auto extra = folder.getChild ("Extra " + juce::String (i));
            extra.createDirectory();
            samples().addDirectory (ovk::File (extra));
        } });
    settle();
    clickRow (row (drums().getFullPathName()), true);
    const auto selected = selectedRow();
    ASSERT_NE (selected, nullptr);
    // The name is copied because the removal rebuilds the tree, after which the old row pointer
    // must not be followed.
    const auto selectedName = selected->name;

    // An offset other than zero exposes a rebuild that jumps back to the top. It must stay small
    // enough that the Vocals row still has its component, which the erase step looks up.
    test::runOnMessageThread ([&]
                              { tree().getViewport()->setViewPosition (0, 80); });
    test::drainMessageQueue();

    // Looks up the row and its button on each call, since a rebuild replaces both.
    const auto erase = [&] (const juce::File& directory)
    {
        auto* directoryRow = rowComponent<Item::DirectoryComponent> (row (directory.getFullPathName()));
        ASSERT_NE (directoryRow, nullptr);
        auto& button = directoryRow->getEraseButton();
        input->click (button, button.getLocalBounds().getCentre().toFloat());
    };
    const auto eraseVocals = [&]
    { erase (vocals()); };

    eraseVocals();
    ASSERT_EQ (popupCount(), 1);
    EXPECT_EQ (lastPopupType(), OVPopupType::confirmFolderRemove);
    // Answer 0 declines and answer 1 confirms, here and in the tests below.
    closePopups (0);
    EXPECT_EQ (directories().size(), 16u) << "NO keeps the folder";
    EXPECT_TRUE (topRows().contains (vocals().getFullPathName()));

    eraseVocals();
    closePopups (1);
    test::drainMessageQueue();
    EXPECT_EQ (directories().size(), 15u);
    EXPECT_FALSE (topRows().contains (vocals().getFullPathName()));
    EXPECT_TRUE (vocals().isDirectory()) << "the folder leaves the list, not the disk";

    // The row is fetched again after the rebuild. Its open state, its four sub-rows, the scroll
    // offset and the selected name all have to survive the removal of a neighbour.
    auto& drumsRow = row (drums().getFullPathName());
    EXPECT_TRUE (drumsRow.isOpen());
    EXPECT_EQ (drumsRow.getNumSubItems(), 4);
    EXPECT_EQ (tree().getViewport()->getViewPositionY(), 80);
    ASSERT_NE (selectedRow(), nullptr);
    EXPECT_EQ (selectedRow()->name, selectedName);

    // The answer still removes its folder when a rebuild has replaced the row meanwhile.
    erase (drums());
    const auto pads = folder.getChild ("Pads");
    ASSERT_TRUE (pads.createDirectory());
    // The question about Drums is still open while this rebuilds the tree, so the answer can work
    // only if it does not depend on the row that asked.
    test::runOnMessageThread ([&]
                              { samples().addDirectory (ovk::File (pads)); });
    closePopups (1);
    const auto left = directories();
    EXPECT_EQ (std::count (left.begin(), left.end(), drums()), 0);
    EXPECT_EQ (left.back(), pads);
}

TEST_F (SampleTreeTest, TheFolderChoosersAnswerAddsOnlyALocalFolder)
{
    const auto rowsBefore = topRows();
    const auto lastFolderBefore = panel->getLastSampleFolder();
    const auto file = writeTone (folder.getChild ("Loose.wav"));

    struct Case
    {
        const char* name;
        juce::URL result;
    };

    // Each entry fails a different condition: the first is not local, the second is local but no
    // folder, the third is a local path with nothing there.
    const Case refused[] = {
        { "a web address", juce::URL ("https://example.com/loops/") },
        { "a file", juce::URL (file) },
        { "a folder not on disk", juce::URL (folder.getChild ("Missing")) },
    };

    // An empty URL is what a cancelled chooser hands over. It is dropped without a popup, unlike
    // the refused answers below.
    test::runOnMessageThread ([&]
                              { panel->directoryChosen (juce::URL()); });
    EXPECT_EQ (popupCount(), 0) << "a cancelled chooser";

    for (const auto& c : refused)
    {
        test::runOnMessageThread ([&]
                                  { panel->directoryChosen (c.result); });
        ASSERT_EQ (popupCount(), 1) << c.name;
        EXPECT_EQ (lastPopupType(), OVPopupType::customFolderNotLocal);
        // Closed within the loop, so the single popup counted in the next round belongs to that
        // round.
        closePopups (0);
    }

    EXPECT_EQ (topRows(), rowsBefore);
    EXPECT_EQ (panel->getLastSampleFolder(), lastFolderBefore);

    // Loops sits one level down, so its parent, More, differs from the folder that holds Drums and
    // Vocals. The panel has to remember that parent and not the chosen folder itself.
    const auto loops = folder.getChild ("More/Loops");
    ASSERT_TRUE (loops.createDirectory());
    test::runOnMessageThread ([&]
                              { panel->directoryChosen (juce::URL (loops)); });
    EXPECT_EQ (directories().back(), loops);
    EXPECT_EQ (panel->getLastSampleFolder(), loops.getParentDirectory());
    EXPECT_EQ (customRows(), (juce::StringArray { drums().getFullPathName(), vocals().getFullPathName(), loops.getFullPathName() }));
    EXPECT_EQ (selectedRow(), &row (loops.getFullPathName())) << "the new folder shows at once";
    EXPECT_EQ (samples().getBrowserDirectory().file, loops);
}

TEST_F (SampleTreeTest, FoldersAddedAndRemovedElsewhereRebuildTheTree)
{
    const auto pads = folder.getChild ("Pads");
    ASSERT_TRUE (pads.createDirectory());
    // The manager is changed directly and no reload follows, so the tree has to notice the change
    // by itself.
    test::runOnMessageThread ([&]
                              { samples().addDirectory (ovk::File (pads)); });
    EXPECT_EQ (customRows(), (juce::StringArray { drums().getFullPathName(), vocals().getFullPathName(), pads.getFullPathName() }));
    EXPECT_EQ (selectedRow(), &row (pads.getFullPathName()));

    // Pads is the selected row at this moment, so its removal also has to move the selection.
    test::runOnMessageThread ([&]
                              { samples().removeDirectory (ovk::File (pads)); });
    EXPECT_FALSE (topRows().contains (pads.getFullPathName()));
    EXPECT_EQ (selectedRow(), &row ("User Samples")) << "the removed folder's row gives way to the user samples";
}

TEST_F (SampleTreeTest, TheExportedLoopsRowClearsItsFolderAfterAsking)
{
    const auto loop = writeTone (samples().getExportedLoopsFolder().getChildFile ("Driftwave Loop.wav"));
    Item* exported = nullptr;
    test::runOnMessageThread ([&]
                              {
        // The row is added by hand because the tree of this fixture has none for exported loops.
        // The tree owns the item once addSubItem has taken it, so the test must not delete it and
        // may use the pointer only until a rebuild.
        exported = new Item (panel.get(), (uint16_t) Folder::exported, 0, ovk::File (samples().getExportedLoopsFolder()), "Exported Loops", nullptr);
        root().addSubItem (exported, 0); });
    test::drainMessageQueue();

    auto* component = rowComponent<Item::ExportedComponent> (*exported);
    ASSERT_NE (component, nullptr);
    // A click on the row's component away from its button selects the row and opens no popup, as
    // the count of one after the next click confirms.
    input->click (*component, { 5.0f, 5.0f });
    EXPECT_EQ (selectedRow(), exported);
    EXPECT_EQ (samples().getBrowserFolder(), Folder::exported);

    auto& erase = component->getEraseButton();
    input->click (erase, erase.getLocalBounds().getCentre().toFloat());
    ASSERT_EQ (popupCount(), 1);
    EXPECT_EQ (lastPopupType(), OVPopupType::confirmExportedLoopsDelete);
    closePopups (0);
    EXPECT_TRUE (loop.existsAsFile());

    // Declining left the row and its component in place, so the same button can be clicked again.
    input->click (erase, erase.getLocalBounds().getCentre().toFloat());
    closePopups (1);
    EXPECT_FALSE (loop.existsAsFile());
    EXPECT_TRUE (samples().getExportedLoopsFolder().isDirectory());
}

TEST_F (SampleTreeTest, LooksWithAnOpenedFolderAndASelectedRow)
{
    for (const auto [width, height, sizeName] : { std::tuple<int, int, const char*> { 800, 548, "small" }, std::tuple<int, int, const char*> { 1600, 1096, "large" } })
    {
        test::runOnMessageThread ([&]
                                  { panel->setSize (width, height); });
        reload();

        auto& drumsRow = row (drums().getFullPathName());

        // Drums may still be open from the first size, and another click on the strip would then
        // close it.
        if (! drumsRow.isOpen())
            clickRow (drumsRow, true);

        clickRow (child (drumsRow, 1), false);

        juce::Image image;
        juce::Rectangle<int> selectedArea;
        test::runOnMessageThread ([&]
                                  {
            image = test::paintToImage (*panel);
            // The item's area is in tree coordinates and the picture in panel coordinates, hence
            // the conversion. The height is cut to the row itself, so that the edges used below
            // are those of the row.
            selectedArea = panel->getLocalArea (&tree(), child (drumsRow, 1).getItemPosition (true).withHeight (child (drumsRow, 1).getItemHeight())); });
        EXPECT_TRUE (test::saveLook (image, juce::String ("sample_tree_") + sizeName).existsAsFile());

        // The selected row's fill, right of its text; an unselected row keeps the tree's fill.
        EXPECT_TRUE (test::pixelIs (image, selectedArea.getRight() - 4, selectedArea.getCentreY(), OVColours::menu)) << sizeName;
        // Two pixels below Kick 2 lies the row of Kick 10, which is not selected.
        EXPECT_TRUE (test::pixelIs (image, selectedArea.getRight() - 4, selectedArea.getBottom() + 2, OVColours::deep)) << sizeName;
    }

    // Rows of no size paint nothing and give their buttons no negative size.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (300, 40) })
    {
        test::runOnMessageThread ([&]
                                  { panel->setSize (size.x, size.y); });
        test::drainMessageQueue();
        test::runOnMessageThread ([&]
                                  {
            test::paintToImage (*panel);

            // At such sizes the tree may have no component for a row, so a missing one is accepted
            // and only an existing button's width is checked.
            for (const auto* directory : { &row (drums().getFullPathName()), &row (vocals().getFullPathName()) })
                if (auto* component = rowComponent<Item::DirectoryComponent> (*directory))
                    EXPECT_GE (component->getEraseButton().getWidth(), 0); });
    }
}
