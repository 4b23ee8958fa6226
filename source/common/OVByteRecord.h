#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Fixed byte records as they travel in states, presets and the history: JUCE's MemoryBlock
    base64 text (the decimal byte count, a ".", then six-bit characters), fields little-endian. */
namespace OVByteRecord
{
juce::String toText (const juce::MemoryBlock& record);

/** The decoded bytes, or nothing when the text is malformed or declares more than maxBytes;
    the declared size is checked before anything is allocated. */
std::optional<juce::MemoryBlock> fromText (const juce::String& text, size_t maxBytes);

/** The bytes the text really holds: as many as it declares, or fewer where its characters end
    first; nothing when it is malformed. Allocates no more than the text's length. */
std::optional<juce::MemoryBlock> fromTextAsHeld (const juce::String& text);

/** The decoded bytes only when the text holds exactly that many. */
std::optional<juce::MemoryBlock> fromTextOfSize (const juce::String& text, size_t size);

/** Appends little-endian fields to a record. */
class Writer
{
public:
    void writeByte (int value);
    void writeInt32 (int32_t value);
    void writeRange (const juce::Range<int>& range);
    const juce::MemoryBlock& getRecord() const noexcept { return record; }

private:
    juce::MemoryBlock record;
};

/** Reads little-endian fields from a record of a known size. */
class Reader
{
public:
    explicit Reader (const juce::MemoryBlock& recordToRead) noexcept
        : record (recordToRead)
    {
    }
    uint8_t readByte() noexcept;
    bool readBool() noexcept { return readByte() != 0; }
    int32_t readInt32() noexcept;

    /** A start and an end; an end below the start is raised to it. */
    juce::Range<int> readRange() noexcept;

private:
    const juce::MemoryBlock& record;
    size_t position = 0;
};
} // namespace OVByteRecord
