#include "OVPitchUnit.h"

#include "OVConstants.h"

#include <juce_events/juce_events.h>

namespace
{
/** True when some pitch at or between the bounds lies in the scale. */
bool scaleHasPitchWithin (const OVScale& scale, int lowest, int highest) noexcept
{
    for (auto pitch = lowest; pitch <= highest; ++pitch)
        if (scale.contains (pitch))
            return true;

    return false;
}
} // namespace

OVPitchUnit::OVPitchUnit (uint8_t trackIndex, OVPlayheadBase& playheadBase, OVDice* diceToUse) noexcept
    : OVUnit (trackIndex, playheadBase, diceToUse, nullptr, nullptr, &OVTrackSlice::pitch)
{
}

int OVPitchUnit::fitToScale (int pitch, const OVScale& scale, int lowest, int highest) noexcept
{
    auto candidate = pitch, step = 0;
    auto fitted = juce::jlimit (lowest, highest, pitch);

    // Every scale holds pitch class 0, so a dozen steps each way always find a note; the
    // bound only guards against a table without one.
    for (int tries = 0; ! scale.contains (fitted) && tries < 48; ++tries)
    {
        step = (step > 0 ? -1 : 1) - step;
        candidate += step;
        fitted = juce::jlimit (lowest, highest, candidate);
    }

    return fitted;
}

void OVPitchUnit::dice (OVTrackSlice* target) noexcept
{
    if (diceSource == nullptr)
        return;

    // A drawn pitch is held to the scale within the range (a range that holds no note of
    // the scale keeps the pitches as drawn). Each slice is fitted before it is stored: the
    // track reads the pitch bytes without a lock and must not hear the unfitted value.
    const auto& settings = diceSettings (OVUnitType::Pitch);
    const auto* scale = OVConstants::findScale (state->scale);
    const auto lowest = settings.range.getStart(), highest = settings.range.getEnd();
    const auto fit = ! settings.fixedMode && scale != nullptr && scaleHasPitchWithin (*scale, lowest, highest);

    rollEach (entriesFor (target), settings, [&] (int pitch)
              { return fit ? fitToScale (pitch, *scale, lowest, highest) : pitch; });

    if (target == nullptr)
        sendChange();
}

void OVPitchUnit::setPitchScale (uint16_t scale, bool fit)
{
    const auto* table = OVConstants::findScale (scale);

    if (table == nullptr || scale == state->scale)
        return;

    state->scale = scale;

    if (fit)
        fitSlicesToScale();

    postScale (scale);
}

void OVPitchUnit::fitSlicesToScale()
{
    const auto* table = OVConstants::findScale (state->scale);

    if (table == nullptr)
        return;

    {
        const juce::ScopedLock sl (lock);

        for (int s = 0; s < sliceCount(); ++s)
            if (! locked[s])
                slices[s].pitch = (int8_t) fitToScale (slices[s].pitch, *table, -OVTrackState::maxPitch, OVTrackState::maxPitch);
    }

    sendChange();
}

void OVPitchUnit::postScale (uint16_t scale)
{
    if (! scaleCallback)
        return;

    juce::MessageManager::callAsync ([unit = juce::WeakReference<OVPitchUnit> (this), scale]
                                     {
                                         if (unit != nullptr && unit->scaleCallback)
                                             unit->scaleCallback (scale); });
}
