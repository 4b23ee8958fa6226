#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The SVG icon of the resource table filed under name ("dice_on" for "dice_on_svg").

    The drawables are parsed once, on first use, and live until exit; callers copy what they keep.
    An unknown name is a programming error: it asserts in debug builds and gives null, and a null
    drawable draws nothing.
*/
juce::Drawable* getIcon (const juce::String& name);
