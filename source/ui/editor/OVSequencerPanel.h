#pragma once

#include "OVActionSteps.h"
#include "OVComboLAF.h"
#include "OVDefaultLAF.h"
#include "OVDrawableButton.h"
#include "OVManager.h"
#include "OVMappingTarget.h"
#include "OVPitchStepper.h"
#include "OVPlayheadView.h"
#include "OVRangeBar.h"
#include "OVSampleButton.h"
#include "OVSequenceView.h"
#include "OVSwitch.h"
#include "OVTextButton.h"
#include "OVTrackView.h"
#include "OVUnitView.h"
#include "OVViewGeometry.h"
#include "OVWaveformView.h"

#include <array>
#include <vector>

/** The middle area of the editor: the header strip with the selected track's controls and the
    loop range, the six track rows, and below them the scroll bar and zoom of the timeline. The
    middle column of the rows belongs to the pattern grid, waveform, unit and playhead views,
    which read the panel's geometry. Audio files and folders dropped onto a row load into that
    track. It owns no model state. Message thread only.
*/
class OVSequencerPanel : public juce::Component, public juce::FileDragAndDropTarget, public OVMappingTarget::Source, private OVManager::Listener, private OVTrack::Listener, private juce::ScrollBar::Listener
{
public:
    /** What the middle-column views need to place themselves; written only by the panel. */
    using ViewGeometry = OVViewGeometry;

    class ScrollBarLAF : public OVDefaultLAF
    {
    public:
        void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical, int thumbStart, int thumbSize, bool over, bool down) override;
    };

    /** The timeline's scroll bar. Wheel turns over it pass up to the editor, which zooms with
        the vertical wheel and hands the horizontal one back through scrollByWheel. */
    class TimelineScrollBar : public juce::ScrollBar
    {
    public:
        TimelineScrollBar();
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

        /** The scroll bar's own wheel response: deltaX x 10 single steps. */
        void scrollByWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    };

    static constexpr int numUnits = 5;

    explicit OVSequencerPanel (OVManager& manager);
    ~OVSequencerPanel() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Paints a row button's action over the rows the pointer reaches during its drag. */
    void applyDragToTrack (const juce::MouseEvent& e);

    std::vector<OVMappingTarget> getMappingTargets() const override;

    /** The button that shows a mappable parameter, or null. Reads only pointers fixed at
        construction and the active track, so any thread may ask. */
    juce::Button* getControlForParameter (uint16_t parameterId) const override;

    const ViewGeometry& getGeometry() const noexcept { return geometry; }
    juce::Rectangle<int> getSequenceArea() const noexcept { return sequenceArea; }

private:
    ScrollBarLAF scrollBarLookAndFeel;
    OVManager& manager;
    OVSequencer& sequencer;
    OVActionSteps actionSteps;
    OVComboLAF comboLookAndFeel;

public:
    std::unique_ptr<OVTrackView::TrackToggle> allToggle;
    std::array<std::unique_ptr<OVSampleButton>, OVSequencer::numTracks + 1> sampleButtons;
    std::unique_ptr<OVPitchStepper> pitchStepper;
    std::unique_ptr<OVTextButton> trimButton;
    std::unique_ptr<OVDrawableButton> offsetLeftButton, offsetRightButton;
    std::unique_ptr<OVSwitch> speedSwitch;
    std::unique_ptr<juce::ComboBox> slicerComboBox;
    std::unique_ptr<OVDrawableButton> magnetButton;
    std::unique_ptr<OVRangeBar> rangeBar;
    std::array<std::unique_ptr<OVTrackView>, OVSequencer::numTracks> trackViews;

    // The middle column: the pattern grid over all rows, per row a waveform view and the five
    // unit views (by OVUnitType) above it, and the playhead over all rows.
    std::unique_ptr<OVSequenceView> sequenceView;
    std::array<std::array<std::unique_ptr<OVUnitView>, numUnits>, OVSequencer::numTracks> unitViews;
    std::array<std::unique_ptr<OVWaveformView>, OVSequencer::numTracks> waveformViews;
    std::unique_ptr<OVPlayheadView> playheadView;

    std::unique_ptr<TimelineScrollBar> scrollBar;
    std::unique_ptr<OVTextButton> zoomInButton, zoomOutButton;
    std::unique_ptr<OVTextButton> lockButton;

private:
    void activeUnitChanged (OVUnitType unit) override;
    void activeTrackChanged (unsigned char track) override;
    void scaleChanged() override;
    void snapRangeToGridChanged (bool on) override;
    void slicerModeChanged (unsigned char track, OVSlicerMode mode) override;
    void factorChanged (unsigned char track, OVTrackFactor factor) override;
    void trimChanged (unsigned char track, bool trim) override;
    void pitchChanged (unsigned char track, signed char semitones) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    bool isSelected (int track) const noexcept;
    const OVTrackState& shownState() const noexcept;
    void forSelectedTracks (const std::function<void (OVTrack&)>& edit);
    void showTrackValues (const OVTrackState& state);
    void updateGeometry();
    void updateScrollBar();
    void layOutHeader (int W, int H, int hh);
    juce::Rectangle<int> rowBounds (int track) const noexcept;
    uint8_t rowAt (int x, int y) const noexcept;

    /** Which dropped files can load: the paths in track order, with an empty entry for a file
        that no audio format reads; the unreadable ones go to the missing-samples popup. */
    juce::StringArray readableFiles (const juce::StringArray& files) const;

    ViewGeometry geometry;
    OVUnitType activeUnit;
    juce::StringArray draggedFiles;
    uint8_t dragTrack = 255;
    bool overSampleButton = false;
    bool offsetDragging = false;
    int offsetDragSteps = 0;
    juce::Rectangle<int> sequenceArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVSequencerPanel)
};
