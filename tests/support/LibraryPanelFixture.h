#pragma once

#include "OVBrowserPresetItem.h"
#include "OVBrowserSampleItem.h"
#include "OVDefaultLAF.h"
#include "OVLibraryPanel.h"
#include "OVPackHeader.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "OVSampleLane.h"

#include "support/AudioFixtures.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace test
{
/** A library panel alone in a window, on a processor whose preset and sample libraries the
    tests fill with generated presets and tones. */
class LibraryPanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runOnMessageThread ([this]
                            {
            // Each test starts from an empty user library, whatever ran before it.
            auto& presets = manager().presetManager;
            presets.getUserFolder().deleteRecursively();
            presets.getUserFolder().createDirectory();
            presets.scanUserPresets();

            while (! presets.getPacks().empty())
                presets.removePack ((int16_t) (presets.getPacks().size() - 1), false, false);

            for (const auto& id : OVPresetManager::IdSet (presets.getFavorites()))
                presets.setFavorite (id, false);

            auto& sampleLibrary = manager().sampleManager;

            for (const auto& f : OVSampleManager::FileSet (sampleLibrary.getUserSamples()))
                sampleLibrary.removeFromUserSamples (f);

            for (const auto& f : OVSampleManager::FileSet (sampleLibrary.getFavorites()))
                sampleLibrary.setFavorite (f, false);

            panel = std::make_unique<OVLibraryPanel> (manager());
            panel->setLookAndFeel (&laf);
            panel->setSize (1066, 730); });
        input = std::make_unique<DesktopInput> (*panel);
        drainMessageQueue();

        // The panel's posted header click expands the preset tree.
        waitForExpandedTree (false);
    }

    /** Waits until the concertina has given one tree all its room: it animates on a timer of
        its own, and a click aimed while it moves could land on a moving header. */
    void waitForExpandedTree (bool samples) const
    {
        ASSERT_TRUE (waitUntil ([this, samples]
                                {
                                    const auto& presetsTree = panel->getPresetsTree();
                                    const auto& samplesTree = panel->getSamplesTree();
                                    const auto* concertina = samplesTree.getParentComponent();

                                    if (concertina == nullptr)
                                        return false;

                                    if (samples)
                                        return presetsTree.getHeight() == 0 && samplesTree.getBottom() == concertina->getHeight();

                                    return samplesTree.getHeight() == 0 && samplesTree.getY() == concertina->getHeight(); }));
    }

    void TearDown() override
    {
        input.reset();
        runOnMessageThread ([this]
                            {
            closePopups (0);
            panel->setLookAndFeel (nullptr);
            panel.reset(); });
    }

    OVManager& manager() const { return processor->getManager(); }
    OVPresetManager& presets() const { return manager().presetManager; }
    OVSampleManager& samples() const { return manager().sampleManager; }

    /** Saves the model as count user presets "Preset 001" and on, through the library. */
    void addUserPresets (int count, const juce::String& stem = "Preset ")
    {
        runOnMessageThread ([&]
                            {
            const auto first = "U" + stem + juce::String (1).paddedLeft ('0', 3);
            ASSERT_TRUE (presets().savePreset (first, {}));

            // Copies of one saved preset make a large library quickly.
            for (int i = 2; i <= count; ++i)
                ASSERT_TRUE (presets().getPresetFile (first).copyFileTo (presets().getPresetFile ("U" + stem + juce::String (i).paddedLeft ('0', 3))));

            presets().scanUserPresets(); });
    }

    /** A short tone file; distinct frequencies tell the files apart. */
    juce::File writeTone (const juce::File& file, double frequency = 220.0) const
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writeWav (file, makeTone (1, 2205, 44100.0, frequency), 44100.0));
        return file;
    }

    /** Loads a file into a track and waits until it plays. */
    void loadTrack (int track, const juce::File& file)
    {
        auto& audioFile = manager().sequencer.getTrack (track).getAudioFile();
        runOnMessageThread ([&]
                            { samples().loadSampleToTrack (ovk::File (file), (unsigned char) track); });
        ASSERT_TRUE (waitUntil ([&]
                                { return audioFile.isLoaded() && audioFile.getCurrentFile().file == file; }))
            << file.getFullPathName();
    }

    juce::File trackFile (int track) const
    {
        juce::File file;
        runOnMessageThread ([&]
                            { file = manager().sequencer.getTrack (track).getAudioFile().getCurrentFile().file; });
        return file;
    }

    /** A click through the handlers of the component under at, both in one message: buttons
        that fire on mouse-up see nothing come between press and release. */
    void clickThroughHandlers (juce::Component& parent, juce::Point<float> at, juce::ModifierKeys mods = {}) const
    {
        runOnMessageThread ([&]
                            {
            auto* target = parent.getComponentAt (at.roundToInt());
            ASSERT_NE (target, nullptr);
            const auto local = target->getLocalPoint (&parent, at);
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), local, mods.withFlags (juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0, target, target, now, local, now, 1, false);
            const juce::Component::SafePointer<juce::Component> alive (target);
            target->mouseDown (e);

            if (alive != nullptr)
                target->mouseUp (e.withNewPosition (local)); });
    }

    /** The file dialog of the chooser the panel has open: JUCE's own, where no desktop dialog
        tool is installed, added to the chooser's parent component. */
    juce::FileChooserDialogBox* findChooserDialog() const
    {
        juce::FileChooserDialogBox* found = nullptr;
        runOnMessageThread ([&]
                            {
            std::function<void (juce::Component&)> search = [&] (juce::Component& c)
            {
                if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (&c))
                    found = dialog;

                for (auto* child : c.getChildren())
                    if (found == nullptr)
                        search (*child);
            };
            search (*panel); });
        return found;
    }

    /** Waits for a chooser's dialog and checks that it opened over the whole panel, where it
        has room for its file list, whichever part of the panel launched it. */
    juce::FileChooserDialogBox* waitForDialogOverPanel() const
    {
        juce::FileChooserDialogBox* dialog = nullptr;
        EXPECT_TRUE (waitUntil ([&]
                                { return (dialog = findChooserDialog()) != nullptr; }));

        if (dialog != nullptr)
            runOnMessageThread ([&]
                                {
                EXPECT_EQ (dialog->getParentComponent(), panel.get());
                EXPECT_TRUE (panel->getLocalBounds().contains (dialog->getBounds()));
                EXPECT_GE (dialog->getHeight(), panel->getHeight() / 2); });

        return dialog;
    }

    /** The dialog's file name box, which shows the name the chooser proposes. */
    static juce::TextEditor* nameBoxOf (juce::FileChooserDialogBox& dialog)
    {
        juce::TextEditor* nameBox = nullptr;
        runOnMessageThread ([&]
                            {
            if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (dialog.getContentComponent()->getChildComponent (0)))
                for (auto* child : browser->getChildren())
                    if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                        nameBox = editor; });
        return nameBox;
    }

    /** Types name into the open dialog's file name box and presses its open or save button. */
    void chooseInDialog (juce::FileChooserDialogBox& dialog, const juce::String& name)
    {
        auto* nameBox = nameBoxOf (dialog);
        juce::Button* actionButton = nullptr;
        runOnMessageThread ([&]
                            {
            const auto& browser = *dialog.getContentComponent()->getChildComponent (0);

            for (auto* child : dialog.getContentComponent()->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == static_cast<const juce::FileBrowserComponent&> (browser).getActionVerb())
                    actionButton = button; });
        ASSERT_NE (nameBox, nullptr);
        ASSERT_NE (actionButton, nullptr);

        input->click (*nameBox, nameBox->getLocalBounds().getCentre().toFloat());
        input->key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        input->type (name);
        input->click (*actionButton, actionButton->getLocalBounds().getCentre().toFloat());
    }

    int popupCount() const
    {
        int count = 0;
        runOnMessageThread ([&]
                            { count = (int) manager().popupController->getPopups().size(); });
        return count;
    }

    /** Answers every open popup, newest first, and those their answers open, with result. */
    void closePopups (int result)
    {
        runOnMessageThread ([&]
                            {
            auto& popups = *manager().popupController;

            for (int guard = 0; guard < 1000 && ! popups.getPopups().empty(); ++guard)
                popups.removePopupMessage (popups.getPopups().back()->getType(), result); });
    }

    OVDefaultLAF laf;
    TemporaryFolder folder;
    MessageThreadOwned<OVProcessor> processor;
    std::unique_ptr<OVLibraryPanel> panel;
    std::unique_ptr<DesktopInput> input;
};
} // namespace test
