// Renders every widget of the toolkit in every state into one PNG sheet ("looks/widgets.png"
// beside the test program): normal, hover, down, disabled and toggled, each brought about by
// desktop input where the state comes from the mouse.

#include "OVDefaultLAF.h"
#include "OVDynamicStepper.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVPitchStepper.h"
#include "OVProcessor.h"
#include "OVRangeBar.h"
#include "OVSampleButton.h"
#include "OVSearchBox.h"
#include "OVShadow.h"
#include "OVStepper.h"
#include "OVSwitch.h"
#include "ovk/StackBlur.h"

#include "support/AudioFixtures.h"
#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/StepRecorder.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
/** One widget of the sheet and how each state is brought about on it. */
struct Row
{
    juce::String name;
    juce::Component* widget;
    // In the widget's own coordinates; hover, press and release all use it.
    juce::Point<float> spot;
    // Called with true before the toggled look is painted and with false afterwards to take that
    // state away again.
    std::function<void (bool)> toggle;
};

struct Widgets : juce::Component
{
    // Members are built in the order of their declarations below, not of this list, so recorder
    // exists before any widget is given recorder.steps.
    explicit Widgets (OVManager& manager)
        : rangeBar (manager, recorder.steps)
        , pitch (manager, recorder.steps)
        , allSamples (manager, recorder.steps, 0, true)
        , trackSample (manager, recorder.steps, 1, false)
    {
        setLookAndFeel (&laf);
        setSize (700, 560);

        // A widget is painted at the size given here and has to fit a sheet cell of 320 by 60; the
        // largest are 300 wide and 44 high. The rightmost ends at x 310 and the lowest at y 484,
        // which leaves the window's lower right corner free for parking the mouse.
        const std::pair<juce::Component*, juce::Rectangle<int>> layout[] = {
            { &arrows, { 10, 10, 150, 40 } },
            { &vertical, { 10, 60, 90, 40 } },
            { &dynamic, { 10, 110, 150, 40 } },
            { &pitch, { 10, 160, 130, 34 } },
            { &labels, { 10, 210, 240, 40 } },
            { &iconSwitch, { 10, 260, 110, 40 } },
            { &rangeBar, { 10, 310, 300, 24 } },
            { &search, { 10, 350, 240, 44 } },
            { &allSamples, { 10, 400, 280, 34 } },
            { &trackSample, { 10, 450, 280, 34 } },
        };

        for (const auto& [component, bounds] : layout)
        {
            component->setBounds (bounds);
            addAndMakeVisible (*component);
        }

        dynamic.value = 8;
        vertical.value = 64;
        pitch.value = 3;
    }

    // The window has to let go of laf before laf is destroyed: JUCE asserts when a look-and-feel
    // is deleted while still in use.
    ~Widgets() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF222222)); }

    // Declared ahead of the widgets so that it outlives them; they inherit it from the window as
    // their parent.
    OVDefaultLAF laf;
    test::StepRecorder recorder;
    OVStepper arrows { recorder.steps, { 1, 16 }, true, true, true, true, 2, "0123456789" };
    OVStepper vertical { recorder.steps, { 0, 127 }, false, true, false, true, 3, "0123456789" };
    OVDynamicStepper dynamic { recorder.steps };
    OVRangeBar rangeBar;
    OVPitchStepper pitch;
    OVSwitch labels { { "1/4", "1/8", "1/16" }, {} };
    OVSwitch iconSwitch { { "REGULAR", "REMIX" },
                          { { getIcon ("dice_mode_normal_off"), getIcon ("dice_mode_normal_on") },
                            { getIcon ("dice_mode_remix_off"), getIcon ("dice_mode_remix_on") } } };
    OVSearchBox search;
    OVSampleButton allSamples, trackSample;
};

// Puts a shadowed panel on the left and a blurred picture on the right of one 300 by 120 image. It
// creates components, so it has to be called on the message thread.
juce::Image shadowAndBlurLook()
{
    juce::Component panel;
    panel.setSize (300, 120);
    OVShadow shadow (juce::Colour (0xFF2C2E37));
    panel.addAndMakeVisible (shadow);
    shadow.setBounds (panel.getLocalBounds());
    shadow.setShadowArea ({ 20, 15, 120, 80 }, 16.0f);

    juce::Image image (juce::Image::RGB, 300, 120, true);
    {
        // The inner scope ends this Graphics before the pixels are copied below, so no drawing is
        // still pending in the renderer.
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        g.setColour (juce::Colour (0xFF3F424E));
        // Fills the rectangle that was given to setShadowArea, so the part of the shadow left to
        // see is what falls outside it.
        g.fillRoundedRectangle (20.0f, 15.0f, 120.0f, 80.0f, 12.8f);

        // A picture to blur: stripes in the track colours.
        const juce::uint32 colours[] = { 0xFFF6698A, 0xFFDD549E, 0xFFB563CE, 0xFF8A73E5, 0xFF5E91DE, 0xFF60C09D };

        // The stripes are 5 wide and start 10 apart, running from x 160 to 275 with gaps that give
        // the blur edges to soften. The index wraps, so stripe 7 takes colour 1 and the six
        // colours appear twice.
        for (int i = 0; i < 12; ++i)
        {
            g.setColour (juce::Colour (colours[i % 6]));
            g.fillRect (160 + i * 10, 15, 5, 80);
        }
    }

    // A clipped image shares its pixels with the source. The copy lets the blur work on pixels of
    // its own before the result is drawn back over the same place.
    auto blurred = image.getClippedImage ({ 160, 15, 120, 80 }).createCopy();
    ovk::stackBlur (blurred, 3);
    juce::Graphics g (image);
    g.drawImageAt (blurred, 160, 15);
    return image;
}
} // namespace

TEST (WidgetSheet, EveryWidgetInEveryState)
{
    // Declared first so that the folder is destroyed last, after the processor that loads a file
    // from it.
    test::TemporaryFolder folder;
    const auto sample = folder.getChild ("Warm Pad 120.wav");
    ASSERT_TRUE (test::writeWav (sample, test::makeTone (2, 22050, 44100.0, 220.0), 44100.0));

    test::MessageThreadOwned<OVProcessor> processor;
    auto& manager = processor->getManager();
    auto& audioFile = manager.sequencer.getTrack (0).getAudioFile();
    test::runOnMessageThread ([&]
                              { audioFile.loadFile (ovk::File (sample), false); });
    // Loading may still be going on when loadFile returns. The widgets are built only once the
    // sample is there, and a wait that fails ends the test here.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return audioFile.isLoaded(); }));

    // Declared after processor so that it is destroyed first, while the manager its widgets were
    // given still exists.
    test::MessageThreadOwned<Widgets> window (manager);
    test::DesktopInput input (*window);
    auto& w = *window;

    // Opens a stepper's text entry and leaves it open with "12" typed, or cancels it with Escape.
    // The key press names no component, so the entry must still have the focus when the second
    // call comes. 12 lies inside both ranges set above, 1 to 16 and 0 to 127.
    const auto startEditing = [&input] (juce::Component& c, juce::Point<float> at, bool on)
    {
        if (on)
        {
            input.doubleClick (c, at);
            input.type ("12");
        }
        else
        {
            input.key (juce::KeyPress (juce::KeyPress::escapeKey));
        }
    };

    // The order here is the order down the sheet. The toggle functions hold the locals of this
    // test by reference, so rows must not outlive them. What "toggled" means differs by widget:
    // the switch, for example, selects its second option and disables its third, and the range bar
    // narrows from the full 0 to 1 down to 0.25 to 0.625.
    const std::vector<Row> rows = {
        { "stepper", &w.arrows, { 140.0f, 20.0f }, [&] (bool on)
          { startEditing (w.arrows, { 75.0f, 20.0f }, on); } },
        { "vertical stepper", &w.vertical, { 45.0f, 20.0f }, [&] (bool on)
          { startEditing (w.vertical, { 45.0f, 20.0f }, on); } },
        { "dynamic stepper", &w.dynamic, { 140.0f, 20.0f }, [&] (bool on)
          {
              test::runOnMessageThread ([&]
                                        { w.dynamic.showCounter (on, "3"); });
              // When switching on, this waits for the counter's label to be fully opaque, so the
              // sheet does not catch it half faded in. When switching off, finding the label is
              // enough. The result is not checked, so a wait that runs out still lets the sheet be
              // drawn.
              test::waitUntil ([&]
                               {
                                   for (auto* child : w.dynamic.getChildren())
                                       if (dynamic_cast<juce::Label*> (child) != nullptr)
                                           return ! on || child->getAlpha() >= 1.0f;

                                   return false; });
          } },
        { "pitch stepper", &w.pitch, { 90.0f, 17.0f }, [&] (bool on)
          { startEditing (w.pitch, { 90.0f, 17.0f }, on); } },
        { "switch", &w.labels, { 200.0f, 20.0f }, [&] (bool on)
          { test::runOnMessageThread ([&]
                                      { w.labels.enabled[2] = ! on; w.labels.setSelectedOption (on ? 1 : 0, false); }); } },
        { "icon switch", &w.iconSwitch, { 80.0f, 20.0f }, [&] (bool on)
          { test::runOnMessageThread ([&]
                                      { w.iconSwitch.setSelectedOption (on ? 1 : 0, false); }); } },
        { "range bar", &w.rangeBar, { 296.0f, 12.0f }, [&] (bool on)
          { test::runOnMessageThread ([&]
                                      { processor->getPlayhead().setRange (on ? juce::Range<double> (0.25, 0.625) : juce::Range<double> (0.0, 1.0), true); }); } },
        { "search box", &w.search, { 120.0f, 22.0f }, [&] (bool on)
          {
              if (on)
              {
                  input.click (w.search, { 120.0f, 22.0f });
                  input.type ("deep lead");
              }
              else
              {
                  // This click lands 14 pixels from the right end of the 240 wide box, and
                  // dropping the focus afterwards keeps the field from holding on to the keyboard.
                  input.click (w.search, { 226.0f, 22.0f });
                  test::runOnMessageThread ([]
                                            { juce::Component::unfocusAllComponents(); });
              } } },
        { "sample button ALL", &w.allSamples, { 150.0f, 17.0f }, [&] (bool on)
          { test::runOnMessageThread ([&]
                                      { w.allSamples.setToggleState (on, juce::dontSendNotification); }); } },
        { "sample button", &w.trackSample, { 15.0f, 17.0f }, [&] (bool on)
          { test::runOnMessageThread ([&]
                                      { w.trackSample.setButtonText (on ? "Dry Kick 94" : audioFile.getName()); }); } },
    };

    const juce::StringArray states { "normal", "hover", "down", "disabled", "toggled" };
    const int cellWidth = 320, cellHeight = 60, labelWidth = 150;
    // Made before the sheet because its height is part of the sheet's height. Calling the lambda
    // on the spot lets the result be const although it is filled in on another thread.
    const auto shadowLook = [&]
    {
        juce::Image image;
        test::runOnMessageThread ([&]
                                  { image = shadowAndBlurLook(); });
        return image;
    }();

    // One extra row holds the column titles. With five states and ten rows the sheet is 150 + 5 *
    // 320 = 1750 wide and 11 * 60 + 120 + 20 = 800 high.
    juce::Image sheet (juce::Image::RGB, labelWidth + cellWidth * states.size(), cellHeight * ((int) rows.size() + 1) + shadowLook.getHeight() + 20, true);
    juce::Graphics g (sheet);
    test::runOnMessageThread ([&]
                              {
        g.fillAll (juce::Colour (0xFF222222));
        g.setColour (juce::Colour (0xFF9296AA));
        // The font stays set on g, so the row names and the last label use it too.
        g.setFont (OVFonts::getExtraBold (16.0f, 0.1f));

        for (int s = 0; s < states.size(); ++s)
            g.drawText (states[s], labelWidth + s * cellWidth, 0, cellWidth, cellHeight, juce::Justification::centred); });

    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto& row = rows[r];
        auto& c = *row.widget;

        // The window gives its focus to the first field; the search box shows its placeholder
        // only without it.
        test::runOnMessageThread ([]
                                  { juce::Component::unfocusAllComponents(); });

        // A column has three steps: bring the state about, paint, then undo it so that it does not
        // carry over into the next column. The "normal" column needs neither the first nor the
        // last, so it has no branch.
        for (int s = 0; s < states.size(); ++s)
        {
            if (states[s] == "hover")
                input.move (c, row.spot);
            else if (states[s] == "down")
                input.press (c, row.spot);
            else if (states[s] == "disabled")
                test::runOnMessageThread ([&]
                                          { c.setEnabled (false); });
            else if (states[s] == "toggled")
                row.toggle (true);

            test::runOnMessageThread ([&]
                                      {
                // The look is centred in its cell, below the title row. The first stepper, 150 by
                // 40, goes in the hover column at x 150 + 320 + 85 = 555 and y 60 + 10 = 70.
                const auto look = test::paintToImage (c);
                const auto y = cellHeight * ((int) r + 1);
                g.setColour (juce::Colour (0xFF9296AA));
                g.drawText (row.name, 8, y, labelWidth - 8, cellHeight, juce::Justification::centredLeft);
                g.drawImageAt (look, labelWidth + s * cellWidth + (cellWidth - look.getWidth()) / 2, y + (cellHeight - look.getHeight()) / 2); });

            // Moving to the empty corner ends the hover. Releasing on the same spot completes a
            // click, and its effect stays: on the switch, x 200 of 240 falls in the third cell, so
            // "1/16" is selected until the toggle picks another option.
            if (states[s] == "hover")
                input.move (*window, { 690.0f, 550.0f });
            else if (states[s] == "down")
                input.release (c, row.spot);
            else if (states[s] == "disabled")
                test::runOnMessageThread ([&]
                                          { c.setEnabled (true); });
            else if (states[s] == "toggled")
                row.toggle (false);
        }
    }

    test::runOnMessageThread ([&]
                              {
        // Starts 10 pixels below the last row, at 670, so the 120 high picture ends at 790 and
        // leaves the same margin at the bottom.
        const auto y = cellHeight * ((int) rows.size() + 1) + 10;
        g.setColour (juce::Colour (0xFF9296AA));
        g.drawText ("shadow and blur", 8, y, labelWidth - 8, shadowLook.getHeight(), juce::Justification::centredLeft);
        g.drawImageAt (shadowLook, labelWidth + (cellWidth - shadowLook.getWidth()) / 2, y); });

    // Only the existence of the file is checked. No pixels are compared, so a change in a widget's
    // look does not fail this test and has to be judged by eye on the sheet.
    EXPECT_TRUE (test::saveLook (sheet, "widgets").existsAsFile());
}
