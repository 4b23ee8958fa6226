/*
 * Queues numbered XML documents on an OVIndexWriter and reads the number back from disk to see
 * which one won. Both tests block the whole pool with jobs that wait on an event, which keeps a
 * queued document pending for as long as the test needs.
 */
#include "OVIndexWriter.h"

#include "support/MessageThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> document (int n)
{
    auto element = std::make_unique<juce::XmlElement> ("Index");
    element->setAttribute ("n", n);
    return element;
}

// Gives -1 for a file that is missing or does not parse as well as for a missing number; the
// documents here use numbers from 0 up.
int storedNumber (const juce::File& file)
{
    const auto root = juce::parseXML (file);
    return root != nullptr ? root->getIntAttribute ("n", -1) : -1;
}
} // namespace

TEST (IndexWriter, TheNewestDocumentEndsOnDiskAndNothingWaitsAfterwards)
{
    test::TemporaryFolder folder;
    ovk::ThreadPool pool;
    const auto file = folder.getChild ("library.ovx");
    // Manual reset: one signal lets go all the waiting jobs, not just the first.
    juce::WaitableEvent release (true);

    {
        OVIndexWriter writer (pool, file);

        for (int n = 0; n < 200; ++n)
            writer.write (document (n));

        ASSERT_TRUE (test::waitUntil ([&] { return writer.getPendingWrites() == 0; }));
        EXPECT_EQ (storedNumber (file), 199);

        // What still waits when the writer goes is written then: every pool thread is held.
        for (int i = 0; i < pool.getNumThreads(); ++i)
            pool.addJob ([&] { release.wait (10000); });

        // With no thread free this document cannot start, so the count of 1 is certain and the
        // writer's destructor has to write it.
        writer.write (document (500));
        EXPECT_EQ (writer.getPendingWrites(), 1);
    }

    EXPECT_EQ (storedNumber (file), 500);
    // Signalled after the check, so no pool job can have written the 500. The jobs hold a
    // reference to the event and must end before it does.
    release.signal();
    pool.removeAllJobs (true, 10000);
}

TEST (IndexWriter, AFailedWriteKeepsTheOldFileAndWriteNowDropsWhatWaits)
{
    test::TemporaryFolder folder;
    ovk::ThreadPool pool;
    const auto file = folder.getChild ("library.ovx");
    OVIndexWriter writer (pool, file);

    ASSERT_TRUE (writer.writeNow (*document (1)));
    EXPECT_EQ (storedNumber (file), 1);

    // A folder in the file's place makes every write fail.
    ASSERT_TRUE (file.deleteFile() && file.createDirectory());
    EXPECT_FALSE (writer.writeNow (*document (2)));
    EXPECT_TRUE (file.isDirectory());
    ASSERT_TRUE (file.deleteRecursively());
    ASSERT_TRUE (writer.writeNow (*document (3)));

    // A document still queued is dropped by a direct write, which always wins.
    juce::WaitableEvent release (true);

    for (int i = 0; i < pool.getNumThreads(); ++i)
        pool.addJob ([&] { release.wait (10000); });

    writer.write (document (4));
    ASSERT_TRUE (writer.writeNow (*document (5)));
    EXPECT_EQ (writer.getPendingWrites(), 0);
    release.signal();
    pool.removeAllJobs (true, 10000);
    // Read after the pool has run dry: a document 4 still in the queue would have replaced the 5
    // by now.
    EXPECT_EQ (storedNumber (file), 5);
}
