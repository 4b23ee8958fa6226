#pragma once

#include "OVConstants.h"
#include "ovk/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>

namespace juce
{
class Button;
}

/** Binds MIDI controllers and keys to the mappable parameters, one binding per parameter in
    table order, by learn or by hand; carries out messages that are not learned. Every number
    belongs to at most one binding. */
class OVMidiMapping
{
public:
    static constexpr int numControllers = (int) OVConstants::midiParameters.size();
    static constexpr unsigned char none = 255;
    static constexpr unsigned short learnOff = 65535;

    struct Mapping
    {
        juce::uint16 id = 0;
        bool useCC = true;
        juce::uint8 cc = none;
        juce::uint8 note = none;

        bool operator== (const Mapping& other) const noexcept
        {
            return id == other.id && useCC == other.useCC && cc == other.cc && note == other.note;
        }
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void mappingChanged (unsigned short, const Mapping&) {}
        virtual void mappingsReset() {}
    };

    /** What the dispatch needs of the editor: the button that shows a trigger parameter, to
        flash it. The lookup may run on any thread while the mapping's lock is held. */
    class Editor
    {
    public:
        virtual ~Editor() = default;
        virtual juce::Button* getMappingButton (unsigned short parameterId) = 0;
    };

    /** Carries out a message that is not learned: the parameter, the value 0 to 255 and whether
        it came from a key. Runs under the mapping's lock. */
    using Dispatch = std::function<void (const OVMidiParameter&, int value, bool fromKey)>;

    OVMidiMapping();

    /** Set by the editor when it opens and cleared before it closes. */
    void setEditor (Editor* editorToFlash);
    Editor* getEditor() const noexcept { return editor; }

    /** learnOff switches learn off. */
    void setLearnController (unsigned short controller);
    int getLearnController() const noexcept { return learnController; }

    Mapping getMapping (int controller) const;

    /** Controllers outside the table are ignored. */
    void setControllerCC (unsigned short controller, unsigned char cc);
    void setControllerNote (unsigned short controller, unsigned char note);
    void setControllerMode (unsigned short controller, bool useCC);
    void resetController (unsigned short controller);
    void reset();

    juce::String serialize() const;

    /** Reads a stored table as far as its data goes; a text that is not a record changes nothing. */
    void deserialize (const juce::String& text);

    /** Learns the message while learn is on, else carries it out through the dispatch. */
    void handleMessage (const juce::MidiMessage& message);

    /** Installed once by the owner; the default does nothing. */
    void setDispatch (Dispatch dispatchToUse);

    juce::CriticalSection& getLock() noexcept { return lock; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    static Mapping defaultMapping (int controller) noexcept;
    void setControllerNumber (unsigned short controller, unsigned char number, juce::uint8 Mapping::*field);
    void learn (const juce::MidiMessage& message);

    Editor* editor = nullptr;
    std::array<Mapping, numControllers> mappings;
    int learnController = -1;
    Dispatch dispatch;
    juce::CriticalSection lock;
    ovk::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (OVMidiMapping)
};
