#include "OVDataFolders.h"
#include "OVFactoryContent.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Puts the factory loops and presets where the program looks for them, as an installer does.
int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& folders = getDataFolders();

    if (! OVFactoryContent::install (folders))
    {
        std::cerr << "Could not install the factory content into " << folders.factorySamplesFolder.getFullPathName()
                  << " and " << folders.presetsFolder.getFullPathName() << std::endl;
        return 1;
    }

    return 0;
}
