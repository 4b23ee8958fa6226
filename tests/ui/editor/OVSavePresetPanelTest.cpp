/*
 * Drives the save-preset form through its methods and through real mouse and key input, then
 * checks the popups, the files and the preset manager's state. Each test gets its own processor
 * and a window holding the form and a preset list; the window's callback counts saves and records
 * what was listed at that moment. A save that needs an answer leaves a popup open, so tests call
 * trySave on the message thread, then takePopups to read and answer it, and only then look at the
 * outcome.
 */
#include "OVSavePresetPanel.h"
#include "OVConstants.h"
#include "OVPopupController.h"
#include "OVPresetList.h"
#include "OVProcessor.h"

#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/PanelWindow.h"

#include <gtest/gtest.h>

namespace
{
/** The library's preset list, made before the form that refreshes it. */
struct WithPresetList
{
    explicit WithPresetList (OVManager& manager)
        : presetList (manager)
    {
    }

    OVPresetList presetList;
};

// Base classes are built in the order they are listed, so presetList exists before PanelWindow
// passes its address to the form, and it is destroyed after the form. As a plain member of Window
// it would be built too late and destroyed too early.
struct Window : WithPresetList, test::PanelWindow<OVSavePresetPanel>
{
    explicit Window (OVManager& manager)
        : WithPresetList (manager)
        , PanelWindow (600, 300, manager, &presetList)
    {
        // The list is copied inside the callback because reading it later could not show whether
        // it was refreshed before or after the owner was told.
        panel.onSaved = [this]
        {
            ++saved;
            listedWhenSaved = presetList.getIds (false);
        };
    }

    int saved = 0;
    juce::StringArray listedWhenSaved;
};

class SavePresetPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<test::MessageThreadOwned<Window>> (manager);
        input = std::make_unique<test::DesktopInput> (**window);
    }

    void TearDown() override
    {
        // The input goes first because it was made on the window.
        input.reset();
        window.reset();
    }

    OVSavePresetPanel& form() { return (*window)->panel; }
    OVPresetManager& presets() { return manager.presetManager; }

    /** The types of the open popups, which are then closed with result. */
    std::vector<OVPopupType> takePopups (int result = 0)
    {
        test::drainMessageQueue();
        std::vector<OVPopupType> types;
        test::runOnMessageThread ([&]
                                  {
            // Types are gathered before any popup is closed, so the controller's collection is not
            // changed while it is being walked. The result stands for the button pressed: the
            // tests use 0 for NO and 1 for YES.
            for (const auto& popup : manager.popupController->getPopups())
                types.push_back (popup->getType());

            for (auto type : types)
                manager.popupController->removePopupMessage (type, result); });
        // Lets whatever closing the popups has posted run before the caller checks its effects.
        test::drainMessageQueue();
        return types;
    }

    test::MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    std::unique_ptr<test::MessageThreadOwned<Window>> window;
    std::unique_ptr<test::DesktopInput> input;
};
} // namespace

TEST_F (SavePresetPanelTest, NamesAreCheckedBeforeAnythingIsSaved)
{
    struct Case
    {
        const char* name;
        juce::String text;
        std::vector<OVPopupType> popups;
        int saves;
    };

    // Blank names are refused without a popup, while the init name and names with path parts are
    // refused with one. The saves column is also the number of entries the user folder must gain.
    const Case cases[] = {
        { "a new name", "My Groove", {}, 1 },
        { "empty", "", {}, 0 },
        { "blank", "   ", {}, 0 },
        { "the init name", OVConstants::initPresetName, { OVPopupType::presetNameExists }, 0 },
        { "a name that leaves the folder", "../Escaped", { OVPopupType::presetSaveError }, 0 },
        { "a parent folder", "..", { OVPopupType::presetSaveError }, 0 },
        { "a separator", "sub\\dir", { OVPopupType::presetSaveError }, 0 },
    };

    for (const auto& c : cases)
    {
        const auto userBefore = presets().getUserFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories);
        // The parent is counted too because "../Escaped" would land beside the user folder, where
        // the first count would miss it.
        const auto parentBefore = presets().getUserFolder().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories);

        test::runOnMessageThread ([&]
                                  {
            (*window)->saved = 0;
            // setText does not go through the editor's input filter, so trySave receives names
            // here that could not be typed.
            form().getNameEditor().setText (c.text, false);
            form().trySave(); });

        EXPECT_EQ (takePopups(), c.popups) << c.name;
        test::runOnMessageThread ([&]
                                  { EXPECT_EQ ((*window)->saved, c.saves) << c.name; });
        EXPECT_EQ (presets().getUserFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), userBefore + c.saves) << c.name;
        EXPECT_EQ (presets().getUserFolder().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), parentBefore) << c.name;
    }

    // A preset's id is "U" followed by its name for user presets. The first case is the only one
    // that saves, so its preset must still be the loaded one after the refusals that follow.
    EXPECT_TRUE (presets().getUserPresets().count ("UMy Groove") > 0);
    EXPECT_EQ (presets().getLoadedPresetId(), "UMy Groove");
}

TEST_F (SavePresetPanelTest, TypedNamesKeepOnlySafeCharactersAndReturnSaves)
{
    auto& editor = form().getNameEditor();
    input->click (editor, editor.getLocalBounds().getCentre().toFloat());
    // Selects all the text so that typing replaces whatever the field holds. Of the typed
    // characters, the three dots and two slashes are dropped, which leaves "Deep (Dub)2x".
    input->key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    input->type ("../Deep (Dub)/2.x");

    test::runOnMessageThread ([&]
                              { EXPECT_EQ (editor.getText(), "Deep (Dub)2x"); });

    input->key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (takePopups().empty());
    EXPECT_TRUE (presets().getUserPresets().count ("UDeep (Dub)2x") > 0);
    EXPECT_TRUE (presets().getUserFolder().getChildFile ("Deep (Dub)2x" + OVConstants::presetExtension).existsAsFile());

    // Boxes left empty store no genre ("-", which the library also makes of an unknown tag).
    EXPECT_EQ (presets().getLoadedPresetTags(), (OVPresetManager::Tags { 0, 0, 0 }));
}

TEST_F (SavePresetPanelTest, AnExistingUserPresetIsOverwrittenOnlyAfterYes)
{
    test::runOnMessageThread ([&]
                              {
        ASSERT_TRUE (presets().savePreset ("UTaken", { 1, 2, 3 }));
        form().prefill();
        EXPECT_EQ (form().getNameEditor().getText(), "Taken");
        // Combo ids are one above the tag they stand for, as a ComboBox keeps 0 for no selection:
        // tag 2 shows as id 3, and choosing id 5 below stores tag 4.
        EXPECT_EQ (form().getTagCombo (1).getSelectedId(), 3);

        form().getTagCombo (0).setSelectedId (5, juce::dontSendNotification);
        (*window)->saved = 0;
        form().trySave(); });

    EXPECT_EQ (takePopups (0), (std::vector<OVPopupType> { OVPopupType::confirmPresetOverwrite })) << "NO";
    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ ((*window)->saved, 0);
        // After NO the form stays filled in and the name has the focus, so the same save can be
        // tried again and asks again.
        EXPECT_TRUE (form().getNameEditor().hasKeyboardFocus (false));
        form().trySave(); });

    EXPECT_EQ (takePopups (1), (std::vector<OVPopupType> { OVPopupType::confirmPresetOverwrite })) << "YES";
    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ ((*window)->saved, 1);
        EXPECT_EQ (presets().getLoadedPresetTags(), (OVPresetManager::Tags { 4, 2, 3 })); });
}

TEST_F (SavePresetPanelTest, TheSavedPresetIsListedBeforeTheOwnerHears)
{
    test::runOnMessageThread ([&]
                              {
        // Shows the user folder in the list and confirms that the name is absent, so finding it
        // later can only come from the save.
        presets().setBrowserFolder (OVPresetManager::FolderId::user, -1);
        (*window)->presetList.refresh (false);
        EXPECT_FALSE ((*window)->presetList.getIds (false).contains ("UFresh Take"));
        form().getNameEditor().setText ("Fresh Take", false); });

    auto& save = form().getSaveButton();
    input->click (save, save.getLocalBounds().getCentre().toFloat());

    test::runOnMessageThread ([&]
                              {
        ASSERT_EQ ((*window)->saved, 1);
        EXPECT_TRUE ((*window)->listedWhenSaved.contains ("UFresh Take")); });
}

TEST_F (SavePresetPanelTest, AConfirmedOverwriteOfANameInAnotherCaseReplacesTheListedPreset)
{
    const auto userFolder = presets().getPresetFile ("UBeat").getParentDirectory();
    test::runOnMessageThread ([&]
                              {
        ASSERT_TRUE (presets().savePreset ("UBeat", { 1, 2, 3 }));
        form().prefill();
        form().getNameEditor().setText ("beat", false);
        form().getTagCombo (0).setSelectedId (5, juce::dontSendNotification);
        form().trySave(); });

    EXPECT_EQ (takePopups (1), (std::vector<OVPopupType> { OVPopupType::confirmPresetOverwrite }));

    juce::StringArray files;
    // Names are compared without case so that a second file, "beat.ovp", would be found on a file
    // system that tells the two apart. The exact comparison below then requires the listed
    // preset's spelling to survive.
    for (const auto& file : userFolder.findChildFiles (juce::File::findFiles, false, "*.ovp"))
        if (file.getFileName().equalsIgnoreCase ("beat.ovp"))
            files.add (file.getFileName());

    EXPECT_EQ (files, juce::StringArray ("Beat.ovp")) << "one file, the listed preset's";
    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ ((*window)->saved, 1);
        EXPECT_EQ (presets().getLoadedPresetId(), "UBeat");
        EXPECT_EQ (presets().getUserPresets().count ("UBeat"), 1u); });

    // Loads the preset by its listed id, so the tags checked next are those it was saved with: id
    // 5 became tag 4, and 2 and 3 came from prefill.
    test::runOnMessageThread ([&]
                              { presets().loadPreset ("UBeat", OVPresetManager::LoadingMode::load); });
    EXPECT_EQ (presets().getLoadedPresetTags(), (OVPresetManager::Tags { 4, 2, 3 })) << "the listed preset holds the new save";
}
