#pragma once

/** Test helpers for the table of MIDI-mappable parameters. */
namespace test
{
/** The mapping table's index (its controller) of a parameter id; fails the test and gives 0 when
    no parameter has the id. */
unsigned short controllerOf (int parameterId);
} // namespace test
