#pragma once

#include "OVActionSteps.h"
#include "OVManager.h"
#include "OVViewGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The 16-step pattern of the six tracks over the middle column of the sequencer panel's rows,
    following the panel's zoom. A click toggles a cell and a drag paints that value over the
    cells it enters; in the dice's lock mode the gestures edit the step locks instead. One
    gesture is one undo step. The unit and waveform views above it let its cells show through.
    Message thread only.
*/
class OVSequenceView : public juce::Component, private OVSequencer::Listener
{
public:
    OVSequenceView (OVManager& manager, OVActionSteps& actionSteps, const OVViewGeometry& geometry);
    ~OVSequenceView() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void sequenceChanged() override;
    void stepChanged (unsigned char step) override;
    void performanceCueChanged (unsigned char index, bool on) override;

    float stepX (int step) const noexcept;
    juce::Point<int> cellAt (juce::Point<float> position) const noexcept;
    bool showsSequencer() const noexcept;

    OVManager& manager;
    OVSequencer& sequencer;
    OVDice& dice;
    const OVScaleState& scaleState;
    const OVViewGeometry& geometry;
    OVActionSteps& actions;
    bool paintValue = false;
    int lastTrack = -1;
    int lastStep = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVSequenceView)
};
