#pragma once

#include "OVStandaloneWindow.h"
#include "OVWindowEventWake.h"

/** The standalone program: one window playing through the default audio output. It quits on
    the window's close button, on the system's quit request and on SIGTERM or SIGINT, once no
    modal component is left open. */
class OVStandaloneApp : public juce::JUCEApplication, private juce::Timer
{
public:
    OVStandaloneApp() = default;
    ~OVStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** Coming back to the front re-reads both library indexes, presets first: another copy of
        the program may have changed them. */
    void resumed() override;

private:
    void timerCallback() override;

    std::unique_ptr<OVStandaloneWindow> mainWindow;
    std::unique_ptr<OVWindowEventWake> eventWake;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVStandaloneApp)
};
