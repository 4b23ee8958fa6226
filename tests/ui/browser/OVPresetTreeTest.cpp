/*
 * Drives the presets tree of a library panel with simulated mouse input and direct preset manager
 * calls, then checks rows, selection, pack contents and files on disk. A test usually adds packs
 * to the manager, calls reopen() so the tree builds rows for them, and only then addresses rows by
 * index. The manager and the panel are read on the message thread, with results copied out for
 * comparison, while clicks and drags are issued between those hops. Rows and their components are
 * replaced by a reopen, so references to them have to be fetched again afterwards.
 */
#include "OVConstants.h"
#include "OVIcons.h"
#include "OVInfoPanel.h"
#include "OVLocalPages.h"

#include "support/ComponentImage.h"
#include "support/LibraryPanelFixture.h"
#include "support/ZipReader.h"

namespace
{
using Folder = OVPresetManager::FolderId;
using PresetItem = OVLibraryPanel::BrowserPresetItem;

// The row helpers touch live components and are called inside runOnMessageThread; the helpers that
// return copied values make that hop themselves and are called from the test body.
class PresetTreeTest : public test::LibraryPanelFixture
{
protected:
    juce::TreeView& tree() const { return panel->getPresetsTree(); }

    // The index has to exist: getSubItem returns null out of range and the result is dereferenced
    // at once.
    PresetItem& folderRow (int index) const { return static_cast<PresetItem&> (*tree().getRootItem()->getSubItem (index)); }

    // Pack rows come first under the Packs node, in the manager's order, so for those the row
    // index is also the pack index. The create, import and browse rows follow: with two packs they
    // are rows 2, 3 and 4.
    PresetItem& packRow (int index) const { return static_cast<PresetItem&> (*panel->getPacksItem().getSubItem (index)); }

    /** The component a row shows over its text, null for rows without one. */
    juce::Component* rowComponent (const PresetItem& item) const
    {
        // The tree creates components only for rows in view, so a row scrolled out of sight gives
        // null here just as a row without a component does.
        auto* itemComponent = tree().getItemComponent (&item);
        return itemComponent != nullptr ? itemComponent->getChildComponent (0) : nullptr;
    }

    // For pack rows in view only: a row without a component would dereference null, and one with
    // another kind of component makes the reference cast throw std::bad_cast.
    PresetItem::PackComponent& packComponent (int index) const { return dynamic_cast<PresetItem::PackComponent&> (*rowComponent (packRow (index))); }

    /** A point on a row's text, in the tree's coordinates; on the message thread. */
    juce::Point<float> onRow (const PresetItem& item) const
    {
        // Passing true makes the position relative to the tree's visible top left, scrolling
        // included, which is what a simulated click needs. A row at y 40 with height 25 is hit at
        // y 40 + 12 = 52.
        const auto area = item.getItemPosition (true);
        return { (float) area.getX() + 10.0f, (float) (area.getY() + item.getItemHeight() / 2) };
    }

    // Hands ownership of a new pack to the manager. The tree shows no row for it until reopen()
    // runs.
    void addPack (const juce::String& name, const OVPresetManager::IdSet& ids, const juce::String& sampleFolder = {})
    {
        test::runOnMessageThread ([&]
                                  {
            auto pack = std::make_unique<OVPresetManager::Pack>();
            pack->name = name;
            pack->presets = ids;
            pack->sampleFolder = sampleFolder;
            // A failed assertion inside the lambda leaves the lambda only; the test is marked as
            // failed but its body goes on.
            ASSERT_TRUE (presets().addPack (std::move (pack))); });
    }

    /** Reopens the library as the editor does, once the index on disk is up to date. */
    void reopen()
    {
        // Pack changes are written to the index in the background. Reloading before the count of
        // pending writes is zero could read an index that lacks the newest change.
        ASSERT_TRUE (test::waitUntil ([this]
                                      { return presets().getPendingIndexWrites() == 0; }));
        test::runOnMessageThread ([this]
                                  { panel->reloadLibrary (false); });
    }

    // Changes the folder through the manager, as code outside the tree would. Pack is an index
    // into the manager's packs, or -1 for none; Folder::pack with -1 stands for the "Create New
    // Pack +" row.
    void showFolder (Folder folder, int pack)
    {
        test::runOnMessageThread ([&]
                                  { presets().setBrowserFolder (folder, (int16_t) pack); });
    }

    std::pair<Folder, int> browserFolder() const
    {
        // The lambda fills a local by reference, so this and the similar getters below rely on
        // runOnMessageThread returning only after the lambda has run.
        std::pair<Folder, int> folder;
        test::runOnMessageThread ([&]
                                  { folder = { presets().getBrowserFolder(), presets().getBrowserPack() }; });
        return folder;
    }

    /** The texts of the selected rows, top to bottom. */
    juce::StringArray selectedRows() const
    {
        juce::StringArray names;
        test::runOnMessageThread ([&]
                                  {
            // Walks the rows as displayed, so children of a closed node are not counted. The
            // unchecked cast requires each displayed row to be a PresetItem.
            for (int row = 0; row < tree().getNumRowsInTree(); ++row)
                if (auto* item = static_cast<PresetItem*> (tree().getItemOnRow (row)); item->isSelected())
                    names.add (item->name); });
        return names;
    }

    OVPresetManager::IdSet packPresets (int index) const
    {
        // Returns a copy of the set, so the comparison in the test does not read manager state
        // from the wrong thread. The index is not checked.
        OVPresetManager::IdSet ids;
        test::runOnMessageThread ([&]
                                  { ids = presets().getPacks()[(size_t) index]->presets; });
        return ids;
    }

    juce::StringArray packNames() const
    {
        juce::StringArray names;
        test::runOnMessageThread ([&]
                                  {
            for (const auto& pack : presets().getPacks())
                names.add (pack->name); });
        return names;
    }

    // The ids keep the order of the rows in the preset list, so a comparison also checks the
    // sorting.
    juce::StringArray listIds() const
    {
        juce::StringArray ids;
        test::runOnMessageThread ([&]
                                  { ids = panel->getPresetList().getIds (false); });
        return ids;
    }

    // The button belongs to the row's component, so the reference is good only until the next
    // reopen().
    juce::Component& eraseButton (int pack) const
    {
        juce::Component* button = nullptr;
        test::runOnMessageThread ([&]
                                  { button = &packComponent (pack).getEraseButton(); });
        return *button;
    }

    /** A preset's file, copied from a saved user preset. */
    juce::File copyPreset (const juce::String& id)
    {
        // An id such as "IAlpha/Kick" leads into a sub-folder, which has to exist before the copy.
        // The source is "UPreset 001", so addUserPresets must have run first. The file is returned
        // even if the copy fails.
        auto file = presets().getPresetFile (id);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (presets().getPresetFile ("UPreset 001").copyFileTo (file));
        return file;
    }
};
} // namespace

TEST_F (PresetTreeTest, ListsTheFoldersThenOneRowPerPackAndTheRowsAfterThem)
{
    addPack ("Alpha", {});
    addPack ("Beta", {});
    reopen();

    test::runOnMessageThread ([&]
                              {
        // The component id has three cases: null means the row has no component, an empty text
        // means a component without an id, and other text is the id expected.
        struct Row
        {
            juce::String name;
            uint16_t type;
            bool selectable;
            const char* componentId;
        };

        const Row folders[] = {
            { "All", 0, true, nullptr },
            { "Factory Presets", 1, true, nullptr },
            { "User Presets", 2, true, nullptr },
            { "Favorites", 3, true, nullptr },
            { "Packs", PresetItem::packsType, false, nullptr },
        };
        const Row packs[] = {
            { "Alpha", PresetItem::packType, true, "pack" },
            { "Beta", PresetItem::packType, true, "pack" },
            { "Create New Pack +", PresetItem::newPackType, true, nullptr },
            { {}, PresetItem::importType, false, "" },
            { {}, PresetItem::browseType, false, "" },
        };

        // Presence is compared before the id, so a component missing where one is expected ends
        // this check for the row instead of being dereferenced.
        const auto check = [&] (const PresetItem& item, const Row& row)
        {
            EXPECT_EQ (item.name, row.name);
            EXPECT_EQ (item.type, row.type) << row.name;
            EXPECT_EQ (item.canBeSelected(), row.selectable) << row.name;
            const auto* component = rowComponent (item);
            ASSERT_EQ (component != nullptr, row.componentId != nullptr) << row.name;

            if (component != nullptr)
                EXPECT_EQ (component->getComponentID(), row.componentId) << row.name;
        };

        // Both counts are asserted first because the loop below uses one index for both parents.
        // The second 5 is two packs plus the create, import and browse rows.
        ASSERT_EQ (tree().getRootItem()->getNumSubItems(), 5);
        ASSERT_EQ (panel->getPacksItem().getNumSubItems(), 5);

        for (int i = 0; i < 5; ++i)
        {
            check (folderRow (i), folders[i]);
            check (packRow (i), packs[i]);
        }

        // The import and browse components both have an empty id, so only their class tells them
        // apart.
        EXPECT_NE (dynamic_cast<PresetItem::ImportButton*> (rowComponent (packRow (3))), nullptr);
        EXPECT_NE (dynamic_cast<PresetItem::BrowsePacks*> (rowComponent (packRow (4))), nullptr);
        EXPECT_EQ (folderRow (3).icon, getIcon ("love_off"));
        EXPECT_EQ (folderRow (4).icon, getIcon ("library_pack")); });

    // A pack added elsewhere appears once the library is read again.
    addPack ("Gamma", {});
    reopen();
    test::runOnMessageThread ([&]
                              {
        // Three packs and three fixed rows make 6. The new pack takes index 2 and pushes "Create
        // New Pack +" from 2 to 3.
        ASSERT_EQ (panel->getPacksItem().getNumSubItems(), 6);
        EXPECT_EQ (packRow (2).name, "Gamma");
        EXPECT_EQ (packRow (3).type, PresetItem::newPackType); });
}

TEST_F (PresetTreeTest, ClickingARowSetsTheBrowserFolder)
{
    addPack ("Alpha", {});
    addPack ("Beta", {});
    reopen();
    // Starting from User Presets makes the first click, on "All", a real change of folder.
    showFolder (Folder::user, -1);

    // One click and the state expected after it. The row index counts under the Packs node or
    // under the root, depending on underPacks, and the pair holds the folder and the pack index.
    struct Click
    {
        const char* name;
        bool underPacks;
        int row;
        std::pair<Folder, int> folder;
        bool packHeader;
    };

    // The order matters, since each click starts from the state left by the one before. A row that
    // must leave the folder alone repeats the previous expectation: the Packs node comes after
    // Factory Presets and still expects factory, and the browse row comes after pack 0 and still
    // expects pack 0.
    const Click clicks[] = {
        { "All", false, 0, { Folder::all, -1 }, false },
        { "a pack", true, 1, { Folder::pack, 1 }, true },
        { "Factory Presets", false, 1, { Folder::factory, -1 }, false },
        { "the Packs node leaves the folder", false, 4, { Folder::factory, -1 }, false },
        { "Create New Pack +", true, 2, { Folder::pack, -1 }, true },
        { "Favorites", false, 3, { Folder::favorites, -1 }, false },
        { "the other pack", true, 0, { Folder::pack, 0 }, true },
        { "the browse row leaves the folder", true, 4, { Folder::pack, 0 }, true },
        { "User Presets", false, 2, { Folder::user, -1 }, false },
    };

    // Browsing further packs opens the project's own page about packs.
    juce::StringArray opened;
    // The opener is a static shared beyond this test. The replacement refers to the local list
    // "opened", so the guard is declared after that list and puts the old opener back before the
    // list is destroyed.
    const auto previousOpener = OVInfoPanel::openPage;
    OVInfoPanel::openPage = [&] (const juce::URL& url)
    { opened.add (url.toString (false)); };
    const juce::ScopeGuard restoreOpener { [&]
                                           { OVInfoPanel::openPage = previousOpener; } };

    for (const auto& click : clicks)
    {
        // The row's position is asked again before each click, so a layout changed by the previous
        // click does not matter.
        juce::Point<float> at;
        test::runOnMessageThread ([&]
                                  { at = onRow (click.underPacks ? packRow (click.row) : folderRow (click.row)); });
        input->click (tree(), at);
        EXPECT_EQ (browserFolder(), click.folder) << click.name;
        EXPECT_EQ (panel->getPackHeader().isVisible(), click.packHeader) << click.name;
    }

    // Nine clicks, one page: only the browse row may call the opener.
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (juce::URL (opened[0]).getLocalFile(), OVLocalPages::getFile (OVLocalPages::Page::packs));
    EXPECT_TRUE (juce::URL (opened[0]).getLocalFile().existsAsFile());
    // Just one name also proves that the earlier clicks left no second row selected.
    EXPECT_EQ (selectedRows(), juce::StringArray { "User Presets" });
}

TEST_F (PresetTreeTest, TheSelectionFollowsTheFolderAfterChangesElsewhereAndRebuilds)
{
    addPack ("Alpha", {});
    addPack ("Beta", {});
    reopen();

    // No click is involved here; the tree has to pick up the manager's change and move its
    // selection by itself.
    showFolder (Folder::user, -1);
    EXPECT_EQ (selectedRows(), juce::StringArray { "User Presets" });
    showFolder (Folder::pack, 1);
    EXPECT_EQ (selectedRows(), juce::StringArray { "Beta" });
    EXPECT_TRUE (panel->getPackHeader().isVisible());

    // A new pack changes no row until the rows are rebuilt; then "Create New Pack +" shows it.
    showFolder (Folder::pack, -1);
    EXPECT_EQ (selectedRows(), juce::StringArray { "Beta" });
    reopen();
    EXPECT_EQ (selectedRows(), juce::StringArray { "Create New Pack +" });
    // The rebuild moves the selection but leaves the browser's folder and pack as they were.
    EXPECT_EQ (browserFolder(), (std::pair<Folder, int> { Folder::pack, -1 }));

    // A rebuild selects the new row of the current pack.
    showFolder (Folder::pack, 0);
    reopen();
    EXPECT_EQ (selectedRows(), juce::StringArray { "Alpha" });
    EXPECT_EQ (browserFolder(), (std::pair<Folder, int> { Folder::pack, 0 }));

    // Removing the shown pack elsewhere leaves no pack shown; the rebuild offers a new one.
    showFolder (Folder::pack, 1);
    // Pack 1 is the one shown, so the manager has to drop the index as well; kept, it would point
    // past the last pack.
    test::runOnMessageThread ([&]
                              { presets().removePack (1, false, false); });
    EXPECT_EQ (browserFolder(), (std::pair<Folder, int> { Folder::pack, -1 }));
    reopen();
    // One pack is left, plus the three fixed rows.
    test::runOnMessageThread ([&]
                              { EXPECT_EQ (panel->getPacksItem().getNumSubItems(), 4); });
    EXPECT_EQ (selectedRows(), juce::StringArray { "Create New Pack +" });

    // A folder choice closes the save form and ends a preview.
    test::runOnMessageThread ([&]
                              { panel->showSavePresetPanel (true); });
    ASSERT_TRUE (panel->isSavePresetPanelShowing());
    showFolder (Folder::all, -1);
    EXPECT_FALSE (panel->isSavePresetPanelShowing());
    EXPECT_EQ (selectedRows(), juce::StringArray { "All" });

    // Reopening keeps the folder's row and adds none.
    reopen();
    EXPECT_EQ (selectedRows(), juce::StringArray { "All" });
}

// The pack header depends on two things, the chosen pack and which browser is showing, so a folder
// change must not bring it up over the sample list.
TEST_F (PresetTreeTest, APackChosenWhileTheSampleBrowserShowsKeepsThePackHeaderHidden)
{
    addPack ("Alpha", {});
    reopen();
    test::runOnMessageThread ([&]
                              { panel->showBrowser (true, false); });
    showFolder (Folder::pack, 0);
    EXPECT_FALSE (panel->getPackHeader().isVisible());
    EXPECT_TRUE (panel->getSampleList().isVisible());

    // No folder is chosen again here: the header appears from the pack remembered while the
    // samples were showing.
    test::runOnMessageThread ([&]
                              { panel->showBrowser (false, false); });
    EXPECT_TRUE (panel->getPackHeader().isVisible());
}

TEST_F (PresetTreeTest, NamesOf32CharactersOrMoreAreShortened)
{
    // A letter that takes two bytes in UTF-8. It shows that the limit counts characters: 31 of
    // them are 62 bytes and still appear whole.
    const juce::String e (juce::CharPointer_UTF8 ("\xc3\xa9"));

    struct Case
    {
        juce::String name, shown;
    };

    // The limit is tried on both sides. A name of 31 characters stays; one of 32 becomes its first
    // 30 and two dots, 32 characters again, and one of 40 also ends up at 32.
    const Case cases[] = {
        { juce::String::repeatedString ("a", 31), juce::String::repeatedString ("a", 31) },
        { juce::String::repeatedString ("b", 32), juce::String::repeatedString ("b", 30) + ".." },
        { juce::String::repeatedString ("c", 40), juce::String::repeatedString ("c", 30) + ".." },
        { juce::String::repeatedString (e, 31), juce::String::repeatedString (e, 31) },
        { juce::String::repeatedString (e, 32), juce::String::repeatedString (e, 30) + ".." },
    };

    for (const auto& c : cases)
        addPack (c.name, {});

    reopen();
    test::runOnMessageThread ([&]
                              {
        // Only the shown text is shortened. The packs were added in table order, so row i belongs
        // to case i.
        for (int i = 0; i < (int) std::size (cases); ++i)
            EXPECT_EQ (packRow (i).getShownText(), cases[i].shown) << cases[i].name; });
}

// Checks which drags a pack row accepts, then one drag made with the mouse, then a mixed drop
// handed straight to the row's component.
TEST_F (PresetTreeTest, DroppedPresetsMoveIntoThePackExceptImportedOnes)
{
    addUserPresets (3);
    const auto imported = copyPreset ("IAlpha/Kick");
    const auto factory = copyPreset ("FZqx Drop");
    // The guard also runs when an assertion ends the test early, so the copied factory preset does
    // not stay behind for other tests.
    const juce::ScopeGuard removeFactory { [&]
                                           { factory.deleteFile(); } };
    // The factory file was copied in without the manager's knowledge, so a scan has to list it.
    test::runOnMessageThread ([&]
                              { presets().scanFactoryPresets(); });
    addPack ("Alpha", { "UPreset 001", "IAlpha/Kick" });
    addPack ("Beta", { "UPreset 002" });
    reopen();
    showFolder (Folder::pack, 0);

    using Details = juce::DragAndDropTarget::SourceDetails;
    // A drag is described by an array of texts. For a preset the text is "p" followed by its id,
    // so "pUPreset 003" carries "UPreset 003".
    const auto array = [] (juce::StringArray texts)
    {
        juce::Array<juce::var> elements;

        for (const auto& text : texts)
            elements.add (text);

        return juce::var (elements);
    };

    test::runOnMessageThread ([&]
                              {
        auto& alpha = packComponent (0);
        auto& beta = packComponent (1);
        // Pack 0 is the folder being shown, so it refuses the very text that the other pack
        // accepts on the next line.
        EXPECT_FALSE (alpha.isInterestedInDragSource (Details (array ({ "pUPreset 003" }), nullptr, {}))) << "the shown pack";
        EXPECT_TRUE (beta.isInterestedInDragSource (Details (array ({ "pUPreset 003" }), nullptr, {})));
        EXPECT_FALSE (beta.isInterestedInDragSource (Details ("pUPreset 003", nullptr, {})));
        EXPECT_FALSE (beta.isInterestedInDragSource (Details (array ({}), nullptr, {})));
        EXPECT_FALSE (beta.isInterestedInDragSource (Details (array ({ "sf/a.wav" }), nullptr, {})));

        // Neither a plain text nor an empty array changes a pack.
        beta.itemDropped (Details ("pUPreset 003", nullptr, {}));
        beta.itemDropped (Details (array ({}), nullptr, {})); });
    EXPECT_EQ (packPresets (1), (OVPresetManager::IdSet { "UPreset 002" }));

    // A real drag of the shown pack's two rows onto the other pack: the user preset moves, the
    // imported one stays, and the list shows what is left.
    auto& list = panel->getPresetList();
    ASSERT_EQ (listIds(), (juce::StringArray { "IAlpha/Kick", "UPreset 001" }));
    // Rows are 7 percent of the list's row unit, cut to whole pixels. A unit of 510 gives 35.7, so
    // 35; row 1 is then hit at x 70 and y 35 + 17 = 52.
    const auto r = (int) (7.0f * 0.01f * (float) list.getRowUnit());
    const auto rowPoint = [&] (int row)
    { return juce::Point<float> ((float) r * 2.0f, (float) (row * r + r / 2)); };
    input->click (list, rowPoint (0));
    // The second argument keeps the other rows selected, so row 0 from the click stays in the
    // selection beside row 1.
    test::runOnMessageThread ([&]
                              { list.getItemOnRow (1)->setSelected (true, false); });

    input->press (list, rowPoint (1));
    // A sideways move of a fifth of the list's width turns the press into a drag before the
    // pointer heads for the tree.
    input->dragTo (list, rowPoint (1).translated ((float) list.getWidth() * 0.2f, 0.0f));
    juce::Point<float> target;
    // The whole gesture is reported relative to the list where it began, so the point on the
    // tree's row is converted into the list's coordinates.
    test::runOnMessageThread ([&]
                              { target = list.getLocalPoint (&tree(), onRow (packRow (1))); });
    input->dragTo (list, target.translated (-3.0f, 0.0f));
    input->dragTo (list, target);
    // The highlight can be seen only while the button is held; after the release it has to be off
    // again.
    test::runOnMessageThread ([&]
                              { EXPECT_TRUE (packRow (1).dragHover); });
    input->release (list, target);

    test::runOnMessageThread ([&]
                              { EXPECT_FALSE (packRow (1).dragHover); });
    // Alpha held both rows and Beta held "UPreset 002". Only "UPreset 001" changes sides, which
    // leaves one preset in Alpha and two in Beta.
    EXPECT_EQ (packPresets (0), (OVPresetManager::IdSet { "IAlpha/Kick" }));
    EXPECT_EQ (packPresets (1), (OVPresetManager::IdSet { "UPreset 001", "UPreset 002" }));
    EXPECT_EQ (listIds(), juce::StringArray { "IAlpha/Kick" });
    EXPECT_TRUE (imported.existsAsFile());

    // Factory and user presets from anywhere: each leaves the pack it was in.
    showFolder (Folder::pack, 1);
    // Four origins in one drop: the factory preset and "UPreset 003" were in no pack, "UPreset
    // 002" leaves Beta, and the imported preset is already in Alpha and stays there.
    test::runOnMessageThread ([&]
                              { packComponent (0).itemDropped (Details (array ({ "pFZqx Drop", "pUPreset 002", "pIAlpha/Kick", "pUPreset 003" }), nullptr, {})); });
    EXPECT_EQ (packPresets (0), (OVPresetManager::IdSet { "FZqx Drop", "IAlpha/Kick", "UPreset 002", "UPreset 003" }));
    EXPECT_EQ (packPresets (1), (OVPresetManager::IdSet { "UPreset 001" }));
    EXPECT_EQ (listIds(), juce::StringArray { "UPreset 001" });

    // The drops were saved to the library index.
    reopen();
    EXPECT_EQ (packPresets (0), (OVPresetManager::IdSet { "FZqx Drop", "IAlpha/Kick", "UPreset 002", "UPreset 003" }));
    EXPECT_EQ (packPresets (1), (OVPresetManager::IdSet { "UPreset 001" }));
}

TEST_F (PresetTreeTest, RemovingAPackAsksAndEachAnswerKeepsOrDeletesItsFiles)
{
    // The button is the index given to the popup when it closes, with -1 for closing it without a
    // choice. The three flags are the state expected afterwards.
    struct Answer
    {
        const char* name;
        int button;
        bool packRemoved, userPresetKept, samplesKept;
    };

    const Answer answers[] = {
        { "CANCEL", -1, false, true, true },
        { "REMOVE ONLY PACK", 1, true, true, true },
        { "DELETE IMPORTED SAMPLES + USER PRESETS", 0, true, false, false },
    };

    addUserPresets (1);
    // The last part has to match the sample folder name given to addPack below, as that name is
    // the pack's only link to these files.
    const auto samplesFolder = samples().getLibraryRoot().getChildFile (OVSampleManager::importedSamplesName).getChildFile ("Alpha Samples");

    for (const auto& answer : answers)
    {
        // Each round creates its files anew, because the answer of the round before may have
        // deleted them.
        test::runOnMessageThread ([&]
                                  {
            ASSERT_TRUE (presets().savePreset ("UMine", {}));
            presets().scanUserPresets(); });
        const auto userPreset = presets().getPresetFile ("UMine");
        const auto imported = copyPreset ("IAlpha/Kick");
        const auto sample = writeTone (samplesFolder.getChildFile ("kick.wav"));
        addPack ("Alpha", { "UMine", "IAlpha/Kick" }, "Alpha Samples");
        reopen();

        input->click (eraseButton (0), { 3.0f, 3.0f });
        ASSERT_EQ (popupCount(), 1) << answer.name;
        test::runOnMessageThread ([&]
                                  {
            const auto& popup = *manager().popupController->getPopups().back();
            EXPECT_EQ (popup.getType(), OVPopupType::confirmPackRemove);
            EXPECT_TRUE (popup.getMessage().getText().contains ("Alpha")); });
        closePopups (answer.button);

        EXPECT_EQ (packNames().contains ("Alpha"), ! answer.packRemoved) << answer.name;
        test::runOnMessageThread ([&]
                                  { EXPECT_EQ (panel->getPacksItem().getNumSubItems(), answer.packRemoved ? 3 : 4) << answer.name; });
        // The imported preset goes with the pack under either removing answer, and its folder goes
        // too. Only the user preset and the samples depend on which one was chosen.
        EXPECT_EQ (imported.existsAsFile(), ! answer.packRemoved) << answer.name;
        EXPECT_EQ (imported.getParentDirectory().exists(), ! answer.packRemoved) << answer.name;
        EXPECT_EQ (userPreset.existsAsFile(), answer.userPresetKept) << answer.name;
        EXPECT_EQ (sample.existsAsFile(), answer.samplesKept) << answer.name;

        // After a cancel the pack is still there. Without this removal the next round would have
        // two packs named "Alpha", and row 0 would be the old one.
        if (! answer.packRemoved)
            test::runOnMessageThread ([&]
                                      { presets().removePack (0, false, false); });
    }
}

TEST_F (PresetTreeTest, AnAnswerFindsItsPackByTheRowsStandingWhenItComes)
{
    addPack ("Alpha", {});
    addPack ("Beta", {});
    addPack ("Gamma", {});
    reopen();

    // Rows rebuilt while the question is open: the answer still removes its pack.
    input->click (eraseButton (1), { 3.0f, 3.0f });
    ASSERT_EQ (popupCount(), 1);
    // This replaces the row whose button asked the question, so the answer cannot depend on that
    // row still existing.
    reopen();
    closePopups (1);
    EXPECT_EQ (packNames(), (juce::StringArray { "Alpha", "Gamma" }));

    // The pack goes elsewhere meanwhile: the answer removes nothing, not another pack.
    input->click (eraseButton (0), { 3.0f, 3.0f });
    ASSERT_EQ (popupCount(), 1);
    // With Alpha gone, Gamma moves up to index 0. An answer that remembered the index instead of
    // the pack would now delete Gamma.
    test::runOnMessageThread ([&]
                              { presets().removePack (0, false, false); });
    reopen();
    closePopups (0);
    EXPECT_EQ (packNames(), juce::StringArray { "Gamma" });

    const auto target = folder.getChild ("Gone.dwpack");
    // The export looks for its pack by name when the file has been chosen. "Alpha" no longer
    // exists, so neither a file nor a popup may result.
    test::runOnMessageThread ([&]
                              { PresetItem::PackComponent::exportChosen (*panel, "Alpha", juce::URL (target)); });
    // Lets posted messages run first, so that a late file or popup would be caught by the checks
    // below.
    test::drainMessageQueue();
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (popupCount(), 0);

    // An answer that comes after the library panel has gone changes nothing.
    input->click (eraseButton (0), { 3.0f, 3.0f });
    ASSERT_EQ (popupCount(), 1);
    // The simulated input goes before the panel whose components it has been addressing.
    input.reset();
    test::runOnMessageThread ([&]
                              { panel.reset(); });
    closePopups (0);
    EXPECT_EQ (packNames(), juce::StringArray { "Gamma" });
    test::runOnMessageThread ([&]
                              {
        // Puts a panel with the same look-and-feel back in the fixture's place for it, so the
        // fixture does not end the test with an empty pointer.
        panel = std::make_unique<OVLibraryPanel> (manager());
        panel->setLookAndFeel (&laf); });
}

TEST_F (PresetTreeTest, ExportWritesTheArchiveOnlyForALocalFile)
{
    addUserPresets (1);
    addPack ("Alpha", { "UPreset 001" });
    reopen();

    // A cancelled dialog and an address that is no local file do nothing.
    test::runOnMessageThread ([&]
                              {
        PresetItem::PackComponent::exportChosen (*panel, "Alpha", juce::URL());
        PresetItem::PackComponent::exportChosen (*panel, "Alpha", juce::URL ("https://driftwave.audio/Alpha.dwpack")); });
    EXPECT_EQ (popupCount(), 0);

    const auto target = folder.getChild ("Out/Alpha." + OVConstants::packFormatName);
    // The target's folder is created first, so the export only has to write the file itself.
    target.getParentDirectory().createDirectory();
    test::runOnMessageThread ([&]
                              { PresetItem::PackComponent::exportChosen (*panel, "Alpha", juce::URL (target)); });

    std::vector<test::ZipEntryInfo> entries;
    // The archive is written after exportChosen has returned, so the file is read again and again
    // until entries are found in it, for at most 20 seconds.
    ASSERT_TRUE (test::waitUntil ([&]
                                  {
        juce::MemoryBlock bytes;
        target.loadFileAsData (bytes);
        entries = test::readZip (bytes);
        return ! entries.empty(); },
                                  20000));
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return popupCount() == 0; },
                                  20000))
        << "the progress popup closes";

    juce::StringArray names;

    for (const auto& entry : entries)
        names.add (entry.name);

    // Inside the archive the preset has a numbered name in place of its own, and the pack's
    // description comes last, which is why the next line takes the last entry.
    EXPECT_EQ (names.joinIntoString (" "), "_presets/p0.ovp pack.ovx");
    const auto& description = entries.back();
    const auto xml = juce::parseXML (description.content.toString());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Alpha");
}

TEST_F (PresetTreeTest, LooksWithPacks)
{
    addPack ("Alpha Grooves", {});
    addPack ("Beta Breaks With A Name Too Long To Show Whole", {});
    addPack ("Gamma", {});
    reopen();
    showFolder (Folder::pack, 0);

    // The second size doubles both sides of the first, so the same layout is checked at two
    // scales. The pair type is written out because nested braces alone give the compiler nothing
    // to deduce.
    for (const auto [size, sizeName] : { std::pair<juce::Point<int>, const char*> { { 800, 548 }, "small" }, std::pair<juce::Point<int>, const char*> { { 1600, 1096 }, "large" } })
    {
        juce::Image image;
        juce::Rectangle<int> hovered, selected;
        test::runOnMessageThread ([&]
                                  { panel->setSize (size.x, size.y); });
        // Lets layout work posted by the resize finish before row positions are read.
        test::drainMessageQueue();
        test::runOnMessageThread ([&]
                                  {
            // The flag is set by hand to paint the drop highlight without a drag.
            packRow (2).dragHover = true;
            const auto inPanel = [&] (const PresetItem& item)
            { return panel->getLocalArea (&tree(), item.getItemPosition (true)); };
            // Row positions are relative to the tree, but the image covers the whole panel, so
            // they are converted before pixels are looked up.
            hovered = inPanel (packRow (2));
            selected = inPanel (packRow (0));
            image = test::paintToImage (*panel); });

        EXPECT_TRUE (test::saveLook (image, juce::String ("library_preset_tree_") + sizeName).existsAsFile());
        // Two pixels in from the corner the row shows its background and not its text. Row 2 has
        // the drop highlight, row 0 the selection of the shown pack.
        EXPECT_TRUE (test::pixelIs (image, hovered.getX() + 2, hovered.getY() + 2, juce::Colour (0xFF603F52))) << sizeName;
        EXPECT_TRUE (test::pixelIs (image, selected.getX() + 2, selected.getY() + 2, juce::Colour (0xFF1C1D21))) << sizeName;
    }
}

TEST_F (PresetTreeTest, TheExportChooserProposesAndAppendsThePackExtension)
{
    addUserPresets (1);
    addPack ("Alpha", { "UPreset 001" });
    reopen();

    const auto out = folder.getChild ("Out");
    out.createDirectory();
    const auto archive = out.getChildFile ("Beta." + OVConstants::packFormatName);

    // Clicks the first pack's export button and waits for the file dialog, giving null if none
    // appears. The button is looked up at each call, since it belongs to a row.
    const auto openExport = [&]
    {
        juce::Component* button = nullptr;
        test::runOnMessageThread ([&]
                                  { button = &packComponent (0).getExportButton(); });
        input->click (*button, button->getLocalBounds().getCentre().toFloat());
        return waitForDialogOverPanel();
    };

    auto* dialog = openExport();
    ASSERT_NE (dialog, nullptr);
    // Captures the dialog pointer by reference, so after the reassignments below it reads the name
    // box of the dialog then open.
    const auto proposed = [&]
    {
        juce::String name;
        test::runOnMessageThread ([&]
                                  { name = nameBoxOf (*dialog)->getText(); });
        return name;
    };
    EXPECT_EQ (proposed(), "Alpha." + OVConstants::packFormatName);

    // A name typed without the extension gets it.
    chooseInDialog (*dialog, out.getChildFile ("Beta").getFullPathName());
    // Waiting for the popup as well as for content means the export is over, so the time read
    // below is final.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return archive.getSize() > 0 && popupCount() == 0; },
                                  20000));
    EXPECT_FALSE (out.getChildFile ("Beta").exists());
    const auto written = archive.getLastModificationTime();

    // Typed so again, the dialog asks once more with the real name, before anything is written.
    dialog = openExport();
    ASSERT_NE (dialog, nullptr);
    chooseInDialog (*dialog, out.getChildFile ("Beta").getFullPathName());
    // The typed "Beta" does not exist, as the file on disk carries the extension. Asking again
    // with the full name lets the dialog see that a file would be replaced.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return (dialog = findChooserDialog()) != nullptr; }));
    EXPECT_EQ (proposed(), archive.getFileName());
    // An unchanged time shows that the second choice has not touched the existing archive.
    EXPECT_EQ (archive.getLastModificationTime(), written);
}
