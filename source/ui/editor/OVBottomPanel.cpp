/*
 * Lays a performance keyboard over the whole panel with a strip of buttons on top, and ties each
 * button to a setting or command of the sequencer or the performance manager. A click writes to
 * the model, and the listener callbacks write the model's value back to the buttons without a
 * notification, so the two directions don't feed each other. The mapping methods lead from
 * parameter ids to these same buttons. Listeners are attached once the buttons exist and detached
 * before they go, because the callbacks use the buttons directly.
 */
#include "OVBottomPanel.h"

#include "OVColours.h"
#include "OVPercent.h"

namespace
{
const juce::Colour buttonFill { 0xFF363842 };
const juce::Colour buttonOn { 0xFF603F52 };
// Four octaves of seven white keys; resized() divides the panel's width by this to get the key
// width.
constexpr int numWhiteKeys = 28;
// Each id needs a case in getControlForParameter(), because getMappingTargets() takes the bounds
// of whatever it returns. MOVE, LOCK and CLEAR have no id.
constexpr std::array<uint16_t, 7> mappableParameters { 2000, 2001, 2010, 2020, 2021, 2022, 2030 };

} // namespace

OVBottomPanel::OVBottomPanel (OVManager& m)
    : manager (m)
    , sequencer (&m.sequencer)
    , performanceManager (&m.performanceManager)
{
    // An opaque component promises JUCE that it covers its whole area, which paint() does with its
    // fill.
    setOpaque (true);

    // Added before the buttons so that it lies behind them; the strip of buttons overlaps its
    // upper part.
    keyboard = std::make_unique<OVPerformanceKeyboard> (manager);
    addAndMakeVisible (*keyboard);

    const auto action = performanceManager->getSnapshotAction();
    auto& perform = *performanceManager;

    fxButton = makeButton ("FX OFF", true, sequencer->getCueModeFx());
    fxButton->toggledText = "FX ON";
    fxButton->onClick = [this]
    { sequencer->setCueModeFx (fxButton->getToggleState()); };

    holdCueButton = makeButton ("HOLD", true, perform.getHoldCue());
    holdCueButton->onClick = [this]
    { performanceManager->setHoldCue (holdCueButton->getToggleState()); };

    holdSoloButton = makeButton ("HOLD", true, perform.getHoldSolo());
    holdSoloButton->onClick = [this]
    { performanceManager->setHoldSolo (holdSoloButton->getToggleState()); };

    generateButton = makeButton ("GENERATE", false, false);
    generateButton->onClick = [this]
    { performanceManager->generateSnapshots(); };

    moveButton = makeButton ("MOVE", true, action == OVSnapshotAction::move);
    setActionButton (*moveButton, OVSnapshotAction::move);
    lockButton = makeButton ("LOCK", true, action == OVSnapshotAction::lock);
    setActionButton (*lockButton, OVSnapshotAction::lock);
    clearButton = makeButton ("CLEAR", true, action == OVSnapshotAction::clear);
    setActionButton (*clearButton, OVSnapshotAction::clear);

    clearAllButton = makeButton ("CLEAR ALL", false, false);
    clearAllButton->onClick = [this]
    { performanceManager->clearAllSnapshots(); };

    holdSnapshotButton = makeButton ("HOLD", true, perform.getHoldSnapshot());
    holdSnapshotButton->onClick = [this]
    { performanceManager->setHoldSnapshot (holdSnapshotButton->getToggleState()); };

    quantButton = makeButton ("Q", true, perform.getQuantMode());
    quantButton->onClick = [this]
    { performanceManager->setQuantMode (quantButton->getToggleState()); };

    sequencer->addListener (this);
    performanceManager->addListener (this);
}

OVBottomPanel::~OVBottomPanel()
{
    sequencer->removeListener (this);
    performanceManager->removeListener (this);

    quantButton.reset();
    holdSnapshotButton.reset();
    clearAllButton.reset();
    clearButton.reset();
    lockButton.reset();
    moveButton.reset();
    generateButton.reset();
    holdSoloButton.reset();
    holdCueButton.reset();
    fxButton.reset();
    keyboard.reset();
}

std::unique_ptr<OVTextButton> OVBottomPanel::makeButton (const char* text, bool toggles, bool initialState)
{
    auto button = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
    button->setButtonText (text);
    button->drawBackground = true;
    button->insetX = 9.0f;
    button->insetY = 18.0f;
    button->cornerSize = 10.0f;
    button->normalColour = buttonFill;
    button->textOnColour = OVColours::accent;

    if (toggles)
    {
        // JUCE flips the toggle before it calls onClick, so the click handlers read the new state.
        button->setClickingTogglesState (true);
        button->onColour = buttonOn;
        button->setToggleState (initialState, juce::dontSendNotification);
    }
    else
    {
        button->downColour = buttonOn;
    }

    addAndMakeVisible (*button);
    return button;
}

// Makes the button one of three exclusive choices. Turning MOVE on sends move, and
// snapshotActionChanged() then clears LOCK and CLEAR; turning MOVE off again sends none. The
// lambda may hold a reference to the button because the button itself owns the lambda.
void OVBottomPanel::setActionButton (OVTextButton& button, OVSnapshotAction action)
{
    button.onClick = [this, &button, action]
    { performanceManager->setSnapshotAction (button.getToggleState() ? action : OVSnapshotAction::none); };
}

void OVBottomPanel::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::editorBackground);
}

void OVBottomPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    keyboard->setBounds (0, 0, W, H);
    // Divided as floats so that the keys fill the width: 1000 pixels give 35.7 per key, where
    // whole numbers would leave 20 pixels over.
    keyboard->setKeyWidth ((float) W / (float) numWhiteKeys);

    const auto S = juce::jmin (H, percentOf (H, 27.3f));
    const auto m = percentOf (S, 9.0f) + 2;
    const auto b = percentOf (W, 6.3f);

    // The left quarter holds FX and the cue HOLD, packed against its right edge less the margin m.
    // With W = 1000 and m = 7, f is 243 and b is 63, so HOLD spans 180 to 243 and FX 117 to 180.
    const auto a = juce::jmin (W, percentOf (W, 25.0f));
    auto f = juce::jmax (a - m, 0);
    const auto holdCueWidth = juce::jmin (f, b);
    holdCueButton->setBounds (f - holdCueWidth, 0, holdCueWidth, S);
    fxButton->setBounds (holdCueButton->getX() - b, 0, holdCueWidth, S);

    const auto c = juce::jmin (W - a, percentOf (W, 25.0f));
    f = juce::jmax (c - m, 0);
    const auto holdSoloWidth = juce::jmin (f, b);
    holdSoloButton->setBounds (a + f - holdSoloWidth, 0, holdSoloWidth, S);

    // What is left after both quarters, less one margin. From here r is the right edge of the free
    // space, counted from a + c, and it can't fall below 0.
    auto r = W - a - c;
    r -= juce::jmin (r, m);
    const auto takeFromRight = [&] (juce::Component& button, int width)
    {
        width = juce::jmin (r, width);
        r -= width;
        button.setBounds (a + c + r, 0, width, S);
    };

    takeFromRight (*quantButton, S);

    // Listed from right to left. On a narrow panel the space runs out at the end of the list, so
    // GENERATE is the first to shrink to nothing.
    for (auto* button : { holdSnapshotButton.get(), clearAllButton.get(), clearButton.get(), lockButton.get(), moveButton.get(), generateButton.get() })
        takeFromRight (*button, b);
}

std::vector<OVMappingTarget> OVBottomPanel::getMappingTargets() const
{
    std::vector<OVMappingTarget> targets;

    // The buttons are direct children, so their bounds are already in this panel's coordinates.
    for (const auto id : mappableParameters)
        targets.push_back ({ id, getControlForParameter (id)->getBounds() });

    return targets;
}

juce::Button* OVBottomPanel::getControlForParameter (uint16_t parameterId) const
{
    switch (parameterId)
    {
        case 2000:
            return fxButton.get();
        case 2001:
            return holdCueButton.get();
        case 2010:
            return holdSoloButton.get();
        case 2020:
            return generateButton.get();
        case 2021:
            return clearAllButton.get();
        case 2022:
            return holdSnapshotButton.get();
        case 2030:
            return quantButton.get();
        default:
            return nullptr;
    }
}

void OVBottomPanel::cueModeFxChanged (bool on)
{
    fxButton->setToggleState (on, juce::dontSendNotification);
}

// Sets all three buttons from one value, so at most one is lit and none lights none of them.
void OVBottomPanel::snapshotActionChanged (OVSnapshotAction action)
{
    moveButton->setToggleState (action == OVSnapshotAction::move, juce::dontSendNotification);
    lockButton->setToggleState (action == OVSnapshotAction::lock, juce::dontSendNotification);
    clearButton->setToggleState (action == OVSnapshotAction::clear, juce::dontSendNotification);
}

void OVBottomPanel::holdCueChanged (bool on)
{
    holdCueButton->setToggleState (on, juce::dontSendNotification);
}

void OVBottomPanel::holdSoloChanged (bool on)
{
    holdSoloButton->setToggleState (on, juce::dontSendNotification);
}

void OVBottomPanel::holdSnapshotChanged (bool on)
{
    holdSnapshotButton->setToggleState (on, juce::dontSendNotification);
}

void OVBottomPanel::quantModeChanged (bool on)
{
    quantButton->setToggleState (on, juce::dontSendNotification);
    keyboard->repaint();
}
