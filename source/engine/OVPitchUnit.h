#pragma once

#include "OVScale.h"
#include "OVUnit.h"

#include <functional>

/** Holds the pitch of each slice in semitones; it renders nothing (the track reads the
    pitches for the stretcher) and can hold the pitches to a scale. */
class OVPitchUnit : public OVUnit<int8_t>
{
public:
    OVPitchUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse) noexcept;

    void dice (OVTrackSlice* target) noexcept override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) noexcept override {}

    /** Selects a scale by id (ids without a scale are ignored); with fit, moves every
        unlocked slice's pitch onto it. The scale callback hears of it on the message thread. */
    void setPitchScale (uint16_t scale, bool fit);

    /** Moves every unlocked slice's pitch onto the current scale; one change notification. */
    void fitSlicesToScale();

    /** Posts a call of the scale callback with scale to the message thread; the call is
        dropped when the unit or the callback is gone by then. */
    void postScale (uint16_t scale);

    /** The nearest pitch at or between the bounds whose pitch class is in the scale, the
        upper on a tie; a candidate beyond a bound is tried as the bound. */
    static int fitToScale (int pitch, const OVScale& scale, int lowest, int highest) noexcept;

    /** Set by the editor's pitch bar while it shows the scale; message thread only. */
    std::function<void (uint16_t)> scaleCallback;

protected:
    int8_t getResetValue (int) const noexcept override { return 0; }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (OVPitchUnit)
};
