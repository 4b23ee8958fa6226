/*
 * Checks how incoming MIDI is split between the performance keys and the controller mapping, when
 * the callback lock is taken, and how settings are saved and read back. A fixture hands its lock,
 * its keyboard state and a device opener to the manager, then records the keys that go down or up
 * and the ids the mapping dispatches. Messages enter directly, in a host block, or from a separate
 * thread that plays the part of a device. Mapping entries are set up on the message thread, and
 * the recorded lists are read once the messages have been handled.
 */
#include "OVMidiManager.h"

#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Keeps presses and releases in one list so that their order can be compared. A release is stored
// as -1 - key, which stays apart from a press even for key 0: pressing it gives 0, releasing it
// gives -1, and releasing key 2 gives -3.
struct KeyRecorder : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int key, float) override { events.push_back (key); }
    void handleNoteOff (juce::MidiKeyboardState*, int, int key, float) override { events.push_back (-1 - key); }
    std::vector<int> events;
};

// Members are built in declaration order: the lock and the keyboard state must exist before they
// are handed to the manager. Destruction runs the other way, so the manager goes before the
// recorder, the keys and the lock.
struct Fixture
{
    explicit Fixture (OVMidiManager::DeviceOpener opener = OVMidiManager::openSystemDevice)
        : midi (callbackLock, keys, false, std::move (opener))
    {
        keys.addListener (&recorder);
        midi.getMapping().setDispatch ([this] (const OVMidiParameter& p, int, bool) { mapped.push_back (p.id); });
    }

    // The keyboard state outlives the recorder, so the listener has to be taken off here, while
    // both still exist.
    ~Fixture() { keys.removeListener (&recorder); }

    juce::CriticalSection callbackLock;
    juce::MidiKeyboardState keys;
    KeyRecorder recorder;
    OVMidiManager midi;
    std::vector<int> mapped;
};

juce::MidiMessage noteOn (int channel, int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

/** Runs a delivery on a thread of its own, as a device's thread does; false when it did not end
    within a bounded wait. The threads are joined when the deliverer goes. */
class Deliverer
{
public:
    ~Deliverer()
    {
        // Also waits for deliveries that missed their bound. Whatever a delivery refers to must
        // therefore outlive the deliverer, and whatever blocks it must be released before this
        // runs.
        for (auto& thread : threads)
            thread.join();
    }

    bool deliver (std::function<void()> delivery)
    {
        // Shared with the thread, because a delivery that overruns the wait signals after this
        // function has returned.
        auto done = std::make_shared<juce::WaitableEvent>();
        threads.emplace_back ([delivery = std::move (delivery), done]
                              {
                                  delivery();
                                  done->signal(); });
        // Waits two seconds at most, so a deadlock comes back as false instead of hanging the test
        // at this point.
        return done->wait (2000);
    }

private:
    std::vector<std::thread> threads;
};

/** Devices whose thread delivers a zone note while the device opens and while it closes: a
    system's MIDI thread delivers while holding the lock that an open or a close waits for. */
struct DeliveringDevices
{
    struct Device : OVMidiManager::OpenDevice
    {
        Device (DeliveringDevices& ownerToUse, juce::MidiInputCallback& callbackToUse)
            : owner (ownerToUse)
            , callback (callbackToUse)
        {
        }

        // A device closes by being destroyed, so this note arrives while the manager is in the
        // middle of closing. Note 38 is key 2, which tells it apart from key 0 of the opening.
        ~Device() override
        {
            // The delivery refers to the callback and not to this device, which is already gone if
            // the thread runs only after the wait has ended.
            auto& c = callback;
            owner.closedInTime = owner.deliverer.deliver ([&c]
                                                          { c.handleIncomingMidiMessage (nullptr, noteOn (1, 38)); });
        }

        DeliveringDevices& owner;
        juce::MidiInputCallback& callback;
    };

    // The opener and its devices refer to this object, so it must outlive the manager that uses
    // them.
    OVMidiManager::DeviceOpener opener()
    {
        return [this] (const juce::String&, juce::MidiInputCallback& callback) -> std::unique_ptr<OVMidiManager::OpenDevice>
        {
            // The note is delivered before the device is returned, so the manager has to accept a
            // message from a port it does not hold yet.
            openedInTime = deliverer.deliver ([&callback]
                                              { callback.handleIncomingMidiMessage (nullptr, noteOn (1, 36)); });
            return std::make_unique<Device> (*this, callback);
        };
    }

    Deliverer deliverer;
    bool openedInTime = false;
    bool closedInTime = false;
};
} // namespace

TEST (MidiManager, RoutesZoneNotesToTheKeysAndTheRestToTheMapping)
{
    test::MessageThreadOwned<Fixture> f;
    test::runOnMessageThread ([&]
                              {
                                  // Every note is mapped so that the test sees which ones reach the mapping.
                                  auto& mapping = f->midi.getMapping();

                                  for (const auto note : { 36, 37, 38, 62, 84 })
                                  {
                                      // Gives each note an entry of its own: note 36 uses entry 6
                                      // and note 84 uses entry 54.
                                      const auto controller = (unsigned short) (note - 30);
                                      mapping.setControllerMode (controller, false);
                                      mapping.setControllerNote (controller, (unsigned char) note);
                                  }
                              });

    struct Case
    {
        int note;
        int key; // -1: to the mapping
    };

    // Keys count up from note 36: 38 gives key 2 and 62 gives key 26. Notes 37 and 84 belong to no
    // zone and fall through to the mapping.
    const Case cases[] = { { 36, 0 }, { 38, 2 }, { 37, -1 }, { 62, 26 }, { 84, -1 } };

    for (const auto& c : cases)
    {
        f->recorder.events.clear();
        f->mapped.clear();
        // Spreads the notes over channels, for example 36 on channel 5 and 62 on channel 15. No
        // filter is set, so the channel must make no difference.
        f->midi.handleMessage (noteOn (1 + c.note % 16, c.note));

        if (c.key >= 0)
        {
            EXPECT_EQ (f->recorder.events, std::vector<int> { c.key }) << c.note;
            EXPECT_TRUE (f->mapped.empty()) << c.note;
        }
        else
        {
            EXPECT_TRUE (f->recorder.events.empty()) << c.note;
            EXPECT_EQ (f->mapped.size(), 1u) << c.note;
        }
    }

    // Velocity 0 releases; a release of a key that is up does nothing.
    f->recorder.events.clear();
    // Key 0 is still down from the first case, which pressed it on channel 5, so this release on
    // channel 1 must end that press. The note-off that follows finds the key up, which leaves a
    // single -1.
    f->midi.handleMessage (noteOn (1, 36, 0));
    f->midi.handleMessage (juce::MidiMessage::noteOff (1, 36));
    EXPECT_EQ (f->recorder.events, std::vector<int> { -1 });
}

TEST (MidiManager, ChannelFiltersOfZonesAndMapping)
{
    test::MessageThreadOwned<Fixture> f;
    test::runOnMessageThread ([&]
                              {
                                  f->midi.getMapping().setControllerMode (0, false);
                                  // Note 62 is a zone note, so its entry in the mapping shows
                                  // where the note goes once the zone's channel filter turns it
                                  // away.
                                  f->midi.getMapping().setControllerNote (0, 62);
                                  f->midi.getMapping().setControllerCC (1, 7);
                                  f->midi.setZoneChannel (2, 10);
                              });

    f->midi.handleMessage (noteOn (1, 62));
    EXPECT_TRUE (f->recorder.events.empty()) << "zone 2 listens on channel 10 only";
    EXPECT_EQ (f->mapped.size(), 1u);

    f->midi.handleMessage (noteOn (10, 62));
    EXPECT_EQ (f->recorder.events, std::vector<int> { 26 });

    f->mapped.clear();
    f->midi.setMappingChannel (5);
    // Only the controller on channel 5 counts. The program number and the pitch wheel value are 7
    // as well, so a match by number alone would raise the count.
    f->midi.handleMessage (juce::MidiMessage::controllerEvent (4, 7, 1));
    f->midi.handleMessage (juce::MidiMessage::controllerEvent (5, 7, 1));
    f->midi.handleMessage (juce::MidiMessage::programChange (5, 7));
    f->midi.handleMessage (juce::MidiMessage::pitchWheel (5, 7));
    EXPECT_EQ (f->mapped.size(), 1u);
}

TEST (MidiManager, HostMidiRoutesOnlyWhenEnabled)
{
    test::MessageThreadOwned<Fixture> f;
    juce::MidiBuffer block;
    block.addEvent (noteOn (1, 36), 0);
    // A SysEx between the notes must neither produce a key event nor end the walk through the
    // block before the note-off.
    block.addEvent (juce::MidiMessage::createSysExMessage ("abcdefghijk", 11), 1);
    block.addEvent (juce::MidiMessage::noteOff (1, 36), 5);

    f->midi.handleHostMidi (block);
    EXPECT_EQ (f->recorder.events, (std::vector<int> { 0, -1 }));

    f->midi.setHostInput (false);
    f->midi.handleHostMidi (block);
    EXPECT_EQ (f->recorder.events.size(), 2u);
}

TEST (MidiManager, DevicesOpenAndCloseWithNoLockHeld)
{
    DeliveringDevices devices;
    // The devices are declared before the fixture, so they still exist if a port is closed during
    // the fixture's destruction.
    test::MessageThreadOwned<Fixture> f (devices.opener());

    f->midi.setMidiInputEnabled ("port", true);
    EXPECT_TRUE (devices.openedInTime) << "a message arriving while the device opens is delivered";
    EXPECT_TRUE (f->midi.isMidiInputEnabled ("port"));

    f->midi.setMidiInputEnabled ("port", false);
    EXPECT_TRUE (devices.closedInTime) << "a message arriving while the device closes is delivered";
    EXPECT_FALSE (f->midi.isMidiInputEnabled ("port"));
    EXPECT_EQ (f->recorder.events, (std::vector<int> { 0, 2 }));
}

TEST (MidiManager, MessagesThatAreNeverRoutedTakeNoLock)
{
    test::MessageThreadOwned<Fixture> f;
    // Declared after the fixture and before the lock: at the end the lock is released first, then
    // late deliveries are joined, then the fixture goes. If the lock were still held, joining a
    // blocked delivery would never return.
    Deliverer deliverer;
    const juce::uint8 sysEx[] = { 0x7d, 1, 2 };

    const std::pair<const char*, juce::MidiMessage> cases[] = {
        { "clock", juce::MidiMessage::midiClock() },
        { "active sensing", juce::MidiMessage (0xfe) },
        { "channel pressure", juce::MidiMessage::channelPressureChange (1, 60) },
        { "key pressure", juce::MidiMessage::aftertouchChange (1, 60, 10) },
        { "pitch bend", juce::MidiMessage::pitchWheel (1, 9000) },
        { "program change", juce::MidiMessage::programChange (1, 3) },
        { "SysEx", juce::MidiMessage::createSysExMessage (sysEx, (int) sizeof (sysEx)) },
    };

    // The audio thread holds the callback lock for a whole block.
    const juce::ScopedLock sl (f->callbackLock);

    // Each call needs another thread because a JUCE critical section is re-entrant: on this thread
    // the call would pass even if it took the lock. The message is copied into the closure since a
    // late delivery can outlive the table.
    for (const auto& [name, message] : cases)
        EXPECT_TRUE (deliverer.deliver ([&f, m = message]
                                        { f->midi.handleMessage (m); }))
            << name << " waited for the callback lock";
}

TEST (MidiManager, SettingsRoundTripAndValuesNoSettingHolds)
{
    test::MessageThreadOwned<Fixture> f;
    // A second fixture does the reading, so the values it returns come from the XML and not from
    // earlier calls.
    test::MessageThreadOwned<Fixture> g;

    test::runOnMessageThread ([&]
                              {
                                  f->midi.setMappingChannel (3);
                                  f->midi.setZoneChannel (1, 9);
                                  f->midi.setZoneOctaves ({ 5, 4, 3, 6 });
                                  f->midi.setHostInput (false);
                                  f->midi.getMapping().setControllerCC (2, 11);

                                  juce::XmlElement element ("Midi");
                                  f->midi.saveSettingsToXml (&element);
                                  EXPECT_EQ (element.getStringAttribute ("host-input"), "0");
                                  EXPECT_EQ (element.getIntAttribute ("po0"), 5);

                                  int inputsChanged = 0;
                                  g->midi.onMidiInputsChanged = [&] { ++inputsChanged; };
                                  g->midi.loadSettingsFromXml (&element);
                                  // Loading reports once and before it returns, however many
                                  // settings it changed.
                                  EXPECT_EQ (inputsChanged, 1);
                                  EXPECT_EQ (g->midi.getMappingChannel(), 3);
                                  EXPECT_EQ (g->midi.getZoneChannel (1), 9);
                                  EXPECT_EQ (g->midi.getZoneOctave (0), 5);
                                  EXPECT_EQ (g->midi.getZoneOctave (2), 3);
                                  EXPECT_FALSE (g->midi.getHostInput());
                                  EXPECT_EQ (g->midi.getMapping().getMapping (2).cc, 11);

                                  // Values from outside that no setting can hold keep the defaults.
                                  juce::XmlElement bad ("Midi");
                                  bad.setAttribute ("mc", 200);
                                  bad.setAttribute ("pc0", -3);
                                  bad.setAttribute ("po1", 99);
                                  // The mapping channel was 3 before this load, so the expected 0
                                  // shows that a refused value gives the default and not the
                                  // previous setting.
                                  f->midi.loadSettingsFromXml (&bad);
                                  EXPECT_EQ (f->midi.getMappingChannel(), 0);
                                  EXPECT_EQ (f->midi.getZoneChannel (0), 0);
                                  EXPECT_EQ (f->midi.getZoneOctave (1), 4);
                              });
}

TEST (MidiManager, ParsesNoteNames)
{
    // A name is worth its offset in the octave plus 12 * octave + 24: C3 is 0 + 36 + 24 = 60 and
    // C-1 is 0 - 12 + 24 = 12. Without an octave, A gives 45, as in octave 1. Plain digits are the
    // number itself. An unknown letter counts as offset -1, so X3 is 59, while a leading blank
    // counts as offset 0 and leaves the 3 as an octave.
    const std::pair<const char*, int> cases[] = { { "C3", 60 }, { "C#3", 61 }, { "Db3", 61 }, { "C-1", 12 },
                                                  { "A", 45 }, { "60", 60 }, { "X3", 59 }, { " 3", 60 } };

    for (const auto& [text, note] : cases)
        EXPECT_EQ (OVMidiManager::parseNoteName (text), note) << text;
}
