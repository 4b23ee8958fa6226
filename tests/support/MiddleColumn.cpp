/*
 * Stacks the sequencer's views on one manager and keeps them in step with a shared geometry. Unit
 * views receive raw pointers to the sequence view, and some to their track's waveform, which fixes
 * the order of construction and teardown. The constructor selects a unit but gives no size, so
 * layOut has to follow before anything has bounds.
 */
#include "MiddleColumn.h"

namespace test
{
MiddleColumn::MiddleColumn (OVManager& m)
    : manager (m)
{
    sequenceView = std::make_unique<OVSequenceView> (manager, recorder.steps, geometry);
    addAndMakeVisible (*sequenceView);

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        const auto track = (uint8_t) t;
        auto& waveform = waveformViews[(size_t) t];
        waveform = std::make_unique<OVWaveformView> (track, manager, geometry);
        addAndMakeVisible (*waveform);

        auto& views = unitViews[(size_t) t];
        // The index must equal the OVUnitType value, because unitView() and showUnit() cast the
        // enum straight to an index.
        views[0] = std::make_unique<OVRearrangeView> (track, manager, recorder.steps, sequenceView.get(), &scrollBar, waveform.get());
        views[1] = std::make_unique<OVReverseView> (track, manager, recorder.steps, sequenceView.get(), waveform.get());
        views[2] = std::make_unique<OVDensityView> (track, manager, recorder.steps, sequenceView.get(), waveform.get());
        views[3] = std::make_unique<OVVolumeView> (track, manager, recorder.steps, sequenceView.get());
        views[4] = std::make_unique<OVPitchView> (track, manager, recorder.steps, sequenceView.get());

        for (auto& view : views)
            addChildComponent (*view);
    }

    playheadView = std::make_unique<OVPlayheadView> (manager);
    addAndMakeVisible (*playheadView);
    showUnit (manager.getActiveUnit());
}

MiddleColumn::~MiddleColumn()
{
    // Views go before those they were given pointers to. The recorder, geometry and scroll bar are
    // plain members and outlive this body.
    playheadView.reset();

    for (auto& views : unitViews)
        for (auto& view : views)
            view.reset();

    for (auto& view : waveformViews)
        view.reset();

    sequenceView.reset();
}

void MiddleColumn::layOut (int width, int rowHeight)
{
    const auto& scale = manager.getScaleState();
    geometry.update (scale, rowHeight, width);
    setSize (width, OVSequencer::numTracks * rowHeight);
    sequenceView->setBounds (getLocalBounds());
    playheadView->setBounds (getLocalBounds().withTrimmedBottom (1));
    // JUCE's setBounds calls resized() only when the size changes, so a zoom or scroll at the same
    // size needs this explicit call.
    playheadView->resized();

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        // The last pixel of each row stays free: at rowHeight 40, track 2 covers y 80 to 118 and
        // track 3 starts at 120. jmax keeps the height from going negative at rowHeight 0.
        const juce::Rectangle<int> row (0, t * rowHeight, width, juce::jmax (0, rowHeight - 1));
        waveformViews[(size_t) t]->setBounds (row);

        for (auto& view : unitViews[(size_t) t])
        {
            view->setBounds (row);
            view->resized();
        }
    }

    repaint();
}

void MiddleColumn::showUnit (OVUnitType unit)
{
    manager.setActiveUnit (unit);

    for (auto& views : unitViews)
        for (int u = 0; u < numUnits; ++u)
        {
            views[(size_t) u]->resized();
            views[(size_t) u]->setVisible (u == (int) unit);
        }

    repaint();
}
} // namespace test
