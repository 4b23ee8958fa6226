#pragma once

#include "OVActionSteps.h"
#include "OVColours.h"
#include "OVDrawableButton.h"

/** The program's integer control: a rounded box with a number that the user changes by dragging
    across it, with the optional arrows at its sides, or by double-clicking and typing. Every
    change the user makes can be one undo step. Owners that show a model value write `value` and
    repaint, which sends nothing. Message thread only.
*/
class OVStepper : public juce::Component
{
public:
    OVStepper (OVActionSteps& actionSteps, const juce::Range<int>& range, bool horizontal, bool withTextEditor, bool withArrowButtons, bool undoable, int maxTextLength, const juce::String& allowedCharacters);
    ~OVStepper() override;

    /** Called after every change the user makes, with the new value. */
    std::function<void (int)> onValueChange;

    /** The text of a value, and the value of typed text; empty means decimal numbers. */
    std::function<juce::String (int)> valueToText;
    std::function<int (const juce::String&)> textToValue;

    bool drawBox = true;
    float boxInsetX = 0.0f;
    float boxInsetY = 0.0f;
    juce::Colour backgroundColour = OVColours::raised;
    juce::Colour boxColour = OVColours::panel;
    float fontSize = 39.0f;
    float cornerSize = 16.0f;
    bool roundTopLeft = true;
    bool roundTopRight = true;
    bool roundBottomLeft = true;
    bool roundBottomRight = true;

    /** Slide the numbers like a ribbon while dragging, for spans of at most 19. */
    bool rolling = true;

    /** Drag distance in pixels that covers the whole range; layout sets twice the width, and an
        owner may overwrite it after its own layout. */
    float dragRange = 0.0f;

    /** Both ends included. */
    juce::Range<int> range;
    int value;

    /** Moves a value outside the new range to its nearer end and reports it; no undo step. */
    void setRange (juce::Range<int> newRange);

    /** Applies the typed text, clamped to the range, and hides the text field. */
    void applyTextEntry();

    juce::String getTextForValue (int v) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void enablementChanged() override;

protected:
    /** Draws one number of the value or the ribbon centred in area, in the font already set,
        at the given opacity; a subclass may draw its numbers otherwise. */
    virtual void paintNumber (juce::Graphics& g, int number, juce::Rectangle<int> area, float alpha) const;

    /** The area between the arrows. */
    juce::Rectangle<int> getMiddleArea() const;
    juce::Rectangle<int> getRightArrowBounds() const;
    juce::TextEditor* getTextEditor() const noexcept { return textEditor.get(); }
    bool isEditing() const;

private:
    /** Sees presses anywhere on the desktop while the text entry shows, so that a click
        elsewhere applies the typed text. It listens only then: a global mouse listener keeps
        the desktop polling the pointer. */
    class ClickWatcher : public juce::MouseListener,
                         private juce::ComponentListener
    {
    public:
        explicit ClickWatcher (OVStepper& owner);
        ~ClickWatcher() override;
        void mouseDown (const juce::MouseEvent& e) override;

    private:
        void componentVisibilityChanged (juce::Component& c) override;

        OVStepper& stepper;
    };

    void step (int delta);
    void paintValue (juce::Graphics& g, juce::Rectangle<int> area) const;
    void paintRibbon (juce::Graphics& g, juce::Rectangle<int> area) const;
    bool showsRibbon() const noexcept;
    int clampToRange (int v) const noexcept;

    OVActionSteps& actions;
    const bool horizontal;
    std::unique_ptr<OVDrawableButton> leftButton, rightButton;
    std::unique_ptr<juce::TextEditor> textEditor;
    std::unique_ptr<ClickWatcher> clickWatcher;
    bool dragging = false;
    int dragStartValue = 0;
    float dragOffset = 0.0f;
    const bool undoable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVStepper)
};
