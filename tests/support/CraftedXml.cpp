/*
 * Builds document types for testing an XML parser and splices them into a document.
 * withDocumentType makes the root refer to l2, which only the first declaration defines itself;
 * the others leave it to the external file they name.
 */
#include "CraftedXml.h"

#include <sys/stat.h>

std::vector<test::CraftedDocumentType> test::craftedDocumentTypes (const juce::File& folder)
{
    const auto fifo = folder.getChildFile ("nothing-writes.dtd");
    // mkfifo fails on a path that exists.
    fifo.deleteFile();
    ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);

    // Each level is ten times the last: l0 is 10 characters, l1 100 and l2 1000.
    const auto tenTimes = [] (const char* reference)
    {
        juce::String text;
        for (int i = 0; i < 10; ++i)
            text << reference;
        return text;
    };

    return {
        { "entities of entities", "<!DOCTYPE x [<!ENTITY l0 \"0123456789\"> <!ENTITY l1 \"" + tenTimes ("&l0;") + "\"> <!ENTITY l2 \"" + tenTimes ("&l1;") + "\">]>" },
        { "a document type on /dev/zero", "<!DOCTYPE x SYSTEM \"/dev/zero\">" },
        { "a document type on a FIFO", "<!DOCTYPE x SYSTEM \"" + fifo.getFullPathName() + "\">" },
    };
}

juce::String test::withDocumentType (const juce::String& document, const juce::String& declaration)
{
    auto root = document.indexOfChar ('<');

    // Steps over leading <?...?> parts, as the declaration must follow the XML one.
    while (root >= 0 && document.substring (root, root + 2) == "<?")
        root = document.indexOfChar (document.indexOf (root, "?>"), '<');

    jassert (root >= 0);
    // For <a/> the name ends at the slash, giving <a dt="&l2;"/>.
    const auto nameEnd = document.indexOfAnyOf (" />", root);
    return document.substring (0, root) + declaration + document.substring (root, nameEnd) + " dt=\"&l2;\""
           + document.substring (nameEnd);
}
