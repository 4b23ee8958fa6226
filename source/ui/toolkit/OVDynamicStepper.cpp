/*
 * Lays a text label over the middle of a stepper and hides it while the user works there.
 * counterShown records what the owner asked for, while the label's visibility is what is on screen
 * now; the two differ during a press, and mouseUp brings them together again.
 */
#include "OVDynamicStepper.h"

#include "OVFonts.h"

OVDynamicStepper::OVDynamicStepper (OVActionSteps& actionSteps)
    : OVStepper (actionSteps, { 1, 16 }, true, true, true, true, 2, "0123456789")
    , counterLabel (std::make_unique<juce::Label>())
{
    roundTopLeft = false;
    roundBottomLeft = false;

    counterLabel->setColour (juce::Label::textColourId, OVColours::accent);
    counterLabel->setJustificationType (juce::Justification::centred);
    // Clicks pass through the label to the stepper, whose mouseDown and mouseUp depend on them.
    counterLabel->setInterceptsMouseClicks (false, false);
    addChildComponent (*counterLabel);
}

OVDynamicStepper::~OVDynamicStepper()
{
    // Stops a running fade before the label is destroyed; false means it does not jump to its end
    // state.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (counterLabel.get(), false);
}

void OVDynamicStepper::showCounter (bool show, const juce::String& text)
{
    counterShown = show;

    // Kept while the label waits for a release, so that it then shows the latest text.
    counterLabel->setText (text, juce::dontSendNotification);

    if (show && ! isMouseButtonDown())
        fadeIn (counterLabel.get());
    else
    {
        counterLabel->setVisible (false);
    }

    repaint();
}

void OVDynamicStepper::fadeIn (juce::Component* component)
{
    // A label still in mid-fade does not pass this test, so a further call starts its fade again
    // from zero.
    if (component->isVisible() && component->getAlpha() >= 1.0f)
        return;

    component->setAlpha (0.0f);
    component->setVisible (true);
    juce::Desktop::getInstance().getAnimator().animateComponent (component, component->getBounds(), 1.0f, 150, false, 1.0, 1.0);
}

void OVDynamicStepper::resized()
{
    OVStepper::resized();
    counterLabel->setBounds (getMiddleArea());
    counterLabel->setFont (OVFonts::getExtraBold ((float) getHeight() * 40.0f / 100.0f, 0.1f));
}

void OVDynamicStepper::paint (juce::Graphics& g)
{
    OVStepper::paint (g);

    if (! counterLabel->isVisible())
        return;

    g.setColour (boxColour);
    // Covers the number the base has just painted. The label is a child and is painted after this
    // method, so its text lands on top of the fill.
    g.fillRect (counterLabel->getBounds());

    const auto H = getHeight();
    const auto shift = (int) ((float) H * 20.0f / 100.0f);
    g.setColour (OVColours::idleText);
    g.setFont (OVFonts::getExtraBold ((float) H * 28.0f / 100.0f, 0.1f));
    // While covered, the value is repeated in small type, moved left and down from the right
    // arrow's area by a fifth of the height.
    g.drawText (juce::String (value), getRightArrowBounds().translated (-shift, shift), juce::Justification::topLeft, true);
}

void OVDynamicStepper::mouseDown (const juce::MouseEvent& e)
{
    // A press in the middle uncovers the number; a press elsewhere leaves the counter in place.
    if (getMiddleArea().contains (e.getPosition()))
    {
        counterLabel->setVisible (false);
        repaint();
    }

    OVStepper::mouseDown (e);
}

void OVDynamicStepper::mouseUp (const juce::MouseEvent& e)
{
    // Also catches a counter requested during the press, which showCounter left hidden.
    if (counterShown && ! counterLabel->isVisible())
        fadeIn (counterLabel.get());

    OVStepper::mouseUp (e);
}
