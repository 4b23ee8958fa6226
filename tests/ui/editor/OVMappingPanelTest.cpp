/*
 * Checks the overlay that lays a box over each mappable control and lets the user assign MIDI
 * notes and controllers by clicking it. Most tests use small stand-alone panels that list their
 * buttons as targets; the last one runs the whole editor and opens the overlay with the header's
 * button. A click on a box makes its parameter the learning one, a message passed to the mapping
 * fills it in, and the message queue is then drained before boxes or mappings are read. Hiding the
 * overlay stops learning and writes the defaults file, which the tests delete up front because it
 * outlives a single test.
 */
#include "OVMappingPanel.h"
#include "OVBottomPanel.h"
#include "OVColours.h"
#include "OVDefaultsFile.h"
#include "OVEditor.h"
#include "OVHeaderPanel.h"
#include "OVProcessor.h"
#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/MidiParameters.h"

#include <gtest/gtest.h>

namespace
{
/** A panel with mappable buttons, listed as a real panel lists its controls. */
struct TargetPanel : juce::Component, OVMappingTarget::Source
{
    explicit TargetPanel (std::vector<juce::uint16> ids)
    {
        for (const auto id : ids)
        {
            auto& button = *buttons.add (new juce::TextButton (juce::String (id)));
            // The id travels with the button as a property, and both lookups below read it back
            // from there. The button's text is just for display.
            button.getProperties().set ("parameter", (int) id);
            addAndMakeVisible (button);
        }
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (10);
        // The empty case is caught before the division by the number of buttons. For two buttons
        // in an 800 wide panel the area is 780, each slice 390 and each button 378 after its
        // margin.
        const auto width = buttons.isEmpty() ? 0 : area.getWidth() / buttons.size();

        for (auto* b : buttons)
            b->setBounds (area.removeFromLeft (width).reduced (6));
    }

    // The areas are in this panel's own coordinates. The overlay has to convert them before it can
    // place a box.
    std::vector<OVMappingTarget> getMappingTargets() const override
    {
        std::vector<OVMappingTarget> targets;

        for (auto* b : buttons)
            targets.push_back ({ (juce::uint16) (int) b->getProperties()["parameter"], b->getBounds() });

        return targets;
    }

    // An id that isn't on this panel gives null, so a caller can ask one source after another.
    juce::Component* getControlForParameter (uint16_t id) const override
    {
        for (auto* b : buttons)
            if ((int) b->getProperties()["parameter"] == id)
                return b;

        return nullptr;
    }

    juce::OwnedArray<juce::TextButton> buttons;
};

/** The overlay over a control, a sequencer (with a mixer over it) and a bottom panel, on the
    desktop for real clicks. */
struct Editorish : juce::Component
{
    explicit Editorish (OVManager& manager)
        : overlay (manager, { &control, &sequencer, &mixer, &bottom })
    {
        for (auto* c : std::initializer_list<juce::Component*> { &control, &sequencer, &mixer, &bottom })
            addAndMakeVisible (c);

        // The mixer shares the sequencer's area, so it starts hidden and the sequencer's targets
        // are the ones in view.
        mixer.setVisible (false);
        // Added last, so the overlay lies above the panels and gets the clicks, and added without
        // being shown, so that a test decides when it appears.
        addChildComponent (overlay);
        // Sizing comes after all children are added, because it triggers resized, which lays them
        // out.
        setSize (800, 600);
    }

    void resized() override
    {
        // One pixel stays free between the rows: 0 to 150, 151 to 500 and 501 to 600.
        control.setBounds (0, 0, 800, 150);
        sequencer.setBounds (0, 151, 800, 349);
        mixer.setBounds (sequencer.getBounds());
        bottom.setBounds (0, 501, 800, 99);
        overlay.setBounds (getLocalBounds());
    }

    TargetPanel control { { 0, 500 } };
    TargetPanel sequencer { { 540, 1000 } };
    TargetPanel mixer { { 1100, 1101 } };
    TargetPanel bottom { { 2020 } };
    // Declared after the panels it holds pointers to, so it is destroyed before them.
    OVMappingPanel overlay;
};

class MappingPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from the default mappings, whatever an earlier one stored.
        OVDefaultsFile::getDefaultLocation().deleteFile();
        // Created after the file is gone, so that stored mappings can't reach this processor.
        processor = std::make_unique<test::MessageThreadOwned<OVProcessor>>();

        test::runOnMessageThread ([this]
                                  {
            window = std::make_unique<Editorish> (manager());
            window->overlay.setVisible (true);
            // The boxes are placed by this call, after the overlay is shown and the panels have
            // their bounds.
            window->overlay.updateBoxes(); });
        input = std::make_unique<test::DesktopInput> (*window);
    }

    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the input works on the window, and the
        // window's overlay refers to the manager inside the processor.
        input.reset();
        test::runOnMessageThread ([this]
                                  { window.reset(); });
        processor.reset();
    }

    OVManager& manager() { return (*processor)->getManager(); }
    OVMidiMapping& mapping() { return manager().midiManager.getMapping(); }

    // The pointer is dereferenced unchecked, so the id has to be one the overlay has a box for.
    OVMappingPanel::MappingBox& box (juce::uint16 id) { return *window->overlay.getBox (id); }

    // Delivers a message as if it came from a MIDI device. The queue is drained afterwards, so
    // that updates posted by the mapping have reached the boxes before the caller checks them.
    void send (const juce::MidiMessage& message)
    {
        test::runOnMessageThread ([&]
                                  { mapping().handleMessage (message); });
        test::drainMessageQueue();
    }

    // Returns a copy taken on the message thread. Mappings are looked up by controller index, not
    // by parameter id, hence the conversion.
    OVMidiMapping::Mapping mappingOf (juce::uint16 id)
    {
        OVMidiMapping::Mapping m;
        test::runOnMessageThread ([&]
                                  { m = mapping().getMapping (test::controllerOf (id)); });
        return m;
    }

    int learning()
    {
        int l = 0;
        test::runOnMessageThread ([&]
                                  { l = mapping().getLearnController(); });
        return l;
    }

    // Lists the ids of the boxes that are switched on, in the order of the parameter table.
    // Comparing the whole list also catches a second box left on by mistake.
    std::vector<juce::uint16> toggledBoxes()
    {
        std::vector<juce::uint16> ids;
        test::runOnMessageThread ([&]
                                  {
            for (const auto& p : OVConstants::midiParameters)
                if (window->overlay.getBox (p.id)->getToggleState())
                    ids.push_back (p.id); });
        return ids;
    }

    std::unique_ptr<test::MessageThreadOwned<OVProcessor>> processor;
    std::unique_ptr<Editorish> window;
    std::unique_ptr<test::DesktopInput> input;
};

juce::Point<float> centre (const juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}
} // namespace

TEST_F (MappingPanelTest, BoxesCoverTheListedControlsAndTheMixersWhileItShows)
{
    // Collects the visible boxes by parameter id, so a test can check both how many there are and
    // where each one lies.
    const auto shown = [this]
    {
        std::map<juce::uint16, juce::Rectangle<int>> boxes;
        test::runOnMessageThread ([&]
                                  {
            for (const auto& p : OVConstants::midiParameters)
                if (auto* b = window->overlay.getBox (p.id); b->isVisible())
                    boxes[p.id] = b->getBounds(); });
        return boxes;
    };

    auto boxes = shown();
    // Two from the control panel, two from the sequencer and one from the bottom panel; the hidden
    // mixer's two are left out.
    EXPECT_EQ (boxes.size(), 5u);
    EXPECT_EQ (boxes.count (1100), 0u);

    juce::Rectangle<int> expected;
    // The second sequencer button is at (406, 16) in its panel, 378 by 317 pixels. The panel
    // starts at y 151, so the box is expected at (406, 167) with the same size.
    test::runOnMessageThread ([&]
                              { expected = window->getLocalArea (&window->sequencer, window->sequencer.buttons[1]->getBounds()); });
    EXPECT_EQ (boxes[1000], expected) << "a box lies over its control, in the overlay's coordinates";

    test::runOnMessageThread ([this]
                              {
        window->mixer.setVisible (true);
        // The boxes are placed anew by hand after the mixer appears. The total stays at five,
        // since the mixer brings two and the covered sequencer loses two, so the ids are what
        // tells the states apart.
        window->overlay.updateBoxes(); });

    boxes = shown();
    EXPECT_EQ (boxes.size(), 5u);
    EXPECT_EQ (boxes.count (1000), 0u) << "the mixer's boxes replace the sequencer panel's";
    EXPECT_EQ (boxes.count (1101), 1u);
}

TEST_F (MappingPanelTest, ClicksLearnNotesAndControllersAndClearThem)
{
    const auto note = [] (int n)
    { return juce::MidiMessage::noteOn (1, n, (juce::uint8) 100); };
    const auto cc = [] (int n)
    { return juce::MidiMessage::controllerEvent (1, n, 64); };

    // A trigger learns a key, then a controller; learning stays on after each.
    input->click (box (0), centre (box (0)));
    EXPECT_EQ (learning(), test::controllerOf (0));
    send (note (100));
    // The fields are the parameter id, whether it follows a controller, the controller number and
    // the note number, with 255 for no number. The note turns the flag off.
    EXPECT_EQ (mappingOf (0), (OVMidiMapping::Mapping { 0, false, 255, 100 }));
    send (cc (7));
    // Learning a controller turns the flag back on but keeps note 100, so both numbers are stored
    // side by side.
    EXPECT_EQ (mappingOf (0), (OVMidiMapping::Mapping { 0, true, 7, 100 }));
    EXPECT_EQ (toggledBoxes(), std::vector<juce::uint16> { 0 });

    // Another box takes learning over; a continuous parameter learns controllers only, and takes
    // the number from the box that had it.
    input->click (box (500), centre (box (500)));
    EXPECT_EQ (toggledBoxes(), std::vector<juce::uint16> { 500 });
    // The note is sent before the controller to show that it is passed over without ending the
    // learning: the note field must still be 255 afterwards.
    send (note (101));
    send (cc (7));
    EXPECT_EQ (mappingOf (500), (OVMidiMapping::Mapping { 500, true, 7, 255 }));
    EXPECT_EQ (mappingOf (0).cc, 255) << "a number belongs to one mapping";

    // Clicking the learning box again stops learning.
    input->click (box (500), centre (box (500)));
    EXPECT_EQ (learning(), -1);
    EXPECT_TRUE (toggledBoxes().empty());
    // Sent while nothing learns, so the mapping must keep 7 and not take 9.
    send (cc (9));
    EXPECT_EQ (mappingOf (500).cc, 7);

    // A right-click and a double-click clear, and leave nothing learning.
    input->click (box (540), centre (box (540)));
    input->rightClick (box (0), centre (box (0)));
    // Clearing removes both numbers, including the note that was still stored, and leaves the
    // mapping in controller mode.
    EXPECT_EQ (mappingOf (0), (OVMidiMapping::Mapping { 0, true, 255, 255 }));
    EXPECT_EQ (learning(), -1);
    EXPECT_TRUE (toggledBoxes().empty());

    input->doubleClick (box (500), centre (box (500)));
    EXPECT_EQ (mappingOf (500), (OVMidiMapping::Mapping { 500, true, 255, 255 }));
    EXPECT_EQ (learning(), -1);
    EXPECT_TRUE (toggledBoxes().empty());
}

TEST_F (MappingPanelTest, HidingStopsLearningAndWritesTheDefaultsFile)
{
    const auto file = OVDefaultsFile::getDefaultLocation();
    // With no file present beforehand, finding one after hiding proves that hiding wrote it.
    file.deleteFile();

    input->click (box (2020), centre (box (2020)));
    send (juce::MidiMessage::noteOn (1, 110, (juce::uint8) 90));
    test::runOnMessageThread ([this]
                              { window->overlay.setVisible (false); });

    EXPECT_EQ (learning(), -1);
    EXPECT_TRUE (toggledBoxes().empty());

    const auto stored = OVDefaultsFile (file).readMidiSettings();
    ASSERT_NE (stored, nullptr) << "the defaults file is written on hiding";

    test::runOnMessageThread ([&]
                              {
        // A second processor reads the stored settings, so the note has to survive the round trip
        // through the file and can't come from the mapping still in memory.
        OVProcessor other;
        other.getManager().midiManager.loadSettingsFromXml (stored.get());
        EXPECT_EQ (other.getManager().midiManager.getMapping().getMapping (test::controllerOf (2020)).note, 110); });
}

TEST_F (MappingPanelTest, AResetKeepsTheLearningBoxAndLooksAreSaved)
{
    input->click (box (1000), centre (box (1000)));
    test::runOnMessageThread ([this]
                              {
        // Assigns numbers directly, not by learning, while the box of 1000 is learning. That gives
        // the picture assigned, unassigned and learning boxes at once.
        mapping().setControllerNote (test::controllerOf (540), 61);
        mapping().setControllerMode (test::controllerOf (540), false);
        mapping().setControllerCC (test::controllerOf (500), 74);
        mapping().setControllerCC (test::controllerOf (1000), 21); });
    test::drainMessageQueue();

    test::runOnMessageThread ([this]
                              {
        auto image = test::paintToImage (*window);
        test::saveLook (image, "mapping_overlay");

        // Just inside the left edge of the label an assigned box shows, and an unassigned one lacks.
        const auto labelEdge = [this] (TargetPanel& panel, int button)
        {
            const auto b = window->getLocalArea (&panel, panel.buttons[button]->getBounds());
            // The label's width follows the overlay's height: 600 * 3.6 / 100 is 21.6, truncated
            // to 21. For parameter 500, whose box is centred at x 595, the probe is 595 - 10 + 2 =
            // 587, at y 75.
            const auto w = (int) ((float) window->overlay.getHeight() * 3.6f / 100.0f);
            return juce::Point<int> (b.getX() + b.getWidth() / 2 - w / 2 + 2, b.getCentreY());
        };

        const auto assigned = labelEdge (window->control, 1);
        const auto unassigned = labelEdge (window->bottom, 0);
        EXPECT_TRUE (test::pixelIs (image, assigned.x, assigned.y, OVColours::well, 4));
        // The bottom panel's parameter has no number, so the same spot in its box must not have
        // the label's colour. Without this check, a box filled with that colour all over would
        // pass.
        EXPECT_FALSE (test::pixelIs (image, unassigned.x, unassigned.y, OVColours::well, 4)); });

    // A reset replaces the mappings but not the learning state, so the lit box and the learning
    // controller must still agree afterwards.
    test::runOnMessageThread ([this]
                              { mapping().reset(); });
    test::drainMessageQueue();
    EXPECT_EQ (toggledBoxes(), std::vector<juce::uint16> { 1000 }) << "the box still shows what learns";
    EXPECT_EQ (learning(), test::controllerOf (1000));
}

TEST (MappingInEditor, TheHeadersMidiButtonShowsThePanelsTargetsToLearn)
{
    OVDefaultsFile::getDefaultLocation().deleteFile();
    // The processor gets a factory for its editor, which createEditorIfNeeded uses below.
    test::MessageThreadOwned<OVProcessor> processor ([] (OVProcessor& p) -> juce::AudioProcessorEditor*
                                                     { return new OVEditor (p); });
    std::unique_ptr<OVEditor> editor;
    OVMappingPanel* overlay = nullptr;
    OVHeaderPanel* header = nullptr;
    std::vector<juce::Component*> sources;
    uint16_t learned = 0;

    test::runOnMessageThread ([&]
                              {
        editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));

        for (auto* child : editor->getChildren())
        {
            // Keeps the first child of the type and ignores later ones.
            overlay = overlay != nullptr ? overlay : dynamic_cast<OVMappingPanel*> (child);
            header = header != nullptr ? header : dynamic_cast<OVHeaderPanel*> (child);

            // A panel is a source through a second base class, so the cast goes across from the
            // component. Hidden panels are skipped, because the overlay is expected to show boxes
            // for visible ones alone.
            if (dynamic_cast<OVMappingTarget::Source*> (child) != nullptr && child->isVisible())
                sources.push_back (child);
        } });

    ASSERT_NE (overlay, nullptr);
    ASSERT_NE (header, nullptr);
    ASSERT_FALSE (sources.empty());

    {
        // The inner block ends the input's life before the editor is destroyed at the end of the
        // test.
        test::DesktopInput input (*editor);
        auto& midiButton = *header->midiButton;
        input.click (midiButton, centre (midiButton));

        // Every panel's targets, with the panel that shows each.
        std::vector<std::pair<OVMappingTarget, juce::Component*>> targets;
        test::runOnMessageThread ([&]
                                  {
            EXPECT_TRUE (overlay->isVisible());

            for (auto* panel : sources)
                for (const auto& t : dynamic_cast<OVMappingTarget::Source*> (panel)->getMappingTargets())
                    targets.push_back ({ t, panel });

            for (const auto& p : OVConstants::midiParameters)
            {
                // Goes through the whole parameter table instead of the found targets, so a box
                // that shows without a target fails as well as a target without a box.
                const auto it = std::find_if (targets.begin(), targets.end(), [&] (const auto& t)
                                              { return t.first.parameterId == p.id; });
                auto* box = overlay->getBox (p.id);
                EXPECT_EQ (box->isVisible(), it != targets.end()) << p.id;

                if (it != targets.end())
                {
                    auto* panel = it->second;
                    EXPECT_EQ (box->getBounds(), overlay->getLocalArea (panel, it->first.area)) << p.id;
                    auto* control = dynamic_cast<OVMappingTarget::Source*> (panel)->getControlForParameter (p.id);
                    // A control that isn't a button casts to null, and the editor must then answer
                    // null too. The comparison therefore covers both kinds of control.
                    EXPECT_EQ (editor->getMappingButton (p.id), dynamic_cast<juce::Button*> (control))
                        << p.id << ": the flash finds the button the box lies over";

                    // A trigger shows on the control its box frames.
                    if (auto* flashed = editor->getMappingButton (p.id); p.kind == OVMidiParameterKind::trigger)
                        EXPECT_TRUE (flashed != nullptr && overlay->getLocalArea (flashed, flashed->getLocalBounds()).contains (box->getBounds().getCentre()))
                            << p.id << " (" << p.name << ") flashes no control under its box";
                }
            } });
        // Checked before front() is used, which is undefined on an empty vector. The check sits
        // outside the lambda so that a failure ends the test.
        ASSERT_FALSE (targets.empty());

        // Takes whichever target comes first, so the test doesn't depend on a particular panel's
        // ids. The id is kept outside the block for the check of the stored file.
        learned = targets.front().first.parameterId;
        auto& box = *overlay->getBox (learned);
        input.click (box, centre (box));
        test::runOnMessageThread ([&]
                                  { processor->getManager().midiManager.getMapping().handleMessage (juce::MidiMessage::controllerEvent (1, 33, 1)); });
        test::drainMessageQueue();

        test::runOnMessageThread ([&]
                                  { test::saveLook (test::paintToImage (*editor), "mapping_overlay_editor"); });

        // The same button closes the overlay, and that has to stop learning and write the file
        // just as hiding it directly does.
        input.click (midiButton, centre (midiButton));
        test::runOnMessageThread ([&]
                                  {
            EXPECT_FALSE (overlay->isVisible());
            EXPECT_EQ (processor->getManager().midiManager.getMapping().getLearnController(), -1); });
    }

    const auto stored = OVDefaultsFile (OVDefaultsFile::getDefaultLocation()).readMidiSettings();
    ASSERT_NE (stored, nullptr);

    test::runOnMessageThread ([&]
                              {
        OVProcessor other;
        other.getManager().midiManager.loadSettingsFromXml (stored.get());
        EXPECT_EQ (other.getManager().midiManager.getMapping().getMapping (test::controllerOf (learned)).cc, 33);
        // Destroyed here so that it happens on the message thread and while the processor still
        // exists; left to the pointer's own destructor, it would run on the test's thread.
        editor.reset(); });
}
