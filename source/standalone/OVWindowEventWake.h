#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a window's X events from waiting unanswered. JUCE reads its X connection when the
    socket has data, but a reply read on the message thread (a tooltip's pointer query, a focus
    check) takes the events that came before it into Xlib's queue, where they wait for the next
    event to arrive: an idle window could leave a close request unanswered for good. Every 50 ms,
    when events wait, this sends the window an event that means nothing, whose arrival has JUCE
    handle them all. Message thread only; does nothing where the window has no X peer. */
class OVWindowEventWake : private juce::Timer
{
public:
    explicit OVWindowEventWake (juce::Component& window);
    ~OVWindowEventWake() override;

private:
    void timerCallback() override;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (OVWindowEventWake)
};
