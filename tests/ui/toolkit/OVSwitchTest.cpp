/*
 * Drives a two-option and a three-option switch with desktop clicks and direct calls, then checks
 * the selected option, the changes reported and where the selector is painted. The window's
 * onChange handlers append each reported option to a list per switch, so a test can tell a silent
 * change from a reported one. Switch state is read and changed on the message thread, while clicks
 * are sent from the test's own thread. A check made in the same message-thread call as a change
 * sees the selector before later callbacks can move it, which tells a slide from a jump.
 */
#include "OVSwitch.h"

#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
struct Switches : juce::Component
{
    Switches()
    {
        setSize (400, 120);

        for (auto* s : { &two, &three })
        {
            addAndMakeVisible (*s);
            s->onChange = [this, s] (unsigned char option)
            { reports[s].push_back (option); };
        }

        two.setBounds (10, 10, 120, 40);
        three.setBounds (10, 60, 300, 40);
    }

    OVSwitch two { { "MONO", "POLY" }, {} };
    OVSwitch three { { "A", "B", "C" }, {} };
    // Keyed by address. Indexing a switch that has reported nothing creates an empty list, so
    // readers need no check.
    std::map<const OVSwitch*, std::vector<int>> reports;
};

/** True when the selector colour shows near the bottom of option's cell. */
bool selectorIsOn (OVSwitch& s, int option)
{
    // The arithmetic is in whole pixels. For a 300 by 40 switch with three options and an inset
    // of, say, 10, the margin is 4, a cell is 97 wide and option 2 is sampled at x 246, y 32.
    // There must be at least one option, or this divides by zero.
    const auto image = test::paintToImage (s);
    const auto cellWidth = (s.getWidth() - 2 * s.getHeight() * s.inset / 100) / s.getNumOptions();
    const auto x = s.getHeight() * s.inset / 100 + cellWidth * option + cellWidth / 2;
    return test::pixelIs (image, x, s.getHeight() * 80 / 100, s.selectorColour, 4);
}

class SwitchTest : public ::testing::Test
{
protected:
    std::vector<int> reportsOf (const OVSwitch& s)
    {
        std::vector<int> r;
        test::runOnMessageThread ([&]
                                  { r = window->reports[&s]; });
        return r;
    }

    unsigned char selectedOf (const OVSwitch& s)
    {
        unsigned char r = 0;
        test::runOnMessageThread ([&]
                                  { r = s.selected; });
        return r;
    }

    // Declared before input, which is built from it and is therefore destroyed first.
    test::MessageThreadOwned<Switches> window;
    test::DesktopInput input { *window };
};
} // namespace

TEST_F (SwitchTest, ClicksSelectCellsAndReportOnlyChanges)
{
    test::runOnMessageThread ([&]
                              { window->three.enabled[1] = false; });

    struct Case
    {
        const char* name;
        OVSwitch Switches::*target;
        float x;
        int selected;
        std::vector<int> reports;
    };

    // The rows share one window and run in order, each starting from the selection the last one
    // left: the second returns to 0 because the first chose 1.
    const Case cases[] = {
        { "two options toggle wherever the click lands", &Switches::two, 20.0f, 1, { 1 } },
        { "and back, from the same spot", &Switches::two, 20.0f, 0, { 0 } },
        { "the third cell", &Switches::three, 250.0f, 2, { 2 } },
        { "a disabled cell does nothing", &Switches::three, 150.0f, 2, {} },
        { "the selected cell does nothing", &Switches::three, 250.0f, 2, {} },
        { "left of the first cell", &Switches::three, 1.0f, 0, { 0 } },
        { "right of the last cell", &Switches::three, 299.0f, 2, { 2 } },
    };

    for (const auto& c : cases)
    {
        auto& s = (*window).*(c.target);
        test::runOnMessageThread ([&]
                                  { window->reports.clear(); });
        input.click (s, { c.x, 20.0f });
        EXPECT_EQ (selectedOf (s), c.selected) << c.name;
        EXPECT_EQ (reportsOf (s), c.reports) << c.name;
    }
}

TEST_F (SwitchTest, TheSelectorSlidesOnAShowingSwitchAndJumpsOnAHiddenOne)
{
    auto& s = window->three;
    test::runOnMessageThread ([&]
                              {
        s.setSelectedOption (2, false);
        EXPECT_FALSE (selectorIsOn (s, 2)); });

    EXPECT_TRUE (test::waitUntil ([&]
                                  { return selectorIsOn (s, 2); }));

    test::runOnMessageThread ([&]
                              {
        // Once hidden, the switch must show the selector on its new cell within the same call,
        // with no wait.
        s.setVisible (false);
        s.setSelectedOption (0, false);
        EXPECT_TRUE (selectorIsOn (s, 0)); });
    EXPECT_TRUE (reportsOf (s).empty());
}

TEST_F (SwitchTest, AResizeDuringASlidePlacesTheSelectorOnItsCell)
{
    auto& s = window->three;
    test::runOnMessageThread ([&]
                              {
        s.setSelectedOption (2, true);
        // The slide gets no time to finish before the check, so it is the resize that must put the
        // selector on option 2.
        s.setSize (360, 40);
        EXPECT_TRUE (selectorIsOn (s, 2)); });
    EXPECT_EQ (reportsOf (s), std::vector<int> { 2 });
}

TEST_F (SwitchTest, ADisabledSwitchIgnoresClicks)
{
    auto& s = window->two;
    test::runOnMessageThread ([&]
                              { s.setEnabled (false); });
    input.click (s, { 60.0f, 20.0f });
    EXPECT_EQ (selectedOf (s), 0);
    EXPECT_TRUE (reportsOf (s).empty());
}

TEST_F (SwitchTest, DegenerateSwitchesPaintAndIgnoreClicks)
{
    std::unique_ptr<OVSwitch> empty;
    test::runOnMessageThread ([&]
                              {
        empty = std::make_unique<OVSwitch> (juce::StringArray(), std::vector<std::pair<juce::Drawable*, juce::Drawable*>>());
        empty->setBounds (320, 10, 60, 30);
        window->addAndMakeVisible (*empty);
        window->three.setSize (0, 40);
        test::paintToImage (*empty);
        test::paintToImage (window->three);
        // Neither index names an option, 3 out of none and 7 out of three, so both must leave
        // selected at 0.
        empty->setSelectedOption (3, true);
        window->three.setSelectedOption (7, true); });

    input.click (*empty, { 30.0f, 15.0f });
    // Aimed at the window because three has no width left to hit; this point lies on its left
    // edge, halfway down.
    input.click (*window, { 10.0f, 80.0f });
    test::runOnMessageThread ([&]
                              {
        EXPECT_EQ (empty->selected, 0);
        EXPECT_EQ (window->three.selected, 0);
        // Destroyed here so that the destructor runs on the message thread, not on the test's
        // thread at the end of the scope.
        empty.reset(); });
}
