/*
 * Checks the standalone program's holder and window inside the test process: what the holder
 * builds and undoes, how the window follows the editor, and that settings changed in the open
 * panel reach the defaults file on shut-down. Holders and windows are made and deleted on the
 * message thread. The last test splits this into separate calls so that it can send clicks in
 * between.
 */
#include "OVStandaloneHolder.h"
#include "OVDefaultsFile.h"
#include "OVHeaderPanel.h"
#include "OVSettingsPanel.h"
#include "OVStandaloneWindow.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

TEST (StandaloneHolder, MakesAStandaloneProcessorWithItsMainOutputAndEditor)
{
    test::runOnMessageThread ([]
                              {
        auto& desktop = juce::Desktop::getInstance();
        // Taken before the holder exists, because the holder replaces the default look; the last
        // check compares against it once the holder is gone.
        auto* hostLook = &desktop.getDefaultLookAndFeel();

        {
            OVStandaloneHolder holder;
            EXPECT_EQ (OVStandaloneHolder::instance, &holder);

            auto& processor = *holder.processor;
            EXPECT_TRUE (processor.isStandalone());
            EXPECT_EQ (processor.getBypassParameter(), nullptr);
            EXPECT_EQ (holder.manager, &processor.getManager());
            EXPECT_EQ (holder.playhead, &processor.getPlayhead());

            EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
            for (int b = 1; b < OVProcessor::numOutputBuses; ++b)
                EXPECT_FALSE (processor.getBus (false, b)->isEnabled()) << b;

            // Inside the lambda a failed ASSERT leaves only the lambda, which is enough here as
            // nothing follows it in the test.
            ASSERT_NE (holder.editor, nullptr);
            EXPECT_EQ (processor.getActiveEditor(), holder.editor.get());
            EXPECT_NE (dynamic_cast<OVDefaultLAF*> (&desktop.getDefaultLookAndFeel()), nullptr)
                << "the standalone program's windows and menus take the editor's look";

            // With or without a device the program runs; without one it says why.
            EXPECT_EQ (holder.getAudioDeviceMessage().isEmpty(), holder.deviceManager.getCurrentAudioDevice() != nullptr);

            // Only the holder's own processor is standalone.
            OVProcessor plugin;
            EXPECT_FALSE (plugin.isStandalone());
            EXPECT_NE (plugin.getBypassParameter(), nullptr);
        }

        EXPECT_EQ (OVStandaloneHolder::instance, nullptr);
        EXPECT_EQ (&desktop.getDefaultLookAndFeel(), hostLook) << "no look of a deleted editor stays the default"; });
}

TEST (StandaloneWindow, FollowsTheEditorsSizeAndOpensCentred)
{
    test::runOnMessageThread ([]
                              {
        // The window takes ownership of the holder, so the editor is reached through it and lives
        // no longer than the window.
        OVStandaloneWindow window ("Driftwave", std::make_unique<OVStandaloneHolder>());
        auto& editor = *window.getHolder().editor;

        EXPECT_EQ (window.getName(), "Driftwave");
        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_FALSE (window.isResizable()) << "the editor's corner resizes, the window follows";
        EXPECT_EQ (window.getContentComponent(), &editor);
        EXPECT_NE (window.getMinimiseButton(), nullptr);
        EXPECT_NE (window.getCloseButton(), nullptr);
        EXPECT_EQ (window.getMaximiseButton(), nullptr);

        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
        ASSERT_NE (display, nullptr);
        // One pixel of tolerance, as whole-number coordinates cannot centre an odd difference in
        // size exactly.
        EXPECT_NEAR (window.getBounds().getCentreX(), display->userArea.getCentreX(), 1);
        EXPECT_NEAR (window.getBounds().getCentreY(), display->userArea.getCentreY(), 1);

        // The height the window adds around the editor, measured before the resize. If it were 30,
        // an 800 x 600 editor would need a window 630 high.
        const auto frame = window.getHeight() - editor.getHeight();
        editor.setSize (800, 600);
        EXPECT_EQ (window.getHeight() - frame, 600);
        EXPECT_GE (window.getWidth(), 800); });
}

TEST (StandaloneHolder, QuittingWithSettingsOpenKeepsTheirChanges)
{
    const auto file = OVDefaultsFile::getDefaultLocation();
    // Without stored defaults from an earlier run, what is read at the end can only come from this
    // one.
    file.deleteFile();

    {
        std::unique_ptr<OVStandaloneHolder> holder;
        // Both point to children of the editor and dangle once the holder is reset.
        OVHeaderPanel* header = nullptr;
        OVSettingsPanel* settings = nullptr;
        test::runOnMessageThread ([&]
                                  {
            holder = std::make_unique<OVStandaloneHolder>();

            for (auto* child : holder->editor->getChildren())
            {
                // Keeps the first match; a child of another type casts to null and the search goes
                // on.
                header = header != nullptr ? header : dynamic_cast<OVHeaderPanel*> (child);
                settings = settings != nullptr ? settings : dynamic_cast<OVSettingsPanel*> (child);
            } });
        ASSERT_TRUE (header != nullptr && settings != nullptr);

        {
            // The scope ends the input helper before the editor it refers to is deleted.
            test::DesktopInput input (*holder->editor);
            input.click (*header->settingsButton, header->settingsButton->getLocalBounds().getCentre().toFloat());
            auto& stepper = *settings->mappingChannelStepper;
            // Four pixels inside the right edge at half height: in a stepper 80 wide and 20 high,
            // the point (76, 10). The value checked at the end comes from this one click.
            input.click (stepper, { (float) stepper.getWidth() - 4.0f, (float) stepper.getHeight() / 2.0f });
        }

        // What the program's shut-down does: the window deletes the holder with its editor.
        test::runOnMessageThread ([&]
                                  { holder.reset(); });
    }

    // Read through a new object after the holder is gone, so the value comes from the file and not
    // from memory.
    const auto stored = OVDefaultsFile (file).readMidiSettings();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getIntAttribute ("mc"), 1);
}
