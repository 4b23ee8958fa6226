#pragma once

#include "OVDrawableButton.h"

/** The library's search field: an outline, a text field that takes only file-name characters, a
    placeholder while it is empty and unfocused, and a clear button while it holds text. Every
    change of the text is reported at once. Message thread only.
*/
class OVSearchBox : public juce::Component
{
public:
    OVSearchBox();
    ~OVSearchBox() override;

    /** Called with the whole text after every change, and only then. */
    std::function<void (const juce::String&)> onSearchChange;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** Repaints the box when it gains or loses the focus, for the placeholder. */
    class Field : public juce::TextEditor
    {
    public:
        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;
    };

    std::unique_ptr<juce::TextEditor> textEditor;
    std::unique_ptr<OVDrawableButton> clearButton;
    juce::String reportedText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVSearchBox)
};
