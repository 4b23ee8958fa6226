#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps typed names safe as file names: only letters, digits and the allowed extra characters
    pass. Also holds the one rule for which dropped files the program takes. */
class OVFileNameFilter : public juce::TextEditor::InputFilter
{
public:
    /** Every user of the program passes " -_()". */
    explicit OVFileNameFilter (const juce::String& allowedCharacters);

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    /** True for a path whose extension, in any case, is one of the "*.ext" patterns of
        audioWildcard (";"-separated), and for a name without extension. A partial extension
        ("wa" of "wav") does not count, nor does a preset: dropped files load as samples. */
    static bool isLoadableFile (const juce::String& path, const juce::String& audioWildcard);

    const juce::String allowedCharacters;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVFileNameFilter)
};
