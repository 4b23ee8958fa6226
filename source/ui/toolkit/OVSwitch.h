#pragma once

#include "OVColours.h"
#include "ovk/Animator.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A segmented selector: a rounded track of equal cells, each a label or an icon, with a
    selector that slides to the chosen cell. Options can be disabled one by one; owners change
    `enabled` and repaint, which leaves the selection alone. Message thread only.
*/
class OVSwitch : public juce::Component
{
public:
    /** icons holds, per option, the idle and the selected icon (not owned); an option without an
        entry, or with a null icon, shows its label. */
    OVSwitch (const juce::StringArray& labels, std::vector<std::pair<juce::Drawable*, juce::Drawable*>> icons);
    ~OVSwitch() override;

    /** Called with the new option when the selection changes with notification. */
    std::function<void (unsigned char)> onChange;

    juce::Colour backgroundColour = OVColours::raised;
    juce::Colour trackColour = OVColours::panel;
    juce::Colour selectorColour = OVColours::toggledOn;
    int inset = 8;
    int speed = 35;
    int iconInset = 30;
    float cornerSize = 16.0f;
    float selectorCornerSize = 8.0f;
    int fontSize = 32;
    bool animated = true;
    bool drawTrack = true;
    bool drawSelector = true;
    bool roundTopLeft = true;
    bool roundTopRight = true;
    bool roundBottomLeft = true;
    bool roundBottomRight = true;

    juce::StringArray labels;
    std::vector<std::pair<juce::Drawable*, juce::Drawable*>> icons;
    std::vector<bool> enabled;

    /** The chosen option; change it only through setSelectedOption. */
    unsigned char selected = 0;

    /** Ignored for the selected option, a disabled one or one that does not exist. */
    virtual void setSelectedOption (unsigned char option, bool notify);

    int getNumOptions() const noexcept { return labels.size(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void enablementChanged() override;

private:
    juce::Rectangle<float> getCell (int option) const noexcept;
    juce::Rectangle<float> getSelectorArea() const noexcept;
    bool isOptionEnabled (int option) const noexcept;
    void paintCell (juce::Graphics& g, int option, bool selectedLook, bool dimIcon) const;
    bool stepSelector();

    std::shared_ptr<ovk::Animator> animator;
    float optionWidth = 0.0f, marginX = 0.0f, marginY = 0.0f;
    float position = 0.0f, target = 0.0f, step = 0.0f, stepSize = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVSwitch)
};
