// JUCE declares its X window system only with the X headers, and they must come first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "OVWindowEventWake.h"

OVWindowEventWake::OVWindowEventWake (juce::Component& w)
    : window (w)
{
    startTimer (50);
}

OVWindowEventWake::~OVWindowEventWake()
{
    stopTimer();
}

void OVWindowEventWake::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = window.getPeer();

    if (system == nullptr || system->getDisplay() == nullptr || peer == nullptr)
        return;

    auto* display = system->getDisplay();
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // JUCE empties the queue whenever it reads the socket, so what waits now came in with a reply.
    if (x.xEventsQueued (display, QueuedAlready) == 0)
        return;

    // A predefined atom as the type: no round trip to name one, and JUCE handles no such message.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) peer->getNativeHandle();
    event.xclient.message_type = XA_INTEGER;
    event.xclient.format = 32;
    x.xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    x.xFlush (display);
#endif
}
