/*
 * Turns a vertical drag over a viewport into scrolling, with a glide after the release.
 * beginDragScroll() starts listening to the mouse across the desktop, mouseDrag() feeds the
 * distance since the press into an animated offset, and each change of that offset, by drag or by
 * glide, moves the view through positionChanged().
 */
#include "ViewportDragScroller.h"

namespace ovk
{
namespace
{
    // Less movement than this stays a click on the row.
    constexpr int dragThreshold = 8;
} // namespace

ViewportDragScroller::ViewportDragScroller (juce::Viewport& v)
    : viewport (v)
{
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    offset.addListener (this);
    offset.behaviour.setMinimumVelocity (60.0);

    // Unlimited: the viewport itself keeps the view within the content.
    offset.setLimits ({ -1.0e10, 1.0e10 });
}

ViewportDragScroller::~ViewportDragScroller()
{
    stopFollowing();
    offset.removeListener (this);
}

void ViewportDragScroller::beginDragScroll()
{
    // Setting the offset to its own value stops a running glide without moving the view.
    offset.setPosition (offset.getPosition());

    if (! following)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        following = true;
    }
}

void ViewportDragScroller::endDragScroll()
{
    if (dragging)
    {
        offset.endDrag();
        dragging = false;
    }

    stopFollowing();
}

void ViewportDragScroller::stopFollowing()
{
    if (following)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        following = false;
    }
}

void ViewportDragScroller::mouseDrag (const juce::MouseEvent& e)
{
    if (e.source.getIndex() != sourceIndex)
        return;

    const auto d = juce::roundToInt (e.position.y - e.mouseDownPosition.y);

    if (! dragging && std::abs (d) > dragThreshold)
    {
        dragging = true;
        // Taken before the offset is zeroed: zeroing can call positionChanged(), which would
        // otherwise jump to the previous drag's start.
        dragStartViewPosition = viewport.getViewPosition();
        offset.setPosition (0.0);
        offset.beginDrag();
    }

    if (dragging)
        offset.drag (d);
}

void ViewportDragScroller::mouseUp (const juce::MouseEvent& e)
{
    if (e.source.getIndex() == sourceIndex)
        endDragScroll();
}

void ViewportDragScroller::positionChanged (Offset&, double position)
{
    // Dragging down by 30 from a view at y 100 shows y 70; x stays as it was.
    viewport.setViewPosition (dragStartViewPosition.x, dragStartViewPosition.y - (int) position);
}
} // namespace ovk
