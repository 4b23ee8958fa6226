#pragma once

#include "OVStandaloneHolder.h"

/** The standalone program's one window: JUCE's own title bar with minimise and close, the
    holder's editor as its content. The editor's corner resizes it; the window follows. */
class OVStandaloneWindow : public juce::DocumentWindow
{
public:
    OVStandaloneWindow (const juce::String& title, std::unique_ptr<OVStandaloneHolder> holder);

    /** The editor goes with the holder, before the window. */
    ~OVStandaloneWindow() override;

    void closeButtonPressed() override;

    OVStandaloneHolder& getHolder() const noexcept { return *holder; }

private:
    std::unique_ptr<OVStandaloneHolder> holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVStandaloneWindow)
};
