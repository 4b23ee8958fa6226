#include "OVStateXml.h"

#include <filesystem>

namespace
{
// Walks the markup the way the parser will meet it: comments, CDATA, processing instructions
// and quoted attribute values are skipped, so a '<' inside them opens nothing. Any other "<!"
// is a document type or a declaration inside one: JUCE expands the entities it declares without
// bound and reads the files it names, and the instrument writes none, so it is refused.
bool isPlainWithin (const juce::String& text, int limit)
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
            return false;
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

// A FIFO or a device would block the reader or never end, so only a regular file is opened.
juce::String readText (const juce::File& file)
{
    std::error_code error;

    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() > OVStateXml::maxFileSize)
        return {};

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, OVStateXml::maxFileSize);
    return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
}

std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, bool outerElementOnly)
{
    if (! isPlainWithin (text, OVStateXml::maxDepth))
        return {};

    // Parsed from the text alone: a document without a file source can name no other file.
    return juce::XmlDocument (text).getDocumentElement (outerElementOnly);
}
} // namespace

std::unique_ptr<juce::XmlElement> OVStateXml::parse (const juce::String& text)
{
    return parseText (text, false);
}

std::unique_ptr<juce::XmlElement> OVStateXml::parse (const juce::File& file)
{
    return parse (readText (file));
}

std::unique_ptr<juce::XmlElement> OVStateXml::parseOuterElement (const juce::File& file)
{
    return parseText (readText (file), true);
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
