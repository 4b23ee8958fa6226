#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace test
{
/** A document type that JUCE's parser would expand without end, or that names a file for it to
    read: /dev/zero, which never ends, or a FIFO that nothing writes to, which blocks. */
struct CraftedDocumentType
{
    const char* what;
    juce::String declaration;
};

/** The crafted document types; the FIFO is made in folder. */
std::vector<CraftedDocumentType> craftedDocumentTypes (const juce::File& folder);

/** The document with the declaration before its root element and a reference to the entity it
    declares as the root's first attribute. */
juce::String withDocumentType (const juce::String& document, const juce::String& declaration);
} // namespace test
