/*
 * Polls the playhead on each animator tick and turns its place on the timeline into a fraction of
 * the visible window. update() compares that with what was last drawn and marks either the whole
 * layer or just two thin strips as dirty. paint() then works from the stored range, view and
 * position, so these must be updated before a repaint is served.
 */
#include "OVPlayheadView.h"

#include "OVColours.h"
#include "OVPlayhead.h"
#include "OVViewGeometry.h"

#include <cmath>

OVPlayheadView::OVPlayheadView (OVManager& m)
    : playhead (m.getPlayhead())
    , dice (m.dice)
    , scaleState (m.getScaleState())
    , range (playhead.range)
    , animator (ovk::Animator::getInstance())
{
    setInterceptsMouseClicks (false, false);
    animator->addAnimation (this, [this]
                            {
        update();
        return true; });
    dice.addListener (this);
}

OVPlayheadView::~OVPlayheadView()
{
    // The animator's callback captures this, so it has to be removed before the object goes.
    dice.removeListener (this);
    animator->removeAnimation (this);
}

void OVPlayheadView::resized()
{
    contentWidth = OVViewGeometry::zoomFactor (scaleState.zoom) * (float) getWidth();
    dashLengths[0] = dashLengths[1] = (float) getWidth() * 0.5f / 100.0f;
}

void OVPlayheadView::lockModeChanged (bool)
{
    repaint();
}

void OVPlayheadView::update()
{
    const auto fraction = playhead.getShownFraction();
    const juce::Range<double> newView (scaleState.viewStart, scaleState.viewEnd);
    const auto length = newView.getLength();
    // With a view of 0.25 to 0.75, a fraction of 0.5 gives (0.5 - 0.25) / 0.5 = 0.5. No position
    // or an empty view gives -1, and a playhead left of the view also comes out negative.
    const auto p = fraction >= 0.0 && length > 0.0 ? (fraction - newView.getStart()) / length : -1.0;

    // A new range or view moves the dimmed areas, so the strips below would not be enough.
    if (playhead.range != range || newView != view)
    {
        range = playhead.range;
        view = newView;
        position = p;
        repaint();
        return;
    }

    if (p == position)
        return;

    const auto inside = [] (double x)
    { return x >= 0.0 && x < 1.0; };

    // Only the pixels the line leaves and the pixels it enters: everything under the line
    // repaints with it, and a wider strip costs the rows' whole paint over its width.
    if (inside (position))
        repaint (lineBounds (position).getSmallestIntegerContainer());

    if (inside (p))
        repaint (lineBounds (p).getSmallestIntegerContainer());

    position = p;
}

juce::Rectangle<float> OVPlayheadView::lineBounds (double fraction) const
{
    const auto W = (float) getWidth();
    // Both update() and paint() use this rectangle, so the strip repainted is the strip drawn. The
    // left edge is cut to a whole pixel.
    return { (float) (int) (W * (float) fraction), 0.0f, W * 0.2f / 100.0f, (float) getHeight() };
}

void OVPlayheadView::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    if (W <= 0.0f || H <= 0.0f)
        return;

    g.setColour (OVColours::outsideRange);

    // Timeline fractions scale by the zoomed width. With a contentWidth of 800, a range that
    // starts 0.25 after the view dims 200 pixels. A negative result means the edge is out of view
    // and nothing is dimmed.
    if (const auto a = (float) (range.getStart() - view.getStart()) * contentWidth; a > 0.0f)
        g.fillRect (0.0f, 0.0f, a, H);

    if (const auto b = (float) (view.getEnd() - range.getEnd()) * contentWidth; b > 0.0f)
        g.fillRect (W - b, 0.0f, b, H);

    if (dice.getLockMode())
    {
        g.setColour (OVColours::accent);
        const auto thickness = H * 0.5f / 100.0f;
        g.drawDashedLine ({ 0.0f, 0.0f, 0.0f, H }, dashLengths, 2, thickness);
        g.drawDashedLine ({ W, 0.0f, W, H }, dashLengths, 2, thickness);
    }

    if (position >= 0.0 && playhead.getShownPosition() >= 0)
    {
        g.setColour (OVColours::activeText);
        g.fillRect (lineBounds (position));
    }
}
