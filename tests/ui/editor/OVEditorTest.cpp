/*
 * Checks the plug-in editor, from overlay switching, sizes and layout to what it leaves behind
 * when it closes. The rules for the next overlay, the size limits and the layout are static
 * functions, checked against plain values with no editor made; the other tests open an OVEditor on
 * a live OVProcessor. Components are made, driven and deleted through test::runOnMessageThread,
 * and the message queue is drained where an effect arrives later. The processor outlives its
 * editors, so popups, MIDI mappings and the stored height can be read from its manager before,
 * during and after an editor's life. Desktop input refers to an editor and has to be destroyed
 * before it.
 */
#include "OVEditor.h"
#include "OVControlPanel.h"
#include "OVDefaultsFile.h"
#include "OVHeaderPanel.h"
#include "OVInfoPanel.h"
#include "OVLibraryPanel.h"
#include "OVMappingPanel.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "OVSequencerPanel.h"
#include "OVSettingsPanel.h"
#include "support/ChildOfType.h"
#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/EditorRender.h"
#include "support/MessageThread.h"
#include "support/MidiParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Overlay = OVEditor::Overlay;
using Control = OVEditor::Control;

// The factory handed to the processor, which calls it from createEditorIfNeeded(). The raw pointer
// passes ownership on: the tests put it straight into a unique_ptr.
juce::AudioProcessorEditor* makeEditor (OVProcessor& p)
{
    return new OVEditor (p);
}

/** A plug-in processor with its editor open, both made and deleted on the message thread. */
class EditorFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // createEditorIfNeeded() returns the active editor if there is one, so a test that wants a
        // new editor must reset the old one first. The cast gives null for an editor of another
        // type, which the assertion below catches.
        test::runOnMessageThread ([this]
                                  { editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded())); });
        ASSERT_NE (editor, nullptr);
    }

    // Deletes the editor on the message thread while the processor still exists. A test that has
    // already reset the editor itself is fine, as resetting an empty pointer does nothing.
    void TearDown() override
    {
        test::runOnMessageThread ([this]
                                  { editor.reset(); });
    }

    OVManager& manager() { return processor->getManager(); }

    // The usable height of the primary display, without task bars and the like. Makes its own trip
    // to the message thread, so tests call it before they start a block there.
    static int displayHeight()
    {
        int height = 0;
        test::runOnMessageThread ([&]
                                  { height = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getHeight(); });
        return height;
    }

    // Declared before the editor, so it is destroyed after it: an editor must not outlive its
    // processor.
    test::MessageThreadOwned<OVProcessor> processor { makeEditor };
    std::unique_ptr<OVEditor> editor;
};

/** The editor on the desktop, taking input through its window. */
class EditorOnDesktop : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The base opens the editor first, since both the input and the sequencer lookup below
        // need it.
        EditorFixture::SetUp();
        input = std::make_unique<test::DesktopInput> (*editor);
        test::runOnMessageThread ([this]
                                  { sequencer = test::childOfType<OVSequencerPanel> (*editor); });
        ASSERT_NE (sequencer, nullptr);
    }

    void TearDown() override
    {
        // The input was built on a reference to the editor, so it goes before the base deletes the
        // editor.
        input.reset();
        EditorFixture::TearDown();
    }

    /** A point of the pattern grid, x as a fraction of its width. */
    juce::Point<float> inGrid (float fraction) const
    {
        // The point is local to the sequence view, halfway down it, and so fits calls that pass
        // that view as the target.
        const auto& view = *sequencer->sequenceView;
        return { (float) view.getWidth() * fraction, (float) view.getHeight() / 2.0f };
    }

    // Copies the scale state on the message thread, so that the checks compare a snapshot and not
    // a value that may be changing.
    OVScaleState scale()
    {
        OVScaleState state;
        test::runOnMessageThread ([&]
                                  { state = manager().getScaleState(); });
        return state;
    }

    std::unique_ptr<test::DesktopInput> input;
    // Borrowed from the editor's component tree; valid only while the editor lives.
    OVSequencerPanel* sequencer = nullptr;
};
} // namespace

// Checks the overlay rule as a pure function of the open overlay, the control and the button's new
// toggle state. A toggle button opens its own overlay when on, replacing another, and closes it
// when off. The sample and save buttons lead to the library even from the library itself. The MIDI
// button closes the library when turned on but leaves the mixer open, and an unknown control
// changes nothing.
TEST (EditorOverlay, TransitionsFollowTheTable)
{
    struct Row
    {
        Overlay from;
        Control control;
        bool toggledOn;
        Overlay to;
    };

    const Row rows[] = {
        { Overlay::None, Control::settingsButton, true, Overlay::Settings },
        { Overlay::Library, Control::settingsButton, true, Overlay::Settings },
        { Overlay::Settings, Control::settingsButton, false, Overlay::None },
        { Overlay::Mixer, Control::infoButton, true, Overlay::Info },
        { Overlay::Info, Control::infoButton, false, Overlay::None },
        { Overlay::None, Control::presetButton, true, Overlay::Library },
        { Overlay::Library, Control::presetButton, false, Overlay::None },
        { Overlay::Export, Control::sampleButton, false, Overlay::Library },
        { Overlay::Library, Control::sampleButton, false, Overlay::Library },
        { Overlay::Mixer, Control::saveButton, false, Overlay::Library },
        { Overlay::Library, Control::saveButton, false, Overlay::Library },
        { Overlay::None, Control::mixerButton, true, Overlay::Mixer },
        { Overlay::Mixer, Control::mixerButton, false, Overlay::None },
        { Overlay::Info, Control::exportButton, true, Overlay::Export },
        { Overlay::Export, Control::exportButton, false, Overlay::None },
        { Overlay::Settings, Control::settingsClose, false, Overlay::None },
        { Overlay::Library, Control::libraryClose, false, Overlay::None },
        { Overlay::Mixer, Control::mixerPanel, false, Overlay::None },
        { Overlay::Export, Control::exportPanel, false, Overlay::None },
        { Overlay::Info, Control::infoPanel, false, Overlay::None },
        { Overlay::Library, Control::midiButton, true, Overlay::None },
        { Overlay::Mixer, Control::midiButton, true, Overlay::Mixer },
        { Overlay::Settings, Control::midiButton, false, Overlay::Settings },
        { Overlay::Export, Control::other, true, Overlay::Export },
    };

    for (const auto& row : rows)
        EXPECT_EQ (OVEditor::nextOverlay (row.from, row.control, row.toggledOn), row.to)
            << "from " << (int) row.from << ", control " << (int) row.control << ", on " << row.toggledOn;
}

TEST_F (EditorFixture, SampleButtonsOpenTheLibraryAndUnknownButtonsChangeNothing)
{
    // Declared outside the lambdas because the buttons live across several trips to the message
    // thread. They are not children of the editor, which only listens to them, so it can tell the
    // sample button by its component ID alone; the stranger has none.
    std::unique_ptr<juce::TextButton> stranger, sampleButton;
    test::runOnMessageThread ([&]
                              {
        stranger = std::make_unique<juce::TextButton> ("stranger");
        sampleButton = std::make_unique<juce::TextButton> ("sample");
        sampleButton->setComponentID ("sbc3");

        for (auto* button : { stranger.get(), sampleButton.get() })
            button->addListener (editor.get()); });

    // Each click goes through the button's own click path to the editor, one after the other.
    const auto click = [] (juce::Button& button)
    {
        // triggerClick() only posts the click, so the queue has to be drained before the overlay
        // is read.
        test::runOnMessageThread ([&]
                                  { button.triggerClick(); });
        test::drainMessageQueue();
    };

    const auto overlay = [this]
    {
        Overlay o {};
        test::runOnMessageThread ([&]
                                  { o = editor->getOverlay(); });
        return o;
    };

    click (*stranger);
    EXPECT_EQ (overlay(), Overlay::None);

    click (*sampleButton);
    EXPECT_EQ (overlay(), Overlay::Library);

    // Opened from a sample button, the library shows its samples.
    test::runOnMessageThread ([&]
                              {
        OVLibraryPanel* library = nullptr;

        // Keeps the first library panel found among the direct children.
        for (auto* child : editor->getChildren())
            library = library != nullptr ? library : dynamic_cast<OVLibraryPanel*> (child);

        // A failed assertion leaves this lambda before the null pointer is used.
        ASSERT_NE (library, nullptr);
        EXPECT_TRUE (library->getSampleList().isVisible());
        EXPECT_FALSE (library->getPresetList().isVisible()); });

    // A second sample click must not close the library as a toggle would, and the stranger must
    // not close it either.
    click (*sampleButton);
    click (*stranger);
    EXPECT_EQ (overlay(), Overlay::Library);

    test::runOnMessageThread ([&]
                              {
        // Closing the overlay directly moves the panel but leaves the recorded overlay as it was,
        // so code that calls this has to update the state itself.
        editor->closeOverlay (true);
        EXPECT_EQ (editor->getOverlay(), Overlay::Library) << "the caller sets the state";
        // The buttons hold the editor as a listener, so they go while it still exists, and on the
        // message thread.
        stranger.reset();
        sampleButton.reset(); });
}

TEST_F (EditorOnDesktop, VerticalWheelOverTheGridZoomsInFifthsOfAClick)
{
    const auto& grid = *sequencer->sequenceView;

    // Two tenths make one step; three tenths back make one step out and leave a tenth pending,
    // which the next two tenths in make up.
    input->wheel (grid, inGrid (0.5f), 0.1f);
    EXPECT_EQ (scale().zoom, 0);
    input->wheel (grid, inGrid (0.5f), 0.1f);
    EXPECT_EQ (scale().zoom, 1);
    input->wheel (grid, inGrid (0.5f), -0.3f);
    EXPECT_EQ (scale().zoom, 0);
    // The pending tenth out takes half of this turn: -0.1 + 0.2 leaves 0.1, short of the 0.2 a
    // step needs. The next 0.1 completes it.
    input->wheel (grid, inGrid (0.5f), 0.2f);
    EXPECT_EQ (scale().zoom, 0) << "a tenth out was pending";
    input->wheel (grid, inGrid (0.5f), 0.1f);
    EXPECT_EQ (scale().zoom, 1);

    // Zooming keeps the point under the pointer: three quarters along, from 384 to 576 units.
    test::runOnMessageThread ([this]
                              { manager().setScale (0, 0.0); });
    // The view shows 384 units at either zoom while the whole pattern grows by half. The pointer
    // is at 0.75 * 384 = 288 units; after the step that point lies at 288 * 1.5 = 432, and keeping
    // it under the pointer takes a start of 432 - 288 = 144.
    input->wheel (grid, inGrid (0.75f), 0.2f);
    EXPECT_EQ (scale().zoom, 1);
    EXPECT_NEAR (scale().startBar, 144, 2);

    // A large turn zooms several steps, clamped at the last.
    input->wheel (grid, inGrid (0.75f), 1.4f);
    EXPECT_EQ (scale().zoom, 4);
}

TEST_F (EditorOnDesktop, HorizontalWheelScrollsByVisibleWidths)
{
    // Zoomed in first, because at zoom 0 the whole pattern is visible and there is nothing to
    // scroll.
    test::runOnMessageThread ([this]
                              { manager().setScale (2, 0.0); });
    ASSERT_EQ (scale().startBar, 0);

    // A quarter of a click scrolls a quarter of the 384 visible units, whatever the zoom.
    input->wheel (*sequencer->sequenceView, inGrid (0.5f), 0.0f, -0.25f);
    EXPECT_EQ (scale().startBar, 96);
    EXPECT_EQ (scale().zoom, 2);
    // Half a click back is 192 units, more than the 96 scrolled so far, so the start stops at 0
    // and does not go negative.
    input->wheel (*sequencer->sequenceView, inGrid (0.5f), 0.0f, 0.5f);
    EXPECT_EQ (scale().startBar, 0);

    // Over the scroll bar the wheel does the same, and the vertical one zooms.
    auto& bar = *sequencer->scrollBar;
    const auto onBar = bar.getLocalBounds().getCentre().toFloat();
    input->wheel (bar, onBar, 0.0f, -0.25f);
    EXPECT_EQ (scale().startBar, 96);
    input->wheel (bar, onBar, -0.2f);
    EXPECT_EQ (scale().zoom, 1);
}

TEST_F (EditorOnDesktop, WheelElsewhereUnderAnOverlayOrAPopupChangesNothing)
{
    // A point 10 pixels from the row's left edge lies on its controls. The full click sent here
    // would be five zoom steps over the grid, so a zoom of 0 shows that the wheel was ignored.
    auto& row = *sequencer->trackViews[2];
    input->wheel (row, { 10.0f, (float) row.getHeight() / 2.0f }, 1.0f);
    EXPECT_EQ (scale().zoom, 0) << "the row controls left of the grid";

    OVControlPanel* control = nullptr;
    test::runOnMessageThread ([&]
                              { control = test::childOfType<OVControlPanel> (*editor); });
    ASSERT_NE (control, nullptr);
    // The mixer button is a toggle: this click opens the mixer and the same click further down
    // closes it, so that the popup is tested with no overlay open.
    input->click (*control->mixerButton, control->mixerButton->getLocalBounds().getCentre().toFloat());
    test::runOnMessageThread ([this]
                              { ASSERT_EQ (editor->getOverlay(), Overlay::Mixer); });
    input->wheel (*sequencer, sequencer->getLocalBounds().getCentre().toFloat(), 1.0f);
    EXPECT_EQ (scale().zoom, 0) << "the mixer is open";
    input->click (*control->mixerButton, control->mixerButton->getLocalBounds().getCentre().toFloat());

    test::runOnMessageThread ([this]
                              {
        ASSERT_EQ (editor->getOverlay(), Overlay::None);
        // Raised straight on the manager's controller; with an editor open the popup shows at
        // once.
        manager().popupController->addPopupMessage (OVPopupType::presetLoadError, "Deep Lead", {});
        ASSERT_TRUE (manager().popupController->isVisible()); });
    input->wheel (*sequencer->sequenceView, inGrid (0.5f), 1.0f);
    EXPECT_EQ (scale().zoom, 0) << "a popup shows";
}

TEST_F (EditorOnDesktop, TheLibraryOpensOverTheInfoPanelSlidingAway)
{
    OVHeaderPanel* header = nullptr;
    OVInfoPanel* info = nullptr;
    OVLibraryPanel* library = nullptr;
    test::runOnMessageThread ([&]
                              {
        header = test::childOfType<OVHeaderPanel> (*editor);
        info = test::childOfType<OVInfoPanel> (*editor);
        library = test::childOfType<OVLibraryPanel> (*editor); });
    ASSERT_TRUE (header != nullptr && info != nullptr && library != nullptr);

    const auto clickOn = [this] (juce::Component& c)
    { input->click (c, c.getLocalBounds().getCentre().toFloat()); };
    // The two clicks follow each other directly, so that the info panel is still sliding out when
    // the library opens.
    clickOn (*header->infoButton);
    clickOn (*header->presetController->presetButton);

    // While the info panel's image slides up behind the header, the open library covers it.
    test::runOnMessageThread ([&]
                              {
        ASSERT_EQ (editor->getOverlay(), Overlay::Library);
        // Without a running animation the pixel comparison would pass without testing the overlap.
        ASSERT_TRUE (juce::Desktop::getInstance().getAnimator().isAnimating());
        // Painting the library alone gives the colours it should show. Where the whole editor has
        // the same pixel, nothing has been drawn over the library.
        const auto whole = test::paintToImage (*editor);
        const auto alone = test::paintToImage (*library);
        test::saveLook (whole, "editor_library_over_info");
        const auto area = library->getBounds();

        for (const auto fraction : { 0.1f, 0.5f, 0.9f })
        {
            // Three points along the library's diagonal, first in its own coordinates and then
            // shifted by its position into the editor's.
            const auto local = juce::Point<float> ((float) area.getWidth() * fraction, (float) area.getHeight() * fraction).toInt();
            const auto at = local + area.getPosition();
            EXPECT_EQ (whole.getPixelAt (at.x, at.y), alone.getPixelAt (local.x, local.y)) << fraction;
        }

        // A higher child index is further in front. The header has to stay above both panels, so
        // that they slide behind it, and the library above the info panel.
        EXPECT_LT (editor->getIndexOfChildComponent (info), editor->getIndexOfChildComponent (library));
        EXPECT_LT (editor->getIndexOfChildComponent (library), editor->getIndexOfChildComponent (header)); });
}

TEST (EditorSize, LimitsFollowTheDisplayHeight)
{
    struct Row
    {
        int displayHeight, minWidth, minHeight, maxWidth, maxHeight;
    };

    // Heights run from 30 to 95 percent of the display height, and widths are 4/3 of that, cut to
    // whole pixels. The width comes from the uncut height: for 768 the least height is 230.4,
    // giving 230, and the width is 307.2, giving 307, where 4/3 of 230 would give 306. A display
    // height of 0 gives limits of 0.
    const Row rows[] = {
        { 1000, 400, 300, 1266, 950 },
        { 1080, 432, 324, 1368, 1026 },
        { 768, 307, 230, 972, 729 },
        { 2160, 864, 648, 2736, 2052 },
        { 0, 0, 0, 0, 0 },
    };

    for (const auto& row : rows)
    {
        const auto limits = OVEditor::computeSizeLimits (row.displayHeight);
        EXPECT_EQ (limits.minWidth, row.minWidth) << row.displayHeight;
        EXPECT_EQ (limits.minHeight, row.minHeight) << row.displayHeight;
        EXPECT_EQ (limits.maxWidth, row.maxWidth) << row.displayHeight;
        EXPECT_EQ (limits.maxHeight, row.maxHeight) << row.displayHeight;
    }
}

TEST (EditorLayout, PanelsTileTheHeightWithOnePixelGaps)
{
    // The default size, exactly.
    const auto layout = OVEditor::computeLayout (1066, 800);
    EXPECT_EQ (layout.header, juce::Rectangle<int> (1, 0, 1064, 41));
    EXPECT_EQ (layout.control, juce::Rectangle<int> (1, 42, 1064, 203));
    EXPECT_EQ (layout.sequencer, juce::Rectangle<int> (1, 246, 1064, 445));
    EXPECT_EQ (layout.bottom, juce::Rectangle<int> (1, 692, 1064, 107));
    EXPECT_EQ (layout.sequencerOverlay, layout.sequencer);
    EXPECT_EQ (layout.fullOverlay, juce::Rectangle<int> (0, 42, 1066, 758));
    // Parked, the overlay ends exactly at the header's lower edge, which puts it wholly behind and
    // above the header.
    EXPECT_EQ (layout.parkedOverlay, juce::Rectangle<int> (0, 41 - 758, 1066, 758));

    // The same fractions at every size, down to nothing.
    for (const auto h : { 1026, 729, 324, 230, 20, 3, 0 })
    {
        const auto w = (int) ((float) h * 4.0f / 3.0f);
        const auto l = OVEditor::computeLayout (w, h);
        // Cuts to whole pixels as the layout does; rounding here would differ by one at some
        // heights.
        const auto at = [h] (float percent)
        { return (int) ((float) h * percent / 100.0f); };

        EXPECT_EQ (l.header.getHeight(), juce::jmin (h, at (5.2f))) << h;
        EXPECT_EQ (l.control.getY(), juce::jmin (h, l.header.getBottom() + 1)) << h;
        // At small heights a panel may be squeezed below its share, so only the upper bound holds
        // there. The exact shares and gaps are checked from 100 pixels up.
        EXPECT_LE (l.control.getHeight(), at (25.4f)) << h;

        if (h >= 100)
        {
            EXPECT_EQ (l.control.getHeight(), at (25.4f)) << h;
            EXPECT_EQ (l.bottom.getHeight(), at (13.5f) - 1) << h;
            EXPECT_EQ (l.bottom.getBottom(), h - 1) << h;
            EXPECT_EQ (l.sequencer.getY(), l.control.getBottom() + 1) << h;
            EXPECT_EQ (l.sequencer.getBottom() + 1, l.bottom.getY()) << h;
        }

        for (const auto& r : { l.header, l.control, l.sequencer, l.bottom })
        {
            EXPECT_GE (r.getHeight(), 0) << h;
            // The frame takes a pixel on either side. At a height of 0 the width is 0 too, and it
            // must not become -2.
            EXPECT_EQ (r.getWidth(), juce::jmax (0, w - 2)) << h;

            // A panel of no height draws nothing, so where its empty rectangle lies does not
            // matter.
            if (r.getHeight() > 0)
                EXPECT_LE (r.getBottom(), h) << h;
        }

        EXPECT_EQ (l.fullOverlay.getBottom(), h) << h;
        EXPECT_EQ (l.parkedOverlay.getBottom(), l.header.getBottom()) << h;
    }
}

TEST_F (EditorFixture, OpensAtTheStoredHeightAt4To3WithinTheDisplay)
{
    const auto limits = OVEditor::computeSizeLimits (displayHeight());

    test::runOnMessageThread ([&]
                              {
        // The stored height starts at 800 but is cut on a small display: a usable height of 768
        // allows at most 729.
        EXPECT_EQ (editor->getHeight(), juce::jmin (800, limits.maxHeight));
        EXPECT_EQ (editor->getWidth(), (int) ((float) editor->getHeight() * 4.0f / 3.0f));

        auto* constrainer = editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 4.0 / 3.0);
        EXPECT_EQ (constrainer->getMinimumHeight(), limits.minHeight);
        EXPECT_EQ (constrainer->getMaximumHeight(), limits.maxHeight);
        EXPECT_EQ (constrainer->getMaximumWidth(), limits.maxWidth);

        // The user's size is the manager's; a notified height resizes, cut to the display.
        editor->setSize (800, 600);
        EXPECT_EQ (manager().getEditorHeight(), 600);

        // The second argument asks for listeners to be told, which is what resizes the open
        // editor. The width is 700 * 4 / 3 = 933.3, cut to 933. The check needs a display with at
        // least 737 usable pixels, as 95 percent of less is under 700.
        manager().setEditorHeight (700, true);
        EXPECT_EQ (editor->getBounds().getHeight(), 700);
        EXPECT_EQ (editor->getWidth(), 933);

        manager().setEditorHeight (100000, true);
        EXPECT_EQ (editor->getHeight(), limits.maxHeight); });

    // A stored height taller than the display opens cut to it.
    test::runOnMessageThread ([&]
                              {
        // The old editor has to go first, or createEditorIfNeeded() would return it again. The
        // height is then stored without a notification, so the new editor can only learn it by
        // reading it on opening.
        editor.reset();
        manager().setEditorHeight (100000, false);
        editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));
        EXPECT_EQ (editor->getHeight(), limits.maxHeight); });
}

TEST_F (EditorFixture, RendersAtSmallDefaultAndLargestSize)
{
    test::runOnMessageThread ([this]
                              {
        const auto files = test::renderEditorSizes (*editor, manager(), "editor");

        for (const auto& file : files)
        {
            ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
            const auto image = juce::ImageFileFormat::loadFrom (file);
            ASSERT_TRUE (image.isValid());

            const auto w = image.getWidth();
            const auto h = image.getHeight();
            // Laid out from the image's own size, so the same probes fit every rendered size.
            const auto layout = OVEditor::computeLayout (w, h);
            const juce::Colour background (0xFF222222), header (0xFF3F424E), panel (0xFF2C2E37);

            // The frame, the header's lower edge and the gaps show the background; the
            // panels' places show their fills (the sequencer's below its rows).
            EXPECT_TRUE (test::pixelIs (image, 0, h / 2, background)) << file.getFileName();
            // getBottom() is one past a rectangle's last row, so this probes the gap itself and
            // not the panel's edge.
            EXPECT_TRUE (test::pixelIs (image, w / 2, layout.header.getBottom(), background)) << file.getFileName();
            EXPECT_TRUE (test::pixelIs (image, w / 2, layout.control.getBottom(), background)) << file.getFileName();
            EXPECT_TRUE (test::pixelIs (image, layout.header.getX() + 2, layout.header.getCentreY(), header)) << file.getFileName();
            EXPECT_TRUE (test::pixelIs (image, w / 2, layout.sequencer.getBottom() - 2, panel)) << file.getFileName();

            // The middle of the third snapshot key, a white key of the header's fill.
            const auto key = layout.bottom.getX() + layout.bottom.getWidth() * 33 / 56;
            EXPECT_TRUE (test::pixelIs (image, key, layout.bottom.getY() + layout.bottom.getHeight() * 6 / 10, header)) << file.getFileName();
        }

        // Resizing the editor normally stores the new height in the manager, so rendering several
        // sizes must put the old one back.
        EXPECT_EQ (manager().getEditorHeight(), 800) << "rendering leaves the stored height"; });
}

TEST_F (EditorFixture, ShowsPopupsRaisedBeforeItOpenedAndGivesTheControllerBack)
{
    test::runOnMessageThread ([this]
                              {
        editor.reset();
        // The manager owns the controller, so this reference stays valid while editors come and
        // go.
        auto& popups = *manager().popupController;
        popups.addPopupMessage (OVPopupType::presetLoadError, "Deep Lead", {});
        // With no editor to show it in, the message waits in the controller.
        EXPECT_FALSE (popups.isVisible());

        editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));
        EXPECT_EQ (popups.getParentComponent(), editor.get());
        EXPECT_TRUE (popups.isVisible());
        EXPECT_EQ (popups.getBounds(), editor->getLocalBounds());

        // The editor only borrows the controller as a child and must detach it when deleted, ready
        // for the next editor.
        editor.reset();
        EXPECT_EQ (popups.getParentComponent(), nullptr); });
}

TEST_F (EditorFixture, IsTheMidiMappingsEditorExactlyWhileOpen)
{
    test::runOnMessageThread ([this]
                              {
        auto& mapping = manager().midiManager.getMapping();
        // The cast gives the interface type that the mapping stores, so that like pointers are
        // compared.
        EXPECT_EQ (mapping.getEditor(), static_cast<OVMidiMapping::Editor*> (editor.get()));
        EXPECT_EQ (editor->getMappingButton (1100), nullptr) << "no panel shows the master volume yet";

        // The mapping outlives the editor, so the editor has to withdraw its pointer or the
        // mapping would keep a dangling one.
        editor.reset();
        EXPECT_EQ (mapping.getEditor(), nullptr); });
}

TEST (EditorLifecycle, OpenedAndClosedAHundredTimesOnAPlayingProcessor)
{
    test::MessageThreadOwned<OVProcessor> processor { makeEditor };
    test::runOnMessageThread ([&]
                              {
        // Prepared before the audio thread starts, with the block size that thread uses.
        processor->prepareToPlay (44100.0, 512);
        processor->getPlayhead().setPlaying (true, false, true); });

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // Stands in for a host's audio thread, so that editors open and close while blocks are being
    // processed.
    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2 * OVProcessor::numOutputBuses, 512);
        juce::MidiBuffer midi;

        while (running.load())
        {
            {
                // Holds the callback lock as a host's wrapper does during a block. The inner scope
                // releases it before the sleep, leaving the message thread time to take it.
                const juce::ScopedLock sl (processor->getCallbackLock());
                processor->processBlock (buffer, midi);
            }

            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        } });

    int desktopComponents = 0;
    // The baseline for the leak check at the end, taken before the first editor opens.
    test::runOnMessageThread ([&]
                              { desktopComponents = juce::Desktop::getInstance().getNumComponents(); });

    const auto blocksBefore = blocks.load();

    for (int round = 0; round < 100; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        test::runOnMessageThread ([&]
                                  {
            editor.reset (processor->createEditorIfNeeded());
            // A window of its own makes the editor paint and run its timers as in a host, and
            // counts it as a desktop component until it is deleted.
            editor->addToDesktop (0);
            editor->setVisible (true); });

        // Its timers, repaints and the popups' updates run while it is open.
        test::drainMessageQueue();

        test::runOnMessageThread ([&]
                                  { editor.reset(); });
    }

    // Delivers what the last editor left in the queue, so that a late callback to a deleted editor
    // would show up here.
    test::drainMessageQueue();
    // Ten more blocks than before the rounds show that the audio thread was not left blocked. This
    // is an EXPECT because returning early would destroy a thread not yet joined, which ends the
    // program.
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return blocks.load() > blocksBefore + 10; }));

    // The thread uses the processor, so it must be joined before releaseResources() and before the
    // processor is destroyed.
    running = false;
    audio.join();

    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);
        EXPECT_EQ (processor->getManager().popupController->getParentComponent(), nullptr);
        EXPECT_EQ (processor->getManager().midiManager.getMapping().getEditor(), nullptr);
        EXPECT_TRUE (processor->getPlayhead().playing);

        // No closed editor is left listening: a notified height reaches nobody.
        processor->getManager().setEditorHeight (640, true);
        processor->releaseResources(); });
}

namespace
{
/** An open editor on the desktop and the parts of it the closing tests drive. */
struct EditorParts
{
    // Searches only the editor's direct children and returns the first of the wanted type, or
    // null, so callers check before using it.
    template <typename Panel>
    Panel* find() const
    {
        for (auto* child : editor->getChildren())
            if (auto* panel = dynamic_cast<Panel*> (child))
                return panel;

        return nullptr;
    }

    void click (juce::Component& c, juce::Point<float> at) { input->click (c, at); }
    void click (juce::Component& c) { click (c, c.getLocalBounds().getCentre().toFloat()); }

    // Sends the controller on MIDI channel 1 with the value 1, then drains the queue so that a
    // binding is complete before the next gesture.
    void sendController (int cc)
    {
        test::runOnMessageThread ([&]
                                  { mapping.handleMessage (juce::MidiMessage::controllerEvent (1, cc, 1)); });
        test::drainMessageQueue();
    }

    // closeEditorAfter() fills these three by position, so their order matters. The mapping
    // belongs to the processor's manager; the editor and the input are only borrowed for the
    // gesture.
    OVMidiMapping& mapping;
    OVEditor* editor = nullptr;
    test::DesktopInput* input = nullptr;
};

/** Opens an editor, lets `gesture` work on it with real input, then deletes the editor as a
    host or the standalone program's quit does, with whatever overlay the gesture left open. */
void closeEditorAfter (test::MessageThreadOwned<OVProcessor>& processor, const std::function<void (EditorParts&)>& gesture)
{
    std::unique_ptr<OVEditor> editor;
    test::runOnMessageThread ([&]
                              { editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded())); });
    ASSERT_NE (editor, nullptr);

    {
        // The inner scope ends the input before the editor it refers to is deleted.
        test::DesktopInput input (*editor);
        EditorParts parts { processor->getManager().midiManager.getMapping(), editor.get(), &input };
        // The gesture runs in the calling thread and not on the message thread, so its clicks and
        // controllers make their own trips there.
        gesture (parts);
    }

    test::runOnMessageThread ([&]
                              { editor.reset(); });
}

// Clicks a parameter's box in the mapping overlay, which makes it the one the next controller is
// bound to. MIDI learn must already be open, as the box has to be visible.
void learn (EditorParts& parts, int parameterId)
{
    auto* overlay = parts.find<OVMappingPanel>();
    ASSERT_NE (overlay, nullptr);
    auto& box = *overlay->getBox ((juce::uint16) parameterId);
    ASSERT_TRUE (box.isVisible()) << parameterId;
    parts.click (box);
}

void openMidiLearn (EditorParts& parts)
{
    auto* header = parts.find<OVHeaderPanel>();
    ASSERT_NE (header, nullptr);
    parts.click (*header->midiButton);
}
} // namespace

TEST (EditorClosing, KeepsWhatSettingsAndMidiLearnChangedWhileOpen)
{
    struct Case
    {
        const char* name;
        std::function<void (EditorParts&)> gesture;
        std::function<void (OVMidiManager&)> check;
    };

    const Case cases[] = {
        { "a channel set in Settings", [] (EditorParts& parts)
          {
              auto* header = parts.find<OVHeaderPanel>();
              auto* settings = parts.find<OVSettingsPanel>();
              ASSERT_TRUE (header != nullptr && settings != nullptr);
              parts.click (*header->settingsButton);
              // Four pixels from the right edge lies the stepper's increase side. Three clicks
              // reach channel 3, counting up from 0 with no stored defaults.
              auto& stepper = *settings->mappingChannelStepper;

              for (int i = 0; i < 3; ++i)
                  parts.click (stepper, { (float) stepper.getWidth() - 4.0f, (float) stepper.getHeight() / 2.0f }); },
          [] (OVMidiManager& midi)
          { EXPECT_EQ (midi.getMappingChannel(), 3); } },
        { "a mapping learned", [] (EditorParts& parts)
          {
              openMidiLearn (parts);
              learn (parts, 10);
              // Controller 33 arrives while parameter 10 is learning, and so is bound to it.
              parts.sendController (33); },
          [] (OVMidiManager& midi)
          { EXPECT_EQ (midi.getMapping().getMapping (test::controllerOf (10)).cc, 33); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = OVDefaultsFile::getDefaultLocation();
        // Removes what an earlier case or run stored, so that the file read below can only come
        // from this editor.
        file.deleteFile();

        {
            // This scope ends both the editor and its processor before the file is read.
            test::MessageThreadOwned<OVProcessor> processor { makeEditor };
            closeEditorAfter (processor, c.gesture);
        }

        const auto stored = OVDefaultsFile (file).readMidiSettings();
        ASSERT_NE (stored, nullptr) << "the defaults file is written when the editor goes";

        test::runOnMessageThread ([&]
                                  {
            // A fresh processor loads the stored settings, so the check sees what reached the file
            // and not what the first processor held in memory.
            OVProcessor next;
            next.getManager().midiManager.loadSettingsFromXml (stored.get());
            c.check (next.getManager().midiManager); });
    }
}

TEST (EditorClosing, EndsMidiLearnSoThatNoControllerRebindsAfterwards)
{
    OVDefaultsFile::getDefaultLocation().deleteFile();
    test::MessageThreadOwned<OVProcessor> processor { makeEditor };
    // Refers into the processor's manager, so it can still be used once the editor is gone.
    auto& mapping = processor->getManager().midiManager.getMapping();

    // CC 33 goes to the snap toggle; the offset arrow is learning when the editor goes.
    closeEditorAfter (processor, [] (EditorParts& parts)
                      {
        openMidiLearn (parts);
        learn (parts, 10);
        parts.sendController (33);
        learn (parts, 530); });

    test::runOnMessageThread ([&]
                              {
        // -1 means that no parameter is waiting for a controller.
        EXPECT_EQ (mapping.getLearnController(), -1);
        // Sends the controller already bound to parameter 10. If learning had outlived the editor,
        // this message would move it to parameter 530. The queue is drained before the check, in
        // case a binding arrives late.
        mapping.handleMessage (juce::MidiMessage::controllerEvent (1, 33, 1)); });
    test::drainMessageQueue();

    test::runOnMessageThread ([&]
                              {
        // 255 lies outside the controller numbers 0 to 127, so it marks a parameter with no
        // controller.
        EXPECT_EQ (mapping.getMapping (test::controllerOf (530)).cc, 255) << "nothing rebinds";
        EXPECT_EQ (mapping.getMapping (test::controllerOf (10)).cc, 33) << "the controller keeps its parameter"; });
}
