#include "OVStateXml.h"

#include <gtest/gtest.h>

namespace
{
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

    const Case cases[] = {
        { "<S/><S/><S/>", true },                            // empty elements open nothing
        { "<!-- <a><b><c> -->", true },                      // nor does a comment
        { "<![CDATA[<a><b><c>]]>", true },                   // or CDATA
        { "<S v=\"&lt;a&gt; > <b>\"/>", true },              // or a quoted '>' and '<'
        { "<S v='x/'><T/></S>", true },                      // a quoted '/' does not close
        { "<S><T><U/></T></S>", false },                     // three more levels than room
    };

    for (const auto& c : cases)
        EXPECT_EQ (OVStateXml::parse (nested (OVStateXml::maxDepth - 1, c.inner)) != nullptr, c.accepted) << c.inner;
}

TEST (StateXml, ReadsTheHostsBinaryFormAndRejectsDamagedHeaders)
{
    const auto good = toBinary ("<R x=\"2\"><C/></R>");
    const auto root = OVStateXml::fromBinary (good.getData(), (int) good.getSize());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("x"), 2);

    auto badMagic = good;
    static_cast<char*> (badMagic.getData())[0] = 'X';
    EXPECT_EQ (OVStateXml::fromBinary (badMagic.getData(), (int) badMagic.getSize()), nullptr);

    auto negativeLength = good;
    static_cast<int32_t*> (negativeLength.getData())[1] = -5;
    EXPECT_EQ (OVStateXml::fromBinary (negativeLength.getData(), (int) negativeLength.getSize()), nullptr);

    EXPECT_EQ (OVStateXml::fromBinary (good.getData(), 8), nullptr);
    EXPECT_EQ (OVStateXml::fromBinary (nullptr, 100), nullptr);
}

TEST (StateXml, KeptCopiesHoldNoTextAndWriteBack)
{
    // Text followed by an element with a child: mixed content that JUCE's writer cannot write.
    const auto root = OVStateXml::parse (juce::String ("<Midi ch=\"3\">x<X a=\"1\">y<Y/></X></Midi>"));
    ASSERT_NE (root, nullptr);

    const auto kept = OVStateXml::copyWithoutText (*root);
    EXPECT_EQ (kept->getIntAttribute ("ch"), 3);
    ASSERT_EQ (kept->getNumChildElements(), 1);
    EXPECT_EQ (kept->getChildElement (0)->getIntAttribute ("a"), 1);
    EXPECT_EQ (kept->getChildElement (0)->getNumChildElements(), 1);
    EXPECT_EQ (kept->getAllSubText(), "");
    EXPECT_EQ (kept->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Midi ch=\"3\"><X a=\"1\"><Y/></X></Midi>");
}
