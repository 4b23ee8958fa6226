/*
 * Puts a slice-amount stepper in front of the unit bar's own controls and keeps it in step with
 * the dice. An edit goes through OVSelectedTracks::editDice to the dice tracks, and
 * sliceAmountChanged brings the stored amount back for the track shown. The stepper's range comes
 * from the shown track, or from the dice as a whole while the active track is 0.
 */
#include "OVDensityBar.h"

#include "OVFonts.h"
#include "OVSelectedTracks.h"

OVDensityBar::OVDensityBar (OVManager& m, OVActionSteps& actions)
    : OVUnitBar (m, actions, OVUnitType::Density)
    , sliceStepper (std::make_unique<OVStepper> (actions, m.dice.getTrack (shownTrack).getLimits (OVUnitType::Rearrange), true, true, true, true, 2, "0123456789"))
{
    // Square left corners let the stepper join the SLICE label panel that paint() draws to its
    // left.
    sliceStepper->roundTopLeft = sliceStepper->roundBottomLeft = false;

    if (manager.getActiveTrack() == 0)
        sliceStepper->setRange (manager.dice.getLimits());

    sliceStepper->value = manager.dice.getTrack (shownTrack).getState().sliceAmount;
    sliceStepper->onValueChange = [this] (int v)
    { setSliceAmount (v); };
    addAndMakeVisible (*sliceStepper);
    manager.dice.addListener (this);
}

OVDensityBar::~OVDensityBar()
{
    // Runs before the members are destroyed, so no dice callback can reach a deleted stepper.
    manager.dice.removeListener (this);
}

// The clamp comes before the cast, so 256 arrives as 255 instead of wrapping to 0.
void OVDensityBar::setSliceAmount (int amount)
{
    manager.actionManager.startAction();
    // The dice track ignores an amount outside its Re-arrange limits.
    OVSelectedTracks::editDice (manager, [amount] (OVDiceTrack& d)
                                { d.setSliceAmount ((unsigned char) juce::jlimit (0, 255, amount)); });
    manager.actionManager.endAction();
}

void OVDensityBar::activeTrackChanged (unsigned char track)
{
    if (track == 0)
    {
        sliceStepper->setRange (manager.dice.getLimits());
        return;
    }

    OVUnitBar::activeTrackChanged (track);
    const auto& d = manager.dice.getTrack (shownTrack);
    sliceStepper->setRange (d.getLimits (OVUnitType::Rearrange));
    sliceStepper->value = d.getState().sliceAmount;
    sliceStepper->repaint();
}

// A track's own range stays in place while that track is active.
void OVDensityBar::limitsChanged()
{
    if (manager.getActiveTrack() == 0)
        sliceStepper->setRange (manager.dice.getLimits());
}

// The track here counts from 0, like shownTrack, whereas the active track uses 0 as a special
// case.
void OVDensityBar::sliceAmountChanged (unsigned char track, unsigned char amount)
{
    if (track != shownTrack)
        return;

    sliceStepper->value = amount;
    sliceStepper->repaint();
}

void OVDensityBar::resized()
{
    const auto W = (float) getWidth();
    const auto H = getHeight();
    const auto y = (int) ((float) H * 16.1f / 100.0f);
    const auto h = juce::jmax (0, H - 2 * y);
    sliceStepper->setBounds ((int) (W * 27.0f / 100.0f), y, (int) (W * 7.24f / 100.0f), h);
    placeInArea ({ (int) (W * 37.0f / 100.0f), y, (int) (W * 45.0f / 100.0f), h });
}

void OVDensityBar::paint (juce::Graphics& g)
{
    OVUnitBar::paint (g);

    // The panel starts 6% of the width before the stepper: at width 1000 it begins at 210 and the
    // stepper at 270.
    const auto s = sliceStepper->getBounds();
    const auto l = s.getX() - (int) ((float) getWidth() * 6.0f / 100.0f);
    g.setColour (OVColours::panel);
    g.fillRoundedRectangle (juce::Rectangle<int> (l, s.getY(), s.getRight() - l, s.getHeight()).toFloat(), (float) s.getHeight() * 16.0f / 100.0f);

    g.setColour (OVColours::idleText);
    g.setFont (OVFonts::getExtraBold ((float) s.getHeight() * 30.0f / 100.0f, 0.1f));
    g.drawText ("SLICE", juce::Rectangle<int> (l, s.getY(), s.getX() - l, s.getHeight()), juce::Justification::centred, false);
}
