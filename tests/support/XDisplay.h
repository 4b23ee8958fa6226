#pragma once

/** The test's X display, made ready for real windows. */
namespace test
{
/** Interns the window-manager atoms that JUCE looks up without creating them (a bare Xvfb has no
    window manager to create them), keeps a connection open so that the server keeps them, and
    makes X errors non-fatal, as hosts do: a window of a program that a test started may vanish
    while JUCE looks at it. The test program calls it first; later calls do nothing. */
void prepareXDisplay();
} // namespace test
