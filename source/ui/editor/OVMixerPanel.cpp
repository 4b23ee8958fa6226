/*
 * Shows a strip per track and one for the master, with solo, mute and pan above the tracks, and
 * turns gestures on them into sequencer changes. resized computes stripWidth, trackArea and
 * masterArea, which painting, hit testing and the mapping targets then share, so they must agree
 * on the same proportions. Volume bars are painted and dragged by the panel itself, while solo,
 * mute and pan are child components. Model changes return through the listener methods, and levels
 * are polled by an animation callback. Gestures are bracketed by actionSteps so that each becomes
 * an undo step.
 */
#include "OVMixerPanel.h"

#include "OVFonts.h"
#include "OVIcons.h"
#include "OVPercent.h"
#include "OVTrackColours.h"

namespace
{
constexpr unsigned char defaultVolume = 90;
} // namespace

OVMixerPanel::OVMixerPanel (OVManager& m)
    : juce::Button (juce::String())
    , manager (m)
    , sequencer (&m.sequencer)
    , animator (ovk::Animator::getInstance())
{
    setOpaque (true);
    setWantsKeyboardFocus (false);

    actionSteps.onStartAction = [this]
    { manager.actionManager.startAction(); };
    actionSteps.onEndAction = [this]
    { manager.actionManager.endAction(); };

    // Builds a solo or mute button. Its id is "ts" or "tm" followed by the zero-based track
    // number, as in "tm3", which mouseDrag later reads to learn what is being painted and from
    // which track. Drags are forwarded to the panel so that one gesture can cross several tracks,
    // and the release closes the undo step that the press opened.
    const auto makeToggle = [this] (const char* text, const juce::String& id, juce::Colour on, juce::Colour textOn, bool state)
    {
        auto button = std::make_unique<OVTextButton> (OVColours::panel);
        button->setButtonText (text);
        button->drawBackground = true;
        button->square = true;
        button->insetX = 0.0f;
        button->insetY = 12.0f;
        button->normalColour = OVColours::well;
        button->onColour = on;
        button->textColour = OVColours::idleText;
        button->textOnColour = textOn;
        button->textSize = 35.0f;
        button->setClickingTogglesState (true);
        button->setComponentID (id);
        // Setting the initial state must not count as a click, hence no notification.
        button->setToggleState (state, juce::dontSendNotification);
        button->onMouseDrag = [this] (const juce::MouseEvent& e)
        { mouseDrag (e); };
        button->onMouseUp = [this]
        { actionSteps.endAction(); };
        addAndMakeVisible (*button);
        return button;
    };

    for (int t = 0; t < numTracks; ++t)
    {
        auto& track = sequencer->getTrack (t);
        const auto i = (size_t) t;

        if (auto* sample = getIcon ("sample"))
        {
            // replaceColour changes the drawable in place, so each track tints its own copy and
            // the shared icon stays as it is. Colour 0 belongs to the master, which is why tracks
            // start at 1. Without an icon the entry stays null, and paintStrip skips it.
            trackIcons[i] = sample->createCopy();
            trackIcons[i]->replaceColour (OVColours::idleText, OVTrackColours::of (t + 1));
        }

        soloButtons[i] = makeToggle ("S", "ts" + juce::String (t), OVColours::toggledOn, OVColours::accent, track.getState().solo);
        soloButtons[i]->onMouseDown = [this, t]
        {
            actionSteps.startAction();
            sequencer->getTrack (t).setSolo (soloButtons[(size_t) t]->getToggleState());
        };

        muteButtons[i] = makeToggle ("M", "tm" + juce::String (t), OVColours::muteOn, OVColours::muteText, track.getState().mute);
        muteButtons[i]->onMouseDown = [this, t]
        {
            actionSteps.startAction();
            sequencer->getTrack (t).setMute (muteButtons[(size_t) t]->getToggleState());
        };

        auto pan = std::make_unique<OVStepper> (actionSteps, juce::Range<int> (-50, 50), true, true, true, true, 3, "0123456789LCRlcr+-");
        pan->boxInsetX = 100.0f;
        pan->boxInsetY = 12.0f;
        pan->backgroundColour = OVColours::panel;
        pan->boxColour = OVColours::well;
        pan->fontSize = 35.0f;
        pan->value = track.getState().pan;
        pan->valueToText = panToText;
        pan->textToValue = textToPan;
        pan->onValueChange = [this, t] (int v)
        { sequencer->getTrack (t).setPan ((signed char) v); };
        addAndMakeVisible (*pan);
        panSteppers[i] = std::move (pan);

        levelIndicators[i] = std::make_unique<LevelIndicator>();
        addAndMakeVisible (*levelIndicators[i]);
    }

    masterLevelLeft = std::make_unique<LevelIndicator>();
    addAndMakeVisible (*masterLevelLeft);
    masterLevelRight = std::make_unique<LevelIndicator>();
    addAndMakeVisible (*masterLevelRight);

    resetButton = std::make_unique<OVTextButton> (OVColours::panel);
    resetButton->setButtonText ("RESET");
    resetButton->drawBackground = true;
    resetButton->normalColour = OVColours::well;
    resetButton->insetY = 15.0f;
    resetButton->textSize = 27.0f;
    // The reverse of the usual pair: the accent at rest, grey while pressed.
    resetButton->textColour = OVColours::accent;
    resetButton->textOnColour = OVColours::idleText;
    resetButton->onClick = [this]
    {
        // The bracket gathers everything the reset changes into one undo step.
        actionSteps.startAction();
        sequencer->resetMixer();
        actionSteps.endAction();
    };
    addAndMakeVisible (*resetButton);

    animator->addAnimation (this, [this]
                            {
        updateMeters();
        return true; });

    sequencer->addListener (this);

    for (int t = 0; t < numTracks; ++t)
        sequencer->getTrack (t).addListener (this);
}

OVMixerPanel::~OVMixerPanel()
{
    // The callback and the listener lists hold a pointer to this panel, so all of them must be
    // released before its members are destroyed.
    animator->removeAnimation (this);
    sequencer->removeListener (this);

    for (int t = 0; t < numTracks; ++t)
        sequencer->getTrack (t).removeListener (this);
}

std::vector<OVMappingTarget> OVMixerPanel::getMappingTargets() const
{
    // Each track owns a block of ten ids, the first four used here being base for solo, +1 for
    // mute, +2 for volume and +5 for pan: the track with index 2 has 1020, 1021, 1022 and 1025.
    // The scheme holds for at most ten tracks, as an eleventh would start at 1100, the id of the
    // master volume.
    constexpr uint16_t firstTrackParameter = 1000, trackParameterStride = 10, masterVolume = 1100, mixerReset = 1101;
    std::vector<OVMappingTarget> targets;

    for (int t = 0; t < numTracks; ++t)
    {
        const auto base = (uint16_t) (firstTrackParameter + trackParameterStride * t);
        const juce::Rectangle<int> column (trackArea.getX() + t * stripWidth, trackArea.getY(), juce::jmax (stripWidth, 0), trackArea.getHeight());
        targets.push_back ({ base, soloButtons[(size_t) t]->getBounds() });
        targets.push_back ({ (uint16_t) (base + 1), muteButtons[(size_t) t]->getBounds() });
        targets.push_back ({ (uint16_t) (base + 2), column });
        targets.push_back ({ (uint16_t) (base + 5), panSteppers[(size_t) t]->getBounds() });
    }

    targets.push_back ({ masterVolume, masterArea });
    targets.push_back ({ mixerReset, resetButton->getBounds() });
    return targets;
}

juce::Component* OVMixerPanel::getControlForParameter (uint16_t parameterId) const
{
    // Must stay equal to the reset id in getMappingTargets. Any other parameter gives null.
    constexpr uint16_t mixerReset = 1101;
    return parameterId == mixerReset ? resetButton.get() : nullptr;
}

// Writes the side before the amount: -30 becomes L30, 30 becomes R30 and 0 becomes C.
juce::String OVMixerPanel::panToText (int pan)
{
    if (pan == 0)
        return "C";

    return (pan < 0 ? "L" : "R") + juce::String (std::abs (pan));
}

// Reads back what panToText writes and also accepts plain signed numbers: "L30" and "-30" both
// give -30, "R30" and "30" give 30. A leading C means centre whatever follows, and text without
// digits gives 0. The range is not checked here, so "R80" returns 80.
int OVMixerPanel::textToPan (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.startsWithIgnoreCase ("C"))
        return 0;

    // The trailing integer already carries a '-' written before its digits.
    const auto value = trimmed.getTrailingIntValue();
    return trimmed.startsWithIgnoreCase ("L") ? -value : value;
}

void OVMixerPanel::updateMeters()
{
    // Nothing is read or repainted while the panel is hidden.
    if (! isShowing())
        return;

    for (int t = 0; t < numTracks; ++t)
    {
        auto& meter = *levelIndicators[(size_t) t];
        const auto level = sequencer->getTrackLevel (t);

        // Repainting only on a changed level keeps a silent or steady mixer from redrawing on
        // every call.
        if (meter.level != level)
        {
            meter.level = level;
            meter.clipping = level >= 1.0f;
            meter.repaint();
        }
    }

    const auto left = sequencer->getMasterLevel (0);
    const auto right = sequencer->getMasterLevel (1);
    // Both master meters share one clip state: with left at 1.0 and right at 0.4, both turn to the
    // clip colour. A meter may therefore need a repaint although its own level has not moved, so
    // the test below compares the state too.
    const auto clipping = left >= 1.0f || right >= 1.0f;

    for (auto [meter, level] : { std::pair { masterLevelLeft.get(), left }, std::pair { masterLevelRight.get(), right } })
    {
        if (meter->level != level || meter->clipping != clipping)
        {
            meter->level = level;
            meter->clipping = clipping;
            meter->repaint();
        }
    }
}

void OVMixerPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    stripWidth = percentOf (W, 9.0f);

    const auto mX = percentOf (W, 16.0f);
    const auto mY = percentOf (H, 5.0f);
    auto content = juce::Rectangle<int> (mX, mY, juce::jmax (W - 2 * mX, 0), juce::jmax (H - 2 * mY, 0));

    const auto b = percentOf (H, 7.0f);
    const auto gap = percentOf (H, 3.0f);
    // Three rows of height b hold solo, mute and pan. With b at 35 and gap at 15, they take 105
    // pixels and the strips start 120 below the margin. The limits keep the heights from going
    // negative in a very low panel.
    auto controls = content.removeFromTop (juce::jlimit (0, content.getHeight(), juce::jmin (content.getHeight() - gap, 3 * b)));
    content.removeFromTop (juce::jmin (gap, content.getHeight()));
    auto stripBand = content;

    // The master takes its width first, so in a narrow panel it is the tracks that lose room.
    masterArea = stripBand.removeFromRight (juce::jmin (stripBand.getWidth(), stripWidth));
    trackArea = stripBand.withWidth (juce::jmin (stripBand.getWidth(), numTracks * stripWidth));

    std::array<juce::Rectangle<int>, 3> rows;

    for (auto& row : rows)
        row = controls.removeFromTop (juce::jmin (controls.getHeight(), b));

    const auto meterWidth = juce::jmax ((int) ((float) stripWidth * 0.02f), 0);
    // The bottom 8 percent of the panel height is left out for the caption band. paintStrip and
    // valueAt use the same share, so the three must change together.
    const auto meterHeight = juce::jmax (trackArea.getHeight() - percentOf (H, 8.0f), 0);
    auto columns = trackArea.getWidth();

    for (int t = 0; t < numTracks; ++t)
    {
        const auto i = (size_t) t;
        const auto x = trackArea.getX() + t * stripWidth;
        // columns is the width still unassigned. If 200 pixels remain for strips of 90, the tracks
        // get 90, 90, 20 and then 0.
        const auto w = juce::jmax (juce::jmin (columns, stripWidth), 0);
        columns -= w;

        soloButtons[i]->setBounds (x, rows[0].getY(), w, rows[0].getHeight());
        muteButtons[i]->setBounds (x, rows[1].getY(), w, rows[1].getHeight());
        panSteppers[i]->setBounds (x, rows[2].getY(), w, rows[2].getHeight());
        levelIndicators[i]->setBounds (x + (int) ((float) stripWidth * 0.25f), trackArea.getY(), meterWidth, meterHeight);
    }

    masterLevelLeft->setBounds (masterArea.getX() + (int) ((float) stripWidth * 0.2f), trackArea.getY(), meterWidth, meterHeight);
    masterLevelRight->setBounds (masterArea.getX() + (int) ((float) stripWidth * 0.27f), trackArea.getY(), meterWidth, meterHeight);

    const auto c = juce::jmin (masterArea.getHeight(), percentOf (H, 8.0f));
    // The button lies to the right of the master strip, outside masterArea, so that a press on it
    // is not taken for a volume change.
    resetButton->setBounds (masterArea.getRight() + juce::roundToInt ((float) stripWidth * 0.15f), masterArea.getBottom() - c + percentOf (H, 2.0f), masterArea.getWidth(), c);
}

void OVMixerPanel::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // The component is opaque and must fill all its pixels. This strip lies behind the rounded
    // bottom corners of the panel, which would otherwise leave them unpainted.
    const auto s = (float) juce::jmin (getHeight(), (int) (W / 100.0f));
    g.setColour (OVColours::editorBackground);
    g.fillRect (0.0f, H - s, W, s);

    g.setColour (OVColours::panel);
    // The rectangle starts above the top edge so that only its bottom corners show as rounded: at
    // a width of 1000 it begins at -10 with a radius of 4.
    g.fillRoundedRectangle (0.0f, -W / 100.0f, W, H + W / 100.0f, W * 0.4f / 100.0f);

    const auto inset = (float) stripWidth * 0.1f;
    paintStrip (g, masterArea.toFloat().reduced (inset, 0.0f), 0);

    for (int t = 0; t < numTracks; ++t)
    {
        // The intersection cuts a column that reaches past trackArea in a narrow panel.
        const auto column = juce::Rectangle<int> (trackArea.getX() + t * stripWidth, trackArea.getY(), stripWidth, trackArea.getHeight()).getIntersection (trackArea);
        paintStrip (g, column.toFloat().reduced (inset, 0.0f), t + 1);
    }

    // The close mark is only painted and has no component of its own; the click is that of the
    // panel, and down selects the pressed icon.
    const auto d = W * 2.8f / 100.0f;
    const juce::Rectangle<float> square (W * 97.3f / 100.0f - d, W * 2.1f / 100.0f, d, d);
    g.setColour (OVColours::well);
    g.fillRoundedRectangle (square, d * 16.0f / 100.0f);

    if (auto* icon = getIcon (down ? "close_on" : "close_off"))
        icon->drawWithin (g, square.reduced (d * 37.0f / 100.0f), juce::RectanglePlacement::centred, 1.0f);
}

// Paints the strip of index 0, the master, or of a track counted from 1. The caption band is cut
// off the bottom first, so what is left of r is exactly the height over which the volume runs.
void OVMixerPanel::paintStrip (juce::Graphics& g, juce::Rectangle<float> r, int index) const
{
    const auto H = (float) getHeight();
    const auto sw = (float) stripWidth;

    auto band = r.removeFromBottom (juce::jmin (r.getHeight(), H * 8.0f / 100.0f)).reduced (0.0f, H / 100.0f);

    const auto v = (float) (index == 0 ? sequencer->getMasterVolume() : sequencer->getTrack (index - 1).getState().volume);
    // The unfilled part above the bar: a volume of 75 in a height of 200 leaves 50 pixels.
    const auto empty = (100.0f - v) * r.getHeight() / 100.0f;
    const auto colour = OVTrackColours::of (index);

    g.setFont (OVFonts::getRegular (H * 2.3f / 100.0f, 0.1f));

    if (index == 0)
    {
        g.setColour (OVColours::activeText);
        g.drawText ("MASTER", band, juce::Justification::centredBottom, true);
    }
    else
    {
        auto iconColumn = band.withWidth (juce::jmin (band.getWidth(), 0.3f * sw));

        if (auto& icon = trackIcons[(size_t) (index - 1)])
            icon->drawWithin (g, iconColumn.reduced (H * 1.2f / 100.0f, 0.0f), juce::RectanglePlacement::xMid | juce::RectanglePlacement::yBottom, 1.0f);

        // Trimming the right by the width the icon takes on the left keeps the number in the
        // middle of the strip.
        const auto numberArea = band.withTrimmedLeft (iconColumn.getWidth()).withTrimmedRight (0.3f * sw);
        g.setColour (colour);
        g.drawText (juce::String (index), numberArea.withWidth (juce::jmax (numberArea.getWidth(), 0.0f)), juce::Justification::centredBottom, true);
    }

    const auto valueWidth = juce::jmin (r.getWidth(), 0.3f * sw);
    const auto textHeight = H * 2.0f / 100.0f;
    g.setColour (OVColours::activeText);
    // The percentage follows the top of the bar but stops one text height above the bottom, so at
    // 0 it does not run into the caption.
    g.drawText (juce::String ((int) v) + "%", juce::Rectangle<float> (r.getRight() - valueWidth, r.getY() + juce::jmin (empty, r.getHeight() - textHeight), valueWidth, textHeight), juce::Justification::centredRight, false);

    // The bar sits between the level meter on its left and the percentage on its right. For a
    // strip of 90, r is 72 wide, the text takes 27 and the bar gets the remaining 9 after 36 of
    // spacing.
    const juce::Rectangle<float> bar (r.getX() + 0.35f * sw, r.getY(), juce::jmax (r.getWidth() - valueWidth - 0.4f * sw, 0.0f), r.getHeight());
    const auto corner = bar.getWidth() * 50.0f / 100.0f;
    g.setColour (OVColours::well);
    g.fillRoundedRectangle (bar, corner);
    g.setColour (colour);
    g.fillRoundedRectangle (bar.withTrimmedTop (juce::jmin (empty, bar.getHeight())), corner);
}

// Positions beside the strips are clamped, so a drag past either end keeps setting the first or
// last track. With strips of 90, an x 185 pixels into trackArea gives column 2. The guard avoids a
// division by zero before the first layout.
int OVMixerPanel::columnAt (int x) const noexcept
{
    if (stripWidth <= 0)
        return 0;

    return juce::jlimit (0, numTracks - 1, (x - trackArea.getX()) / stripWidth);
}

// Maps height to a volume from 0 to 100, with the top of the strip as 100. Over a span of 290, a
// pointer 58 pixels down gives 80. Positions above the strip give 100, and the caption band and
// anything below it give 0.
int OVMixerPanel::valueAt (int y) const noexcept
{
    const auto span = (float) (trackArea.getHeight() - percentOf (getHeight(), 8.0f));

    if (span <= 0.0f)
        return 0;

    return juce::roundToInt (juce::jlimit (0.0f, 1.0f, 1.0f - (float) (y - trackArea.getY()) / span) * 100.0f);
}

void OVMixerPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();

    if (masterArea.contains (at) || trackArea.contains (at))
    {
        // The second press of a double-click joins the first press's step, as the reset does.
        if (e.getNumberOfClicks() > 1)
            manager.actionManager.continueLastAction();

        actionSteps.startAction();
        draggingVolume = true;
        // Sets the volume at once under the pointer. The base class is not told of this press, so
        // isDown stays false and mouseUp can tell a volume gesture from a click on the panel.
        mouseDrag (e);
        return;
    }

    // Beside and below the strips, and just above them, the background is inert.
    if (at.x <= trackArea.getRight() && at.y >= trackArea.getY() - percentOf (getHeight(), 5.0f))
        return;

    juce::Button::mouseDown (e);
}

void OVMixerPanel::mouseDrag (const juce::MouseEvent& e)
{
    // Events forwarded by a solo or mute button still carry that button as their component.
    if (e.eventComponent != this)
    {
        // Painting solo or mute across the tracks from the button the gesture began on.
        const auto x = e.getEventRelativeTo (this).getPosition().x;
        const auto* source = e.eventComponent;

        if (source == nullptr || stripWidth <= 0 || x < trackArea.getX())
            return;

        const auto column = (x - trackArea.getX()) / stripWidth;
        const auto id = source->getComponentID();

        // Columns past the last track are ignored here, unlike in columnAt, so painting stops at
        // the edge.
        if (column >= numTracks || id.length() < 3)
            return;

        // The value painted is the current state of the track where the gesture began: dragging
        // from "tm2" over column 5 copies the mute of track 2 to track 5.
        const auto& from = sequencer->getTrack (juce::jlimit (0, numTracks - 1, id.getTrailingIntValue())).getState();
        auto& target = sequencer->getTrack (column);

        if (id[1] == 'm')
            target.setMute (from.mute);
        else if (id[1] == 's')
            target.setSolo (from.solo);

        return;
    }

    if (! draggingVolume)
    {
        if (isDown())
            juce::Button::mouseDrag (e);

        return;
    }

    const auto value = (unsigned char) valueAt (e.getPosition().y);
    const auto start = e.getMouseDownPosition().roundToInt();

    // The press position decides between tracks and master for the whole gesture, while the
    // current x picks the track. A drag across the strips thus draws a volume for each one it
    // passes, and never slips over to the master.
    if (trackArea.contains (start))
        sequencer->getTrack (columnAt (e.getPosition().x)).setVolume (value);
    else if (masterArea.contains (start))
        sequencer->setMasterVolume (value);
}

void OVMixerPanel::mouseUp (const juce::MouseEvent& e)
{
    draggingVolume = false;

    if (isDown())
        juce::Button::mouseUp (e);
    else
        actionSteps.endAction();
}

void OVMixerPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto at = e.getMouseDownPosition().roundToInt();

    if (! masterArea.contains (at) && ! trackArea.contains (at))
        return;

    // The press has already set the volume to the pointer's height. Continuing its step before
    // starting makes the press and the return to the default one undo step.
    manager.actionManager.continueLastAction();
    actionSteps.startAction();

    if (masterArea.contains (at))
        sequencer->setMasterVolume (defaultVolume);
    else
        sequencer->getTrack (columnAt (e.getPosition().x)).setVolume (defaultVolume);

    actionSteps.endAction();
}

void OVMixerPanel::soloChanged (unsigned char track, bool on)
{
    // The model already holds the new state, so the button follows it without sending a
    // notification.
    if (track < numTracks)
        soloButtons[track]->setToggleState (on, juce::dontSendNotification);
}

void OVMixerPanel::muteChanged (unsigned char track, bool on)
{
    if (track < numTracks)
        muteButtons[track]->setToggleState (on, juce::dontSendNotification);
}

void OVMixerPanel::volumeChanged (unsigned char track, unsigned char)
{
    // The bar and its percentage both lie within the strip, so repainting this column is enough.
    repaint (trackArea.getX() + track * stripWidth, trackArea.getY(), stripWidth, trackArea.getHeight());
}

void OVMixerPanel::panChanged (unsigned char track, signed char pan)
{
    if (track >= numTracks)
        return;

    panSteppers[track]->value = pan;
    panSteppers[track]->repaint();
}

void OVMixerPanel::masterVolumeChanged (unsigned char)
{
    repaint (masterArea);
}
