// Google Test before the X headers, whose macros (None, Bool) break it.
#include <gtest/gtest.h>

// JUCE declares its X window system only with the X headers, included before any JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "OVWindowEventWake.h"

#include "support/MessageThread.h"

namespace
{
/** A window on the desktop that counts the close requests it is given. */
struct ClosableWindow : juce::Component
{
    ClosableWindow()
    {
        setSize (200, 100);
        addToDesktop (0);
        setVisible (true);
    }

    void userTriedToCloseWindow() override { ++closeRequests; }

    int closeRequests = 0;
};

/** Sends window a close request from a connection of its own, then reads JUCE's connection to
    its end in the same message: the request waits in Xlib's queue with nothing left on the
    socket to announce it, as after a reply that the message thread read. */
void queueCloseRequest (juce::Component& window)
{
    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) window.getPeer()->getNativeHandle();
    event.xclient.message_type = XInternAtom (other, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (other, "WM_DELETE_WINDOW", False);
    XSendEvent (other, event.xclient.window, False, NoEventMask, &event);

    // Once the server has answered the other connection, the request has gone to JUCE's, and a
    // round trip there reads it before its own reply.
    XSync (other, False);
    XCloseDisplay (other);

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XSync (display, False);
    ASSERT_GT (XEventsQueued (display, QueuedAlready), 0);
}
} // namespace

TEST (WindowEventWake, HandsOnACloseRequestThatWaitsInXlibsQueue)
{
    test::MessageThreadOwned<ClosableWindow> window;
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return window->isShowing(); }));
    test::drainMessageQueue();

    // Nothing here checks that the request waits without a wake: any other event for the
    // window (a late expose, a focus change) would hand it on too.
    test::runOnMessageThread ([&]
                              { queueCloseRequest (*window); });

    std::unique_ptr<OVWindowEventWake> wake;
    test::runOnMessageThread ([&]
                              { wake = std::make_unique<OVWindowEventWake> (*window); });
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return window->closeRequests == 1; }));

    test::runOnMessageThread ([&]
                              { wake.reset(); });
}
