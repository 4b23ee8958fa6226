#include "DesktopInput.h"

#include "MessageThread.h"

namespace test
{
namespace
{
    // Further apart than the double-click time, so that separate clicks stay single clicks.
    constexpr int gapBetweenClicks = 1000;
    constexpr int gapWithinGesture = 20;
} // namespace

DesktopInput::DesktopInput (juce::Component& w)
{
    runOnMessageThread ([this, &w]
                        {
        // The real pointer goes to a corner that no test window covers. Left where Xvfb puts it,
        // in the middle of the screen, it lies in the window once it maps, and the crossing
        // events that brings, sometimes handled only after a test's first gesture, would move
        // JUCE's mouse away from where these events put it.
        juce::Desktop::setMousePosition ({ 0, 0 });
        window = &w;
        window->setTopLeftPosition (40, 40);
        window->addToDesktop (0);
        window->setVisible (true);
        window->toFront (true); });

    waitUntil ([this]
               {
        auto* peer = window->getPeer();

        if (peer == nullptr)
            return false;

        if (! peer->isFocused())
            peer->grabFocus();

        return peer->isFocused(); });
}

DesktopInput::~DesktopInput()
{
    runOnMessageThread ([this]
                        {
                            // The window may have gone before its input.
                            if (window != nullptr)
                                window->removeFromDesktop(); });
}

juce::int64 DesktopInput::advance (int gapMs)
{
    time = juce::jmax (time + gapMs, juce::Time::currentTimeMillis());
    return time;
}

void DesktopInput::send (const juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods, int gapMs)
{
    runOnMessageThread ([&]
                        { dispatch (target, at, mods, gapMs); });
}

void DesktopInput::dispatch (const juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods, int gapMs)
{
    // Events take their keys from the global modifiers and their buttons from the peer.
    juce::ModifierKeys::currentModifiers = heldKeys.withoutMouseButtons().withFlags (mods.getRawFlags());

    if (auto* peer = window != nullptr ? window->getPeer() : nullptr)
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, window->getLocalPoint (&target, at), mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, advance (gapMs));
}

void DesktopInput::move (const juce::Component& target, juce::Point<float> at)
{
    send (target, at, {}, gapWithinGesture);
}

void DesktopInput::press (const juce::Component& target, juce::Point<float> at)
{
    send (target, at, {}, gapBetweenClicks);
    send (target, at, button, gapWithinGesture);
}

void DesktopInput::dragTo (const juce::Component& target, juce::Point<float> at)
{
    send (target, at, button, gapWithinGesture);
}

void DesktopInput::release (const juce::Component& target, juce::Point<float> at)
{
    send (target, at, {}, gapWithinGesture);
}

void DesktopInput::click (const juce::Component& target, juce::Point<float> at)
{
    send (target, at, {}, gapBetweenClicks);

    // Press and release in one message. A fake move that JUCE posts (a component that moved or
    // showed, say a tooltip) and handles while the button is down becomes a drag, and JUCE
    // checks a drag against the real pointer, which these events never move: a button under
    // the click would see it leave and never fire.
    runOnMessageThread ([&]
                        {
        dispatch (target, at, button, gapWithinGesture);
        dispatch (target, at, {}, gapWithinGesture); });
}

void DesktopInput::doubleClick (const juce::Component& target, juce::Point<float> at)
{
    click (target, at);
    send (target, at, button, gapWithinGesture);
    release (target, at);
}

void DesktopInput::rightClick (const juce::Component& target, juce::Point<float> at)
{
    send (target, at, {}, gapBetweenClicks);
    send (target, at, juce::ModifierKeys::rightButtonModifier, gapWithinGesture);
    release (target, at);
}

void DesktopInput::drag (const juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps)
{
    press (target, from);

    for (int i = 1; i <= steps; ++i)
        dragTo (target, from + (to - from) * ((float) i / (float) steps));

    release (target, to);
}

void DesktopInput::wheel (const juce::Component& target, juce::Point<float> at, float deltaY, float deltaX)
{
    runOnMessageThread ([&]
                        {
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;

        if (auto* peer = window->getPeer())
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, window->getLocalPoint (&target, at), advance (gapBetweenClicks), details); });
}

void DesktopInput::hold (juce::ModifierKeys keys, juce::ModifierKeys::Flags pressed)
{
    heldKeys = keys;
    button = pressed;
}

void DesktopInput::key (const juce::KeyPress& k)
{
    runOnMessageThread ([&]
                        {
        if (auto* peer = window->getPeer())
            peer->handleKeyPress (k); });
}

void DesktopInput::type (const juce::String& text)
{
    for (const auto c : text)
        key (juce::KeyPress ((int) c, {}, c));
}
} // namespace test
