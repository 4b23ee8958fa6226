#pragma once

#include "OVComboLAF.h"
#include "OVDrawableButton.h"
#include "OVPlayhead.h"
#include "OVUnitBar.h"

/** The Sequencer's bar: step quantization, MONO/POLY, the pattern shift (arrows and a drag area
    between them), the dice complexity, the dice's anchor track and the SMOOTH factor. */
class OVSequenceBar : public OVUnitBar, private OVPlayhead::Listener, private OVSequencer::Listener, private OVDice::Listener
{
public:
    OVSequenceBar (OVManager& manager, OVActionSteps& actionSteps);
    ~OVSequenceBar() override;

    /** Shows a track's number in the track's colour and "no anchor" as the dice. */
    class AnchorStepper : public OVStepper
    {
    public:
        explicit AnchorStepper (OVActionSteps& actionSteps);

    private:
        void paintNumber (juce::Graphics& g, int number, juce::Rectangle<int> area, float alpha) const override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnchorStepper)
    };

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    OVComboLAF comboLookAndFeel;
    const std::unique_ptr<juce::ComboBox> quantizationBox;
    const std::unique_ptr<OVSwitch> polySwitch;
    const std::unique_ptr<OVDrawableButton> shiftLeftButton, shiftRightButton;
    const std::unique_ptr<AnchorStepper> anchorStepper;
    const std::unique_ptr<OVStepper> smoothStepper;

private:
    void quantizationChanged (OVQuantization q) override;
    void polyChanged (bool on) override;
    void smoothChanged (unsigned char smooth) override;
    void sequenceModeChanged (OVDiceSequenceMode mode) override;
    void anchorTrackChanged (unsigned char track) override;

    void shift (int direction);
    juce::Rectangle<int> labelBoxFor (const juce::Component& stepper) const;

    bool shiftDragging = false;
    int shiftDragSteps = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVSequenceBar)
};
