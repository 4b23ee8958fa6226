/*
 * Keeps preset ids, favourites and packs in memory, maps them to files and an index on disk, and
 * moves preset state in and out of the manager. An id is a folder letter (F, U or I) followed by a
 * name; getPresetFile turns it into a path or an empty file, and that check stands before the
 * reads, writes and deletions of presets. Edits change the sets, tell listeners where needed and
 * end in saveContent, which hands the index writer a fresh document. Pack images, exports and
 * imports run as pool jobs that work on copies, and an image result comes back through the message
 * thread. If the folders cannot be made, usable stays false and no id leads to a file.
 */
#include "OVPresetManager.h"

#include "OVChildPath.h"
#include "OVConstants.h"
#include "OVImageGuard.h"
#include "OVManager.h"
#include "OVPackImporter.h"
#include "OVPlayhead.h"
#include "OVPopupController.h"
#include "OVPresetDisplayName.h"
#include "OVStateXml.h"
#include "ovk/ZipWriter.h"

namespace
{
// A function, since the constants may not be built yet when this file's statics are.
juce::String initId()
{
    // The letter F puts INIT in the factory folder, so getPresetFile needs no special case for it.
    return "F" + OVConstants::initPresetName;
}

// The range includes 0, which checkedTags and readTag also use as the value for a refused tag.
bool isGenre (int value)
{
    return value >= 0 && value < OVConstants::genres.size();
}

// Tags from callers pass the same check as stored ones.
OVPresetManager::Tags checkedTags (const OVPresetManager::Tags& tags)
{
    // Refused slots become 0 in place, so the accepted tags keep their positions.
    OVPresetManager::Tags checked {};

    for (size_t i = 0; i < tags.size(); ++i)
        checked[i] = isGenre (tags[i]) ? tags[i] : 0;

    return checked;
}

// A tag outside the genre list reads as no tag.
uint8_t readTag (const juce::XmlElement& element, int index)
{
    // The range is tested on the int, before narrowing: a stored 257 is judged as 257 and not as
    // the 1 it would become in a uint8_t. Missing or non-numeric text gives 0.
    const auto value = element.getStringAttribute ("t" + juce::String (index)).getIntValue();
    return isGenre (value) ? (uint8_t) value : 0;
}

OVPresetManager::Tags readTags (const juce::XmlElement& element)
{
    return { readTag (element, 0), readTag (element, 1), readTag (element, 2) };
}

// The tags are attributes of the outer element, so readTags can work on a header alone, without
// the preset's body being parsed.
void writeTags (juce::XmlElement& element, const OVPresetManager::Tags& tags)
{
    for (int i = 0; i < 3; ++i)
        element.setAttribute ("t" + juce::String (i), (int) tags[(size_t) i]);
}

// A failed parse gives null and a foreign document has another tag; both count as no preset.
bool isPreset (const std::unique_ptr<juce::XmlElement>& element)
{
    return element != nullptr && element->hasTagName (OVConstants::presetId);
}
} // namespace

OVPresetManager::OVPresetManager (OVManager& owner, const OVDataFolders& folders)
    : manager (owner)
    , loadedPresetId (initId())
{
    if (! createFolders (folders))
    {
        postPopup (OVPopupType::presetSystemError, {});
        return;
    }

    // Must be set before loadContent: getPresetFile returns an empty file while this is false, so
    // the stored favourites and pack presets would all be dropped.
    usable = true;
    loadContent();
    ensureInitPreset();
    scanFactoryPresets();
}

OVPresetManager::~OVPresetManager() = default;

// The first folder that cannot be created ends the call with false. The folder members may already
// be set by then, which is why other methods test usable and not the folders.
bool OVPresetManager::createFolders (const OVDataFolders& folders)
{
    // Without a documents folder no factory sample can be found either.
    if (! folders.presetsFolderIsUsable() || ! folders.documentsFolderIsUsable())
        return false;

    const auto& root = folders.presetsFolder;
    factoryFolder = root.getChildFile ("Factory");
    userFolder = root.getChildFile ("User");
    importedFolder = root.getChildFile ("Imported");
    imageCacheFolder = root.getChildFile ("ImageCache");
    indexWriter = std::make_unique<OVIndexWriter> (manager.pool, root.getChildFile ("library.ovx"));

    for (const auto* folder : { &factoryFolder, &userFolder, &importedFolder, &imageCacheFolder })
        if (! folder->createDirectory())
            return false;

    return true;
}

void OVPresetManager::ensureInitPreset()
{
    const auto initFile = getPresetFile (initId());

    // Without INIT this is the first run: INIT is held until the instance plays or shows its
    // editor, so that an instance a host only describes leaves the first run to the next one.
    if (! initFile.existsAsFile())
    {
        // Nothing is written here. readPendingInit serves this element as INIT until the file
        // exists, and keepFirstRun writes it.
        firstRun = true;
        pendingInit = makePresetElement ({});
        return;
    }

    // The version stands on the outer element, so the body is not parsed. A header that cannot be
    // read is treated like one of another version, and INIT is written again.
    const auto outer = OVStateXml::parseOuterElement (initFile);

    if (outer != nullptr && outer->getStringAttribute ("pv") == DRIFTWAVE_VERSION_STRING)
        return;

    // Takes the manager's current state as INIT. Since the file exists at this point, savePreset
    // replaces it without testing the name as a new one.
    if (! savePreset (initId(), {}))
        postPopup (OVPopupType::presetSystemError, {});
}

void OVPresetManager::loadFirstRunPreset()
{
    if (! firstRun)
        return;

    // Cleared before loading, so a second call does nothing even when the preset could not be
    // read.
    firstRun = false;
    loadPreset (OVConstants::defaultContentName, LoadingMode::load);
}

void OVPresetManager::keepFirstRun()
{
    // The exchange lets one call through, even if two threads arrive together; later calls see
    // true and leave the file alone.
    if (pendingInit != nullptr && ! initWritten.exchange (true))
        OVIndexWriter::replaceWhole (*pendingInit, getPresetFile (initId()));
}

// The export job calls this from a pool thread as well, so it must not come to depend on the
// message thread. Without a popup controller the message is dropped.
void OVPresetManager::postPopup (OVPopupType type, const juce::String& text) const
{
    if (manager.popupController != nullptr)
        manager.popupController->addPopupMessage (type, text, nullptr);
}

//==============================================================================
bool OVPresetManager::isValidName (const juce::String& name)
{
    // Accepts a single path component: with both kinds of slash, "." and ".." refused, a name
    // cannot lead out of the folder it is joined to.
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\");
}

// Stricter than isValidName and used where a name is created. A preset or pack already stored
// under a name starting with a tilde still passes isValidName and stays readable.
bool OVPresetManager::isNewName (const juce::String& name)
{
    return isValidName (name) && ! name.startsWithChar ('~');
}

// Turns "FLead" into Lead in the factory folder, "ULead" into Lead in the user folder, "ILead"
// into Lead directly in the imported folder and "IPack/Lead" into Lead in its subfolder Pack, each
// with the preset extension. A refused id gives an empty file, which callers compare against
// juce::File().
juce::File OVPresetManager::getPresetFile (const juce::String& presetId) const
{
    if (! usable)
        return {};

    const auto rest = presetId.substring (1);

    if (presetId.startsWithChar ('I'))
    {
        // Only the first slash divides pack and name. In "Ia/b/c" the name is "b/c", which
        // isValidName then refuses, so presets lie at most one folder deep.
        const auto slash = rest.indexOfChar ('/');

        if (slash < 0)
            return isValidName (rest) ? OVChildPath::childOf (importedFolder, rest + OVConstants::presetExtension) : juce::File();

        const auto pack = rest.substring (0, slash);
        const auto name = rest.substring (slash + 1);

        if (! isValidName (pack) || ! isValidName (name))
            return {};

        return OVChildPath::childOf (OVChildPath::childOf (importedFolder, pack), name + OVConstants::presetExtension);
    }

    // An empty id, or a letter alone, leaves an empty rest and is refused here.
    if (! isValidName (rest))
        return {};

    return OVChildPath::childOf (presetId.startsWithChar ('F') ? factoryFolder : userFolder, rest + OVConstants::presetExtension);
}

// Factory and user ids give -1 even when a pack lists them, so callers that deal with user presets
// search the packs themselves.
int16_t OVPresetManager::getPackIndexOfPreset (const juce::String& presetId) const
{
    if (! presetId.startsWithChar ('I'))
        return -1;

    // The pack holding the id first, since a renamed pack keeps the ids of its old name; then
    // the pack named by the id's folder. Both compare exactly.
    for (size_t i = 0; i < packs.size(); ++i)
        if (const auto found = packs[i]->presets.find (presetId); found != packs[i]->presets.end() && *found == presetId)
            return (int16_t) i;

    // "IPack/Lead" gives "Pack". An id without a slash gives its whole name.
    const auto packName = presetId.substring (1).upToFirstOccurrenceOf ("/", false, false);

    for (size_t i = 0; i < packs.size(); ++i)
        if (packs[i]->name == packName)
            return (int16_t) i;

    return -1;
}

//==============================================================================
void OVPresetManager::scanFolder (const juce::File& folder, const juce::String& prefix, IdSet& target, bool skipInit)
{
    // Cleared before the usable test, so an unusable library ends with an empty set and not a
    // stale one.
    target.clear();

    if (! usable)
        return;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + OVConstants::presetExtension))
    {
        // INIT stays out of the factory set; it is reached through initId instead.
        if (skipInit && file.getFileName() == OVConstants::initPresetName + OVConstants::presetExtension)
            continue;

        // A name that getPresetFile would refuse is left out, so the ids collected here lead back
        // to their files.
        if (const auto name = file.getFileNameWithoutExtension(); isValidName (name))
            target.insert (prefix + name);
    }
}

void OVPresetManager::scanFactoryPresets()
{
    scanFolder (factoryFolder, "F", factoryPresets, true);
}

void OVPresetManager::scanUserPresets()
{
    scanFolder (userFolder, "U", userPresets, false);
}

// Returns null only for a bad pack name. A bad sample folder or image is cleared and the pack is
// kept, since neither is needed to reach its presets.
std::unique_ptr<OVPresetManager::Pack> OVPresetManager::readPack (const juce::XmlElement& element) const
{
    auto pack = std::make_unique<Pack>();
    pack->name = element.getStringAttribute ("name");

    // The name becomes a folder, so one that could leave the library drops the whole pack.
    if (! isValidName (pack->name))
        return {};

    pack->author = element.getStringAttribute ("author");
    pack->description = element.getStringAttribute ("description");
    // An index without this attribute falls back to the pack's name. An empty value is different:
    // it is stored for a pack that has no sample folder, and stays empty.
    pack->sampleFolder = element.getStringAttribute ("sfolder", pack->name);

    if (! isValidName (pack->sampleFolder))
        pack->sampleFolder = {};

    const auto imageName = element.getStringAttribute ("image");
    const auto imageFile = OVChildPath::childOf (imageCacheFolder, imageName + ".png");

    // The name is tested before the file is used, so a stored image name cannot reach outside the
    // cache folder.
    if (isValidName (imageName) && imageFile.existsAsFile())
        pack->image = { imageName, juce::ImageCache::getFromFile (imageFile) };

    // Ids whose file is gone are left out, so the next saveContent also removes them from the
    // index.
    for (auto* child : element.getChildIterator())
        if (const auto id = child->getAllSubText(); getPresetFile (id).existsAsFile())
            pack->presets.insert (id);

    return pack;
}

void OVPresetManager::loadContent()
{
    if (! usable)
        return;

    // A change still on its way to the file is newer than the file.
    const auto root = indexWriter->getPendingWrites() > 0 ? nullptr : OVStateXml::parse (indexWriter->getFile());

    // A missing, damaged or foreign index leaves the favourites and packs in memory as they are;
    // the user folder is scanned in any case.
    if (root != nullptr && root->hasTagName (OVConstants::presetLibraryId))
    {
        favorites.clear();

        // A favourite needs only a well-formed id, not an existing file, so it survives while its
        // preset is absent. Presets of packs are held to the stricter test in readPack.
        if (auto* favoriteList = root->getChildByName ("Favorite"))
            for (auto* child : favoriteList->getChildIterator())
                if (const auto id = child->getAllSubText(); getPresetFile (id) != juce::File())
                    favorites.insert (id);

        packs.clear();
        // The old records are destroyed here, so image jobs still holding a pointer into one must
        // find their generation outdated in takePackImage.
        ++packsGeneration;

        if (auto* packList = root->getChildByName ("Packs"))
        {
            for (auto* child : packList->getChildIterator())
            {
                auto pack = readPack (*child);
                // Pack names are unique in memory. Of two stored packs with the same name, the
                // first is kept and the later one dropped.
                const auto taken = pack != nullptr && std::any_of (packs.begin(), packs.end(), [&] (const auto& p)
                                                                   { return p->name == pack->name; });

                if (pack != nullptr && ! taken)
                    packs.push_back (std::move (pack));
            }
        }
    }

    scanUserPresets();
}

// Writes the attribute names that readPack reads, so the two must change together. The leaf tags F
// and P are not checked when loading, which takes the text of each child.
std::unique_ptr<juce::XmlElement> OVPresetManager::createContentDocument() const
{
    auto root = std::make_unique<juce::XmlElement> (OVConstants::presetLibraryId);
    root->setAttribute ("v", 2);

    auto* favoriteList = root->createNewChildElement ("Favorite");

    for (const auto& id : favorites)
        favoriteList->createNewChildElement ("F")->addTextElement (id);

    auto* packList = root->createNewChildElement ("Packs");

    for (const auto& pack : packs)
    {
        auto* element = packList->createNewChildElement ("Pack");
        element->setAttribute ("name", pack->name);
        element->setAttribute ("author", pack->author);
        element->setAttribute ("description", pack->description);
        element->setAttribute ("sfolder", pack->sampleFolder);
        element->setAttribute ("image", pack->image.first);

        for (const auto& id : pack->presets)
            element->createNewChildElement ("P")->addTextElement (id);
    }

    return root;
}

void OVPresetManager::saveContent()
{
    if (! usable)
        return;

    // The document is built here from the current sets, so edits made after this call do not reach
    // it and need a save of their own.
    indexWriter->write (createContentDocument());
}

//==============================================================================
std::unique_ptr<juce::XmlElement> OVPresetManager::readPreset (const juce::String& presetId) const
{
    // Asked first, since during a first run INIT has no file to parse.
    if (auto init = readPendingInit (presetId))
        return init;

    auto element = OVStateXml::parse (getPresetFile (presetId));
    return isPreset (element) ? std::move (element) : nullptr;
}

// Reads the outer element only, which is enough for tags, version and sample paths. The result has
// no body, so it must not be written back; setTagsForPreset uses readPreset for that reason.
std::unique_ptr<juce::XmlElement> OVPresetManager::readPresetAttributes (const juce::String& presetId) const
{
    if (auto init = readPendingInit (presetId))
        return init;

    auto element = OVStateXml::parseOuterElement (getPresetFile (presetId));
    return isPreset (element) ? std::move (element) : nullptr;
}

std::unique_ptr<juce::XmlElement> OVPresetManager::readPendingInit (const juce::String& presetId) const
{
    // Once the INIT file exists it takes precedence over the held element, whichever instance
    // wrote it.
    if (pendingInit == nullptr || presetId != initId() || getPresetFile (presetId).existsAsFile())
        return {};

    // A copy, since callers own the result and may change it, as setTagsForPreset does.
    return std::make_unique<juce::XmlElement> (*pendingInit);
}

// The state goes in first and the tags after it, so the tags given here are the ones that stand in
// the element.
std::unique_ptr<juce::XmlElement> OVPresetManager::makePresetElement (const Tags& tags)
{
    auto element = std::make_unique<juce::XmlElement> (OVConstants::presetId);
    manager.saveState (*element, true);
    writeTags (*element, tags);
    return element;
}

void OVPresetManager::setPreviewedPresetId (const juce::String& presetId)
{
    previewedPresetId = presetId;
    // The flag lets other threads see that a preview runs without touching the string. Relaxed
    // order is enough for the flag alone; a reader may not conclude from it that previewedPresetId
    // is up to date.
    previewPlaying.store (presetId.isNotEmpty(), std::memory_order_relaxed);
}

bool OVPresetManager::savePreset (const juce::String& requestedId, const Tags& requestedTags)
{
    // A name differing only in case is the preset the list holds, whose file is replaced.
    const auto held = userPresets.find (requestedId);
    const auto presetId = held != userPresets.end() ? *held : requestedId;
    const auto tags = checkedTags (requestedTags);
    const auto file = getPresetFile (presetId);

    // A new file must have a name that isNewName accepts, while an existing one may be replaced
    // under a name it would refuse today.
    if (file == juce::File() || (! file.existsAsFile() && ! isNewName (file.getFileNameWithoutExtension())))
        return false;

    // "ULead" is refused while "FLead" exists, so a user preset never shares its displayed name
    // with a listed factory preset. Factory ids themselves pass, which ensureInitPreset needs.
    if (! presetId.startsWithChar ('F') && factoryPresets.count ("F" + presetId.substring (1)) > 0)
        return false;

    const auto element = makePresetElement (tags);

    // The file comes first: if writing fails, the loaded id, its tags and the user set still
    // describe what was there before.
    if (! OVIndexWriter::replaceWhole (*element, file))
        return false;

    loadedPresetId = presetId;
    loadedPresetTags = tags;

    if (presetId.startsWithChar ('U'))
        userPresets.insert (presetId);

    listeners.call (&Listener::loadedPresetChanged, loadedPresetId);

    // The saved state is the previewed one, so the preview ends without a restore.
    if (previewedPresetId.isNotEmpty())
    {
        // The call below passes the member, which is empty by then, so listeners learn that no
        // preview is left.
        setPreviewedPresetId ({});
        listeners.call (&Listener::previewPresetChanged, previewedPresetId);
    }

    return true;
}

void OVPresetManager::loadPreset (const juce::String& presetId, LoadingMode mode)
{
    auto& playhead = manager.getPlayhead();

    // Stops only a playhead that the preview itself started. When one preview follows another,
    // this stop also makes the next one start again from the beginning of the range.
    if (previewedPresetId.isNotEmpty() && stopAfterPreview)
        playhead.setPlaying (false, false, false);

    const auto element = readPreset (presetId);

    // An unreadable preset changes neither the manager's state nor the loaded and previewed ids,
    // which previewPreset uses to detect the failure.
    if (element == nullptr)
    {
        postPopup (OVPopupType::presetLoadError, getPresetDisplayName (presetId));
        return;
    }

    manager.loadState (*element, true);

    if (mode == LoadingMode::preview)
    {
        // loadedPresetId is left alone, so the browser can still tell which preset the preview
        // covers.
        setPreviewedPresetId (presetId);

        // A preview always plays from the start of the range.
        if (! playhead.playing)
            playhead.setPlaying (true, false, true);

        return;
    }

    // Both load modes share the code above; only a real load replaces the loaded id and ends a
    // running preview.
    takeAsLoaded (presetId, *element);
}

void OVPresetManager::previewPreset (const juce::String& presetId)
{
    // Also covers an empty id while nothing is previewed, so the restoring branch below is entered
    // only when there is a preview to end.
    if (presetId == previewedPresetId)
        return;

    auto& playhead = manager.getPlayhead();

    // The snapshot is taken only on entering the first preview. Previewing A, then B, then passing
    // an empty id restores the state from before A, not A itself.
    if (previewedPresetId.isEmpty())
    {
        stateBeforePreview = std::make_unique<juce::XmlElement> (OVConstants::presetId);
        manager.saveState (*stateBeforePreview, true);
        // True if the playhead stood still before the preview; a playhead that was already running
        // is left running when it ends.
        stopAfterPreview = ! playhead.playing;
    }

    if (presetId.isEmpty())
    {
        if (stopAfterPreview)
        {
            // Done while the playhead still runs and the previewed state is still in place, since
            // the lines after the loop stop the one and replace the other.
            for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
                manager.sequencer.getTrack (t).captureFadeTail();

            playhead.setPlaying (false, false, false);
        }

        manager.loadState (*stateBeforePreview, true);
        setPreviewedPresetId ({});
    }
    else
    {
        loadPreset (presetId, LoadingMode::preview);
    }

    // If loading failed, previewedPresetId is not the requested id and listeners are not told.
    if (previewedPresetId == presetId)
        listeners.call (&Listener::previewPresetChanged, presetId);
}

// Fills presetInfo for display from the header alone; neither the manager's state nor the loaded
// preset is touched.
void OVPresetManager::preloadPreset (const juce::String& presetId)
{
    const auto element = readPresetAttributes (presetId);

    if (element == nullptr)
    {
        postPopup (OVPopupType::presetLoadError, getPresetDisplayName (presetId));
        return;
    }

    presetInfo.presetId = presetId;

    for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
    {
        // Attributes s0, s1 and so on hold one sample path for each track. An empty path becomes
        // an empty file, so a slot never keeps the sample of the preset shown before.
        const auto path = element->getStringAttribute ("s" + juce::String (t));
        presetInfo.samples[(size_t) t] = path.isEmpty() ? ovk::File (juce::File()) : manager.sampleManager.getSampleFile (path, OVManager::stateVersion);
    }

    presetInfo.tags = readTags (*element);
    listeners.call (&Listener::presetInfoChanged, presetInfo.presetId);
}

// Reads the header from disk on each call. With stored tags 5, 0, 0 a query for 5 is true, and so
// is one for 0, since an unused slot matches it.
bool OVPresetManager::presetHasTag (const juce::String& presetId, uint8_t tag) const
{
    const auto element = readPresetAttributes (presetId);

    if (element == nullptr)
        return false;

    const auto tags = readTags (*element);
    return std::find (tags.begin(), tags.end(), tag) != tags.end();
}

bool OVPresetManager::setTagsForPreset (const juce::String& presetId, const Tags& requestedTags)
{
    const auto tags = checkedTags (requestedTags);
    // The whole preset is needed, because the file is written again in full and a header alone
    // would lose the state.
    const auto element = readPreset (presetId);

    if (element == nullptr)
        return false;

    writeTags (*element, tags);

    if (! OVIndexWriter::replaceWhole (*element, getPresetFile (presetId)))
        return false;

    // The shown and the loaded preset can be the same one, so both are tested, and only after the
    // file has been written.
    if (presetInfo.presetId == presetId)
    {
        presetInfo.tags = tags;
        listeners.call (&Listener::presetInfoChanged, presetInfo.presetId);
    }

    if (loadedPresetId == presetId)
        loadedPresetTags = tags;

    return true;
}

void OVPresetManager::setFavorite (const juce::String& presetId, bool favorite)
{
    // Asking for the state the preset already has ends here, without a listener call or a write.
    if (getPresetFile (presetId) == juce::File() || (favorites.count (presetId) > 0) == favorite)
        return;

    if (favorite)
        favorites.insert (presetId);
    else
        favorites.erase (presetId);

    listeners.call (&Listener::presetFavoritesChanged);
    saveContent();
}

// Deletes the file first and then takes the id out of the sets. With keepPackMembership the packs
// keep the id, which suits removePack since it drops the whole record afterwards; save set to
// false lets a caller remove several presets and save once.
void OVPresetManager::removePreset (const juce::String& presetId, bool keepPackMembership, bool save)
{
    const auto file = getPresetFile (presetId);

    // JUCE's deleteFile also returns true when there is no such file, so an id whose file has
    // already gone is still cleared from the sets.
    if (file == juce::File() || ! file.deleteFile())
        return;

    if (presetId.startsWithChar ('U'))
        userPresets.erase (presetId);

    // Ends the preview of the deleted preset, which puts back the state from before it.
    if (presetId == previewedPresetId)
        previewPreset ({});

    auto changed = favorites.erase (presetId) > 0;

    if (! keepPackMembership)
    {
        if (presetId.startsWithChar ('I'))
        {
            // The erase stands left of the ||, so it runs even if changed is already true.
            if (const auto index = getPackIndexOfPreset (presetId); index >= 0)
                changed = packs[(size_t) index]->presets.erase (presetId) > 0 || changed;
        }
        else
        {
            // A user preset is in one pack at most, since movePresetToPack clears it from the
            // others first, so the search ends at the first hit.
            for (auto& pack : packs)
            {
                if (pack->presets.erase (presetId) > 0)
                {
                    changed = true;
                    break;
                }
            }
        }
    }

    if (save && changed)
        saveContent();
}

bool OVPresetManager::renamePreset (const juce::String& oldId, const juce::String& newId)
{
    // The id without its letter: "ULead" gives "Lead", which is looked up as "FLead" among the
    // factory presets.
    const auto name = newId.substring (1);
    const auto oldFile = getPresetFile (oldId);
    const auto newFile = getPresetFile (newId);

    if (oldFile == juce::File() || newFile == juce::File() || ! isNewName (newFile.getFileNameWithoutExtension()))
    {
        postPopup (OVPopupType::presetSaveError, getPresetDisplayName (newId));
        return false;
    }

    // A rename never overwrites a preset, whether the sets know its file or not.
    if (factoryPresets.count ("F" + name) > 0 || userPresets.count (newId) > 0 || newFile.exists())
    {
        postPopup (OVPopupType::presetNameExists, name);
        return false;
    }

    // The target folder must already exist; a rename does not create one. The file moves before
    // any set changes, so a failed move leaves the library as it was.
    if (! newFile.getParentDirectory().isDirectory() || ! oldFile.moveFileTo (newFile))
    {
        postPopup (OVPopupType::presetSaveError, getPresetDisplayName (oldId));
        return false;
    }

    // Swaps the id only in a set that held it, so renaming never adds a preset to a pack or the
    // favourites.
    const auto replace = [&] (IdSet& set)
    {
        if (set.erase (oldId) == 0)
            return false;

        set.insert (newId);
        return true;
    };

    auto packChanged = false;

    if (oldId.startsWithChar ('U'))
    {
        replace (userPresets);

        // The assignment in the condition is intended: it keeps the result for the save below and
        // ends the loop at the first pack that held the id.
        for (auto& pack : packs)
            if ((packChanged = replace (pack->presets)))
                break;
    }
    else if (const auto index = getPackIndexOfPreset (oldId); index >= 0)
    {
        // The pack is found by the old id, so this has to come before anything replaces that id in
        // the packs.
        packChanged = replace (packs[(size_t) index]->presets);
    }

    if (loadedPresetId == oldId)
    {
        loadedPresetId = newId;
        listeners.call (&Listener::loadedPresetChanged, loadedPresetId);
    }
    else if (previewedPresetId == oldId)
    {
        setPreviewedPresetId (newId);
    }

    if (presetInfo.presetId == oldId)
        presetInfo.presetId = newId;

    // replace stands left of the || so that the favourites are updated even when a pack has
    // changed too.
    if (replace (favorites) || packChanged)
        saveContent();

    return true;
}

// Shared by loadPreset and setLoadedPreset. All members are set before the first listener call, so
// a listener that reads them sees the new preset and no preview.
void OVPresetManager::takeAsLoaded (const juce::String& presetId, const juce::XmlElement& preset)
{
    loadedPresetId = presetId;
    loadedPresetTags = readTags (preset);
    setPreviewedPresetId ({});
    listeners.call (&Listener::loadedPresetChanged, loadedPresetId);
    listeners.call (&Listener::previewPresetChanged, previewedPresetId);
}

// Marks a preset as the loaded one without applying its state. The header is read for the tags,
// and an unreadable preset leaves everything unchanged.
void OVPresetManager::setLoadedPreset (const juce::String& presetId)
{
    const auto element = readPresetAttributes (presetId);

    if (element == nullptr)
        return;

    takeAsLoaded (presetId, *element);
}

void OVPresetManager::setBrowserFolder (FolderId folder, int16_t packIndex)
{
    browserFolder = folder;
    // An index outside the list becomes -1, so with two packs an index of 2 selects none.
    browserPack = packIndex >= 0 && (size_t) packIndex < packs.size() ? packIndex : (int16_t) -1;
    listeners.call (&Listener::presetFolderChanged);
}

// Matches the end of the id, in pack order, and returns the first hit. The text "/Lead" finds
// "IPack/Lead" but not "IPack/BigLead", so the slash decides whether a whole name is meant.
juce::String OVPresetManager::findImportedPreset (const juce::String& text) const
{
    for (const auto& pack : packs)
        for (const auto& id : pack->presets)
            if (id.startsWithChar ('I') && id.endsWith (text))
                return id;

    return {};
}

//==============================================================================
namespace
{
// A pack's folders are deleted whole, so a name must lead to a folder directly inside parent.
bool deleteFolderInside (const juce::File& parent, const juce::String& name)
{
    // Tested before a path is built: an empty parent or a name with a separator must never reach
    // the recursive delete below.
    if (parent == juce::File() || ! OVPresetManager::isValidName (name))
        return false;

    const auto folder = OVChildPath::childOf (parent, name);

    // A link inside is removed, never what it points to.
    return folder.getParentDirectory() == parent && folder.isDirectory() && folder.deleteRecursively (false);
}

// The folders inside the imported presets' folder that the pack's imported ids name.
juce::StringArray importedFoldersOf (const OVPresetManager::Pack& pack)
{
    // "IPack/Lead" adds "Pack", while "ILead" lies loose in the imported folder and adds nothing.
    // The folder can differ from the pack's name, since renaming a pack leaves its ids alone.
    juce::StringArray folders;

    for (const auto& id : pack.presets)
        if (id.startsWithChar ('I') && id.containsChar ('/'))
            folders.addIfNotAlreadyThere (id.substring (1).upToFirstOccurrenceOf ("/", false, false));

    return folders;
}

// Several image jobs may look for a free name at once.
juce::CriticalSection imageNameLock;
} // namespace

// The pointer stays good while packs are added, because the list holds unique_ptrs, and ends when
// this pack is removed or the index is loaded again.
OVPresetManager::Pack* OVPresetManager::getBrowserPackRecord() const
{
    return browserPack >= 0 && (size_t) browserPack < packs.size() ? packs[(size_t) browserPack].get() : nullptr;
}

// Takes the pack over even when it refuses it, so a caller that needs something from it afterwards
// must copy that first. No listener is called here; addImportedPack does that itself.
bool OVPresetManager::addPack (std::unique_ptr<Pack> pack)
{
    if (pack == nullptr || ! isNewName (pack->name))
        return false;

    if (std::any_of (packs.begin(), packs.end(), [&] (const auto& p)
                     { return p->name == pack->name; }))
        return false;

    // An unusable sample folder is cleared and the pack still added; removePack then finds no
    // sample folder to delete.
    if (! isValidName (pack->sampleFolder))
        pack->sampleFolder = {};

    packs.push_back (std::move (pack));
    // The new pack is last in the list and becomes the one shown, which the pack editing methods
    // then act on.
    browserPack = (int16_t) (packs.size() - 1);
    saveContent();
    return true;
}

// Changes only the displayed name. Folders and preset ids keep the old one, so removePack and
// getTakenPackNames look at the ids' folders as well. The pack's present name counts as taken too
// and gives false.
bool OVPresetManager::renamePack (const juce::String& newName)
{
    auto* pack = getBrowserPackRecord();

    if (pack == nullptr || ! isNewName (newName))
        return false;

    if (std::any_of (packs.begin(), packs.end(), [&] (const auto& p)
                     { return p->name == newName; }))
        return false;

    pack->name = newName;
    saveContent();
    return true;
}

void OVPresetManager::setPackAuthor (const juce::String& author)
{
    // The index is written only if the text differs, so confirming an unchanged field costs
    // nothing.
    if (auto* pack = getBrowserPackRecord(); pack != nullptr && pack->author != author)
    {
        pack->author = author;
        saveContent();
    }
}

void OVPresetManager::setPackDescription (const juce::String& description)
{
    if (auto* pack = getBrowserPackRecord(); pack != nullptr && pack->description != description)
    {
        pack->description = description;
        saveContent();
    }
}

void OVPresetManager::movePresetToPack (const juce::String& presetId, int16_t packIndex)
{
    if (packIndex < 0 || (size_t) packIndex >= packs.size())
        return;

    // Taken out of all packs first, which keeps a preset in one pack at most; removePreset and
    // renamePreset rely on that. Nothing is saved here.
    for (auto& pack : packs)
        pack->presets.erase (presetId);

    packs[(size_t) packIndex]->presets.insert (presetId);
}

void OVPresetManager::removePack (int16_t packIndex, bool removeUserPresets, bool removeImportedSamples)
{
    if (packIndex < 0 || (size_t) packIndex >= packs.size())
        return;

    // A copy of the record, so the loop and the folder names below do not depend on it while
    // removePreset changes sets and calls listeners.
    const auto pack = *packs[(size_t) packIndex];

    // Factory presets are never deleted, and user presets only on request. The files go one by one
    // so that favourites and a running preview are cleared too.
    for (const auto& id : pack.presets)
        if (id.startsWithChar ('I') || (removeUserPresets && id.startsWithChar ('U')))
            removePreset (id, true, true);

    // A folder of imported presets goes whole only when no other pack's presets lie in it.
    auto folders = importedFoldersOf (pack);
    // For pack A renamed to B with the id "IA/x" the list holds A and B. If another pack holds
    // "IA/y", the loop below takes A out again and that folder stays.
    folders.addIfNotAlreadyThere (pack.name);

    for (const auto& other : packs)
        if (other.get() != packs[(size_t) packIndex].get())
            for (const auto& taken : importedFoldersOf (*other))
                folders.removeString (taken);

    for (const auto& folder : folders)
        deleteFolderInside (importedFolder, folder);

    // Without a sample library root there is no parent to delete in, so the samples stay.
    if (removeImportedSamples && pack.sampleFolder.isNotEmpty())
        if (const auto root = manager.getSampleLibraryRoot(); root != juce::File())
            deleteFolderInside (root.getChildFile (OVSampleManager::importedSamplesName), pack.sampleFolder);

    packs.erase (packs.begin() + packIndex);
    // Later packs have moved down and this record is gone, so image jobs under way must not store
    // into what their index now means. Adding a pack needs no such step, since it moves no index
    // and destroys nothing.
    ++packsGeneration;

    // The browser stays on the pack it showed when an earlier one goes.
    if (browserPack > packIndex)
        --browserPack;

    // If the shown pack itself went, the same index now shows the one after it; if it was the
    // last, nothing is left to show. With three packs, showing and removing index 2 gives -1.
    if (browserPack >= (int) packs.size())
        browserPack = -1;

    listeners.call (&Listener::presetFolderChanged);
    saveContent();
}

//==============================================================================
class OVPresetManager::CreatePackImageJob : public juce::ThreadPoolJob
{
public:
    // Runs on the message thread and copies whatever the job needs from the manager, so that
    // runJob never has to reach into it from the pool.
    CreatePackImageJob (OVPresetManager& ownerToUse, int16_t index, juce::File sourceFile, juce::Image picture, PackImage* targetPair)
        : juce::ThreadPoolJob ("create-pack-image")
        , owner (&ownerToUse)
        , cacheFolder (ownerToUse.imageCacheFolder)
        , packIndex (index)
        , source (std::move (sourceFile))
        , image (std::move (picture))
        , target (targetPair)
        , generation (ownerToUse.packsGeneration)
        , popups (ownerToUse.manager.popupController.get())
    {
    }

    JobStatus runJob() override
    {
        // A picture passed in wins over the file, which is then used only for its name.
        if (! image.isValid())
            image = OVImageGuard::decode (source);

        auto result = image.isValid() ? store() : PackImage();

        // Decoding, finding a name and writing all report failure by a null picture. The target
        // keeps its previous image in that case.
        if (result.second.isNull())
        {
            if (popups != nullptr)
                popups->addPopupMessage (OVPopupType::imageLoadError, {}, nullptr);

            return jobHasFinished;
        }

        // The pair belongs to the message thread, which checks that it still exists.
        juce::MessageManager::callAsync ([o = owner, index = packIndex, t = target, g = generation, r = std::move (result)]() mutable
                                         {
                                             if (auto* presets = o.get())
                                                 presets->takePackImage (index, t, g, std::move (r)); });
        return jobHasFinished;
    }

private:
    PackImage store() const
    {
        const auto scaled = scaledToPackImageSize (image);
        const auto file = createImageCacheFile (cacheFolder, source.getFileNameWithoutExtension());

        if (file == juce::File())
            return {};

        if (! writePackImageFile (file, scaled))
        {
            // createImageCacheFile has already put an empty file there to hold the name, so a
            // failed write has to remove it.
            file.deleteFile();
            return {};
        }

        // The name is taken from the file, since it may have been numbered to avoid one already in
        // the cache.
        return { file.getFileNameWithoutExtension(), scaled };
    }

    // Weak, since the manager can go while the job runs. It is resolved only in the callback on
    // the message thread.
    const juce::WeakReference<OVPresetManager> owner;
    const juce::File cacheFolder;
    const int16_t packIndex;
    const juce::File source;
    juce::Image image;
    // Never dereferenced in the job; takePackImage compares the address with living targets before
    // storing through it.
    PackImage* const target;
    const uint32_t generation;
    OVPopupController* const popups;
};

juce::File OVPresetManager::createImageCacheFile (const juce::File& cacheFolder, const juce::String& name)
{
    const juce::ScopedLock sl (imageNameLock);
    // Made here, so a name that other programs would read as the home folder is not taken.
    auto file = OVChildPath::childOf (cacheFolder, (isNewName (name) ? name : juce::String ("img")) + ".png");

    // An existing image is never replaced, as another pack may be using it; the new one gets a
    // numbered sibling name.
    if (file.exists())
        file = file.getNonexistentSibling();

    // The empty file claims the name before the lock is released, so the next job to look finds it
    // taken.
    return file.create() ? file : juce::File();
}

juce::Image OVPresetManager::scaledToPackImageSize (const juce::Image& image)
{
    // A side of zero would divide by zero below.
    if (image.getWidth() <= 0 || image.getHeight() <= 0)
        return {};

    // The smaller ratio fits both sides into the square and keeps the proportions: a 400 by 100
    // picture becomes packImageSize wide and a quarter as high. Smaller pictures are enlarged the
    // same way.
    const auto scale = juce::jmin (packImageSize / (float) image.getWidth(), packImageSize / (float) image.getHeight());
    // The conversion to int cuts off fractions, so a very flat or narrow picture could end with a
    // side of 0; jmax keeps it at 1.
    return image.rescaled (juce::jmax (1, (int) ((float) image.getWidth() * scale)),
                           juce::jmax (1, (int) ((float) image.getHeight() * scale)));
}

bool OVPresetManager::writePackImageFile (const juce::File& file, const juce::Image& image)
{
    // The stream opens an existing file at its end, so the position is reset and the file
    // truncated before the picture is written.
    juce::FileOutputStream out (file, 32768);
    juce::PNGImageFormat png;
    // The last bytes may still be in the buffer, so the status counts only after the flush; the
    // comma makes sure of that order.
    return out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && png.writeImageToStream (image, out)
           && (out.flush(), out.getStatus().wasOk());
}

void OVPresetManager::setPackImage (int16_t packIndex, const juce::File& source, const juce::Image& image, PackImage* target)
{
    if (! usable)
        return;

    // Either a file or a picture starts a job, and the target changes only when its result
    // arrives. With neither, the image is cleared at once below.
    if (source.existsAsFile() || image.isValid())
    {
        // A copy of its own, since the caller may draw into its picture while the job reads it.
        manager.pool.addJob (new CreatePackImageJob (*this, packIndex, source, image.createCopy(), target), true);
        return;
    }

    if (target != nullptr)
        *target = {};

    listeners.call (&Listener::packImageChanged, packIndex);

    // A negative index belongs to no listed pack, so the index has nothing new to store.
    if (packIndex >= 0)
        saveContent();
}

void OVPresetManager::takePackImage (int16_t packIndex, PackImage* target, uint32_t generation, PackImage result)
{
    // A pack's pair is still the target only while no pack has been destroyed since the job began.
    const auto isPacksPair = packIndex >= 0 && generation == packsGeneration && (size_t) packIndex < packs.size()
                             && target == &packs[(size_t) packIndex]->image;

    // newPackImage is a member and lives as long as the manager, so it is accepted whatever the
    // generation. Any other target may be dangling and is ignored.
    if (! isPacksPair && target != &newPackImage)
        return;

    *target = std::move (result);
    // Called after the pair has been stored, so listeners can read the new image from it.
    listeners.call (&Listener::packImageChanged, packIndex);

    if (isPacksPair)
        saveContent();
}

//==============================================================================
class OVPresetManager::ExportPackJob : public juce::ThreadPoolJob
{
public:
    // Takes the pack by value, so edits made in the library during the export do not reach the
    // archive.
    ExportPackJob (const OVPresetManager& ownerToUse, Pack packToExport, juce::File targetFile, std::function<void()> whenDone)
        : juce::ThreadPoolJob ("export-pack")
        , owner (ownerToUse)
        , pack (std::move (packToExport))
        , target (std::move (targetFile))
        , onDone (std::move (whenDone))
    {
    }

    JobStatus runJob() override
    {
        // Written beside the target and moved over it once whole, so that an archive already
        // there stays as it was until then, and for good when the export fails.
        juce::TemporaryFile archive (target, juce::TemporaryFile::useHiddenFile);

        // writeArchive closes its stream before returning, so the file is complete and no longer
        // open when it is moved over the target.
        if (! writeArchive (archive.getFile()) || ! archive.overwriteTargetFileWithTemporary())
        {
            owner.postPopup (OVPopupType::packExportError, {});
            return jobHasFinished;
        }

        // Runs on the pool thread and only after success; a failed export shows a popup instead.
        if (onDone != nullptr)
            onDone();

        return jobHasFinished;
    }

private:
    bool writeArchive (const juce::File& file) const
    {
        juce::FileOutputStream out (file, 32768);

        if (! out.openedOk())
            return false;

        // Unique, so that exports running at once, here or in another process, never share it.
        static std::atomic<uint32_t> exportCount { 0 };
        const auto descriptionFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         .getChildFile ("_ovmd_" + juce::String (++exportCount) + "_" + juce::Uuid().toString() + "_pack");
        // Set up before the file is created, so each return below removes it. It runs at the end
        // of the method, when the archive has already been written from it.
        const juce::ScopeGuard removeDescription { [&]
                                                   { descriptionFile.deleteFile(); } };

        if (! descriptionFile.create())
            return false;

        ovk::ZipWriter zip;
        juce::XmlElement description (OVConstants::packId);
        description.setAttribute ("v", 1);
        description.setAttribute ("pv", DRIFTWAVE_VERSION_STRING);
        description.setAttribute ("name", pack.name);
        description.setAttribute ("author", pack.author);
        description.setAttribute ("description", pack.description);

        // The image is named in the description only if it is also in the archive.
        if (const auto imageFile = OVChildPath::childOf (owner.imageCacheFolder, pack.image.first + ".png");
            isValidName (pack.image.first) && imageFile.existsAsFile())
        {
            zip.addFile (imageFile, 0, imageFile.getFileName());
            description.setAttribute ("image", pack.image.first);
        }

        auto* presetList = description.createNewChildElement ("Presets");
        juce::Array<juce::File> samples;

        for (const auto& id : pack.presets)
        {
            const auto file = owner.getPresetFile (id);
            const auto header = file.existsAsFile() ? OVStateXml::parseOuterElement (file) : nullptr;

            // A missing or damaged preset is skipped and the export goes on; it gets neither a
            // description entry nor a number.
            if (! isPreset (header))
                continue;

            // Created before the file is numbered, so the count minus one is this preset's
            // position: the first is p0, and skipped presets leave no gaps.
            auto* entry = presetList->createNewChildElement ("P");
            entry->setAttribute ("name", file.getFileNameWithoutExtension());

            for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
            {
                const auto path = header->getStringAttribute ("s" + juce::String (t));

                if (path.isEmpty())
                    continue;

                // A sample that cannot be found leaves its attribute out, and the preset is
                // exported all the same.
                if (const auto sample = owner.manager.sampleManager.getSampleFile (path, OVManager::stateVersion).file;
                    sample.getFullPathName().isNotEmpty() && sample.existsAsFile())
                {
                    // Each file is stored once and presets refer to it by position. If one preset
                    // uses kick and snare on tracks 0 and 1, it gets s0=0 and s1=1; a second using
                    // snare on track 0 gets s0=1.
                    samples.addIfNotAlreadyThere (sample);
                    entry->setAttribute ("s" + juce::String (t), samples.indexOf (sample));
                }
            }

            zip.addFile (file, 0, "_presets/p" + juce::String (presetList->getNumChildElements() - 1) + ".ovp");
        }

        auto* sampleList = description.createNewChildElement ("Samples");

        for (int i = 0; i < samples.size(); ++i)
        {
            // The description keeps the real file name while the entry is named by position, so
            // two samples of the same name from different folders do not collide.
            sampleList->createNewChildElement ("S")->addTextElement (samples[i].getFileName());
            zip.addFile (samples[i], 0, "_samples/s" + juce::String (i));
        }

        // Comes last, since the preset and sample lists are complete only now.
        if (! description.writeTo (descriptionFile))
            return false;

        zip.addFile (descriptionFile, 0, "pack.ovx");
        return zip.writeToStream (out) && (out.flush(), out.getStatus().wasOk());
    }

    // A plain reference, used from the pool thread for paths and popups, so the manager has to
    // outlive the job.
    const OVPresetManager& owner;
    const Pack pack;
    const juce::File target;
    const std::function<void()> onDone;
};

void OVPresetManager::exportPack (int16_t packIndex, const juce::File& target, std::function<void()> onDone)
{
    // An index outside the list ends the call without a popup and without calling onDone.
    if (packIndex < 0 || (size_t) packIndex >= packs.size())
        return;

    // A folder is never taken for the archive; a file there is replaced only by a whole one.
    if (target == juce::File() || target.isDirectory() || target.getParentDirectory().createDirectory().failed())
    {
        postPopup (OVPopupType::packExportError, {});
        return;
    }

    auto copy = *packs[(size_t) packIndex];

    // The job needs only the image's name; the picture stays with the message thread.
    copy.image.second = {};
    manager.pool.addJob (new ExportPackJob (*this, std::move (copy), target, std::move (onDone)), true);
}

//==============================================================================
void OVPresetManager::importPack (const juce::File& archive)
{
    if (! usable)
        return;

    if (! archive.existsAsFile())
    {
        postPopup (OVPopupType::packImportError, {});
        return;
    }

    // Collected here because the list of packs belongs to the message thread; the job gets copies
    // and never reads it.
    juce::StringArray sampleFolders;

    for (const auto& pack : packs)
        sampleFolders.add (pack->sampleFolder);

    manager.pool.addJob (new OVPackImporter (*this, archive, manager.sampleManager.getImportedSamplesFolder(), getTakenPackNames(), std::move (sampleFolders)), true);
}

juce::StringArray OVPresetManager::getTakenPackNames() const
{
    juce::StringArray taken;

    for (const auto& pack : packs)
    {
        // A renamed pack takes two names: called B with the id "IA/x", it blocks both B and A,
        // since an import named A would need the folder it still uses.
        taken.addIfNotAlreadyThere (pack->name);
        taken.addArray (importedFoldersOf (*pack));
    }

    return taken;
}

bool OVPresetManager::addImportedPack (std::unique_ptr<Pack> pack)
{
    // Copied first, because the pack has been moved away by the time the popup needs its name.
    const auto name = pack->name;

    // The names are collected again because packs may have been added or renamed while the archive
    // was being unpacked. The return value tells the caller whether the library took the pack.
    if (getTakenPackNames().contains (name) || ! addPack (std::move (pack)))
    {
        postPopup (OVPopupType::packNameExists, name);
        return false;
    }

    // The folder first, so that the panel's rebuild of its pack rows on packsChanged selects it.
    setBrowserFolder (FolderId::pack, browserPack);
    listeners.call (&Listener::packsChanged);
    return true;
}
