/*
 * Converts byte records to and from JUCE's base64 text, a decimal byte count, a dot and six-bit
 * characters, and packs integers into such records. The three decoders differ in how they treat a
 * count that disagrees with the characters present: fromText() only limits it, fromTextAsHeld()
 * lowers it to fit, and fromTextOfSize() insists on an exact size.
 */
#include "OVByteRecord.h"

namespace OVByteRecord
{
namespace
{
    // The six-bit characters of JUCE's base64 text.
    const char* const digitsOfRecords = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    std::optional<size_t> declaredSize (const juce::String& text)
    {
        const auto dot = text.indexOfChar ('.');

        // Signs and empty counts are refused, and ten digits at most keep the value well within 64
        // bits.
        if (dot <= 0 || dot > 10 || ! text.substring (0, dot).containsOnly ("0123456789"))
            return std::nullopt;

        return (size_t) text.substring (0, dot).getLargeIntValue();
    }

    // JUCE fills the bytes that a text cut short lacks with zeros, so the characters are counted.
    size_t heldSize (const juce::String& text)
    {
        const auto payload = text.fromFirstOccurrenceOf (".", false, false);
        const auto digits = (size_t) payload.length() - (size_t) payload.removeCharacters (digitsOfRecords).length();
        // Eight characters hold 48 bits, or 6 bytes; a last incomplete byte is not counted.
        return digits * 6 / 8;
    }
} // namespace

juce::String toText (const juce::MemoryBlock& record)
{
    return record.toBase64Encoding();
}

std::optional<juce::MemoryBlock> fromText (const juce::String& text, size_t maxBytes)
{
    // JUCE sizes its buffer from the declared count, so the count is checked first.
    const auto declared = declaredSize (text);

    if (! declared.has_value() || *declared > maxBytes)
        return std::nullopt;

    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (text))
        return std::nullopt;

    return block;
}

std::optional<juce::MemoryBlock> fromTextAsHeld (const juce::String& text)
{
    const auto declared = declaredSize (text);

    if (! declared.has_value())
        return std::nullopt;

    // A count of 10 before eight characters becomes 6, so the result ends where the text does
    // instead of in zeros.
    const auto held = juce::jmin (*declared, heldSize (text));
    return fromText (juce::String ((juce::int64) held) + text.fromFirstOccurrenceOf (".", true, false), held);
}

std::optional<juce::MemoryBlock> fromTextOfSize (const juce::String& text, size_t size)
{
    // This catches a text cut short; a larger count fails the limit in fromText(), and a smaller
    // one the size check after it.
    if (heldSize (text) < size)
        return std::nullopt;

    auto record = fromText (text, size);

    if (record.has_value() && record->getSize() != size)
        return std::nullopt;

    return record;
}

void Writer::writeByte (int value)
{
    const auto byte = (uint8_t) value;
    record.append (&byte, 1);
}

void Writer::writeInt32 (int32_t value)
{
    const auto le = juce::ByteOrder::swapIfBigEndian ((uint32_t) value);
    record.append (&le, sizeof (le));
}

void Writer::writeRange (const juce::Range<int>& range)
{
    writeInt32 (range.getStart());
    writeInt32 (range.getEnd());
}

uint8_t Reader::readByte() noexcept
{
    // Past the end it gives 0 and stays put, so a short record reads as if zeros followed.
    return position < record.getSize() ? (uint8_t) record[position++] : 0;
}

int32_t Reader::readInt32() noexcept
{
    uint32_t value = 0;

    // Lowest byte first, matching writeInt32() on any processor.
    for (int shift = 0; shift < 32; shift += 8)
        value |= (uint32_t) readByte() << shift;

    return (int32_t) value;
}

juce::Range<int> Reader::readRange() noexcept
{
    // The start is read in its own statement to fix the order; an end below it, such as 3 after 5,
    // gives an empty range at 5.
    const auto start = readInt32();
    return { start, juce::jmax (start, readInt32()) };
}
} // namespace OVByteRecord
