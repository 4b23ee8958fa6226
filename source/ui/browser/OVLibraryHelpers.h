#pragma once

#include "OVDrawableButton.h"

class OVLibraryPanel;

/** What the library panel, its trees, its pack header and its lanes share. */
namespace OVLibraryHelpers
{
/** (x x p) / 100, the division in double precision, truncated toward zero. */
int pct (int x, float p);

/** A button of the icon's "_off" and "_on" drawables, the icon inset by padding percent. */
std::unique_ptr<OVDrawableButton> makePaddedButton (const juce::String& icon, int padding);

/** Preset rows drag an array of "p" and their ids; sample rows drag a single string. */
bool isPresetDrag (const juce::DragAndDropTarget::SourceDetails& details);

/** The text of a row that is a button ("Import Pack +" and its like), aligned with the rows' names. */
void paintRowButtonText (juce::Graphics& g, const juce::Component& button, const OVLibraryPanel& panel, const juce::String& text);

/** A row button's text inside the rounded outline of a placeholder. */
void paintOutlinedRowButton (juce::Graphics& g, const juce::Component& button, const OVLibraryPanel& panel, const juce::String& text);
} // namespace OVLibraryHelpers
