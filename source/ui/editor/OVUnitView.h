#pragma once

#include "OVActionSteps.h"
#include "OVManager.h"
#include "OVSequenceView.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One unit of one track shown slice by slice along the zoomed timeline, over the track's
    waveform: the base of the five unit views. It lays the slices out, draws the separators and
    lock marks, and handles what every unit view shares: Ctrl gestures go to the pattern grid
    below, lock mode edits slice locks, right + Shift resets the unit. Subclasses draw a slice's
    value and edit it. Message thread only.
*/
class OVUnitView : public juce::Component, private OVTrack::Listener
{
public:
    static constexpr uint8_t noSlice = 255;

    /** waveformView, when given, is the track's waveform, repainted where an edit changes it. */
    OVUnitView (uint8_t track, OVUnitType unit, OVManager& manager, OVActionSteps& actionSteps, OVSequenceView* sequenceView, juce::Component* waveformView);
    ~OVUnitView() override;

    /** Re-lays the slices for the current zoom and slice count. */
    void resized() override;
    void paint (juce::Graphics& g) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

protected:
    /** Draws the value of slice into area (x, 0, slice width, height). */
    virtual void paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area) = 0;

    /** A press or a drag onto a new slice, inside the view, with lock mode off and no Ctrl. */
    virtual void valueDown (const juce::MouseEvent& e, uint8_t slice) = 0;
    virtual void valueDrag (const juce::MouseEvent& e, uint8_t slice) = 0;

    /** Whether the gesture at e belongs to the pattern grid (Ctrl held at its press). */
    bool forwardsTo (const juce::MouseEvent& e) const noexcept;

    uint8_t sliceAt (float x) const noexcept;
    float sliceX (int slice) const noexcept;
    int sliceCount() const noexcept;
    void repaintSlices (int from, int to);
    void valuesChanged();

    const uint8_t trackIndex;
    const OVUnitType unitType;
    OVManager& manager;
    OVDice& dice;
    OVTrack& track;
    OVDiceUnit& diceUnit;
    const OVScaleState& scaleState;
    OVActionSteps& actions;
    OVSequenceView* const sequenceView;
    juce::Component* const waveformView;
    juce::Colour colour;

    float sliceFraction = 1.0f;
    float contentWidth = 0.0f;
    float sliceWidth = 0.0f;
    uint8_t firstVisibleSlice = 0;
    uint8_t lastVisibleSlice = 0;
    uint8_t currentSlice = noSlice;
    bool forwarding = false;

private:
    void slicerModeChanged (unsigned char track, OVSlicerMode mode) override;
    void slicesChanged (unsigned char track) override;

    void lockDown (uint8_t slice);
    void lockDrag (uint8_t slice);

    bool resetGesture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVUnitView)
};
