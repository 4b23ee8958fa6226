#pragma once

#include "OVDefaultLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** One panel alone in a window of the given size, painted by the house look-and-feel. */
template <typename Panel>
struct PanelWindow : juce::Component
{
    template <typename... PanelArgs>
    PanelWindow (int width, int height, PanelArgs&&... panelArgs)
        : panel (std::forward<PanelArgs> (panelArgs)...)
    {
        setLookAndFeel (&laf);
        setSize (width, height);
        panel.setBounds (getLocalBounds());
        addAndMakeVisible (panel);
    }

    ~PanelWindow() override { setLookAndFeel (nullptr); }

    OVDefaultLAF laf;
    Panel panel;
};
} // namespace test
