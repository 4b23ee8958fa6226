/*
 * Declares the lane as a component that takes both internal drags and files from the desktop, and
 * that listens to its track, audio file and dice track. It owns its buttons and borrows everything
 * else through the panel. The listener bases are private, so only the class itself can register it
 * with those objects.
 */
#pragma once

#include "OVDrawableButton.h"
#include "OVLibraryPanel.h"
#include "OVSampleButton.h"
#include "OVTextButton.h"

/** One track's drop target and control strip. */
class OVLibraryPanel::SampleLane : public juce::Component, public juce::DragAndDropTarget, public juce::FileDragAndDropTarget, private OVAudioFile::Listener, private OVTrack::Listener, private OVDiceTrack::Listener
{
public:
    SampleLane (unsigned char track, OVLibraryPanel* panel);
    ~SampleLane() override;

    /** Flashes the dice, fading out over 450 ms. */
    void blink();

    /** Lights the track button while the track sounds. */
    void showSounding (bool sounding);

    bool isDropHighlighted() const noexcept { return dropHighlight; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    /* A separate component so that the flash can fade on its own without touching the dice button
       below it. */
    class BlinkImage : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    void highlightForDrag (const SourceDetails& details, bool on);
    void highlightForFiles (const juce::StringArray& files, bool on);
    void inEditStep (const std::function<void()>& edit);
    void chooseFile();

    void audioFileChanged() override;
    void soloChanged (unsigned char, bool solo) override;
    void muteChanged (unsigned char, bool mute) override;
    void sampleLockedChanged (unsigned char, bool locked) override;

    /* Zero-based, from 0 to 5; the wrap-around in highlightForFiles relies on that range. */
    const unsigned char track;
    /* May also be set by another lane when a drag covers several tracks. */
    bool dropHighlight = false;
    OVLibraryPanel* const panel;
    OVManager& manager;
    /* Must stay declared before audioFile, whose initialiser reads it; members are initialised in
       declaration order. */
    OVTrack* const trackObject;
    OVAudioFile* const audioFile;
    std::unique_ptr<juce::TextButton> sLTrack;
    std::unique_ptr<OVTextButton> sLSolo, sLMute;
    std::unique_ptr<OVDrawableButton> sLDice, sLLock, sLClear;
    std::unique_ptr<OVSampleButton> sLSample;
    BlinkImage blinkImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLane)
};
