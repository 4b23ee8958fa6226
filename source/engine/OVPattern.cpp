/*
 * Turns the pattern and its locks into record text and back, both loops visiting the cells in the
 * same order. The cell of step s and track t is byte 2 * (6 * s + t), its lock the next one: step
 * 2, track 3 is at 30 and 31.
 */
#include "OVPattern.h"

#include "OVByteRecord.h"

juce::String OVPattern::encode (const Cells& cells, const Locks& locks)
{
    OVByteRecord::Writer w;

    for (int s = 0; s < numSteps; ++s)
    {
        for (int t = 0; t < numTracks; ++t)
        {
            w.writeByte (cells[(size_t) s][(size_t) t] != 0);
            w.writeByte (locks[(size_t) s][(size_t) t]);
        }
    }

    return OVByteRecord::toText (w.getRecord());
}

bool OVPattern::decode (const juce::String& text, Cells& cells, Locks& locks)
{
    const auto record = OVByteRecord::fromTextOfSize (text, recordSize);

    if (! record.has_value())
        return false;

    OVByteRecord::Reader r (*record);

    for (int s = 0; s < numSteps; ++s)
    {
        for (int t = 0; t < numTracks; ++t)
        {
            cells[(size_t) s][(size_t) t] = r.readBool() ? 1 : 0;
            locks[(size_t) s][(size_t) t] = r.readBool();
        }
    }

    return true;
}
