#pragma once

#include "OVEditor.h"

#include <array>

/** Pictures of the whole editor, for anyone to look at without a display. */
namespace test
{
/** The smallest, default (stored height 800) and largest editor heights that a display of
    userAreaHeight pixels allows. */
std::array<int, 3> editorRenderHeights (int userAreaHeight);

/** Renders editor at the three heights into name_small.png, name_default.png and
    name_largest.png in the "looks" folder of the build, then gives it back its size and the
    manager its stored height. Message thread; returns the files. */
std::array<juce::File, 3> renderEditorSizes (OVEditor& editor, OVManager& manager, const juce::String& name);
} // namespace test
