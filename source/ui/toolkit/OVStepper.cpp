/*
 * Holds one integer within a range and lets the user change it by arrow buttons, by dragging or by
 * typing. All three ways keep the value in range, store it, call onValueChange and, if undoable is
 * set, open an action; a drag leaves its action open until mouseUp. While the text editor is
 * visible the control counts as editing, which blocks drags, and ClickWatcher applies the entry
 * when a press lands elsewhere. During a drag paint can show a ribbon of two neighbouring numbers
 * instead of the plain value.
 */
#include "OVStepper.h"

#include "OVFonts.h"
#include "OVIcons.h"

namespace
{
std::unique_ptr<OVDrawableButton> makeArrow (const juce::String& icon)
{
    auto button = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);
    button->setImages (getIcon (icon + "_off"), nullptr, getIcon (icon + "_on"));
    button->imagePadding = 38;
    // A held arrow repeats after 300 ms and then every 80 ms, and -1 keeps that rate from speeding
    // up. Each repeat is a step of its own.
    button->setRepeatSpeed (300, 80, -1);

    // Taking the focus would close a text entry before the click could apply it.
    button->setWantsKeyboardFocus (false);
    button->setMouseClickGrabsKeyboardFocus (false);
    return button;
}

juce::Colour textColourFor (const juce::Component& c)
{
    return c.isEnabled() ? OVColours::activeText : OVColours::disabledText;
}
} // namespace

OVStepper::ClickWatcher::ClickWatcher (OVStepper& owner)
    : stepper (owner)
{
    stepper.textEditor->addComponentListener (this);
}

OVStepper::ClickWatcher::~ClickWatcher()
{
    // The editor must still exist here. The global listener is removed as well, in case the
    // stepper goes away while its editor is open.
    stepper.textEditor->removeComponentListener (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void OVStepper::ClickWatcher::componentVisibilityChanged (juce::Component& c)
{
    // Presses are watched across the whole desktop only while the editor is open, since a press
    // outside the stepper never reaches its own mouseDown.
    if (c.isVisible())
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void OVStepper::ClickWatcher::mouseDown (const juce::MouseEvent& e)
{
    auto* editor = stepper.textEditor.get();

    if (! stepper.isEditing())
        return;

    // The editor's inner components receive its clicks, so they count as the editor too.
    const auto onEditor = e.originalComponent == editor || editor->isParentOf (e.originalComponent);

    if (! onEditor || ! stepper.isEnabled())
        stepper.applyTextEntry();
}

OVStepper::OVStepper (OVActionSteps& actionSteps, const juce::Range<int>& allowed, bool isHorizontal, bool withTextEditor, bool withArrowButtons, bool isUndoable, int maxTextLength, const juce::String& allowedCharacters)
    : range (allowed)
    , value (allowed.getStart())
    , actions (actionSteps)
    , horizontal (isHorizontal)
    , undoable (isUndoable)
{
    // Being opaque obliges paint to cover the whole area, which it does first with fillAll.
    setOpaque (true);

    if (withArrowButtons)
    {
        leftButton = makeArrow ("pointer_left");
        leftButton->onClick = [this]
        { step (-1); };
        addAndMakeVisible (*leftButton);

        rightButton = makeArrow ("pointer_right");
        rightButton->onClick = [this]
        { step (1); };
        addAndMakeVisible (*rightButton);
    }

    if (withTextEditor)
    {
        textEditor = std::make_unique<juce::TextEditor>();
        textEditor->setJustification (juce::Justification::centred);
        textEditor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxTextLength, allowedCharacters), true);
        // Return applies the text, whereas Escape and a loss of focus only hide the editor and so
        // discard it.
        textEditor->onReturnKey = [this]
        { applyTextEntry(); };
        textEditor->onEscapeKey = [this]
        { textEditor->setVisible (false); };
        textEditor->onFocusLost = [this]
        { textEditor->setVisible (false); };
        addChildComponent (*textEditor);
        // Created after the editor, because its constructor registers with it at once.
        clickWatcher = std::make_unique<ClickWatcher> (*this);
    }
}

OVStepper::~OVStepper() = default;

int OVStepper::clampToRange (int v) const noexcept
{
    // The range's end is an allowed value here, unlike the usual half-open reading of juce::Range:
    // 1 to 16 allows 16.
    return juce::jlimit (range.getStart(), range.getEnd(), v);
}

juce::String OVStepper::getTextForValue (int v) const
{
    return valueToText ? valueToText (v) : juce::String (v);
}

bool OVStepper::isEditing() const
{
    return textEditor != nullptr && textEditor->isVisible();
}

void OVStepper::setRange (juce::Range<int> newRange)
{
    // A value that no longer fits moves to the nearest limit and is reported, but no action is
    // opened for it.
    range = newRange;
    const auto clamped = clampToRange (value);

    if (clamped == value)
        return;

    value = clamped;
    repaint();

    if (onValueChange)
        onValueChange (value);
}

void OVStepper::applyTextEntry()
{
    if (textEditor == nullptr)
        return;

    const auto text = textEditor->getText();
    // Without textToValue, text that doesn't start with a number reads as 0 and is then clamped:
    // an empty entry in a range of 1 to 16 gives 1.
    const auto v = clampToRange (textToValue ? textToValue (text) : text.getIntValue());

    if (v != value)
    {
        if (undoable)
            actions.startAction();

        value = v;
        repaint();

        if (onValueChange)
            onValueChange (v);

        if (undoable)
            actions.endAction();
    }

    // Closes the editor also when the value stayed the same. The text was read before this, so a
    // focus loss caused by hiding costs nothing.
    textEditor->setVisible (false);
}

void OVStepper::step (int delta)
{
    const auto v = value + delta;

    // A step past a limit is dropped, without wrapping or opening an action: in a range of 1 to
    // 16, a step up from 16 does nothing.
    if (v < range.getStart() || v > range.getEnd())
        return;

    if (undoable)
        actions.startAction();

    value = v;
    repaint();

    if (onValueChange)
        onValueChange (value);

    if (undoable)
        actions.endAction();
}

juce::Rectangle<int> OVStepper::getMiddleArea() const
{
    const auto left = leftButton != nullptr ? leftButton->getWidth() : 0;
    // The left arrow's width is taken off both sides, so the number stays centred. Without arrows
    // this is the whole area.
    return { left, 0, juce::jmax (0, getWidth() - 2 * left), getHeight() };
}

juce::Rectangle<int> OVStepper::getRightArrowBounds() const
{
    return rightButton != nullptr ? rightButton->getBounds() : juce::Rectangle<int>();
}

void OVStepper::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    if (leftButton != nullptr)
    {
        // The arrows are placed before the editor because getMiddleArea reads the left one's
        // width. At a width of 100 they are 30 wide each and the middle runs from 30 to 70.
        const auto arrow = juce::jmin (W, (int) ((float) W * 30.0f / 100.0f));
        const auto rightArrow = juce::jmin (arrow, W - arrow);
        leftButton->setBounds (0, 0, arrow, H);
        rightButton->setBounds (W - rightArrow, 0, rightArrow, H);
    }

    if (textEditor != nullptr)
    {
        const auto margin = (int) ((float) H * 5.0f / 100.0f);
        textEditor->setBounds (getMiddleArea().reduced (0, margin));
        textEditor->applyFontToAllText (OVFonts::getExtraBold ((float) H * 43.0f / 100.0f, 0.1f));
    }

    // The drag distance that spans the whole range is twice the width, so dragging across the
    // control once covers half of it.
    dragRange = (float) W * 200.0f / 100.0f;
}

bool OVStepper::showsRibbon() const noexcept
{
    // As both limits count, a length of 19 means up to 20 values, such as 1 to 20; longer ranges
    // show the plain number while dragging.
    return dragging && rolling && range.getLength() <= 19;
}

void OVStepper::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (backgroundColour);

    if (drawBox)
    {
        const auto ix = H * boxInsetX / 100.0f;
        const auto iy = H * boxInsetY / 100.0f;
        const auto radius = H * cornerSize / 100.0f;
        juce::Path box;
        box.addRoundedRectangle (ix, iy, juce::jmax (0.0f, W - 2.0f * ix), juce::jmax (0.0f, H - 2.0f * iy), radius, radius, roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
        g.setColour (boxColour);
        g.fillPath (box);
    }

    const auto textArea = getMiddleArea();

    if (showsRibbon())
        paintRibbon (g, textArea);
    else
        paintValue (g, textArea);

    if (! horizontal)
    {
        const auto inset = H * 31.0f / 100.0f;
        // The up and down icon sits at the right of the middle area. For 100 by 40 without arrows,
        // inset is 12.4 and s is 33, so the icon starts at 79.4 and is 8.2 wide.
        const auto s = juce::jmin (W * 33.0f / 100.0f, (float) textArea.getWidth());
        const juce::Rectangle<float> iconArea ((float) textArea.getRight() - s + inset, inset, juce::jmax (0.0f, s - 2.0f * inset), juce::jmax (0.0f, H - 2.0f * inset));

        if (auto* icon = getIcon ("pointer_updown"))
            icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
    }
}

void OVStepper::paintNumber (juce::Graphics& g, int number, juce::Rectangle<int> area, float alpha) const
{
    g.setColour (textColourFor (*this).withMultipliedAlpha (alpha));
    g.drawFittedText (getTextForValue (number), area, juce::Justification::centred, 1);
}

void OVStepper::paintValue (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.setFont (OVFonts::getExtraBold ((float) getHeight() * fontSize / 100.0f, 0.1f));
    paintNumber (g, value, area, 1.0f);
}

void OVStepper::paintRibbon (juce::Graphics& g, juce::Rectangle<int> area) const
{
    // The position between the numbers, held within the limits so the ribbon stops there even if
    // the pointer goes on.
    const auto p = juce::jlimit ((float) range.getStart(), (float) range.getEnd(), (float) dragStartValue + dragOffset);
    const auto a = (int) p;
    const auto b = (int) std::ceil (p);
    const auto f = p - (float) a;
    const auto shift = (float) getWidth() * 24.0f / 100.0f;
    const auto areaF = area.toFloat();

    g.setFont (OVFonts::getExtraBold ((float) getHeight() * 1.05f * fontSize / 100.0f, 0.1f));

    const auto drawNumber = [&] (int number, float alpha, float dx)
    { paintNumber (g, number, areaF.translated (dx, 0.0f).toNearestInt(), alpha * (number == value ? 1.0f : 0.3f)); };

    // The two numbers slide and cross-fade. For p = 7.4, 7 is drawn at strength 0.6, shifted left
    // by 0.4 of shift, and 8 at 0.4, shifted right by 0.6. The number that isn't the current value
    // is dimmed further to 0.3 of its strength.
    drawNumber (a, 1.0f - std::abs (f), -f * shift);
    drawNumber (b, std::abs (f), (1.0f - f) * shift);
}

void OVStepper::mouseDown (const juce::MouseEvent& e)
{
    // JUCE hands mouse events to disabled components too.
    if (! isEnabled() || isEditing() || ! getMiddleArea().contains (e.getPosition()))
        return;

    // The drag works from this starting value, so moving the pointer back to where it was pressed
    // restores it.
    dragStartValue = value;
    dragging = true;
    dragOffset = 0.0f;
}

void OVStepper::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || isEditing())
        return;

    // To the right counts as up for a horizontal stepper, and upwards for a vertical one, where y
    // has to be reversed because it grows downwards.
    const auto d = horizontal ? juce::roundToInt (e.position.x - e.mouseDownPosition.x)
                              : juce::roundToInt (e.mouseDownPosition.y - e.position.y);
    // For a range length of 10 and a width of 100, dragRange is 200, so 40 pixels give an offset
    // of 2. A zero width gives no offset instead of a division by zero.
    dragOffset = dragRange > 0.0f ? (float) range.getLength() * (float) d / dragRange : 0.0f;

    const auto v = clampToRange (dragStartValue + juce::roundToInt (dragOffset));

    if (v != value)
    {
        if (undoable)
            actions.startAction();

        value = v;

        if (onValueChange)
            onValueChange (v);

        repaint();
    }
    else if (rolling && range.getLength() < 20)
    {
        // The value is unchanged but the fraction has moved, so the ribbon needs drawing again.
        // For whole numbers this limit equals the one in showsRibbon.
        repaint();
    }
}

void OVStepper::mouseUp (const juce::MouseEvent&)
{
    if (isEditing())
        return;

    dragging = false;

    // Ends the action that mouseDrag opened at its changes; step and applyTextEntry end their own.
    if (undoable)
        actions.endAction();

    // Replaces the ribbon with the plain value, now that dragging is false.
    repaint();
}

void OVStepper::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! isEnabled() || textEditor == nullptr || textEditor->isVisible())
        return;

    // Filled without a change notice and before it is shown; making it visible also starts
    // ClickWatcher's listening. The focus comes last, as a hidden component can't take it.
    textEditor->setText (getTextForValue (value), false);
    textEditor->setVisible (true);
    textEditor->selectAll();
    textEditor->grabKeyboardFocus();
}

void OVStepper::enablementChanged()
{
    // The text colour depends on the enabled state, so it must be drawn again.
    repaint();
}
