/*
 * Draws the visible part of the step pattern and turns mouse gestures into edits of steps or step
 * locks. stepX() and cellAt() are inverse mappings between steps and pixels, and both read the
 * shared geometry and scale state, so the owner must update those before asking for a repaint. A
 * press opens an action and picks the value, the drag carries it from cell to cell through
 * lastTrack and lastStep, and the release closes the action.
 */
#include "OVSequenceView.h"

#include "OVColours.h"
#include "OVTrackColours.h"

#include <cmath>

OVSequenceView::OVSequenceView (OVManager& m, OVActionSteps& actionSteps, const OVViewGeometry& g)
    : manager (m)
    , sequencer (m.sequencer)
    , dice (m.dice)
    , scaleState (m.getScaleState())
    , geometry (g)
    , actions (actionSteps)
{
    setOpaque (true);
    sequencer.addListener (this);
}

OVSequenceView::~OVSequenceView()
{
    sequencer.removeListener (this);
}

bool OVSequenceView::showsSequencer() const noexcept
{
    return manager.getActiveUnit() == OVUnitType::Sequencer;
}

float OVSequenceView::stepX (int step) const noexcept
{
    // A step is 1/16 of the pattern. With viewStart 0.5 and a contentWidth of 1600, step 10 lies
    // at (0.625 - 0.5) * 1600 = 200.
    return (float) ((step * 0.0625 - scaleState.viewStart) * geometry.contentWidth);
}

// The point holds the track in x and the step in y. Positions outside the grid are clamped to its
// edge cells, so a drag that leaves the view still yields valid indices; a zero row height or
// content width yields track 0 or step 0.
juce::Point<int> OVSequenceView::cellAt (juce::Point<float> position) const noexcept
{
    const auto track = geometry.rowHeight > 0 ? (int) (position.y / (float) geometry.rowHeight) : 0;
    const auto fraction = geometry.contentWidth > 0.0f ? position.x / geometry.contentWidth + scaleState.viewStart : 0.0;
    return { juce::jlimit (0, OVSequencer::numTracks - 1, track), juce::jlimit (0, OVPattern::numSteps - 1, (int) std::floor (fraction * OVPattern::numSteps)) };
}

void OVSequenceView::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto rowHeight = geometry.rowHeight;

    g.fillAll (OVColours::panel);
    g.setColour (OVColours::editorBackground);

    for (int t = 0; t < OVSequencer::numTracks; ++t)
        g.fillRect (0, (t + 1) * rowHeight - 1, W, 1);

    if (geometry.firstVisibleStep <= geometry.lastVisibleStep)
    {
        const auto& pattern = sequencer.getPattern();
        const auto cueAll = sequencer.getCue (0);
        const auto lines = showsSequencer();

        for (int s = geometry.firstVisibleStep; s <= juce::jmin ((int) geometry.lastVisibleStep, OVPattern::numSteps - 1); ++s)
        {
            const auto x = stepX (s);

            // The playhead repaints a narrow strip many times a second.
            if (! g.clipRegionIntersects (juce::Rectangle<float> (x, 0.0f, geometry.stepWidth + 1.0f, (float) H).getSmallestIntegerContainer()))
                continue;

            for (int t = 0; t < OVSequencer::numTracks; ++t)
            {
                // Cue 0 lights all the tracks and cue t + 1 lights one whole track, whatever its
                // steps hold.
                if (cueAll || sequencer.getCue (t + 1) || pattern[(size_t) s][(size_t) t] != 0)
                {
                    g.setColour (OVTrackColours::dimOf (t + 1));
                    // The extra half pixel closes the seam between neighbouring cells, and the
                    // missing pixel in height leaves the row's separator visible.
                    g.fillRect (x, (float) (t * rowHeight), geometry.stepWidth + 0.5f, (float) (rowHeight - 1));
                }
            }

            if (lines && x > 0.0f)
            {
                g.setColour (OVColours::editorBackground);
                g.fillRect (x, 0.0f, 1.0f, (float) H);
            }
        }
    }

    g.setColour (OVColours::editorBackground);
    g.fillRect (0, 0, 1, H);
}

void OVSequenceView::mouseDown (const juce::MouseEvent& e)
{
    const auto cell = cellAt (e.position);
    const auto t = (unsigned char) cell.x;
    const auto s = (unsigned char) cell.y;

    actions.startAction();

    if (dice.getLockMode())
    {
        sequencer.setStepLocked (t, s, ! sequencer.getLockedSteps()[s][t]);
    }
    else
    {
        paintValue = sequencer.getPattern()[s][t] == 0;
        sequencer.setStep (t, s, paintValue);
    }

    lastTrack = t;
    lastStep = s;
}

void OVSequenceView::mouseDrag (const juce::MouseEvent& e)
{
    const auto cell = cellAt (e.position);

    if (lastTrack < 0 || (cell.x == lastTrack && cell.y == lastStep))
        return;

    const auto t = (unsigned char) cell.x;
    const auto s = (unsigned char) cell.y;

    // Lock mode has no stored paint value: the lock of the cell just left is copied, so the first
    // cell's new state travels along the drag.
    if (dice.getLockMode())
        sequencer.setStepLocked (t, s, sequencer.getLockedSteps()[(size_t) lastStep][(size_t) lastTrack]);
    else
        sequencer.setStep (t, s, paintValue);

    lastTrack = t;
    lastStep = s;
}

void OVSequenceView::mouseUp (const juce::MouseEvent&)
{
    actions.endAction();
    lastTrack = lastStep = -1;
}

void OVSequenceView::sequenceChanged()
{
    if (showsSequencer())
        repaint();
}

void OVSequenceView::performanceCueChanged (unsigned char, bool)
{
    sequenceChanged();
}

void OVSequenceView::stepChanged (unsigned char step)
{
    if (! showsSequencer())
        return;

    // Repaints the step and a margin of 1% of the width on both sides. At width 800, with steps 50
    // wide and step 3 at x = 150, that is 142 to 208.
    const auto m = (float) getWidth() / 100.0f;
    const auto x = stepX (step) - m;
    repaint (juce::Rectangle<float> (x, 0.0f, juce::jmax (0.0f, 2.0f * m + geometry.stepWidth), (float) getHeight()).getSmallestIntegerContainer());
}
