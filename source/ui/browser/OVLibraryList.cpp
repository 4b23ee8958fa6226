#include "OVLibraryList.h"

#include "OVColours.h"

OVLibraryList::OVLibraryList (bool multiSelect)
{
    setOpaque (true);
    setRootItemVisible (false);
    setOpenCloseButtonsVisible (false);
    setMultiSelectEnabled (multiSelect);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::none);
    setColour (juce::TreeView::backgroundColourId, OVColours::deep);
    getViewport()->setScrollBarsShown (true, false);
    dragScroller = std::make_unique<ovk::ViewportDragScroller> (*getViewport());
}

void OVLibraryList::resized()
{
    const auto thickness = getWidth() * 2 / 100;
    getViewport()->setScrollBarThickness (thickness >= 1 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
    juce::TreeView::resized();
}

bool OVLibraryList::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::deleteKey && key != juce::KeyPress::backspaceKey)
        return juce::TreeView::keyPressed (key);

    deleteSelected();
    return true;
}
