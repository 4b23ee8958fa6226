/*
 * Assembles the sequencer's main panel: a header with the active track's controls, six track rows
 * with their step, waveform and unit views, and a zoom and scroll strip below. Header edits go
 * through forSelectedTracks() to the active track or to all six, and listener callbacks bring
 * model changes back into the controls. The views share one geometry by reference, so resized()
 * and scaleChanged() refresh it before the views use it. File drags and drags over the row buttons
 * both keep their current row in dragTrack; draggedFiles tells whether there is a file drop to
 * draw.
 */
#include "OVSequencerPanel.h"

#include "OVDensityView.h"
#include "OVFileNameFilter.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVPitchView.h"
#include "OVPopupController.h"
#include "OVRearrangeView.h"
#include "OVReverseView.h"
#include "OVRoundedFill.h"
#include "OVTrackColours.h"
#include "OVVolumeView.h"

#include <algorithm>
#include <cmath>

namespace
{
// The length of the scroll bar's thumb in its own units; the whole range is this times the zoom
// factor.
constexpr int visibleUnits = 384;
constexpr int maxZoom = 4;
// Larger than any row index, so a plain test against numTracks also rejects it.
constexpr uint8_t noTrack = 255;

int percent (int size, float p) noexcept
{
    // Cuts the fraction off instead of rounding: 13.5% of 650 is 87.75 and gives 87.
    return (int) ((float) size * p / 100.0f);
}

void styleWellToggle (OVTextButton& button, const juce::String& text, const juce::String& toggledText)
{
    button.drawBackground = true;
    button.normalColour = OVColours::well;
    button.onColour = OVColours::toggledOn;
    button.textColour = OVColours::idleText;
    button.textOnColour = OVColours::accent;
    button.cornerSize = 16.0f;
    button.textSize = 32.0f;
    button.setButtonText (text);
    button.toggledText = toggledText;
    // The button flips its state before onClick runs, so handlers read getToggleState() as the new
    // value.
    button.setClickingTogglesState (true);
}
} // namespace

OVSequencerPanel::OVSequencerPanel (OVManager& owner)
    : manager (owner)
    , sequencer (owner.sequencer)
    , activeUnit (owner.getActiveUnit())
{
    // Child controls are handed actionSteps and not the action manager; these two hooks forward
    // their starts and ends to the manager's undo actions.
    actionSteps.onStartAction = [this]
    { manager.actionManager.startAction(); };
    actionSteps.onEndAction = [this]
    { manager.actionManager.endAction(); };

    comboLookAndFeel.boxColour = juce::Colours::transparentBlack;
    comboLookAndFeel.textInset = 150;
    comboLookAndFeel.fontSize = 32;
    setWantsKeyboardFocus (false);
    setOpaque (true);

    const auto active = manager.getActiveTrack();
    const auto& shown = shownState();

    allToggle = std::make_unique<OVTrackView::TrackToggle>();
    allToggle->onColour = OVColours::allTracksOn;
    allToggle->textSize = 18.0f;
    allToggle->setButtonText ("ALL");
    allToggle->setToggleState (active == 0, juce::dontSendNotification);
    allToggle->onClick = [this]
    { manager.setActiveTrack (0); };
    addAndMakeVisible (*allToggle);

    // The index matches the active track number, with 0 for ALL. The buttons share one place in
    // the header, and the one whose index equals the active track is visible.
    for (size_t i = 0; i < sampleButtons.size(); ++i)
    {
        auto& button = sampleButtons[i];
        button = std::make_unique<OVSampleButton> (manager, actionSteps, (uint8_t) i, true);
        button->setComponentID ("sbc" + juce::String ((int) i));
        button->loadRandomSample = [this] (uint8_t t)
        { manager.sampleManager.loadRandomSample (t); };
        button->loadAdjacentSample = [this] (uint8_t t, int16_t step)
        { manager.sampleManager.loadAdjacentSample (t, step); };
        addChildComponent (*button);
        button->setVisible (active == i);
    }

    pitchStepper = std::make_unique<OVPitchStepper> (manager, actionSteps);
    pitchStepper->value = shown.pitch;
    addAndMakeVisible (*pitchStepper);

    trimButton = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
    styleWellToggle (*trimButton, "TRIM OFF", "TRIM ON");
    trimButton->setToggleState (shown.trim, juce::dontSendNotification);
    trimButton->onClick = [this]
    {
        const auto on = trimButton->getToggleState();
        forSelectedTracks ([on] (OVTrack& track)
                           {
                               // Under ALL, some tracks may have the wanted state already; they
                               // are skipped.
                               if (track.getState().trim != on)
                                   track.setTrim (on); });
    };
    addAndMakeVisible (*trimButton);

    // The left arrow raises the offset and the right one lowers it, which agrees with mouseDrag(),
    // where a drag to the right lowers it as well. A held arrow repeats after 300 ms, then every
    // 80 ms, and each repeat is an edit of its own.
    const auto makeArrow = [this] (const juce::String& icon, int offsetX, int step)
    {
        auto button = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);
        button->setImages (getIcon (icon + "_off"), nullptr, getIcon (icon + "_on"));
        button->imagePadding = 38;
        button->imageOffsetX = offsetX;
        button->setRepeatSpeed (300, 80);
        button->onClick = [this, step]
        {
            forSelectedTracks ([step] (OVTrack& track)
                               { track.getPositionUnit().setOffset ((short) (track.getState().offset + step)); });
        };
        addAndMakeVisible (*button);
        return button;
    };
    offsetLeftButton = makeArrow ("pointer_left", -10, 1);
    offsetRightButton = makeArrow ("pointer_right", 10, -1);

    // The option index is cast to OVTrackFactor, so the labels must keep the order of that enum.
    speedSwitch = std::make_unique<OVSwitch> (juce::StringArray { "X.25", "X.5", "X1", "X2", "X4" }, std::vector<std::pair<juce::Drawable*, juce::Drawable*>> {});
    speedSwitch->backgroundColour = OVColours::panel;
    speedSwitch->trackColour = OVColours::well;
    speedSwitch->cornerSize = 16.0f;
    speedSwitch->animated = false;
    speedSwitch->drawTrack = true;
    speedSwitch->setSelectedOption (shown.factor, false);
    speedSwitch->onChange = [this] (unsigned char option)
    {
        forSelectedTracks ([option] (OVTrack& track)
                           { track.setFactor ((OVTrackFactor) option); });
    };
    addAndMakeVisible (*speedSwitch);

    slicerComboBox = std::make_unique<juce::ComboBox>();
    // Item ids start at 1 because a ComboBox uses 0 for no selection. The index is the
    // OVSlicerMode and the id is the mode plus 1, here and in the callbacks that set the box.
    int id = 1;

    for (const auto* item : { "1", "2", "3", "4", "6", "8", "12", "16", "24", "32", "48", "64" })
        slicerComboBox->addItem (item, id++);

    slicerComboBox->setLookAndFeel (&comboLookAndFeel);
    slicerComboBox->setSelectedId (shown.slicerMode + 1, juce::dontSendNotification);
    slicerComboBox->onChange = [this]
    {
        const auto mode = slicerComboBox->getSelectedItemIndex();

        if (mode >= 0)
            forSelectedTracks ([mode] (OVTrack& track)
                               { track.setSlicerMode ((OVSlicerMode) mode, true); });
    };
    addChildComponent (*slicerComboBox);
    // Visibility also steers the header: layOutHeader() and paint() both ask isVisible() to decide
    // whether there is a slicer slot.
    slicerComboBox->setVisible (activeUnit != OVUnitType::Sequencer);

    magnetButton = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);
    magnetButton->imagePadding = 30;
    magnetButton->setImages (getIcon ("magnet_off"), nullptr, nullptr, nullptr, getIcon ("magnet_on"));
    magnetButton->drawBackground = true;
    magnetButton->normalColour = OVColours::well;
    magnetButton->onColour = OVColours::toggledOn;
    magnetButton->cornerSize = 16.0f;
    magnetButton->setClickingTogglesState (true);
    magnetButton->setToggleState (manager.getSnapRangeToGrid(), juce::dontSendNotification);
    magnetButton->onClick = [this]
    {
        // Skips the call when the manager already has this state.
        if (magnetButton->getToggleState() != manager.getSnapRangeToGrid())
            manager.setSnapRangeToGrid (magnetButton->getToggleState(), false);
    };
    addAndMakeVisible (*magnetButton);

    rangeBar = std::make_unique<OVRangeBar> (manager, actionSteps);
    addAndMakeVisible (*rangeBar);

    scrollBar = std::make_unique<TimelineScrollBar>();
    scrollBar->setLookAndFeel (&scrollBarLookAndFeel);
    scrollBar->setAutoHide (false);
    scrollBar->setRepaintsOnMouseActivity (false);
    updateScrollBar();
    scrollBar->addListener (this);
    addAndMakeVisible (*scrollBar);

    // The four row buttons report their drags here, so that a press on one row's button can be
    // swept over other rows. applyDragToTrack() finds the action and the source track in the
    // button's component ID.
    for (size_t t = 0; t < trackViews.size(); ++t)
    {
        auto& row = trackViews[t];
        row = std::make_unique<OVTrackView> ((uint8_t) t, manager, actionSteps);

        for (auto* button : std::initializer_list<OVButton*> { row->soloButton.get(), row->muteButton.get(), row->lockButton.get(), row->eraseButton.get() })
            button->onMouseDrag = [this] (const juce::MouseEvent& e)
            { applyDragToTrack (e); };

        addAndMakeVisible (*row);
    }

    // Created before the unit views, which take a pointer to it. The order of adding is also the
    // stacking order: grid at the bottom, then each track's waveform and its unit views, and the
    // playhead over them.
    sequenceView = std::make_unique<OVSequenceView> (manager, actionSteps, geometry);
    addAndMakeVisible (*sequenceView);

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        const auto track = (uint8_t) t;
        auto& waveform = waveformViews[(size_t) t];
        waveform = std::make_unique<OVWaveformView> (track, manager, geometry);
        addAndMakeVisible (*waveform);

        // The slots are indexed by OVUnitType. The Sequencer unit gets no view of its own here,
        // since sequenceView already shows its cells, so code that indexes with the active unit
        // has to rule it out first.
        auto& views = unitViews[(size_t) t];
        auto* grid = sequenceView.get();
        views[(size_t) OVUnitType::Rearrange] = std::make_unique<OVRearrangeView> (track, manager, actionSteps, grid, scrollBar.get(), waveform.get());
        views[(size_t) OVUnitType::Reverse] = std::make_unique<OVReverseView> (track, manager, actionSteps, grid, waveform.get());
        views[(size_t) OVUnitType::Density] = std::make_unique<OVDensityView> (track, manager, actionSteps, grid, waveform.get());
        views[(size_t) OVUnitType::Volume] = std::make_unique<OVVolumeView> (track, manager, actionSteps, grid);
        views[(size_t) OVUnitType::Pitch] = std::make_unique<OVPitchView> (track, manager, actionSteps, grid);

        for (size_t u = 0; u < views.size(); ++u)
            addChildComponent (*views[u]);

        if (activeUnit != OVUnitType::Sequencer)
            views[(size_t) activeUnit]->setVisible (true);
    }

    playheadView = std::make_unique<OVPlayheadView> (manager);
    addAndMakeVisible (*playheadView);

    zoomInButton = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
    zoomInButton->setButtonText ("+");
    zoomInButton->textSize = 75.0f;
    zoomInButton->onClick = [this]
    { manager.setScale (manager.getScaleState().zoom + 1, 0.5); };
    addAndMakeVisible (*zoomInButton);

    zoomOutButton = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
    zoomOutButton->setButtonText ("-");
    zoomOutButton->textSize = 75.0f;
    zoomOutButton->onClick = [this]
    { manager.setScale (manager.getScaleState().zoom - 1, 0.5); };
    addAndMakeVisible (*zoomOutButton);

    // The same limits are applied again in scaleChanged(), which keeps the buttons right after
    // zooming from elsewhere.
    const auto zoom = manager.getScaleState().zoom;
    zoomInButton->setEnabled (zoom < maxZoom);
    zoomOutButton->setEnabled (zoom > 0);

    lockButton = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
    styleWellToggle (*lockButton, "LOCK", "LOCK ON");
    addAndMakeVisible (*lockButton);

    for (int t = 0; t < OVSequencer::numTracks; ++t)
        sequencer.getTrack (t).addListener (this);

    // Listening starts once the controls exist, because the callbacks dereference them without a
    // check.
    manager.addListener (this);
}

OVSequencerPanel::~OVSequencerPanel()
{
    // Listeners go first, so that no model callback reaches a control that is already gone.
    manager.removeListener (this);

    for (int t = 0; t < OVSequencer::numTracks; ++t)
        sequencer.getTrack (t).removeListener (this);

    draggedFiles.clear();
    scrollBar->removeListener (this);
    // Both look-and-feel objects are members of the panel, so the controls let go of them before
    // anything is torn down.
    slicerComboBox->setLookAndFeel (nullptr);
    scrollBar->setLookAndFeel (nullptr);

    lockButton.reset();
    zoomOutButton.reset();
    zoomInButton.reset();
    scrollBar.reset();
    playheadView.reset();

    // A track's unit views were given raw pointers to its waveform and to the sequence view, so
    // they are released before both.
    for (size_t t = trackViews.size(); t-- > 0;)
    {
        for (auto& view : unitViews[t])
            view.reset();

        waveformViews[t].reset();
    }

    sequenceView.reset();

    for (size_t t = trackViews.size(); t-- > 0;)
        trackViews[t].reset();

    rangeBar.reset();
    magnetButton.reset();
    slicerComboBox.reset();
    speedSwitch.reset();
    offsetRightButton.reset();
    offsetLeftButton.reset();
    trimButton.reset();
    pitchStepper.reset();

    for (size_t i = sampleButtons.size(); i-- > 0;)
        sampleButtons[i].reset();

    allToggle.reset();
}

// Active track 0 means ALL; otherwise tracks count from 1 there and from 0 here, so active track 3
// selects index 2.
bool OVSequencerPanel::isSelected (int track) const noexcept
{
    const auto active = manager.getActiveTrack();
    return active == 0 || active == track + 1;
}

const OVTrackState& OVSequencerPanel::shownState() const noexcept
{
    // With ALL active the subtraction gives -1, which is raised to 0, so the first track's state
    // stands for all of them.
    return sequencer.getTrack (juce::jmax (0, (int) manager.getActiveTrack() - 1)).getState();
}

// Runs the edit for each selected track between one start and one end, so that an edit under ALL
// is undone as a whole. The tracks are visited in ascending order.
void OVSequencerPanel::forSelectedTracks (const std::function<void (OVTrack&)>& edit)
{
    actionSteps.startAction();

    for (int t = 0; t < OVSequencer::numTracks; ++t)
        if (isSelected (t))
            edit (sequencer.getTrack (t));

    actionSteps.endAction();
}

// Copies a track's state into the header. The button and the combo box are set without
// notification, because their handlers would otherwise write this one track's values to the
// selected tracks.
void OVSequencerPanel::showTrackValues (const OVTrackState& state)
{
    pitchStepper->value = state.pitch;
    pitchStepper->repaint();
    trimButton->setToggleState (state.trim, juce::dontSendNotification);
    speedSwitch->setSelectedOption (state.factor, false);
    slicerComboBox->setSelectedId (state.slicerMode + 1, juce::dontSendNotification);
}

void OVSequencerPanel::updateGeometry()
{
    const auto& scale = manager.getScaleState();
    // The row height is passed through unchanged: resized() owns it, and the scale and the width
    // supply the rest.
    geometry.update (scale, geometry.rowHeight, sequenceArea.getWidth());
}

// The range grows with the zoom while the thumb keeps its 384 units. At a zoom factor of 2 the
// limits are 0 to 768 and the thumb covers half the bar. Both calls are silent, so they do not
// come back through scrollBarMoved().
void OVSequencerPanel::updateScrollBar()
{
    const auto& scale = manager.getScaleState();
    scrollBar->setRangeLimits (0.0, (double) visibleUnits * (double) OVViewGeometry::zoomFactor (scale.zoom), juce::dontSendNotification);
    scrollBar->setCurrentRange ((double) scale.startBar, (double) visibleUnits, juce::dontSendNotification);
}

juce::Rectangle<int> OVSequencerPanel::rowBounds (int track) const noexcept
{
    return trackViews[(size_t) track]->getBounds();
}

// Maps a point in panel coordinates to a row, or to noTrack outside the middle column. With the
// rows starting at y = 81 and 81 px high, y = 250 gives (250 - 81) / 81, which is row 2.
uint8_t OVSequencerPanel::rowAt (int x, int y) const noexcept
{
    if (! sequenceArea.contains (x, y) || geometry.rowHeight <= 0)
        return noTrack;

    const auto row = (y - sequenceArea.getY()) / geometry.rowHeight;
    return row < OVSequencer::numTracks ? (uint8_t) row : noTrack;
}

// Places a header one row high, the six rows and a strip below them. At 1000 x 600 the row height
// is 81, so the rows run from y = 81 to 567 and the strip keeps 33 px; the side margins are 74 and
// the middle column is 852 wide.
void OVSequencerPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    geometry.rowHeight = percent (H, 13.5f);
    const auto hh = juce::jmin (geometry.rowHeight, H);
    const auto rowsHeight = juce::jmin (OVSequencer::numTracks * geometry.rowHeight, H - hh);
    const auto m = percent (W, 7.4f);

    sequenceArea = { m, hh, juce::jmax (0, W - 2 * m), rowsHeight };
    // Needs the new rowHeight and sequenceArea, and must come before the views are laid out, since
    // they read this geometry.
    updateGeometry();

    sequenceView->setBounds (sequenceArea);

    if (playheadView != nullptr)
        playheadView->setBounds (sequenceArea.withTrimmedBottom (1));

    for (size_t t = 0; t < trackViews.size(); ++t)
    {
        const auto y = (int) t * geometry.rowHeight + hh;
        trackViews[t]->setBounds (0, y, W, geometry.rowHeight);
        // One pixel shorter than the row, which leaves the separator line that the sequence view
        // draws at the row's bottom uncovered.
        const juce::Rectangle<int> column (m, y, sequenceArea.getWidth(), juce::jmax (0, geometry.rowHeight - 1));

        for (auto& view : unitViews[t])
            if (view != nullptr)
                view->setBounds (column);

        if (waveformViews[t] != nullptr)
            waveformViews[t]->setBounds (column);
    }

    // Takes its width from the first row's track toggle, so it follows the loop that gives the
    // rows their bounds.
    allToggle->setBounds (0, 0, juce::jmin (W - m, trackViews[0]->trackToggle->getWidth()), hh);
    layOutHeader (W, H, hh);

    const auto bottomY = hh + rowsHeight;
    const auto bottomHeight = juce::jmax (0, H - bottomY);
    scrollBar->setBounds ((W - sequenceArea.getWidth()) / 2, bottomY, sequenceArea.getWidth(), bottomHeight);
    const auto zoomWidth = juce::jmin (geometry.rowHeight / 2, m);
    zoomOutButton->setBounds (m - zoomWidth, bottomY, zoomWidth, bottomHeight);
    zoomInButton->setBounds (W - m, bottomY, zoomWidth, bottomHeight);
}

// Cuts the header row from both ends; the offset arrows get what is left. The range bar is at the
// bottom of the header and the controls share the height above it. At 1000 x 600 the range bar
// takes 33 px including its separator, and the controls are 39 px high below a top gap of 9.
void OVSequencerPanel::layOutHeader (int W, int H, int hh)
{
    const auto m = percent (W, 7.4f);
    const auto contentWidth = juce::jmax (0, W - 2 * m);
    const auto rb = juce::jmin (percent (H, 5.5f), hh);
    rangeBar->setBounds (m, hh - rb, contentWidth, juce::jmax (0, rb - 1));

    const auto ct = percent (H, 1.6f);
    const auto ch = juce::jmax (0, hh - rb - ct);
    // The slicer slot takes 9.8% of the width, which equals the difference between the two insets
    // on both sides together (2 * 4.9%). The other controls therefore keep their widths when the
    // slicer comes or goes, and just move.
    const auto inset = percent (W, slicerComboBox->isVisible() ? 3.0f : 7.9f);
    const auto onePercent = W / 100;
    juce::Rectangle<int> row (m + inset, ct, juce::jmax (0, contentWidth - 2 * inset), ch);

    const auto sampleArea = row.removeFromLeft (juce::jmin (percent (W, 20.2f), row.getWidth()));

    for (auto& button : sampleButtons)
        button->setBounds (sampleArea);

    const auto pitchSlot = row.removeFromLeft (juce::jmin (percent (W, 10.4f), row.getWidth()));
    pitchStepper->setBounds (pitchSlot.reduced (juce::jmin (onePercent, pitchSlot.getWidth() / 2), 0));

    // The magnet is square, with the row's height as its side unless the remaining width is
    // smaller.
    const auto side = juce::jmin (ch, row.getWidth());
    magnetButton->setBounds (row.removeFromRight (side).withHeight (side));

    if (slicerComboBox->isVisible())
    {
        const auto slot = row.removeFromRight (juce::jmin (percent (W, 9.8f), row.getWidth()));
        slicerComboBox->setBounds (slot.withTrimmedRight (juce::jmin (onePercent, slot.getWidth())));
    }

    const auto speedSlot = row.removeFromRight (juce::jmin (percent (W, 21.0f), row.getWidth()));
    speedSwitch->setBounds (speedSlot.reduced (juce::jmin (onePercent, speedSlot.getWidth() / 2), 0));

    const auto trimSlot = row.removeFromRight (juce::jmin (percent (W, 7.4f), row.getWidth()));
    const auto trimBounds = trimSlot.withTrimmedLeft (juce::jmin (onePercent, trimSlot.getWidth()));
    trimButton->setBounds (trimBounds);
    lockButton->setBounds (trimBounds.withX ((int) ((float) W * 0.858f)));

    // At 1000 x 600 the remaining row is 65 wide, so each arrow gets 26 and the 13 px between them
    // take the OFFSET drag.
    const auto arrowWidth = juce::jmin (row.getWidth() * 40 / 100, row.getWidth());
    offsetLeftButton->setBounds (row.withWidth (arrowWidth));
    offsetRightButton->setBounds (row.withTrimmedLeft (row.getWidth() - arrowWidth));
}

void OVSequencerPanel::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto hh = sequenceArea.getY();

    g.setColour (OVColours::editorBackground);
    const auto s = juce::jmin (W / 100, H);
    // Lies behind the rounded bottom corners of the panel, which are cut out of the fill that
    // follows. The strip is 1% of the width and the corner radius 0.4%, so it covers them.
    g.fillRect (0, H - s, W, s);

    // The playhead and the meters repaint inside the rows many times a second: the background
    // builds no edge table there, and the labels above are laid out only when reached.
    g.setColour (OVColours::panel);
    // Starting the fill above the top edge pushes the upper rounded corners out of view, so the
    // panel's top stays square.
    const auto lift = (float) W / 100.0f;
    fillRoundedRectangleByParts (g, { 0.0f, -lift, (float) W, (float) H + lift }, (float) W * 0.4f / 100.0f);

    g.setColour (OVColours::editorBackground);
    g.fillRect (0, hh - 1, W, 1);

    const auto arrows = offsetLeftButton->getBounds();
    // A lambda, so that the font is fetched just when one of the labels falls inside the clip.
    const auto font = [&arrows]
    { return OVFonts::getExtraBold ((float) arrows.getHeight() * 32.0f / 100.0f, 0.1f); };

    if (slicerComboBox->isVisible())
    {
        const auto combo = slicerComboBox->getBounds();
        const auto x = speedSwitch->getRight() + W / 100;
        // The combo box has a transparent background and an inset text, so the well and the SLICE
        // label drawn here show through its left part.
        const juce::Rectangle<int> slot (x, combo.getY(), juce::jmax (0, combo.getRight() - x), combo.getHeight());

        if (g.clipRegionIntersects (slot))
        {
            const auto shrink = (float) slot.getHeight() * 1.5f / 100.0f;
            g.setColour (OVColours::well);
            g.fillRoundedRectangle (slot.toFloat().reduced (shrink), (float) slot.getHeight() * 16.0f / 100.0f);
            g.setColour (OVColours::idleText);
            g.setFont (font());
            g.drawFittedText ("SLICE", slot.withWidth (slot.getWidth() * 55 / 100), juce::Justification::centred, 1);
        }
    }

    // One well runs behind both arrows and the drag zone between them; the arrows have no
    // background of their own.
    const juce::Rectangle<int> zone (arrows.getX(), arrows.getY(), juce::jmax (0, offsetRightButton->getRight() - arrows.getX()), arrows.getHeight());

    if (g.clipRegionIntersects (zone))
    {
        g.setColour (OVColours::well);
        g.fillRoundedRectangle (zone.toFloat(), (float) zone.getHeight() * 16.0f / 100.0f);
        g.setColour (OVColours::idleText);
        g.setFont (font());
        g.drawFittedText ("OFFSET", zone, juce::Justification::centred, 1);
    }
}

// Marks where dragged files would land, above all the children. Rows take precedence over the
// sample button, as they do in filesDropped().
void OVSequencerPanel::paintOverChildren (juce::Graphics& g)
{
    if (draggedFiles.isEmpty())
        return;

    if (dragTrack < OVSequencer::numTracks)
    {
        const auto m = percent (getWidth(), 7.4f);

        // One row per file, at most six, wrapping past the last: three files over row 4 mark rows
        // 4, 5 and 0.
        for (int k = 0; k < juce::jmin (draggedFiles.size(), OVSequencer::numTracks); ++k)
        {
            const auto r = (dragTrack + k) % OVSequencer::numTracks;
            const auto fill = rowBounds (r).withTrimmedLeft (m).withTrimmedRight (m).withTrimmedBottom (1);
            g.setColour (OVTrackColours::of (r + 1).withAlpha (OVColours::dropHighlightAlpha));
            g.fillRect (fill);

            const auto& path = draggedFiles[k];
            // Accepts both kinds of separator. If a path has neither, both searches give -1 and
            // the whole string is shown.
            const auto name = path.substring (juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1);
            g.setColour (OVColours::activeText);
            g.setFont (OVFonts::getExtraBold ((float) fill.getHeight() * 17.0f / 100.0f, 0.1f));
            g.drawFittedText (name, fill, juce::Justification::centred, 1);
        }
    }
    else if (overSampleButton && draggedFiles.size() == 1)
    {
        // The first button's bounds serve for whichever sample button is visible, since
        // layOutHeader() gives them all the same area.
        const auto area = sampleButtons[0]->getBounds().toFloat();
        const auto active = manager.getActiveTrack();
        g.setColour (OVTrackColours::of (juce::jlimit (1, OVSequencer::numTracks, (int) active)).withAlpha (OVColours::dropHighlightAlpha));
        g.fillRoundedRectangle (area, area.getHeight() * 16.0f / 100.0f);
    }
}

void OVSequencerPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto arrows = offsetLeftButton->getBounds();

    // The gap between the arrows belongs to the panel itself, so presses there arrive here; other
    // empty parts of the header must not start an offset drag.
    if (e.x > arrows.getRight() && e.x < offsetRightButton->getX() && e.y >= arrows.getY() && e.y < arrows.getBottom())
    {
        offsetDragging = true;
        offsetDragSteps = 0;
    }
}

void OVSequencerPanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto arrowWidth = offsetLeftButton->getWidth();

    if (! offsetDragging || arrowWidth <= 0)
        return;

    // Two and a half steps per arrow width, counted from the press point and cut towards zero.
    // With arrows 40 px wide, a drag of 80 px gives 5 steps.
    const auto n = (int) ((float) e.getDistanceFromDragStartX() / (float) arrowWidth * 250.0f / 100.0f);

    if (n == offsetDragSteps)
        return;

    actionSteps.startAction();

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        if (isSelected (t))
        {
            auto& track = sequencer.getTrack (t);
            // Applies just the difference to the last step count. From offset 10, reaching step 2
            // sets 8, and reaching step 5 then sets 8 - 5 + 2 = 5, the same as one move of 5.
            track.getPositionUnit().setOffset ((short) (track.getState().offset - n + offsetDragSteps));
        }
    }

    offsetDragSteps = n;
}

void OVSequencerPanel::mouseUp (const juce::MouseEvent&)
{
    if (! offsetDragging)
        return;

    actionSteps.endAction();
    offsetDragging = false;
}

// Carries a row button's action over to the rows the pointer visits. The drag events belong to the
// button that was pressed, so the position is converted to the first row's coordinates to find the
// target. Lock, mute and solo copy the source track's current state, and erase clears the target.
void OVSequencerPanel::applyDragToTrack (const juce::MouseEvent& e)
{
    if (geometry.rowHeight <= 0)
        return;

    const auto id = e.eventComponent != nullptr ? e.eventComponent->getComponentID() : juce::String();

    // Guards the access to the second character below, which names the action.
    if (id.length() < 3)
        return;

    const auto source = id.getTrailingIntValue();
    const auto y = e.getEventRelativeTo (trackViews[0].get()).position.y;
    // Rounding down matters above the rows: at y = -10 a plain cast would give row 0, while floor
    // gives -1, which is rejected below.
    const auto target = (int) std::floor (y / (float) geometry.rowHeight);

    if (source < 0 || source >= OVSequencer::numTracks)
        return;

    // Back on the source row the remembered target is dropped, so that entering the same neighbour
    // again applies the action once more.
    if (target == source)
    {
        dragTrack = noTrack;
        return;
    }

    // Mouse moves within one row would repeat the action; dragTrack holds the row served last.
    if (target == dragTrack || target < 0 || target >= OVSequencer::numTracks)
        return;

    dragTrack = (uint8_t) target;

    switch (id[1])
    {
        case 'e':
            sequencer.clearTrack ((unsigned char) target);
            break;
        case 'l':
            manager.dice.getTrack (target).setLocked (manager.dice.getTrack (source).isLocked());
            break;
        case 'm':
            sequencer.getTrack (target).setMute (sequencer.getTrack (source).getState().mute);
            break;
        case 's':
            sequencer.getTrack (target).setSolo (sequencer.getTrack (source).getState().solo);
            break;
        default:
            break;
    }
}

// Decides by the first entry alone, as the drag may carry many files: a folder is taken when it
// comes by itself, a file when its name passes the filter. The contents are examined at the drop,
// in readableFiles().
bool OVSequencerPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return false;

    const juce::File first (files[0]);

    if (first.isDirectory())
        return files.size() == 1;

    return OVFileNameFilter::isLoadableFile (files[0], manager.sampleManager.getAudioWildcard());
}

void OVSequencerPanel::fileDragEnter (const juce::StringArray& files, int, int)
{
    draggedFiles = files;
}

void OVSequencerPanel::fileDragMove (const juce::StringArray& files, int x, int y)
{
    draggedFiles = files;
    const auto row = rowAt (x, y);
    // The sample button stands for one track, so it is a target for a single file and not while
    // ALL is active.
    const auto overButton = manager.getActiveTrack() != 0 && files.size() == 1 && sampleButtons[0]->getBounds().contains (x, y);

    // Move events come far more often than the row changes, so the repaint is tied to a change of
    // target, here and for the button below.
    if (row != dragTrack)
    {
        dragTrack = row;
        repaint (sequenceArea);
    }

    if (overButton != overSampleButton)
    {
        overSampleButton = overButton;
        repaint (sampleButtons[0]->getBounds());
    }
}

void OVSequencerPanel::fileDragExit (const juce::StringArray&)
{
    draggedFiles.clear();
    dragTrack = noTrack;
    overSampleButton = false;
    repaint();
}

// Opens each file with the basic audio formats and keeps the paths that yield at least one sample.
// The result has as many entries as the input: a good, a broken and a good file give path, empty,
// path. Each rejected file also raises its own popup.
juce::StringArray OVSequencerPanel::readableFiles (const juce::StringArray& files) const
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::StringArray readable;

    for (const auto& path : files)
    {
        std::unique_ptr<juce::AudioFormatReader> reader;

        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
            reader.reset (formats.createReaderFor (juce::File (path)));

        if (reader != nullptr && reader->lengthInSamples > 0)
        {
            readable.add (path);
            continue;
        }

        // An empty entry keeps the places of the files after it.
        readable.add ({});
        manager.popupController->addPopupMessage (OVPopupType::missingSamples, path, nullptr);
    }

    return readable;
}

// Picks the target track from the state that fileDragMove() left behind, then loads either a
// folder or a list of files. The row under the pointer wins; otherwise a single file over the
// sample button goes to the active track, whose number is one above its index.
void OVSequencerPanel::filesDropped (const juce::StringArray& files, int, int)
{
    const auto active = manager.getActiveTrack();
    auto target = noTrack;

    if (dragTrack < OVSequencer::numTracks)
        target = dragTrack;
    else if (files.size() == 1 && overSampleButton && active != 0)
        target = (uint8_t) (active - 1);

    if (! files.isEmpty() && target < OVSequencer::numTracks && juce::File::isAbsolutePath (files[0]))
    {
        const juce::File first (files[0]);

        if (first.isDirectory())
        {
            // A folder must come alone and contain at least one file that matches the audio
            // wildcard; otherwise the popup appears and no action is opened.
            if (files.size() == 1 && first.getNumberOfChildFiles (juce::File::findFiles, manager.sampleManager.getAudioWildcard()) > 0)
            {
                actionSteps.startAction();
                manager.sampleManager.loadRandomSampleFromFolder (first, target);
                actionSteps.endAction();
            }
            else
            {
                manager.popupController->addPopupMessage (OVPopupType::missingSamples, first.getFullPathName(), nullptr);
            }
        }
        else
        {
            const auto readable = readableFiles (files);

            // When no file can be read, no action is started, so the drop adds no empty undo step.
            if (std::any_of (readable.begin(), readable.end(), [] (const juce::String& path)
                             { return path.isNotEmpty(); }))
            {
                actionSteps.startAction();
                manager.sampleManager.loadSamples (readable, target);
                actionSteps.endAction();
            }
        }
    }

    // Reached on each path through the method, so the highlight disappears after a rejected drop
    // too.
    dragTrack = noTrack;
    overSampleButton = false;
    draggedFiles.clear();
    repaint();
}

// Lists the parameter ids with the areas that stand for them, in panel coordinates.
// getControlForParameter() decodes the same ids for the buttons, so both must change together.
// Areas follow the current layout, and the slicer is listed just while it is visible.
std::vector<OVMappingTarget> OVSequencerPanel::getMappingTargets() const
{
    std::vector<OVMappingTarget> targets;
    const auto add = [&targets] (int id, juce::Rectangle<int> area)
    { targets.push_back ({ (uint16_t) id, area }); };

    add (10, magnetButton->getBounds());

    const auto toggle = allToggle->getBounds();
    // Extends the area of the ALL toggle down to the end of the rows, so this one target takes in
    // the whole column below it.
    add (500, toggle.withBottom (juce::jmax (toggle.getY(), sequenceArea.getBottom())));

    auto sample = sampleButtons[0]->getBounds();
    // Each part is 1.2 times the height, as far as the width allows. A button of 200 x 40 has
    // parts of 48: dice and previous at the left, next at the right end. Every call shrinks the
    // rectangle that the following one cuts from, so their order matters.
    const auto part = juce::jmin ((int) (1.2f * (float) sample.getHeight()), sample.getWidth());
    add (510, sample.removeFromLeft (part));
    add (511, sample.removeFromLeft (juce::jmin (part, sample.getWidth())));
    add (512, sample.removeFromRight (juce::jmin (part, sample.getWidth())));

    add (520, pitchStepper->getBounds());
    add (530, offsetLeftButton->getBounds());
    add (531, offsetRightButton->getBounds());
    add (540, trimButton->getBounds());
    add (550, speedSwitch->getBounds());

    if (slicerComboBox->isVisible())
        add (560, slicerComboBox->getBounds());

    auto range = rangeBar->getBounds();
    // The two targets cover 8% of the range bar at its left and right ends.
    const auto handle = juce::jmin (range.getWidth() * 8 / 100, range.getWidth());
    add (11, range.withWidth (handle));
    add (12, range.withTrimmedLeft (range.getWidth() - handle));

    for (size_t t = 0; t < trackViews.size(); ++t)
    {
        const auto& row = *trackViews[t];
        // Ten ids per track, with the last digit choosing the button: the erase button of track
        // index 2 is 1000 + 20 + 4 = 1024. Button bounds are relative to their row, hence the
        // added row position.
        const auto base = 1000 + 10 * (int) t;
        add (base, row.soloButton->getBounds() + row.getPosition());
        add (base + 1, row.muteButton->getBounds() + row.getPosition());
        add (base + 3, row.lockButton->getBounds() + row.getPosition());
        add (base + 4, row.eraseButton->getBounds() + row.getPosition());
    }

    return targets;
}

// Returns the button behind an id, or null for ids that it does not map, such as 520 or 550. A
// caller has to check for null.
juce::Button* OVSequencerPanel::getControlForParameter (uint16_t parameterId) const
{
    switch (parameterId)
    {
        case 10:
            return magnetButton.get();
        case 530:
            return offsetLeftButton.get();
        case 531:
            return offsetRightButton.get();
        case 540:
            return trimButton.get();
        case 510:
        case 511:
        case 512:
        {
            // The button of the active track is the one shown, and the one its targets frame.
            const auto& sample = *sampleButtons[juce::jmin ((size_t) manager.getActiveTrack(), sampleButtons.size() - 1)];
            return parameterId == 510 ? sample.getDiceButton() : parameterId == 511 ? sample.getPreviousButton()
                                                                                    : sample.getNextButton();
        }
        default:
            break;
    }

    // Rejecting ids outside the six blocks of ten keeps the index into trackViews valid: 1059 is
    // the last one let through, and it belongs to track index 5.
    if (parameterId < 1000 || parameterId >= 1000 + 10 * OVSequencer::numTracks)
        return nullptr;

    const auto& row = *trackViews[(size_t) ((parameterId - 1000) / 10)];

    switch ((parameterId - 1000) % 10)
    {
        case 0:
            return row.soloButton.get();
        case 1:
            return row.muteButton.get();
        case 3:
            return row.lockButton.get();
        case 4:
            return row.eraseButton.get();
        default:
            return nullptr;
    }
}

// The toggle is set silently, since its click handler is what selects ALL. The sample buttons
// count like the active track, with 0 for ALL, while the sequencer's tracks start at 0, hence the
// subtraction.
void OVSequencerPanel::activeTrackChanged (unsigned char track)
{
    allToggle->setToggleState (track == 0, juce::dontSendNotification);

    for (size_t i = 0; i < sampleButtons.size(); ++i)
        sampleButtons[i]->setVisible (i == track);

    if (track > 0)
        showTrackValues (sequencer.getTrack (track - 1).getState());
}

void OVSequencerPanel::activeUnitChanged (OVUnitType unit)
{
    // Guards against hiding and showing the same view again.
    if (unit == activeUnit)
        return;

    const auto old = activeUnit;
    activeUnit = unit;

    // The slicer is hidden just in the Sequencer unit, so switching between two other units leaves
    // the header as it is and needs no new layout.
    if (old == OVUnitType::Sequencer || unit == OVUnitType::Sequencer)
    {
        slicerComboBox->setVisible (unit != OVUnitType::Sequencer);
        resized();
        repaint();
    }

    for (size_t t = 0; t < trackViews.size(); ++t)
    {
        if (old != OVUnitType::Sequencer && unitViews[t][(size_t) old] != nullptr)
            unitViews[t][(size_t) old]->setVisible (false);

        if (unit != OVUnitType::Sequencer && unitViews[t][(size_t) unit] != nullptr)
        {
            // Hidden views miss zoom and scroll changes, because scaleChanged() updates the active
            // unit's views alone. The view therefore catches up with the current scale before it
            // appears.
            unitViews[t][(size_t) unit]->resized();
            unitViews[t][(size_t) unit]->setVisible (true);
        }

        if (waveformViews[t] != nullptr)
            waveformViews[t]->repaint();
    }
}

// The shared geometry is refreshed before the views that depend on it. Unit views get resized()
// even though their bounds stay the same, so that they can rework their contents for the new
// scale.
void OVSequencerPanel::scaleChanged()
{
    rangeBar->repaint();
    updateGeometry();

    if (activeUnit == OVUnitType::Sequencer)
        sequenceView->repaint();
    else
        for (auto& views : unitViews)
            if (auto& view = views[(size_t) activeUnit]; view != nullptr)
                view->resized();

    for (auto& view : waveformViews)
        if (view != nullptr)
            view->repaint();

    if (playheadView != nullptr)
    {
        playheadView->resized();
        playheadView->repaint();
    }

    updateScrollBar();
    const auto zoom = manager.getScaleState().zoom;
    zoomInButton->setEnabled (zoom < maxZoom);
    zoomOutButton->setEnabled (zoom > 0);
}

void OVSequencerPanel::snapRangeToGridChanged (bool on)
{
    magnetButton->setToggleState (on, juce::dontSendNotification);
}

// The panel listens to all six tracks, so changes of tracks that are not selected are filtered
// out. Under ALL each track passes, and the box shows the mode reported last.
void OVSequencerPanel::slicerModeChanged (unsigned char track, OVSlicerMode mode)
{
    if (isSelected (track))
        slicerComboBox->setSelectedId ((int) mode + 1, juce::dontSendNotification);
}

void OVSequencerPanel::factorChanged (unsigned char track, OVTrackFactor factor)
{
    // While the panel's LOCK toggle is on, the switch does not follow a track's factor changes.
    if (! lockButton->getToggleState() && isSelected (track))
        speedSwitch->setSelectedOption ((unsigned char) factor, false);
}

void OVSequencerPanel::trimChanged (unsigned char track, bool trim)
{
    if (isSelected (track))
        trimButton->setToggleState (trim, juce::dontSendNotification);
}

void OVSequencerPanel::pitchChanged (unsigned char track, signed char semitones)
{
    if (! isSelected (track))
        return;

    // The value is written straight to the field, so the stepper has to be told to repaint.
    pitchStepper->value = semitones;
    pitchStepper->repaint();
}

void OVSequencerPanel::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // The clamp comes before the cast, because a negative start would wrap to a large unsigned
    // value.
    manager.setScaleStartBar ((unsigned short) juce::jmax (0, (int) newRangeStart), true);
}

OVSequencerPanel::TimelineScrollBar::TimelineScrollBar()
    : juce::ScrollBar (false)
{
}

void OVSequencerPanel::TimelineScrollBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Bypasses ScrollBar's own wheel handling: the Component default passes the event on to the
    // parent, so the wheel over the bar acts as it does over the panel.
    juce::Component::mouseWheelMove (e, wheel);
}

void OVSequencerPanel::TimelineScrollBar::scrollByWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The explicit way to ScrollBar's wheel scrolling, for callers that want the bar to move,
    // since the override above skips it.
    juce::ScrollBar::mouseWheelMove (e, wheel);
}

void OVSequencerPanel::ScrollBarLAF::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int, int, int width, int height, bool, int thumbStart, int thumbSize, bool, bool down)
{
    const auto H = (float) height;
    // Half the thickness of the line, which makes its ends round. For a height of 50 the line is 6
    // thick, starts at y = 22 and has a radius of 3.
    const auto corner = 0.12f * H / 2.0f;
    g.setColour (OVColours::editorBackground);
    g.fillRoundedRectangle (0.0f, 0.44f * H, (float) width, 0.12f * H, corner);

    // Besides the flag it is passed, the bar itself must report a pressed mouse button before the
    // thumb takes the contrasting colour.
    const auto thumbDown = down && bar.isMouseButtonDown();
    g.setColour (thumbDown ? OVColours::accent.contrasting (0.2f) : OVColours::accent);
    g.fillRoundedRectangle ((float) thumbStart, 0.44f * H, (float) juce::jmax (0, thumbSize), 0.12f * H, corner);
}
