/*
 * Checks the byte record in both directions: fields written and read back in order, and the text
 * form of a size, a dot and the encoded bytes. The three decoders differ in strictness: one takes
 * an upper limit, one demands an exact size, and one keeps only the bytes its characters really
 * carry.
 */
#include "OVByteRecord.h"

#include <gtest/gtest.h>

TEST (ByteRecord, TextRoundTripAndLittleEndianFields)
{
    OVByteRecord::Writer w;
    w.writeByte (7);
    w.writeInt32 (-2);
    w.writeInt32 (0x01020304);

    const auto& bytes = w.getRecord();
    ASSERT_EQ (bytes.getSize(), 9u);
    // -2 is stored as fe ff ff ff in bytes 1 to 4, behind the single leading byte.
    EXPECT_EQ ((uint8_t) bytes[1], 0xfe);
    EXPECT_EQ ((uint8_t) bytes[4], 0xff);
    EXPECT_EQ ((uint8_t) bytes[5], 0x04);
    EXPECT_EQ ((uint8_t) bytes[8], 0x01);

    const auto text = OVByteRecord::toText (bytes);
    EXPECT_TRUE (text.startsWith ("9."));

    const auto decoded = OVByteRecord::fromText (text, 9);
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (*decoded, bytes);

    OVByteRecord::Reader r (*decoded);
    EXPECT_EQ (r.readByte(), 7);
    EXPECT_EQ (r.readInt32(), -2);
    EXPECT_EQ (r.readInt32(), 0x01020304);
    EXPECT_EQ (r.readByte(), 0) << "reading past the end gives zeros";
}

TEST (ByteRecord, RejectsMalformedTextBeforeAllocating)
{
    // The last entry is well formed but declares 25 bytes, one over the limit of 24 passed below.
    const char* bad[] = { "", "no dot", ".abc", "-5.abc", "2000000000.AB", "99999999999999999999.A", "1x.AB", "25.ABCD" };

    for (auto* text : bad)
        EXPECT_FALSE (OVByteRecord::fromText (text, 24).has_value()) << text;

    EXPECT_TRUE (OVByteRecord::fromText ("24.", 24).has_value()) << "a short text decodes to zero bytes";

    // A record of a fixed size must carry all of its characters.
    juce::MemoryBlock record (24, true);
    const auto text = OVByteRecord::toText (record);
    EXPECT_TRUE (OVByteRecord::fromTextOfSize (text, 24).has_value());
    EXPECT_FALSE (OVByteRecord::fromTextOfSize ("24.", 24).has_value());
    EXPECT_FALSE (OVByteRecord::fromTextOfSize (text.dropLastCharacters (1), 24).has_value());
}

TEST (ByteRecord, ReadsAsHeldWhatTheTextReallyHolds)
{
    juce::MemoryBlock record;

    // Appends the lowest byte of i, which comes first in memory on a little-endian machine, giving
    // bytes 1 to 30.
    for (int i = 1; i <= 30; ++i)
        record.append (&i, 1);

    const auto text = OVByteRecord::toText (record);
    const auto payload = text.fromFirstOccurrenceOf (".", false, false);

    // 4 characters carry 3 bytes, 7 carry 5; JUCE would fill the rest of the declared count with zeros.
    const std::pair<juce::String, size_t> cases[] = {
        { text, 30 },
        { "12." + payload, 12 },
        { "30." + payload.substring (0, 7), 5 },
        { "99999999." + payload.substring (0, 4), 3 },
        { "30.", 0 },
    };

    // Each character carries 6 bits, so 7 characters hold 42 bits, or 5 whole bytes. The smaller
    // of the declared and the carried size wins: 12 against 30 gives 12, and 99999999 against 3
    // gives 3.
    for (const auto& [input, size] : cases)
    {
        const auto held = OVByteRecord::fromTextAsHeld (input);
        ASSERT_TRUE (held.has_value()) << input;
        EXPECT_EQ (*held, juce::MemoryBlock (record.getData(), size)) << input;
    }

    for (const auto* bad : { "", "no dot", "-5.AB", "1x.AB" })
        EXPECT_FALSE (OVByteRecord::fromTextAsHeld (bad).has_value()) << bad;
}
