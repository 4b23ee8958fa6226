/*
 * Covers the settings file that carries the MIDI setup from one run to the next. A write creates
 * missing folders and replaces earlier contents, and a read gives nullptr for anything but a
 * well-formed file with the expected root and a Midi element. A write that can't succeed returns
 * false and leaves whatever stands in its way untouched.
 */
#include "OVDefaultsFile.h"
#include "OVConstants.h"
#include "support/CraftedXml.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::XmlElement midi (int channel)
{
    juce::XmlElement e ("Midi");
    e.setAttribute ("channel", channel);
    return e;
}
} // namespace

TEST (DefaultsFile, KeepsTheMidiSettingsFromOneRunToTheNext)
{
    test::TemporaryFolder folder;
    const OVDefaultsFile defaults (folder.getChild ("new/folder/defaults.ovx"));

    EXPECT_EQ (defaults.readMidiSettings(), nullptr);
    ASSERT_TRUE (defaults.write (midi (3)));
    // Replaces the first element, so the read below gives 5 and not 3.
    ASSERT_TRUE (defaults.write (midi (5)));

    const auto read = defaults.readMidiSettings();
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getIntAttribute ("channel"), 5);

    // The form on disk is pinned as well: XML header, CRLF line ends, root tag and version
    // attribute.
    const auto text = defaults.getFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName (OVConstants::defaultsId));
    EXPECT_EQ (root->getStringAttribute ("pv"), "1.2.0");
    EXPECT_EQ (folder.getChild ("new/folder").getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left behind";
}

TEST (DefaultsFile, IgnoresFilesThatAreNotOurs)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChild ("defaults.ovx");
    const OVDefaultsFile defaults (file);

    ASSERT_TRUE (defaults.write (midi (2)));
    // Shows that the file reads well before it is changed, so the refusals below come from the new
    // text.
    ASSERT_NE (defaults.readMidiSettings(), nullptr);
    const auto ours = file.loadFileAsString();
    // The right root without a Midi child also counts as no settings. The last text breaks off
    // inside a tag.
    juce::StringArray texts { "", "not xml at all", "<Other><Midi channel=\"2\"/></Other>", "<Orvane.Driftwave_Defaults pv=\"1.2.0\"/>", "<Orvane.Driftwave_Defaults><Midi" };

    for (const auto& crafted : test::craftedDocumentTypes (folder.get()))
        texts.add (test::withDocumentType (ours, crafted.declaration));

    for (const auto& text : texts)
    {
        file.replaceWithText (text);
        EXPECT_EQ (defaults.readMidiSettings(), nullptr) << text;
    }

    // With a folder in the file's place a write has to fail, and it must not remove the folder to
    // make room.
    file.deleteFile();
    file.createDirectory();
    EXPECT_EQ (defaults.readMidiSettings(), nullptr) << "a folder of that name";
    EXPECT_FALSE (defaults.write (midi (1)));
    EXPECT_TRUE (file.isDirectory());

    // A default File has an empty path, so there is nothing to read and nowhere to write.
    EXPECT_EQ (OVDefaultsFile (juce::File()).readMidiSettings(), nullptr);
    EXPECT_FALSE (OVDefaultsFile (juce::File()).write (midi (1)));
}

TEST (DefaultsFile, AFileWhereItsFolderShouldBeFailsTheWrite)
{
    test::TemporaryFolder folder;
    const auto blocker = folder.getChild ("blocker");
    blocker.replaceWithText ("a file, not a folder");

    // The parent path is taken by a file, so the folder can't be created, and the file must
    // survive the attempt.
    EXPECT_FALSE (OVDefaultsFile (blocker.getChildFile ("defaults.ovx")).write (midi (1)));
    EXPECT_EQ (blocker.loadFileAsString(), "a file, not a folder");
}
