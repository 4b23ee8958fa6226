/*
 * Drives the preset list with simulated clicks, keys and drags, then compares the ids it lists or
 * selects, and the library behind it, with what each gesture should leave. Every test starts in
 * the user folder with 300 presets, so row n holds the preset numbered n + 1 until a filter,
 * rename, erase or folder change shifts it. Pointer targets are computed from the list's own
 * proportions. State is mostly read through helpers that run on the message thread and hand back a
 * copy.
 */
#include "support/LibraryPanelFixture.h"

namespace
{
using Folder = OVPresetManager::FolderId;

class PresetListTest : public test::LibraryPanelFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the next two calls use the library and panel it
        // provides.
        LibraryPanelFixture::SetUp();
        addUserPresets (300);
        showFolder (Folder::user);
    }

    OVPresetList& list() const { return panel->getPresetList(); }

    void showFolder (Folder folder)
    {
        // The -1 stands for no pack; the drag test passes index 0 here to open its first pack.
        test::runOnMessageThread ([&]
                                  { presets().setBrowserFolder (folder, -1); });
    }

    // A row is 7 percent of the row unit, cut to whole pixels: a unit of 510 gives 35. The cast
    // matters because row() multiplies this height by the index, so a lost fraction would add up
    // down the list.
    int rowHeight() const { return (int) (7.0f * 0.01f * (float) list().getRowUnit()); }

    /** A point on row's name, or on its k-th button slot from the right (1 = arrow, 2 = love,
        3 = erase, 4 = edit). */
    juce::Point<float> row (int index, int slot = 0) const
    {
        // With a width of 400 and a row height of 35, 2 percent is taken off the right, leaving
        // 392, and a slot is 24 wide. Slot 1 is then centred at x 380 and slot 2 at 356, while
        // slot 0 gives x 70, on the name. Row 2 has its middle at y 87. No scroll offset is added.
        const auto r = rowHeight();
        const auto usable = list().getWidth() - list().getWidth() * 2 / 100;
        const auto slotWidth = (int) (0.7f * (float) r);
        const auto x = slot == 0 ? (float) r * 2.0f : (float) (usable - slotWidth * slot + slotWidth / 2);
        return { x, (float) (index * r + r / 2) };
    }

    juce::StringArray ids (bool selectedOnly) const
    {
        juce::StringArray result;
        test::runOnMessageThread ([&]
                                  { result = list().getIds (selectedOnly); });
        return result;
    }

    bool hasUserPreset (const juce::String& id) const
    {
        bool has = false;
        test::runOnMessageThread ([&]
                                  { has = presets().getUserPresets().count (id) > 0; });
        return has;
    }
};
} // namespace

TEST_F (PresetListTest, ListsTheFolderInNaturalOrderAndSelectsWithTheModifiers)
{
    const auto all = ids (false);
    ASSERT_EQ (all.size(), 300);
    EXPECT_EQ (all[0], "UPreset 001");
    EXPECT_EQ (all[299], "UPreset 300");

    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto ctrl = juce::ModifierKeys::ctrlModifier;

    struct Gesture
    {
        const char* name;
        int row;
        int modifiers;
        juce::StringArray selected;
    };

    // The gestures build on each other, so their order matters: each starts from the selection the
    // one before it left. Shift on row 7 fills the range from row 2, the first selected, and so
    // takes in rows 3, 4 and 6, which were not selected before.
    const Gesture gestures[] = {
        { "a click selects one row", 2, 0, { "UPreset 003" } },
        { "ctrl adds a row", 5, ctrl, { "UPreset 003", "UPreset 006" } },
        { "shift extends from the first selected row", 7, shift, { "UPreset 003", "UPreset 004", "UPreset 005", "UPreset 006", "UPreset 007", "UPreset 008" } },
        { "a plain click on a selected row keeps only it", 4, 0, { "UPreset 005" } },
        { "a plain click elsewhere moves the selection", 0, 0, { "UPreset 001" } },
    };

    for (const auto& g : gestures)
    {
        const auto at = row (g.row);

        if (g.modifiers != 0)
        {
            // The desktop input sends plain presses; modified ones go through the row's own handlers.
            test::runOnMessageThread ([&]
                                      {
                // The deepest component under the point receives the event, so the position is
                // converted from list to target coordinates first.
                auto* target = list().getComponentAt (at.roundToInt());
                const juce::ModifierKeys mods (g.modifiers | juce::ModifierKeys::leftButtonModifier);
                const auto local = target->getLocalPoint (&list(), at);
                // Press and release share one position, with a click count of 1 and no drag flag,
                // so the row sees a click and not the start of a drag.
                const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), local, mods, 1.0f, 0, 0, 0, 0, target, target, juce::Time::getCurrentTime(), local, juce::Time::getCurrentTime(), 1, false);
                target->mouseDown (e);
                target->mouseUp (e.withNewPosition (local)); });
        }
        else
        {
            input->click (list(), at);
        }

        EXPECT_EQ (ids (true), g.selected) << g.name;
    }
}

TEST_F (PresetListTest, SearchAndGenreFilterTheRows)
{
    test::runOnMessageThread ([&]
                              {
        // The two presets carry their genre in different places of the triple, so the genre cases
        // below show that the first and the last place are both searched.
        ASSERT_TRUE (presets().savePreset ("UTagged House", { 3, 0, 0 }));
        ASSERT_TRUE (presets().savePreset ("UTagged Techno", { 0, 0, 7 }));
        // The rescan and the refresh bring the new files into the library and then into the rows,
        // making 302.
        presets().scanUserPresets();
        list().refresh (false); });

    struct Case
    {
        const char* text;
        unsigned char genre;
        int rows;
        juce::String first;
    };

    // Genre 0 leaves the genre open, text matches in either case, and text and genre must both fit
    // when both are given. Unlike the selection gestures, each case replaces the whole filter and
    // does not depend on the one before.
    const Case cases[] = {
        { "", 0, 302, "UPreset 001" },
        { "05", 0, 13, "UPreset 005" }, // 005, 050 to 059, 105 and 205
        { "u", 0, 302, "UPreset 001" }, // user ids begin with "U"
        { "TAGGED", 0, 2, "UTagged House" },
        { "", 7, 1, "UTagged Techno" },
        { "tagged", 3, 1, "UTagged House" },
        { "no such preset", 0, 0, "" },
    };

    for (const auto& c : cases)
    {
        test::runOnMessageThread ([&]
                                  { list().setFilter ({ c.text, c.genre }); });
        const auto rows = ids (false);
        EXPECT_EQ (rows.size(), c.rows) << c.text;
        EXPECT_EQ (rows.size() > 0 ? rows[0] : juce::String(), c.first) << c.text;
    }
}

TEST_F (PresetListTest, RenameKeepsTheOrderAndRefusesAnEmptyName)
{
    // Slot 4 opens the name for editing, and the typed text replaces the old name instead of being
    // added to it.
    input->click (list(), row (1, 4));
    input->type ("Zeta");
    input->key (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_FALSE (hasUserPreset ("UPreset 002"));
    EXPECT_TRUE (hasUserPreset ("UZeta"));
    // The count stays at 300, so index 299 is the last row, where Zeta sorts after every Preset
    // name.
    EXPECT_EQ (ids (false)[299], "UZeta") << "the renamed row moves to its place in the order";
    EXPECT_TRUE (presets().getPresetFile ("UZeta").existsAsFile());

    // Select-all then delete: an empty name, which the library refuses with its popup.
    input->click (list(), row (0, 4));
    // The name editor has the keyboard here, so Delete clears its text and does not ask to erase
    // the row.
    input->key (juce::KeyPress (juce::KeyPress::deleteKey));
    input->key (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (hasUserPreset ("UPreset 001"));
    EXPECT_EQ (ids (false).size(), 300);
    EXPECT_GE (popupCount(), 1);
    EXPECT_TRUE (presets().getPresetFile ("UPreset 001").existsAsFile());
}

TEST_F (PresetListTest, OneDeleteKeyPressErasesTheSelectedPresetsOnceEachAfterItsConfirmation)
{
    // A user sample in the sample list beside it must survive the key.
    const auto sample = writeTone (folder.getChild ("Kept.wav"));
    test::runOnMessageThread ([&]
                              { samples().addToUserSamples (ovk::File (sample)); });

    // The plain click has to come before the other two rows are added, because it would reduce the
    // selection to its own row. Rows 3, 4 and 6 are the presets 004, 005 and 007.
    input->click (list(), row (3));
    test::runOnMessageThread ([&]
                              {
    
        list().getItemOnRow (4)->setSelected (true, false);
        list().getItemOnRow (6)->setSelected (true, false); });
    input->key (juce::KeyPress (juce::KeyPress::deleteKey));

    // One question at a time: no for the first, yes for the other two.
    for (const auto answer : { 0, 1, 1 })
    {
        EXPECT_EQ (popupCount(), 1);
        test::runOnMessageThread ([&]
                                  { manager().popupController->removePopupMessage (OVPopupType::confirmPresetDelete, answer); });
    }

    EXPECT_EQ (popupCount(), 0);

    EXPECT_TRUE (hasUserPreset ("UPreset 004"));
    EXPECT_FALSE (hasUserPreset ("UPreset 005"));
    EXPECT_FALSE (hasUserPreset ("UPreset 007"));
    EXPECT_EQ (ids (false).size(), 298);
    EXPECT_TRUE (samples().getUserSamples().count (ovk::File (sample)) > 0);

    // The erase button asks for its own row only.
    input->click (list(), row (0, 3));
    EXPECT_EQ (popupCount(), 1);
    closePopups (1);
    EXPECT_FALSE (hasUserPreset ("UPreset 001"));
    EXPECT_EQ (ids (false).size(), 297);
}

TEST_F (PresetListTest, LovingAddsAFavouriteAndUnlovingInFavoritesDropsTheRow)
{
    // The love buttons fire on mouse-up.
    clickThroughHandlers (list(), row (2, 2));
    clickThroughHandlers (list(), row (4, 2));
    EXPECT_EQ (presets().getFavorites(), (OVPresetManager::IdSet { "UPreset 003", "UPreset 005" }));

    showFolder (Folder::favorites);
    EXPECT_EQ (ids (false), (juce::StringArray { "UPreset 003", "UPreset 005" }));

    // Rows are numbered within the folder shown, so row 0 is now UPreset 003 and no longer UPreset
    // 001.
    clickThroughHandlers (list(), row (0, 2));
    EXPECT_EQ (ids (false), juce::StringArray { "UPreset 005" });
    EXPECT_EQ (presets().getFavorites(), OVPresetManager::IdSet { "UPreset 005" });
}

TEST_F (PresetListTest, DoubleClickLoadsAndTheStepsWrap)
{
    auto loadedCalls = 0;
    test::runOnMessageThread ([&]
                              { list().onPresetLoaded = [&]
                                { ++loadedCalls; }; });

    input->doubleClick (list(), row (1));
    EXPECT_EQ (presets().getLoadedPresetId(), "UPreset 002");
    // A double click must report one load, not one for each of its clicks.
    EXPECT_EQ (loadedCalls, 1);

    // Each step starts from the preset loaded before it. From 002, one step back gives 001 and the
    // next wraps to 300; the first step forward then wraps to 001 again.
    const std::pair<signed char, const char*> steps[] = { { -1, "UPreset 001" }, { -1, "UPreset 300" }, { 1, "UPreset 001" }, { 1, "UPreset 002" } };

    for (const auto& [step, expected] : steps)
    {
        test::runOnMessageThread ([&]
                                  { list().loadNextPreset (step); });
        EXPECT_EQ (presets().getLoadedPresetId(), expected);
    }
}

TEST_F (PresetListTest, SelectedRowsDragOntoALaneOrOutOfTheirPack)
{
    test::runOnMessageThread ([&]
                              {
        auto pack = std::make_unique<OVPresetManager::Pack>();
        pack->name = "Grooves";
        pack->presets = { "UPreset 001", "UPreset 002", "UPreset 003" };
        ASSERT_TRUE (presets().addPack (std::move (pack)));
        presets().setBrowserFolder (Folder::pack, 0); });
    ASSERT_EQ (ids (false), (juce::StringArray { "UPreset 001", "UPreset 002", "UPreset 003" }));

    // Selects rows 0 and 1, then drags them by row 1 to a point given in the coordinates of the
    // target component. The opening click resets the selection, so the helper can be called again
    // after an earlier drag.
    const auto dragRows = [&] (juce::Component& onto, juce::Point<float> at)
    {
        input->click (list(), row (0));
        test::runOnMessageThread ([&]
                                  {
            if (auto* second = list().getItemOnRow (1))
                second->setSelected (true, false); });
        const auto from = row (1);
        input->press (list(), from);
        // A sideways move of a fifth of the list's width gets the drag going before the pointer
        // heads for the target.
        input->dragTo (list(), from.translated ((float) list().getWidth() * 0.2f, 0.0f));
        // The input takes positions relative to the list, even for a target outside it, so the
        // point is converted. The last approach is made in two moves, 3 pixels apart, so that the
        // pointer still moves on reaching the target.
        const auto there = list().getLocalPoint (&onto, at);
        input->dragTo (list(), there.translated (-3.0f, 0.0f));
        input->dragTo (list(), there);
        input->release (list(), there);
    };

    // Onto a lane, also onto the arrow inside its sample button: the first preset of the group
    // loads, and the pack keeps its presets.
    auto& lane = panel->getLane (2);
    // The drag is held by row 1, UPreset 002, yet UPreset 001 loads because it comes first in the
    // group.
    dragRows (lane, lane.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (presets().getLoadedPresetId(), "UPreset 001");
    EXPECT_EQ (ids (false).size(), 3);

    auto& sampleButton = *lane.findChildWithID ("sLSample");
    // Four pixels in from the right edge, at half height, falls on the arrow.
    dragRows (sampleButton, { (float) sampleButton.getWidth() - 4.0f, (float) sampleButton.getHeight() / 2.0f });
    EXPECT_EQ (ids (false).size(), 3);

    // Anywhere else outside the list: the rows leave the pack, and stay in the library.
    dragRows (*panel, { 20.0f, 20.0f });
    EXPECT_EQ (ids (false), juce::StringArray { "UPreset 003" });
    EXPECT_TRUE (hasUserPreset ("UPreset 001"));
    EXPECT_TRUE (hasUserPreset ("UPreset 002"));
}

TEST_F (PresetListTest, AnOpenRowKeptThroughARefreshClosesAtTheFirstClickOnItsArrow)
{
    const auto isOpen = [&] (int index)
    {
        auto open = false;
        test::runOnMessageThread ([&]
                                  { open = list().getItemOnRow (index)->isOpen(); });
        return open;
    };

    // The click on the arrow opens the row and also selects it, which the check after the search
    // relies on.
    input->click (list(), row (2, 1));
    ASSERT_TRUE (isOpen (2));

    // A search that keeps the row rebuilds the list around it.
    auto& searchBox = panel->getSearchBox();
    input->click (searchBox, searchBox.getLocalBounds().getCentre().toFloat());
    // All 300 names contain this text, so the row is still at index 2 after the rebuild.
    input->type ("Preset");
    ASSERT_EQ (ids (true), juce::StringArray { "UPreset 003" });
    ASSERT_TRUE (isOpen (2));

    // A single click has to close the row, which shows that its open state and its arrow still
    // agree after the rebuild.
    input->click (list(), row (2, 1));
    EXPECT_FALSE (isOpen (2));
}

TEST_F (PresetListTest, AnsweringNoToErasingKeepsTheRowsAsTheyAre)
{
    input->click (list(), row (2, 1));
    // Captures selection and open state together, so one comparison covers both.
    const auto rowState = [&]
    {
        auto open = false;
        test::runOnMessageThread ([&]
                                  { open = list().getItemOnRow (2)->isOpen(); });
        return std::make_pair (ids (true), open);
    };
    const auto before = rowState();
    // Fixes the starting state as selected and open; otherwise the later comparisons could pass
    // with nothing there to lose.
    ASSERT_EQ (before, std::make_pair (juce::StringArray { "UPreset 003" }, true));

    const std::pair<const char*, std::function<void()>> asks[] = {
        { "the row's erase button", [&]
          { input->click (list(), row (2, 3)); } },
        { "the Delete key", [&]
          { input->key (juce::KeyPress (juce::KeyPress::deleteKey)); } },
    };

    // Both ways of asking run on the same row without a reset, so the second also depends on the
    // first refusal having left the selection in place for the Delete key.
    for (const auto& [name, ask] : asks)
    {
        SCOPED_TRACE (name);
        ask();
        ASSERT_EQ (popupCount(), 1);
        closePopups (0);

        EXPECT_TRUE (hasUserPreset ("UPreset 003"));
        EXPECT_EQ (rowState(), before);
    }
}
