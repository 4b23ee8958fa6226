#pragma once

#include "OVComboLAF.h"
#include "OVDrawableButton.h"
#include "OVManager.h"
#include "OVPresetTagComboLAF.h"
#include "OVStepper.h"
#include "OVTextButton.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The settings overlay: MIDI inputs, the mapping channel, the four keyboard zones and the 127
    mappings, the sample library folder, and in the standalone program the output device. It
    edits the MIDI manager and the mapping directly; hiding it, or deleting it while it shows,
    writes the defaults file. */
class OVSettingsPanel : public juce::Component,
                        private OVMidiMapping::Listener,
                        private juce::ComboBox::Listener,
                        private juce::Button::Listener
{
public:
    /** The standalone program's output: its device manager and why nothing plays (empty while
        a device is open). Empty in the plug-ins. */
    struct AudioOutput
    {
        juce::AudioDeviceManager* devices = nullptr;
        std::function<juce::String()> problem;

        /** The output of this process's standalone holder, or none. */
        static AudioOutput ofStandaloneHolder();
    };

    /** One entry of the device combo: item id = position + 1, unique for any number of
        devices and types. */
    struct DeviceItem
    {
        juce::String typeName, deviceName;
    };

    /** output is empty in the plug-ins. */
    OVSettingsPanel (OVManager& manager, bool standalone, AudioOutput output);
    ~OVSettingsPanel() override;

    /** Re-reads everything shown; the editor calls it when it opens the panel. */
    void refresh();

    /** Rebuilds the device combo from the device manager's types; nothing in the plug-ins. */
    void updateAudioDeviceSection();

    /** Opens the device chosen in the combo, on the message thread without the audio callback
        lock: closing a device waits for its audio thread, which may be waiting for that lock. */
    void applyAudioDevice();

    const std::vector<DeviceItem>& getDeviceItems() const noexcept { return deviceItems; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    class PerformanceListModel;
    class PerformanceListItem;
    class MidiInputsListModel;
    class MidiMappingsListModel;
    class MidiMappingsListItem;

    /** The mapping rows' CC and key choosers: lit while a number is chosen, compact menus as
        wide as the box. */
    class MappingComboLAF : public OVPresetTagComboLAF
    {
    public:
        MappingComboLAF();
        void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight, const juce::PopupMenu::Options& options) override;
    };

private:
    void mappingChanged (unsigned short index, const OVMidiMapping::Mapping&) override;
    void mappingsReset() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void chooseLibraryFolder();
    void paintSection (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title) const;
    juce::Rectangle<int> getLibraryArea() const;
    void setRowHeight (juce::ListBox& list, int height);

    std::unique_ptr<PerformanceListModel> performanceModel;
    std::unique_ptr<MidiInputsListModel> midiInputsModel;
    std::unique_ptr<MidiMappingsListModel> midiMappingsModel;

    OVManager& manager;
    OVMidiManager& midiManager;
    OVMidiMapping& midiMapping;
    const bool standalone;
    const AudioOutput output;

    // These edits are settings, not history: the steppers make no undo steps.
    OVActionSteps noHistory;

    OVComboLAF deviceComboLAF, octaveComboLAF;
    MappingComboLAF mappingComboLAF;

public:
    std::unique_ptr<OVDrawableButton> closeButton;
    std::unique_ptr<juce::ComboBox> deviceCombo;
    std::unique_ptr<OVStepper> mappingChannelStepper;
    std::unique_ptr<juce::ListBox> performanceList, midiInputsList, midiMappingsList;
    std::unique_ptr<OVTextButton> resetButton, libraryButton;

private:
    std::vector<DeviceItem> deviceItems;
    std::unique_ptr<juce::FileChooser> libraryChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVSettingsPanel)
};

/** The four keyboard zones: each row's MIDI channel and root octave. */
class OVSettingsPanel::PerformanceListModel : public juce::ListBoxModel
{
public:
    PerformanceListModel (OVSettingsPanel& panel, OVMidiManager& midiManager);

    int getNumRows() override { return OVMidiManager::numZones; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    /** The octaves after zone chooses octave: the zone that had it takes the zone's old one,
        so no two zones share an octave. */
    static std::array<unsigned char, OVMidiManager::numZones> withOctave (std::array<unsigned char, OVMidiManager::numZones> octaves, int zone, unsigned char octave);

private:
    OVSettingsPanel& panel;
    OVMidiManager& midiManager;
};

class OVSettingsPanel::PerformanceListItem : public juce::Component
{
public:
    PerformanceListItem (unsigned char row, OVActionSteps& actions, juce::LookAndFeel& octaveLook);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const unsigned char row;
    OVStepper channelStepper;
    juce::ComboBox octaveCombo;
};

/** The MIDI inputs, each switched on or off by a click; the plug-ins' first row is the host. */
class OVSettingsPanel::MidiInputsListModel : public juce::ListBoxModel
{
public:
    MidiInputsListModel (OVSettingsPanel& panel, OVMidiManager& midiManager);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

private:
    bool hasHostRow() const noexcept { return ! panel.standalone; }

    OVSettingsPanel& panel;
    OVMidiManager& midiManager;
};

/** The 127 mappings in table order. */
class OVSettingsPanel::MidiMappingsListModel : public juce::ListBoxModel
{
public:
    explicit MidiMappingsListModel (OVSettingsPanel& panel);

    int getNumRows() override { return OVMidiMapping::numControllers; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

private:
    OVSettingsPanel& panel;
};

/** One mapping: its name, CC or key, and the number. Its id is "mm" and the row, which the
    panel's handlers read back. */
class OVSettingsPanel::MidiMappingsListItem : public juce::Component
{
public:
    MidiMappingsListItem (OVMidiMapping& mapping, juce::LookAndFeel& comboLook);

    /** Shows the row's mapping; sends nothing. */
    void update();
    void resized() override;

    int getRow() const { return getComponentID().getTrailingIntValue(); }

    OVMidiMapping& mapping;
    juce::Label nameLabel;
    OVTextButton modeToggle;
    juce::ComboBox ccCombo, keyCombo;
};
