/*
 * Turns a track's persistent settings and its slice locks into byte records carried as Base64
 * text, and reads them back. The settings record has no field tags, so encode and decode must
 * agree on the order and width of each field. Decoding first limits the size of the text's data,
 * then checks each value before storing it, so a record that ends early keeps the fields already
 * read and leaves the rest as they were. Derived values such as sliceCount and loopLength are
 * neither written nor recalculated here, and no lock is taken, so both are up to the caller.
 */
#include "OVTrackState.h"

#include "OVByteRecord.h"

namespace
{
constexpr int sliceCounts[OVTrackState::numSlicerModes] = { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };
// The fixed fields up to and including pan: nine single bytes plus two each for scale and offset.
// With 64 slices of five bytes, the largest record is 13 + 320 = 333 bytes.
constexpr int headerBytes = 13;
constexpr int bytesPerSlice = 5;
constexpr size_t maxRecordBytes = headerBytes + bytesPerSlice * OVTrackState::maxSlices;
constexpr size_t maxLockBytes = OVTrackState::numSliceUnits * (OVTrackState::maxSlices + 1);
// Cannot be mistaken for a slice number, since those end at 63.
constexpr uint8_t endOfUnit = 0xff;

/** Sequential little-endian reads that report the end of the data instead of passing it. */
class Reader
{
public:
    explicit Reader (const juce::MemoryBlock& d)
        : data (d)
    {
    }

    bool read (int& value, int bytes, bool isSigned)
    {
        // Checked before anything is consumed, so a failed read leaves both value and position
        // unchanged.
        if (position + (size_t) bytes > data.getSize())
            return false;

        uint32_t v = 0;

        for (int i = 0; i < bytes; ++i)
            v |= (uint32_t) (uint8_t) data[position + (size_t) i] << (8 * i);

        position += (size_t) bytes;
        const auto signBit = 1u << (8 * bytes - 1);
        // Two's complement by hand: the byte 0xF4 is 244 with its sign bit 128 set, giving 244 -
        // 256 = -12.
        value = isSigned && (v & signBit) != 0 ? (int) v - (int) (signBit << 1) : (int) v;
        return true;
    }

    bool u8 (int& v) { return read (v, 1, false); }
    bool s8 (int& v) { return read (v, 1, true); }

private:
    const juce::MemoryBlock& data;
    size_t position = 0;
};

bool inRange (int v, int lowest, int highest) noexcept
{
    return v >= lowest && v <= highest;
}
} // namespace

int OVTrackState::sliceCountOf (int slicerMode) noexcept
{
    return juce::isPositiveAndBelow (slicerMode, numSlicerModes) ? sliceCounts[slicerMode] : 0;
}

juce::String OVTrackState::encode (const OVTrackState& state)
{
    juce::MemoryOutputStream out;
    out.writeByte ((char) state.slicerMode);
    out.writeByte ((char) state.factor);
    out.writeByte ((char) state.pitchMode);
    out.writeShort ((short) state.scale);
    out.writeByte ((char) state.pitch);
    out.writeByte ((char) (state.trim ? 1 : 0));
    out.writeShort (state.offset);
    out.writeByte ((char) (state.solo ? 1 : 0));
    out.writeByte ((char) (state.mute ? 1 : 0));
    out.writeByte ((char) state.volume);
    out.writeByte ((char) state.pan);

    // Only the slices of the current mode are stored, so 16 slices make 13 + 80 = 93 bytes.
    for (int s = 0; s < sliceCountOf (state.slicerMode); ++s)
    {
        const auto& slice = state.slices[s];
        out.writeByte ((char) slice.target);
        out.writeByte ((char) (slice.reverse ? 1 : 0));
        out.writeByte ((char) slice.density);
        out.writeByte ((char) slice.volume);
        out.writeByte ((char) slice.pitch);
    }

    return out.getMemoryBlock().toBase64Encoding();
}

void OVTrackState::decode (const juce::String& text, int version)
{
    const auto decoded = OVByteRecord::fromText (text, maxRecordBytes);

    if (! decoded.has_value())
        return;

    const auto& data = *decoded;

    // Version 1 has no pan byte, so pan is centred instead of keeping the value of the previous
    // state.
    if (version < 2)
        pan = 0;

    Reader in (data);
    int v = 0;

    // A slicer mode byte that names no mode leaves the mode as it was, and the slice
    // layout of the record is then unknown: its entries are not read.
    auto readSlices = false;

    if (! in.u8 (v))
        return;

    if (sliceCountOf (v) > 0)
    {
        slicerMode = (uint8_t) v;
        readSlices = true;
    }

    if (! in.u8 (v))
        return;
    if (inRange (v, 0, numFactors - 1))
        factor = (uint8_t) v;

    if (! in.u8 (v))
        return;
    if (inRange (v, 0, numPitchModes - 1))
        pitchMode = (uint8_t) v;

    if (! in.read (v, 2, false))
        return;
    // Scales count from 1, so 0 is ignored as well.
    if (inRange (v, 1, numScales))
        scale = (uint16_t) v;

    if (! in.s8 (v))
        return;
    pitch = (int8_t) juce::jlimit (-maxPitch, maxPitch, v);

    if (! in.u8 (v))
        return;
    trim = v != 0;

    if (! in.read (v, 2, true))
        return;
    offset = (int16_t) v;

    if (! in.u8 (v))
        return;
    solo = v != 0;

    if (! in.u8 (v))
        return;
    mute = v != 0;

    if (! in.u8 (v))
        return;
    volume = (uint8_t) juce::jmin (v, maxVolume);

    // Reading this byte from a version 1 record would shift every slice entry by one byte.
    if (version >= 2)
    {
        if (! in.s8 (v))
            return;
        pan = (int8_t) juce::jlimit (-maxPan, maxPan, v);
    }

    if (! readSlices)
        return;

    // readSlices guarantees that slicerMode came from this record, so the count matches its
    // layout. Entries from count upwards keep their values.
    const auto count = sliceCountOf (slicerMode);

    for (int s = 0; s < count; ++s)
    {
        auto& slice = slices[s];

        if (! in.u8 (v))
            return;
        // A target must lie within the loop: with 16 slices, 16 and above are ignored. The byte is
        // consumed either way, which keeps the following fields aligned.
        if (v < count)
            slice.target = (uint8_t) v;

        if (! in.u8 (v))
            return;
        slice.reverse = v != 0;

        if (! in.u8 (v))
            return;
        if (v <= maxDensity)
            slice.density = (uint8_t) v;

        if (! in.u8 (v))
            return;
        slice.volume = (uint8_t) juce::jmin (v, maxVolume);

        if (! in.s8 (v))
            return;
        slice.pitch = (int8_t) juce::jlimit (-maxPitch, maxPitch, v);
    }
}

juce::String OVTrackState::encodeLocks (const LockFlags& locks, int sliceCount)
{
    juce::MemoryOutputStream out;
    const auto count = juce::jlimit (0, maxSlices, sliceCount);

    for (const auto& unit : locks)
    {
        // A unit with slices 0 and 5 locked becomes 00 05 FF; one without locks is just FF.
        for (int s = 0; s < count; ++s)
            if (unit[(size_t) s])
                out.writeByte ((char) s);

        out.writeByte ((char) endOfUnit);
    }

    return out.getMemoryBlock().toBase64Encoding();
}

bool OVTrackState::decodeLocks (const juce::String& text, int sliceCount, LockFlags& locks)
{
    const auto decoded = OVByteRecord::fromText (text, maxLockBytes);

    if (! decoded.has_value() || decoded->isEmpty())
        return false;

    const auto& data = *decoded;

    const auto count = juce::jlimit (0, maxSlices, sliceCount);
    size_t position = 0;

    for (auto& unit : locks)
    {
        // Stops before the clearing below, so units the record does not reach keep their flags.
        if (position >= data.getSize())
            break;

        std::fill (unit.begin(), unit.begin() + count, false);

        while (position < data.getSize())
        {
            const auto b = (uint8_t) data[position++];

            if (b == endOfUnit)
                break;

            // Bounded by the array size, not by count; values from 64 to 254 are skipped.
            if (b < maxSlices)
                unit[b] = true;
        }
    }

    return true;
}
