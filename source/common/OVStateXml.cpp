#include "OVStateXml.h"

namespace
{
// Counts element nesting the way the parser will meet it: comments, CDATA, processing
// instructions, declarations and quoted attribute values are skipped, so a '<' inside them
// opens nothing.
bool nestsWithin (const juce::String& text, int limit)
{
    auto p = text.getCharPointer();
    int depth = 0;

    const auto skipPast = [&p] (const char* terminator)
    {
        const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));

        if (found < 0)
            p = p.findTerminatingNull();
        else
            p += found + (int) std::strlen (terminator);
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
            skipPast ("-->");
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
            skipPast ("]]>");
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<?"), 2) == 0)
            skipPast ("?>");
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<!"), 2) == 0)
            skipPast (">");
        else if (p.compareUpTo (juce::CharPointer_ASCII ("</"), 2) == 0)
        {
            --depth;
            skipPast (">");
        }
        else
        {
            ++p;
            juce::juce_wchar quote = 0, previous = 0;

            for (; ! p.isEmpty(); ++p)
            {
                const auto c = *p;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }

                previous = c;
            }

            if (previous != '/' && ++depth > limit)
                return false;

            if (! p.isEmpty())
                ++p;
        }
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> OVStateXml::parse (const juce::String& text)
{
    if (! nestsWithin (text, maxDepth))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> OVStateXml::parse (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return parse (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> OVStateXml::parseOuterElement (const juce::File& file)
{
    // Only the outer element is parsed, so no nesting reaches the recursive parser.
    if (! file.existsAsFile())
        return {};

    return juce::XmlDocument (file).getDocumentElement (true);
}

std::unique_ptr<juce::XmlElement> OVStateXml::fromBinary (const void* data, int sizeInBytes)
{
    // JUCE's binary XML: "VC2!" little-endian, the text's length, the UTF-8 text.
    constexpr uint32_t magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    return parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length)));
}

std::unique_ptr<juce::XmlElement> OVStateXml::copyWithoutText (const juce::XmlElement& element)
{
    auto copy = std::make_unique<juce::XmlElement> (element.getTagName());

    for (int i = 0; i < element.getNumAttributes(); ++i)
        copy->setAttribute (element.getAttributeName (i), element.getAttributeValue (i));

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            copy->addChildElement (copyWithoutText (*child).release());

    return copy;
}
