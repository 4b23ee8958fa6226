#pragma once

#include "OVPlayheadBase.h"
#include "ovk/ListenerList.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** The transport: tempo, step length, range, positions and sync. Every setter holds the
    processor's callback lock while it changes fields, so the audio thread never sees a
    half-applied change; notifications reach listeners on the message thread. */
class OVPlayhead : public OVPlayheadBase
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void syncChanged (bool) {}
        virtual void performModeChanged (bool) {}
        virtual void playingChanged (bool) {}
        virtual void tempoChanged (double) {}
        virtual void quantizationChanged (OVQuantization) {}
        virtual void rangeChanged (const juce::Range<double>&) {}
    };

    /** The tempo range the transport offers; every tempo that enters is held to it. */
    static constexpr double minTempo = 10.0, maxTempo = 999.0;

    /** The shortest range, the range bar's own minimum: shorter ranges would wrap, and seek
        every stretcher, many times a block. */
    static constexpr double minRangeLength = 1.0 / 64.0;

    explicit OVPlayhead (OVProcessor& owner);

    /** Starting resets the positions unless host-driven; forceReset resets them even then. */
    void setPlaying (bool shouldPlay, bool, bool forceReset);

    /** Ignores tempi that are not finite and positive, and holds the others to the range. */
    void setTempo (double bpm, bool updateLengths);

    void updateLengths (bool bar, bool step);
    void setPerformMode (bool on);

    /** Values outside 0..5 are clamped. */
    void setQuantization (OVQuantization q);

    /** Ends are clamped to 0..1 and the range is widened to the minimum length, towards the
        end where there is room; non-finite ranges are ignored. */
    void setRange (const juce::Range<double>& newRange, bool notify);

    /** The one writer of the sync flag (editor, state reader, standalone start-up). */
    void setSync (bool shouldSync, bool notify);

    /** Writes the "Playhead" element's attributes; tempo, sync and perform stay out of presets. */
    void saveState (juce::XmlElement* element, bool isPreset) const;

    /** Where playback stood at the end of the last block, for the views: the fraction of the
        pattern reached (-1 while stopped) and the running position (negative in a pre-roll).
        Any thread, without a lock. */
    double getShownFraction() const noexcept { return shownFraction.load (std::memory_order_relaxed); }
    int64_t getShownPosition() const noexcept { return shownPosition.load (std::memory_order_relaxed); }

    /** Publishes the positions for getShownFraction and getShownPosition. */
    void publishPosition() noexcept;

    /** Following the host: sync on and not in perform mode. */
    bool isHostDriven() const noexcept { return sync && ! performMode; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    const juce::CriticalSection& callbackLock() const noexcept;
    void updateStepAndRangeLengths() noexcept;
    void updateRangeLengths() noexcept;
    void scalePositions (double ratio) noexcept;

    ovk::ListenerList<Listener> listeners;
    std::atomic<double> shownFraction { -1.0 };
    std::atomic<int64_t> shownPosition { 0 };

    JUCE_DECLARE_NON_COPYABLE (OVPlayhead)
};
