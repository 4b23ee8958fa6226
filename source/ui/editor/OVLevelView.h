#pragma once

#include "OVUnitView.h"

/** A unit view whose slice values are levels set by the pointer's height (Density, Volume,
    Pitch): a drag draws the values it passes and fills the slices it skips by interpolation,
    Shift sets every visible slice, a double-click sets one slice back. A double-click is one
    undo step with the click it began with. */
class OVLevelView : public OVUnitView, private OVBaseUnit::Listener
{
public:
    OVLevelView (uint8_t track, OVUnitType type, OVManager& manager, OVActionSteps& actionSteps, OVSequenceView* sequenceView, juce::Component* waveformView, OVBaseUnit& unit);
    ~OVLevelView() override;

    void mouseDoubleClick (const juce::MouseEvent& e) override;

protected:
    /** The value the pointer's height gives (the rule of the unit), and the right button's. */
    virtual int valueAt (float y) const noexcept = 0;
    virtual int rightButtonValue() const noexcept = 0;

    /** What a double-click sets a slice to. */
    virtual int doubleClickValue() const noexcept = 0;

    virtual int getLevel (uint8_t slice) = 0;
    virtual void setLevel (uint8_t slice, int value) = 0;

    /** The block of a level in a slice, filled in the track colour with its text. */
    void paintBlock (juce::Graphics& g, const juce::Rectangle<float>& block, const juce::String& text);

private:
    void valueDown (const juce::MouseEvent& e, uint8_t slice) override;
    void valueDrag (const juce::MouseEvent& e, uint8_t slice) override;
    void unitChanged() override;

    OVBaseUnit& notifier;
};
