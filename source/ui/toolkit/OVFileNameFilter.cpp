/*
 * Applies two separate checks to names: a per-character filter for typed text and an extension
 * test for file paths. Neither touches the disk.
 */
#include "OVFileNameFilter.h"

#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace
{
// The program's own locale is "C", which classifies no letter beyond ASCII; names in any
// script are meant to pass.
bool isLetterOrDigit (juce::juce_wchar c)
{
    // Created once on first use and kept for the life of the process. If the system lacks this
    // locale, the test falls back to the program's own.
    static const locale_t unicode = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) nullptr);
    return unicode != (locale_t) nullptr ? iswalnum_l ((wint_t) c, unicode) != 0 : std::iswalnum ((wint_t) c) != 0;
}
} // namespace

OVFileNameFilter::OVFileNameFilter (const juce::String& allowed)
    : allowedCharacters (allowed)
{
}

juce::String OVFileNameFilter::filterNewText (juce::TextEditor&, const juce::String& newInput)
{
    juce::String kept;

    for (const auto c : newInput)
        if (isLetterOrDigit (c) || allowedCharacters.containsChar (c))
            kept += c;

    return kept;
}

bool OVFileNameFilter::isLoadableFile (const juce::String& path, const juce::String& audioWildcard)
{
    // Either slash ends the folder part, so a dot in a folder name is not taken for an extension;
    // with no slash, -1 + 1 keeps the whole path.
    const auto name = path.substring (juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1);
    const auto dot = name.lastIndexOfChar ('.');

    if (dot < 0)
        return true;

    const auto extension = name.substring (dot);

    // "*.wav" becomes ".wav", which matches "loop.WAV". A pattern without a star becomes empty and
    // matches nothing, as extension holds at least the dot.
    for (const auto& pattern : juce::StringArray::fromTokens (audioWildcard, ";", {}))
        if (pattern.trim().fromFirstOccurrenceOf ("*", false, false).equalsIgnoreCase (extension))
            return true;

    return false;
}
