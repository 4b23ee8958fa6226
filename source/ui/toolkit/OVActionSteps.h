#pragma once

#include <functional>

/** How the editor's widgets make one gesture one undo step. The editor points the two callables
    at the undo history; while they are empty, gestures make no step. A start inside an open
    step and an end without one are the history's to ignore. */
class OVActionSteps
{
public:
    std::function<void()> onStartAction;
    std::function<void()> onEndAction;

    void startAction() const;
    void endAction() const;
};
