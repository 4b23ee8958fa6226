/*
 * Keeps one binding per parameter, at the parameter's index in OVConstants::midiParameters, and
 * matches MIDI messages against the table. handleMessage either gives a message to learn, which
 * rewrites the chosen binding, or looks for the binding with that number and passes its parameter
 * and value to the installed dispatch. One lock covers matching, dispatch and edits, and listeners
 * are called with it held. The lock is re-entrant, so learn can go through the public setters.
 * serialize and deserialize carry the table as text.
 */
#include "OVMidiMapping.h"

#include "OVByteRecord.h"

namespace
{
// Two bytes of id, then one each for mode, controller number and note: the layout serialize
// writes.
constexpr size_t recordBytes = 5;
} // namespace

OVMidiMapping::OVMidiMapping()
{
    for (int i = 0; i < numControllers; ++i)
        mappings[(size_t) i] = defaultMapping (i);
}

// Starts in controller mode with both numbers unbound. none is 255, above the 0 to 127 of MIDI
// numbers, so an unbound entry matches no message.
OVMidiMapping::Mapping OVMidiMapping::defaultMapping (int controller) noexcept
{
    return { OVConstants::midiParameters[(size_t) controller].id, true, none, none };
}

void OVMidiMapping::setEditor (Editor* editorToFlash)
{
    // Dispatch runs under this lock, so clearing the editor waits until a dispatch on another
    // thread has finished with it.
    const juce::ScopedLock sl (lock);
    editor = editorToFlash;
}

void OVMidiMapping::setLearnController (unsigned short controller)
{
    // Off is kept as -1; learnOff (65535) and indexes past the table both end there.
    const auto value = controller == learnOff || controller >= numControllers ? -1 : (int) controller;

    if (value == learnController)
        return;

    const juce::ScopedLock sl (lock);
    learnController = value;
}

OVMidiMapping::Mapping OVMidiMapping::getMapping (int controller) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (controller, numControllers) ? mappings[(size_t) controller] : Mapping {};
}

void OVMidiMapping::setControllerCC (unsigned short controller, unsigned char cc)
{
    setControllerNumber (controller, cc, &Mapping::cc);
}

void OVMidiMapping::setControllerNote (unsigned short controller, unsigned char note)
{
    setControllerNumber (controller, note, &Mapping::note);
}

// Serves both numbers through the member pointer. Numbers are unique per field, so controller 20
// and note 20 can belong to different parameters. Moving controller 7 from entry 3 to entry 5 sets
// entry 3 to none, then entry 5 to 7.
void OVMidiMapping::setControllerNumber (unsigned short controller, unsigned char number, juce::uint8 Mapping::*field)
{
    if (controller >= numControllers)
        return;

    const juce::ScopedLock sl (lock);
    auto& entry = mappings[controller];

    if (entry.*field == number)
        return;

    // A number belongs to one binding: the one that held it loses it, and is told first.
    if (number != none)
    {
        // Unbinding with none skips this search, as many entries may hold none at once.
        for (int i = 0; i < numControllers; ++i)
        {
            auto& other = mappings[(size_t) i];

            if (i != controller && other.*field == number)
            {
                other.*field = none;
                listeners.call (&Listener::mappingChanged, (unsigned short) i, other);
                break;
            }
        }
    }

    entry.*field = number;
    listeners.call (&Listener::mappingChanged, controller, entry);
}

void OVMidiMapping::setControllerMode (unsigned short controller, bool useCC)
{
    if (controller >= numControllers)
        return;

    const juce::ScopedLock sl (lock);
    auto& entry = mappings[controller];

    if (entry.useCC == useCC)
        return;

    entry.useCC = useCC;
    listeners.call (&Listener::mappingChanged, controller, entry);
}

void OVMidiMapping::resetController (unsigned short controller)
{
    if (controller >= numControllers)
        return;

    const juce::ScopedLock sl (lock);
    mappings[controller] = defaultMapping (controller);
    listeners.call (&Listener::mappingChanged, controller, mappings[controller]);
}

void OVMidiMapping::reset()
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < numControllers; ++i)
        mappings[(size_t) i] = defaultMapping (i);

    listeners.call (&Listener::mappingsReset);
}

juce::String OVMidiMapping::serialize() const
{
    const juce::ScopedLock sl (lock);
    OVByteRecord::Writer writer;

    for (const auto& m : mappings)
    {
        // Low byte first: id 1000 is written as 232, 3.
        writer.writeByte (m.id & 0xff);
        writer.writeByte (m.id >> 8);
        writer.writeByte (m.useCC ? 1 : 0);
        writer.writeByte (m.cc);
        writer.writeByte (m.note);
    }

    return OVByteRecord::toText (writer.getRecord());
}

// Writes the records over the current table: entries the text does not name keep their values, and
// so do fields cut off at the end. With eight bytes, the second record has its id and mode, and
// its two numbers stay as they were.
void OVMidiMapping::deserialize (const juce::String& text)
{
    // A stored table may come from an older or a newer table, so records are matched by id, not
    // position, and the record may be longer than ours.
    const auto record = OVByteRecord::fromTextAsHeld (text);

    if (! record.has_value())
        return;

    const juce::ScopedLock sl (lock);
    const auto* bytes = static_cast<const juce::uint8*> (record->getData());
    const auto size = record->getSize();
    size_t next = 0;

    for (size_t at = 0; at + 2 <= size; at += recordBytes)
    {
        const auto id = (juce::uint16) (bytes[at] | (bytes[at + 1] << 8));
        // next assumes the records follow table order, which saves the search while they do; a
        // miss falls back to scanning for the id.
        auto found = next < (size_t) numControllers && mappings[next].id == id ? (int) next : -1;

        for (int i = 0; found < 0 && i < numControllers; ++i)
            if (mappings[(size_t) i].id == id)
                found = i;

        // An unknown id leaves next where it was, so the following record can still match without
        // a search.
        if (found < 0)
            continue;

        auto& entry = mappings[(size_t) found];

        if (at + 2 < size)
            entry.useCC = bytes[at + 2] != 0;

        if (at + 3 < size)
            entry.cc = bytes[at + 3];

        if (at + 4 < size)
            entry.note = bytes[at + 4];

        next = (size_t) found + 1;
    }

    listeners.call (&Listener::mappingsReset);
}

void OVMidiMapping::setDispatch (Dispatch dispatchToUse)
{
    const juce::ScopedLock sl (lock);
    dispatch = std::move (dispatchToUse);
}

void OVMidiMapping::handleMessage (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (lock);

    // While learn is on nothing reaches the dispatch, not even messages that learn has no use for.
    if (learnController >= 0)
    {
        learn (message);
        return;
    }

    const auto isController = message.isController();
    const auto isNote = message.isNoteOnOrOff();

    if (! isController && ! isNote)
        return;

    const auto number = isController ? message.getControllerNumber() : message.getNoteNumber();

    for (size_t i = 0; i < mappings.size(); ++i)
    {
        const auto& m = mappings[i];

        // The mode decides which number counts; the other is kept but ignored.
        if (m.useCC ? (isController && m.cc == number) : (isNote && m.note == number))
        {
            // A key gives 255 when pressed and 0 when released, a note-on with velocity 0 counting
            // as a release. Controllers give 0 to 127.
            const auto value = isController ? message.getControllerValue() : (message.isNoteOn() ? 255 : 0);

            if (dispatch)
                dispatch (OVConstants::midiParameters[i], value, ! isController);

            return;
        }
    }
}

// Learn stays on after a capture, so the next usable message binds again. Continuous parameters
// take no notes, since a key has just two values.
void OVMidiMapping::learn (const juce::MidiMessage& message)
{
    const auto controller = (unsigned short) learnController;
    const auto kind = OVConstants::midiParameters[controller].kind;

    if (message.isController())
    {
        // Set before the setter runs, so the listeners it calls see the new mode together with the
        // new number.
        mappings[controller].useCC = true;
        setControllerCC (controller, (unsigned char) message.getControllerNumber());
    }
    else if (message.isNoteOn() && kind != OVMidiParameterKind::continuous)
    {
        mappings[controller].useCC = false;
        setControllerNote (controller, (unsigned char) message.getNoteNumber());
    }
}
