#pragma once

#include "OVManager.h"
#include "OVRectLayer.h"
#include "OVViewGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One track's loop across the visible window as 384 bars, one per view unit, drawn as the
    track will play it: after its slice offset, bar offset and stretch factor and the Density,
    Reverse and Re-arrange units. Bars take the track colour where the track plays or is cued.
    While the Sequencer unit is active, locked steps carry a lock badge. Takes no mouse input.
    Message thread only.
*/
class OVWaveformView : public juce::Component,
                       private OVSequencer::Listener,
                       private OVTrack::Listener,
                       private OVAudioFile::Listener,
                       private OVBaseUnit::Listener
{
public:
    static constexpr int visibleUnits = 384;

    OVWaveformView (uint8_t track, OVManager& manager, const OVViewGeometry& geometry);
    ~OVWaveformView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void sequenceChanged() override;
    void stepChanged (unsigned char step) override;
    void performanceCueChanged (unsigned char index, bool on) override;
    void cueModeFxChanged (bool on) override;
    void factorChanged (unsigned char track, OVTrackFactor factor) override;
    void waveformChanged() override;
    void unitChanged() override;

    /** Everything the bars are gathered from; they are gathered again only when it changes. */
    struct Sources
    {
        const float* peaks = nullptr;
        size_t numPeaks = 0;
        int level = 0, sliceCount = 0, offset = 0, barOffset = 0, factor = 0, zoom = 0, startBar = 0, width = 0, height = 0;
        uint32_t waveformChanges = 0;
        bool cued = false, dry = false;
        std::array<OVTrackSlice, OVTrackState::maxSlices> slices {};
        std::array<uint8_t, OVPattern::numSteps> steps {};

        bool operator== (const Sources& other) const noexcept;
    };

    Sources currentSources (const std::vector<float>& peaks, int level) const noexcept;
    void collectBars (const std::vector<float>& peaks, int level);
    void paintLockBadges (juce::Graphics& g);
    bool isCued() const noexcept;

    const uint8_t trackIndex;
    OVManager& manager;
    OVSequencer& sequencer;
    OVTrack& track;
    OVAudioFile& audioFile;
    OVWaveform& waveform;
    OVPositionUnit& positionUnit;
    OVRearrangeUnit& rearrangeUnit;
    OVReverseUnit& reverseUnit;
    OVDensityUnit& densityUnit;
    const OVScaleState& scaleState;
    const OVViewGeometry& geometry;
    juce::RectangleList<float> greyBars, colourBars;
    Sources gathered;
    uint32_t waveformChanges = 0;
    // The bars repaint under the playhead and the meters far more often than they change.
    OVRectLayer bars;
    float unitWidth = 0.0f;
    float barX = 0.0f, barY = 0.5f, barWidth = 0.0f, barHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVWaveformView)
};
