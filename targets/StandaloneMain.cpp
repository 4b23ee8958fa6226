/*
 * Expands to the program's entry point, which runs OVStandaloneApp under JUCE.
 */
#include "OVStandaloneApp.h"

START_JUCE_APPLICATION (OVStandaloneApp)
