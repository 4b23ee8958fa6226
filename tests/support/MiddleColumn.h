#pragma once

#include "OVDensityView.h"
#include "OVPitchView.h"
#include "OVPlayheadView.h"
#include "OVRearrangeView.h"
#include "OVReverseView.h"
#include "OVSequenceView.h"
#include "OVVolumeView.h"
#include "OVWaveformView.h"
#include "StepRecorder.h"

#include <array>

namespace test
{
/** The sequencer panel's middle column without the panel: the pattern grid under six rows of
    a waveform and five unit views each, and the playhead over all of them, placed and shown as
    the panel places and shows them. Message thread. */
class MiddleColumn : public juce::Component
{
public:
    static constexpr int numUnits = 5;

    explicit MiddleColumn (OVManager& manager);
    ~MiddleColumn() override;

    /** Rows rowHeight tall in a column width wide; also after a zoom or scroll. */
    void layOut (int width, int rowHeight);

    /** Makes unit the active one and shows its views, as the panel does. */
    void showUnit (OVUnitType unit);

    OVUnitView& unitView (int track, OVUnitType unit) const { return *unitViews[(size_t) track][(size_t) unit]; }

    OVManager& manager;
    StepRecorder recorder;
    OVViewGeometry geometry;
    juce::ScrollBar scrollBar { false };
    std::unique_ptr<OVSequenceView> sequenceView;
    std::array<std::unique_ptr<OVWaveformView>, OVSequencer::numTracks> waveformViews;
    std::array<std::array<std::unique_ptr<OVUnitView>, numUnits>, OVSequencer::numTracks> unitViews;
    std::unique_ptr<OVPlayheadView> playheadView;
};
} // namespace test
