/*
 * Resizes a live editor to three heights, saves a picture of each and then undoes the resizing.
 */
#include "EditorRender.h"

#include "ComponentImage.h"

namespace test
{
std::array<int, 3> editorRenderHeights (int userAreaHeight)
{
    const auto limits = OVEditor::computeSizeLimits (userAreaHeight);
    // On a small display the default shrinks to the maximum: a limit of 700 gives 700 for both.
    return { limits.minHeight, juce::jmin (800, limits.maxHeight), limits.maxHeight };
}

std::array<juce::File, 3> renderEditorSizes (OVEditor& editor, OVManager& manager, const juce::String& name)
{
    const auto bounds = editor.getBounds();
    const auto storedHeight = manager.getEditorHeight();

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto heights = editorRenderHeights (display != nullptr ? display->userArea.getHeight() : 1000);
    const char* suffixes[] = { "_small", "_default", "_largest" };

    std::array<juce::File, 3> files;

    for (size_t i = 0; i < heights.size(); ++i)
    {
        // The width keeps a 4:3 shape: height 600 gives 800.
        editor.setSize ((int) ((float) heights[i] * 4.0f / 3.0f), heights[i]);
        files[i] = saveLook (paintToImage (editor), name + suffixes[i]);
    }

    editor.setBounds (bounds);
    // Comes after setBounds, so that a height stored during the resizing does not remain.
    manager.setEditorHeight (storedHeight, false);
    return files;
}
} // namespace test
