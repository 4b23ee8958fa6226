#pragma once

#include "OVActionSteps.h"
#include "OVDrawableButton.h"
#include "OVLevelIndicator.h"
#include "OVManager.h"
#include "OVTextButton.h"
#include "ovk/Animator.h"

/** One track row of the sequencer panel. Only its margins hold controls: the track selector
    (click selects, double-click dices), solo and mute on the left; lock, erase and the level
    meter on the right. The middle column belongs to the views the panel lays over it. The
    row itself takes no clicks. Message thread only.
*/
class OVTrackView : public juce::Component, private OVManager::Listener, private OVTrack::Listener, private OVDiceTrack::Listener
{
public:
    /** The track selector: a toggle with the track's colour as a stripe down its left edge. */
    class TrackToggle : public OVTextButton
    {
    public:
        TrackToggle();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    OVTrackView (uint8_t track, OVManager& manager, OVActionSteps& actionSteps);
    ~OVTrackView() override;

    void resized() override;

    /** The stripe colour of a selector text: a track number, or the colour of all tracks. */
    static juce::Colour colourOfSelector (const juce::String& text);

    const uint8_t trackIndex;
    std::unique_ptr<TrackToggle> trackToggle;
    std::unique_ptr<OVTextButton> soloButton, muteButton;
    std::unique_ptr<OVDrawableButton> lockButton, eraseButton;
    std::unique_ptr<OVLevelIndicator> levelIndicator;

private:
    void activeTrackChanged (unsigned char track) override;
    void soloChanged (unsigned char track, bool solo) override;
    void muteChanged (unsigned char track, bool mute) override;
    void lockedChanged (unsigned char track, bool locked) override;
    void stepMeter();

    OVManager& manager;
    OVSequencer& sequencer;
    OVTrack& track;
    OVDiceTrack& diceTrack;
    OVActionSteps& actions;
    std::shared_ptr<ovk::Animator> animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVTrackView)
};
