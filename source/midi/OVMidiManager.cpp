/*
 * Takes MIDI from opened input devices and from the host's buffers, drops all but notes and
 * controllers, and hands the rest to route. There a note that fits a zone presses or releases a
 * key in the performance key state, and other messages go to the mapping if their channel fits.
 * Device messages take the callback lock and then the manager's own lock, which guards the list of
 * open devices and changes to the zones and channels. A timer watches the available inputs, whose
 * names the settings functions use to store and reopen devices.
 */
#include "OVMidiManager.h"

#include "OVConstants.h"

#include <algorithm>

namespace
{
// One bit per pitch class, counted from C: 0x54A has bits 1, 3, 6, 8 and 10 set, the five black
// keys.
constexpr int blackKeys = 0x54A;

// Only notes and controllers are ever routed; the rest (clock, aftertouch, bends, SysEx, active
// sensing) is dropped before any lock is taken.
bool isRoutable (const juce::uint8* bytes, int size) noexcept
{
    // Messages under three bytes get kind 0 and fail the test. The mask removes the channel, so
    // 0x93 counts as 0x90.
    const auto kind = size >= 3 ? bytes[0] & 0xf0 : 0;
    return kind == 0x80 || kind == 0x90 || kind == 0xb0;
}

// Owning this object keeps the input running: construction starts it and destruction closes it.
struct SystemDevice : OVMidiManager::OpenDevice
{
    explicit SystemDevice (std::unique_ptr<juce::MidiInput> inputToOwn)
        : input (std::move (inputToOwn))
    {
        input->start();
    }

    std::unique_ptr<juce::MidiInput> input;
};
} // namespace

OVMidiManager::OVMidiManager (const juce::CriticalSection& callbackLockToUse,
                              juce::MidiKeyboardState& performanceKeys,
                              bool isStandalone,
                              DeviceOpener opener)
    : callbackLock (callbackLockToUse)
    , keys (performanceKeys)
    , standalone (isStandalone)
    , openDevice (std::move (opener))
{
    // Filled before the timer starts, so the first tick has a list to compare with and reports
    // only a real change.
    inputs = juce::MidiInput::getAvailableDevices();
    startTimer (2000);
}

OVMidiManager::~OVMidiManager()
{
    stopTimer();

    // Outlives the lock scope, so the devices are closed after the lock is released. Closing one
    // under the lock could wait for a callback that is itself waiting for the lock in
    // handleMessage.
    std::vector<EnabledDevice> closing;

    {
        const juce::ScopedLock sl (lock);
        std::swap (closing, enabledDevices);
    }
}

std::unique_ptr<OVMidiManager::OpenDevice> OVMidiManager::openSystemDevice (const juce::String& identifier, juce::MidiInputCallback& callback)
{
    if (auto input = juce::MidiInput::openDevice (identifier, &callback))
        return std::make_unique<SystemDevice> (std::move (input));

    return nullptr;
}

void OVMidiManager::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    handleMessage (message);
}

void OVMidiManager::handleMessage (const juce::MidiMessage& message)
{
    if (! isRoutable (message.getRawData(), message.getRawDataSize()))
        return;

    // The callback lock comes first. Code that takes both must keep this order, or two threads
    // could block each other.
    const juce::ScopedLock cl (callbackLock);
    const juce::ScopedLock sl (lock);
    route (message);
}

void OVMidiManager::handleHostMidi (const juce::MidiBuffer& midi) noexcept
{
    if (! hostInput || midi.isEmpty())
        return;

    const juce::ScopedLock sl (lock);

    for (const auto metadata : midi)
    {
        // Only short messages are routed; building a long one would allocate.
        if (metadata.numBytes == 3 && isRoutable (metadata.data, metadata.numBytes))
            route (juce::MidiMessage (metadata.data[0], metadata.data[1], metadata.data[2], (double) metadata.samplePosition));
    }
}

void OVMidiManager::route (const juce::MidiMessage& message)
{
    const auto* bytes = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < 1)
        return;

    const auto status = bytes[0];
    const auto kind = status & 0xf0;
    const auto channel = status & 0x0f;

    if ((kind == 0x80 || kind == 0x90) && size >= 3)
    {
        const auto note = bytes[1] & 0x7f;
        const auto octave = note / 12;
        const auto pitchClass = note % 12;

        // The first zone on the note's octave decides, and a note it refuses goes on to the
        // mapping. Zones 0 and 1 take white keys only, later zones all twelve. With zone 1 on
        // octave 4, note 48 becomes key 12, while note 49, a black key, is left to the mapping.
        for (int z = 0; z < numZones; ++z)
        {
            if (zoneOctave[(size_t) z] != octave)
                continue;

            // The setting counts channels from 1, with 0 for any, while the status byte counts
            // from 0: setting 10 matches a low nibble of 9.
            const auto zoneChannelMatches = zoneChannel[(size_t) z] == 0 || channel == zoneChannel[(size_t) z] - 1;
            const auto isKey = z >= 2 || (blackKeys & (1 << pitchClass)) == 0;

            if (zoneChannelMatches && isKey)
            {
                // The key state's own press and release paths keep a buffer that grows; this one
                // allocates nothing, which the audio thread needs.
                const auto key = z * 12 + pitchClass;

                // A note-on with velocity 0 is a release by MIDI convention and takes the second
                // branch. The played velocity is dropped, and a release for a key that is not down
                // changes nothing.
                if (kind == 0x90 && bytes[2] > 0)
                    keys.processNextMidiEvent (juce::MidiMessage::noteOn (1, key, 1.0f));
                else if (keys.isNoteOn (1, key))
                    keys.processNextMidiEvent (juce::MidiMessage::noteOff (1, key, 0.0f));

                return;
            }

            break;
        }
    }

    // The low nibble of a system message is not a channel, so those are ruled out before it is
    // compared.
    if (status >= 0xf0 || (mappingChannel != 0 && channel != mappingChannel - 1))
        return;

    if (kind == 0x80 || kind == 0x90 || kind == 0xb0)
        mapping.handleMessage (message);
}

void OVMidiManager::setMappingChannel (unsigned char channel)
{
    if (channel > 16 || channel == mappingChannel)
        return;

    {
        const juce::ScopedLock sl (lock);
        mappingChannel = channel;
    }

    if (onMappingChannelChanged)
        onMappingChannelChanged();
}

void OVMidiManager::setZoneChannel (unsigned char zone, unsigned char channel)
{
    if (zone >= numZones || channel > 16 || zoneChannel[zone] == channel)
        return;

    const juce::ScopedLock sl (lock);
    zoneChannel[zone] = channel;
}

// One octave out of range rejects the whole set, so the zones do not change in part. The limit
// follows from the highest note: 127 / 12 is 10.
void OVMidiManager::setZoneOctaves (const std::array<unsigned char, numZones>& octaves)
{
    // Octave 10 holds the highest notes; nothing above it can sound.
    for (const auto octave : octaves)
        if (octave > 10)
            return;

    {
        const juce::ScopedLock sl (lock);
        zoneOctave = octaves;
    }

    if (onZonesChanged)
        onZonesChanged();
}

void OVMidiManager::setMidiInputEnabled (const juce::String& identifier, bool enabled)
{
    if (enabled == isMidiInputEnabled (identifier))
        return;

    if (enabled)
    {
        // Opened without holding the manager's lock, and listed only once it is open. If opening
        // fails, the input simply stays disabled.
        auto device = openDevice (identifier, *this);

        if (device == nullptr)
            return;

        const juce::ScopedLock sl (lock);
        enabledDevices.push_back ({ identifier, std::move (device) });
        return;
    }

    // Declared outside the lock scope so that the device closes after the lock is released, for
    // the same reason as in the destructor.
    std::unique_ptr<OpenDevice> closing;

    {
        const juce::ScopedLock sl (lock);
        const auto found = std::find_if (enabledDevices.begin(), enabledDevices.end(), [&] (const auto& d)
                                         { return d.identifier == identifier; });

        // The lock was free between the first check and this search, so the device may be gone by
        // now.
        if (found == enabledDevices.end())
            return;

        closing = std::move (found->device);
        enabledDevices.erase (found);
    }
}

bool OVMidiManager::isMidiInputEnabled (const juce::String& identifier) const
{
    const juce::ScopedLock sl (lock);
    return std::any_of (enabledDevices.begin(), enabledDevices.end(), [&] (const auto& d)
                        { return d.identifier == identifier; });
}

void OVMidiManager::timerCallback()
{
    const auto list = juce::MidiInput::getAvailableDevices();

    if (list == inputs)
        return;

    inputs = list;

    if (onMidiInputsChanged)
        onMidiInputsChanged();
}

void OVMidiManager::saveSettingsToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    if (! standalone)
        element->setAttribute ("host-input", hostInput ? 1 : 0);

    element->setAttribute ("mc", mappingChannel);

    for (int z = 0; z < numZones; ++z)
        element->setAttribute ("pc" + juce::String (z), zoneChannel[(size_t) z]);

    for (int z = 0; z < numZones; ++z)
        element->setAttribute ("po" + juce::String (z), zoneOctave[(size_t) z]);

    element->setAttribute ("map", mapping.serialize());

    // Goes through the inputs available now, so an enabled device that is missing from that list
    // is not written.
    for (const auto& device : inputs)
        if (isMidiInputEnabled (device.identifier))
            element->createNewChildElement ("I")->addTextElement (device.name);
}

void OVMidiManager::loadSettingsFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // A value out of range gives the fallback and is not clamped: 11 for "po0" reads as 3. The
    // fallback itself is not checked, so it must fit the range.
    const auto byte = [element] (const juce::String& name, int fallback, int highest)
    {
        const auto value = element->getIntAttribute (name, fallback);
        return (unsigned char) (juce::isPositiveAndNotGreaterThan (value, highest) ? value : fallback);
    };

    {
        // The setters below take this lock again, which juce::CriticalSection allows on the same
        // thread.
        const juce::ScopedLock sl (lock);

        if (! standalone)
            hostInput = element->getBoolAttribute ("host-input", true);

        setMappingChannel (byte ("mc", 0, 16));

        for (int z = 0; z < numZones; ++z)
            setZoneChannel ((unsigned char) z, byte ("pc" + juce::String (z), 0, 16));

        std::array<unsigned char, numZones> octaves {};

        for (int z = 0; z < numZones; ++z)
            octaves[(size_t) z] = byte ("po" + juce::String (z), z + 3, 10);

        setZoneOctaves (octaves);
        mapping.deserialize (element->getStringAttribute ("map"));
    }

    for (auto* child : element->getChildIterator())
    {
        if (child->isTextElement())
            continue;

        // Matches by name, so each available input of that name is enabled, and a name without an
        // input is skipped. This runs after the lock scope above, since it may open devices.
        const auto name = child->getAllSubText();

        for (const auto& device : inputs)
            if (device.name == name)
                setMidiInputEnabled (device.identifier, true);
    }

    if (onMidiInputsChanged)
        onMidiInputsChanged();
}

// Text that starts with a digit or minus sign is read as a plain number, so "60" gives 60.
// Otherwise the name ends at the first such character.
int OVMidiManager::parseNoteName (const juce::String& text)
{
    const auto split = text.indexOfAnyOf ("01234567890-");

    if (split == 0)
        return text.getIntValue();

    // The added 2 puts octave -2 at note 0. The name at position 0 gives 5 * 12 = 60 with octave
    // 3, and 3 * 12 = 36 without an octave, where the 3 is used as it stands.
    const auto octave = split > 0 ? text.substring (split).getIntValue() + 2 : 3;
    const auto name = (split > 0 ? text.substring (0, split) : text).trim().toUpperCase();
    const auto position = OVConstants::noteNames.indexOf (name);
    return octave * 12 + position % 12;
}
