/*
 * Edits one unit's dice settings with three steppers, of which either the fixed one or the minimum
 * and maximum pair is visible. Edits normally go through OVSelectedTracks::editDice, and the
 * listener callbacks bring changes of the shown track back. Re-arrange and Reverse differ: while
 * the active track is 0, their pair edits the range held by the dice itself. usesGlobalRange()
 * makes that choice, so edits and callbacks must both ask it.
 */
#include "OVDiceStepper.h"

#include "OVFonts.h"
#include "OVSelectedTracks.h"

namespace
{
// Repeat counts for the density values 1 to 5, found at index value - 1.
constexpr int densityRepeats[] = { 2, 3, 4, 6, 8 };

std::unique_ptr<OVStepper> makeStepper (OVActionSteps& actions, OVUnitType unit, const juce::Range<int>& range)
{
    const auto density = unit == OVUnitType::Density;
    const auto pitch = unit == OVUnitType::Pitch;
    // Pitch needs three characters for a sign and two digits.
    const auto length = density ? 1 : (unit == OVUnitType::Volume || pitch ? 3 : 2);
    const juce::String characters = density ? "23468" : (pitch ? "+-0123456789" : "0123456789");
    auto stepper = std::make_unique<OVStepper> (actions, range, true, true, true, true, length, characters);

    if (density)
    {
        // Value 4 shows as 6; the clamp keeps the index inside the table, so 0 would show as 2.
        stepper->valueToText = [] (int v)
        { return juce::String (densityRepeats[juce::jlimit (0, 4, v - 1)]); };
        stepper->textToValue = [] (const juce::String& text)
        {
            // The reverse lookup: 6 gives 4. Text that matches no entry, such as an empty one,
            // falls back to 1.
            const auto repeats = text.getIntValue();

            for (int i = 0; i < 5; ++i)
                if (densityRepeats[i] == repeats)
                    return i + 1;

            return 1;
        };
    }
    else if (pitch)
    {
        stepper->valueToText = [] (int v)
        { return v >= 1 ? "+" + juce::String (v) : juce::String (v); };
    }

    // A ribbon of a hundred numbers is no help.
    if (unit == OVUnitType::Volume)
        stepper->rolling = false;

    return stepper;
}
} // namespace

OVDiceStepper::OVDiceStepper (OVManager& m, OVActionSteps& actions, OVUnitType u)
    : fixedStepper (makeStepper (actions, u, m.dice.getTrack (OVSelectedTracks::shown (m)).getLimits (u)))
    , minStepper (makeStepper (actions, u, m.dice.getTrack (OVSelectedTracks::shown (m)).getLimits (u)))
    , maxStepper (makeStepper (actions, u, m.dice.getTrack (OVSelectedTracks::shown (m)).getLimits (u)))
    , manager (m)
    , unit (u)
    , globalRange (u == OVUnitType::Rearrange || u == OVUnitType::Reverse)
    , shownTrack (OVSelectedTracks::shown (m))
{
    const auto& track = manager.dice.getTrack (shownTrack);

    // Replaces the track limits the steppers were built with.
    if (usesGlobalRange())
        setStepperRanges (manager.dice.getLimits());

    fixedStepper->value = track.getUnit (unit).fixedValue;
    fixedStepper->roundTopLeft = fixedStepper->roundBottomLeft = fixedStepper->roundTopRight = fixedStepper->roundBottomRight = false;
    minStepper->roundTopLeft = minStepper->roundBottomLeft = minStepper->roundTopRight = minStepper->roundBottomRight = false;
    maxStepper->roundTopLeft = maxStepper->roundBottomLeft = false;

    if (usesGlobalRange())
    {
        // The lock is held until both ends of the dice's range have been copied into the steppers.
        const juce::ScopedLock sl (manager.dice.getLock());
        showRange (manager.dice.getRange (unit));
    }
    else
    {
        showRange (track.getUnit (unit).range);
    }

    fixedStepper->onValueChange = [this] (int v)
    { setFixedCount (v); };
    minStepper->onValueChange = [this] (int v)
    { setRangeMinimum (v); };
    maxStepper->onValueChange = [this] (int v)
    { setRangeMaximum (v); };

    // Added hidden; showFixedMode then decides which of them appear.
    addChildComponent (*fixedStepper);
    addChildComponent (*minStepper);
    addChildComponent (*maxStepper);
    showFixedMode (track.getUnit (unit).fixedMode);

    manager.addListener (this);

    // Listens to every track, because shownTrack can change later; the callbacks filter by track
    // and unit.
    for (int t = 0; t < OVDice::numTracks; ++t)
        manager.dice.getTrack (t).addListener (this);

    if (globalRange)
        manager.dice.addListener (this);
}

OVDiceStepper::~OVDiceStepper()
{
    // Must test the same condition as the constructor, which registers with the dice only for
    // these units.
    if (globalRange)
        manager.dice.removeListener (this);

    for (int t = 0; t < OVDice::numTracks; ++t)
        manager.dice.getTrack (t).removeListener (this);

    manager.removeListener (this);
}

bool OVDiceStepper::usesGlobalRange() const noexcept
{
    return globalRange && manager.getActiveTrack() == 0;
}

// The fixed count has no dice-wide counterpart, so it takes the track route even while the active
// track is 0.
void OVDiceStepper::setFixedCount (int v)
{
    OVSelectedTracks::editDice (manager, [this, v] (OVDiceTrack& d)
                                { d.setFixedSlices (unit, v); });
}

void OVDiceStepper::setRangeMinimum (int v)
{
    if (! usesGlobalRange())
    {
        OVSelectedTracks::editDice (manager, [this, v] (OVDiceTrack& d)
                                    { d.setRangeMinimum (unit, v); });
        return;
    }

    manager.dice.setRangeMinimum (unit, v, true, false);

    // Keeps minimum and maximum in order by pushing the other end along: a minimum of 7 against a
    // maximum of 5 moves the maximum to 7 as well. The nested call finds 7 not below the minimum,
    // so the two methods do not keep calling each other.
    if (v > maxStepper->value)
    {
        maxStepper->value = v;
        maxStepper->repaint();
        setRangeMaximum (v);
    }
}

void OVDiceStepper::setRangeMaximum (int v)
{
    if (! usesGlobalRange())
    {
        OVSelectedTracks::editDice (manager, [this, v] (OVDiceTrack& d)
                                    { d.setRangeMaximum (unit, v); });
        return;
    }

    manager.dice.setRangeMaximum (unit, v, true, false);

    // The mirror case: a maximum of 2 against a minimum of 4 pulls the minimum down to 2.
    if (v < minStepper->value)
    {
        minStepper->value = v;
        minStepper->repaint();
        setRangeMinimum (v);
    }
}

// The end of the range is shown as it stands, as an inclusive maximum: 3 to 7 reads MIN 3, MAX 7.
void OVDiceStepper::showRange (const juce::Range<int>& newRange)
{
    minStepper->value = newRange.getStart();
    maxStepper->value = newRange.getEnd();
    minStepper->repaint();
    maxStepper->repaint();
}

void OVDiceStepper::setStepperRanges (const juce::Range<int>& limits)
{
    for (auto* stepper : { fixedStepper.get(), minStepper.get(), maxStepper.get() })
        stepper->setRange (limits);
}

void OVDiceStepper::showFixedMode (bool fixed)
{
    fixedStepper->setVisible (fixed);
    minStepper->setVisible (! fixed);
    maxStepper->setVisible (! fixed);
    repaint();
}

void OVDiceStepper::activeTrackChanged (unsigned char track)
{
    // Track 0 stands for no single track, so shownTrack stays where it was.
    if (track == 0)
    {
        if (globalRange)
            setStepperRanges (manager.dice.getLimits());

        return;
    }

    // Active tracks count from 1 and dice tracks from 0: active track 3 shows index 2.
    shownTrack = track - 1;
    const auto& d = manager.dice.getTrack (shownTrack);
    const auto& settings = d.getUnit (unit);
    fixedStepper->value = settings.fixedValue;
    fixedStepper->repaint();
    showRange (settings.range);

    if (globalRange)
        setStepperRanges (d.getLimits (unit));

    showFixedMode (settings.fixedMode);
}

void OVDiceStepper::limitsChanged()
{
    if (manager.getActiveTrack() == 0)
        setStepperRanges (manager.dice.getLimits());
}

// The dice-wide overload. It and the per-track overload below test usesGlobalRange() in opposite
// ways, so only one of them feeds the pair at a time.
void OVDiceStepper::rangeChanged (OVUnitType changedUnit, const juce::Range<int>& newRange)
{
    if (changedUnit == unit && usesGlobalRange())
        showRange (newRange);
}

void OVDiceStepper::fixedModeChanged (unsigned char track, OVUnitType changedUnit, bool fixed)
{
    if (track == shownTrack && changedUnit == unit)
        showFixedMode (fixed);
}

void OVDiceStepper::fixedSlicesChanged (unsigned char track, OVUnitType changedUnit, int v)
{
    if (track != shownTrack || changedUnit != unit)
        return;

    fixedStepper->value = v;
    fixedStepper->repaint();

    // While the active track is 0 the dice-wide limits must stay, so the track's limits are not
    // loaded.
    if (globalRange && manager.getActiveTrack() != 0)
        fixedStepper->setRange (manager.dice.getTrack (track).getLimits (unit));
}

void OVDiceStepper::rangeChanged (unsigned char track, OVUnitType changedUnit, const juce::Range<int>& newRange)
{
    if (usesGlobalRange() || track != shownTrack || changedUnit != unit)
        return;

    showRange (newRange);

    // The early return has already ruled out active track 0 for these units, so the track's own
    // limits apply.
    if (globalRange)
    {
        const auto limits = manager.dice.getTrack (track).getLimits (unit);
        minStepper->setRange (limits);
        maxStepper->setRange (limits);
    }
}

void OVDiceStepper::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    // At width 400 each stepper is 100 wide: fixed at 0, minimum at 150, maximum at 300. Centring
    // the minimum leaves a gap of 50 on either side, where paint() writes MIN and MAX.
    const auto quarter = (int) ((float) W * 25.0f / 100.0f);
    const auto a = juce::jmin (W, quarter);
    const auto m = juce::jmin (W - a, quarter);

    fixedStepper->setBounds (0, 0, a, H);
    maxStepper->setBounds (W - m, 0, m, H);
    minStepper->setBounds (a + (W - a - quarter - m) / 2, 0, quarter, H);

    // Only the pair gets the longer drag range, five times the height; it is set here because it
    // depends on the height.
    if (unit == OVUnitType::Volume)
        for (auto* stepper : { minStepper.get(), maxStepper.get() })
            stepper->dragRange = (float) H * 500.0f / 100.0f;
}

void OVDiceStepper::paint (juce::Graphics& g)
{
    g.setFont (OVFonts::getExtraBold ((float) getHeight() * 30.0f / 100.0f, 0.1f));
    g.setColour (minStepper->isEnabled() ? OVColours::activeText : OVColours::disabledText);

    // Takes the edges in either order, so overlapping steppers still yield a rectangle without
    // negative width.
    const auto gap = [] (int left, int right, const juce::Component& rightHand)
    {
        const auto x = juce::jmin (left, right);
        return juce::Rectangle<int> (x, rightHand.getY(), juce::jmax (0, juce::jmax (left, right) - x), rightHand.getHeight());
    };

    g.drawText ("MIN", gap (fixedStepper->getRight(), minStepper->getX(), *minStepper), juce::Justification::centred, false);
    g.drawText ("MAX", gap (minStepper->getRight(), maxStepper->getX(), *maxStepper), juce::Justification::centred, false);
}
