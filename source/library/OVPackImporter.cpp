#include "OVPackImporter.h"

#include "OVChildPath.h"
#include "OVConstants.h"
#include "OVImageGuard.h"
#include "OVManager.h"
#include "OVPlayheadBase.h"
#include "OVPopupController.h"
#include "OVSampleManager.h"
#include "OVStateXml.h"

#include <minizip/unzip.h>

#include <cstring>
#include <map>

namespace
{
// minizip reads the archive through a juce::FileInputStream, so that any path JUCE can open
// works and no C file API sees it.
voidpf openArchive (voidpf opaque, const void*, int) { return opaque; }

uLong readArchive (voidpf, voidpf stream, void* data, uLong size)
{
    const auto read = static_cast<juce::FileInputStream*> (stream)->read (data, (int) juce::jmin<uLong> (size, 1 << 30));
    return read > 0 ? (uLong) read : 0;
}

uLong writeArchive (voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T tellArchive (voidpf, voidpf stream)
{
    return (ZPOS64_T) static_cast<juce::FileInputStream*> (stream)->getPosition();
}

long seekArchive (voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto& in = *static_cast<juce::FileInputStream*> (stream);
    const auto base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? in.getPosition()
                      : origin == ZLIB_FILEFUNC_SEEK_END ? in.getTotalLength()
                                                         : 0;
    const auto position = base + (int64_t) offset;

    return position >= 0 && position <= in.getTotalLength() && in.setPosition (position) ? 0 : -1;
}

int closeArchive (voidpf, voidpf) { return 0; }

int archiveError (voidpf, voidpf stream) { return static_cast<juce::FileInputStream*> (stream)->getStatus().failed() ? 1 : 0; }

// The name as the archive stores it; empty for bytes that are no UTF-8 text or hold a zero.
juce::String entryNameOf (const char* bytes, size_t size)
{
    if (std::memchr (bytes, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return {};

    return juce::String::fromUTF8 (bytes, (int) size);
}

// A relative path of plain names joined by "/": no root, drive, backslash, "." or ".." part and
// no control character. A trailing "/" marks a folder entry.
bool isSafeEntryName (juce::String name)
{
    if (name.endsWithChar ('/'))
        name = name.dropLastCharacters (1);

    if (name.isEmpty() || name.startsWithChar ('/') || name.containsAnyOf ("\\:"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    for (const auto& part : juce::StringArray::fromTokens (name, "/", ""))
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    return true;
}

// A name from the description that becomes a file or folder name.
bool isUsableName (const juce::String& name)
{
    return OVPresetManager::isValidName (name) && ! name.containsAnyOf ("\r\n\t");
}

// Imports running at once, here or in another instance of the plug-in, each create their files
// and folders only where none exists, under this lock, so that no two share one.
juce::CriticalSection creationLock;

enum class Kind
{
    file,
    folder
};

bool createNew (const juce::File& file, Kind kind)
{
    const juce::ScopedLock sl (creationLock);
    return file != juce::File() && ! file.exists() && (kind == Kind::file ? file.create().wasOk() : file.createDirectory().wasOk());
}

// Creates the child of folder named by stem and extension, or with " (2)", " (3)" … after the
// stem when that is on disk or refused by isTaken; empty when the name would leave the folder
// or nothing could be created.
juce::File createFreeChild (const juce::File& folder, const juce::String& stem, const juce::String& extension, Kind kind, const std::function<bool (const juce::String&)>& isTaken = nullptr)
{
    const juce::ScopedLock sl (creationLock);

    for (int n = 1; n < 10000; ++n)
    {
        const auto name = n == 1 ? stem : stem + " (" + juce::String (n) + ")";
        const auto file = OVChildPath::childOf (folder, name + extension);

        if (file.getParentDirectory() != folder)
            return {};

        if ((isTaken == nullptr || ! isTaken (name)) && createNew (file, kind))
            return file;
    }

    return {};
}

bool isIndexBelow (const juce::String& text, int count)
{
    return text.isNotEmpty() && text.length() < 10 && text.containsOnly ("0123456789") && text.getIntValue() < count;
}
} // namespace

//==============================================================================
class OVPackImporter::Archive
{
public:
    Archive (const juce::File& file, juce::ThreadPoolJob& jobToUse)
        : in (file)
        , job (jobToUse)
    {
        if (! in.openedOk())
            return;

        zlib_filefunc64_def functions { openArchive, readArchive, writeArchive, tellArchive, seekArchive, closeArchive, archiveError, &in };
        handle = unzOpen2_64 ("", &functions);
    }

    ~Archive()
    {
        if (handle != nullptr)
            unzClose (handle);
    }

    /** Lists the entries; false when the directory is damaged or holds more than maxEntries,
        an entry's name is unsafe or taken twice, an entry is encrypted or packed in a way not
        read here, or the declared sizes exceed the limit. */
    bool readDirectory()
    {
        unz_global_info64 global {};

        if (handle == nullptr || unzGetGlobalInfo64 (handle, &global) != UNZ_OK || global.number_entry > (ZPOS64_T) maxEntries)
            return false;

        uint64_t declared = 0;

        for (auto status = unzGoToFirstFile (handle); status != UNZ_END_OF_LIST_OF_FILE; status = unzGoToNextFile (handle))
        {
            constexpr uLong maxNameLength = 1024;
            char name[maxNameLength + 1] {};
            unz_file_info64 info {};
            Entry entry;

            if (status != UNZ_OK
                || unzGetCurrentFileInfo64 (handle, &info, name, sizeof (name), nullptr, 0, nullptr, 0) != UNZ_OK
                || info.size_filename > maxNameLength
                || unzGetFilePos64 (handle, &entry.position) != UNZ_OK)
                return false;

            const auto entryName = entryNameOf (name, info.size_filename);
            entry.size = info.uncompressed_size;
            declared += entry.size;

            const auto encrypted = (info.flag & 1) != 0;
            const auto knownMethod = info.compression_method == 0 || info.compression_method == Z_DEFLATED;

            if (! isSafeEntryName (entryName) || encrypted || ! knownMethod || entry.size > (uint64_t) maxUnpackedSize
                || declared > (uint64_t) maxUnpackedSize || entries.size() >= (size_t) maxEntries || ! entries.emplace (entryName, entry).second)
                return false;
        }

        return true;
    }

    bool contains (const juce::String& name) const { return entries.count (name) > 0; }

    /** The whole entry; false when it is missing, too large or damaged. */
    bool read (const juce::String& name, juce::MemoryBlock& target)
    {
        const auto found = entries.find (name);

        if (found == entries.end() || found->second.size > (uint64_t) maxReadWholeSize)
            return false;

        juce::MemoryOutputStream out (target, false);
        return unpack (found->second, out);
    }

    /** Writes the entry to out; false when it is missing or damaged or the job must stop. */
    bool copy (const juce::String& name, juce::OutputStream& out)
    {
        const auto found = entries.find (name);
        return found != entries.end() && unpack (found->second, out);
    }

private:
    struct Entry
    {
        unz64_file_pos position {};
        uint64_t size = 0;
    };

    // The data must match the entry: as many bytes as declared, within the limit of the whole
    // archive, with the checksum minizip verifies once the last byte is read.
    bool unpack (Entry& entry, juce::OutputStream& out)
    {
        if (unzGoToFilePos64 (handle, &entry.position) != UNZ_OK || unzOpenCurrentFile (handle) != UNZ_OK)
            return false;

        juce::HeapBlock<char> buffer (bufferSize);
        uint64_t read = 0;
        auto ok = true;

        while (ok)
        {
            if (job.shouldExit())
            {
                ok = false;
                break;
            }

            const auto n = unzReadCurrentFile (handle, buffer.get(), (unsigned) bufferSize);

            if (n <= 0)
            {
                ok = n == 0;
                break;
            }

            read += (uint64_t) n;
            unpacked += (uint64_t) n;
            ok = read <= entry.size && unpacked <= (uint64_t) maxUnpackedSize && out.write (buffer.get(), (size_t) n);
        }

        const auto closed = unzCloseCurrentFile (handle);
        return ok && closed == UNZ_OK && read == entry.size;
    }

    static constexpr int bufferSize = 1 << 16;

    juce::FileInputStream in;
    juce::ThreadPoolJob& job;
    unzFile handle = nullptr;
    std::map<juce::String, Entry> entries;
    uint64_t unpacked = 0;
};

//==============================================================================
OVPackImporter::CreatedFiles::~CreatedFiles()
{
    // Files first, then their folders, which only go when nothing else was put inside.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        it->deleteFile();
}

OVPackImporter::OVPackImporter (OVPresetManager& presets, juce::File archive, juce::File importedSamplesFolder, juce::StringArray takenPackNames, juce::StringArray takenFolders)
    : juce::ThreadPoolJob ("import-pack")
    , owner (&presets)
    , source (std::move (archive))
    , presetsFolder (presets.getImportedFolder())
    , samplesFolder (std::move (importedSamplesFolder))
    , imageCacheFolder (presets.getImageCacheFolder())
    , takenNames (std::move (takenPackNames))
    , takenSampleFolders (std::move (takenFolders))
    , popups (presets.manager.popupController.get())
{
}

juce::ThreadPoolJob::JobStatus OVPackImporter::runJob()
{
    auto result = std::make_shared<Unpacked>();
    const auto outcome = unpack (*result);

    if (outcome == Outcome::unpacked)
    {
        // The library belongs to the message thread, which keeps the files once the pack is in.
        juce::MessageManager::callAsync ([o = owner, result]
                                         {
                                             if (auto* presets = o.get(); presets != nullptr && presets->addImportedPack (std::move (result->pack)))
                                                 result->created.keep(); });
        return jobHasFinished;
    }

    result.reset();

    if (popups != nullptr && outcome == Outcome::nameTaken)
        popups->addPopupMessage (OVPopupType::packNameExists, packName, nullptr);
    else if (popups != nullptr && outcome == Outcome::damaged)
        popups->addPopupMessage (OVPopupType::packImportError, {}, nullptr);

    return jobHasFinished;
}

OVPackImporter::Outcome OVPackImporter::unpack (Unpacked& result)
{
    Archive archive (source, *this);
    juce::MemoryBlock text;

    if (! archive.readDirectory() || ! archive.read ("pack.ovx", text))
        return shouldExit() ? Outcome::stopped : Outcome::damaged;

    //==============================================================================
    // Everything the description names is checked before anything is written.
    const auto description = OVStateXml::parse (text.toString());

    if (description == nullptr || ! description->hasTagName (OVConstants::packId))
        return Outcome::damaged;

    packName = description->getStringAttribute ("name");

    // The pack's name is a new name here; the names of its files are kept as they come.
    if (! isUsableName (packName) || ! OVPresetManager::isNewName (packName))
        return Outcome::damaged;

    if (takenNames.contains (packName))
        return Outcome::nameTaken;

    const auto* presetList = description->getChildByName ("Presets");
    const auto* sampleList = description->getChildByName ("Samples");

    if (presetList == nullptr || sampleList == nullptr)
        return Outcome::damaged;

    juce::StringArray sampleNames;

    for (auto* sample : sampleList->getChildWithTagNameIterator ("S"))
    {
        const auto name = sample->getAllSubText();

        if (! isUsableName (name) || ! archive.contains ("_samples/s" + juce::String (sampleNames.size())))
            return Outcome::damaged;

        sampleNames.add (name);
    }

    std::vector<const juce::XmlElement*> presets;

    for (auto* preset : presetList->getChildWithTagNameIterator ("P"))
    {
        if (! isUsableName (preset->getStringAttribute ("name")) || ! archive.contains ("_presets/p" + juce::String ((int) presets.size()) + ".ovp"))
            return Outcome::damaged;

        for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
            if (const auto key = "s" + juce::String (t); preset->hasAttribute (key) && ! isIndexBelow (preset->getStringAttribute (key), sampleNames.size()))
                return Outcome::damaged;

        presets.push_back (preset);
    }

    const auto imageName = description->getStringAttribute ("image");

    if (description->hasAttribute ("image") && (! isUsableName (imageName) || ! archive.contains (imageName + ".png")))
        return Outcome::damaged;

    const auto presetFolder = OVChildPath::childOf (presetsFolder, packName);

    if (presetsFolder == juce::File() || presetFolder.getParentDirectory() != presetsFolder)
        return Outcome::damaged;

    //==============================================================================
    // The preset folder, made first, claims the name: a folder left on disk or made by an import
    // running at the same time belongs to another pack, which removing this one would delete.
    auto& created = result.created;

    if (! createNew (presetFolder, Kind::folder))
        return presetFolder.exists() ? Outcome::nameTaken : Outcome::damaged;

    created.add (presetFolder);

    auto& pack = *(result.pack = std::make_unique<OVPresetManager::Pack>());
    pack.name = packName;
    pack.author = description->getStringAttribute ("author").substring (0, OVPresetManager::Pack::maxAuthorLength);
    pack.description = description->getStringAttribute ("description").substring (0, OVPresetManager::Pack::maxDescriptionLength);

    const auto failure = [this]
    { return shouldExit() ? Outcome::stopped : Outcome::damaged; };

    // Into a file just created, remembered before the first byte is written.
    const auto writeNew = [&created] (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write)
    {
        if (file == juce::File())
            return false;

        created.add (file);
        juce::FileOutputStream out (file, 32768);
        return out.openedOk() && write (out) && (out.flush(), out.getStatus().wasOk());
    };

    if (imageName.isNotEmpty())
    {
        juce::MemoryBlock png;

        if (! archive.read (imageName + ".png", png))
            return failure();

        const auto image = OVPresetManager::scaledToPackImageSize (OVImageGuard::decode (png.getData(), png.getSize()));

        if (! image.isValid())
            return Outcome::damaged;

        const auto file = OVPresetManager::createImageCacheFile (imageCacheFolder, imageName);

        if (file == juce::File())
            return failure();

        created.add (file);

        if (! OVPresetManager::writePackImageFile (file, image))
            return failure();

        pack.image = { file.getFileNameWithoutExtension(), image };
    }

    juce::StringArray samplePaths;

    if (! sampleNames.isEmpty())
    {
        // The library's folder of imported samples is shared, and goes again only while empty.
        if (createNew (samplesFolder, Kind::folder))
            created.add (samplesFolder);

        const auto folder = samplesFolder.isDirectory() ? createFreeChild (samplesFolder, packName, {}, Kind::folder, [this] (const juce::String& name)
                                                                           { return takenSampleFolders.contains (name); })
                                                        : juce::File();

        if (folder == juce::File())
            return failure();

        created.add (folder);
        pack.sampleFolder = folder.getFileName();

        for (int i = 0; i < sampleNames.size(); ++i)
        {
            const auto named = OVChildPath::childOf (folder, sampleNames[i]);
            const auto file = createFreeChild (folder, named.getFileNameWithoutExtension(), named.getFileExtension(), Kind::file);

            if (! writeNew (file, [&] (juce::OutputStream& out)
                            { return archive.copy ("_samples/s" + juce::String (i), out); }))
                return failure();

            // Relative to the library root, as the state stores samples inside it.
            samplePaths.add (juce::String (OVSampleManager::importedSamplesName) + "/" + pack.sampleFolder + "/" + file.getFileName());
        }
    }

    for (size_t k = 0; k < presets.size(); ++k)
    {
        juce::MemoryBlock bytes;

        if (! archive.read ("_presets/p" + juce::String ((int) k) + ".ovp", bytes))
            return failure();

        auto preset = OVStateXml::parse (bytes.toString());

        if (preset == nullptr || ! preset->hasTagName (OVConstants::presetId))
            return Outcome::damaged;

        // The samples now lie in the pack's folder. A track whose sample the archive lacks stays
        // empty: its path was the author's, and could name any file here.
        for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
        {
            if (const auto key = "s" + juce::String (t); presets[k]->hasAttribute (key))
                preset->setAttribute (key, samplePaths[presets[k]->getStringAttribute (key).getIntValue()]);
            else
                preset->removeAttribute (key);
        }

        const auto file = createFreeChild (presetFolder, presets[k]->getStringAttribute ("name"), OVConstants::presetExtension, Kind::file, [&] (const juce::String& name)
                                           { return pack.presets.count ("I" + packName + "/" + name) > 0; });

        if (! writeNew (file, [&] (juce::OutputStream& out)
                        { preset->writeTo (out); return true; }))
            return failure();

        pack.presets.insert ("I" + packName + "/" + file.getFileNameWithoutExtension());
    }

    return Outcome::unpacked;
}
