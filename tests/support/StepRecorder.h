#pragma once

#include "OVActionSteps.h"

namespace test
{
/** Undo steps as the history counts them: a start inside an open step and an end without one
    change nothing. */
struct StepRecorder
{
    StepRecorder()
    {
        steps.onStartAction = [this]
        {
            if (! open)
                ++opened;

            open = true;
        };
        steps.onEndAction = [this]
        {
            if (open)
                ++closed;

            open = false;
        };
    }

    void reset()
    {
        opened = closed = 0;
        open = false;
    }

    OVActionSteps steps;
    int opened = 0, closed = 0;
    bool open = false;
};
} // namespace test
