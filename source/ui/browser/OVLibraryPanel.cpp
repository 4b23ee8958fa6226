#include "OVLibraryPanel.h"

#include "OVBrowserPresetItem.h"
#include "OVBrowserSampleItem.h"
#include "OVColours.h"
#include "OVConstants.h"
#include "OVDataFolders.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVLibraryHelpers.h"
#include "OVPackHeader.h"
#include "OVPlayhead.h"
#include "OVPopupController.h"
#include "OVSampleLane.h"
#include "OVTrackColours.h"

using OVLibraryHelpers::pct;

OVLibraryPanel::OVLibraryPanel (OVManager& m)
    : manager (m)
    , presetManager (&m.presetManager)
    , sampleManager (&m.sampleManager)
    , presetRoot (std::make_unique<BrowserPresetItem> (this, BrowserPresetItem::rootType, juce::String(), nullptr, true))
    , sampleRoot (std::make_unique<BrowserSampleItem> (this, BrowserSampleItem::rootType, -1, ovk::File (juce::File()), "Samples", nullptr))
    , lastImageFolder (juce::File::getSpecialLocation (juce::File::userPicturesDirectory))
    , lastExportFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory))
    , lastSampleFolder (juce::File::getSpecialLocation (juce::File::userMusicDirectory))
{
    setOpaque (true);
    actionSteps.onStartAction = [this]
    { manager.actionManager.startAction(); };
    actionSteps.onEndAction = [this]
    { manager.actionManager.endAction(); };

    closeButton = OVDrawableButton::makeOverlayClose (juce::Colour (0x00000000));
    addAndMakeVisible (*closeButton);

    presetList = std::make_unique<OVPresetList> (manager);
    presetList->onPresetLoaded = [this]
    { closeButton->triggerClick(); };
    addChildComponent (*presetList);

    packHeader = std::make_unique<PackHeader> (this);
    addChildComponent (*packHeader);

    sampleList = std::make_unique<OVSampleList> (manager);
    addChildComponent (*sampleList);

    savePresetPanel = std::make_unique<OVSavePresetPanel> (manager, presetList.get());
    savePresetPanel->getCloseButton().onClick = [this]
    { showSavePresetPanel (false); };
    savePresetPanel->onSaved = [this]
    { closeButton->triggerClick(); };
    addChildComponent (*savePresetPanel);

    const auto makeTree = [] (bool openCloseButtons, int indent)
    {
        auto tree = std::make_unique<juce::TreeView>();
        tree->setRootItemVisible (false);
        tree->setOpenCloseButtonsVisible (openCloseButtons);
        tree->setDefaultOpenness (true);
        tree->setIndentSize (indent);
        tree->setColour (juce::TreeView::backgroundColourId, OVColours::deep);
        tree->setColour (juce::TreeView::selectedItemBackgroundColourId, OVColours::menu);
        return tree;
    };
    presetsTree = makeTree (true, 0);
    presetRoot->addSubItem (new BrowserPresetItem (this, (uint16_t) OVPresetManager::FolderId::all, "All", nullptr, false));
    presetRoot->addSubItem (new BrowserPresetItem (this, (uint16_t) OVPresetManager::FolderId::factory, "Factory Presets", nullptr, false));
    presetRoot->addSubItem (new BrowserPresetItem (this, (uint16_t) OVPresetManager::FolderId::user, "User Presets", nullptr, false));
    presetRoot->addSubItem (new BrowserPresetItem (this, (uint16_t) OVPresetManager::FolderId::favorites, "Favorites", getIcon ("love_off"), false));
    packsItem = new BrowserPresetItem (this, BrowserPresetItem::packsType, "Packs", getIcon ("library_pack"), true);
    presetRoot->addSubItem (packsItem);
    presetsTree->setRootItem (presetRoot.get());

    samplesTree = makeTree (false, 5);
    samplesTree->setDefaultOpenness (false);
    samplesTree->setRootItem (sampleRoot.get());

    presetsHeader.onClick = [this]
    { showBrowser (false, true); };
    presetsHeader.onDoubleClick = [this]
    { showBrowser (true, false); };
    samplesHeader.onClick = [this]
    { showBrowser (true, true); };
    samplesHeader.onDoubleClick = [this]
    { showBrowser (false, false); };

    concertina = std::make_unique<juce::ConcertinaPanel>();
    concertina->addPanel (0, presetsTree.get(), false);
    concertina->setCustomPanelHeader (presetsTree.get(), &presetsHeader, false);
    addAndMakeVisible (*concertina);

    for (unsigned char t = 0; t < lanes.size(); ++t)
    {
        lanes[t] = std::make_unique<SampleLane> (t, this);
        addAndMakeVisible (*lanes[t]);
    }

    searchBox = std::make_unique<OVSearchBox>();
    searchBox->onSearchChange = [this] (const juce::String& text)
    { searchChanged (text); };
    addAndMakeVisible (*searchBox);

    randomizeButton = std::make_unique<RandomizeButton>();
    randomizeButton->onClick = [this]
    { randomizeAll(); };
    addAndMakeVisible (*randomizeButton);

    concertina->addPanel (1, samplesTree.get(), false);
    concertina->setCustomPanelHeader (samplesTree.get(), &samplesHeader, false);

    genreCombo = std::make_unique<juce::ComboBox>();
    for (int i = 0; i < OVConstants::genres.size(); ++i)
        genreCombo->addItem (OVConstants::genres[i], i + 1);
    genreCombo->setLookAndFeel (&genreComboLAF);
    genreCombo->setText ("Genre/Style", juce::dontSendNotification);
    genreCombo->setColour (juce::ComboBox::textColourId, OVColours::idleText);
    genreCombo->setWantsKeyboardFocus (false);
    genreCombo->onChange = [this]
    { genreChanged(); };
    addChildComponent (*genreCombo);

    // Delivered once the message loop runs, so the preset browser shows after construction.
    presetsHeader.triggerClick();

    manager.addListener (this);
    presetManager->addListener (this);
    sampleManager->addListener (this);
    startTimer (33);
}

OVLibraryPanel::~OVLibraryPanel()
{
    stopTimer();
    manager.removeListener (this);
    presetManager->removeListener (this);
    sampleManager->removeListener (this);
    genreCombo->setLookAndFeel (nullptr);
    presetsTree->setRootItem (nullptr);
    samplesTree->setRootItem (nullptr);
}

void OVLibraryPanel::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::panel);
}

void OVLibraryPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto top = juce::jmin (H, pct (H, 13.5f));
    const auto rest = H - top;

    const auto sw = pct (W, 20.0f);
    const auto sh = pct (H, 6.0f);
    searchBox->setBounds ((W - sw) / 2, (top - sh) / 2 - pct (H, 0.8f), sw, sh);
    genreCombo->setBounds (searchBox->getX() + pct (W, 21.0f), searchBox->getY(), juce::jmax (0, pct (W, 11.0f)), sh);

    const auto closeSide = pct (H, 10.0f);
    const auto closeWidth = juce::jmin (W, closeSide);
    closeButton->setBounds (W - closeWidth, 0, closeWidth, juce::jmin (closeSide, top - juce::jmin (top, H / 100)));

    const auto headerHeight = pct (H, 7.4f);
    concertina->setPanelHeaderSize (presetsTree.get(), headerHeight);
    concertina->setPanelHeaderSize (samplesTree.get(), headerHeight);
    const auto cw = juce::jmin (W, pct (W, 31.0f));
    concertina->setBounds (0, top, cw, rest);

    const auto lw = juce::jmin (W - cw, pct (W, 30.0f));
    auto y = top;
    auto remaining = rest;

    for (auto& lane : lanes)
    {
        const auto lh = juce::jmin (remaining, pct (H, 10.0f));
        remaining -= lh;
        lane->setBounds (W - lw, y, lw, juce::jmax (0, lh - pct (W, 0.3f)));
        y += lh;
    }

    const auto& lane0 = *lanes[0];
    const auto* solo = lane0.findChildWithID ("sLSolo");
    const auto* diceButton = lane0.findChildWithID ("sLDice");
    const auto left = lane0.getX() + solo->getX();
    const auto right = lane0.getX() + diceButton->getRight();
    randomizeButton->setBounds (left, pct (H, 8.0f), juce::jmax (0, right - left), diceButton->getHeight());

    const auto g = pct (W, 0.3f);
    const auto x = cw + g;
    const auto width = juce::jmax (0, W - cw - lw - 2 * g);
    presetList->setRowUnit (juce::jmax (0, rest));
    auto listTop = top;
    auto listHeight = rest;

    // The save form sits above the lists while it is open.
    if (savePresetPanel->isVisible())
    {
        const auto formHeight = juce::jmin (listHeight, pct (H, 25.0f));
        savePresetPanel->setBounds (x, listTop, width, juce::jmax (0, formHeight - g));
        listTop += formHeight;
        listHeight -= formHeight;
    }

    sampleList->setBounds (x, listTop, width, juce::jmax (0, listHeight));

    if (packHeader->isVisible())
    {
        const auto packHeight = juce::jmin (listHeight, pct (H, 25.0f));
        packHeader->setBounds (x, listTop, width, packHeight);
        listTop += packHeight;
        listHeight -= packHeight;
    }

    presetList->setBounds (x, listTop, width, juce::jmax (0, listHeight));
}

void OVLibraryPanel::showSavePresetPanel (bool show)
{
    presetManager->previewPreset ({});

    if (show)
    {
        reloadLibrary (false);
        const auto pack = presetManager->getPackIndexOfPreset (presetManager->getLoadedPresetId());

        if (pack >= 0)
            presetManager->setBrowserFolder (OVPresetManager::FolderId::pack, pack);
        else
            presetManager->setBrowserFolder (OVPresetManager::FolderId::user, -1);

        savePresetPanel->prefill();
        savePresetPanel->setVisible (true);
        auto& name = savePresetPanel->getNameEditor();

        if (name.isShowing())
            name.grabKeyboardFocus();

        name.moveCaretToEnd();
    }
    else
    {
        savePresetPanel->setVisible (false);
    }

    resized();
}

void OVLibraryPanel::showBrowser (bool samples, bool expandTree)
{
    if (samples != presetList->isVisible())
        return;

    presetsHeader.setToggleState (! samples, juce::dontSendNotification);
    samplesHeader.setToggleState (samples, juce::dontSendNotification);

    if (expandTree)
        concertina->expandPanelFully (samples ? samplesTree.get() : presetsTree.get(), true);

    if (samples)
    {
        sampleList->refresh (false);
        presetList->setVisible (false);
        showPackHeader (false);
        sampleList->setVisible (true);
        genreCombo->setVisible (false);

        if (savePresetPanel->isVisible())
            showSavePresetPanel (false);

        return;
    }

    presetList->refresh (false);
    presetList->selectPreset (presetManager->getLoadedPresetId());
    presetList->setVisible (true);
    sampleList->setVisible (false);
    showPackHeader (presetManager->getBrowserFolder() == OVPresetManager::FolderId::pack);
    genreCombo->setVisible (true);
}

void OVLibraryPanel::showPackHeader (bool show)
{
    if (packHeader->isVisible() == show)
        return;

    // The header takes its room from the preset list, and is laid out only while it shows.
    packHeader->setVisible (show);
    resized();
}

void OVLibraryPanel::reloadLibrary (bool showSamples)
{
    presetManager->loadContent();
    packsChanged();
    sampleManager->loadContent();
    directoriesChanged();
    showBrowser (showSamples, true);

    if (! showSamples)
        packHeader->presetFolderChanged();

    reselectPresetFolder();
    sampleFolderChanged();

    if (showSamples)
    {
        sampleList->refresh (false);
        return;
    }

    presetList->refresh (false);
    presetList->selectPreset (presetManager->getLoadedPresetId());
}

void OVLibraryPanel::searchChanged (const juce::String& text)
{
    const auto genre = juce::jmax (0, genreCombo->getSelectedId() - 1);
    presetList->setFilter ({ text, (unsigned char) genre });
    sampleList->setSearchText (text);
}

void OVLibraryPanel::genreChanged()
{
    presetManager->previewPreset ({});
    savePresetPanel->setVisible (false);
    resized();

    const auto index = genreCombo->getSelectedItemIndex();
    presetList->setFilter ({ presetList->getFilter().text, (unsigned char) juce::jmax (0, index) });

    if (index == 0)
    {
        genreCombo->setText ("Genre/Style", juce::dontSendNotification);
        genreCombo->setColour (juce::ComboBox::textColourId, OVColours::idleText);
    }
    else
    {
        genreCombo->setColour (juce::ComboBox::textColourId, OVColours::accent);
    }
}

void OVLibraryPanel::activeTrackChanged (unsigned char)
{
    const auto& first = *lanes.front();
    repaint (first.getX(), first.getY(), first.getWidth(), lanes.back()->getBottom() - first.getY());
}

void OVLibraryPanel::timerCallback()
{
    // Display only: the audio thread's flags as they stand.
    const auto playing = manager.getPlayhead().playing;

    for (int t = 0; t < (int) lanes.size(); ++t)
        lanes[(size_t) t]->showSounding (playing && manager.sequencer.getTrack (t).getAudioFile().isLoaded() && manager.sequencer.getGate (t));
}

void OVLibraryPanel::randomizeAll()
{
    manager.actionManager.startAction();

    for (unsigned char t = 0; t < lanes.size(); ++t)
    {
        if (manager.dice.getTrack (t).isSampleLocked() || ! manager.sequencer.getTrack (t).getAudioFile().isLoaded())
            continue;

        sampleManager->loadRandomSample (t);

        if (t == 0)
        {
            lanes[t]->blink();
            continue;
        }

        juce::Timer::callAfterDelay (40 * t, [lane = juce::Component::SafePointer<SampleLane> (lanes[t].get())]
                                     {
                                         if (lane != nullptr)
                                             lane->blink(); });
    }

    manager.actionManager.endAction();
}

//==============================================================================
OVLibraryPanel::BrowserHeader::BrowserHeader (bool samples)
    : juce::Button ({})
    , isSamples (samples)
{
    // Clicks leave the keyboard focus with the lists.
    setWantsKeyboardFocus (false);
}

void OVLibraryPanel::BrowserHeader::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick != nullptr)
        onDoubleClick();
}

void OVLibraryPanel::BrowserHeader::paintButton (juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    g.fillAll (on ? OVColours::outline : OVColours::raised);

    const auto iconName = juce::String (isSamples ? "library_samples_" : "library_presets_") + (on ? "on" : "off");

    if (auto* icon = getIcon (iconName))
    {
        const auto e = H * (isSamples ? 12.1f : 110.0f) / 100.0f;
        const auto area = isSamples ? juce::Rectangle<float> (-e + W * 2.1f / 100.0f, -e - H * 6.2f / 100.0f, juce::jmax (0.0f, W + 2 * e), juce::jmax (0.0f, H + 2 * e))
                                    : juce::Rectangle<float> (-e - W * 2.7f / 100.0f, -e + H * 2.4f / 100.0f, juce::jmax (0.0f, W + 2 * e), juce::jmax (0.0f, H + 2 * e));
        icon->drawWithin (g, area, juce::RectanglePlacement::xLeft, 0.5f);
    }

    g.setColour (OVColours::activeText);
    g.setFont (OVFonts::getExtraBold (H * 22.0f / 100.0f, 0.1f));
    g.drawText (isSamples ? "Samples" : "Presets & Packs", getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
OVLibraryPanel::RandomizeButton::RandomizeButton()
    : juce::Button ({})
{
    setWantsKeyboardFocus (false);
}

void OVLibraryPanel::RandomizeButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto enabled = isEnabled();

    g.setColour (OVColours::deep);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, H * 10.0f / 100.0f);

    const auto L = juce::jmin (W, W * 66.0f / 100.0f);
    g.setColour (enabled ? OVColours::idleText : OVColours::disabledText);
    g.setFont (OVFonts::getExtraBold (H * 32.0f / 100.0f, 0.1f));
    g.drawText ("Randomize All", juce::Rectangle<float> (0.0f, 0.0f, L, H), juce::Justification::centred, true);

    const juce::Rectangle<float> diceArea (L, 0.0f, W - L, H);
    g.setColour (down ? OVColours::accent : OVColours::raised);
    g.fillRoundedRectangle (diceArea.reduced (H * 7.0f / 100.0f), H * 10.0f / 100.0f);

    if (auto* icon = getIcon (down ? "dice_on" : "dice_off"))
        icon->drawWithin (g, diceArea.reduced (juce::jmin (diceArea.getWidth() / 2.0f, H * 32.0f / 100.0f), H * 32.0f / 100.0f), juce::RectanglePlacement::centred, enabled ? 1.0f : 0.7f);
}

//==============================================================================
void OVLibraryPanel::OVTrackButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto W = (float) button.getWidth();
    const auto H = (float) button.getHeight();

    if (down)
    {
        const auto track = juce::jlimit (0, 5, button.getComponentID().getTrailingIntValue());
        g.fillAll (OVTrackColours::darkOf (track + 1));
    }

    if (auto* icon = getIcon (button.getToggleState() ? "library_sample_on" : "library_sample_off"))
        icon->drawWithin (g, { 0.2f * W, 0.4f * H, 0.3f * W, 0.2f * H }, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void OVLibraryPanel::OVTrackButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto W = button.getWidth();
    const auto H = button.getHeight();
    g.setFont (OVFonts::getExtraBold ((float) H * 18.0f / 100.0f, 0.1f));
    g.setColour (button.getToggleState() ? OVColours::accent : OVColours::activeText);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (pct (W, 20.0f), pct (H, 40.0f)), juce::Justification::centredRight, 1, 0.0f);
}

//==============================================================================
// The preset and pack tree

OVLibraryPanel::BrowserPresetItem* OVLibraryPanel::findPackItem (int index) const
{
    auto* item = dynamic_cast<BrowserPresetItem*> (packsItem->getSubItem (index));
    return item != nullptr && item->type == BrowserPresetItem::packType ? item : nullptr;
}

int16_t OVLibraryPanel::findPackIndex (const juce::String& packName) const
{
    for (int i = 0; i < packsItem->getNumSubItems(); ++i)
        if (auto* item = findPackItem (i); item != nullptr && item->name == packName)
            return (int16_t) i;

    return -1;
}

void OVLibraryPanel::presetFolderChanged()
{
    presetManager->previewPreset ({});
    savePresetPanel->setVisible (false);
    resized();

    const auto folder = presetManager->getBrowserFolder();

    if (folder == OVPresetManager::FolderId::pack)
    {
        if (auto* item = findPackItem (presetManager->getBrowserPack()))
            item->setSelected (true, true, juce::dontSendNotification);
    }
    else if (auto* item = presetRoot->getSubItem ((int) folder); item != nullptr && item->canBeSelected())
    {
        item->setSelected (true, true, juce::dontSendNotification);
    }

    // The sample browser keeps the list column to itself.
    showPackHeader (folder == OVPresetManager::FolderId::pack && presetList->isVisible());
}

void OVLibraryPanel::packsChanged()
{
    packsItem->clearSubItems();

    const auto inPack = presetManager->getBrowserFolder() == OVPresetManager::FolderId::pack;
    const auto browserPack = presetManager->getBrowserPack();

    // Selecting notifies the listeners, so the pack list is read afresh on every turn.
    for (size_t i = 0; i < presetManager->getPacks().size(); ++i)
    {
        auto* item = new BrowserPresetItem (this, BrowserPresetItem::packType, presetManager->getPacks()[i]->name, nullptr, false);
        packsItem->addSubItem (item);

        if (inPack && browserPack == (int) i)
            item->setSelected (true, true, juce::sendNotification);
    }

    auto* newPack = new BrowserPresetItem (this, BrowserPresetItem::newPackType, "Create New Pack +", nullptr, false);
    packsItem->addSubItem (newPack);

    if (inPack && browserPack < 0)
        newPack->setSelected (true, true, juce::sendNotification);

    packsItem->addSubItem (new BrowserPresetItem (this, BrowserPresetItem::importType, {}, nullptr, false));
    packsItem->addSubItem (new BrowserPresetItem (this, BrowserPresetItem::browseType, {}, nullptr, false));
}

void OVLibraryPanel::reselectPresetFolder()
{
    const auto folder = presetManager->getBrowserFolder();
    const auto pack = presetManager->getBrowserPack();
    juce::TreeViewItem* item = nullptr;

    if (folder != OVPresetManager::FolderId::pack)
        item = presetRoot->getSubItem ((int) folder);
    else if (pack >= 0)
        item = findPackItem (pack);

    if (item != nullptr && item->canBeSelected() && ! item->isSelected())
        item->setSelected (true, false, juce::dontSendNotification);

    presetsTree->repaint();
}

//==============================================================================
// The sample tree

using SampleFolder = OVSampleManager::FolderId;

void OVLibraryPanel::sampleFolderChanged()
{
    const auto kind = sampleManager->getBrowserFolder();
    const auto& directory = sampleManager->getBrowserDirectory().file;

    for (int i = 0; i < sampleRoot->getNumSubItems(); ++i)
    {
        auto& item = *static_cast<BrowserSampleItem*> (sampleRoot->getSubItem (i));

        if (item.type != (uint16_t) kind || (kind == SampleFolder::directory && item.folder.file != directory))
            continue;

        // A sub-folder has no top-level row; the click that chose it has already selected it.
        if (item.canBeSelected())
            item.setSelected (true, true, juce::dontSendNotification);

        return;
    }
}

void OVLibraryPanel::directoriesChanged()
{
    const auto state = samplesTree->getOpennessState (true);
    sampleRoot->clearSubItems();

    const auto add = [this] (uint16_t type, const juce::File& folder, const juce::String& name, const juce::Drawable* icon)
    { sampleRoot->addSubItem (new BrowserSampleItem (this, type, 0, ovk::File (folder), name, icon)); };

    add ((uint16_t) SampleFolder::all, {}, "All", nullptr);
    const auto& factory = getDataFolders().factorySamplesFolder;

    if (factory.isDirectory())
        add ((uint16_t) SampleFolder::factory, factory, "Factory Samples", nullptr);

    add ((uint16_t) SampleFolder::user, {}, "User Samples", nullptr);
    add ((uint16_t) SampleFolder::favorites, {}, "Favorites", getIcon ("love_off"));
    add ((uint16_t) SampleFolder::imported, sampleManager->getImportedSamplesFolder(), "Imported Samples", nullptr);

    for (const auto& directory : sampleManager->getDirectories())
        add (BrowserSampleItem::directoryType, directory.file, directory.file.getFullPathName(), nullptr);

    add (BrowserSampleItem::addDirectoryType, {}, "Add Custom Folder +", nullptr);

    if (state != nullptr)
        samplesTree->restoreOpennessState (*state, true);
}

void OVLibraryPanel::addDirectory()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Add custom folder..", lastSampleFolder, juce::String(), true, false, this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [panel = juce::Component::SafePointer<OVLibraryPanel> (this)] (const juce::FileChooser& chooser)
                              {
                                  if (panel != nullptr)
                                      panel->directoryChosen (chooser.getURLResult());
                              });
}

void OVLibraryPanel::directoryChosen (const juce::URL& result)
{
    if (result.isEmpty())
        return;

    if (! result.isLocalFile() || ! result.getLocalFile().isDirectory())
    {
        manager.popupController->addPopupMessage (OVPopupType::customFolderNotLocal, {}, nullptr);
        return;
    }

    const ovk::File directory (result);
    lastSampleFolder = directory.file.getParentDirectory();
    sampleManager->addDirectory (directory);
}
//==============================================================================
// Pack import

void OVLibraryPanel::importPack()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Import pack..", lastExportFolder, "*." + OVConstants::packFormatName, true, false, this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [panel = juce::Component::SafePointer<OVLibraryPanel> (this)] (const juce::FileChooser& chooser)
                              {
                                  if (panel != nullptr)
                                      panel->importChosenPack (chooser.getURLResult());
                              });
}

void OVLibraryPanel::importChosenPack (const juce::URL& result)
{
    if (! result.isLocalFile())
        return;

    const auto archive = result.getLocalFile();

    if (! archive.existsAsFile())
        return;

    lastExportFolder = archive.getParentDirectory();
    presetManager->importPack (archive);
}
