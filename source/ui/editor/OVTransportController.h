#pragma once

#include "OVDefaultLAF.h"
#include "OVDrawableButton.h"
#include "OVManager.h"
#include "OVPlayhead.h"
#include "OVTextButton.h"

/** Play/stop, the tempo as a draggable and typeable number, and, in the plug-ins, SYNC. It edits
    the playhead directly and follows it. */
class OVTransportController : public juce::Component, public OVPlayhead::Listener
{
public:
    /** Whole BPM while dragged; typed tempi stay as typed. */
    class TempoSlider : public juce::Slider
    {
    public:
        double snapValue (double attemptedValue, DragMode dragMode) override;
    };

    /** Only the value text shows. */
    class TempoSliderLAF : public OVDefaultLAF
    {
    public:
        class SliderTextBox : public juce::Label
        {
        public:
            juce::TextEditor* createEditorComponent() override;
            void resized() override;
        };

        void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider::SliderStyle, juce::Slider&) override {}
        juce::Label* createSliderTextBox (juce::Slider& slider) override;
        juce::Font getLabelFont (juce::Label& label) override;

        float valueFontSize = 30.0f;
    };

    /** standalone: the program runs the transport itself, so there is no SYNC. */
    OVTransportController (OVManager& manager, bool standalone);
    ~OVTransportController() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void syncChanged (bool sync) override;
    void playingChanged (bool playing) override;
    void tempoChanged (double bpm) override;

    TempoSliderLAF sliderLAF;
    OVManager& manager;
    OVPlayhead* const playhead;
    OVPerformanceManager* const performanceManager;
    std::unique_ptr<OVDrawableButton> playButton;
    std::unique_ptr<OVTextButton> syncButton;
    std::unique_ptr<TempoSlider> tempoSlider;

private:
    void playClicked();
    void followSync (bool sync);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVTransportController)
};
