#pragma once

#include <juce_core/juce_core.h>

namespace test
{
/** A folder under the system's temporary folder, deleted with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const juce::File& get() const noexcept { return folder; }
    juce::File getChild (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
} // namespace test
