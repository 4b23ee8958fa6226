/*
 * Passes a call on if its callable is set.
 */
#include "OVActionSteps.h"

void OVActionSteps::startAction() const
{
    if (onStartAction)
        onStartAction();
}

void OVActionSteps::endAction() const
{
    if (onEndAction)
        onEndAction();
}
