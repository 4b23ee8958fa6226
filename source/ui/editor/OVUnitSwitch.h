#pragma once

#include "OVManager.h"
#include "ovk/Animator.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Six named cells under the unit controllers that choose the active unit; the chosen cell
    cross-fades in over nine animation ticks. */
class OVUnitSwitch : public juce::Component, private OVManager::Listener
{
public:
    explicit OVUnitSwitch (OVManager& manager);
    ~OVUnitSwitch() override;

    /** Called on every press, before the active unit is set. */
    std::function<void()> onChange;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void activeUnitChanged (OVUnitType unit) override;

    OVManager& manager;
    std::shared_ptr<ovk::Animator> animator;
    uint8_t selected = 0;
    uint8_t previous = 0;
    float cellWidth = 0.0f;
    float progress = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVUnitSwitch)
};
