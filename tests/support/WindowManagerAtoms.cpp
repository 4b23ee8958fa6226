// Kept apart from the JUCE code: Xlib's macros clash with JUCE's names.

#include <X11/Xlib.h>

#include <initializer_list>

namespace
{
/** A display without a window manager lacks the window-manager atoms that JUCE's windows name
    and only looks up, and fails their first property; they are made before JUCE starts. The
    connection stays open so that the server keeps them. */
const struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (display == nullptr)
            return;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    Display* const display = XOpenDisplay (nullptr);
} windowManagerAtoms;
} // namespace
