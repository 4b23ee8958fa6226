/*
 * Draws a row of equal cells, one per unit name, and turns a press into a change of the manager's
 * active unit. A press does not touch the drawn state itself: it goes to the manager, and the
 * listener callback then moves the highlight and starts the fade. Cells count from 0 while unit
 * values start at -1, so crossing between the two adds or subtracts 1. Painting reads the selected
 * cell, the previous one and the fade progress, which the callback and its animation step write.
 */
#include "OVUnitSwitch.h"

#include "OVColours.h"
#include "OVConstants.h"
#include "OVFonts.h"

namespace
{
juce::uint8 alphaByte (float a) noexcept
{
    if (a <= 0.0f)
        return 0;

    if (a >= 1.0f)
        return 255;

    return (juce::uint8) juce::roundToInt (a * 255.0f);
}
} // namespace

OVUnitSwitch::OVUnitSwitch (OVManager& m)
    : manager (m)
    , animator (ovk::Animator::getInstance())
{
    selected = previous = (uint8_t) ((int) manager.getActiveUnit() + 1);
    setOpaque (true);
    manager.addListener (this);
}

OVUnitSwitch::~OVUnitSwitch()
{
    manager.removeListener (this);
    // The animation step captures this, so it has to be gone before the object is.
    animator->removeAnimation (this);
    animator.reset();
}

void OVUnitSwitch::resized()
{
    cellWidth = (float) getWidth() / (float) OVConstants::unitNames.size();
}

void OVUnitSwitch::mouseDown (const juce::MouseEvent& e)
{
    if (onChange)
        onChange();

    if (cellWidth <= 0.0f)
        return;

    // With cells 100 wide, x = 250 falls in cell 2, which is unit value 1. The limit keeps a press
    // on the far right edge in the last cell.
    const auto cell = juce::jlimit (0, OVConstants::unitNames.size() - 1, (int) ((float) e.x / cellWidth));
    manager.setActiveUnit ((OVUnitType) (cell - 1));
}

void OVUnitSwitch::activeUnitChanged (OVUnitType unit)
{
    const auto n = (uint8_t) ((int) unit + 1);

    if (n == selected)
        return;

    // A change in mid-fade makes the cell that was fading in the one that fades out.
    previous = selected;
    selected = n;

    // While hidden there is no fade: previous equals selected at once, so paint draws one full
    // highlight.
    if (! isShowing())
    {
        progress = 1.0f;
        previous = selected;
        repaint();
        return;
    }

    progress = 0.0f;
    animator->addAnimation (this, [this]
                            {
                                // Eight steps reach about 0.96; the ninth passes 1, is cut back to
                                // it and makes the callback return false.
                                progress += 0.12f;

                                if (progress >= 1.0f)
                                {
                                    progress = 1.0f;
                                    previous = selected;
                                }

                                repaint();
                                return progress < 1.0f; });
}

void OVUnitSwitch::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    g.fillAll (OVColours::editorBackground);
    g.setFont (OVFonts::getExtraBold (H * 35.0f / 100.0f, 0.1f));

    const auto corner = getParentComponent() != nullptr ? (float) getParentComponent()->getWidth() * 0.3f / 100.0f : 0.0f;
    auto remaining = W;
    auto x = 0.0f;

    for (int i = 0; i < OVConstants::unitNames.size(); ++i)
    {
        // The running remainder stops float rounding from pushing the last cell past the right
        // edge.
        const auto w = juce::jmin (remaining, cellWidth);
        remaining -= w;
        const juce::Rectangle<float> cell (x, 0.0f, juce::jmax (w - 1.0f, 0.0f), H);
        x += w;

        const auto& name = OVConstants::unitNames[i];
        const auto drawCell = [&] (juce::Colour fill, juce::Colour text)
        {
            g.setColour (fill);
            g.fillRoundedRectangle (cell, corner);
            g.setColour (text);
            g.drawText (name, cell, juce::Justification::centred, true);
        };

        // The plain cell lies under both highlights, which are blended over it by their alpha.
        drawCell (OVColours::raised, OVColours::idleText);

        if (i == selected)
            drawCell (OVColours::outline.withAlpha (alphaByte (progress)), OVColours::activeText.withAlpha (alphaByte (progress)));

        if (previous != selected && i == previous)
            drawCell (OVColours::outline.withAlpha (alphaByte (1.0f - progress)), OVColours::activeText.withAlpha (alphaByte (1.0f - progress)));
    }
}
