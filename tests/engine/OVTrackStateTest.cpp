/*
 * Checks the text form of a track's settings and of its slice locks by encoding records, editing
 * their raw bytes and decoding them again. A text is a decimal byte count, a dot and the Base64
 * data; the helpers turn it into a byte list and back, so a test can cut, drop or spoil single
 * bytes. Decoding writes over a record that already holds values, so whatever the data does not
 * reach or may not set keeps its earlier value. Most tests therefore start from a record whose
 * contents are known and compare the persistent fields afterwards.
 */
#include "OVTrackState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds a text with a correct length prefix from raw bytes, which allows records that the encoder
// itself would not write.
juce::String textOf (const std::vector<int>& bytes)
{
    juce::MemoryBlock block;

    for (const auto b : bytes)
    {
        const auto byte = (uint8_t) b;
        block.append (&byte, 1);
    }

    return block.toBase64Encoding();
}

std::vector<int> bytesOf (const juce::String& text)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (text);
    std::vector<int> bytes;

    // The block yields plain char, which may be signed; without the cast 0xff could come out as -1
    // and not as 255.
    for (const auto c : block)
        bytes.push_back ((uint8_t) c);

    return bytes;
}

/** The persistent fields, for comparing two records. */
std::vector<int> fieldsOf (const OVTrackState& s)
{
    std::vector<int> f { s.slicerMode, s.factor, s.pitchMode, s.scale, s.pitch, s.trim, s.offset, s.solo, s.mute, s.volume, s.pan };

    for (const auto& slice : s.slices)
        f.insert (f.end(), { slice.index, slice.target, slice.reverse, slice.density, slice.volume, slice.pitch });

    return f;
}

// A full 64-slice record with several values at their limits, such as pitch -12, volume 100 and
// pan -50. The offset of -300 does not fit in one byte, so it tests both bytes and the sign.
OVTrackState busyRecord()
{
    OVTrackState s;
    s.slicerMode = 11;
    s.factor = 4;
    s.pitchMode = 2;
    s.scale = 67;
    s.pitch = -12;
    s.trim = true;
    s.offset = -300;
    s.solo = true;
    s.mute = true;
    s.volume = 100;
    s.pan = -50;

    // Targets run backwards from 63 to 0, so no slice points to itself as in a default record, and
    // a slice that was not decoded stands out.
    for (int i = 0; i < OVTrackState::maxSlices; ++i)
        s.slices[i] = { (uint8_t) i, (uint8_t) (63 - i), i % 2 == 0, (uint8_t) (i % 6), (uint8_t) (i % 101), (int8_t) (i % 25 - 12) };

    return s;
}

/** Every persistent field inside the range the engine relies on. */
void expectValid (const OVTrackState& s)
{
    // A count above zero means that the mode is a known one; the unsigned fields below need just
    // their upper limit checked.
    EXPECT_GT (OVTrackState::sliceCountOf (s.slicerMode), 0);
    EXPECT_LT (s.factor, OVTrackState::numFactors);
    EXPECT_LT (s.pitchMode, OVTrackState::numPitchModes);
    EXPECT_TRUE (s.scale >= 1 && s.scale <= OVTrackState::numScales);
    EXPECT_TRUE (std::abs (s.pitch) <= OVTrackState::maxPitch);
    EXPECT_LE (s.volume, OVTrackState::maxVolume);
    EXPECT_TRUE (std::abs (s.pan) <= OVTrackState::maxPan);

    for (const auto& slice : s.slices)
    {
        EXPECT_LT (slice.target, OVTrackState::maxSlices);
        EXPECT_LE (slice.density, OVTrackState::maxDensity);
        EXPECT_LE (slice.volume, OVTrackState::maxVolume);
        EXPECT_TRUE (std::abs (slice.pitch) <= OVTrackState::maxPitch);
    }
}
} // namespace

TEST (TrackRecord, DefaultRecordOfSixteenSlices)
{
    const OVTrackState defaults;
    const auto text = OVTrackState::encode (defaults);

    // The settings take 13 bytes and each slice 5, so 16 slices make 13 + 80 = 93 bytes. Base64
    // turns each 3 bytes into 4 characters, giving 124 after the three characters of the prefix.
    EXPECT_TRUE (text.startsWith ("93."));
    EXPECT_EQ (text.length(), 3 + 124);

    // Decoded over a busy record: the 16 slices and every setting come back, 16..63 stay.
    const auto busy = busyRecord();
    auto decoded = busy;
    decoded.decode (text, 2);
    auto expected = defaults;
    for (int i = 16; i < OVTrackState::maxSlices; ++i)
        expected.slices[i] = busy.slices[i];

    EXPECT_EQ (fieldsOf (decoded), fieldsOf (expected));
}

TEST (TrackRecord, EveryFieldSurvivesTheRoundTrip)
{
    const auto busy = busyRecord();
    const auto text = OVTrackState::encode (busy);
    // All 64 slices: 13 + 64 x 5 = 333 bytes, the longest record.
    EXPECT_TRUE (text.startsWith ("333."));

    OVTrackState decoded;
    decoded.decode (text, 2);
    EXPECT_EQ (fieldsOf (decoded), fieldsOf (busy));
}

TEST (TrackRecord, VersionOneHasNoPanByte)
{
    auto settings = busyRecord();
    // Mode 7 has 16 slices, so the version 2 record is 93 bytes long and the one without pan 92.
    settings.slicerMode = 7;
    const auto v2 = bytesOf (OVTrackState::encode (settings));
    std::vector<int> v1 (v2.begin(), v2.begin() + 12); // without the pan byte at 12
    v1.insert (v1.end(), v2.begin() + 13, v2.end());
    EXPECT_EQ (v1.size(), 92u);

    OVTrackState fromV1, fromV2;
    // A value other than zero beforehand shows that decoding version 1 sets pan to the centre and
    // does not just leave it alone.
    fromV1.pan = 33;
    fromV1.decode (textOf (v1), 1);
    fromV2.decode (textOf (v2), 2);

    EXPECT_EQ (fromV1.pan, 0);
    // Pan is the one field that may differ, so it is levelled before the rest is compared. An
    // error of one byte in the layout would shift every slice entry and show here.
    fromV2.pan = 0;
    EXPECT_EQ (fieldsOf (fromV1), fieldsOf (fromV2));
}

TEST (TrackRecord, ReadingStopsQuietlyWhereTheDataEnds)
{
    const auto busy = busyRecord();
    auto bytes = bytesOf (OVTrackState::encode (busy));

    // Cut after byte 11: slicer mode through volume are read, pan and slices stay prepared.
    OVTrackState cut;
    cut.decode (textOf ({ bytes.begin(), bytes.begin() + 12 }), 2);
    EXPECT_EQ (cut.volume, busy.volume);
    EXPECT_EQ (cut.mute, busy.mute);
    EXPECT_EQ (cut.pan, 0);
    // The last field is the pitch of slice 63, which is 63 % 25 - 12 = 1 in the busy record, so 0
    // shows that it was not read.
    EXPECT_EQ (fieldsOf (cut).back(), 0);
    EXPECT_EQ (cut.slices[0].target, 0);

    // An 8-slice record read into a 64-slice default leaves slices 8..63 alone.
    auto eight = OVTrackState();
    eight.slicerMode = 5;
    for (int i = 0; i < 8; ++i)
        eight.slices[i].target = (uint8_t) (7 - i);

    OVTrackState wide;
    wide.slicerMode = 11;
    // The slice count comes from the mode in the record, here 8, and not from the mode the target
    // held before.
    wide.decode (OVTrackState::encode (eight), 2);
    EXPECT_EQ (wide.slicerMode, 5);
    EXPECT_EQ (wide.slices[0].target, 7);
    for (int i = 8; i < 64; ++i)
        EXPECT_EQ (wide.slices[i].target, i);
}

TEST (TrackRecord, DamagedTextsChangeNothing)
{
    // Each prefix must be refused before any field is written: missing, negative, not purely
    // digits, too large for an integer, or, with 334, one byte more than the longest record. A
    // leading space counts as damage too.
    const juce::String texts[] = {
        "",
        "no dot at all",
        ".",
        "2000000000.AAAA",
        "99999999999999999999.AAAA",
        "-5.AAAA",
        "334.AAAA",
        "abc.AAAA",
        " 93.AAAA",
        "1e3.AAAA",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        auto record = busyRecord();
        record.decode (text, 2);
        EXPECT_EQ (fieldsOf (record), fieldsOf (busyRecord()));
    }
}

TEST (TrackRecord, OutOfRangeValuesAreClampedOrIgnored)
{
    // slicer 3 (4 slices), factor 9, pitch mode 3, scale 68, pitch 100, trim 7, offset 5,
    // solo 2, mute 0, volume 200, pan -100, then four slices of bad values.
    std::vector<int> bytes { 3, 9, 3, 68, 0, 100, 7, 5, 0, 2, 0, 200, 0x9c };
    // In order: target, reverse, density, volume and pitch, where 0xce is -50 as a signed byte.
    // The slice's own index is not stored.
    const std::vector<int> slice { 70, 2, 9, 255, 0xce };
    for (int s = 0; s < 4; ++s)
        bytes.insert (bytes.end(), slice.begin(), slice.end());

    OVTrackState record;
    record.decode (textOf (bytes), 2);

    EXPECT_EQ (record.slicerMode, 3);
    // Values that name a choice, such as factor, pitch mode, scale, target and density, keep the
    // prepared value when out of range. Amounts such as pitch, volume and pan are clamped to the
    // nearest limit, and any flag byte other than zero counts as true.
    EXPECT_EQ (record.factor, 2);
    EXPECT_EQ (record.pitchMode, 0);
    EXPECT_EQ (record.scale, 4);
    EXPECT_EQ (record.pitch, 12);
    EXPECT_TRUE (record.trim && record.solo);
    EXPECT_EQ (record.offset, 5);
    EXPECT_EQ (record.volume, 100);
    EXPECT_EQ (record.pan, -50);
    EXPECT_EQ (record.slices[1].target, 1);
    EXPECT_TRUE (record.slices[1].reverse);
    EXPECT_EQ (record.slices[1].density, 0);
    EXPECT_EQ (record.slices[1].volume, 100);
    EXPECT_EQ (record.slices[1].pitch, -12);

    // A slicer mode that names no mode keeps the prepared one and skips the slice entries.
    auto unknown = bytes;
    // The settings after the mode are still decoded, as the clamped volume shows. Without a known
    // mode there is no slice count, so the entries behind them cannot be read.
    unknown[0] = 12;
    OVTrackState kept;
    kept.decode (textOf (unknown), 2);
    EXPECT_EQ (kept.slicerMode, 7);
    EXPECT_EQ (kept.volume, 100);
    EXPECT_EQ (kept.slices[1].target, 1);
    EXPECT_FALSE (kept.slices[1].reverse);

    // Scale 0 and 65535 are no scale either.
    for (const auto scale : { 0, 0xffff })
    {
        OVTrackState s;
        // Five bytes end right after the scale, so the rest of the record stays at its defaults.
        s.decode (textOf ({ 7, 2, 0, scale & 0xff, scale >> 8 }), 2);
        EXPECT_EQ (s.scale, 4);
    }
}

TEST (TrackRecord, AnyTextDecodesIntoValidFields)
{
    juce::Random random (1234);
    const juce::String alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");

    for (int round = 0; round < 2000; ++round)
    {
        // The announced length runs from 0 to 399, past the limit of 333, and is drawn apart from
        // the body, so it often disagrees with the data that follows. The fixed seed repeats the
        // same texts in each run.
        juce::String text (random.nextInt (400));
        text << ".";

        for (int i = random.nextInt (500); --i >= 0;)
            text << alphabet[random.nextInt (alphabet.length())];

        OVTrackState record;
        record.decode (text, 1 + random.nextInt (2));
        expectValid (record);

        auto locks = OVTrackState::LockFlags {};
        // The result is not checked, since either answer is fine for random text; the call just
        // has to return.
        OVTrackState::decodeLocks (text, 64, locks);
    }
}

TEST (LockRecord, EncodesLockedSlicesPerUnit)
{
    OVTrackState::LockFlags locks {};
    const auto none = OVTrackState::encodeLocks (locks, 16);
    EXPECT_TRUE (none.startsWith ("5."));
    // Each of the five units lists its locked slices and ends with 0xff, so a record without locks
    // is five end marks.
    EXPECT_EQ (bytesOf (none), (std::vector<int> { 0xff, 0xff, 0xff, 0xff, 0xff }));

    locks[0][0] = locks[0][3] = true;
    locks[2][20] = true; // beyond 16 slices: not written
    EXPECT_EQ (bytesOf (OVTrackState::encodeLocks (locks, 16)), (std::vector<int> { 0, 3, 0xff, 0xff, 0xff, 0xff, 0xff }));
}

TEST (LockRecord, DecodingSetsTheNamedSlicesOfTheUnitsItReaches)
{
    OVTrackState::LockFlags locks {};
    locks[0][5] = true; // cleared: unit 0 is in the record
    locks[0][40] = true; // kept: beyond the slice count
    locks[4][2] = true; // kept: the record ends before unit 4

    // Unit 0: slices 1 and 3 (100 names no slice); unit 1: none; unit 2: 7, no final 0xFF.
    EXPECT_TRUE (OVTrackState::decodeLocks (textOf ({ 1, 100, 3, 0xff, 0xff, 7 }), 16, locks));

    EXPECT_TRUE (locks[0][1] && locks[0][3] && ! locks[0][5] && locks[0][40]);
    EXPECT_TRUE (locks[2][7]);
    EXPECT_TRUE (locks[4][2]);

    // A refused text returns false and must leave the flags as they were, also when it announces
    // zero bytes.
    const auto before = locks;
    EXPECT_FALSE (OVTrackState::decodeLocks ({}, 16, locks));
    EXPECT_FALSE (OVTrackState::decodeLocks ("0.", 16, locks));
    EXPECT_FALSE (OVTrackState::decodeLocks ("2000000000.AAAA", 16, locks));
    EXPECT_EQ (locks, before);
}
