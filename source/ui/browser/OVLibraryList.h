#pragma once

#include "OVDrawableButton.h"
#include "ovk/ViewportDragScroller.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** What the preset and sample lists share: a tree of rows under a hidden root, the list itself
    holding the keyboard focus (never a row) so that Delete reaches it, scrolling while a row is
    dragged, and a scroll bar 2% of the width wide. It never scrolls sideways: its rows are as
    wide as the list, which the tree pads and scrolls towards while anything is dragged over it. */
class OVLibraryList : public juce::TreeView, private juce::ComponentListener
{
public:
    explicit OVLibraryList (bool multiSelect);
    ~OVLibraryList() override;

    void resized() override;

    /** Delete and Backspace remove the list's own selection; other keys go to the tree. */
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    /** The hidden root of the rows. */
    class RootItem : public juce::TreeViewItem
    {
    public:
        bool mightContainSubItems() override { return true; }
        bool canBeSelected() const override { return true; }
    };

    virtual void deleteSelected() = 0;

    /** A row's icon button, shown on parent; it never takes the keyboard focus from the list. */
    static std::unique_ptr<OVDrawableButton> makeRowButton (juce::Component& parent, const char* normal, const char* down, const char* toggledOn, int padding);

    /** How long a row is held still before a press becomes a drag. */
    static constexpr int longPressMs = 400;

    std::unique_ptr<ovk::ViewportDragScroller> dragScroller;

private:
    void componentMovedOrResized (juce::Component& rows, bool wasMoved, bool wasResized) override;
};
