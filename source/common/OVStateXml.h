#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one reader of XML that arrives from outside: host states, preset files, index and
    defaults files. Documents nested deeper than anything the instrument writes are refused
    before JUCE's recursive parser sees them. */
namespace OVStateXml
{
/** Far beyond the few levels the instrument writes, far below what overflows a stack. */
constexpr int maxDepth = 32;

/** The document's root element, or null when the text is not XML or nests too deeply. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

/** As parse, for a file; null when it cannot be read. */
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

/** The document element of a file with its attributes only, for quick looks at a file's kind
    and header; null when the file cannot be read or holds no element. */
std::unique_ptr<juce::XmlElement> parseOuterElement (const juce::File& file);

/** As parse, for the binary form a host stores (JUCE's magic number, a length, UTF-8 text). */
std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);

/** A copy of an element that is kept whole and written back later, with only what such an
    element may hold: attributes and element children, no text nodes at any level. */
std::unique_ptr<juce::XmlElement> copyWithoutText (const juce::XmlElement& element);
} // namespace OVStateXml
