/*
 * Extends the combo box style to the other standard widgets. The constructor sets colours that
 * JUCE's own drawing code looks up later, and the overrides replace drawing where a colour is not
 * enough. Text buttons and tooltips each share one helper for font or layout between their
 * methods, so that measuring and drawing agree.
 */
#include "OVDefaultLAF.h"

#include "OVColours.h"
#include "OVFonts.h"

OVDefaultLAF::OVDefaultLAF()
{
    // This changes the scheme entry alone. Colour ids that the base constructor already derived
    // from the scheme keep their values, because the scheme is not applied again.
    getCurrentColourScheme().setUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground,
                                          OVColours::editorBackground);

    // JUCE fills a toggled-on DrawableButton with this colour; transparent keeps that fill from
    // covering a background painted beforehand.
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ScrollBar::thumbColourId, OVColours::raised);
    setColour (juce::TextEditor::backgroundColourId, OVColours::well);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::textColourId, juce::Colours::white);
    setColour (juce::TextEditor::highlightColourId, OVColours::accent);
    setColour (juce::CaretComponent::caretColourId, OVColours::idleText);
}

bool OVDefaultLAF::areScrollbarButtonsVisible()
{
    return false;
}

// Deliberately empty: it suppresses JUCE's own button box, so a text button gets its text from
// drawButtonText and nothing behind it from here.
void OVDefaultLAF::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

// The size comes from the button itself, and the height argument is ignored.
juce::Font OVDefaultLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return OVFonts::getExtraBold ((float) button.getHeight() * 35.0f / 100.0f, 0.1f);
}

void OVDefaultLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.getToggleState() || isDown ? juce::Colours::white : OVColours::idleText);
    // Text that is too long is squeezed to no less than 80 percent of its width before it is
    // shortened.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 0.8f);
}

void OVDefaultLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Looked up through the editor, so a single editor can override the colour set in the
    // constructor.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, (float) height * 0.16f);
}

void OVDefaultLAF::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const auto W = (float) w;
    const auto H = (float) h;
    const auto t = juce::jmin (W, H) * 0.075f;

    // Four passes, at 0.35, 0.55, 0.75 and 0.95, draw diagonals that get shorter towards the
    // corner. Each light line has a dark one shifted by its thickness t, which gives a ridged
    // look. The ends lie one pixel outside the area so that the lines run right to the edge.
    for (auto i = 0.35f; i < 1.0f; i += 0.2f)
    {
        g.setColour (OVColours::idleText);
        g.drawLine (W * i, H + 1.0f, W + 1.0f, H * i, t);
        g.setColour (OVColours::well);
        g.drawLine (W * i + t, H + 1.0f, W + 1.0f, H * i + t, t);
    }
}

void OVDefaultLAF::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX, int titleSpaceW, const juce::Image*, bool drawTitleTextOnLeft)
{
    if (w * h == 0)
        return;

    g.fillAll (OVColours::editorBackground);

    const auto font = OVFonts::getExtraBold ((float) h * 0.6f, 0.1f);
    const auto name = window.getName();
    const auto textWidth = juce::jmin ((int) std::ceil (font.getStringWidthFloat (name)), titleSpaceW);

    // The title is centred on the whole window, not on the free space, then pushed back if it
    // would run past that space. With w 400, a space of 290 starting at 10 and text 260 wide, x
    // starts at 70, would end at 330, and is moved to 40. Since textWidth is capped at
    // titleSpaceW, this cannot move x left of titleSpaceX.
    auto x = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textWidth) / 2);

    if (x + textWidth > titleSpaceX + titleSpaceW)
        x = titleSpaceX + titleSpaceW - textWidth;

    g.setFont (font);
    g.setColour (OVColours::idleText);
    g.drawText (name, x, 0, textWidth, h, juce::Justification::centredLeft, true);
}

juce::TextLayout OVDefaultLAF::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    // This is a copy, so setting its height leaves the shared face unchanged.
    auto font = OVFonts::getInstance().book;
    font.setHeight (14.0f);

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, font.withExtraKerningFactor (0.1f), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

juce::Rectangle<int> OVDefaultLAF::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    // Uses the same layout as drawTooltip, so the window fits the text; the colour does not affect
    // the size. The 14 and 6 added below are the total margins.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // The tip opens towards the centre of the parent area. With the centre at 500, a pointer at
    // 800 and w 100, x is 688, so the tip ends 12 pixels left of the pointer. The last step pulls
    // it inside the parent area if it still sticks out.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void OVDefaultLAF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto W = (float) width;
    const auto H = (float) height;
    const auto radius = H * 0.1f;

    g.setColour (OVColours::raised);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, radius);
    g.setColour (OVColours::panel);
    // The half-pixel inset keeps the one-pixel outline wholly inside the tooltip.
    g.drawRoundedRectangle (0.5f, 0.5f, W - 1.0f, H - 1.0f, radius, 1.0f);

    layoutTooltipText (text, OVColours::idleText).draw (g, { W, H });
}
