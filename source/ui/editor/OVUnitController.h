#pragma once

#include "OVDrawableButton.h"
#include "OVManager.h"

/** One unit's three buttons in the control panel: dice the unit now, reset it (or clear its
    locks in lock mode), and whether the global dice includes it. The Sequencer's controller
    acts on the pattern, the others on the units of the selected tracks. */
class OVUnitController : public juce::Component, private OVManager::Listener, private OVDice::Listener, private OVDiceTrack::Listener
{
public:
    OVUnitController (OVManager& manager, OVUnitType unit);
    ~OVUnitController() override;

    /** Flashes the dice image, fading over 450 ms; nothing shows while the panel is hidden. */
    void blink();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Only paints: the dice image that flashes over the dice button. */
    class BlinkImage : public juce::Component
    {
    public:
        BlinkImage();
        void paint (juce::Graphics& g) override;
    };

    OVManager& manager;
    const OVUnitType unit;
    const std::unique_ptr<OVDrawableButton> diceButton, resetButton, activeButton;
    BlinkImage blinkImage;

private:
    void activeTrackChanged (unsigned char track) override;
    void diceActiveChanged (unsigned char track, OVUnitType changedUnit, bool on) override;
    void sequencerDiceActiveChanged (bool on) override;

    void diceUnit();
    void resetUnit();
    void setUnitActive();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVUnitController)
};
