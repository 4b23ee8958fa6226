#pragma once

#include "OVManager.h"
#include "OVMappingTarget.h"
#include "OVMidiMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

/** The MIDI-learn overlay: a box over every mappable control of the control, sequencer (or
    mixer) and bottom panels, showing the CC or key mapped to it. A click learns the next
    controller or note for the box's parameter, a double- or right-click clears it. The panels
    are asked for their controls through OVMappingTarget::Source; learning and the table are
    the mapping's. Hiding or deleting it stops learning; hiding it, or deleting it while it
    shows, writes the defaults file. */
class OVMappingPanel : public juce::Component,
                       private OVMidiMapping::Listener,
                       private OVManager::Listener,
                       private juce::AsyncUpdater
{
public:
    /** The editor's panels whose controls may be mapped; not owned, any may be null. */
    struct Panels
    {
        juce::Component* control = nullptr;
        juce::Component* sequencer = nullptr;
        juce::Component* mixer = nullptr;
        juce::Component* bottom = nullptr;
    };

    OVMappingPanel (OVManager& manager, Panels panels);
    ~OVMappingPanel() override;

    /** Hides every box and shows those of the targets listed now; the box that is learning
        stays toggled. The editor calls it when learn is switched on. */
    void updateBoxes();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    /** One parameter's box; toggled while it learns. */
    class MappingBox : public juce::Button
    {
    public:
        MappingBox (unsigned short index, OVMappingPanel& owner);

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

        const unsigned short index;

    private:
        void clear();

        OVMappingPanel& panel;
    };

    /** The box of a parameter id, or null for an id outside the table. */
    MappingBox* getBox (juce::uint16 parameterId) const;

private:
    void mappingChanged (unsigned short index, const OVMidiMapping::Mapping&) override;
    void mappingsReset() override;
    void activeUnitChanged (OVUnitType) override;
    void activeTrackChanged (unsigned char) override;
    void handleAsyncUpdate() override;
    void stopLearning();

    OVManager& manager;
    OVMidiMapping& midiMapping;
    const Panels panels;
    std::unordered_map<juce::uint16, std::unique_ptr<MappingBox>> boxes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVMappingPanel)
};
