/*
 * Pins what the state reader accepts from text, from the host's binary block and from files, and
 * what it answers with nullptr. It refuses documents nested too deeply, document type and entity
 * declarations, damaged binary headers, and paths that aren't regular files of bounded size. The
 * helpers build nested text and wrap text as a binary block, so that one input can be sent through
 * several readers. The last test covers copies stripped of their text, which can be written out
 * again.
 */
#include "OVStateXml.h"
#include "support/CraftedXml.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Opens depth elements, appends inner and closes them again, so an element passed as inner sits at
// level depth + 1.
juce::String nested (int depth, const juce::String& inner = {})
{
    juce::String text;

    for (int i = 0; i < depth; ++i)
        text << "<E a=\"1\">";

    text << inner;

    for (int i = 0; i < depth; ++i)
        text << "</E>";

    return text;
}

// Builds the host's form: a four-byte marker, the text's length in UTF-8 bytes, the text and a
// closing zero. The length doesn't count the zero, so 9 bytes are written on top of the text.
juce::MemoryBlock toBinary (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return block;
}
} // namespace

TEST (StateXml, RefusesDocumentsNestedBeyondTheLimitBeforeParsing)
{
    // The limit is inclusive: exactly maxDepth levels pass and one more is refused.
    EXPECT_NE (OVStateXml::parse (nested (OVStateXml::maxDepth)), nullptr);
    EXPECT_EQ (OVStateXml::parse (nested (OVStateXml::maxDepth + 1)), nullptr);

    // Deep enough to overflow the stack of a recursive parser.
    const auto deep = toBinary (nested (30000));
    EXPECT_EQ (OVStateXml::fromBinary (deep.getData(), (int) deep.getSize()), nullptr);
}

TEST (StateXml, CountsOnlyRealElements)
{
    struct Case
    {
        const char* inner;
        bool accepted;
    };

    // The wrapper below uses maxDepth - 1 levels, which leaves room for one. A counter that took
    // the bracketed letters in a comment, CDATA or a quoted value for elements would go over the
    // limit. In the fifth case S fills the last level, and the empty T inside it is still allowed.
    const Case cases[] = {
        { "<S/><S/><S/>", true }, // empty elements open nothing
        { "<!-- <a><b><c> -->", true }, // nor does a comment
        { "<![CDATA[<a><b><c>]]>", true }, // or CDATA
        { "<S v=\"&lt;a&gt; > <b>\"/>", true }, // or a quoted '>' and '<'
        { "<S v='x/'><T/></S>", true }, // a quoted '/' does not close
        { "<S><T><U/></T></S>", false }, // three more levels than room
    };

    for (const auto& c : cases)
        EXPECT_EQ (OVStateXml::parse (nested (OVStateXml::maxDepth - 1, c.inner)) != nullptr, c.accepted) << c.inner;
}

TEST (StateXml, RefusesEveryDeclarationOutsideCommentsInTextBinaryAndFiles)
{
    test::TemporaryFolder temp;
    const auto document = juce::String ("<?xml version=\"1.0\"?>\n<R x=\"2\"><C/></R>");

    // A declaration is harmless data inside a comment or escaped in an attribute. Elsewhere it is
    // refused in any position, after the root element too, and in lower case as well.
    std::vector<std::pair<juce::String, bool>> cases {
        { document, true },
        { "<R><!-- <!DOCTYPE x [<!ENTITY e \"e\">]> --></R>", true },
        { "<R v=\"&lt;!DOCTYPE x&gt;\"/>", true },
        { "<!doctype x><R/>", false },
        { "<R><!ENTITY e \"e\"></R>", false },
        { "<R/><!DOCTYPE x>", false },
    };

    // The crafted declarations go into the document that is accepted above, so the declaration
    // alone must cause the refusal.
    for (const auto& crafted : test::craftedDocumentTypes (temp.get()))
        cases.emplace_back (test::withDocumentType (document, crafted.declaration), false);

    for (const auto& [text, accepted] : cases)
    {
        const auto binary = toBinary (text);
        const auto file = temp.getChild ("state.xml");
        ASSERT_TRUE (file.replaceWithText (text));

        EXPECT_EQ (OVStateXml::parse (text) != nullptr, accepted) << text;
        EXPECT_EQ (OVStateXml::fromBinary (binary.getData(), (int) binary.getSize()) != nullptr, accepted) << text;
        EXPECT_EQ (OVStateXml::parse (file) != nullptr, accepted) << text;
        // One of the texts has its declaration after the root, so this reader must look beyond the
        // outer element as well.
        EXPECT_EQ (OVStateXml::parseOuterElement (file) != nullptr, accepted) << text;
    }
}

TEST (StateXml, ReadsOnlyRegularFilesOfBoundedSize)
{
    test::TemporaryFolder temp;
    const auto fifo = temp.getChild ("fifo.ovp");
    // Opening a fifo for reading normally blocks until a writer comes, and none does here. A
    // reader that opened it before checking its type would hang the test.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Sparse: one byte more than the bound, holding nothing but a valid start.
    const auto huge = temp.getChild ("huge.ovp");
    ASSERT_TRUE (huge.replaceWithText ("<R/>"));
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), OVStateXml::maxFileSize + 1), 0);

    const auto small = temp.getChild ("small.ovp");
    ASSERT_TRUE (small.replaceWithText ("<R x=\"1\"/>"));
    const auto link = temp.getChild ("link.ovp");
    ASSERT_TRUE (small.createSymbolicLink (link, true));

    // A link is judged by its target. /dev/zero never reaches an end, so it can't be read whole
    // before deciding.
    const std::pair<juce::File, bool> cases[] = {
        { small, true },
        { link, true },
        { fifo, false },
        { juce::File ("/dev/zero"), false },
        { huge, false },
        { temp.get(), false },
        { temp.getChild ("missing.ovp"), false },
    };

    for (const auto& [file, accepted] : cases)
    {
        EXPECT_EQ (OVStateXml::parse (file) != nullptr, accepted) << file.getFullPathName();
        EXPECT_EQ (OVStateXml::parseOuterElement (file) != nullptr, accepted) << file.getFullPathName();
    }
}

TEST (StateXml, ReadsTheHostsBinaryFormAndRejectsDamagedHeaders)
{
    const auto good = toBinary ("<R x=\"2\"><C/></R>");
    const auto root = OVStateXml::fromBinary (good.getData(), (int) good.getSize());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("x"), 2);

    auto badMagic = good;
    // Byte 0 belongs to the marker at the start of the block.
    static_cast<char*> (badMagic.getData())[0] = 'X';
    EXPECT_EQ (OVStateXml::fromBinary (badMagic.getData(), (int) badMagic.getSize()), nullptr);

    auto negativeLength = good;
    // Seen as 32-bit values, index 1 is the length field right behind the marker.
    static_cast<int32_t*> (negativeLength.getData())[1] = -5;
    EXPECT_EQ (OVStateXml::fromBinary (negativeLength.getData(), (int) negativeLength.getSize()), nullptr);

    // Eight bytes cover the marker and the length but none of the text that the length promises.
    EXPECT_EQ (OVStateXml::fromBinary (good.getData(), 8), nullptr);
    EXPECT_EQ (OVStateXml::fromBinary (nullptr, 100), nullptr);
}

TEST (StateXml, KeptCopiesHoldNoTextAndWriteBack)
{
    // Text followed by an element with a child: mixed content that JUCE's writer cannot write.
    const auto root = OVStateXml::parse (juce::String ("<Midi ch=\"3\">x<X a=\"1\">y<Y/></X></Midi>"));
    ASSERT_NE (root, nullptr);

    // The copy loses x and y, on both levels, but keeps attributes, child elements and their
    // nesting.
    const auto kept = OVStateXml::copyWithoutText (*root);
    EXPECT_EQ (kept->getIntAttribute ("ch"), 3);
    ASSERT_EQ (kept->getNumChildElements(), 1);
    EXPECT_EQ (kept->getChildElement (0)->getIntAttribute ("a"), 1);
    EXPECT_EQ (kept->getChildElement (0)->getNumChildElements(), 1);
    EXPECT_EQ (kept->getAllSubText(), "");
    EXPECT_EQ (kept->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Midi ch=\"3\"><X a=\"1\"><Y/></X></Midi>");
}
