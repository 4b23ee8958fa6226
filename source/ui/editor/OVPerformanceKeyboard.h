#pragma once

#include "OVManager.h"
#include "OVPlayhead.h"
#include "ovk/Animator.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>

/** The four-octave performance keyboard on the performance manager's key state: it shows what
    the model made of every key and stores, recalls, moves, locks and clears snapshots by click
    and drag. Presses go through the performance manager, never straight into the key state, so
    that the lock order holds. Message thread only. */
class OVPerformanceKeyboard : public juce::MidiKeyboardComponent,
                              public juce::DragAndDropContainer,
                              public juce::DragAndDropTarget,
                              public OVPlayhead::Listener,
                              public OVSequencer::Listener,
                              public OVPerformanceManager::Listener,
                              public OVActionManager::Listener
{
public:
    explicit OVPerformanceKeyboard (OVManager& manager);
    ~OVPerformanceKeyboard() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void drawWhiteNote (int key, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int key, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver, juce::Colour noteFillColour) override;
    bool mouseDownOnKey (int key, const juce::MouseEvent& e) override;
    bool mouseDraggedToKey (int key, const juce::MouseEvent& e) override;
    juce::String getWhiteNoteText (int key) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void playingChanged (bool playing) override;
    void performanceCueChanged (unsigned char index, bool on) override;
    void performanceSoloChanged (unsigned char index, bool on) override;
    void snapshotCleared() override;
    void keysChanged() override;
    void snapshotChanged (unsigned char slot) override;
    void currentSnapshotChanged() override;

    static constexpr uint8_t noSlot = 255;

private:
    void blink (uint8_t slot);
    bool updateBlink();
    void press (int key);
    void releasePressed();
    void startSnapshotDrag (int key);
    void repaintKey (int key);
    void paintZoneHeader (juce::Graphics& g, juce::Rectangle<float> panel, const char* icon, const char* title, float iconShrink, float S);
    juce::String getNoteName (int key) const;

    OVManager& manager;
    OVPlayhead* const playhead;
    OVSequencer* const sequencer;
    OVActionManager* const actionManager;
    OVPerformanceManager* const performanceManager;
    OVMidiManager* const midiManager;
    std::shared_ptr<ovk::Animator> animator;
    uint8_t dragSlot = noSlot;
    int pressedKey = -1; // the key this keyboard pressed in the performance manager
    std::array<juce::Colour, OVActionManager::numSnapshots> blinkColours {};
    int headerHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVPerformanceKeyboard)
};
