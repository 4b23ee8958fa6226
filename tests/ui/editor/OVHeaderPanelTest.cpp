/*
 * Clicks, drags and types on the header of a real editor and checks the effects on the editor's
 * overlay, the playhead, the undo history and the stored presets. A fixture builds a plug-in or
 * standalone processor, lets it create the editor and finds the header among the editor's
 * children; input is attached only when a test shows the editor on the desktop. State is changed
 * and read on the message thread, and gestures whose effects may arrive later are followed by
 * draining its queue. Layout and drawing are checked by resizing components directly and by
 * counting painted pixels.
 */
#include "OVHeaderPanel.h"
#include "OVEditor.h"
#include "OVIcons.h"
#include "OVLibraryPanel.h"
#include "OVProcessor.h"
#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/EditorRender.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
using Overlay = OVEditor::Overlay;

// The factory handed to the processor. The editor it returns is owned by whoever asks the
// processor for it, here the fixture.
juce::AudioProcessorEditor* makeEditor (OVProcessor& p)
{
    return new OVEditor (p);
}

// JUCE's base constructor picks up the wrapper type announced beforehand on the same thread, so
// announcing, constructing and resetting share one message-thread call. Without the reset, a
// plug-in processor made after a standalone one could come out as standalone too.
std::unique_ptr<OVProcessor> makeProcessor (bool standalone)
{
    std::unique_ptr<OVProcessor> processor;
    test::runOnMessageThread ([&]
                              {
        if (standalone)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);

        processor = std::make_unique<OVProcessor> (makeEditor);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); });
    return processor;
}

/** An editor of a plug-in or standalone processor on the desktop, with its header found. */
class HeaderFixture
{
public:
    // Leaves header null when no child of the editor is a header, which is why the tests assert it
    // before use.
    explicit HeaderFixture (bool standalone)
        : processor (makeProcessor (standalone))
    {
        test::runOnMessageThread ([this]
                                  {
            // The processor keeps only a plain pointer to its active editor, so the fixture takes
            // ownership here and has to delete it.
            editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));

            for (auto* child : editor->getChildren())
                if (auto* h = dynamic_cast<OVHeaderPanel*> (child))
                    header = h; });
    }

    // Runs against the direction of use: the input refers to the editor, and the editor tells its
    // processor when it is deleted, so the processor must still be alive then.
    ~HeaderFixture()
    {
        test::runOnMessageThread ([this]
                                  {
            input.reset();
            editor.reset();
            processor.reset(); });
    }

    // Has to run before click or any use of input, which is null until then. Tests that only
    // measure or paint skip it.
    void showOnDesktop() { input = std::make_unique<test::DesktopInput> (*editor); }

    void click (juce::Component& c) { input->click (c, c.getLocalBounds().toFloat().getCentre()); }

    // Runs fn on the message thread and hands its result back to the test thread. The result is
    // value-initialised first and then assigned, so fn must return by value a type that allows
    // both.
    template <typename Fn>
    auto read (Fn&& fn)
    {
        decltype (fn()) value {};
        test::runOnMessageThread ([&]
                                  { value = fn(); });
        return value;
    }

    OVManager& manager() { return processor->getManager(); }
    OVPlayhead& playhead() { return manager().getPlayhead(); }

    std::unique_ptr<OVProcessor> processor;
    std::unique_ptr<OVEditor> editor;
    // Owned by the editor, so it dangles once the editor has been reset.
    OVHeaderPanel* header = nullptr;
    std::unique_ptr<test::DesktopInput> input;
};

class HeaderPlugin : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests below can
        // dereference the header freely.
        ASSERT_NE (f.header, nullptr);
        f.showOnDesktop();
    }

    HeaderFixture f { false };
};
} // namespace

TEST_F (HeaderPlugin, OverlayButtonsDriveTheEditorsOverlayAndTheirToggles)
{
    auto& h = *f.header;
    auto& presets = *h.presetController;
    OVLibraryPanel* library = nullptr;
    test::runOnMessageThread ([&]
                              {
        // Keeps the first library panel found; later children cannot replace it.
        for (auto* child : f.editor->getChildren())
            library = library != nullptr ? library : dynamic_cast<OVLibraryPanel*> (child); });
    ASSERT_NE (library, nullptr);

    // One click with the complete state expected afterwards. The rows form a single sequence: each
    // starts from what the row before it left, so their order matters and a new row shifts the
    // start of all that follow.
    struct Row
    {
        const char* gesture;
        juce::Component* target;
        Overlay overlay;
        bool settingsOn, infoOn, presetOn, midiOn, saveFormOn;
    };

    // The logo toggles the same overlay as the info button, so with info open its first click
    // closes it and its second opens it again. Save behaves differently by state: it opens the
    // library together with the form when the library is closed, but only shows or hides the form
    // when the library is already open.
    const Row rows[] = {
        { "settings", h.settingsButton.get(), Overlay::Settings, true, false, false, false, false },
        { "info over settings", h.infoButton.get(), Overlay::Info, false, true, false, false, false },
        { "logo acts as info", h.logoButton.get(), Overlay::None, false, false, false, false, false },
        { "logo again", h.logoButton.get(), Overlay::Info, false, true, false, false, false },
        { "load", presets.loadButton.get(), Overlay::Library, false, false, true, false, false },
        { "save keeps the library and shows the form", presets.saveButton.get(), Overlay::Library, false, false, true, false, true },
        { "save again hides the form", presets.saveButton.get(), Overlay::Library, false, false, true, false, false },
        { "and shows it once more", presets.saveButton.get(), Overlay::Library, false, false, true, false, true },
        { "preset name closes", presets.presetButton.get(), Overlay::None, false, false, false, false, false },
        { "save opens the library with the form", presets.saveButton.get(), Overlay::Library, false, false, true, false, true },
        { "MIDI learn closes the library", h.midiButton.get(), Overlay::None, false, false, false, true, false },
        { "settings closes MIDI learn", h.settingsButton.get(), Overlay::Settings, true, false, false, false, false },
        { "settings off", h.settingsButton.get(), Overlay::None, false, false, false, false, false },
    };

    for (const auto& row : rows)
    {
        f.click (*row.target);
        // The overlay may change in a posted message, so the queue is emptied before the toggles
        // are compared.
        test::drainMessageQueue();

        test::runOnMessageThread ([&]
                                  {
            EXPECT_EQ (f.editor->getOverlay(), row.overlay) << row.gesture;
            EXPECT_EQ (h.settingsButton->getToggleState(), row.settingsOn) << row.gesture;
            EXPECT_EQ (h.infoButton->getToggleState(), row.infoOn) << row.gesture;
            EXPECT_EQ (presets.presetButton->getToggleState(), row.presetOn) << row.gesture;
            EXPECT_EQ (h.midiButton->getToggleState(), row.midiOn) << row.gesture;
            EXPECT_EQ (library->isSavePresetPanelShowing(), row.saveFormOn) << row.gesture; });
    }
}

TEST_F (HeaderPlugin, ASaveThroughTheFormClosesTheLibrary)
{
    auto& presets = *f.header->presetController;
    OVLibraryPanel* library = nullptr;
    test::runOnMessageThread ([&]
                              {
        for (auto* child : f.editor->getChildren())
            library = library != nullptr ? library : dynamic_cast<OVLibraryPanel*> (child); });
    ASSERT_NE (library, nullptr);

    // With no overlay open, one click on save brings up both the library and its form, which the
    // assertion below confirms before the form is filled in.
    f.click (*presets.saveButton);
    test::drainMessageQueue();
    ASSERT_TRUE (f.read ([&]
                         { return library->isSavePresetPanelShowing(); }));

    test::runOnMessageThread ([&]
                              { library->getSavePresetPanel().getNameEditor().setText ("Kept Groove", false); });
    f.click (library->getSavePresetPanel().getSaveButton());
    test::drainMessageQueue();

    // The stored preset's id is the typed name with a U in front, so the lookup needs "UKept
    // Groove" rather than "Kept Groove".
    EXPECT_TRUE (f.read ([&]
                         { return f.manager().presetManager.getPresetFile ("UKept Groove").existsAsFile(); }));
    EXPECT_EQ (f.read ([&]
                       { return f.editor->getOverlay(); }),
               Overlay::None);
    EXPECT_FALSE (f.read ([&]
                          { return library->isSavePresetPanelShowing(); }));
}

TEST_F (HeaderPlugin, UndoRedoAndCollapseActOnTheModel)
{
    auto& h = *f.header;
    auto& actions = f.manager().actionManager;

    // Undo leaves the tempo to the host while synced.
    test::runOnMessageThread ([&]
                              {
        f.playhead().setSync (false, true);
        // The tempo change sits between startAction and endAction and so forms one undo step: a
        // single undo goes from 90 back to the initial 120, and redo returns to 90.
        actions.startAction();
        f.playhead().setTempo (90.0, true);
        actions.endAction(); });

    f.click (*h.undoButton);
    EXPECT_DOUBLE_EQ (f.read ([&]
                              { return f.playhead().tempo; }),
                      120.0);

    // The history is empty by now, so this click has to leave the tempo alone instead of failing
    // or going back further.
    f.click (*h.undoButton);
    EXPECT_DOUBLE_EQ (f.read ([&]
                              { return f.playhead().tempo; }),
                      120.0)
        << "nothing further to undo";

    f.click (*h.redoButton);
    EXPECT_DOUBLE_EQ (f.read ([&]
                              { return f.playhead().tempo; }),
                      90.0);

    test::runOnMessageThread ([&]
                              {
        EXPECT_TRUE (h.undoButton->isRegisteredForShortcut (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_TRUE (h.redoButton->isRegisteredForShortcut (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
        // Starts from a height of 600, so the collapse button has a visible change to make.
        f.manager().setEditorHeight (600, true); });

    f.click (*h.collapseButton);
    EXPECT_EQ (f.read ([&]
                       { return f.manager().getEditorHeight(); }),
               f.read ([&]
                       { return f.editor->getHeight(); }));
    // The button aims for 800 but stops at the limit for the primary display: a limit of 700 gives
    // 700, while 900 still gives 800. The check before this one makes sure the model and the
    // actual window agree on the height.
    EXPECT_EQ (f.read ([&]
                       { return f.editor->getHeight(); }),
               f.read ([&]
                       { return juce::jmin (800, OVEditor::computeSizeLimits (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getHeight()).maxHeight); }));
}

TEST_F (HeaderPlugin, SyncDecidesWhetherPlayAndTempoAnswer)
{
    auto& transport = *f.header->transport;
    auto& slider = *transport.tempoSlider;
    const auto space = juce::KeyPress (' ', juce::ModifierKeys(), 0);
    // Measured on the message thread at every call, as component bounds belong to that thread.
    const auto sliderCentre = [&]
    { return f.read ([&]
                     { return slider.getLocalBounds().toFloat().getCentre(); }); };

    // The sync button is null in a standalone header, so it is checked before being clicked.
    ASSERT_NE (transport.syncButton, nullptr);
    ASSERT_TRUE (f.read ([&]
                         { return f.playhead().sync; }));

    // Synced: the host runs the transport and the tempo.
    f.click (*transport.playButton);
    // Dragging upwards raises the tempo when it is free, as the next test shows; while synced the
    // same gesture must leave it at 120.
    f.input->drag (slider, sliderCentre(), sliderCentre() - juce::Point<float> (0.0f, 60.0f));
    test::runOnMessageThread ([&]
                              {
        EXPECT_FALSE (f.playhead().playing);
        EXPECT_DOUBLE_EQ (f.playhead().tempo, 120.0);
        // The space bar follows sync as well: it becomes a shortcut of the play button only after
        // sync is switched off.
        EXPECT_FALSE (transport.playButton->isRegisteredForShortcut (space));

        // Sets the model directly, as a host's tempo change would, and reads the slider in the
        // same call, so the display has to update at once. The half beat must survive, although
        // drags snap to whole beats.
        f.playhead().setTempo (133.5, true);
        EXPECT_EQ (slider.getValue(), 133.5) << "the display follows the host"; });

    f.click (*transport.syncButton);
    test::runOnMessageThread ([&]
                              {
        EXPECT_FALSE (f.playhead().sync);
        EXPECT_TRUE (transport.playButton->isRegisteredForShortcut (space)); });

    struct Row
    {
        const char* gesture;
        bool playing;
    };

    // The same button starts and stops, so each click must flip both the playhead and the button's
    // own toggle.
    for (const auto& row : { Row { "play", true }, Row { "stop", false }, Row { "play again", true } })
    {
        f.click (*transport.playButton);
        test::runOnMessageThread ([&]
                                  {
            EXPECT_EQ (f.playhead().playing, row.playing) << row.gesture;
            EXPECT_EQ (transport.playButton->getToggleState(), row.playing) << row.gesture; });
    }

    test::runOnMessageThread ([&]
                              {
        // Bypasses the button, so its toggle can only be right if the header listens to the
        // playhead.
        f.playhead().setSync (true, true);
        EXPECT_TRUE (transport.syncButton->getToggleState()) << "a sync change from elsewhere shows"; });
}

TEST_F (HeaderPlugin, TempoDragsInWholeBeatsWithinTheRangeAndTypesExactly)
{
    auto& slider = *f.header->transport->tempoSlider;
    test::runOnMessageThread ([&]
                              { f.playhead().setSync (false, true); });

    const auto centre = f.read ([&]
                                { return slider.getLocalBounds().toFloat().getCentre(); });

    // 3000 pixels span the whole range: 60 pixels up is about 20 BPM, snapped to whole ones.
    f.input->drag (slider, centre, centre - juce::Point<float> (0.0f, 60.0f), 6);
    const auto dragged = f.read ([&]
                                 { return f.playhead().tempo; });
    // Only a lower bound is checked, because the exact distance counted by the slider may differ a
    // little from the 60 pixels. Comparing the tempo with its own rounding then proves the snap
    // without fixing the value.
    EXPECT_GT (dragged, 130.0);
    EXPECT_DOUBLE_EQ (dragged, std::round (dragged));

    // One click must undo the entire gesture; if every mouse move were recorded separately, the
    // tempo would stop somewhere between 120 and the dragged value.
    f.click (*f.header->undoButton);
    EXPECT_DOUBLE_EQ (f.read ([&]
                              { return f.playhead().tempo; }),
                      120.0)
        << "the drag is one undo step";

    // Far past either end stays inside the range.
    f.input->drag (slider, centre, centre + juce::Point<float> (0.0f, 4000.0f), 4);
    EXPECT_DOUBLE_EQ (f.read ([&]
                              { return f.playhead().tempo; }),
                      OVPlayhead::minTempo);
    // The drag starts at the minimum, so it needs the full 3000 pixels to reach the top; 6000 goes
    // well past it.
    f.input->drag (slider, centre, centre - juce::Point<float> (0.0f, 6000.0f), 4);
    EXPECT_DOUBLE_EQ (f.read ([&]
                              { return f.playhead().tempo; }),
                      OVPlayhead::maxTempo);

    test::runOnMessageThread ([&]
                              { slider.showTextBox(); });
    // A quarter beat checks that typed values skip the whole-beat snapping that drags get.
    f.input->type ("97.25");
    f.input->key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_DOUBLE_EQ (f.read ([&]
                              { return f.playhead().tempo; }),
                      97.25);
}

TEST (HeaderStandalone, HasNoSyncAndKeepsTheTempoFieldWidth)
{
    // Both fixtures live at once, the standalone one built first, so this also depends on the
    // wrapper type being reset between them.
    HeaderFixture standalone { true };
    HeaderFixture plugin { false };
    ASSERT_NE (standalone.header, nullptr);
    ASSERT_NE (plugin.header, nullptr);

    test::runOnMessageThread ([&]
                              {
        auto& transport = *standalone.header->transport;
        EXPECT_EQ (transport.syncButton, nullptr);
        // The missing sync button must not let the tempo field grow into its place, so the width
        // has to equal that of the plug-in header.
        EXPECT_EQ (transport.tempoSlider->getWidth(), plugin.header->transport->tempoSlider->getWidth());
        EXPECT_GT (transport.tempoSlider->getWidth(), 0); });

    // Both headers, for looking at.
    for (auto* fixture : { &standalone, &plugin })
        test::runOnMessageThread ([&]
                                  { test::saveLook (test::paintToImage (*fixture->header), fixture == &standalone ? "header_standalone" : "header_plugin"); });

    // Resizes and paints the editor itself, which needs no desktop window.
    test::runOnMessageThread ([&]
                              { test::renderEditorSizes (*standalone.editor, standalone.manager(), "editor_standalone"); });
}

TEST (HeaderLayout, NarrowHeadersGiveTheRightSquaresRoomFirst)
{
    HeaderFixture f { false };
    ASSERT_NE (f.header, nullptr);

    struct Row
    {
        int width, height;
    };

    // Goes from a roomy header down to an empty one, where widths have to reach zero without
    // turning negative.
    for (const auto& row : { Row { 1064, 41 }, Row { 300, 41 }, Row { 120, 41 }, Row { 0, 41 } })
        test::runOnMessageThread ([&]
                                  {
            auto& h = *f.header;
            // Resizing the header alone lays out its children at once, so their bounds can be read
            // right after this without draining the queue.
            h.setSize (row.width, row.height);
            const auto label = juce::String (row.width) + "x" + juce::String (row.height);

            // The squares sit edge to edge from the working area's right end, leftwards.
            auto right = juce::jmax (row.width - (int) ((float) row.width * 1.2f / 100.0f), 0);

            // Walks from right to left, each square's left edge becoming the next one's right
            // edge. At width 1064 the margin is 12.768, cut to 12, so the first square ends at
            // 1052; with squares 41 wide the next ones end at 1011, 970 and 929.
            for (auto* square : { h.collapseButton.get(), h.infoButton.get(), h.settingsButton.get(), h.midiButton.get() })
            {
                EXPECT_EQ (square->getRight(), right) << label;
                EXPECT_LE (square->getWidth(), row.height) << label;
                right = square->getX();
            }

            // However narrow the header, the leftmost square may touch the logo but not cover it.
            EXPECT_GE (h.midiButton->getX(), h.logoButton->getRight()) << label;

            EXPECT_GE (h.undoButton->getWidth(), 0) << label;
            // Redo normally ends before the MIDI square. When the preset field itself reaches past
            // that square, its right edge is the limit instead.
            EXPECT_LE (h.redoButton->getRight(), juce::jmax (h.midiButton->getX(), h.presetController->getRight())) << label;

            // Full proportions are only expected with enough room. For 1064 by 41, undo is 49.2
            // cut to 49 wide and the preset field 290.47 cut to 290.
            if (row.width >= 1000)
            {
                EXPECT_EQ (h.collapseButton->getWidth(), row.height) << label;
                EXPECT_EQ (h.undoButton->getWidth(), (int) ((float) row.height * 1.2f)) << label;
                EXPECT_EQ (h.presetController->getWidth(), (int) ((float) row.width * 27.3f / 100.0f)) << label;
            }

            // Undo gives up its width completely at this size, while the squares may still keep
            // some.
            if (row.width <= 120)
                EXPECT_EQ (h.undoButton->getWidth(), 0) << label; });
}

TEST_F (HeaderPlugin, PlayInPerformModePlaysTheFirstSoloKeyAndStopsAllKeys)
{
    auto& transport = *f.header->transport;
    test::runOnMessageThread ([&]
                              {
        // Play ignores clicks while synced, so sync goes off before perform mode is switched on.
        f.playhead().setSync (false, true);
        f.playhead().setPerformMode (true); });

    f.click (*transport.playButton);
    test::runOnMessageThread ([&]
                              {
        // No key was pressed beforehand: the play click itself turned on solo key 0, and the
        // second click below has to release it along with the transport.
        EXPECT_TRUE (f.manager().sequencer.getSolo (0)) << "the solo octave's ALL key";
        EXPECT_TRUE (f.playhead().playing);
        EXPECT_TRUE (transport.playButton->getToggleState()); });

    f.click (*transport.playButton);
    test::runOnMessageThread ([&]
                              {
        EXPECT_FALSE (f.manager().sequencer.getSolo (0));
        EXPECT_FALSE (f.playhead().playing); });
}

TEST (PresetController, ArrowsStepTheListAndLongNamesAreCut)
{
    test::MessageThreadOwned<OVProcessor> processor;
    std::vector<int> steps;
    std::unique_ptr<OVPresetController> controller;
    test::runOnMessageThread ([&]
                              {
        // The callback refers to the local list of steps, which is declared earlier and so
        // outlives the controller.
        controller = std::make_unique<OVPresetController> (processor->getManager(), [&] (int step)
                                                           { steps.push_back (step); });
        controller->setSize (290, 41); });

    {
        // The block ends the input before the controller it is attached to is deleted at the end
        // of the test.
        test::DesktopInput input { *controller };
        input.click (*controller->previousButton, { 5.0f, 20.0f });
        input.click (*controller->nextButton, { 5.0f, 20.0f });
        input.click (*controller->nextButton, { 5.0f, 20.0f });
    }

    // The arrows report a relative step and the controller changes no preset itself, so the list
    // holds exactly one entry per click, in click order.
    EXPECT_EQ (steps, (std::vector<int> { -1, 1, 1 }));

    struct Row
    {
        juce::String id, shown, tooltip;
    };

    // The first letter of an id is dropped from both texts. A name of 23 characters is shown
    // whole; one of 24 keeps its first 22 plus two dots, and the tooltip still has it all. For a
    // preset inside a pack, the button shows the part after the slash and the tooltip the full
    // path.
    const Row rows[] = {
        { "U" + juce::String::repeatedString ("a", 23), juce::String::repeatedString ("a", 23), juce::String::repeatedString ("a", 23) },
        { "U" + juce::String::repeatedString ("b", 24), juce::String::repeatedString ("b", 22) + "..", juce::String::repeatedString ("b", 24) },
        { "IPack/Deep Night", "Deep Night", "Pack/Deep Night" },
    };

    test::runOnMessageThread ([&]
                              {
        for (const auto& row : rows)
        {
            controller->presetButton->showPreset (row.id);
            EXPECT_EQ (controller->presetButton->getButtonText(), row.shown) << row.id;
            EXPECT_EQ (controller->presetButton->getTooltip(), row.tooltip) << row.id;
        }

        // Deleted on the message thread, as a component should be, and before the processor whose
        // manager it was given.
        controller.reset(); });
}

TEST_F (HeaderPlugin, PlayDuringAPreviewOnlyEndsThePreview)
{
    auto& presets = f.manager().presetManager;
    test::runOnMessageThread ([&]
                              {
        f.playhead().setSync (false, true);
        // Previews the preset that is already loaded, so the test needs no other preset to exist.
        presets.previewPreset (presets.getLoadedPresetId()); });
    ASSERT_TRUE (f.read ([&]
                         { return presets.getPreviewedPresetId().isNotEmpty(); }))
        << presets.getLoadedPresetId();

    // A preview takes precedence over the transport: this click only ends it, and a second one is
    // needed to start playing.
    f.click (*f.header->transport->playButton);
    test::runOnMessageThread ([&]
                              {
        EXPECT_TRUE (presets.getPreviewedPresetId().isEmpty());
        EXPECT_FALSE (f.playhead().playing) << "the preview had started from a stopped transport"; });

    f.click (*f.header->transport->playButton);
    EXPECT_TRUE (f.read ([&]
                         { return f.playhead().playing; }));
}

TEST_F (HeaderPlugin, TheLogoDrawsWhollyOnTheStripAtEverySize)
{
    test::runOnMessageThread ([this]
                              {
        for (const int height : { 800, 324 })
        {
            // The width follows at 4:3 in whole pixels: 800 gives 1066 and 324 gives 432. The
            // header is laid out within this call, so the logo's bounds are current on the next
            // line.
            f.editor->setSize (height * 4 / 3, height);
            auto& logo = *f.header->logoButton;
            const auto H = logo.getHeight();

            // The image area reaches a header height above and below the strip; the button fits
            // its artwork into it, centred.
            const auto area = logo.getImageBounds();
            juce::Image canvas (juce::Image::ARGB, (int) std::ceil (area.getRight()), (int) std::ceil (area.getHeight()), true);
            {
                // The inner block destroys the Graphics object before the pixels are read, so all
                // drawing has reached the image.
                juce::Graphics g (canvas);
                // Moves the area's top to the canvas's first row, so artwork lying above the
                // button is painted and counted instead of being clipped.
                getIcon ("logo")->drawWithin (g, area.withY (0.0f), juce::RectanglePlacement::centred, 1.0f);
            }

            // The area starts above the button at a negative y, so negating it gives the button's
            // top row on the canvas: with y at -40 and a height of 40, the strip covers rows 40 to
            // 79.
            const auto stripTop = (int) -area.getY();
            int onStrip = 0, cutOff = 0;

            // Every pixel with any opacity, including faint antialiased edges, raises one of the
            // two counters, chosen by whether it lies within the button's bounds.
            for (int y = 0; y < canvas.getHeight(); ++y)
                for (int x = 0; x < canvas.getWidth(); ++x)
                    if (canvas.getPixelAt (x, y).getAlpha() > 0)
                        ++(y >= stripTop && y < stripTop + H && x < logo.getWidth() ? onStrip : cutOff);

            EXPECT_EQ (cutOff, 0) << height << ": pixels the header cuts off";
            // Guards against an empty result, since a logo that drew nothing would also have no
            // pixels cut off. At a height of 40 more than 400 pixels are required.
            EXPECT_GT (onStrip, H * H / 4) << height;
        } });
}
