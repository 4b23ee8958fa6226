/*
 * Keeps one settings element in an XML file, wrapped in a root whose tag is checked on reading, so
 * a file with another root yields null. An empty path turns both reading and writing off.
 */
#include "OVDefaultsFile.h"

#include "OVConstants.h"
#include "OVStateXml.h"

juce::File OVDefaultsFile::getDefaultLocation()
{
    return OVConstants::appDataFolder == juce::File() ? juce::File()
                                                      : OVConstants::appDataFolder.getChildFile ("defaults.ovx");
}

OVDefaultsFile::OVDefaultsFile (juce::File location)
    : file (std::move (location))
{
}

std::unique_ptr<juce::XmlElement> OVDefaultsFile::readMidiSettings() const
{
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    const auto root = OVStateXml::parse (file);

    if (root == nullptr || ! root->hasTagName (OVConstants::defaultsId))
        return {};

    // Copied because the root owns its children and is destroyed on return.
    if (auto* midi = root->getChildByName ("Midi"))
        return std::make_unique<juce::XmlElement> (*midi);

    return {};
}

bool OVDefaultsFile::write (const juce::XmlElement& midiSettings) const
{
    // createDirectory also succeeds when the folder already exists, so only a folder that can't be
    // made stops the write.
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement root (OVConstants::defaultsId);
    root.setAttribute ("pv", DRIFTWAVE_VERSION_STRING);
    // The root deletes its children, so it is given a copy of its own.
    root.addChildElement (new juce::XmlElement (midiSettings));

    // Written to a temporary file that then replaces the old one, so a failure loses nothing.
    return root.writeTo (file);
}
