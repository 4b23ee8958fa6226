/*
 * The preparation is the initializer of a function-local static, so it runs once, on the first
 * call; a display that cannot be opened skips the atoms but still gets the error handler.
 */
#include "XDisplay.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace test
{
namespace
{
    int ignoreError (Display*, XErrorEvent*)
    {
        return 0;
    }
} // namespace

void prepareXDisplay()
{
    static Display* const keeper = []
    {
        auto* display = XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
                XInternAtom (display, name, False);

            XSync (display, False);
        }

        XSetErrorHandler (ignoreError);
        return display;
    }();

    (void) keeper;
}
} // namespace test
