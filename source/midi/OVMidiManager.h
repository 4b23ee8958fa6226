#pragma once

#include "OVMidiMapping.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The instrument's MIDI input: device and host MIDI, routed to the performance keys (notes in
    the four zone octaves) or to the mapping (everything else that passes the mapping channel).
    Keeps the MIDI settings, stored as the "Midi" element.

    Lock order: the processor's callback lock, then this manager's lock, then what the routed
    calls take. Device messages arrive without the callback lock, so they take it first. A device
    is opened and closed with neither lock held: its thread may be waiting for them to deliver. */
class OVMidiManager : private juce::MidiInputCallback,
                      private juce::Timer
{
public:
    static constexpr int numZones = 4;

    std::function<void()> onMidiInputsChanged;
    std::function<void()> onZonesChanged;
    std::function<void()> onMappingChannelChanged;

    /** An open input device; destroying it closes it. */
    class OpenDevice
    {
    public:
        virtual ~OpenDevice() = default;
    };

    /** Opens and starts the input with that identifier, delivering to the callback; null when it
        cannot be opened. */
    using DeviceOpener = std::function<std::unique_ptr<OpenDevice> (const juce::String& identifier, juce::MidiInputCallback& callback)>;

    OVMidiManager (const juce::CriticalSection& callbackLock,
                   juce::MidiKeyboardState& performanceKeys,
                   bool isStandalone,
                   DeviceOpener opener = openSystemDevice);
    ~OVMidiManager() override;

    /** The block's MIDI, on the audio thread with the callback lock held. */
    void handleHostMidi (const juce::MidiBuffer& midi) noexcept;

    /** Routes one message as a device message; any thread. */
    void handleMessage (const juce::MidiMessage& message);

    /** 0 is any channel, 1 to 16 one channel; others are ignored. */
    void setMappingChannel (unsigned char channel);
    void setZoneChannel (unsigned char zone, unsigned char channel);

    /** Octaves above 10 are ignored. */
    void setZoneOctaves (const std::array<unsigned char, numZones>& octaves);
    /** Message thread; opens or closes the device with no lock held. */
    void setMidiInputEnabled (const juce::String& identifier, bool enabled);
    void setHostInput (bool on) noexcept { hostInput = on; }

    const juce::Array<juce::MidiDeviceInfo>& getInputs() const noexcept { return inputs; }
    bool isMidiInputEnabled (const juce::String& identifier) const;
    unsigned char getMappingChannel() const noexcept { return mappingChannel; }
    unsigned char getZoneChannel (int zone) const noexcept { return zoneChannel[(size_t) juce::jlimit (0, numZones - 1, zone)]; }
    unsigned char getZoneOctave (int zone) const noexcept { return zoneOctave[(size_t) juce::jlimit (0, numZones - 1, zone)]; }
    bool getHostInput() const noexcept { return hostInput; }
    OVMidiMapping& getMapping() noexcept { return mapping; }

    void saveSettingsToXml (juce::XmlElement* element) const;
    void loadSettingsFromXml (const juce::XmlElement* element);

    /** "C3" is 60, "C#3" and "Db3" 61, "A" 45, "60" 60. */
    static int parseNoteName (const juce::String& text);

    static std::unique_ptr<OpenDevice> openSystemDevice (const juce::String& identifier, juce::MidiInputCallback& callback);

private:
    struct EnabledDevice
    {
        juce::String identifier;
        std::unique_ptr<OpenDevice> device;
    };

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;
    void timerCallback() override;
    void route (const juce::MidiMessage& message);

    const juce::CriticalSection& callbackLock;
    juce::MidiKeyboardState& keys;
    const bool standalone;
    const DeviceOpener openDevice;
    std::vector<EnabledDevice> enabledDevices;
    OVMidiMapping mapping;
    unsigned char mappingChannel = 0;
    std::array<unsigned char, numZones> zoneChannel {};
    std::array<unsigned char, numZones> zoneOctave { 3, 4, 5, 6 };
    std::atomic<bool> hostInput { true };
    juce::Array<juce::MidiDeviceInfo> inputs;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (OVMidiManager)
};
