/*
 * Draws the track's loop as bars whose heights are waveform peaks looked up in playing order.
 * Listener callbacks mostly just request a repaint; painting then takes a snapshot of the inputs
 * and rebuilds the bars only if it differs from the stored one. Otherwise the cached rectangle
 * layer is drawn as it is. The layout step prepares the bar sizes used by the rebuild, and lock
 * badges go on top, outside the cache.
 */
#include "OVWaveformView.h"

#include "OVColours.h"
#include "OVIcons.h"
#include "OVTrackColours.h"

#include <algorithm>
#include <cmath>

OVWaveformView::OVWaveformView (uint8_t t, OVManager& m, const OVViewGeometry& g)
    : trackIndex (t)
    , manager (m)
    , sequencer (m.sequencer)
    , track (m.sequencer.getTrack (t))
    , audioFile (track.getAudioFile())
    , waveform (audioFile.getWaveform())
    , positionUnit (track.getPositionUnit())
    , rearrangeUnit (track.getRearrangeUnit())
    , reverseUnit (track.getReverseUnit())
    , densityUnit (track.getDensityUnit())
    , scaleState (m.getScaleState())
    , geometry (g)
{
    setInterceptsMouseClicks (false, false);
    // JUCE then does not clip the drawing to the component, so everything painted has to stay
    // within the bounds.
    setPaintingIsUnclipped (true);
    // Either list may have to take all the bars, when every step has the same colour.
    greyBars.ensureStorageAllocated (visibleUnits);
    colourBars.ensureStorageAllocated (visibleUnits);

    sequencer.addListener (this);
    track.addListener (this);
    audioFile.addListener (this);
    positionUnit.addListener (this);
    rearrangeUnit.addListener (this);
    reverseUnit.addListener (this);
    densityUnit.addListener (this);
}

OVWaveformView::~OVWaveformView()
{
    densityUnit.removeListener (this);
    reverseUnit.removeListener (this);
    rearrangeUnit.removeListener (this);
    positionUnit.removeListener (this);
    audioFile.removeListener (this);
    track.removeListener (this);
    sequencer.removeListener (this);
}

void OVWaveformView::resized()
{
    unitWidth = (float) getWidth() / (float) visibleUnits;
    // A bar fills the middle three fifths of its unit: at a width of 1920 a unit is 5 wide and its
    // bar 3, starting 1 in.
    barX = unitWidth / 5.0f;
    barY = 0.5f;
    barWidth = juce::jmax (0.0f, unitWidth - 2.0f * unitWidth / 5.0f);
    barHeight = juce::jmax (0.0f, (float) getHeight() - 1.0f);
}

bool OVWaveformView::isCued() const noexcept
{
    // Cue index 0 counts for whichever track is shown, so the tracks' own cues start at 1.
    return sequencer.getCue (0) || sequencer.getCue (trackIndex + 1);
}

void OVWaveformView::paint (juce::Graphics& g)
{
    if (waveform.isReady())
    {
        const auto f = juce::jlimit (0, OVTrackState::numFactors - 1, (int) track.getState().factor);
        // Each zoom index moves up one level and each factor below 3 moves up two: zoom 1 with
        // factor 1 gives 1 + 2 * 2 = 5, before the limit.
        const auto level = juce::jlimit (0, OVWaveform::numLevels - 1, scaleState.zoom + 2 * juce::jmax (0, 3 - f));
        const auto& peaks = waveform.getLevel (level);

        // The playhead and the meters repaint strips over the bars far more often than the
        // bars change.
        if (const auto sources = currentSources (peaks, level); ! (sources == gathered))
        {
            collectBars (peaks, level);
            // Stored even if collectBars found too few peaks. The peak count and the change
            // counter are part of the snapshot, so new peaks lead to another try.
            gathered = sources;
            bars.clear();
            bars.add (greyBars, OVColours::waveform);
            bars.add (colourBars, OVTrackColours::of (trackIndex + 1));
        }

        bars.draw (g);
    }

    if (manager.getActiveUnit() == OVUnitType::Sequencer)
        paintLockBadges (g);
}

// An input that collectBars starts to use must be added here and in currentSources, or the bars
// would stay stale after it changes.
bool OVWaveformView::Sources::operator== (const Sources& o) const noexcept
{
    // Compares just the slice fields that shape the bars, so other slice edits cause no rebuild.
    const auto sameSlice = [] (const OVTrackSlice& a, const OVTrackSlice& b)
    { return a.target == b.target && a.reverse == b.reverse && a.density == b.density; };

    return peaks == o.peaks && numPeaks == o.numPeaks && level == o.level && sliceCount == o.sliceCount && offset == o.offset
           && barOffset == o.barOffset && factor == o.factor && zoom == o.zoom && startBar == o.startBar && width == o.width
           && height == o.height && waveformChanges == o.waveformChanges && cued == o.cued && dry == o.dry && steps == o.steps
           && std::equal (slices.begin(), slices.end(), o.slices.begin(), sameSlice);
}

OVWaveformView::Sources OVWaveformView::currentSources (const std::vector<float>& peaks, int level) const noexcept
{
    const auto& state = track.getState();
    const auto& pattern = sequencer.getPattern();
    Sources s;
    s.peaks = peaks.data();
    s.numPeaks = peaks.size();
    s.level = level;
    s.sliceCount = state.sliceCount;
    s.offset = state.offset;
    s.barOffset = state.barOffset;
    s.factor = state.factor;
    s.zoom = scaleState.zoom;
    s.startBar = scaleState.startBar;
    s.width = getWidth();
    s.height = getHeight();
    s.waveformChanges = waveformChanges;
    s.cued = isCued();
    s.dry = s.cued && ! sequencer.getCueModeFx();
    std::copy (std::begin (state.slices), std::end (state.slices), s.slices.begin());

    // Copies this track's column only; edits to other tracks leave the snapshot equal.
    for (size_t step = 0; step < s.steps.size(); ++step)
        s.steps[step] = pattern[step][trackIndex];

    return s;
}

void OVWaveformView::collectBars (const std::vector<float>& peaks, int level)
{
    greyBars.clear();
    colourBars.clear();

    const auto size = (int64_t) OVWaveform::levelSizes[(size_t) level];

    // Too few peaks for the level leave both lists empty, which draws no bars and avoids reading
    // past the end.
    if ((int64_t) peaks.size() < size)
        return;

    const auto& state = track.getState();
    const auto& pattern = sequencer.getPattern();
    const auto zoom = juce::jlimit (0, 4, scaleState.zoom);
    // T is the length of the whole timeline in view units at this zoom, whichever level the peaks
    // come from; u is the length of one slice in the same units.
    const auto T = (int64_t) OVWaveform::levelSizes[(size_t) zoom];
    const auto sliceCount = juce::jlimit (1, OVTrackState::maxSlices, (int) state.sliceCount);
    const auto u = (float) T / (float) sliceCount;
    // Factors above 3 stride over the peaks: factor 5 shifts by 2, so neighbouring bars are four
    // peaks apart. Lower factors were dealt with by the level chosen in paint.
    const auto shift = juce::jmax (0, (int) state.factor - 3);
    const auto cued = isCued();
    const auto dry = cued && ! sequencer.getCueModeFx();
    const auto offset = (int64_t) std::floor ((float) state.offset * u);
    const auto H = (float) getHeight();
    const auto stepUnits = (double) T * 0.0625;

    for (int c = 0; c < visibleUnits; ++c)
    {
        // The position in time is kept apart from p, which the units below move to the place in
        // the audio that is heard.
        const auto unplayed = (int64_t) scaleState.startBar + c;
        auto p = unplayed;
        const auto k = juce::jlimit (0, sliceCount - 1, (int) ((float) p / u));
        const auto s0 = (int64_t) std::round ((float) k * u);

        // A cued track with cue effects off skips density, reverse and re-arrange, but keeps its
        // offsets and factor.
        if (! dry)
        {
            if (const auto d = state.slices[k].density; d != 0)
            {
                // Repeats the start of the slice. For a slice from 96 that is 48 long with 4
                // repeats, the period is 12, so p = 110 becomes 14 % 12 + 96 = 98.
                const auto period = juce::jmax ((int64_t) 1, (int64_t) std::round (u / (float) OVDensityUnit::repeatsOf (d)));
                p = juce::jlimit ((int64_t) 0, T - 1, (p - s0) % period + s0);
            }

            // Mirrors p within its slice. In the same slice, 98 becomes 48 + 192 - 98 - 1 = 141,
            // the third unit from the end. Coming after the density step, it turns the repeated
            // part into the slice's tail played backwards.
            if (state.slices[k].reverse)
                p = juce::jlimit ((int64_t) 0, T - 1, (int64_t) std::round (u) + 2 * s0 - p - 1);

            // Moves p by whole slices: with 48 units each, slice 2 aimed at 5 moves by 144. This
            // comes last because the steps above work from the start of slice k.
            p = juce::jlimit ((int64_t) 0, T - 1, p + (int64_t) std::round ((float) ((int) state.slices[k].target - k) * u));
        }

        // A negative sum (none is expected) still picks a peak of the level.
        auto i = (((int64_t) state.barOffset * T + offset + p) << shift) % size;

        if (i < 0)
            i += size;

        const auto peak = juce::jlimit (0.0f, 1.0f, peaks[(size_t) i]);
        // The part cut from each end: at height 40 a peak of 0.5 cuts 10 from the top and 10 from
        // the bottom.
        const auto half = (1.0f - peak) * H * 50.0f / 100.0f;
        const juce::Rectangle<float> bar ((float) c * unitWidth + 0.5f + barX, barY + half, barWidth, juce::jmax (0.0f, barHeight - 2.0f * half));

        // A zero peak leaves no height, so silence adds no rectangle.
        if (bar.getWidth() <= 0.0f || bar.getHeight() <= 0.0f)
            continue;

        // The colour follows the time position, not p, because pattern steps belong to the
        // timeline and not to the audio moved into it.
        const auto step = juce::jlimit (0, OVPattern::numSteps - 1, stepUnits > 0.0 ? (int) ((double) unplayed / stepUnits) : 0);
        (cued || pattern[(size_t) step][trackIndex] != 0 ? colourBars : greyBars).addWithoutMerging (bar);
    }
}

void OVWaveformView::paintLockBadges (juce::Graphics& g)
{
    const auto H = (float) getHeight();
    const auto q = H * 55.0f / 100.0f;
    const auto& locks = sequencer.getLockedSteps();
    auto* icon = getIcon ("lock_white");

    // lastVisibleStep can be 16, one past the last step, hence the second limit.
    for (int s = geometry.firstVisibleStep; s <= juce::jmin ((int) geometry.lastVisibleStep, OVPattern::numSteps - 1); ++s)
    {
        if (! locks[(size_t) s][trackIndex])
            continue;

        // Centres the badge in its step, then shifts it by the step's place in the zoomed
        // timeline.
        const auto x = (geometry.stepWidth - q) * 0.5f + (float) ((s * 0.0625 - scaleState.viewStart) * geometry.contentWidth);
        const juce::Rectangle<float> badge (x, (H - q) * 0.5f, q, q);
        g.setColour (OVTrackColours::of (trackIndex + 1));
        g.fillRoundedRectangle (badge, H * 8.0f / 100.0f);

        // Without the icon the coloured plate alone still marks the lock.
        if (icon != nullptr)
            icon->drawWithin (g, badge.reduced (H * 18.0f / 100.0f), juce::RectanglePlacement::centred, 0.8f);
    }
}

void OVWaveformView::sequenceChanged() { repaint(); }
void OVWaveformView::stepChanged (unsigned char) { repaint(); }
void OVWaveformView::factorChanged (unsigned char, OVTrackFactor) { repaint(); }
void OVWaveformView::waveformChanged()
{
    // New peaks may fill the same storage.
    ++waveformChanges;
    repaint();
}
void OVWaveformView::unitChanged() { repaint(); }

void OVWaveformView::performanceCueChanged (unsigned char index, bool)
{
    if (index == 0 || index == trackIndex + 1)
        repaint();
}

void OVWaveformView::cueModeFxChanged (bool)
{
    if (sequencer.getCue (trackIndex + 1))
        repaint();
}
