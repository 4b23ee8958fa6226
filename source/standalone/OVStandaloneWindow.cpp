/*
 * Shows the held editor in a window of fixed size and quits the application when that window is
 * closed.
 */
#include "OVStandaloneWindow.h"

OVStandaloneWindow::OVStandaloneWindow (const juce::String& title, std::unique_ptr<OVStandaloneHolder> holderToShow)
    : juce::DocumentWindow (title, OVColours::editorBackground, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
    , holder (std::move (holderToShow))
{
    setUsingNativeTitleBar (false);
    setResizable (false, false);

    if (holder->editor != nullptr)
        setContentNonOwned (holder->editor.get(), true);

    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

OVStandaloneWindow::~OVStandaloneWindow()
{
    // The window doesn't own its content, so it must let go of the editor before the holder
    // deletes it.
    clearContentComponent();
    holder.reset();
}

void OVStandaloneWindow::closeButtonPressed()
{
    juce::JUCEApplication::quit();
}
