/*
 * Paints a button's background from the style fields and runs the mouse hooks that are set. One
 * rectangle is narrowed in stages: insets and margins, an optional square, the inset of the on
 * state, and last the outline. Each stage starts from what the one before left, so their order
 * decides the final shape.
 */
#include "OVButton.h"

namespace
{
float reduced (float length, float amount) noexcept
{
    // Stops at zero, so large insets or margins give an empty shape and not a negative size.
    return juce::jmax (0.0f, length - amount);
}

void addRoundedRectangle (juce::Path& path, juce::Rectangle<float> r, float radius, const OVButton& style)
{
    path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, style.roundTopLeft, style.roundTopRight, style.roundBottomLeft, style.roundBottomRight);
}
} // namespace

void OVButton::paintBackground (juce::Button& button, juce::Graphics& g, bool down) const
{
    const auto W = (float) button.getWidth();
    const auto H = (float) button.getHeight();

    if (isFullyOpaque (backgroundColour))
    {
        g.setColour (backgroundColour);
        g.fillRect (0.0f, 0.0f, W, H);
    }

    if (! drawBackground)
        return;

    // Both insets are shares of the height, so equal values look equal on a wide button; margins
    // are plain pixels.
    const auto ix = H * insetX / 100.0f;
    const auto iy = H * insetY / 100.0f;
    auto x = ix + (float) marginLeft;
    auto y = iy + (float) marginTop;
    auto w = reduced (reduced (reduced (W, 2.0f * ix), (float) marginLeft), (float) marginRight);
    auto h = reduced (reduced (reduced (H, 2.0f * iy), (float) marginTop), (float) marginBottom);

    if (square)
    {
        // Centres the square in the free area: 60 by 40 becomes 40 by 40, moved right by 10.
        const auto s = juce::jmin (w, h);
        x += (w - s) * 0.5f;
        y += (h - s) * 0.5f;
        w = h = s;
    }

    juce::Path path;
    addRoundedRectangle (path, { x, y, w, h }, h * cornerSize / 100.0f, *this);

    const auto on = button.getToggleState();

    // The normal colour stays visible as a frame around the on colour. At height 40 an inset of 10
    // leaves 4 pixels on each side.
    if (onInset > 0.0f && on)
    {
        g.setColour (normalColour);
        g.fillPath (path);

        const auto d = H * onInset / 100.0f;
        x += d;
        y += d;
        w = reduced (w, 2.0f * d);
        h = reduced (h, 2.0f * d);

        g.setColour (onColour);
        g.fillRoundedRectangle (x, y, w, h, h * onCornerSize / 100.0f);
    }
    else
    {
        auto colour = normalColour;

        // The order sets the priority: disabled, then on, then pressed, so a button that is on has
        // no pressed look. A disabled or pressed colour that is not opaque falls through to the
        // next case.
        if (! button.isEnabled() && isFullyOpaque (disabledColour))
            colour = disabledColour;
        else if (on)
            colour = onColour;
        else if (down && isFullyOpaque (downColour))
            colour = downColour;

        g.setColour (colour);
        g.fillPath (path);
    }

    if (drawOutline)
    {
        // A stroke is centred on its path, so moving in by half its thickness keeps the outer edge
        // inside the shape. After an on-state inset the outline follows the inner shape.
        const auto t = h * outlineThickness / 100.0f;
        x += t * 0.5f;
        y += t * 0.5f;
        w = reduced (w, t);
        h = reduced (h, t);

        juce::Path outline;
        addRoundedRectangle (outline, { x, y, w, h }, h * cornerSize / 100.0f, *this);
        g.setColour (outlineColour);
        g.strokePath (outline, juce::PathStrokeType (h * outlineThickness / 100.0f));
    }
}

void OVButton::callMouseDown() const
{
    if (onMouseDown)
        onMouseDown();
}

void OVButton::callMouseDrag (const juce::MouseEvent& e) const
{
    if (onMouseDrag)
        onMouseDrag (e);
}

void OVButton::callMouseUp() const
{
    if (onMouseUp)
        onMouseUp();
}

void OVButton::callMouseDoubleClick() const
{
    if (onMouseDoubleClick)
        onMouseDoubleClick();
}
