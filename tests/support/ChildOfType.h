#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** The first direct child of parent that is a Child, or null. Message thread. */
template <typename Child>
Child* childOfType (const juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Child*> (child))
            return found;

    return nullptr;
}
} // namespace test
