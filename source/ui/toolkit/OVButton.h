#pragma once

#include "OVColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The style shared by the program's text and icon buttons: the geometry and colours of a rounded
    background and four optional mouse hooks. Owners write the fields right after construction.
    Sizes are percentages of the button's height; colours that are "used only when opaque" count
    only at alpha 0xFF.
*/
class OVButton
{
public:
    explicit OVButton (const juce::Colour& background)
        : backgroundColour (background)
    {
    }

    /** Draws this style's background for button; down is the pressed look. */
    void paintBackground (juce::Button& button, juce::Graphics& g, bool down) const;

    bool drawBackground = false;
    bool square = false;
    bool drawOutline = false;
    float insetX = 0.0f;
    float insetY = 0.0f;
    float onInset = 0.0f;
    float cornerSize = 16.0f;
    float onCornerSize = 10.0f;
    float outlineThickness = 3.0f;
    int marginTop = 0;
    int marginLeft = 0;
    int marginRight = 0;
    int marginBottom = 0;
    bool roundTopLeft = true;
    bool roundTopRight = true;
    bool roundBottomLeft = true;
    bool roundBottomRight = true;
    juce::Colour backgroundColour;
    juce::Colour normalColour = OVColours::panel;
    juce::Colour onColour = OVColours::toggledOn;
    juce::Colour disabledColour { 0x00000000 };
    juce::Colour downColour { 0x00000000 };
    juce::Colour outlineColour = OVColours::outline;
    std::function<void()> onMouseDown;
    std::function<void (const juce::MouseEvent&)> onMouseDrag;
    std::function<void()> onMouseUp;
    std::function<void()> onMouseDoubleClick;

    static bool isFullyOpaque (juce::Colour colour) noexcept { return colour.getAlpha() == 0xFF; }

protected:
    /** The hooks run after the button's own handling; the subclasses' mouse overrides call these. */
    void callMouseDown() const;
    void callMouseDrag (const juce::MouseEvent& e) const;
    void callMouseUp() const;
    void callMouseDoubleClick() const;
};

/** A JUCE button in the house style. Its mouse hooks run after the button's own handling, unless
    that handling (a click that closes a popup, say) deleted the button. It takes no keyboard
    focus: many of these buttons open an undo step on mouse-down and close it on mouse-up, and a
    key that clicked them would leave the step open. */
template <typename ButtonBase>
class OVStyledButton : public ButtonBase, public OVButton
{
public:
    template <typename... BaseArgs>
    explicit OVStyledButton (const juce::Colour& background, BaseArgs&&... baseArgs)
        : ButtonBase (std::forward<BaseArgs> (baseArgs)...)
        , OVButton (background)
    {
        ButtonBase::setWantsKeyboardFocus (false);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        afterHandling ([&]
                       { ButtonBase::mouseDown (e); },
                       [this]
                       { callMouseDown(); });
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        afterHandling ([&]
                       { ButtonBase::mouseDrag (e); },
                       [&]
                       { callMouseDrag (e); });
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        afterHandling ([&]
                       { ButtonBase::mouseUp (e); },
                       [this]
                       { callMouseUp(); });
    }

    void mouseDoubleClick (const juce::MouseEvent&) override { callMouseDoubleClick(); }

private:
    template <typename Handling, typename Hook>
    void afterHandling (Handling&& handling, Hook&& hook)
    {
        const juce::Component::SafePointer<juce::Component> alive (this);
        handling();

        if (alive != nullptr)
            hook();
    }
};
