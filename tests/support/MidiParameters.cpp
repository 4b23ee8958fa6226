/*
 * Turns a parameter id into a table index by subtracting the table's start from the found entry's
 * address.
 */
#include "MidiParameters.h"

#include "OVConstants.h"

#include <gtest/gtest.h>

namespace test
{
unsigned short controllerOf (int parameterId)
{
    if (const auto* parameter = OVConstants::findMidiParameter (parameterId))
        return (unsigned short) (parameter - OVConstants::midiParameters.data());

    ADD_FAILURE() << "no parameter " << parameterId;
    return 0;
}
} // namespace test
