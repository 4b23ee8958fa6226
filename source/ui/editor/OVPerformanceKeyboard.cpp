/*
 * Draws a keyboard split into cue, solo and snapshot keys, and turns mouse gestures on it into
 * calls on the performance and action managers. The key state is never changed here directly: the
 * two key callbacks return false, so the base class starts no note of its own. Two fields carry a
 * gesture: pressedKey is the key held in the performance manager, and dragSlot is the snapshot
 * slot the gesture is on. Painting reads the current model state, while the listener callbacks
 * choose which area to repaint. A changed snapshot also gets a fading overlay, driven by the
 * shared animator.
 */
#include "OVPerformanceKeyboard.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVIcons.h"

namespace
{
const juce::Colour mouseOverOverlay { 0x669296AA };
// snapshot.user picks the pair: the slot colour fills a lit key, the bar colour marks the foot of
// a key whose slot holds a valid snapshot.
const juce::Colour userSlot { 0xFF616B56 }, userBar { 0xFFACC867 };
const juce::Colour generatedSlot { 0xFF783C55 }, generatedBar { 0xFFE33161 };
const juce::Colour blinkColour { 0xFF9296AA };
// Per white-key index: all tracks, then tracks 1 to 6.
const std::array<juce::Colour, 7> keyColours { juce::Colour (0xFFE33161), juce::Colour (0xFF86485C), juce::Colour (0xFF7C3F65), juce::Colour (0xFF6B477A), juce::Colour (0xFF564E85), juce::Colour (0xFF445B81), juce::Colour (0xFF436F65) };
// Indexed like keyColours. Entry 0 only keeps the two tables in step, because the two ALL keys are
// drawn without a bar.
const std::array<juce::Colour, 7> barColours { juce::Colour (0xFFE33161), juce::Colour (0xFFF6698A), juce::Colour (0xFFDD549E), juce::Colour (0xFFB563CE), juce::Colour (0xFF8A73E5), juce::Colour (0xFF5E91DE), juce::Colour (0xFF60C09D) };

constexpr int firstSoloKey = 12;
constexpr int firstSnapshotKey = OVPerformanceManager::firstSnapshotKey;
constexpr int lastKey = OVPerformanceManager::numKeys - 1;
constexpr int numSnapshots = OVActionManager::numSnapshots;

// Gives the white key's position in its octave, 0 to 6. No black key lies between E and F, so keys
// from 5 up are shifted by one before halving: key 4 gives 2, key 5 gives (5 + 1) / 2 = 3, key 11
// gives 6. A black key yields the index of the white key on its left.
int whiteIndex (int key) noexcept
{
    const auto p = key % 12;
    return (p < 5 ? p : p + 1) / 2;
}

// The inverse of whiteIndex within the first octave, for 0 to 6: index 2 gives key 4, index 3
// gives 6 - 1 = 5. Callers add the first key of their zone.
int keyOfWhiteIndex (int index) noexcept
{
    return 2 * index - (index >= 3 ? 1 : 0);
}

juce::Path bottomRounded (juce::Rectangle<float> r, float cornerX, float cornerY)
{
    juce::Path path;
    path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), cornerX, cornerY, false, false, true, true);
    return path;
}
} // namespace

// The base class is given the performance manager's own key state, so what it displays and what
// the manager holds cannot drift apart.
OVPerformanceKeyboard::OVPerformanceKeyboard (OVManager& m)
    : juce::MidiKeyboardComponent (m.performanceManager.getKeyboardState(), horizontalKeyboard)
    , manager (m)
    , playhead (&m.getPlayhead())
    , sequencer (&m.sequencer)
    , actionManager (&m.actionManager)
    , performanceManager (&m.performanceManager)
    , midiManager (&m.midiManager)
    , animator (ovk::Animator::getInstance())
{
    blinkColours.fill (juce::Colours::transparentBlack);

    setAvailableRange (0, lastKey);
    setScrollButtonsVisible (false);
    setColour (whiteNoteColourId, juce::Colours::transparentBlack);
    setColour (mouseOverKeyOverlayColourId, mouseOverOverlay);
    setColour (shadowColourId, juce::Colours::transparentBlack);
    setColour (keySeparatorLineColourId, juce::Colours::transparentBlack);
    // Without mappings, the computer keyboard cannot play notes past the performance manager.
    clearKeyMappings();
    setWantsKeyboardFocus (false);

    playhead->addListener (this);
    sequencer->addListener (this);
    performanceManager->addListener (this);
    actionManager->addListener (this);
}

// The held key is released first, while the managers are still in use, so that it does not stay
// down after the component is gone. The animation must be removed too, since its callback captures
// this.
OVPerformanceKeyboard::~OVPerformanceKeyboard()
{
    releasePressed();
    playhead->removeListener (this);
    sequencer->removeListener (this);
    performanceManager->removeListener (this);
    actionManager->removeListener (this);
    animator->removeAnimation (this);
    animator.reset();
}

void OVPerformanceKeyboard::resized()
{
    // No base layout: nothing scrolls and the first key is always 0.
    headerHeight = (int) ((float) getHeight() * 27.3f / 100.0f);
}

// Releasing the old key first means at most one key is held by this component at a time, also when
// a drag slides from key to key.
void OVPerformanceKeyboard::press (int key)
{
    releasePressed();
    pressedKey = key;
    performanceManager->pressKey (key);
}

void OVPerformanceKeyboard::releasePressed()
{
    if (pressedKey < 0)
        return;

    // The field is cleared before the call, so a callback that comes back here finds nothing left
    // to release.
    const auto key = std::exchange (pressedKey, -1);
    performanceManager->releaseKey (key);
}

// Keys outside the range are ignored. The rectangle is rounded outwards, because key edges can lie
// between pixels.
void OVPerformanceKeyboard::repaintKey (int key)
{
    if (juce::isPositiveAndBelow (key, OVPerformanceManager::numKeys))
        repaint (getRectangleForKey (key).getSmallestIntegerContainer());
}

void OVPerformanceKeyboard::mouseDown (const juce::MouseEvent& e)
{
    // Left half: a press above a black key hits the white key below it.
    const auto H = (float) getHeight();

    // Moving y to 95 percent of the height puts the point below the black keys, whatever was
    // actually hit. mouseDrag uses the same rule, so a drag keeps hitting the same kind of key.
    if (e.position.x < (float) (int) ((float) getWidth() * 50.0f / 100.0f))
        juce::MidiKeyboardComponent::mouseDown (e.withNewPosition (juce::Point<float> (e.position.x, H * 95.0f / 100.0f)));
    else
        juce::MidiKeyboardComponent::mouseDown (e);
}

void OVPerformanceKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    const auto H = (float) getHeight();

    if (e.position.x < (float) (int) ((float) getWidth() * 50.0f / 100.0f))
        juce::MidiKeyboardComponent::mouseDrag (e.withNewPosition (juce::Point<float> (e.position.x, H * 95.0f / 100.0f)));
    else
        juce::MidiKeyboardComponent::mouseDrag (e);
}

// Ends both kinds of gesture. The slot is reset because its highlight, and the suppressed hover on
// the other snapshot keys, last as long as dragSlot is set.
void OVPerformanceKeyboard::mouseUp (const juce::MouseEvent& e)
{
    releasePressed();
    juce::MidiKeyboardComponent::mouseUp (e);

    if (dragSlot != noSlot)
        repaintKey (firstSnapshotKey + std::exchange (dragSlot, noSlot));
}

// Cue and solo keys are simply pressed. A snapshot key follows the current snapshot action, unless
// the click saves into the slot instead.
bool OVPerformanceKeyboard::mouseDownOnKey (int key, const juce::MouseEvent& e)
{
    if (key < firstSnapshotKey)
    {
        press (key);
        return false;
    }

    const auto slot = (uint8_t) (key - firstSnapshotKey);
    dragSlot = slot;
    const auto action = performanceManager->getSnapshotAction();
    const auto& snapshot = actionManager->getSnapshot (slot);

    // Saving wins over the action for an empty slot, and for any slot with the right button, ctrl
    // or shift. Lock is the exception: a plain click on an empty slot toggles its lock. After a
    // save dragSlot is cleared, so dragging on over other snapshot keys does nothing.
    if ((action != OVSnapshotAction::lock && ! snapshot.valid) || e.mods.isRightButtonDown() || e.mods.isCtrlDown() || e.mods.isShiftDown())
    {
        actionManager->saveSnapshot (slot);
        dragSlot = noSlot;
        return false;
    }

    switch (action)
    {
        case OVSnapshotAction::none:
            press (key);
            break;
        case OVSnapshotAction::lock:
            actionManager->setSnapshotLocked (slot, ! snapshot.lock);
            repaintKey (key);
            break;
        case OVSnapshotAction::clear:
            performanceManager->clearSnapshot (slot);
            break;
        case OVSnapshotAction::move:
            startSnapshotDrag (key);
            break;
    }

    return false;
}

// Continues the gesture begun in mouseDownOnKey. It can slide within the cue and solo keys or
// within the snapshot keys; a snapshot gesture does not press cue or solo keys.
bool OVPerformanceKeyboard::mouseDraggedToKey (int key, const juce::MouseEvent&)
{
    if (key < firstSnapshotKey)
    {
        // Drag events repeat while the pointer stays on one key; comparing with pressedKey keeps
        // them from pressing it again.
        if (dragSlot == noSlot && key != pressedKey)
            press (key);

        return false;
    }

    // No slot means the gesture did not start as a snapshot gesture, or that it has already saved.
    // The second test skips repeated events on the same key.
    if (dragSlot == noSlot || key == dragSlot + firstSnapshotKey)
        return false;

    const auto slot = (uint8_t) (key - firstSnapshotKey);
    const auto action = performanceManager->getSnapshotAction();

    switch (action)
    {
        case OVSnapshotAction::lock:
            // The state is copied from the slot just left, not toggled. If the click locked slot
            // 2, dragging over 3 and 4 locks both, even if 3 was locked before.
            actionManager->setSnapshotLocked (slot, actionManager->getSnapshot (dragSlot).lock);
            break;
        case OVSnapshotAction::clear:
            performanceManager->clearSnapshot (slot);
            break;
        case OVSnapshotAction::none:
            // An empty slot has nothing to recall, so the drag passes over it: dragSlot and the
            // held key stay with the last valid slot.
            if (! actionManager->getSnapshot (slot).valid)
                return false;
            break;
        case OVSnapshotAction::move:
            break;
    }

    // Must be read before dragSlot is overwritten, or the old key would keep its highlight.
    const auto previous = dragSlot + firstSnapshotKey;
    dragSlot = slot;
    repaintKey (previous);
    repaintKey (key);

    if (action == OVSnapshotAction::none)
        press (key);

    return false;
}

// The octave comes from the zone the key belongs to, not from its position here: with a zone
// octave of 5 the label reads C3.
juce::String OVPerformanceKeyboard::getWhiteNoteText (int key)
{
    return "C" + juce::String ((int) midiManager->getZoneOctave (key / 12) - 2);
}

juce::String OVPerformanceKeyboard::getNoteName (int key) const
{
    return juce::MidiMessage::getMidiNoteName (key % 12, true, false, 0) + juce::String ((int) midiManager->getZoneOctave (key / 12) - 2);
}

// Starts dragging a square with the note's name. The source slot travels in the description, such
// as sk5, so dragSlot may follow the pointer without changing what is moved.
void OVPerformanceKeyboard::startSnapshotDrag (int key)
{
    const auto H = (float) getHeight();
    const auto d = (int) (H * 30.0f / 100.0f);

    // On a very low component the side truncates to zero, and an image needs at least one pixel.
    if (d <= 0)
        return;

    juce::Image image (juce::Image::ARGB, d, d, true);
    {
        juce::Graphics g (image);
        g.setColour (OVColours::editorBackground);
        g.fillRoundedRectangle (0.0f, 0.0f, H * 30.0f / 100.0f, H * 30.0f / 100.0f, H * 7.0f / 100.0f);
        g.setColour (OVColours::activeText);
        g.setFont (OVFonts::getHeavy (H * 8.0f / 100.0f, 0.1f));
        g.drawText (getNoteName (key), 0, 0, d, d, juce::Justification::centred, true);
    }

    // Centres the image on the pointer horizontally and lifts it: at a height of 100 the 30 pixel
    // square starts 15 left of the pointer and 25 above it.
    const juce::Point<int> offset (-(int) (H * 15.0f / 100.0f), -(int) (H * 25.0f / 100.0f));
    startDragging ("sk" + juce::String (key - firstSnapshotKey), this, juce::ScaledImage (image, 1.0), false, &offset);
}

bool OVPerformanceKeyboard::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith ("sk");
}

void OVPerformanceKeyboard::itemDropped (const SourceDetails& details)
{
    const auto source = details.description.toString().getTrailingIntValue();
    // Negative over a cue or solo key or when no key is hit; the range check below rejects both.
    const auto target = getNoteAndVelocityAtPosition (details.localPosition.toFloat()).note - firstSnapshotKey;

    if (juce::isPositiveAndBelow (source, numSnapshots) && juce::isPositiveAndBelow (target, numSnapshots) && target != source)
        actionManager->moveSnapshot ((unsigned char) source, (unsigned char) target);
}

// The keys are painted first by the base class, then the three zone headers over their upper part.
void OVPerformanceKeyboard::paint (juce::Graphics& g)
{
    juce::MidiKeyboardComponent::paint (g);

    const auto W = getWidth();
    const auto H = getHeight();
    const auto S = (float) juce::jmin (H, headerHeight);

    if (W <= 0 || S <= 0.0f)
        return;

    // The first two zones take a quarter of the width each and the third takes the rest, including
    // what truncation leaves: a width of 801 gives 200, 200 and 401. The 0.6 offsets leave a gap
    // of 1.2 between neighbours.
    const auto a = juce::jmin (W, (int) ((float) W * 25.0f / 100.0f));
    const auto c = juce::jmin (W - a, (int) ((float) W * 25.0f / 100.0f));
    const auto corner = (float) H * 3.0f / 100.0f;
    const auto panel = [&] (float x, float width)
    { return juce::Rectangle<float> (x, 0.0f, juce::jmax (width, 0.0f), S); };

    g.setFont (OVFonts::getExtraBold (S * 35.0f / 100.0f, 0.1f));

    const auto cue = panel (0.0f, (float) a - 0.6f);
    const auto solo = panel ((float) a + 0.6f, (float) c - 1.2f);
    const auto snapshots = panel ((float) (a + c) + 0.6f, (float) (W - a - c) - 0.6f);

    for (const auto& zone : { cue, solo, snapshots })
    {
        g.setColour (OVColours::raised);
        g.fillRoundedRectangle (zone, corner);
    }

    paintZoneHeader (g, cue, "performance_cue", "STEMS", 36.0f, S);
    paintZoneHeader (g, solo, "performance_solo", "SEQUENCER", 30.0f, S);
    paintZoneHeader (g, snapshots, "performance_snapshot", "REMIXES", 30.0f, S);
}

// Draws with the font that paint has set. All sizes follow the header height S: at 50, the padding
// is 10, the icon box 60 wide and, with a shrink of 36, 50 - 2 * 18 = 14 high. Without an icon the
// title keeps its place.
void OVPerformanceKeyboard::paintZoneHeader (juce::Graphics& g, juce::Rectangle<float> zone, const char* icon, const char* title, float iconShrink, float S)
{
    zone.removeFromLeft (juce::jmin (zone.getWidth(), S * 20.0f / 100.0f));
    const auto iconBox = zone.removeFromLeft (juce::jmin (zone.getWidth(), S * 120.0f / 100.0f));

    if (auto* drawable = getIcon (icon))
        drawable->drawWithin (g, iconBox.reduced (0.0f, S * iconShrink / 100.0f), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (OVColours::activeText);
    g.drawText (title, zone, juce::Justification::centredLeft, true);
}

// Draws the white keys, and also the black snapshot keys, which drawBlackNote passes on. The
// pressed flag and the colours handed in are ignored; the look comes from the model.
void OVPerformanceKeyboard::drawWhiteNote (int key, juce::Graphics& g, juce::Rectangle<float> area, bool, bool isOver, juce::Colour, juce::Colour)
{
    const auto H = (float) getHeight();
    const auto corner = H * 3.0f / 100.0f;
    const auto top = area.getY() + (float) headerHeight + 1.2f;
    auto r = juce::Rectangle<float> (area.getX() + 0.6f, top, juce::jmax (area.getWidth() - 1.2f, 0.0f), juce::jmax (area.getBottom() - top, 0.0f));
    const auto black = juce::MidiMessage::isMidiNoteBlack (key);
    const auto w = whiteIndex (key);

    juce::Colour colour;
    juce::Colour bar;
    auto locked = false;

    if (key < firstSnapshotKey)
    {
        // Index 0 stands for all tracks and the tracks start at 1, hence the inclusive bound.
        const auto anyFlag = [this]
        {
            for (int i = 0; i <= OVSequencer::numTracks; ++i)
                if (sequencer->getCue (i) || sequencer->getSolo (i))
                    return true;

            return false;
        };

        // In plain playback outside perform mode, with no cue or solo set, the solo ALL key is lit
        // to show that everything is heard.
        const auto active = key < firstSoloKey ? sequencer->getCue (w)
                                               : sequencer->getSolo (w) || (key == firstSoloKey && playhead->playing && ! playhead->performMode && ! anyFlag());

        if (active)
            colour = keyColours[(size_t) w];
        else if (performanceManager->hasPendingPress (key))
            colour = keyColours[(size_t) w].withAlpha ((juce::uint8) 0x80);
        else if (isOver)
            colour = OVColours::raised.overlaidWith (mouseOverOverlay);
        else
            colour = OVColours::raised;

        if (key != 0 && key != firstSoloKey)
            bar = barColours[(size_t) w];
    }
    else
    {
        const auto slot = key - firstSnapshotKey;
        const auto& snapshot = actionManager->getSnapshot ((unsigned char) slot);
        const auto slotColour = snapshot.user ? userSlot : generatedSlot;
        const auto base = black ? OVColours::panel : OVColours::raised;
        const auto hover = base.overlaidWith (mouseOverOverlay);
        const auto current = actionManager->getCurrentSnapshot();

        // The first match wins: a pending recall at half opacity, then an active slot in full
        // colour, then hover or idle. During a snapshot gesture only dragSlot gets the hover
        // colour, so the pointer does not light a second key.
        if (performanceManager->getPendingSnapshot() == slot)
            colour = slotColour.withAlpha ((juce::uint8) 0x80);
        else if ((performanceManager->getSnapshotAction() == OVSnapshotAction::none && slot == dragSlot)
                 || slot == performanceManager->getCurrentSnapshotKey() || (playhead->playing && slot == current))
            colour = slotColour;
        else if (dragSlot == noSlot)
            colour = slot == current || isOver ? hover : base;
        else
            colour = slot == dragSlot ? hover : base;

        if (! blinkColours[(size_t) slot].isTransparent())
            colour = colour.overlaidWith (blinkColours[(size_t) slot]);

        if (snapshot.valid)
            bar = snapshot.user ? userBar : generatedBar;

        locked = snapshot.lock;
    }

    g.setColour (colour);

    if (black)
        g.fillPath (bottomRounded (r, corner, corner));
    else
        g.fillRoundedRectangle (r, corner);

    // The strip is cut off even when no bar is drawn, so the lock and the label sit at the same
    // height on each key.
    const auto barArea = r.removeFromBottom (juce::jmin (r.getHeight(), H * 3.6f / 100.0f));

    if (! bar.isTransparent())
    {
        g.setColour (bar);
        // The corner is limited to half the bar: at a height of 200 the bar is 7.2 high and the
        // corner 6, so it is rounded by only 3.6 vertically.
        g.fillPath (bottomRounded (barArea, juce::jmin (corner, barArea.getWidth() / 2.0f), juce::jmin (corner, barArea.getHeight() / 2.0f)));
    }

    if (locked)
    {
        if (auto* lock = getIcon ("lock_off"))
        {
            // At a height of 200 this is the lowest 50 above the bar, less 14 at top and bottom,
            // which leaves 22 for the icon. A locked key shows it in place of its label.
            const auto box = r.withTop (r.getBottom() - juce::jmin (r.getHeight(), H * 25.0f / 100.0f)).reduced (0.0f, H * 7.0f / 100.0f);
            lock->drawWithin (g, box, juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop, 1.0f);
        }

        return;
    }

    if (black)
        return;

    const auto labelTop = H * 0.7f + H / 100.0f;
    auto label = juce::Rectangle<float> (r.getX(), labelTop, r.getWidth(), juce::jmax (barArea.getY() - H / 100.0f - labelTop, 0.0f));
    const auto isC = key % 12 == 0;

    if (isC)
    {
        // On the C of a cue or solo zone the note name takes the upper half, and label keeps the
        // lower half for ALL. A snapshot C uses the whole area.
        const auto noteArea = key < firstSnapshotKey ? label.removeFromTop (juce::jmin (label.getHeight() * 50.0f / 100.0f, label.getHeight())) : label;
        g.setColour (OVColours::idleText);
        g.setFont (OVFonts::getRegular (H * 8.0f / 100.0f, 0.1f));
        g.drawText (getWhiteNoteText (key), noteArea, juce::Justification::centred, true);
    }

    if (key < firstSnapshotKey)
    {
        g.setColour (OVColours::activeText);
        g.setFont (OVFonts::getExtraBold (H * 9.0f / 100.0f, 0.1f));
        g.drawText (isC ? juce::String ("ALL") : juce::String (w), label, juce::Justification::centred, true);
    }
}

// Black keys in the cue and solo zones have no function and are drawn as plain plates. In the
// snapshot zone they are slots like the white keys, so they get a dark surround and then the same
// drawing.
void OVPerformanceKeyboard::drawBlackNote (int key, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver, juce::Colour)
{
    const auto corner = (float) getHeight() * 3.0f / 100.0f;
    g.setColour (OVColours::editorBackground);
    g.fillRoundedRectangle (area, corner);

    if (key < firstSnapshotKey)
    {
        auto r = area.reduced (1.2f);
        r.setTop (juce::jmin (r.getY() + (float) headerHeight, r.getBottom()));
        g.setColour (OVColours::raised);
        g.fillPath (bottomRounded (r, corner, corner));
        return;
    }

    drawWhiteNote (key, g, { area.getX() + 0.6f, area.getY(), juce::jmax (area.getWidth() - 1.2f, 0.0f), juce::jmax (area.getHeight() - 1.2f, 0.0f) }, isDown, isOver, {}, {});
}

// Two keys depend on the playing state: the solo ALL key and the key of the current snapshot. With
// no current slot in range, only the first is repainted.
void OVPerformanceKeyboard::playingChanged (bool)
{
    auto region = getRectangleForKey (firstSoloKey);
    const auto current = actionManager->getCurrentSnapshot();

    if (juce::isPositiveAndBelow (current, numSnapshots))
        region = region.getUnion (getRectangleForKey (firstSnapshotKey + current));

    repaint (region.getSmallestIntegerContainer());
}

// The solo ALL key is repainted too, because outside perform mode its light depends on whether any
// cue or solo is set.
void OVPerformanceKeyboard::performanceCueChanged (unsigned char index, bool)
{
    repaintKey (keyOfWhiteIndex (index));

    if (! playhead->performMode)
        repaintKey (firstSoloKey);
}

// Index 0 is the solo ALL key itself, already covered by the first repaint.
void OVPerformanceKeyboard::performanceSoloChanged (unsigned char index, bool)
{
    repaintKey (firstSoloKey + keyOfWhiteIndex (index));

    if (! playhead->performMode && index != 0)
        repaintKey (firstSoloKey);
}

// Repaints the whole right half, which covers the old and the new key without having to remember
// the old one.
void OVPerformanceKeyboard::currentSnapshotChanged()
{
    const auto half = (int) ((float) getWidth() * 50.0f / 100.0f);
    repaint (half, 0, getWidth() - half, getHeight());
}

void OVPerformanceKeyboard::snapshotCleared()
{
    currentSnapshotChanged();
}

void OVPerformanceKeyboard::keysChanged()
{
    repaint();
}

// The slot is checked here because blink uses it as an array index unchecked.
void OVPerformanceKeyboard::snapshotChanged (unsigned char slot)
{
    if (isShowing() && slot < numSnapshots)
        blink (slot);
}

// Setting the full colour again restarts a fade still in progress. One callback, registered under
// this component, serves all slots.
void OVPerformanceKeyboard::blink (uint8_t slot)
{
    blinkColours[slot] = blinkColour;
    repaintKey (firstSnapshotKey + slot);
    animator->addAnimation (this, [this]
                            { return updateBlink(); });
}

// Fades each blinking slot by one step and returns whether any of them is still visible.
bool OVPerformanceKeyboard::updateBlink()
{
    auto anyLeft = false;

    for (size_t slot = 0; slot < blinkColours.size(); ++slot)
    {
        auto& colour = blinkColours[slot];

        if (colour.isTransparent())
            continue;

        // From full opacity this takes about ten calls. The lower limit keeps the alpha from going
        // negative, and a slot that reaches zero is still repainted once without its overlay.
        colour = colour.withAlpha (juce::jmax (colour.getFloatAlpha() - 0.1f, 0.0f));
        repaintKey (firstSnapshotKey + (int) slot);
        anyLeft = anyLeft || ! colour.isTransparent();
    }

    return anyLeft;
}
