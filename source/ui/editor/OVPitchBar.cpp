/*
 * Lays out the pitch controls around the unit bar: a mode switch, a button that fits slices to the
 * scale, and a scale list. Edits go out to the selected tracks, with each edit wrapped in one
 * action, while the controls display only shownTrack. Changes in the model come back through the
 * track listener and a scale callback on each pitch unit. The scale box is updated without
 * notification, so showing a value does not write it to the selected tracks.
 */
#include "OVPitchBar.h"

#include "OVConstants.h"
#include "OVIcons.h"
#include "OVPercent.h"
#include "OVSelectedTracks.h"

// Spreads the scales over 4 to 6 columns and moves the target area three box widths to the left:
// for a box 100 wide at x = 900, the menu is placed as if the box were at 600.
juce::PopupMenu::Options OVPitchBar::OVScaleComboLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    const auto screen = box.getScreenBounds();
    return juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label)
        .withMinimumNumColumns (4)
        .withMaximumNumColumns (6)
        .withTargetScreenArea (screen.translated (-3 * screen.getWidth(), 0));
}

OVPitchBar::OVPitchBar (OVManager& m, OVActionSteps& actions)
    : OVUnitBar (m, actions, OVUnitType::Pitch)
    , pitchModeSwitch (std::make_unique<OVSwitch> (juce::StringArray { "SHIFT", "S + F", "FORMANT" }, std::vector<std::pair<juce::Drawable*, juce::Drawable*>>()))
    , fitButton (std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack))
    , scaleBox (std::make_unique<juce::ComboBox>())
{
    pitchModeSwitch->speed = 100;
    pitchModeSwitch->onChange = [this] (unsigned char option)
    {
        manager.actionManager.startAction();
        OVSelectedTracks::forEach (manager, [this, option] (int t)
                                   { manager.sequencer.getTrack (t).setPitchMode ((OVPitchMode) option); });
        manager.actionManager.endAction();
    };
    addAndMakeVisible (*pitchModeSwitch);

    fitButton->setImages (getIcon ("pitch_scale_off"), nullptr, getIcon ("pitch_scale_on"));
    fitButton->imagePadding = 25;
    fitButton->onClick = [this]
    { fitToScale(); };
    addAndMakeVisible (*fitButton);

    scaleLookAndFeel.textInset = 10;
    scaleBox->setLookAndFeel (&scaleLookAndFeel);

    // A combo box reserves id 0 for no selection, so such an entry could not be chosen.
    for (const auto& scale : OVConstants::scales)
        if (scale.name.isNotEmpty() && scale.id != 0)
            scaleBox->addItem (scale.name, scale.id);

    scaleBox->onChange = [this]
    { applyScale(); };
    addAndMakeVisible (*scaleBox);
    // Comes after the list is filled, since an id can only be selected once its item exists.
    showShownTrack();

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        auto& track = manager.sequencer.getTrack (t);
        // Each callback remembers its own track and is ignored unless that track is shown. The
        // safe pointer covers a call that arrives after the bar is gone.
        track.getPitchUnit().scaleCallback = [safe = juce::Component::SafePointer<OVPitchBar> (this), t] (uint16_t scale)
        {
            if (safe != nullptr && safe->shownTrack == t)
                safe->scaleBox->setSelectedId (scale, juce::dontSendNotification);
        };
        track.addListener (this);
    }
}

OVPitchBar::~OVPitchBar()
{
    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        auto& track = manager.sequencer.getTrack (t);
        track.removeListener (this);
        track.getPitchUnit().scaleCallback = nullptr;
    }

    // The box must let go of the look and feel before either of them is destroyed.
    scaleBox->setLookAndFeel (nullptr);
}

void OVPitchBar::applyScale()
{
    const auto id = scaleBox->getSelectedId();

    // The id is 0 when nothing is selected; then no empty action is started.
    if (id <= 0)
        return;

    manager.actionManager.startAction();
    OVSelectedTracks::forEach (manager, [this, id] (int t)
                               { manager.sequencer.getTrack (t).getPitchUnit().setPitchScale ((uint16_t) id, true); });
    manager.actionManager.endAction();
}

// Takes nothing from the scale box: each selected track's pitch unit does its own fitting, all
// within one action.
void OVPitchBar::fitToScale()
{
    manager.actionManager.startAction();
    OVSelectedTracks::forEach (manager, [this] (int t)
                               { manager.sequencer.getTrack (t).getPitchUnit().fitSlicesToScale(); });
    manager.actionManager.endAction();
}

void OVPitchBar::showShownTrack()
{
    const auto& state = manager.sequencer.getTrack (shownTrack).getState();
    pitchModeSwitch->setSelectedOption (state.pitchMode, false);
    scaleBox->setSelectedId (state.scale, juce::dontSendNotification);
}

// The base class goes first, because showShownTrack reads shownTrack, which is not set here.
void OVPitchBar::activeTrackChanged (unsigned char track)
{
    OVUnitBar::activeTrackChanged (track);
    showShownTrack();
}

// Changes on other tracks need no update now; their mode is read when they become the shown track.
void OVPitchBar::pitchModeChanged (unsigned char track, OVPitchMode mode)
{
    if (track == shownTrack)
        pitchModeSwitch->setSelectedOption ((unsigned char) mode, false);
}

// The row is cut from the outside in, so the order of the calls sets the layout. At a width of
// 1000 the row runs from 70 to 930: the switch takes 180 on the left, the scale box 140 on the
// right and the fit button the 40 beside it. Of the 500 left, the unit area gets at most 450,
// centred.
void OVPitchBar::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto y = percentOf (H, 16.1f);
    const auto m = percentOf (W, 7.0f);
    juce::Rectangle<int> row (m, y, juce::jmax (0, W - 2 * m), juce::jmax (0, H - 2 * y));

    pitchModeSwitch->setBounds (row.removeFromLeft (percentOf (W, 18.0f)));
    scaleBox->setBounds (row.removeFromRight (percentOf (W, 14.0f)));
    fitButton->setBounds (row.removeFromRight (percentOf (W, 4.0f)));

    const auto width = juce::jmin (row.getWidth(), percentOf (W, 45.0f));
    placeInArea (row.withSizeKeepingCentre (width, row.getHeight()));
}

void OVPitchBar::paint (juce::Graphics& g)
{
    OVUnitBar::paint (g);

    const auto f = fitButton->getBounds().toFloat();
    g.setColour (OVColours::panel);
    // The plate runs 3 percent of the bar's width past the button, under the edge of the scale
    // box, so the two look joined. Child components are painted afterwards and cover it.
    g.fillRoundedRectangle (f.withWidth (f.getWidth() + (float) getWidth() * 3.0f / 100.0f), f.getHeight() * 16.0f / 100.0f);
}
