#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one reader of XML that arrives from outside: host states, preset files, pack
    descriptions, index and defaults files. Files are read as bounded text and parsed from it.
    Documents nested deeper than anything the instrument writes, or declaring a document type or
    entities (which it never writes), are refused before JUCE's parser sees them. */
namespace OVStateXml
{
/** Far beyond the few levels the instrument writes, far below what overflows a stack. */
constexpr int maxDepth = 32;

/** Far beyond the largest index or preset file; a larger file is not read. */
constexpr juce::int64 maxFileSize = (juce::int64) 64 << 20;

/** The document's root element, or null when the text is not XML, nests too deeply or declares
    a document type. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

/** As parse, for a file; null when it is not a regular file of at most maxFileSize bytes. */
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

/** The document element of a file with its attributes only, for quick looks at a file's kind
    and header; null when parse would refuse the file or it holds no element. */
std::unique_ptr<juce::XmlElement> parseOuterElement (const juce::File& file);

/** As parse, for the binary form a host stores (JUCE's magic number, a length, UTF-8 text). */
std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);

/** A copy of an element that is kept whole and written back later, with only what such an
    element may hold: attributes and element children, no text nodes at any level. */
std::unique_ptr<juce::XmlElement> copyWithoutText (const juce::XmlElement& element);
} // namespace OVStateXml
