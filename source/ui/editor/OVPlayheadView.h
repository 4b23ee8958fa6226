#pragma once

#include "OVManager.h"
#include "ovk/Animator.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A transparent layer over the sequencer panel's rows: the play position as a thin line, the
    timeline outside the loop range dimmed, and dashed edges while the dice's lock mode is on.
    It polls the position on the shared animator and repaints only the pixels the line leaves
    and enters. Takes no mouse input. Message thread only.
*/
class OVPlayheadView : public juce::Component, private OVDice::Listener
{
public:
    explicit OVPlayheadView (OVManager& manager);
    ~OVPlayheadView() override;

    /** Follows the zoom; the panel calls it on zoom changes too. */
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** One animator tick: takes the position, range and view from the model and repaints what
        they change. */
    void update();

    /** The position last drawn, as a fraction of the visible window; -1 for none. */
    double getPosition() const noexcept { return position; }

private:
    void lockModeChanged (bool on) override;

    /** The line drawn at fraction of the width. */
    juce::Rectangle<float> lineBounds (double fraction) const;

    OVPlayhead& playhead;
    OVDice& dice;
    const OVScaleState& scaleState;
    juce::Range<double> range;
    juce::Range<double> view { 0.0, 1.0 };
    std::shared_ptr<ovk::Animator> animator;
    double position = -1.0;
    float contentWidth = 0.0f;
    float dashLengths[2] = {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVPlayheadView)
};
