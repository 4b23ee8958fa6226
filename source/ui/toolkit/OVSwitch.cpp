/*
 * Draws a row of equal cells and slides a selector between them. A press or an owner's call goes
 * through setSelectedOption, which stores the choice at once and then either jumps the selector or
 * registers stepSelector with the shared animator to move it. Pixel sizes come from resized, as
 * percentages of the height. The selector is drawn at position, which trails the stored choice
 * during a slide.
 */
#include "OVSwitch.h"

#include "OVFonts.h"

OVSwitch::OVSwitch (const juce::StringArray& optionLabels, std::vector<std::pair<juce::Drawable*, juce::Drawable*>> optionIcons)
    : labels (optionLabels)
    , icons (std::move (optionIcons))
    , enabled ((size_t) optionLabels.size(), true)
    , animator (ovk::Animator::getInstance())
{
    setOpaque (true);
}

OVSwitch::~OVSwitch()
{
    // The registered callback captures this, so it has to be gone before the object is.
    animator->removeAnimation (this);
}

// The list of flags is public and may be shorter than the labels; an option without a flag counts
// as disabled.
bool OVSwitch::isOptionEnabled (int option) const noexcept
{
    return option >= 0 && (size_t) option < enabled.size() && enabled[(size_t) option];
}

void OVSwitch::setSelectedOption (unsigned char option, bool notify)
{
    if (option == selected || option >= getNumOptions() || ! isOptionEnabled (option))
        return;

    selected = option;
    target = (float) option * optionWidth + marginX;

    // A step of zero, as before the first layout, would never reach the target, so the selector
    // jumps instead.
    if (! isShowing() || ! animated || stepSize <= 0.0f)
    {
        animator->removeAnimation (this);
        position = target;
        repaint();
    }
    else
    {
        step = target > position ? stepSize : -stepSize;
        animator->addAnimation (this, [this]
                                { return stepSelector(); });
    }

    if (notify && onChange)
        onChange (selected);
}

bool OVSwitch::stepSelector()
{
    position += step;
    // The sign of step picks the comparison, since a step rarely lands exactly. At height 100, a
    // slide from 8 to 208 moves by 35 and passes the target at 218 on its sixth step, then snaps
    // back to 208.
    const auto arrived = step > 0.0f ? position >= target : position <= target;

    if (arrived)
        position = target;

    repaint();
    return ! arrived;
}

void OVSwitch::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    marginX = marginY = H * (float) inset / 100.0f;
    stepSize = H * (float) speed / 100.0f;
    optionWidth = getNumOptions() > 0 ? juce::jmax (0.0f, (W - 2.0f * marginX) / (float) getNumOptions()) : 0.0f;

    // A running slide holds positions of the old size, so it ends here with the selector on its
    // cell.
    animator->removeAnimation (this);
    position = target = (float) selected * optionWidth + marginX;
}

juce::Rectangle<float> OVSwitch::getCell (int option) const noexcept
{
    const auto x = marginX + (float) option * optionWidth;
    auto width = optionWidth;

    // Rounding must not push the last cell over the right margin.
    if (option == getNumOptions() - 1)
        width = juce::jmax (0.0f, juce::jmin (width, (float) getWidth() - marginX - x));

    return { x, marginY, width, juce::jmax (0.0f, (float) getHeight() - 2.0f * marginY) };
}

juce::Rectangle<float> OVSwitch::getSelectorArea() const noexcept
{
    return { position, marginY, optionWidth, juce::jmax (0.0f, (float) getHeight() - 2.0f * marginY) };
}

void OVSwitch::paintCell (juce::Graphics& g, int option, bool selectedLook, bool dimIcon) const
{
    const auto H = (float) getHeight();
    const auto cell = getCell (option);
    const auto optionOn = isOptionEnabled (option);
    auto* icon = (size_t) option < icons.size() ? (selectedLook ? icons[(size_t) option].second : icons[(size_t) option].first) : nullptr;

    if (icon != nullptr)
    {
        // The icon inset counts from the component's edge, and the cell already starts marginX
        // inside it: at height 100 that leaves 30 - 8 = 22 per side. Half the cell is the limit.
        const auto shrink = H * (float) iconInset / 100.0f - marginX;
        const auto area = cell.reduced (juce::jmin (shrink, cell.getWidth() * 0.5f), juce::jmin (shrink, cell.getHeight() * 0.5f));
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, dimIcon ? 0.5f : 1.0f);
        return;
    }

    auto colour = OVColours::idleText;

    if (! optionOn)
        colour = OVColours::disabledText;
    else if (selectedLook)
        colour = isEnabled() ? OVColours::accent : OVColours::idleText;
    else if (! isEnabled())
        colour = OVColours::disabledText;

    g.setColour (colour);
    g.drawText (labels[option], cell, juce::Justification::centred, true);
}

void OVSwitch::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (backgroundColour);

    if (drawTrack)
    {
        const auto radius = H * cornerSize / 100.0f;
        juce::Path track;
        track.addRoundedRectangle (0.0f, 0.0f, W, H, radius, radius, roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
        g.setColour (trackColour);
        g.fillPath (track);
    }

    g.setFont (OVFonts::getExtraBold (H * (float) fontSize / 100.0f, 0.1f));

    for (int i = 0; i < getNumOptions(); ++i)
        paintCell (g, i, false, ! isOptionEnabled (i) || ! isEnabled());

    if (getNumOptions() == 0)
        return;

    const auto selector = getSelectorArea();
    juce::Path selectorShape;
    selectorShape.addRoundedRectangle (selector, H * selectorCornerSize / 100.0f);

    if (drawSelector)
    {
        g.setColour (selectorColour);
        g.fillPath (selectorShape);
    }

    if (! animated)
    {
        paintCell (g, selected, true, ! isOptionEnabled (selected) || ! isEnabled());
        return;
    }

    // Labels under the sliding selector take the selected look only where it covers them.
    const juce::Graphics::ScopedSaveState saved (g);
    // The second pass draws over the idle one, so a selector halfway between two cells recolours
    // only the covered half of each label.
    g.reduceClipRegion (selectorShape);

    for (int i = 0; i < getNumOptions(); ++i)
        if (getCell (i).intersects (selector))
            paintCell (g, i, true, ! isOptionEnabled (i));
}

void OVSwitch::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || getNumOptions() == 0)
        return;

    // With two options a press anywhere flips the choice, even on the selected cell.
    if (getNumOptions() == 2)
    {
        setSelectedOption (selected == 0 ? 1 : 0, true);
        return;
    }

    // With margin 8 and cells 100 wide, x = 250 gives 2. A press in the right margin of three
    // cells, at x = 310, gives 3 and is limited to 2.
    const auto i = optionWidth > 0.0f ? (int) ((e.position.x - marginX) / optionWidth) : 0;
    setSelectedOption ((unsigned char) juce::jlimit (0, getNumOptions() - 1, i), true);
}

void OVSwitch::enablementChanged()
{
    repaint();
}
