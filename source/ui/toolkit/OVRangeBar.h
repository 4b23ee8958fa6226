#pragma once

#include "OVActionSteps.h"
#include "OVManager.h"
#include "OVPlayhead.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows and edits the playhead's playback range, as fractions of the pattern, over the
    manager's current view window: drag an end or the whole range, click outside to move the
    nearer end, double-click for the whole pattern. One gesture is one undo step. Message thread
    only.
*/
class OVRangeBar : public juce::Component, private OVPlayhead::Listener
{
public:
    OVRangeBar (OVManager& manager, OVActionSteps& actionSteps);
    ~OVRangeBar() override;

    enum Zone
    {
        leftEnd = 0,
        rightEnd = 1,
        wholeRange = 2,
        outside = 3,
        none = 4
    };

    /** What a press at x would hold; the left end wins where the two ends' grab zones meet. */
    int getZoneAt (float x) const;

    /** Snaps to steps when the manager says so; an empty or unchanged result is ignored. */
    void setRange (double newStart, double newEnd);

    juce::Range<double> getRange() const noexcept { return { start, juce::jmax (start, end) }; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void rangeChanged (const juce::Range<double>& range) override;

    float xOf (double p) const noexcept;
    double fractionAt (float x) const noexcept;
    double viewLength() const noexcept;

    OVManager& manager;
    OVPlayhead& playhead;
    OVActionSteps& actions;
    int zone = none;
    double start = 0.0, end = 1.0;
    float handleFrom = 0.0f, handleTo = 0.0f;
    double dragStart = 0.0, dragEnd = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVRangeBar)
};
