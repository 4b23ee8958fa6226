/*
 * Streams a list of files into one ZIP archive through minizip, whose file access is redirected to
 * a juce::OutputStream by a table of callbacks. addFile() only records how to open a file;
 * writeToStream() opens, compresses and closes the entries one after another. The callbacks share
 * one ArchiveOutput, whose failed flag stays set after the first refused write or seek. The stream
 * must be able to seek, since minizip goes back to complete an entry's header.
 */
#include "ZipWriter.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cstring>

namespace ovk
{
namespace
{
// The archive sees positions relative to where the stream stood when writing began, so an
// archive can follow other data in the same stream.
struct ArchiveOutput
{
    juce::OutputStream& out;
    const int64_t origin;
    // The furthest position written, kept because seeks relative to the end need it while the
    // stream itself may stand earlier.
    int64_t end = 0;
    bool failed = false;

    // With an origin of 100, a stream standing at 130 is at archive position 30.
    int64_t position() const { return out.getPosition() - origin; }
};

// The opaque pointer, the ArchiveOutput, is handed back as the stream that the other callbacks
// receive.
voidpf openArchive (voidpf opaque, const void*, int) { return opaque; }

uLong readArchive (voidpf, voidpf, void*, uLong) { return 0; }

uLong writeArchive (voidpf, voidpf stream, const void* data, uLong size)
{
    auto& archive = *static_cast<ArchiveOutput*> (stream);

    if (archive.failed || ! archive.out.write (data, (size_t) size))
    {
        archive.failed = true;
        return 0;
    }

    // Rewriting a header happens below the end, so the maximum keeps the end from moving back.
    archive.end = juce::jmax (archive.end, archive.position());
    return size;
}

ZPOS64_T tellArchive (voidpf, voidpf stream)
{
    return (ZPOS64_T) static_cast<ArchiveOutput*> (stream)->position();
}

long seekArchive (voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto& archive = *static_cast<ArchiveOutput*> (stream);
    const auto base = origin == ZLIB_FILEFUNC_SEEK_CUR ? archive.position()
                    : origin == ZLIB_FILEFUNC_SEEK_END ? archive.end
                                                       : 0;

    if (archive.failed || ! archive.out.setPosition (archive.origin + base + (int64_t) offset))
    {
        archive.failed = true;
        return -1;
    }

    return 0;
}

// The stream belongs to the caller and stays open.
int closeArchive (voidpf, voidpf) { return 0; }

int archiveError (voidpf, voidpf stream) { return static_cast<ArchiveOutput*> (stream)->failed ? 1 : 0; }

zip_fileinfo makeFileInfo (int64_t fileTimeMs)
{
    // Whole seconds, as the archive's DOS time keeps them; before 1980 a DOS time cannot say.
    const juce::Time time (fileTimeMs / 1000 * 1000);
    zip_fileinfo info {};

    if (time.getYear() >= 1980)
    {
        info.tmz_date.tm_sec = (uInt) time.getSeconds();
        info.tmz_date.tm_min = (uInt) time.getMinutes();
        info.tmz_date.tm_hour = (uInt) time.getHours();
        info.tmz_date.tm_mday = (uInt) time.getDayOfMonth();
        info.tmz_date.tm_mon = (uInt) time.getMonth();
        info.tmz_date.tm_year = (uInt) time.getYear();
    }
    else
    {
        // The month and the time of day stay zero, which gives midnight on 1 January 1980, as
        // months count from 0.
        info.tmz_date.tm_mday = 1;
        info.tmz_date.tm_year = 1980;
    }

    return info;
}

bool copyEntry (zipFile zip, juce::InputStream& in)
{
    juce::HeapBlock<char> buffer (65536);

    for (;;)
    {
        const auto read = in.read (buffer.get(), 65536);

        if (read < 0)
            return false;

        // Nothing read is a good end only if the stream is exhausted; an empty file gets here on
        // its first read and makes an empty entry.
        if (read == 0)
            return in.isExhausted();

        if (zipWriteInFileInZip (zip, buffer.get(), (unsigned) read) != ZIP_OK)
            return false;
    }
}
} // namespace

void ZipWriter::addFile (const juce::File& file, int compressionLevel, const juce::String& storedPathName)
{
    auto opener = [file]() -> std::unique_ptr<juce::InputStream>
    {
        auto stream = std::make_unique<juce::FileInputStream> (file);
        return stream->openedOk() ? std::move (stream) : nullptr;
    };

    // The modification time is taken now, but the content is read when the archive is written.
    entries.push_back ({ std::move (opener),
                         compressionLevel,
                         storedPathName.replaceCharacter ('\\', '/'),
                         file.getLastModificationTime().toMilliseconds() });
}

bool ZipWriter::writeToStream (juce::OutputStream& out)
{
    if (entries.empty())
        return false;

    ArchiveOutput archive { out, out.getPosition() };
    zlib_filefunc64_def io { openArchive, readArchive, writeArchive, tellArchive,
                             seekArchive, closeArchive, archiveError, &archive };

    auto* zip = zipOpen2_64 ("", APPEND_STATUS_CREATE, nullptr, &io);

    if (zip == nullptr)
        return false;

    // Ending a failed archive must not write a directory after the failure.
    const auto abandon = [&]
    {
        archive.failed = true;
        // Still needed after a failure, because it releases minizip's handle.
        zipClose (zip, nullptr);
        return false;
    };

    for (const auto& entry : entries)
    {
        const auto in = entry.streamOpener();

        if (in == nullptr)
            return abandon();

        const auto info = makeFileInfo (entry.fileTimeMs);
        const auto name = entry.storedPathName.toRawUTF8();
        // Bit 11 of an entry's flags declares its name to be UTF-8; plain ASCII names do without
        // it. The cast matters where char is signed, as bytes from 0x80 up would compare as
        // negative.
        const auto needsUtf8Flag = std::any_of (name, name + std::strlen (name), [] (char c) { return (unsigned char) c >= 0x80; });
        const auto length = in->getTotalLength();
        const auto stored = entry.compressionLevel == 0;

        // A negative length means that the size is unknown, and the entry is refused. The negative
        // window bits give raw deflate without a zlib header, as ZIP requires. From 0xffffffff
        // bytes up, sizes no longer fit the 32-bit fields, so the entry takes the ZIP64 form,
        // which must be chosen before any content is written.
        if (length < 0
            || zipOpenNewFileInZip4_64 (zip, name, &info, nullptr, 0, nullptr, 0, nullptr,
                                        stored ? 0 : Z_DEFLATED, entry.compressionLevel, 0,
                                        -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                        0, needsUtf8Flag ? (1u << 11) : 0u,
                                        length >= 0xffffffffLL ? 1 : 0)
                   != ZIP_OK)
            return abandon();

        if (! copyEntry (zip, *in) || zipCloseFileInZip (zip) != ZIP_OK || archive.failed)
            return abandon();
    }

    entries.clear();
    return zipClose (zip, nullptr) == ZIP_OK && ! archive.failed;
}
} // namespace ovk
