#pragma once

#include "OVActionSteps.h"
#include "OVLevelIndicator.h"
#include "OVManager.h"
#include "OVMappingTarget.h"
#include "OVStepper.h"
#include "OVTextButton.h"
#include "ovk/Animator.h"

#include <array>

/** The mixer overlay over the sequencer panel: six track strips with solo, mute, pan, meter and
    volume, and the master strip with its two meters. Volumes are dragged on the strips; solo and
    mute can be painted across tracks by dragging from one button over the others. Each gesture
    is one undo step. A click on the free background above or right of the strips is a click of
    the panel itself, which the editor takes as "close". Message thread only. */
class OVMixerPanel : public juce::Button, public OVMappingTarget::Source, public OVSequencer::Listener, public OVTrack::Listener
{
public:
    static constexpr int numTracks = 6;

    /** The meter the track rows show too. */
    using LevelIndicator = OVLevelIndicator;

    explicit OVMixerPanel (OVManager& manager);
    ~OVMixerPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    void soloChanged (unsigned char track, bool on) override;
    void muteChanged (unsigned char track, bool on) override;
    void volumeChanged (unsigned char track, unsigned char volume) override;
    void panChanged (unsigned char track, signed char pan) override;
    void masterVolumeChanged (unsigned char volume) override;

    /** Solo, mute, volume and pan of each track, then the master volume and the reset. */
    std::vector<OVMappingTarget> getMappingTargets() const override;

    /** The reset button for the mixer reset; the strips' controls are no buttons to flash. */
    juce::Component* getControlForParameter (uint16_t parameterId) const override;

    /** The pan texts: 0 is "C", left "L12", right "R12"; typed text may drop the letter. */
    static juce::String panToText (int pan);
    static int textToPan (const juce::String& text);

    juce::Rectangle<int> getTrackArea() const noexcept { return trackArea; }
    juce::Rectangle<int> getMasterArea() const noexcept { return masterArea; }
    int getStripWidth() const noexcept { return stripWidth; }
    OVTextButton& getSoloButton (int track) const { return *soloButtons[(size_t) track]; }
    OVTextButton& getMuteButton (int track) const { return *muteButtons[(size_t) track]; }
    OVStepper& getPanStepper (int track) const { return *panSteppers[(size_t) track]; }
    OVTextButton& getResetButton() const { return *resetButton; }
    const LevelIndicator& getLevelIndicator (int track) const { return *levelIndicators[(size_t) track]; }
    const LevelIndicator& getMasterLevel (int channel) const { return channel == 0 ? *masterLevelLeft : *masterLevelRight; }

private:
    void updateMeters();
    void paintStrip (juce::Graphics& g, juce::Rectangle<float> r, int index) const;
    int columnAt (int x) const noexcept;
    int valueAt (int y) const noexcept;

    OVManager& manager;
    OVSequencer* sequencer;
    std::shared_ptr<ovk::Animator> animator;
    OVActionSteps actionSteps;
    int stripWidth = 0;
    juce::Rectangle<int> trackArea, masterArea;
    std::array<std::unique_ptr<OVTextButton>, numTracks> soloButtons, muteButtons;
    std::array<std::unique_ptr<OVStepper>, numTracks> panSteppers;
    std::array<std::unique_ptr<juce::Drawable>, numTracks> trackIcons;
    std::array<std::unique_ptr<LevelIndicator>, numTracks> levelIndicators;
    std::unique_ptr<LevelIndicator> masterLevelLeft, masterLevelRight;
    std::unique_ptr<OVTextButton> resetButton;
    bool draggingVolume = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVMixerPanel)
};
