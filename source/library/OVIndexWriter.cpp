/*
 * Passes index documents to a pool job that writes them to one file, with at most one document
 * waiting. The state lives in a shared object that the job also holds. Where both locks are
 * needed, fileLock is taken before pendingLock; write() takes only pendingLock, so it doesn't wait
 * for the disk.
 */
#include "OVIndexWriter.h"

OVIndexWriter::OVIndexWriter (ovk::ThreadPool& poolToUse, juce::File file)
    : pool (poolToUse)
{
    shared->file = std::move (file);
}

OVIndexWriter::~OVIndexWriter()
{
    shared->writePending();
}

bool OVIndexWriter::replaceWhole (const juce::XmlElement& document, const juce::File& file)
{
    return file != juce::File() && ! file.isDirectory() && file.getParentDirectory().createDirectory().wasOk()
           && document.writeTo (file);
}

void OVIndexWriter::write (std::unique_ptr<juce::XmlElement> document)
{
    {
        const juce::ScopedLock sl (shared->pendingLock);

        // Replacing a waiting document leaves the count unchanged.
        if (shared->pending == nullptr)
            ++shared->writes;

        shared->pending = std::move (document);

        // The queued job will still find this document, as it clears the flag only under this lock
        // when nothing waits.
        if (shared->jobQueued)
            return;

        shared->jobQueued = true;
    }

    pool.addJob ([state = shared]
                 {
                     // Short writes are finished even when the pool asks its jobs to exit.
                     while (state->writePending())
                     {
                     }
                 });
}

bool OVIndexWriter::Shared::writePending()
{
    // Taking the document and writing it under one lock keeps the writes in order.
    const juce::ScopedLock fl (fileLock);
    std::unique_ptr<juce::XmlElement> document;

    {
        const juce::ScopedLock sl (pendingLock);
        document = std::move (pending);

        if (document == nullptr)
        {
            jobQueued = false;
            return false;
        }
    }

    replaceWhole (*document, file);
    // Counted down after writing, so a document being written still counts.
    --writes;
    return true;
}

bool OVIndexWriter::writeNow (const juce::XmlElement& document)
{
    const juce::ScopedLock fl (shared->fileLock);

    {
        const juce::ScopedLock sl (shared->pendingLock);

        if (shared->pending != nullptr)
            --shared->writes;

        shared->pending.reset();
    }

    return replaceWhole (document, shared->file);
}
