/*
 * Tests the search field and the file name filter. The filter is called directly with text and
 * paths, while the field sits in a small window and receives real clicks and keys. The window
 * collects each text the field reports, so a test can check both what was reported and how often.
 * The placeholder has no accessor used here; it is found by its colour in a painted image.
 */
#include "OVSearchBox.h"
#include "OVDefaultLAF.h"
#include "OVFileNameFilter.h"

#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
// The look-and-feel is declared before the field and detached in the destructor, so nothing refers
// to it when it is destroyed.
struct Box : juce::Component
{
    Box()
    {
        setLookAndFeel (&laf);
        setSize (320, 60);
        box.setBounds (10, 10, 300, 40);
        box.onSearchChange = [this] (const juce::String& text)
        { reports.add (text); };
        addAndMakeVisible (box);
    }

    ~Box() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF2C2E37)); }

    OVDefaultLAF laf;
    OVSearchBox box;
    juce::StringArray reports;
};

class SearchBoxTest : public ::testing::Test
{
protected:
    // Copies the list on the message thread, where the callback fills it, so the test never reads
    // it during a change.
    juce::StringArray reports()
    {
        juce::StringArray r;
        test::runOnMessageThread ([&]
                                  { r = window->reports; });
        return r;
    }

    // Finds the clear button by type, as the first child of the field that is a juce::Button; null
    // if there is none.
    juce::Button* clearButton()
    {
        for (auto* child : window->box.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                return button;

        return nullptr;
    }

    test::MessageThreadOwned<Box> window;
    test::DesktopInput input { *window };
};

/** The placeholder's colour shows left of the middle, right of where the caret stands. */
bool showsPlaceholder (OVSearchBox& box)
{
    // Looks at x = 24 to 79 and y = 12 to 27 of the 300 x 40 field. One matching pixel is enough,
    // and the tolerance of 30 allows for the blended edges of the glyphs.
    const auto image = test::paintToImage (box);

    for (int y = 12; y < 28; ++y)
        for (int x = 24; x < 80; ++x)
            if (test::pixelIs (image, x, y, juce::Colour (0xFF9296AA), 30))
                return true;

    return false;
}
} // namespace

TEST (OVFileNameFilter, KeepsLettersDigitsAndTheAllowedCharacters)
{
    test::runOnMessageThread ([]
                              {
        OVFileNameFilter filter (" -_()");
        juce::TextEditor editor;

        // The dot is not among the allowed characters, so "..\..\etc" shrinks to "etc", and tabs
        // and line breaks go as well. Accented letters count as letters. The literal is split
        // before "ber" because b and e are hex digits and would otherwise be read as part of the
        // escape.
        const std::pair<juce::String, juce::String> cases[] = {
            { "a/b:c?d", "abcd" },
            { "Deep Lead (v2) - take_3", "Deep Lead (v2) - take_3" },
            { juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xc3\x9c" "ber")), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xc3\x9c" "ber")) },
            { "..\\..\\etc*<>|\"", "etc" },
            { "tab\tand\nnewline", "tabandnewline" },
        };

        for (const auto& [typed, kept] : cases)
            EXPECT_EQ (filter.filterNewText (editor, typed), kept) << typed; });
}

TEST (OVFileNameFilter, TakesAudioFilesInAnyCaseAndNoPresets)
{
    const juce::String wildcard ("*.wav;*.aiff;*.aif;*.mp3;*.flac;*.ogg");

    // What counts is the part after the last dot of the last path element: "/music.wav/readme" has
    // no extension and passes, as "/music/loop" does. A lone trailing dot is refused, and so is
    // "wa", since an extension must match in full. Backslashes separate elements too.
    const std::pair<const char*, bool> cases[] = {
        { "/music/kick.wav", true },
        { "/music/KICK.WAV", true },
        { "/music/pad.Flac", true },
        { "/presets/Deep Lead.ovp", false },
        { "/presets/Deep Lead.OVP", false },
        { "/music/loop", true },
        { "/music/notes.txt", false },
        { "/music/part.wa", false },
        { "/music/odd.", false },
        { "/music.wav/readme", true },
        { "/music.wav/readme.md", false },
        { "C:\\Loops\\snare.AIF", true },
    };

    for (const auto& [path, loadable] : cases)
        EXPECT_EQ (OVFileNameFilter::isLoadableFile (path, wildcard), loadable) << path;
}

TEST_F (SearchBoxTest, TypingReportsEveryChangeAndTheClearButtonEmptiesIt)
{
    const auto field = juce::Point<float> (150.0f, 20.0f);
    input.click (window->box, field);
    input.type ("ab/c");

    // Four keys give three reports: the slash is filtered out, and a key that changes nothing is
    // not reported.
    EXPECT_EQ (reports(), juce::StringArray ({ "a", "ab", "abc" }));
    test::runOnMessageThread ([&]
                              { EXPECT_TRUE (clearButton()->isVisible()); });

    test::runOnMessageThread ([&]
                              { window->reports.clear(); });
    input.click (*clearButton(), clearButton()->getLocalBounds().getCentre().toFloat());

    // Clearing the field reports once, with the empty text, so a listener can drop its search.
    EXPECT_EQ (reports(), juce::StringArray ({ "" }));
    test::runOnMessageThread ([&]
                              { EXPECT_FALSE (clearButton()->isVisible()); });
}

TEST_F (SearchBoxTest, ThePlaceholderGoesAsSoonAsTheFieldHasTheFocus)
{
    // The window hands its focus to the field when it opens.
    test::runOnMessageThread ([&]
                              {
        // Takes the focus away again, so that the field is painted in its idle state.
        juce::Component::unfocusAllComponents();
        EXPECT_TRUE (showsPlaceholder (window->box)); });

    input.click (window->box, { 150.0f, 20.0f });
    test::runOnMessageThread ([&]
                              { EXPECT_FALSE (showsPlaceholder (window->box)); });
    // Gaining the focus is not a change of the text and reports nothing.
    EXPECT_TRUE (reports().isEmpty());
}

TEST_F (SearchBoxTest, DegenerateSizesPaint)
{
    test::runOnMessageThread ([&]
                              {
        // Nothing is compared here: the test is that painting gets through with no area, with a
        // width of 5 and with a height of 1.
        for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (5, 40), juce::Point<int> (300, 1) })
        {
            window->box.setSize (size.x, size.y);
            test::paintToImage (window->box);
        } });
}
