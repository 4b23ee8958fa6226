/*
 * Holds a list of rows at the left edge of its viewport and keeps the keyboard for it. The
 * constructor listens to the viewport's content, whose sideways moves are undone as they are
 * reported, and the delete keys end in the derived list's deleteSelected.
 */
#include "OVLibraryList.h"

#include "OVColours.h"
#include "OVIcons.h"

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
    getViewport()->getViewedComponent()->addComponentListener (this);
}

OVLibraryList::~OVLibraryList()
{
    // The base tree and its viewport still exist here, because a derived destructor runs before
    // its base's.
    getViewport()->getViewedComponent()->removeComponentListener (this);
}

void OVLibraryList::componentMovedOrResized (juce::Component& rows, bool wasMoved, bool)
{
    if (wasMoved && rows.getX() != 0)
        getViewport()->setViewPosition (0, getViewport()->getViewPositionY());
}

void OVLibraryList::resized()
{
    const auto thickness = getWidth() * 2 / 100;
    // The integer division gives 0 for a list narrower than 50, which falls back to the look and
    // feel's width; a width of 300 gives 6.
    getViewport()->setScrollBarThickness (thickness >= 1 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
    juce::TreeView::resized();
}

bool OVLibraryList::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::deleteKey && key != juce::KeyPress::backspaceKey)
        return juce::TreeView::keyPressed (key);

    deleteSelected();
    // The key counts as used even when nothing was selected.
    return true;
}

std::unique_ptr<OVDrawableButton> OVLibraryList::makeRowButton (juce::Component& parent, const char* normal, const char* down, const char* toggledOn, int padding)
{
    auto button = std::make_unique<OVDrawableButton> (juce::Colour (0x00000000));
    button->setImages (getIcon (normal), nullptr, down != nullptr ? getIcon (down) : nullptr, nullptr, toggledOn != nullptr ? getIcon (toggledOn) : nullptr);
    button->imagePadding = padding;
    button->setWantsKeyboardFocus (false);
    parent.addAndMakeVisible (*button);
    return button;
}
