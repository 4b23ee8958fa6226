/*
 * Combines a text field, a clear button and a painted outline into one search control. Typing and
 * clearing both end in the field's onTextChange, which drops repeats by comparing with
 * reportedText, updates the clear button and then calls onSearchChange. The placeholder is painted
 * by the box and not by the field, so focus changes in the field have to repaint its parent.
 */
#include "OVSearchBox.h"

#include "OVColours.h"
#include "OVFileNameFilter.h"
#include "OVFonts.h"
#include "OVIcons.h"

void OVSearchBox::Field::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);

    if (auto* parent = getParentComponent())
        parent->repaint();
}

void OVSearchBox::Field::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);

    if (auto* parent = getParentComponent())
        parent->repaint();
}

OVSearchBox::OVSearchBox()
    : textEditor (std::make_unique<Field>())
    , clearButton (std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack))
{
    // The field draws no background or outline of its own, so that what the box paints shows
    // through.
    textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textEditor->setJustification (juce::Justification::topLeft);
    textEditor->setBorder ({});
    // Passing true hands the filter to the editor, which deletes it.
    textEditor->setInputFilter (new OVFileNameFilter (" -_()"), true);
    textEditor->onTextChange = [this]
    {
        // The editor also reports input that its filter emptied, which changed nothing.
        const auto text = textEditor->getText();

        if (text == reportedText)
            return;

        // Stored before the callback runs, so another notice for the same text stops at the test
        // above.
        reportedText = text;
        clearButton->setVisible (text.isNotEmpty());
        repaint();

        if (onSearchChange)
            onSearchChange (text);
    };
    addAndMakeVisible (*textEditor);

    clearButton->setImages (getIcon ("close_off"), nullptr, getIcon ("close_on"));
    clearButton->imagePadding = 40;
    // Passing true sends the change notice, so clearing hides the button and reports the empty
    // text just as typing does.
    clearButton->onClick = [this]
    { textEditor->setText ({}, true); };
    // Added hidden, since the field starts out empty.
    addChildComponent (*clearButton);
}

OVSearchBox::~OVSearchBox() = default;

void OVSearchBox::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto x0 = (int) ((float) H * 40.0f / 100.0f);
    const auto r = juce::jmax (0, W - x0);
    // The clear button is a square at the right, or narrower if there is no room. At 300 by 40 the
    // text takes 16 to 260 and the button 260 to 300.
    const auto b = juce::jmin (r, H);

    clearButton->setBounds (x0 + r - b, 0, b, H);
    textEditor->setBounds (x0, 0, r - b, H);
    textEditor->setIndents (0, (int) ((float) H * 36.0f / 100.0f));
    // Text already in the field must be resized too, as the font follows the height.
    textEditor->applyFontToAllText (OVFonts::getExtraBold ((float) H * 28.0f / 100.0f, 0.1f));
}

void OVSearchBox::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto ix = H * 0.6f / 100.0f;
    const auto iy = H * 22.0f / 100.0f;

    g.setColour (OVColours::idleText);
    g.drawRoundedRectangle (ix, iy, juce::jmax (0.0f, W - 2.0f * ix), juce::jmax (0.0f, H - 2.0f * iy), H * 28.0f / 100.0f, H * 1.2f / 100.0f);

    if (textEditor->hasKeyboardFocus (true) || textEditor->getText().isNotEmpty())
        return;

    // The same 40% of the height as the field's left edge in resized, so placeholder and typed
    // text start at the same x.
    const auto left = H * 40.0f / 100.0f;
    g.setFont (OVFonts::getExtraBold (H * 25.0f / 100.0f, 0.1f));
    g.drawText ("Search..", juce::Rectangle<float> (left, 0.0f, juce::jmax (0.0f, W - left), H), juce::Justification::centredLeft, true);
}
