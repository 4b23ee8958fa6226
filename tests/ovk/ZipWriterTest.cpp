/*
 * Checks the archives of ovk::ZipWriter by reading them back and comparing names, sizes, CRCs,
 * flags, times and content with the source files. The files are created in a temporary folder,
 * queued with addFile and put into a stream by one writeToStream call. A successful call uses up
 * the entries. The failure cases take away a source file between the two steps, limit the stream
 * or queue nothing at all.
 */
#include "ovk/ZipWriter.h"

#include "support/TemporaryFolder.h"
#include "support/ZipReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{
// The seed makes the content repeatable; a count of 0 gives an empty block.
juce::MemoryBlock bytes (int count, int seed)
{
    juce::MemoryBlock block ((size_t) count);
    juce::Random random (seed);

    for (int i = 0; i < count; ++i)
        static_cast<uint8_t*> (block.getData())[i] = (uint8_t) random.nextInt (256);

    return block;
}

juce::File writeFile (const juce::File& file, const juce::MemoryBlock& content)
{
    file.getParentDirectory().createDirectory();
    // Replacing with no data would delete the file.
    if (content.isEmpty())
        file.create();
    else
        file.replaceWithData (content.getData(), content.getSize());

    return file;
}

// Refuses every write past a byte budget, as a full disk does.
struct FailingStream : juce::MemoryOutputStream
{
    explicit FailingStream (size_t budgetBytes) : budget (budgetBytes) {}

    // A write that would cross the budget is refused whole: with a budget of 10 and 8 bytes
    // stored, 4 more add nothing. The position stays at 8, so a later write of 2 bytes would still
    // succeed.
    bool write (const void* data, size_t n) override
    {
        if (getPosition() + (int64_t) n > (int64_t) budget)
            return false;

        return juce::MemoryOutputStream::write (data, n);
    }

    size_t budget;
};
} // namespace

TEST (ZipWriter, StoresEntriesInOrderWithTheirBytesCrcsAndForwardSlashes)
{
    test::TemporaryFolder folder;
    // A large, a small and an empty file; the CRC of the empty one is 0.
    const auto a = bytes (200000, 1), b = bytes (10, 2), c = bytes (0, 3);
    ovk::ZipWriter writer;
    writer.addFile (writeFile (folder.getChild ("a.bin"), a), 0, "_samples\\s0");
    writer.addFile (writeFile (folder.getChild ("b.bin"), b), 0, "_presets/p0.ovp");
    writer.addFile (writeFile (folder.getChild ("c.bin"), c), 0, "pack.ovx");
    writer.addFile (writeFile (folder.getChild ("d.bin"), b), 0, juce::String::fromUTF8 ("m\xc3\xbcsik.wav"));

    juce::MemoryOutputStream out;
    ASSERT_TRUE (writer.writeToStream (out));

    const auto entries = test::readZip (out.getMemoryBlock());
    ASSERT_EQ (entries.size(), 4u);

    const juce::MemoryBlock* contents[] = { &a, &b, &c, &b };
    const char* names[] = { "_samples/s0", "_presets/p0.ovp", "pack.ovx" };

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];

        // The fourth name is not ASCII and is compared after the loop.
        if (i < 3)
            EXPECT_EQ (e.name, names[i]);

        EXPECT_EQ (e.method, 0) << "stored";
        EXPECT_EQ (e.size, contents[i]->getSize());
        EXPECT_EQ (e.compressedSize, contents[i]->getSize());
        EXPECT_EQ (e.content, *contents[i]);
        EXPECT_EQ (e.crc, (uint32_t) ::crc32 (0, (const Bytef*) contents[i]->getData(), (unsigned) contents[i]->getSize()));
    }

    EXPECT_EQ (entries[3].name, juce::String::fromUTF8 ("m\xc3\xbcsik.wav"));
    EXPECT_NE (entries[3].flags & 0x800, 0) << "a non-ASCII name is marked as UTF-8";
    EXPECT_EQ (entries[0].flags & 0x800, 0);

    // An outside reader agrees.
    const auto zipFile = folder.getChild ("out.zip");
    zipFile.replaceWithData (out.getData(), out.getDataSize());
    juce::ChildProcess unzip;
    // The -t option tests the entries against their CRCs without extracting them. The unzip tool
    // has to be installed.
    ASSERT_TRUE (unzip.start (juce::StringArray { "unzip", "-t", zipFile.getFullPathName() }));
    // Output is read to its end before the exit code is asked for, so the tool cannot stall on a
    // full pipe.
    const auto report = unzip.readAllProcessOutput();
    EXPECT_EQ (unzip.getExitCode(), 0u) << report;

    EXPECT_FALSE (writer.writeToStream (out)) << "the entries are gone after a complete write";
}

TEST (ZipWriter, StoresTheFileTimeTruncatedToTheSecond)
{
    test::TemporaryFolder folder;
    const auto file = writeFile (folder.getChild ("t.bin"), bytes (5, 4));
    // JUCE counts months from 0, and the last argument selects local time. The 900 ms must be
    // dropped: 31 / 2 gives 15, while rounding up to 32 seconds would give 16.
    const juce::Time when (2024, 2, 9, 13, 45, 31, 900, true); // 9 March 2024 13:45:31.900
    ASSERT_TRUE (file.setLastModificationTime (when));

    ovk::ZipWriter writer;
    writer.addFile (file, 0, "t.bin");
    juce::MemoryOutputStream out;
    ASSERT_TRUE (writer.writeToStream (out));

    const auto entries = test::readZip (out.getMemoryBlock());
    ASSERT_EQ (entries.size(), 1u);
    // DOS time: hours, minutes, seconds / 2; date: years since 1980, month, day.
    EXPECT_EQ (entries[0].dosTime, (13 << 11) | (45 << 5) | (31 / 2));
    // DOS months start at 1, so March is 3 here: 44 * 512 + 3 * 32 + 9 = 22633.
    EXPECT_EQ (entries[0].dosDate, ((2024 - 1980) << 9) | (3 << 5) | 9);
}

TEST (ZipWriter, FailsWithoutEntriesForAMissingFileAndOnAFullStream)
{
    test::TemporaryFolder folder;
    juce::MemoryOutputStream untouched;
    // Without entries the call fails and leaves the stream empty, with not even an end record.
    EXPECT_FALSE (ovk::ZipWriter().writeToStream (untouched));
    EXPECT_EQ (untouched.getDataSize(), 0u);

    {
        const auto gone = writeFile (folder.getChild ("gone.bin"), bytes (100, 5));
        ovk::ZipWriter writer;
        // This entry comes first, so the failure strikes after a good file rather than at the very
        // start.
        writer.addFile (writeFile (folder.getChild ("first.bin"), bytes (100, 6)), 0, "first");
        writer.addFile (gone, 0, "gone");
        ASSERT_TRUE (gone.deleteFile());

        juce::MemoryOutputStream out;
        EXPECT_FALSE (writer.writeToStream (out));
        EXPECT_TRUE (test::readZip (out.getMemoryBlock()).empty()) << "no directory follows a failure";
        EXPECT_FALSE (writer.writeToStream (out)) << "the entries stay after a failed write";
    }

    // The budgets run out in the first header, in the data and at the end. A plain archive needs
    // 30 + 3 bytes of local header, 100000 of data, 46 + 3 of directory and 22 of end record:
    // 100104, just over the last budget.
    for (const size_t budget : { (size_t) 10, (size_t) 50000, (size_t) 100100 })
    {
        ovk::ZipWriter writer;
        writer.addFile (writeFile (folder.getChild ("big.bin"), bytes (100000, 7)), 0, "big");
        FailingStream out (budget);
        EXPECT_FALSE (writer.writeToStream (out)) << budget;
    }
}

TEST (ZipWriter, ArchiveFollowsDataAlreadyInTheStream)
{
    test::TemporaryFolder folder;
    const auto content = bytes (1000, 8);
    ovk::ZipWriter writer;
    writer.addFile (writeFile (folder.getChild ("x.bin"), content), 0, "x");

    juce::MemoryOutputStream out;
    out << "prefix";
    ASSERT_TRUE (writer.writeToStream (out));

    // With the six bytes of "prefix" cut off, the offsets in the directory have to count from the
    // archive's own first byte. Counted from the start of the stream they would be six too high.
    juce::MemoryBlock archive (static_cast<const char*> (out.getData()) + 6, out.getDataSize() - 6);
    const auto entries = test::readZip (archive);
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].content, content);
}
