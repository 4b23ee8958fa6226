#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** Puts a component on the desktop in a window of its own and sends it input through the
    window's peer, as the system's events arrive: the mouse input source, keyboard focus, global
    mouse listeners, double-click detection and button repeats all take part. Any thread; every
    call returns once the message thread has handled it. Positions are local to `target`.
*/
class DesktopInput
{
public:
    /** window has its size; it is made a top-level window and given the keyboard focus. */
    explicit DesktopInput (juce::Component& window);
    ~DesktopInput();

    void move (const juce::Component& target, juce::Point<float> at);
    void press (const juce::Component& target, juce::Point<float> at);
    void dragTo (const juce::Component& target, juce::Point<float> at);
    void release (const juce::Component& target, juce::Point<float> at);

    /** A press and a release on one spot, apart from any earlier click; nothing else is handled
        between them. */
    void click (const juce::Component& target, juce::Point<float> at);
    void doubleClick (const juce::Component& target, juce::Point<float> at);
    void rightClick (const juce::Component& target, juce::Point<float> at);

    /** Press at from, move to to in steps, release there. */
    void drag (const juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps = 4);

    void wheel (const juce::Component& target, juce::Point<float> at, float deltaY, float deltaX = 0.0f);

    /** The keys (Shift, Ctrl, Alt) held and the button pressed in the gestures that follow;
        by default no key and the left button. */
    void hold (juce::ModifierKeys keys, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier);

    /** Keys go to the component with the keyboard focus. */
    void key (const juce::KeyPress& key);
    void type (const juce::String& text);

private:
    void send (const juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods, int gapMs);
    void dispatch (const juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods, int gapMs);
    juce::int64 advance (int gapMs);

    juce::Component::SafePointer<juce::Component> window;
    juce::int64 time = 0;
    juce::ModifierKeys heldKeys;
    juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier;
};
} // namespace test
