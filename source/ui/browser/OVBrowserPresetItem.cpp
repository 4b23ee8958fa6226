/*
 * Draws and drives the rows of the preset tree. Selecting a row that sits under another tells the
 * preset manager which folder or pack to browse, a pack being known by its position among its
 * siblings. Pack rows carry a component on top that exports, removes and takes dropped presets.
 * Export and removal finish in later callbacks, so these hold the pack's name and a safe pointer
 * to the panel, and look the index up again before acting.
 */
#include "OVBrowserPresetItem.h"

#include "OVChildPath.h"
#include "OVColours.h"
#include "OVConstants.h"
#include "OVDragImage.h"
#include "OVFonts.h"
#include "OVInfoPanel.h"
#include "OVLibraryHelpers.h"
#include "OVPackHeader.h"
#include "OVPopupController.h"

using OVLibraryHelpers::isPresetDrag;
using OVLibraryHelpers::makePaddedButton;
using OVLibraryHelpers::paintOutlinedRowButton;
using OVLibraryHelpers::paintRowButtonText;
using OVLibraryHelpers::pct;

OVLibraryPanel::BrowserPresetItem::BrowserPresetItem (OVLibraryPanel* owner, uint16_t itemType, const juce::String& text, const juce::Drawable* itemIcon, bool children)
    : panel (owner)
    , type (itemType)
    , name (text)
    , icon (itemIcon)
    , hasChildren (children)
{
}

// Rows that hold other rows can't be selected, nor can the import and browse rows, whose buttons
// do their work. The new pack row can.
bool OVLibraryPanel::BrowserPresetItem::canBeSelected() const
{
    return ! hasChildren && type != importType && type != browseType;
}

int OVLibraryPanel::BrowserPresetItem::getItemHeight() const
{
    return pct (panel->getHeight(), 5.0f);
}

// The tree view owns the component and lays it over the row. PackComponent paints no text: the
// pack's name still comes from paintItem, beneath the buttons.
std::unique_ptr<juce::Component> OVLibraryPanel::BrowserPresetItem::createItemComponent()
{
    switch (type)
    {
        case packType:
            return std::make_unique<PackComponent> (this);
        case importType:
            return std::make_unique<ImportButton> (panel);
        case browseType:
            return std::make_unique<BrowsePacks> (panel);
        default:
            return nullptr;
    }
}

void OVLibraryPanel::BrowserPresetItem::itemSelectionChanged (bool isNowSelected)
{
    if (! isNowSelected || type == importType)
        return;

    // A click on a row leaves an open editor of the pack header as a click anywhere else does.
    panel->packHeader->commitOpenEditors();

    // A row without a BrowserPresetItem above it chooses no folder. A pack's position among its
    // siblings is the index the manager gets, so pack rows must come first under their parent and
    // in the manager's order. The new pack row passes -1 instead of an index.
    if (dynamic_cast<BrowserPresetItem*> (getParentItem()) != nullptr)
    {
        if (type == packType)
            panel->presetManager->setBrowserFolder (OVPresetManager::FolderId::pack, (int16_t) getIndexInParent());
        else if (type == newPackType)
            panel->presetManager->setBrowserFolder (OVPresetManager::FolderId::pack, -1);
        else
            panel->presetManager->setBrowserFolder ((OVPresetManager::FolderId) type, -1);
    }

    panel->packHeader->updateImageButtons();
}

juce::String OVLibraryPanel::BrowserPresetItem::getShownText() const
{
    return OVDragImage::shorten (name, 30);
}

void OVLibraryPanel::BrowserPresetItem::paintItem (juce::Graphics& g, int, int height)
{
    const auto T = panel->presetsTree->getWidth();

    if (dragHover)
        g.fillAll (OVColours::dropRow);

    const auto x = pct (panel->getWidth(), 4.0f);
    g.setColour (dragHover || isSelected() || hasChildren ? OVColours::activeText : OVColours::idleText);
    g.setFont (OVFonts::getExtraBold ((float) height * 30.0f / 100.0f, 0.1f));
    g.drawText (getShownText(), juce::Rectangle<int> (x, 0, juce::jmax (0, T - 2 * x), juce::jmax (0, height)).toFloat(), juce::Justification::centredLeft, true);

    if (icon != nullptr)
    {
        // In a row 40 high the margin is 16, which leaves the icon a box 40 wide and 8 high. Its
        // place depends on the tree's width, not on the length of the name.
        const auto margin = (int) ((float) height * 40.0f / 100.0f);
        const juce::Rectangle<int> box (x + (int) ((float) T * 0.2f), margin, juce::jmax (0, height), juce::jmax (0, height - 2 * margin));
        icon->drawWithin (g, box.toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
}

OVLibraryPanel::BrowserPresetItem::PackComponent::PackComponent (BrowserPresetItem* owner)
    : item (owner)
    , presetManager (owner->panel->presetManager)
{
    setComponentID ("pack");

    exportButton = makePaddedButton ("export", 33);
    exportButton->onClick = [this]
    {
        auto& panel = *item->panel;
        chooseExportFile (panel, item->name, OVChildPath::childOf (panel.lastExportFolder, item->name + "." + OVConstants::packFormatName));
    };
    addAndMakeVisible (*exportButton);

    eraseButton = makePaddedButton ("erase", 33);
    eraseButton->onClick = [this]
    { askToRemove(); };
    addAndMakeVisible (*eraseButton);
}

// Works leftwards from the tree's right edge. With a tree 200 wide and a row 40 high, erase covers
// 148 to 188 and export 108 to 148. In a tree 60 wide erase takes 8 to 48 and export the 8 pixels
// left, so no width turns negative.
void OVLibraryPanel::BrowserPresetItem::PackComponent::resized()
{
    const auto H = getHeight();
    const auto T = item->panel->presetsTree->getWidth();
    const auto right = juce::jmax (0, juce::jmax (0, T) - pct (H, 30.0f));
    const auto s = juce::jmin (right, H);
    eraseButton->setBounds (right - s, 0, s, H);
    const auto e = juce::jmin (right - s, H);
    exportButton->setBounds (right - s - e, 0, e, H);
}

// This component covers the row and receives its clicks, so it must select the row itself; the
// notification leads to itemSelectionChanged.
void OVLibraryPanel::BrowserPresetItem::PackComponent::mouseDown (const juce::MouseEvent&)
{
    item->setSelected (true, true, juce::sendNotification);
}

// The pack whose presets are being browsed refuses the drag, since a drop there would move them to
// where they already are.
bool OVLibraryPanel::BrowserPresetItem::PackComponent::isInterestedInDragSource (const SourceDetails& details)
{
    if (presetManager->getBrowserFolder() == OVPresetManager::FolderId::pack && presetManager->getBrowserPack() == item->getIndexInParent())
        return false;

    return isPresetDrag (details);
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::itemDragEnter (const SourceDetails&)
{
    item->dragHover = true;
    item->repaintItem();
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::itemDragExit (const SourceDetails&)
{
    item->dragHover = false;
    item->repaintItem();
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::itemDropped (const SourceDetails& details)
{
    // JUCE may not call itemDragExit after a drop, so the highlight is cleared here too.
    item->dragHover = false;
    item->repaintItem();

    const auto* array = details.description.getArray();

    if (array == nullptr || array->isEmpty())
        return;

    // JUCE reports index 0 for a row without a parent, which would name the first pack; -1 makes
    // such a drop move nothing.
    const auto pack = item->getParentItem() != nullptr ? item->getIndexInParent() : -1;

    for (const auto& element : *array)
    {
        // A dragged row is the letter p followed by the preset's id: p12 moves preset 12, while
        // pI12, a bare p and other first letters are skipped.
        const auto text = element.toString();
        const auto id = text.substring (1);

        // Presets that came with a pack stay in it.
        if (! text.startsWithChar ('p') || id.isEmpty() || id.startsWithChar ('I'))
            continue;

        if (pack >= 0 && (size_t) pack < presetManager->getPacks().size())
            presetManager->movePresetToPack (id, (int16_t) pack);
    }

    presetManager->saveContent();

    // A browsed pack may just have lost presets to this one, so its list is read again.
    if (presetManager->getBrowserFolder() == OVPresetManager::FolderId::pack)
        item->panel->presetList->refresh (false);
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::chooseExportFile (OVLibraryPanel& panel, const juce::String& packName, const juce::File& proposed)
{
    // The panel keeps the chooser because it must outlive this call until the dialog is answered.
    panel.fileChooser = std::make_unique<juce::FileChooser> ("Export pack " + packName + "..", proposed, "*." + OVConstants::packFormatName, true, false, &panel);

    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting;
    panel.fileChooser->launchAsync (flags, [safe = juce::Component::SafePointer<OVLibraryPanel> (&panel), packName] (const juce::FileChooser& chooser)
                                    {
                                        if (safe != nullptr)
                                            exportChosen (*safe, packName, chooser.getURLResult()); });
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::exportChosen (OVLibraryPanel& panel, const juce::String& packName, const juce::URL& result)
{
    // A cancelled dialog gives an empty URL, which ends here too.
    if (! result.isLocalFile())
        return;

    auto file = result.getLocalFile();
    panel.lastExportFolder = file.getParentDirectory();

    // The import chooser lists pack archives by their extension only.
    if (! file.hasFileExtension (OVConstants::packFormatName))
    {
        // The extension goes after the whole name, so Kit.v2 keeps its v2 instead of having it
        // replaced.
        file = file.getSiblingFile (file.getFileName() + "." + OVConstants::packFormatName);

        // Asked again once this dialog's answer has been delivered: the new one replaces it.
        if (file.exists())
        {
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<OVLibraryPanel> (&panel), packName, file]
                                             {
                                                 if (safe != nullptr)
                                                     chooseExportFile (*safe, packName, file); });
            return;
        }
    }

    // The pack is found by name only now, because indexes can shift while the dialog is open; a
    // negative index means it has gone.
    if (const auto index = panel.findPackIndex (packName); index >= 0)
        panel.presetManager->exportPack (index, file, {});
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::askToRemove()
{
    auto& panel = *item->panel;
    panel.manager.popupController->addPopupMessage (OVPopupType::confirmPackRemove, item->name, [safe = juce::Component::SafePointer<OVLibraryPanel> (&panel), packName = item->name] (int button)
                                                    {
                                                        if (safe == nullptr || button < 0)
                                                            return;

                                                        const auto index = safe->findPackIndex (packName);

                                                        if (index < 0)
                                                            return;

                                                        // The first answer also deletes the user presets and imported samples.
                                                        safe->presetManager->removePack (index, button == 0, button == 0);
                                                        safe->packsChanged(); });
}

OVLibraryPanel::BrowserPresetItem::ImportButton::ImportButton (OVLibraryPanel* owner)
    : juce::Button ({})
    , panel (owner)
{
    setWantsKeyboardFocus (false);
    onClick = [this]
    { panel->importPack(); };
}

void OVLibraryPanel::BrowserPresetItem::ImportButton::paintButton (juce::Graphics& g, bool, bool)
{
    paintRowButtonText (g, *this, *panel, "Import Pack +");
}

OVLibraryPanel::BrowserPresetItem::BrowsePacks::BrowsePacks (OVLibraryPanel* owner)
    : juce::Button ({})
    , panel (owner)
{
    onClick = []
    { OVInfoPanel::openPage (OVLocalPages::prepare (OVLocalPages::Page::packs)); };
}

void OVLibraryPanel::BrowserPresetItem::BrowsePacks::paintButton (juce::Graphics& g, bool, bool)
{
    paintOutlinedRowButton (g, *this, *panel, "Browse More Packs");
}
