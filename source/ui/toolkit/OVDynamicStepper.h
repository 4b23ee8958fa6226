#pragma once

#include "OVStepper.h"

/** The control panel's stepper from 1 to 16 with arrows and a counter that can cover its number
    (a countdown, say) and fades back in after the user has let go. */
class OVDynamicStepper : public OVStepper
{
public:
    explicit OVDynamicStepper (OVActionSteps& actionSteps);
    ~OVDynamicStepper() override;

    /** Shows text over the number, unless the mouse is held on the stepper: then the counter
        waits for the release and shows the text given last. */
    void showCounter (bool show, const juce::String& text);

    /** Fades component in over 150 ms unless it already shows at full opacity. */
    static void fadeIn (juce::Component* component);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    std::unique_ptr<juce::Label> counterLabel;
    bool counterShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVDynamicStepper)
};
