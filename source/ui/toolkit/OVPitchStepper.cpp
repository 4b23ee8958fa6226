/*
 * Sets a pitch in semitones on one sequencer track or on all of them at once, through a stepper
 * that can be dragged or typed into. The constructor gives the stepper its two text conversions
 * and a change handler, and that handler is the path from the control to the tracks. paint() draws
 * the value and resized() lays the text editor over the same spot, so their percentages must
 * change together.
 */
#include "OVPitchStepper.h"

#include "OVFonts.h"
#include "OVIcons.h"

OVPitchStepper::OVPitchStepper (OVManager& manager, OVActionSteps& actionSteps)
    : OVStepper (actionSteps, { -12, 12 }, false, true, false, true, 3, "+-0123456789")
{
    getTextEditor()->setColour (juce::TextEditor::backgroundColourId, OVColours::panel);
    rolling = false;

    valueToText = [] (int v)
    { return v >= 1 ? "+" + juce::String (v) : juce::String (v); };

    // The shown text carries a plus sign, which a plain integer reading takes for zero.
    textToValue = [] (const juce::String& text)
    {
        const auto t = text.trim();
        return t.startsWithChar ('+') ? t.substring (1).getIntValue() : t.getIntValue();
    };

    onValueChange = [&manager] (int v)
    {
        // Active track 0 stands for all tracks and 1 upward for a single one, so an active track
        // of 3 writes index 2 alone. Tracks that already hold the pitch are skipped.
        const auto active = manager.getActiveTrack();

        for (int t = 0; t < OVSequencer::numTracks; ++t)
        {
            auto& track = manager.sequencer.getTrack (t);

            if ((active == 0 || active == t + 1) && track.getState().pitch != v)
                track.setPitch ((signed char) v, false);
        }
    };
}

void OVPitchStepper::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto x = (int) ((float) W * 52.0f / 100.0f);
    const auto y = (int) ((float) H * 10.0f / 100.0f);
    // At W = 200 this gives x = 104 and a width of 96 - 46 = 50, the slot in which paint() draws
    // the value.
    const auto width = juce::jmax (0, W - x) - (int) ((float) W * 23.0f / 100.0f);

    auto* editor = getTextEditor();
    editor->setBounds (x, y, juce::jmax (0, width), juce::jmax (0, H - 2 * y));
    editor->applyFontToAllText (OVFonts::getExtraBold ((float) H * 33.0f / 100.0f, 0.1f));
    dragRange = (float) W * 200.0f / 100.0f;
}

void OVPitchStepper::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (OVColours::panel);
    g.setColour (OVColours::well);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, H * 16.0f / 100.0f);

    g.setFont (OVFonts::getExtraBold (H * 33.0f / 100.0f, 0.1f));

    const auto labelWidth = juce::jmin (W * 50.0f / 100.0f, W);
    g.setColour (OVColours::idleText);
    g.drawText ("PITCH", juce::Rectangle<float> (W * 3.0f / 100.0f, 0.0f, labelWidth, H), juce::Justification::centred, true);

    // The icon takes the right quarter, or less if the label leaves less.
    const auto iconWidth = juce::jmin (W * 25.0f / 100.0f, W - labelWidth);

    if (auto* icon = getIcon ("pointer_updown"))
    {
        const auto shrink = H * 25.0f / 100.0f;
        const auto slot = juce::Rectangle<float> (W - iconWidth, 0.0f, iconWidth, H);
        icon->drawWithin (g, slot.reduced (juce::jmin (shrink, iconWidth * 0.5f), shrink), juce::RectanglePlacement::centred, 1.0f);
    }

    g.setColour (isEnabled() ? OVColours::activeText : OVColours::disabledText);
    g.drawText (getTextForValue (value), juce::Rectangle<float> (labelWidth + W * 2.0f / 100.0f, 0.0f, juce::jmax (0.0f, W - labelWidth - iconWidth), H), juce::Justification::centred, true);
}
