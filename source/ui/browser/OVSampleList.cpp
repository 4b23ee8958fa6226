/*
 * Shows the samples of the current browser folder as a flat tree with one row per file. The sample
 * manager's notifications lead to refresh, which collects the files through listFolder, replaces
 * all rows and restores the scroll position and, if asked, the selection. Each row is split into a
 * SampleItem that holds the state and a SampleComponent that draws it and handles playing, loving,
 * locating, erasing, dragging and loading. Rows share the list's sampleDragActive flag, so that
 * only one drag starts at a time. A refresh deletes rows, so no row pointer may be kept across
 * one.
 */
#include "OVSampleList.h"

#include "OVColours.h"
#include "OVDataFolders.h"
#include "OVDragImage.h"
#include "OVDrawableButton.h"
#include "OVFonts.h"
#include "OVIcons.h"

namespace
{
// Compares full paths, which keeps the files of a folder together, and treats digits as numbers:
// kick2.wav comes before kick10.wav.
bool byNaturalPath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().compareNatural (b.getFullPathName()) < 0;
}
} // namespace

//==============================================================================
class OVSampleList::SampleItem : public juce::TreeViewItem
{
public:
    // Everything in the favourites folder counts as a favourite without asking the manager.
    // Whether the file exists is recorded once here, so code that is about to use the file checks
    // the disk again.
    SampleItem (OVSampleList& owner, const ovk::File& f, bool favoritesFolder)
        : list (owner)
        , file (f)
        , isFavorite (favoritesFolder || owner.sampleManager->isFavorite (f))
        , exists (f.file.getFullPathName().isNotEmpty() && f.file.existsAsFile())
    {
    }

    bool mightContainSubItems() override { return false; }
    int getItemWidth() const override { return list.getWidth(); }
    // A row is 7 percent of the list's height, so 28 pixels in a list of 400.
    int getItemHeight() const override { return list.getHeight() * 7 / 100; }
    bool canBeSelected() const override { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;

    OVSampleList& list;
    const ovk::File file;
    // Kept in the item rather than in the component, because the tree view may discard a row's
    // component and create a new one later.
    bool isFavorite;
    const bool exists;

private:
    class SampleComponent;
};

//==============================================================================
class OVSampleList::SampleItem::SampleComponent : public juce::Button, private juce::Timer
{
public:
    // A row whose file is missing gets no play, love or locate button, but can still be erased
    // where the folder allows it.
    explicit SampleComponent (SampleItem& owner)
        : juce::Button ({})
        , item (owner)
        , name (owner.file.file.getFileNameWithoutExtension())
    {
        auto& list = item.list;

        if (item.exists)
        {
            // Works on press and release instead of on click, so the sample sounds while the
            // button is held.
            playButton = makeRowButton (*this, "library_play_off", "library_play_on", nullptr, 28);
            playButton->onMouseDown = [this]
            {
                select();

                if (item.file.file.existsAsFile())
                    item.list.manager.samplePlayer.play (item.file, {});
            };
            playButton->onMouseUp = [this]
            { item.list.manager.samplePlayer.stop(); };

            loveButton = makeRowButton (*this, "love_off", nullptr, "love_on", 38);
            // Acts on release, so the row, which this click may delete, is not removed while the
            // button is still pressed.
            loveButton->setTriggeredOnMouseDown (false);
            loveButton->setClickingTogglesState (true);
            loveButton->setToggleState (item.isFavorite, juce::dontSendNotification);
            loveButton->onClick = [this]
            {
                select();
                item.isFavorite = loveButton->getToggleState();
                // May refresh the list, deleting this row: the last thing done here.
                item.list.sampleManager->setFavorite (item.file, item.isFavorite);
            };

            locateButton = makeRowButton (*this, "library_locate_off", "library_locate_on", nullptr, 38);
            locateButton->onClick = [this]
            {
                select();
                item.file.file.revealToUser();
            };
        }

        if (list.canRemoveSamples())
        {
            eraseButton = makeRowButton (*this, "erase_off", "erase_on", nullptr, 38);
            eraseButton->onClick = [this]
            { item.list.removeSample (item.file); };
        }

        setTooltip (item.file.file.getFullPathName());
        setWantsKeyboardFocus (false);
    }

    // Only the first pointer counts, so a second finger cannot disturb a press. A touch begins
    // scrolling the list at once, and the timer decides whether the press turns into a drag.
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.source.getIndex() != 0 || item.list.sampleDragActive)
            return;

        item.list.grabKeyboardFocus();
        select();

        if (e.source.isTouch())
            item.list.dragScroller->beginDragScroll();

        startTimer (longPressMs);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (e.source.getIndex() != 0)
            return;

        // A release before the timer fires cancels the long press; clearing the flag allows the
        // next drag.
        stopTimer();
        item.list.sampleDragActive = false;
    }

    // A mouse starts a drag after moving more than a tenth of the list's width, over 30 pixels at
    // 300. Touches are left out because their movement scrolls the list; they drag through the
    // long press in timerCallback.
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (e.source.getIndex() != 0 || e.source.isTouch() || item.list.sampleDragActive)
            return;

        if (juce::roundToInt (e.getDistanceFromDragStart()) > item.list.getWidth() * 10 / 100)
            startDrag (e.getPosition());
    }

    void mouseDoubleClick (const juce::MouseEvent&) override
    {
        auto& manager = item.list.manager;
        const auto track = manager.getActiveTrack();

        if (! item.exists || track < 1 || track > 6 || ! item.file.file.existsAsFile())
            return;

        manager.actionManager.startAction();
        // The active track counts from 1 and the loader from 0, so active track 3 is passed as 2.
        // The range check above also keeps the subtraction from going below 0.
        manager.sampleManager.loadSampleToTrack (item.file, (unsigned char) (track - 1));
        manager.actionManager.endAction();
    }

    // Hands out the width from the edges inwards, leaving the scroll bar's strip free. In a row 28
    // pixels high the play button takes 33 pixels on the left and the others 22 each on the right.
    // Each jmin stops a narrow row from giving out more than is left.
    void resized() override
    {
        const auto H = getHeight();
        auto rest = getLocalBounds().withTrimmedRight (item.list.getViewport()->getScrollBarThickness());
        const auto side = (int) (0.8f * (float) H);

        if (eraseButton != nullptr)
            eraseButton->setBounds (rest.removeFromRight (juce::jmin (rest.getWidth(), side)));

        // The remaining buttons were never created for a missing file, so the pointers below would
        // be null.
        if (! item.exists)
            return;

        playButton->setBounds (rest.removeFromLeft (juce::jmin (rest.getWidth(), (int) (1.2f * (float) H))));
        locateButton->setBounds (rest.removeFromRight (juce::jmin (rest.getWidth(), side)));
        loveButton->setBounds (rest.removeFromRight (juce::jmin (rest.getWidth(), side)));
    }

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        if (item.isSelected())
            g.fillAll (OVColours::menu);

        const auto r = getHeight();
        g.setColour (item.exists ? OVColours::activeText : OVColours::disabledText);
        g.setFont (OVFonts::getExtraBold ((float) r * 26.0f / 100.0f, 0.1f));
        // The text begins where the play button ends, using the same factor of 1.2. With a list
        // 300 wide and a row 28 high, x is 33 and the text gets 300 - 33 - 56 = 211 pixels.
        const auto x = (int) (1.2f * (float) r);
        g.drawFittedText (OVDragImage::shorten (name, 34), x, 0, juce::jmax (0, juce::jmax (0, item.list.getWidth() - x) - 2 * r), r, juce::Justification::centredLeft, 1);
    }

private:
    void select() { item.setSelected (true, true); }

    // Starts a drag whose description is "sf" plus the full path, which SampleLane recognises and
    // unpacks. It does nothing for a missing file or outside a drag container.
    void startDrag (juce::Point<int> mouse)
    {
        auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

        if (! item.exists || container == nullptr)
            return;

        const auto image = OVDragImage::make (item.list.getWidth(), { OVDragImage::shorten (name, 50) }, (float) getHeight(), 0.27f, OVDragImage::fillAlpha);
        // Placing the image at minus the mouse position puts its corner on the row's corner, so it
        // does not jump under the pointer.
        const auto offset = -mouse;
        container->startDragging ("sf" + item.file.file.getFullPathName(), this, juce::ScaledImage (image), false, &offset);
        item.list.sampleDragActive = true;
    }

    // Fires once per press, as it stops itself first. If the pointer is still down and has moved
    // less than a tenth of the list's width, the press becomes a drag, for mouse and touch alike.
    void timerCallback() override
    {
        stopTimer();
        const auto source = juce::Desktop::getInstance().getMouseSource (0);

        if (source == nullptr || ! source->isDragging() || item.list.sampleDragActive)
            return;

        if (source->getScreenPosition().getDistanceFrom (source->getLastMouseDownPosition()) < (float) item.list.getWidth() * 0.1f)
        {
            // Scrolling has to end first, or the list would move along with the dragged sample.
            item.list.dragScroller->endDragScroll();
            startDrag (getLocalPoint (nullptr, source->getScreenPosition()).roundToInt());
        }
    }

    SampleItem& item;
    const juce::String name;
    std::unique_ptr<OVDrawableButton> playButton, loveButton, locateButton, eraseButton;
};

std::unique_ptr<juce::Component> OVSampleList::SampleItem::createItemComponent()
{
    return std::make_unique<SampleComponent> (*this);
}

//==============================================================================
OVSampleList::OVSampleList (OVManager& m)
    : OVLibraryList (false)
    , manager (m)
    , sampleManager (&m.sampleManager)
{
    sampleManager->addListener (this);
}

// The tree view does not own its root, so it is told to let go before the root member is
// destroyed.
OVSampleList::~OVSampleList()
{
    sampleManager->removeListener (this);
    setRootItem (nullptr);
}

// Acts on a single selected row only, and only in folders that allow removal.
void OVSampleList::deleteSelected()
{
    if (canRemoveSamples() && getNumSelectedItems() == 1)
        removeSample (static_cast<SampleItem*> (getSelectedItem (0))->file);
}

void OVSampleList::setSearchText (const juce::String& text)
{
    // A hidden list just stores the text, which the next refresh applies.
    searchText = text;

    if (isVisible())
        refresh (true);
}

bool OVSampleList::canRemoveSamples() const noexcept
{
    const auto folder = sampleManager->getBrowserFolder();
    return folder == OVSampleManager::FolderId::user || folder == OVSampleManager::FolderId::exported;
}

// Treats any folder other than user as exported, so it may only be called when canRemoveSamples is
// true; deleteSelected checks this, and the erase button is created only then.
void OVSampleList::removeSample (const ovk::File& file)
{
    // The folder's notification refreshes the list.
    if (sampleManager->getBrowserFolder() == OVSampleManager::FolderId::user)
        sampleManager->removeFromUserSamples (file);
    else
        sampleManager->removeExportedSample (file);
}

// Folders on disk are scanned and sorted by path, while favourites and user samples keep the
// manager's order. The search text is applied to either kind at the end.
std::vector<ovk::File> OVSampleList::listFolder() const
{
    using Folder = OVSampleManager::FolderId;
    const auto filesOf = [&] (const juce::File& folder, bool recursive)
    {
        auto found = sampleManager->listAudioFiles (folder, recursive);
        std::sort (found.begin(), found.end(), byNaturalPath);
        return found;
    };

    juce::Array<juce::File> files;

    switch (sampleManager->getBrowserFolder())
    {
        case Folder::all:
        case Folder::factory:
            files = filesOf (getDataFolders().factorySamplesFolder, true);
            break;
        case Folder::favorites:
            for (const auto& f : sampleManager->getFavorites())
                files.add (f.file);
            break;
        case Folder::user:
            for (const auto& f : sampleManager->getUserSamples())
                files.add (f.file);
            break;
        case Folder::imported:
            files = filesOf (sampleManager->getImportedSamplesFolder(), true);
            break;
        case Folder::exported:
            files = filesOf (sampleManager->getExportedLoopsFolder(), false);
            break;
        case Folder::directory:
            files = filesOf (sampleManager->getBrowserDirectory().file, false);
            break;
    }

    std::vector<ovk::File> passing;

    for (const auto& f : files)
        if (searchText.isEmpty() || f.getFileNameWithoutExtension().containsIgnoreCase (searchText))
            passing.emplace_back (f);

    return passing;
}

// Remembers the first selected row by its path, because the row object itself is about to be
// replaced. If that path is no longer listed, nothing is selected.
void OVSampleList::refresh (bool keepSelection)
{
    juce::String keptPath;

    if (keepSelection && getNumSelectedItems() > 0)
        keptPath = static_cast<SampleItem*> (getSelectedItem (0))->file.file.getFullPathName();

    const auto viewY = getViewport()->getViewPositionY();
    const auto favoritesFolder = sampleManager->getBrowserFolder() == OVSampleManager::FolderId::favorites;
    auto newRoot = std::make_unique<RootItem>();
    SampleItem* kept = nullptr;

    for (const auto& file : listFolder())
    {
        auto* row = new SampleItem (*this, file, favoritesFolder);
        // The root takes ownership of the row, so the bare new needs no delete.
        newRoot->addSubItem (row);

        if (keptPath.isNotEmpty() && file.file.getFullPathName() == keptPath)
            kept = row;
    }

    // The view must switch to the new root while the old one still exists; the move then destroys
    // the old root and its rows. In the reverse order the view would briefly point to deleted
    // items.
    setRootItem (newRoot.get());
    root = std::move (newRoot);

    if (kept != nullptr)
        kept->setSelected (true, true);

    // Done last, once the new rows are in place; the viewport limits the position if the list has
    // become shorter.
    getViewport()->setViewPosition (0, viewY);
}

juce::Array<juce::File> OVSampleList::getFiles() const
{
    juce::Array<juce::File> files;

    // There is no root before the first refresh, and the result is then empty.
    if (root != nullptr)
        for (int i = 0; i < root->getNumSubItems(); ++i)
            files.add (static_cast<SampleItem*> (root->getSubItem (i))->file.file);

    return files;
}

void OVSampleList::sampleFolderChanged()
{
    // The selected row belonged to the previous folder, so it is not carried over.
    refresh (false);
}

void OVSampleList::userSamplesChanged()
{
    const auto folder = sampleManager->getBrowserFolder();

    if (folder == OVSampleManager::FolderId::all || folder == OVSampleManager::FolderId::user)
        refresh (true);
}

void OVSampleList::sampleFavoritesChanged()
{
    // Membership changes the rows only while favourites are shown. This refresh may run from
    // inside a row's own love click, which is why that handler touches nothing afterwards.
    if (sampleManager->getBrowserFolder() == OVSampleManager::FolderId::favorites)
        refresh (true);
}

void OVSampleList::exportedSamplesChanged()
{
    if (sampleManager->getBrowserFolder() == OVSampleManager::FolderId::exported)
        refresh (true);
}
