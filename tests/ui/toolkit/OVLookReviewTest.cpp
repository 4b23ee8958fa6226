// Renders the toolkit's looks into PNG files under the build folder ("looks" beside the test
// program), so that they can be reviewed as pictures.

#include "OVDefaultLAF.h"
#include "OVDrawableButton.h"
#include "OVIcons.h"
#include "OVPopupController.h"
#include "OVResources.h"
#include "OVTextButton.h"

#include "support/ComponentImage.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
/** The editor's background with the controller over it, under the editor's look-and-feel. */
struct Editor : juce::Component
{
    Editor()
    {
        // Children without a look-and-feel of their own take their parent's, so setting it here
        // covers the controller and its popups too.
        setLookAndFeel (&laf);
        setSize (1000, 750);
        // Added without being made visible: the controller shows itself once it has a popup.
        addChildComponent (controller);
        controller.setBounds (getLocalBounds());
    }

    // The members are destroyed before the juce::Component base, so the base would still refer to
    // laf after it is gone if it were not detached here.
    ~Editor() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF222222));
        g.setColour (juce::Colour (0xFF3F424E));
        g.fillRect (0, 0, getWidth(), 60);
        g.setColour (juce::Colour (0xFF2C2E37));
        g.fillRect (0, 61, getWidth(), 400);
    }

    // Declared before the controller so that it is destroyed after it.
    OVDefaultLAF laf;
    OVPopupController controller;
};

// Saves one picture of a single popup. Each call builds a new Editor, so popups from earlier calls
// cannot stack up in the image. The popup gets an empty callback because nothing closes it by a
// button here.
void savePopupLook (OVPopupType type, const juce::String& text, const juce::String& name, OVPopupController::Progress progress = {})
{
    test::runOnMessageThread ([&]
                              {
        Editor editor;
        editor.controller.addPopupMessage (type, text, {}, progress);
        EXPECT_TRUE (test::saveLook (test::paintToImage (editor), name).existsAsFile()); });
}
} // namespace

TEST (LookReview, Popups)
{
    savePopupLook (OVPopupType::presetLoadError, "Deep Lead", "popup_error");
    savePopupLook (OVPopupType::confirmPresetOverwrite, "Deep Lead", "popup_question");
    savePopupLook (OVPopupType::confirmPackRemove, "Night Drive", "popup_pack_remove");
    savePopupLook (OVPopupType::confirmLibraryTransfer, "/home/user/Music/Driftwave Library", "popup_transfer");
    savePopupLook (OVPopupType::missingSamples, "/home/user/Music/Loops/kick_120.wav", "popup_missing_samples");
    savePopupLook (OVPopupType::libraryTransferProgress, {}, "popup_progress", std::make_shared<std::atomic<double>> (0.4));
}

TEST (LookReview, ButtonsOnAndOff)
{
    test::runOnMessageThread ([]
                              {
        OVDefaultLAF laf;
        juce::Component row;
        row.setLookAndFeel (&laf);
        row.setSize (640, 160);

        // Owns the buttons, as addAndMakeVisible (*button) takes only a reference. Moving the
        // pointer into the vector leaves the button at the same address, so the row's link to it
        // stays valid.
        std::vector<std::unique_ptr<juce::Button>> buttons;
        const char* icons[] = { "dice", "undo", "settings", "mixer", "lock", "love", "magnet", "library_play" };

        // The upper row shows the buttons switched off, the lower one switched on.
        for (int on = 0; on < 2; ++on)
        {
            for (int i = 0; i < 8; ++i)
            {
                auto button = std::make_unique<OVDrawableButton> (juce::Colour (0xFF3F424E));
                button->drawBackground = true;
                button->setImages (getIcon (juce::String (icons[i]) + "_off"), nullptr, getIcon (juce::String (icons[i]) + "_on"),
                                   nullptr, getIcon (juce::String (icons[i]) + "_on"));
                button->setClickingTogglesState (true);
                button->setToggleState (on == 1, juce::dontSendNotification);
                // Columns are 56 px apart and rows 52 px: the last icon, i = 7, covers x 400 to
                // 448, and the second row covers y 60 to 104. The text button follows at x 456,
                // and the labelled one below starts at y 112, clear of both rows.
                button->setBounds (8 + i * 56, 8 + on * 52, 48, 44);
                row.addAndMakeVisible (*button);
                buttons.push_back (std::move (button));
            }

            auto text = std::make_unique<OVTextButton> (juce::Colour (0xFF3F424E));
            text->drawBackground = true;
            text->setButtonText ("SYNC");
            text->setClickingTogglesState (true);
            text->setToggleState (on == 1, juce::dontSendNotification);
            text->setBounds (8 + 8 * 56, 8 + on * 52, 80, 44);
            row.addAndMakeVisible (*text);
            buttons.push_back (std::move (text));
        }

        auto labelled = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);
        labelled->drawBackground = true;
        labelled->drawOutline = true;
        labelled->label = "EXPORT";
        labelled->setImages (getIcon ("export_off"), nullptr, getIcon ("export_on"));
        labelled->setBounds (8, 112, 180, 40);
        row.addAndMakeVisible (*labelled);
        buttons.push_back (std::move (labelled));

        juce::Image image (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
        juce::Graphics g (image);
        // The row is a plain component that paints no background, so the image is filled before
        // the buttons are painted over it.
        g.fillAll (juce::Colour (0xFF222222));
        row.paintEntireComponent (g, true);
        EXPECT_TRUE (test::saveLook (image, "buttons").existsAsFile());

        // A destroyed component removes itself from its parent, so the row is empty before it lets
        // go of the look-and-feel.
        buttons.clear();
        row.setLookAndFeel (nullptr); });
}

TEST (LookReview, EveryIcon)
{
    test::runOnMessageThread ([]
                              {
        // The sheet is 13 x 8 cells, 728 x 448 px, with room for 104 icons. Further ones would be
        // drawn below the image and be missing from the picture, so raise the row count when the
        // set outgrows it.
        const int cell = 56, columns = 13;
        juce::Image image (juce::Image::ARGB, columns * cell, 8 * cell, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF2C2E37));

        int index = 0;

        for (int i = 0; i < OVResources::namedResourceListSize; ++i)
        {
            const juce::String name (OVResources::namedResourceList[i]);

            if (! name.endsWith ("_svg"))
                continue;

            // The integer arithmetic is done before the casts, so cells fall on whole pixels:
            // index 15 gives column 2 of row 1, at (112, 56).
            const juce::Rectangle<float> area ((float) (index % columns * cell), (float) (index / columns * cell),
                                               (float) cell, (float) cell);

            // Cutting the four characters of "_svg" gives the name getIcon expects. If it returns
            // null, the cell stays blank but is still counted, which makes the gap visible in the
            // picture.
            if (auto* icon = getIcon (name.dropLastCharacters (4)))
                icon->drawWithin (g, area.reduced (10.0f), juce::RectanglePlacement::centred, 1.0f);

            ++index;
        }

        EXPECT_TRUE (test::saveLook (image, "icons").existsAsFile()); });
}
