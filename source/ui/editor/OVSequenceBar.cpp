/*
 * Builds, lays out and paints the row of controls for the sequencer and keeps them in step with
 * the playhead, the sequencer and the dice. An edit runs from a control's callback to the model,
 * and the model's listener callbacks write the new value back into the control. The pattern shift
 * has two routes: the arrows, through shift(), and a drag that begins between them and keeps its
 * progress in shiftDragSteps. paint() derives its boxes from the children's bounds, so it relies
 * on resized() having placed them.
 */
#include "OVSequenceBar.h"

#include "OVConstants.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVPercent.h"
#include "OVTrackColours.h"

namespace
{
std::unique_ptr<OVDrawableButton> makeArrow (const juce::String& icon, int offsetX)
{
    auto button = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);
    button->setImages (getIcon (icon + "_off"), nullptr, getIcon (icon + "_on"));
    button->imagePadding = 38;
    button->imageOffsetX = offsetX;
    // Holding an arrow repeats its click after 300 ms and then every 80 ms, so onClick has to be
    // fit to run many times during one press; each run is a shift of its own.
    button->setRepeatSpeed (300, 80, -1);
    return button;
}

} // namespace

OVSequenceBar::AnchorStepper::AnchorStepper (OVActionSteps& actions)
    : OVStepper (actions, { 0, 6 }, true, false, true, true, 2, "0123456789")
{
}

void OVSequenceBar::AnchorStepper::paintNumber (juce::Graphics& g, int number, juce::Rectangle<int> area, float alpha) const
{
    if (number == 0)
    {
        if (auto* icon = getIcon ("dice_on"))
        {
            // The inset depends on the stepper's height: at 50 px it takes 15 px off the top and
            // the bottom of the area.
            const auto inset = (int) ((float) getHeight() * 30.0f / 100.0f);
            icon->drawWithin (g, area.reduced (0, inset).toFloat(), juce::RectanglePlacement::centred, alpha);
        }

        return;
    }

    // The clamp keeps the colour lookup within the six tracks, while the text below shows the
    // number as it is.
    g.setColour (OVTrackColours::of (juce::jlimit (1, 6, number)).withMultipliedAlpha (alpha));
    g.drawFittedText (juce::String (number), area, juce::Justification::centred, 1);
}

OVSequenceBar::OVSequenceBar (OVManager& m, OVActionSteps& actions)
    : OVUnitBar (m, actions, OVUnitType::Sequencer)
    , quantizationBox (std::make_unique<juce::ComboBox>())
    , polySwitch (std::make_unique<OVSwitch> (juce::StringArray { "MONO", "POLY" }, std::vector<std::pair<juce::Drawable*, juce::Drawable*>>()))
    , shiftLeftButton (makeArrow ("pointer_left", -10))
    , shiftRightButton (makeArrow ("pointer_right", 10))
    , anchorStepper (std::make_unique<AnchorStepper> (actions))
    , smoothStepper (std::make_unique<OVStepper> (actions, juce::Range<int> (0, 100), true, true, true, true, 2, "0123456789"))
{
    auto& dice = manager.dice;
    auto& sequencer = manager.sequencer;
    auto& playhead = manager.getPlayhead();

    barSwitch->speed = 130;
    barSwitch->setSelectedOption ((unsigned char) dice.getState().sequenceMode, false);
    barSwitch->onChange = [this] (unsigned char option)
    {
        manager.actionManager.startAction();
        manager.dice.setSequenceMode ((OVDiceSequenceMode) option);
        manager.actionManager.endAction();
    };

    // A ComboBox reserves id 0 for "nothing selected", so ids run from 1. The callback casts the
    // item index straight to OVQuantization, so the names must stay in the order of that enum: the
    // item at index 3 has id 4 and selects value 3.
    for (int i = 0; i < OVConstants::quantizationNames.size(); ++i)
        quantizationBox->addItem (OVConstants::quantizationNames[i], i + 1);

    quantizationBox->setSelectedId ((int) playhead.quantization + 1, juce::dontSendNotification);
    quantizationBox->setLookAndFeel (&comboLookAndFeel);
    quantizationBox->onChange = [this]
    {
        const auto index = quantizationBox->getSelectedItemIndex();

        // The index is -1 while no item is selected, which is no valid OVQuantization.
        if (index < 0)
            return;

        manager.actionManager.startAction();
        manager.getPlayhead().setQuantization ((OVQuantization) index);
        manager.actionManager.endAction();
    };
    addAndMakeVisible (*quantizationBox);

    polySwitch->speed = 100;
    polySwitch->setSelectedOption (sequencer.isPoly() ? 1 : 0, false);
    polySwitch->onChange = [this] (unsigned char option)
    {
        manager.actionManager.startAction();
        manager.sequencer.setPoly (option != 0, true);
        manager.actionManager.endAction();
    };
    addAndMakeVisible (*polySwitch);

    shiftLeftButton->onClick = [this]
    { shift (-1); };
    shiftRightButton->onClick = [this]
    { shift (1); };
    addAndMakeVisible (*shiftLeftButton);
    addAndMakeVisible (*shiftRightButton);

    // The stepper's left corners stay square because paint() draws the label box behind it, which
    // reaches further left and carries the rounded corners there.
    anchorStepper->roundTopLeft = anchorStepper->roundBottomLeft = false;
    anchorStepper->value = dice.getState().anchorTrack;
    anchorStepper->fontSize = 45.0f;
    anchorStepper->onValueChange = [this] (int v)
    { manager.dice.setAnchorTrack ((unsigned char) v, false); };
    addAndMakeVisible (*anchorStepper);

    smoothStepper->roundTopLeft = smoothStepper->roundBottomLeft = false;
    smoothStepper->value = sequencer.getSmooth();
    smoothStepper->fontSize = 45.0f;
    smoothStepper->onValueChange = [this] (int v)
    { manager.sequencer.setSmooth ((unsigned char) v); };
    addAndMakeVisible (*smoothStepper);

    // Registration comes last because the callbacks dereference the controls created above.
    playhead.addListener (this);
    sequencer.addListener (this);
    dice.addListener (this);
}

OVSequenceBar::~OVSequenceBar()
{
    manager.dice.removeListener (this);
    manager.sequencer.removeListener (this);
    manager.getPlayhead().removeListener (this);
    // Detaches the box from comboLookAndFeel before either of them is destroyed.
    quantizationBox->setLookAndFeel (nullptr);
}

void OVSequenceBar::shift (int direction)
{
    manager.actionManager.startAction();
    manager.sequencer.shiftPattern ((signed char) direction);
    manager.actionManager.endAction();
}

// Presses on the arrows go to the buttons themselves, so this sees the bar's own area and arms the
// drag just for the strip between them.
void OVSequenceBar::mouseDown (const juce::MouseEvent& e)
{
    if (e.x > shiftLeftButton->getRight() && e.x < shiftRightButton->getX())
    {
        shiftDragging = true;
        shiftDragSteps = 0;
    }
}

void OVSequenceBar::mouseDrag (const juce::MouseEvent& e)
{
    if (! shiftDragging || getHeight() <= 0)
        return;

    // One step per half height of drag.
    const auto d = juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    // Counted from the press point instead of the last event, so rounding cannot build up. With a
    // bar 40 px high, 50 px of drag gives 2.5, cut to 2 steps; going back to 10 px gives 0, and
    // the loop below runs two shifts of -1.
    const auto steps = (int) ((float) d / (float) getHeight() * 200.0f / 100.0f);

    if (steps == shiftDragSteps)
        return;

    manager.actionManager.startAction();

    // Every step the pointer passed, so that dragging back restores the pattern exactly.
    for (auto delta = steps - shiftDragSteps; delta != 0; delta -= delta > 0 ? 1 : -1)
        manager.sequencer.shiftPattern (delta > 0 ? 1 : -1);

    shiftDragSteps = steps;
}

void OVSequenceBar::mouseUp (const juce::MouseEvent&)
{
    // Releases also arrive for presses outside the drag strip, which have no shift to close.
    if (! shiftDragging)
        return;

    manager.actionManager.endAction();
    shiftDragging = false;
}

void OVSequenceBar::quantizationChanged (OVQuantization q)
{
    // Set silently, or the box's onChange would send the value back to the playhead as a new edit.
    quantizationBox->setSelectedId ((int) q + 1, juce::dontSendNotification);
}

void OVSequenceBar::polyChanged (bool on)
{
    polySwitch->setSelectedOption (on ? 1 : 0, false);
}

void OVSequenceBar::smoothChanged (unsigned char smooth)
{
    smoothStepper->value = smooth;
    smoothStepper->repaint();
}

void OVSequenceBar::sequenceModeChanged (OVDiceSequenceMode mode)
{
    barSwitch->setSelectedOption ((unsigned char) mode, false);
    repaint();
}

void OVSequenceBar::anchorTrackChanged (unsigned char track)
{
    anchorStepper->value = track;
    anchorStepper->repaint();
}

// Fixed shares are taken from the right, then from the left, and the rest goes to MONO/POLY and
// the shift arrows. Each 6.8% gap holds a stepper's 5.3% label and 1.5% of air. At a width of 1000
// the row is about 836 wide, and some 231 remain once the quantization box is placed.
void OVSequenceBar::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto y = percentOf (H, 16.0f);
    const auto m = percentOf (W, 8.2f);
    juce::Rectangle<int> row (m, y, juce::jmax (0, W - 2 * m), juce::jmax (0, H - 2 * y));

    anchorStepper->setBounds (row.removeFromRight (percentOf (W, 8.3f)));
    anchorStepper->dragRange = (float) anchorStepper->getWidth();
    row.removeFromRight (percentOf (W, 6.8f));
    smoothStepper->setBounds (row.removeFromRight (percentOf (W, 8.3f)));
    smoothStepper->dragRange = 2.0f * (float) smoothStepper->getWidth();
    row.removeFromRight (percentOf (W, 6.8f));
    barSwitch->setBounds (row.removeFromRight (percentOf (W, 22.8f)));

    quantizationBox->setBounds (row.removeFromLeft (percentOf (W, 7.5f)));

    const auto g = percentOf (W, 1.5f);
    // Limiting the trim to half the width keeps the row from turning negative in a very narrow
    // bar.
    row.reduce (juce::jmin (g, row.getWidth() / 2), 0);
    polySwitch->setBounds (row.removeFromRight ((int) ((float) (row.getWidth() - g) * 0.5f)));
    row.removeFromRight (g);

    // Two arrows at 40% leave the middle 20% for the SHIFT drag.
    const auto arrow = (int) ((float) row.getWidth() * 40.0f / 100.0f);
    shiftLeftButton->setBounds (row.removeFromLeft (arrow));
    shiftRightButton->setBounds (row.removeFromRight (arrow));
}

// Widens the stepper's bounds to the left by the label width, which gives one box behind both
// label and stepper. The 5.3% here must match labelWidth in paint().
juce::Rectangle<int> OVSequenceBar::labelBoxFor (const juce::Component& stepper) const
{
    const auto x = stepper.getX() - percentOf (getWidth(), 5.3f);
    return { x, stepper.getY(), stepper.getRight() - x, stepper.getHeight() };
}

void OVSequenceBar::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::raised);

    const auto rounded = [&g] (juce::Rectangle<int> box)
    { g.fillRoundedRectangle (box.toFloat(), (float) box.getHeight() * 16.0f / 100.0f); };

    const juce::Rectangle<int> shiftBox (shiftLeftButton->getX(), shiftLeftButton->getY(), shiftRightButton->getRight() - shiftLeftButton->getX(), shiftLeftButton->getHeight());
    g.setColour (OVColours::panel);
    rounded (shiftBox);
    rounded (labelBoxFor (*anchorStepper));
    rounded (labelBoxFor (*smoothStepper));

    g.setFont (OVFonts::getExtraBold ((float) shiftLeftButton->getHeight() * 32.0f / 100.0f, 0.1f));
    g.setColour (OVColours::activeText);
    g.drawText ("SHIFT", shiftBox, juce::Justification::centred, false);

    g.setColour (OVColours::idleText);
    const auto labelWidth = percentOf (getWidth(), 5.3f);
    // Nudges the label text towards its stepper, away from the rounded left edge of the box.
    const auto labelShift = percentOf (getWidth(), 0.5f);

    for (auto [stepper, text] : { std::pair<juce::Component*, const char*> { anchorStepper.get(), "ANCHOR" }, { smoothStepper.get(), "SMOOTH" } })
        g.drawText (text, juce::Rectangle<int> (stepper->getX() - labelWidth + labelShift, stepper->getY(), labelWidth, stepper->getHeight()), juce::Justification::centred, false);
}
