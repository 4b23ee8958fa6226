#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ovk
{
/** Scrolls a viewport vertically while the user drags anywhere on its rows, gliding on after the
    release. It replaces the viewport's own drag scrolling, because the rows decide when a press
    may become a scroll: a row begins it on mouse-down and ends it when the press turns into a
    drag of its item. Message thread only.
*/
class ViewportDragScroller : private juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>::Listener,
                             private juce::MouseListener
{
public:
    explicit ViewportDragScroller (juce::Viewport& viewport);
    ~ViewportDragScroller() override;

    /** From a row's mouse-down: stops any glide and follows the mouse until it is released. */
    void beginDragScroll();

    /** Lets a running drag glide out and stops following the mouse. */
    void endDragScroll();

    bool isDragging() const noexcept { return dragging; }

private:
    using Offset = juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>;

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void positionChanged (Offset&, double position) override;
    void stopFollowing();

    juce::Viewport& viewport;
    Offset offset;
    juce::Point<int> dragStartViewPosition;
    uint8_t sourceIndex = 0;
    bool dragging = false;
    bool following = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewportDragScroller)
};
} // namespace ovk
