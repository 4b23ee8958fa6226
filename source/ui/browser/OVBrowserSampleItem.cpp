/*
 * Builds the rows of the sample tree and links them to the sample manager. Opening a row lists its
 * folder on disk and adds a child row for each subfolder, which can be opened in turn; selecting a
 * row hands its type and folder to the manager. Indent, arrow, folder icon and name are painted in
 * columns from left to right, and itemClicked relies on the same measures to find the arrow.
 * Custom folders, exported loops and the add row get a component with a button on top.
 */
#include "OVBrowserSampleItem.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVLibraryHelpers.h"
#include "OVPopupController.h"

using OVLibraryHelpers::makePaddedButton;
using OVLibraryHelpers::paintOutlinedRowButton;
using OVLibraryHelpers::pct;

namespace
{
using SampleFolder = OVSampleManager::FolderId;

// Stops at the first directory found and doesn't look deeper, so a large folder need not be listed
// in full.
bool containsDirectory (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
    {
        juce::ignoreUnused (entry);
        return true;
    }

    return false;
}

/** Right-aligned to the tree's width, half a row in from its edge. */
void placeEraseButton (OVDrawableButton& button, const juce::TreeViewItem& item, int rowHeight)
{
    const auto* tree = item.getOwnerView();
    // With a tree 200 wide and a row 40 high, the button covers 140 to 180. Without a tree the
    // width counts as 0 and the button becomes empty.
    const auto right = juce::jmax (0, juce::jmax (0, tree != nullptr ? tree->getWidth() : 0) - pct (rowHeight, 50.0f));
    const auto side = juce::jmin (right, rowHeight);
    button.setBounds (right - side, 0, side, rowHeight);
}
} // namespace

// Whether there are subfolders is checked on disk once, here, and only for imported and directory
// rows. A subfolder created later gives this row no arrow until the row is built anew.
OVLibraryPanel::BrowserSampleItem::BrowserSampleItem (OVLibraryPanel* owner, uint16_t itemType, int8_t itemDepth, const ovk::File& itemFolder, const juce::String& text, const juce::Drawable* itemIcon)
    : folder (itemFolder)
    , type (itemType)
    , panel (owner)
    , depth (itemDepth)
    , name (text)
    , icon (itemIcon)
    , hasSubFolders ((itemType == (uint16_t) SampleFolder::imported || itemType == directoryType) && itemFolder.file.isDirectory() && containsDirectory (itemFolder.file))
{
}

int OVLibraryPanel::BrowserSampleItem::getItemHeight() const
{
    return pct (panel->getHeight(), 5.0f);
}

std::unique_ptr<juce::Component> OVLibraryPanel::BrowserSampleItem::createItemComponent()
{
    // Subfolder rows have the same type but a greater depth, so only a custom folder at the top
    // gets the remove button.
    if (type == directoryType && depth == 0)
        return std::make_unique<DirectoryComponent> (this);

    if (type == (uint16_t) SampleFolder::exported)
        return std::make_unique<ExportedComponent> (this);

    if (type == addDirectoryType)
        return std::make_unique<AddDirectoryButton> (panel);

    return nullptr;
}

// The limit must match paintItem, which indents by depth + 1 percent of the panel's width and
// gives the arrow 3 more. In a panel 400 wide at depth 1, the arrow column runs from 8 to 20, and
// a click left of 20 toggles the row.
void OVLibraryPanel::BrowserSampleItem::itemClicked (const juce::MouseEvent& e)
{
    // The tree draws no open/close buttons: the indent and arrow column opens and closes a row.
    if (mightContainSubItems() && e.x < pct (panel->getWidth(), (float) (depth + 4)))
        setOpen (! isOpen());
}

void OVLibraryPanel::BrowserSampleItem::itemOpennessChanged (bool isNowOpen)
{
    if (! isNowOpen)
        return;

    // Listed afresh at each opening; a folder that has gone keeps no stale rows.
    clearSubItems();

    if (! folder.file.isDirectory())
        return;

    auto subFolders = folder.file.findChildFiles (juce::File::findDirectories, false, "*");
    // Natural order puts "Kick 2" before "Kick 10".
    std::sort (subFolders.begin(), subFolders.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareNatural (b.getFullPathName()) < 0; });

    // The tree item takes ownership of each new row. Only one level is added; deeper folders wait
    // until their own row is opened.
    for (const auto& subFolder : subFolders)
        addSubItem (new BrowserSampleItem (panel, directoryType, (int8_t) (depth + 1), ovk::File (subFolder), subFolder.getFileName(), nullptr));
}

void OVLibraryPanel::BrowserSampleItem::itemSelectionChanged (bool isNowSelected)
{
    // Types from rootType up are no FolderId values and must not reach the cast.
    if (isNowSelected && type < rootType)
        panel->sampleManager->setBrowserFolder ((SampleFolder) type, folder);
}

juce::String OVLibraryPanel::BrowserSampleItem::getDisplayName() const
{
    // A name of 40 characters keeps its first 12 and last 18, 32 with the dots, so names that
    // differ only at the end can still be told apart.
    const auto length = name.length();
    return length < 36 ? name : name.substring (0, 12) + ".." + name.substring (length - 18);
}

void OVLibraryPanel::BrowserSampleItem::paintItem (juce::Graphics& g, int, int height)
{
    const auto P = panel->getWidth();
    const auto T = getOwnerView() != nullptr ? getOwnerView()->getWidth() : 0;
    const auto R = height;
    auto x = pct (P, (float) (depth + 1));
    auto avail = juce::jmax (0, juce::jmax (0, T - x) - pct (P, 2.0f));

    // Hands out the next column and moves x past it. A column never gets more than is left, so in
    // a narrow tree the later ones shrink to nothing instead of overflowing.
    const auto take = [&] (int wanted)
    {
        const auto column = juce::jmin (avail, wanted);
        x += column;
        avail -= column;
        return column;
    };

    const auto arrowX = x;
    // Taken even without an arrow, so that names line up whether or not a row has subfolders.
    const auto a = take (pct (P, 3.0f));

    if (hasSubFolders)
    {
        const auto s = R * 16 / 100;

        if (auto* arrow = getIcon (isOpen() ? "pointer_down_on" : "pointer_right_off"))
            arrow->drawWithin (g, juce::Rectangle<int> (arrowX + (a - s) / 2, (R - s) / 2, s, s).toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    if (type != (uint16_t) SampleFolder::all && type != (uint16_t) SampleFolder::user && type != (uint16_t) SampleFolder::favorites && type != addDirectoryType)
    {
        const auto folderX = x;
        const auto f = take (pct (P, 1.18f));

        if (auto* folderIcon = getIcon (hasSubFolders && isOpen() ? "library_folder_open" : "library_folder_closed"))
            folderIcon->drawWithin (g, juce::Rectangle<int> (folderX, 0, f, R).toFloat(), juce::RectanglePlacement::centred, 1.0f);

        take (pct (P, 0.9f));
    }

    if (icon != nullptr)
    {
        const auto inset = R * 37 / 100;
        icon->drawWithin (g, juce::Rectangle<int> (x + (int) ((float) T * 0.2f), inset, R, juce::jmax (0, R - 2 * inset)).toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    // The add row's text is painted by AddDirectoryButton.
    if (type == addDirectoryType)
        return;

    g.setColour (isSelected() ? OVColours::activeText : OVColours::idleText);
    g.setFont (OVFonts::getExtraBold ((float) R * 30.0f / 100.0f, 0.1f));
    g.drawText (getDisplayName(), x, 0, avail, R, juce::Justification::centredLeft, true);
}

OVLibraryPanel::BrowserSampleItem::DirectoryComponent::DirectoryComponent (BrowserSampleItem* owner)
    : item (owner)
    , sampleManager (owner->panel->sampleManager)
{
    // Clicks beside the button reach the tree, which selects, opens and closes the row.
    setInterceptsMouseClicks (false, true);
    eraseButton = makePaddedButton ("erase", 33);
    addAndMakeVisible (*eraseButton);

    // The answer may come after a rebuild has deleted this row: it keeps only values.
    eraseButton->onClick = [this]
    {
        item->panel->manager.popupController->addPopupMessage (OVPopupType::confirmFolderRemove, item->name, [samples = sampleManager, directory = item->folder] (int id)
                                                               {
                                                                   if (id == 1)
                                                                       samples->removeDirectory (directory); });
    };
}

void OVLibraryPanel::BrowserSampleItem::DirectoryComponent::resized()
{
    placeEraseButton (*eraseButton, *item, getHeight());
}

OVLibraryPanel::BrowserSampleItem::ExportedComponent::ExportedComponent (BrowserSampleItem* owner)
    : item (owner)
    , sampleManager (owner->panel->sampleManager)
{
    eraseButton = makePaddedButton ("erase", 33);
    addAndMakeVisible (*eraseButton);
    eraseButton->onClick = [this]
    {
        item->panel->manager.popupController->addPopupMessage (OVPopupType::confirmExportedLoopsDelete, item->name, [samples = sampleManager] (int id)
                                                               {
                                                                   if (id == 1)
                                                                       samples->clearExportedSamples(); });
    };
}

void OVLibraryPanel::BrowserSampleItem::ExportedComponent::resized()
{
    placeEraseButton (*eraseButton, *item, getHeight());
}

// Unlike DirectoryComponent, this one keeps the clicks beside its button, so it has to select the
// row itself. No opening is lost, as an exported row never has subfolders.
void OVLibraryPanel::BrowserSampleItem::ExportedComponent::mouseDown (const juce::MouseEvent&)
{
    item->setSelected (true, true);
}

OVLibraryPanel::BrowserSampleItem::AddDirectoryButton::AddDirectoryButton (OVLibraryPanel* owner)
    : juce::Button ({})
    , panel (owner)
{
    setWantsKeyboardFocus (false);
    onClick = [this]
    { panel->addDirectory(); };
}

void OVLibraryPanel::BrowserSampleItem::AddDirectoryButton::paintButton (juce::Graphics& g, bool, bool)
{
    paintOutlinedRowButton (g, *this, *panel, "Add Custom Folder +");
}
