/*
 * Pairs a two-way switch with a dice stepper for one unit and shows the mode of one track,
 * shownTrack. A switch change edits the dice tracks in one action step, and the listener callbacks
 * move the switch without calling onChange. For the Sequencer unit there is no stepper, and
 * nothing is wired or registered.
 */
#include "OVUnitBar.h"

#include "OVSelectedTracks.h"

namespace
{
juce::StringArray labelsFor (OVUnitType unit)
{
    if (unit == OVUnitType::Sequencer)
        return { "SUBTLE", "NORMAL", "COMPLEX" };

    // The order is a rule: option 0 is fixed and option 1 is variable wherever the switch is read
    // or set.
    return { "FIXED", "VARIABLE" };
}
} // namespace

OVUnitBar::OVUnitBar (OVManager& m, OVActionSteps& actions, OVUnitType u)
    : manager (m)
    , unit (u)
    , barSwitch (std::make_unique<OVSwitch> (labelsFor (u), std::vector<std::pair<juce::Drawable*, juce::Drawable*>>()))
    , diceStepper (u == OVUnitType::Sequencer ? nullptr : std::make_unique<OVDiceStepper> (m, actions, u))
    , shownTrack (OVSelectedTracks::shown (m))
{
    setOpaque (true);
    addAndMakeVisible (*barSwitch);

    if (unit == OVUnitType::Sequencer)
        return;

    barSwitch->roundTopRight = barSwitch->roundBottomRight = false;
    barSwitch->speed = 100;
    barSwitch->setSelectedOption (manager.dice.getTrack (shownTrack).getUnit (unit).fixedMode ? 0 : 1, false);
    barSwitch->onChange = [this] (unsigned char option)
    { setFixedMode (option); };
    addAndMakeVisible (*diceStepper);

    // Every track is observed because the shown one can change; fixedModeChanged ignores the
    // others.
    for (int t = 0; t < OVDice::numTracks; ++t)
        manager.dice.getTrack (t).addListener (this);

    manager.addListener (this);
}

OVUnitBar::~OVUnitBar()
{
    // Mirrors the early return in the constructor, which registered nothing for this unit.
    if (unit == OVUnitType::Sequencer)
        return;

    manager.removeListener (this);

    for (int t = 0; t < OVDice::numTracks; ++t)
        manager.dice.getTrack (t).removeListener (this);
}

void OVUnitBar::setFixedMode (unsigned char option)
{
    manager.actionManager.startAction();
    OVSelectedTracks::editDice (manager, [this, fixed = option != 1] (OVDiceTrack& d)
                                { d.setFixedMode (unit, fixed); });
    manager.actionManager.endAction();
}

void OVUnitBar::activeTrackChanged (unsigned char track)
{
    // Track numbers count from 1 here. 0 or a number out of range keeps the last shown track, and
    // 3 shows index 2.
    if (track == 0 || track > OVDice::numTracks)
        return;

    shownTrack = track - 1;
    barSwitch->setSelectedOption (manager.dice.getTrack (shownTrack).getUnit (unit).fixedMode ? 0 : 1, false);
}

void OVUnitBar::fixedModeChanged (unsigned char track, OVUnitType changedUnit, bool fixed)
{
    if (track == shownTrack && changedUnit == unit)
        barSwitch->setSelectedOption (fixed ? 0 : 1, false);
}

void OVUnitBar::placeInArea (juce::Rectangle<int> newArea)
{
    area = newArea;
    // An area 450 wide gives the switch 148 and leaves 302 for the stepper.
    const auto switchWidth = juce::jmin (area.getWidth(), (int) ((float) area.getWidth() * 0.33f));
    barSwitch->setBounds (area.withWidth (switchWidth));

    if (diceStepper != nullptr)
        diceStepper->setBounds (area.withTrimmedLeft (switchWidth));
}

void OVUnitBar::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto b = (float) W * 45.0f / 100.0f;
    const auto y = (int) ((float) H * 16.0f / 100.0f);
    // W 1000 and H 50 give a centred area at x 275, y 8, 450 wide and 34 high.
    placeInArea ({ (W - (int) b) / 2, y, (int) b, juce::jmax (0, H - 2 * y) });
}

void OVUnitBar::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::raised);

    if (unit != OVUnitType::Sequencer)
    {
        g.setColour (OVColours::panel);
        g.fillRect (area);
    }
}
