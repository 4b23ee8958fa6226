#pragma once

#include "ovk/ThreadPool.h"

#include <atomic>
#include <memory>

/** Keeps a library index on disk. Writes run on the pool one at a time; a newer document
    replaces one still waiting, so the file always ends with the newest; every write replaces the
    file whole through a temporary file, so a failed write keeps the old one; and a document still
    waiting when the writer goes is written then. */
class OVIndexWriter
{
public:
    OVIndexWriter (ovk::ThreadPool& pool, juce::File file);
    ~OVIndexWriter();

    /** Queues a document taken on the message thread. */
    void write (std::unique_ptr<juce::XmlElement> document);

    /** Writes at once and drops what waits; false when the file cannot be replaced. */
    bool writeNow (const juce::XmlElement& document);

    /** Documents waiting or being written. */
    int getPendingWrites() const noexcept { return shared->writes.load(); }

    const juce::File& getFile() const noexcept { return shared->file; }

    /** Replaces a file whole through a temporary sibling; false, with the old file kept, when
        that fails. */
    static bool replaceWhole (const juce::XmlElement& document, const juce::File& file);

private:
    // Shared with the pool's jobs, so that a job never outlives what it writes.
    struct Shared
    {
        juce::File file;
        juce::CriticalSection fileLock, pendingLock;
        std::unique_ptr<juce::XmlElement> pending;
        bool jobQueued = false;
        std::atomic<int> writes { 0 };

        /** Writes the waiting document; false when none waited. */
        bool writePending();
    };

    ovk::ThreadPool& pool;
    const std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    JUCE_DECLARE_NON_COPYABLE (OVIndexWriter)
};
