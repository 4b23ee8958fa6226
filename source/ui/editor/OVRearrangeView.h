#pragma once

#include "OVUnitView.h"
#include "OVWaveformView.h"

/** The Re-arrange unit of a track: which slice plays in each slice's place. Dragging a slice
    onto another copies its target there (Alt or the middle button swaps the two); the right
    button, or a press on "RST", resets a slice, and a drag from there resets the slices it
    passes. Near the view's ends a slice drag scrolls the timeline. */
class OVRearrangeView : public OVUnitView,
                        public juce::DragAndDropContainer,
                        public juce::DragAndDropTarget,
                        private OVBaseUnit::Listener,
                        private juce::Timer
{
public:
    /** scrollBar, when given, is the timeline's, scrolled while a slice is dragged past an end. */
    OVRearrangeView (uint8_t track, OVManager& manager, OVActionSteps& actionSteps, OVSequenceView* sequenceView, juce::ScrollBar* scrollBar, OVWaveformView* waveformView);
    ~OVRearrangeView() override;

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    void paintSlice (juce::Graphics& g, uint8_t slice, const juce::Rectangle<float>& area) override;
    void valueDown (const juce::MouseEvent& e, uint8_t slice) override;
    void valueDrag (const juce::MouseEvent& e, uint8_t slice) override;
    void dragOperationEnded (const SourceDetails& details) override;
    void unitChanged() override;
    void timerCallback() override;

    void startSliceDrag (const juce::MouseEvent& e, uint8_t slice);
    void resetSlice (uint8_t slice);
    void swapTargets (uint8_t a, uint8_t b);
    juce::Image createDragImage (uint8_t slice);

    OVRearrangeUnit& unit;
    juce::ScrollBar* const scrollBar;
    float scrollStep = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVRearrangeView)
};
