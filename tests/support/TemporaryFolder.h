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

/** Makes a file or a folder unchangeable while the object lives, for root too (the file
    system's immutable flag; a folder read-only where that is refused): nothing in such a folder
    can be made, deleted or renamed, and such a file can be neither replaced nor deleted.
    isSet() is false where neither holds. */
class Unchangeable
{
public:
    explicit Unchangeable (const juce::File& fileOrFolder);
    ~Unchangeable();
    bool isSet() const noexcept { return immutable || readOnly; }

private:
    bool setImmutable (bool on) const;

    const juce::File file;
    bool immutable = false, readOnly = false;
};
} // namespace test
