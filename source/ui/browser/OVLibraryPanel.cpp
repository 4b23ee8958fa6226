/*
 * Builds the library browser: a concertina of two folder trees on the left, the preset or sample
 * list in the middle and one lane per track on the right. Selecting a tree row sets the browser
 * folder in the preset or sample manager, and the panel's folder callbacks bring rows, lists and
 * pack header into line with it. Selections that must not loop back are made without notification.
 * Lane edits of solo, mute and sample run between startAction and endAction. File dialogs share
 * the panel's one fileChooser, and their answers arrive later, so they hold a SafePointer.
 */
#include "OVLibraryPanel.h"

#include "OVChildPath.h"
#include "OVColours.h"
#include "OVConstants.h"
#include "OVDataFolders.h"
#include "OVDragImage.h"
#include "OVFileNameFilter.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVInfoPanel.h"
#include "OVPlatform.h"
#include "OVPlayhead.h"
#include "OVPopupController.h"
#include "OVTrackColours.h"
#include "ovk/StackBlur.h"

namespace
{
// Truncates toward zero, so small shares of small sizes vanish: pct (1000, 13.5f) is 135, while
// pct (250, 0.3f) is 0.75 and gives 0. The layout code below relies on this when it adds up
// columns, as truncated parts cannot exceed the whole.
int pct (int x, float p)
{
    return (int) ((double) ((float) x * p) / 100.0);
}

/** A button of the icon's "_off" and "_on" drawables, the icon inset by padding percent. */
std::unique_ptr<OVDrawableButton> makePaddedButton (const juce::String& icon, int padding)
{
    auto button = OVDrawableButton::makeIconButton (icon, false);
    button->imagePadding = padding;
    return button;
}

/** Preset rows drag an array of "p" and their ids; sample rows drag a single string. */
bool isPresetDrag (const juce::DragAndDropTarget::SourceDetails& details)
{
    // getArray gives null when the description is a plain string, as it is for a sample row, so
    // the three tests must keep this order. An array whose first element is "p12" passes; the
    // elements after the first are not looked at.
    const auto* array = details.description.getArray();
    return array != nullptr && ! array->isEmpty() && array->getFirst().toString().startsWith ("p");
}

/** The text of a row that is a button ("Import Pack +" and its like), aligned with the rows' names. */
void paintRowButtonText (juce::Graphics& g, const juce::Component& button, const OVLibraryPanel& panel, const juce::String& text)
{
    // The inset is a share of the panel's width, not of the button's. BrowserPresetItem::paintItem
    // uses the same 4 percent, which is what puts both texts on one left edge.
    const auto x = pct (panel.getWidth(), 4.0f);
    g.setColour (OVColours::disabledText);
    g.setFont (OVFonts::getExtraBold ((float) button.getHeight() * 30.0f / 100.0f, 0.1f));
    g.drawText (text, juce::Rectangle<int> (x, 0, juce::jmax (0, button.getWidth() - x), button.getHeight()), juce::Justification::centredLeft, true);
}

/** A row button's text inside the rounded outline of a placeholder. */
void paintOutlinedRowButton (juce::Graphics& g, const juce::Component& button, const OVLibraryPanel& panel, const juce::String& text)
{
    const auto W = (float) button.getWidth();
    const auto H = (float) button.getHeight();
    g.setColour (OVColours::placeholderOutline);
    // The outline starts 3 percent in and gives up 6 and 4 percent of the width, so a button 200
    // wide gets x = 6 and a width of 180, with 14 left on the right. A height of 40 gives y = 2, a
    // height of 36 and corners of 5.6. The jmax calls keep a tiny button from producing negative
    // sizes.
    g.drawRoundedRectangle (W * 3.0f / 100.0f, H * 5.0f / 100.0f, juce::jmax (0.0f, juce::jmax (0.0f, W - W * 6.0f / 100.0f) - W * 4.0f / 100.0f), juce::jmax (0.0f, H - H * 10.0f / 100.0f), H * 14.0f / 100.0f, 1.0f);
    paintRowButtonText (g, button, panel, text);
}
} // namespace

OVLibraryPanel::OVLibraryPanel (OVManager& m)
    : manager (m)
    , presetManager (&m.presetManager)
    , sampleManager (&m.sampleManager)
    , lastImageFolder (juce::File::getSpecialLocation (juce::File::userPicturesDirectory))
    , lastExportFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory))
    , lastSampleFolder (juce::File::getSpecialLocation (juce::File::userMusicDirectory))
{
    setOpaque (true);
    // The lanes' sample buttons are handed actionSteps, so the edits they make are bracketed by
    // the same action manager calls as those made through inEditStep.
    actionSteps.onStartAction = [this]
    { manager.actionManager.startAction(); };
    actionSteps.onEndAction = [this]
    { manager.actionManager.endAction(); };

    closeButton = OVDrawableButton::makeOverlayClose (juce::Colour (0x00000000));
    addAndMakeVisible (*closeButton);

    presetList = std::make_unique<OVPresetList> (manager);
    // triggerClick posts the click instead of running it here, so whatever closing the library
    // does happens after the list's own callback has returned.
    presetList->onPresetLoaded = [this]
    { closeButton->triggerClick(); };
    // Added hidden, like the sample list, the pack header and the save form. showBrowser takes a
    // hidden preset list to mean that the samples are showing, so the first switch has to be to
    // the presets.
    addChildComponent (*presetList);

    packHeader = std::make_unique<PackHeader> (this);
    addChildComponent (*packHeader);

    sampleList = std::make_unique<OVSampleList> (manager);
    addChildComponent (*sampleList);

    savePresetPanel = std::make_unique<OVSavePresetPanel> (manager);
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
    // presetFolderChanged and reselectPresetFolder find a row with getSubItem ((int) folder), so
    // the order of these rows must follow the values of FolderId. A row put in between would make
    // another folder's row light up. The root item owns the rows added to it.
    presetRoot.addSubItem (new BrowserPresetItem (this, (uint16_t) OVPresetManager::FolderId::all, "All", nullptr, false));
    presetRoot.addSubItem (new BrowserPresetItem (this, (uint16_t) OVPresetManager::FolderId::factory, "Factory Presets", nullptr, false));
    presetRoot.addSubItem (new BrowserPresetItem (this, (uint16_t) OVPresetManager::FolderId::user, "User Presets", nullptr, false));
    presetRoot.addSubItem (new BrowserPresetItem (this, (uint16_t) OVPresetManager::FolderId::favorites, "Favorites", getIcon ("love_off"), false));
    // packsItem is a plain pointer to a row that presetRoot owns. It stays for the panel's life,
    // while packsChanged throws away and refills the rows under it.
    packsItem = new BrowserPresetItem (this, BrowserPresetItem::packsType, "Packs", getIcon ("library_pack"), true);
    presetRoot.addSubItem (packsItem);
    presetsTree->setRootItem (&presetRoot);

    samplesTree = makeTree (false, 5);
    // Sample folders start closed because opening one is what reads its sub-folders from disk, in
    // BrowserSampleItem::itemOpennessChanged. Open by default, each folder would be walked down as
    // soon as its row was made.
    samplesTree->setDefaultOpenness (false);
    samplesTree->setRootItem (&sampleRoot);

    presetsHeader.onClick = [this]
    { showBrowser (false, true); };
    // A double click switches to the other browser. expandTree is false here, so showBrowser swaps
    // the lists and the header states but leaves the sizes of the concertina's panels alone.
    presetsHeader.onDoubleClick = [this]
    { showBrowser (true, false); };
    samplesHeader.onClick = [this]
    { showBrowser (true, true); };
    samplesHeader.onDoubleClick = [this]
    { showBrowser (false, false); };

    concertina = std::make_unique<juce::ConcertinaPanel>();
    // The false arguments here and for the header mean that the concertina does not own them: the
    // tree belongs to its unique_ptr and the header is a member of the panel.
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
    // Ids start at 1 because a combo box uses 0 for no selection. The genre at index 3 has the id
    // 4, and searchChanged takes the 1 off again.
    for (int i = 0; i < OVConstants::genres.size(); ++i)
        genreCombo->addItem (OVConstants::genres[i], i + 1);
    genreCombo->setLookAndFeel (&genreComboLAF);
    // A text that matches no item leaves the box with no selected id, so this works as a
    // placeholder. Sent without notification, it does not run genreChanged during construction.
    genreCombo->setText ("Genre/Style", juce::dontSendNotification);
    genreCombo->setColour (juce::ComboBox::textColourId, OVColours::idleText);
    genreCombo->setWantsKeyboardFocus (false);
    genreCombo->onChange = [this]
    { genreChanged(); };
    addChildComponent (*genreCombo);

    // Delivered once the message loop runs, so the preset browser shows after construction.
    presetsHeader.triggerClick();

    // Registered after the children are built, because the callbacks reach into the trees, lists,
    // lanes and pack header without checking that they exist. The timer starts last for the same
    // reason. The destructor undoes these four steps first.
    manager.addListener (this);
    presetManager->addListener (this);
    sampleManager->addListener (this);
    // About 30 ticks a second, each of which refreshes the lanes' sounding lights in
    // timerCallback.
    startTimer (33);
}

// Callbacks are cut off before anything is taken apart. The combo box then lets go of
// genreComboLAF and the trees let go of their root items, since these are members of the panel and
// a component must not be left pointing at a look and feel or a root that is gone.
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

// Lays everything out in percentages of the panel, from the top strip down to the three columns.
// It depends on which of the save form and pack header are visible, so code that shows or hides
// the form calls it again.
void OVLibraryPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto top = juce::jmin (H, pct (H, 13.5f));
    const auto rest = H - top;

    const auto sw = pct (W, 20.0f);
    const auto sh = pct (H, 6.0f);
    // At 1500 by 1000 the strip is 135 high and the box 300 by 60. It is centred at x = 600, and
    // its y is (135 - 60) / 2 = 37 less 8, so 29, a little above the middle of the strip.
    searchBox->setBounds ((W - sw) / 2, (top - sh) / 2 - pct (H, 0.8f), sw, sh);
    genreCombo->setBounds (searchBox->getX() + pct (W, 21.0f), searchBox->getY(), juce::jmax (0, pct (W, 11.0f)), sh);

    const auto closeSide = pct (H, 10.0f);
    const auto closeWidth = juce::jmin (W, closeSide);
    // The height is held to the strip less one percent of the panel, so the button ends above the
    // concertina. With H = 1000 the limit is 125 and the button keeps its full 100.
    closeButton->setBounds (W - closeWidth, 0, closeWidth, juce::jmin (closeSide, top - juce::jmin (top, H / 100)));

    const auto headerHeight = pct (H, 7.4f);
    concertina->setPanelHeaderSize (presetsTree.get(), headerHeight);
    concertina->setPanelHeaderSize (samplesTree.get(), headerHeight);
    const auto cw = juce::jmin (W, pct (W, 31.0f));
    concertina->setBounds (0, top, cw, rest);

    const auto lw = juce::jmin (W - cw, pct (W, 30.0f));
    // The lanes take their heights from what is left of the column, so on a panel too low for all
    // of them the last ones shrink to nothing instead of running past the bottom.
    auto y = top;
    auto remaining = rest;

    for (auto& lane : lanes)
    {
        const auto lh = juce::jmin (remaining, pct (H, 10.0f));
        remaining -= lh;
        // The gap comes out of the lane's own height while y moves on by the full share. At 1500
        // by 1000 a lane is 96 high and the next one starts 100 further down.
        lane->setBounds (W - lw, y, lw, juce::jmax (0, lh - pct (W, 0.3f)));
        y += lh;
    }

    // The Randomize All button spans the first lane's solo to dice buttons, so this must follow
    // the loop that lays out the lanes. The ids are the ones SampleLane's constructor sets, and
    // both pointers are used directly, so a renamed id has to be changed here too.
    const auto& lane0 = *lanes[0];
    const auto* solo = lane0.findChildWithID ("sLSolo");
    const auto* diceButton = lane0.findChildWithID ("sLDice");
    const auto left = lane0.getX() + solo->getX();
    const auto right = lane0.getX() + diceButton->getRight();
    randomizeButton->setBounds (left, pct (H, 8.0f), juce::jmax (0, right - left), diceButton->getHeight());

    // The middle column is what the concertina and the lanes leave, less a gap on either side. At
    // W = 1500 they take 465 and 450 and the gap is 4, so the lists start at 469 and are 577 wide.
    const auto g = pct (W, 0.3f);
    const auto x = cw + g;
    const auto width = juce::jmax (0, W - cw - lw - 2 * g);
    // The row unit is the full column height, taken before the form and the pack header get their
    // share, so opening either of them does not change the value the list is given.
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

    // Placed before the pack header takes its share, since that header belongs to the presets.
    // With H = 1000 and both form and header open, the column of 865 loses 250 twice and leaves
    // 365 for the preset list.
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

// Opening reloads the library, moves the browser to the folder of the loaded preset and then fills
// and shows the form. Closing hides it. Both end in a new layout, because the form takes its
// height from the lists.
void OVLibraryPanel::showSavePresetPanel (bool show)
{
    presetManager->previewPreset ({});

    if (show)
    {
        // The reload comes first because the pack index asked for next is a position in the list
        // of packs, which loading replaces. A preset that belongs to no pack gives a negative
        // index and leads to the user folder.
        reloadLibrary (false);
        const auto pack = presetManager->getPackIndexOfPreset (presetManager->getLoadedPresetId());

        if (pack >= 0)
            presetManager->setBrowserFolder (OVPresetManager::FolderId::pack, pack);
        else
            presetManager->setBrowserFolder (OVPresetManager::FolderId::user, -1);

        savePresetPanel->prefill();
        // Shown after the folder has been set: presetFolderChanged hides the form, so a change of
        // folder made later than this would close it again.
        savePresetPanel->setVisible (true);
        auto& name = savePresetPanel->getNameEditor();

        // A component that is not on screen cannot take the keyboard focus, which is the case
        // while the panel itself is hidden.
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

// Swaps the middle column between the preset and sample lists and keeps the two headers' toggle
// states opposite. It refreshes the list being shown but does not reload the content from the
// managers.
void OVLibraryPanel::showBrowser (bool samples, bool expandTree)
{
    // The preset list's visibility stands for the current browser, so a request for the browser
    // already up returns here. Callers that need fresh rows must refresh the list themselves, as
    // reloadLibrary does.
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
        packHeader->setVisible (false);
        sampleList->setVisible (true);
        genreCombo->setVisible (false);

        // The form saves presets and has no place beside the samples. This call takes the closing
        // branch of showSavePresetPanel, which does not come back to showBrowser.
        if (savePresetPanel->isVisible())
            showSavePresetPanel (false);

        return;
    }

    presetList->refresh (false);
    // The refresh has to come first, so that the row of the loaded preset is there to be selected.
    presetList->selectPreset (presetManager->getLoadedPresetId());
    presetList->setVisible (true);
    sampleList->setVisible (false);
    packHeader->setVisible (presetManager->getBrowserFolder() == OVPresetManager::FolderId::pack);
    genreCombo->setVisible (true);
}

// Rereads both managers' content, rebuilds the rows of both trees, shows the wanted browser and
// then restores the selection. The rebuild must follow the loading it reflects, and the
// reselection must follow the rebuild, since clearing the old rows took their selection with them.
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

    // Done here as well as in showBrowser, which returns early when the wanted browser was already
    // showing and would leave the old rows in the list.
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
    // Turns the id back into an index: 4 gives genre 3. With nothing selected the id is 0, and
    // jmax turns the resulting -1 into genre 0. Both lists get the text whichever is showing, so
    // the search survives a switch of browser.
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
    // The search text is taken over from the filter in force, so a new genre narrows the current
    // search instead of dropping it.
    presetList->setFilter ({ presetList->getFilter().text, (unsigned char) juce::jmax (0, index) });

    // The first genre is shown as no choice at all: the box returns to its placeholder text and
    // idle colour. Setting the text without notification keeps this handler from running a second
    // time.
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

// Repaints the strip from the first lane's top to the last lane's bottom, because two lanes
// change: the one that was active and the one that now is. The argument is not needed, as each
// lane's paint asks the manager for the active track.
void OVLibraryPanel::activeTrackChanged (unsigned char)
{
    const auto& first = *lanes.front();
    repaint (first.getX(), first.getY(), first.getWidth(), lanes.back()->getBottom() - first.getY());
}

void OVLibraryPanel::timerCallback()
{
    // Display only: the audio thread's flags as they stand.
    const auto playing = manager.getPlayhead().playing;

    // A lane lights up when playback runs, its track has a file and its gate is on. Because
    // playing is part of the test, all lights go out on the first tick after a stop.
    for (int t = 0; t < (int) lanes.size(); ++t)
        lanes[(size_t) t]->showSounding (playing && manager.sequencer.getTrack (t).getAudioFile().isLoaded() && manager.sequencer.getGate (t));
}

// Gives a random sample to each track that has one and is not locked. The whole loop sits inside
// one start and end of an action, so the tracks change as one step and not as one per track.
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

        // The blinks run down the lanes 40 ms apart: the lane at index 3 starts after 120 ms, the
        // one at index 5 after 200. The SafePointer turns null if the panel is closed before then.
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
    // The button base class has no double click callback of its own, so this one may still be
    // empty when the event comes.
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
        // The drawing area is grown by e on every side, beyond the header, and the icon is fitted
        // to its left edge. A header 50 high gives the presets e = 55 and so an area 160 high,
        // while the samples get e = 6.05.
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

    // The text gets 66 percent and the dice the rest: a width of 300 splits into 198 and 102.
    const auto L = juce::jmin (W, W * 66.0f / 100.0f);
    g.setColour (enabled ? OVColours::idleText : OVColours::disabledText);
    g.setFont (OVFonts::getExtraBold (H * 32.0f / 100.0f, 0.1f));
    g.drawText ("Randomize All", juce::Rectangle<float> (0.0f, 0.0f, L, H), juce::Justification::centred, true);

    const juce::Rectangle<float> diceArea (L, 0.0f, W - L, H);
    g.setColour (down ? OVColours::accent : OVColours::raised);
    g.fillRoundedRectangle (diceArea.reduced (H * 7.0f / 100.0f), H * 10.0f / 100.0f);

    // The sideways inset stops at half the area's width, so a narrow button gives an empty
    // rectangle and not a negative one.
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
        // The track is read from the digits at the end of the component id that SampleLane sets:
        // "sLTrack3" gives 3 and the colour of track 4. The limits keep an id without digits, or
        // with a number out of range, inside the six tracks.
        const auto track = juce::jlimit (0, 5, button.getComponentID().getTrailingIntValue());
        g.fillAll (OVTrackColours::darkOf (track + 1));
    }

    // The toggle state is the lane's sounding light, set from the panel's timer through
    // showSounding. Clicks do not change it, as the button is not made to toggle.
    if (auto* icon = getIcon (button.getToggleState() ? "library_sample_on" : "library_sample_off"))
        icon->drawWithin (g, { 0.2f * W, 0.4f * H, 0.3f * W, 0.2f * H }, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void OVLibraryPanel::OVTrackButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto W = button.getWidth();
    const auto H = button.getHeight();
    g.setFont (OVFonts::getExtraBold ((float) H * 18.0f / 100.0f, 0.1f));
    g.setColour (button.getToggleState() ? OVColours::accent : OVColours::activeText);
    // The reduction leaves the middle of the button: at 100 by 100 the text gets x from 20 to 80
    // and y from 40 to 60. The icon covers 20 to 50 of the same band, so the number is set to the
    // right.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (pct (W, 20.0f), pct (H, 40.0f)), juce::Justification::centredRight, 1, 0.0f);
}

//==============================================================================
OVLibraryPanel::SampleLane::SampleLane (unsigned char t, OVLibraryPanel* owner)
    : track (t)
    , panel (owner)
    , manager (owner->manager)
    , trackObject (&owner->manager.sequencer.getTrack (t))
    , audioFile (&trackObject->getAudioFile())
{
    // paint fills the whole lane, which an opaque component has to do.
    setOpaque (true);
    setWantsKeyboardFocus (false);
    setComponentID ("sLComponent");

    sLTrack = std::make_unique<juce::TextButton> (juce::String (track + 1));
    sLTrack->setLookAndFeel (&panel->trackButtonLAF);
    sLTrack->setComponentID ("sLTrack" + juce::String (track));
    // Runs on each change of the button's state, not on clicks. showSounding sets the toggle state
    // without notification, so the timer's light does not get here and cannot cut off a sample
    // that is being held.
    sLTrack->onStateChange = [this]
    {
        // Playing exactly while held: entering or leaving the button also stops a preview.
        if (sLTrack->getState() == juce::Button::buttonDown)
            manager.samplePlayer.play (audioFile->getCurrentFile(), {});
        else
            manager.samplePlayer.stop();
    };
    addAndMakeVisible (*sLTrack);

    // Shared by solo and mute. The state is taken from the track and set silently, so a lane made
    // for a project already in use shows the right buttons without writing anything back.
    const auto styleToggle = [this] (OVTextButton& button, const juce::String& id, juce::Colour on, juce::Colour textOn, bool state)
    {
        button.drawBackground = true;
        button.normalColour = OVColours::panel;
        button.onColour = on;
        button.textColour = OVColours::idleText;
        button.textOnColour = textOn;
        button.setClickingTogglesState (true);
        button.setToggleState (state, juce::dontSendNotification);
        button.setComponentID (id);
        addAndMakeVisible (button);
    };

    sLSolo = std::make_unique<OVTextButton> (juce::Colour (0x00000000));
    sLSolo->setButtonText ("S");
    sLSolo->cornerSize = 10.0f;
    // The five buttons form one strip: solo is rounded on its left, clear on its right, and the
    // three between them are square.
    sLSolo->roundTopRight = sLSolo->roundBottomRight = false;
    styleToggle (*sLSolo, "sLSolo", OVColours::toggledOn, OVColours::accent, trackObject->getState().solo);
    sLSolo->onClick = [this]
    { inEditStep ([this]
                  { trackObject->setSolo (sLSolo->getToggleState()); }); };

    sLMute = std::make_unique<OVTextButton> (juce::Colour (0x00000000));
    sLMute->setButtonText ("M");
    sLMute->cornerSize = 0.0f;
    styleToggle (*sLMute, "sLMute", OVColours::muteOn, OVColours::muteText, trackObject->getState().mute);
    sLMute->onClick = [this]
    { inEditStep ([this]
                  { trackObject->setMute (sLMute->getToggleState()); }); };

    const auto makeLaneButton = [this] (const juce::String& id, const char* icon, float corner, int padding)
    {
        auto button = makePaddedButton (icon, padding);
        button->drawBackground = true;
        button->cornerSize = corner;
        button->setComponentID (id);
        addAndMakeVisible (*button);
        return button;
    };

    sLDice = makeLaneButton ("sLDice", "dice", 0.0f, 33);
    sLDice->onClick = [this]
    {
        // The dice replaces a sample and does not fill an empty lane. Testing before inEditStep
        // also keeps a click on an empty lane from opening a step with nothing in it.
        if (audioFile->isLoaded())
            inEditStep ([this]
                        { panel->sampleManager->loadRandomSample (track); });
    };

    sLLock = makeLaneButton ("sLLock", "lock", 0.0f, 33);
    // Replaces the pictures that makePaddedButton set. The picture for a held button is left out,
    // so the lock changes with its toggle state and not while it is pressed.
    sLLock->setImages (getIcon ("lock_off"), nullptr, nullptr, nullptr, getIcon ("lock_on"));
    sLLock->setClickingTogglesState (true);
    sLLock->setToggleState (manager.dice.getTrack (track).isSampleLocked(), juce::dontSendNotification);
    sLLock->onClick = [this]
    { manager.dice.getTrack (track).setSampleLocked (sLLock->getToggleState(), false); };

    sLClear = makeLaneButton ("sLClear", "library_clear", 10.0f, 30);
    sLClear->roundTopLeft = sLClear->roundBottomLeft = false;
    sLClear->onClick = [this]
    {
        if (! audioFile->isLoaded())
            return;

        // The edit step closes before the repaint, so the lane is drawn from the cleared track.
        inEditStep ([this]
                    { trackObject->clearSample(); });
        repaint();
    };

    // The sample button gets the track number counted from 1, whereas the lane's own track counts
    // from 0.
    sLSample = std::make_unique<OVSampleButton> (manager, panel->actionSteps, (uint8_t) (track + 1), false);
    sLSample->loadRandomSample = [this] (uint8_t t)
    { panel->sampleManager->loadRandomSample (t); };
    sLSample->loadAdjacentSample = [this] (uint8_t t, int16_t step)
    { panel->sampleManager->loadAdjacentSample (t, step); };
    sLSample->onClick = [this]
    { chooseFile(); };
    sLSample->setComponentID ("sLSample");
    addAndMakeVisible (*sLSample);

    // Added after the buttons, and therefore drawn above the dice when it is shown. It stays
    // hidden until blink.
    addChildComponent (blinkImage);

    // The lane follows its track, its file and its lock, so a change made elsewhere reaches the
    // buttons. The destructor must take back exactly these three registrations.
    trackObject->addListener (this);
    audioFile->addListener (this);
    manager.dice.getTrack (track).addListener (this);
}

OVLibraryPanel::SampleLane::~SampleLane()
{
    trackObject->removeListener (this);
    audioFile->removeListener (this);
    manager.dice.getTrack (track).removeListener (this);
    // Stops a fade that is still running, without moving the image to its end state. The look and
    // feel is detached next because it belongs to the panel and not to the lane.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&blinkImage, false);
    sLTrack->setLookAndFeel (nullptr);
}

// Brackets an edit between the action manager's start and end. The edit has run by the time this
// returns, which is why callers may pass lambdas that capture their locals by reference.
void OVLibraryPanel::SampleLane::inEditStep (const std::function<void()>& edit)
{
    manager.actionManager.startAction();
    edit();
    manager.actionManager.endAction();
}

void OVLibraryPanel::SampleLane::blink()
{
    blinkImage.setAlpha (1.0f);
    blinkImage.setVisible (true);

    if (! isShowing())
    {
        blinkImage.setVisible (false);
        return;
    }

    // The bounds stay the same and the alpha goes to 0 in 450 ms, so the dice lights up and fades
    // in place.
    juce::Desktop::getInstance().getAnimator().animateComponent (&blinkImage, blinkImage.getBounds(), 0.0f, 450, true, 1.0, 1.0);
}

void OVLibraryPanel::SampleLane::showSounding (bool sounding)
{
    // Silent, because a notification would run onStateChange, which plays or stops the lane's
    // sample.
    sLTrack->setToggleState (sounding, juce::dontSendNotification);
}

void OVLibraryPanel::SampleLane::paint (juce::Graphics& g)
{
    // The manager counts tracks from 1 and the lane from 0, hence the added 1 here and in the
    // colours.
    const auto active = manager.getActiveTrack() == track + 1;
    g.fillAll (dropHighlight || active ? OVTrackColours::darkOf (track + 1) : OVColours::deep);
    g.setColour (OVTrackColours::of (track + 1));
    // The coloured stripe is one percent of the width, 4 for a lane of 450. resized starts the
    // track button at the same W / 100, so the two do not overlap.
    g.fillRect (0, 0, juce::jmin (getWidth(), getWidth() / 100), getHeight());
}

// The track button takes the left side, the sample button the lower half of the rest, and the five
// small buttons share the upper half.
void OVLibraryPanel::SampleLane::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto a = W / 100;
    sLTrack->setBounds (a, 0, juce::jmin (juce::jmax (W - a, 0), pct (W, 16.0f)), H);

    auto R = getLocalBounds().withTrimmedLeft (sLTrack->getRight()).reduced (pct (H, 2.0f));
    const auto c = pct (H, 1.5f);
    // Cuts the lower half off R, so the row of small buttons below is laid out in what remains. At
    // 450 by 96 the area beside the track button is 372 by 94, and each half is 47 high.
    sLSample->setBounds (R.removeFromBottom (pct (R.getHeight(), 50.0f)).reduced (c));

    auto T = R.toFloat();
    // Slots are cut in floats and rounded at the end, so errors do not add up: a row 372 wide
    // gives five slots of 74.4 that fill it exactly, where whole numbers would leave 2 over.
    const auto slotWidth = (float) R.getWidth() * 20.0f / 100.0f;
    const auto inset = (float) H * 1.5f / 100.0f;

    for (auto* button : { (juce::Component*) sLSolo.get(), (juce::Component*) sLMute.get(), (juce::Component*) sLDice.get(), (juce::Component*) sLLock.get(), (juce::Component*) sLClear.get() })
        button->setBounds (T.removeFromLeft (juce::jmin (slotWidth, T.getWidth())).reduced (inset).toNearestInt());

    // Needs the dice button's final bounds, so it comes after the loop.
    blinkImage.setBounds (sLDice->getBounds().reduced (pct (sLDice->getHeight(), 15.0f)));
}

bool OVLibraryPanel::SampleLane::isInterestedInDragSource (const SourceDetails& details)
{
    // Accepts two kinds of drag: an array of presets, or a string that starts with "sf" and goes
    // on with the path of a sample. itemDropped tells them apart with the same test.
    return isPresetDrag (details) || (details.description.isString() && details.description.toString().startsWith ("sf"));
}

void OVLibraryPanel::SampleLane::highlightForDrag (const SourceDetails& details, bool on)
{
    // A preset replaces all six tracks.
    if (! isPresetDrag (details))
    {
        dropHighlight = on;
        repaint();
        return;
    }

    for (auto& lane : panel->lanes)
    {
        lane->dropHighlight = on;
        lane->repaint();
    }
}

void OVLibraryPanel::SampleLane::itemDragEnter (const SourceDetails& details)
{
    highlightForDrag (details, true);
}

void OVLibraryPanel::SampleLane::itemDragExit (const SourceDetails& details)
{
    highlightForDrag (details, false);
}

void OVLibraryPanel::SampleLane::itemDropped (const SourceDetails& details)
{
    if (isPresetDrag (details))
    {
        // Of several dragged presets the first is loaded. Its leading "p" is cut off, so "p12"
        // loads the preset with the id 12.
        panel->presetManager->loadPreset (details.description.getArray()->getFirst().toString().substring (1), OVPresetManager::LoadingMode::load);
    }
    else
    {
        // Drops the two characters "sf": "sf/music/kick.wav" leaves "/music/kick.wav". An empty or
        // relative path loads nothing, since a juce::File is to be built from absolute paths.
        const auto path = details.description.toString().substring (2);
        inEditStep ([&]
                    {
                        if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
                            panel->sampleManager->loadSampleToTrack (ovk::File (juce::File (path)), track); });
    }

    // A drop is not followed by an exit call, so the highlight has to be taken off here, on all
    // lanes if it was a preset.
    highlightForDrag (details, false);
}

bool OVLibraryPanel::SampleLane::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The first path decides for the whole drag. Folders are accepted one at a time, because a
    // folder fills one lane with a sample picked from it.
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return false;

    const juce::File first (files[0]);

    if (first.isDirectory())
        return files.size() == 1;

    // Looks for the extension inside the wildcard list without regard to case, so ".WAV" is found
    // in a list that contains "*.wav".
    return panel->sampleManager->getAudioWildcard().indexOfIgnoreCase (first.getFileExtension()) >= 0;
}

void OVLibraryPanel::SampleLane::highlightForFiles (const juce::StringArray& files, bool on)
{
    if (files.size() < 2)
    {
        dropHighlight = on;
        repaint();
        return;
    }

    // The lanes the paths would fill, from this one on with wrap-around.
    for (int i = 0; i < (int) panel->lanes.size(); ++i)
    {
        auto& lane = *panel->lanes[(size_t) i];
        // Counts how far lane i lies after this one, going round at six. For three files on the
        // lane with track 4, lane 0 gives (0 - 4 + 6) % 6 = 2 and lights up, as do 4 and 5, while
        // lane 3 gives 5 and stays dark. The added 6 is needed because % keeps the sign of a
        // negative number.
        lane.dropHighlight = on && (i - track + 6) % 6 < files.size();
        lane.repaint();
    }
}

void OVLibraryPanel::SampleLane::fileDragEnter (const juce::StringArray& files, int, int)
{
    highlightForFiles (files, true);
}

void OVLibraryPanel::SampleLane::fileDragExit (const juce::StringArray& files)
{
    highlightForFiles (files, false);
}

void OVLibraryPanel::SampleLane::filesDropped (const juce::StringArray& files, int, int)
{
    inEditStep ([&]
                {
                    // A path that is not absolute becomes an empty File, which is no directory, so
                    // such a drop goes to loadSamples. A single folder gives this lane one random
                    // sample from it.
                    const juce::File first (juce::File::isAbsolutePath (files[0]) ? files[0] : juce::String());

                    if (first.isDirectory())
                        panel->sampleManager->loadRandomSampleFromFolder (first, track);
                    else
                        panel->sampleManager->loadSamples (files, track); });
    // As with itemDropped, no exit call comes after the drop to clear the lanes.
    highlightForFiles (files, false);
}

void OVLibraryPanel::SampleLane::chooseFile()
{
    const auto current = audioFile->getCurrentFile().file;
    // Starts at the current file if it is still on disk, otherwise in the folder last used, which
    // all lanes share through the panel.
    const auto start = current.existsAsFile() ? current : panel->lastSampleFolder;
    // The chooser must outlive the asynchronous dialog, so the panel holds it. Setting a new one
    // destroys the one before it, whichever part of the panel opened that.
    panel->fileChooser = std::make_unique<juce::FileChooser> ("Load audio file [Track " + juce::String (track + 1) + "]..", start, panel->sampleManager->getAudioWildcard(), true, false, this);

    panel->fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                     [lane = juce::Component::SafePointer<SampleLane> (this)] (const juce::FileChooser& chooser)
                                     {
                                         // A cancelled dialog gives an empty File. The lane is
                                         // tested too, as it may have been deleted while the
                                         // dialog was open.
                                         const auto result = chooser.getResult();

                                         if (lane == nullptr || result == juce::File())
                                             return;

                                         if (result.existsAsFile())
                                             lane->panel->lastSampleFolder = result.getParentDirectory();

                                         lane->inEditStep ([&]
                                                           { lane->panel->sampleManager->loadSampleToTrack (ovk::File (result), lane->track); });
                                     });
}

void OVLibraryPanel::SampleLane::audioFileChanged()
{
    repaint();
}

void OVLibraryPanel::SampleLane::soloChanged (unsigned char, bool solo)
{
    // Silent, so the button's onClick does not write the value back to the track it has just come
    // from. The mute and lock callbacks below do the same.
    sLSolo->setToggleState (solo, juce::dontSendNotification);
}

void OVLibraryPanel::SampleLane::muteChanged (unsigned char, bool mute)
{
    sLMute->setToggleState (mute, juce::dontSendNotification);
}

void OVLibraryPanel::SampleLane::sampleLockedChanged (unsigned char, bool locked)
{
    sLLock->setToggleState (locked, juce::dontSendNotification);
}

void OVLibraryPanel::SampleLane::BlinkImage::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::panel);
    // A quarter of the height is left free all round: a height of 40 gives a margin of 10 and an
    // icon 20 high.
    const auto m = pct (getHeight(), 25.0f);

    if (auto* icon = getIcon ("dice_on"))
        icon->drawWithin (g, juce::Rectangle<int> (m, m, juce::jmax (0, getWidth() - 2 * m), juce::jmax (0, getHeight() - 2 * m)).toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
// The preset and pack tree

namespace
{
using PresetItem = OVLibraryPanel::BrowserPresetItem;

const juce::String packsPage { "https://driftwave.audio/packs" };

/** The row of the pack at index under the Packs node; null when that row is not a pack's,
    as when the packs changed and the rows were not rebuilt yet. */
PresetItem* findPackItem (const OVLibraryPanel& panel, int index)
{
    // An index out of range gives a null item, which the cast passes on. The rows that follow the
    // packs are the same class with another type, so the type test keeps them from being taken for
    // a pack.
    auto* item = dynamic_cast<PresetItem*> (panel.getPacksItem().getSubItem (index));
    return item != nullptr && item->type == PresetItem::packType ? item : nullptr;
}

/** The pack index of the row named packName, -1 once that row has gone. Pack names are unique,
    and a row's component may be recreated while a dialog about it is open. */
int16_t findPackIndex (const OVLibraryPanel& panel, const juce::String& packName)
{
    // A row's position under the Packs node is its pack's index, because packsChanged adds the
    // pack rows first and in the manager's order. A name that matches no row gives -1, which
    // callers must test before they use it.
    const auto& packs = panel.getPacksItem();

    for (int i = 0; i < packs.getNumSubItems(); ++i)
        if (auto* item = findPackItem (panel, i); item != nullptr && item->name == packName)
            return (int16_t) i;

    return -1;
}

} // namespace

// Brings the panel into line with the manager's browser folder: the save form closes, the matching
// row is selected and the pack header shown or hidden. Rows are selected silently, since a
// notification would run itemSelectionChanged and set the folder again.
void OVLibraryPanel::presetFolderChanged()
{
    presetManager->previewPreset ({});
    savePresetPanel->setVisible (false);
    resized();

    const auto folder = presetManager->getBrowserFolder();

    if (folder == OVPresetManager::FolderId::pack)
    {
        // The form for a new pack has the index -1, for which there is no row; the selection then
        // stays as it is.
        if (auto* item = findPackItem (*this, presetManager->getBrowserPack()))
            item->setSelected (true, true, juce::dontSendNotification);
    }
    else if (auto* item = presetRoot.getSubItem ((int) folder); item != nullptr && item->canBeSelected())
    {
        item->setSelected (true, true, juce::dontSendNotification);
    }

    // The sample browser keeps the list column to itself.
    packHeader->setVisible (folder == OVPresetManager::FolderId::pack && presetList->isVisible());
    // The header's visibility has just been decided and the preset list gives up a quarter of the
    // panel's height to it, so the layout is worked out once more.
    resized();
}

// Throws away the rows under Packs and builds them again from the manager: first the packs, then
// the row for a new pack, then the two button rows. This order must hold, as a pack's index is
// read from its row's position.
void OVLibraryPanel::packsChanged()
{
    packsItem->clearSubItems();

    // Both values are taken before the loop, because selecting a row sets the browser folder and
    // could change them halfway through.
    const auto inPack = presetManager->getBrowserFolder() == OVPresetManager::FolderId::pack;
    const auto browserPack = presetManager->getBrowserPack();

    // Selecting notifies the listeners, so the pack list is read afresh on every turn.
    for (size_t i = 0; i < presetManager->getPacks().size(); ++i)
    {
        auto* item = new BrowserPresetItem (this, BrowserPresetItem::packType, presetManager->getPacks()[i]->name, nullptr, false);
        // The row has to be under its parent before it is selected: itemSelectionChanged does
        // nothing with the folder of a row without a parent, and reads the pack index from the
        // row's position.
        packsItem->addSubItem (item);

        if (inPack && browserPack == (int) i)
            item->setSelected (true, true, juce::sendNotification);
    }

    auto* newPack = new BrowserPresetItem (this, BrowserPresetItem::newPackType, "Create New Pack +", nullptr, false);
    packsItem->addSubItem (newPack);

    // A pack folder with a negative index means that the form for a new pack is open, so the row
    // that stands for it takes the selection.
    if (inPack && browserPack < 0)
        newPack->setSelected (true, true, juce::sendNotification);

    // These two rows have no name because their components paint the text.
    packsItem->addSubItem (new BrowserPresetItem (this, BrowserPresetItem::importType, {}, nullptr, false));
    packsItem->addSubItem (new BrowserPresetItem (this, BrowserPresetItem::browseType, {}, nullptr, false));
}

// Puts the selection back after a rebuild, without notifying, as the folder itself has not
// changed. For a negative pack index no row is looked up, and the one that packsChanged selected
// is kept.
void OVLibraryPanel::reselectPresetFolder()
{
    const auto folder = presetManager->getBrowserFolder();
    const auto pack = presetManager->getBrowserPack();
    juce::TreeViewItem* item = nullptr;

    if (folder != OVPresetManager::FolderId::pack)
        item = presetRoot.getSubItem ((int) folder);
    else if (pack >= 0)
        item = findPackItem (*this, pack);

    if (item != nullptr && item->canBeSelected() && ! item->isSelected())
        item->setSelected (true, false, juce::dontSendNotification);

    presetsTree->repaint();
}

OVLibraryPanel::BrowserPresetItem::BrowserPresetItem (OVLibraryPanel* owner, uint16_t itemType, const juce::String& text, const juce::Drawable* itemIcon, bool children)
    : panel (owner)
    , type (itemType)
    , name (text)
    , icon (itemIcon)
    , hasChildren (children)
{
}

// The Packs node only groups rows, and the import and browse rows are buttons, so none of them can
// stand for a folder. The selecting code above asks this before it selects a row it has looked up.
bool OVLibraryPanel::BrowserPresetItem::canBeSelected() const
{
    return ! hasChildren && type != importType && type != browseType;
}

int OVLibraryPanel::BrowserPresetItem::getItemHeight() const
{
    return pct (panel->getHeight(), 5.0f);
}

// Rows with buttons of their own get a component, which the tree then owns and may delete and make
// again. For the others, the row for a new pack among them, null leaves the drawing to paintItem.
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

    // getIndexInParent needs a parent, so a row that is not attached to one changes no folder.
    if (dynamic_cast<BrowserPresetItem*> (getParentItem()) != nullptr)
    {
        // The position among the rows is the pack's index. The row for a new pack passes -1, which
        // the pack header takes as an empty form, and the plain folders pass -1 because they have
        // no pack.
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
    // The layout uses the tree's width and not the width passed in, so texts and icons stay on the
    // same columns however far a row is indented.
    const auto T = panel->presetsTree->getWidth();

    if (dragHover)
        g.fillAll (OVColours::dropRow);

    const auto x = pct (panel->getWidth(), 4.0f);
    g.setColour (dragHover || isSelected() || hasChildren ? OVColours::activeText : OVColours::idleText);
    g.setFont (OVFonts::getExtraBold ((float) height * 30.0f / 100.0f, 0.1f));
    g.drawText (getShownText(), juce::Rectangle<int> (x, 0, juce::jmax (0, T - 2 * x), juce::jmax (0, height)).toFloat(), juce::Justification::centredLeft, true);

    if (icon != nullptr)
    {
        // The icon gets the middle fifth of the row: a height of 50 gives margins of 20 and a box
        // 10 high. In a panel 1000 wide with a tree of 310, it starts at 40 + 62 = 102.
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
    { chooseExportFile(); };
    addAndMakeVisible (*exportButton);

    eraseButton = makePaddedButton ("erase", 33);
    eraseButton->onClick = [this]
    { askToRemove(); };
    addAndMakeVisible (*eraseButton);
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::resized()
{
    const auto H = getHeight();
    const auto T = item->panel->presetsTree->getWidth();
    // The buttons are placed from the right, with 30 percent of a row kept free. A tree 310 wide
    // with rows 50 high gives right = 295, the erase button at 245 and the export button at 195.
    // The jmin calls let them shrink when the tree is narrower than that.
    const auto right = juce::jmax (0, juce::jmax (0, T) - pct (H, 30.0f));
    const auto s = juce::jmin (right, H);
    eraseButton->setBounds (right - s, 0, s, H);
    const auto e = juce::jmin (right - s, H);
    exportButton->setBounds (right - s - e, 0, e, H);
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::mouseDown (const juce::MouseEvent&)
{
    // This component covers the row and takes the click, so it has to select the row in the tree's
    // place. The notification is what changes the browser folder.
    item->setSelected (true, true, juce::sendNotification);
}

bool OVLibraryPanel::BrowserPresetItem::PackComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // The pack being shown refuses the drag, since the presets dragged from its list are in it
    // already.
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
    // No exit call follows a drop, so the hover colour is taken off first, ahead of the early
    // returns below.
    item->dragHover = false;
    item->repaintItem();

    const auto* array = details.description.getArray();

    if (array == nullptr || array->isEmpty())
        return;

    // Read once for the whole drag. A row that has lost its parent gives -1, which the loop's
    // range test turns away together with an index past the last pack.
    const auto pack = item->getParentItem() != nullptr ? item->getIndexInParent() : -1;

    for (const auto& element : *array)
    {
        // An element such as "p12" splits into its mark and the id 12. Elements without the mark
        // or without an id are skipped, and the rest of the drag goes on.
        const auto text = element.toString();
        const auto id = text.substring (1);

        // Presets that came with a pack stay in it.
        if (! text.startsWithChar ('p') || id.isEmpty() || id.startsWithChar ('I'))
            continue;

        if (pack >= 0 && (size_t) pack < presetManager->getPacks().size())
            presetManager->movePresetToPack (id, (int16_t) pack);
    }

    // Saved once after the loop, not after each preset moved.
    presetManager->saveContent();

    if (presetManager->getBrowserFolder() == OVPresetManager::FolderId::pack)
        item->panel->presetList->refresh (false);
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::chooseExportFile()
{
    // The panel is fetched first and also serves as the dialog's parent, because the row and this
    // component may be replaced while the dialog is open.
    auto& panel = *item->panel;
    panel.fileChooser = std::make_unique<juce::FileChooser> ("Export pack " + item->name + "..", OVChildPath::childOf (panel.lastExportFolder, item->name), "*." + OVConstants::packFormatName, true, false, &panel);

    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting;
    // The callback keeps the pack's name and not its index or this component. Packs may be added
    // or removed before the answer comes, which would make an index point at another pack.
    panel.fileChooser->launchAsync (flags, [safe = juce::Component::SafePointer<OVLibraryPanel> (&panel), packName = item->name] (const juce::FileChooser& chooser)
                                    {
                                        if (safe != nullptr)
                                            exportChosen (*safe, packName, chooser.getURLResult()); });
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::exportChosen (OVLibraryPanel& panel, const juce::String& packName, const juce::URL& result)
{
    // A cancelled dialog gives an empty URL, which is no local file, so cancelling ends here too.
    if (! result.isLocalFile())
        return;

    const auto file = result.getLocalFile();
    panel.lastExportFolder = file.getParentDirectory();

    // The name is turned into an index at the last moment. If the pack has gone in the meantime
    // nothing is exported, though the folder is still remembered for the next dialog.
    if (const auto index = findPackIndex (panel, packName); index >= 0)
        panel.presetManager->exportPack (index, file, {});
}

void OVLibraryPanel::BrowserPresetItem::PackComponent::askToRemove()
{
    auto& panel = *item->panel;
    // As with the export, the answer finds the pack by name when it comes. A negative button
    // cancels, 0 removes the pack with both flags set, and a higher number removes it with both
    // flags off.
    panel.manager.popupController->addPopupMessage (OVPopupType::confirmPackRemove, item->name, [safe = juce::Component::SafePointer<OVLibraryPanel> (&panel), packName = item->name] (int button)
                                                    {
                                                        if (safe == nullptr || button < 0)
                                                            return;

                                                        const auto index = findPackIndex (*safe, packName);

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
    { OVInfoPanel::openPage (juce::URL (packsPage)); };
}

void OVLibraryPanel::BrowserPresetItem::BrowsePacks::paintButton (juce::Graphics& g, bool, bool)
{
    paintOutlinedRowButton (g, *this, *panel, "Browse More Packs");
}

//==============================================================================
// The sample tree

namespace
{
using SampleFolder = OVSampleManager::FolderId;

bool containsDirectory (const juce::File& folder)
{
    // Not recursive, and left at the first hit, so a folder with many sub-folders costs no more
    // than finding one of them.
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
    // A row that is in no tree has no owner view, which gives a width of 0 and so an empty button.
    // A tree 310 wide with rows 50 high gives right = 285 and the button at 235.
    const auto* tree = item.getOwnerView();
    const auto right = juce::jmax (0, juce::jmax (0, tree != nullptr ? tree->getWidth() : 0) - pct (rowHeight, 50.0f));
    const auto side = juce::jmin (right, rowHeight);
    button.setBounds (right - side, 0, side, rowHeight);
}
} // namespace

// Moves the selection to the top-level row of the manager's folder, silently, so that
// itemSelectionChanged does not set the folder again. The cast to BrowserSampleItem holds because
// directoriesChanged puts nothing else under this root.
void OVLibraryPanel::sampleFolderChanged()
{
    const auto kind = sampleManager->getBrowserFolder();
    const auto& directory = sampleManager->getBrowserDirectory().file;

    for (int i = 0; i < sampleRoot.getNumSubItems(); ++i)
    {
        auto& item = *static_cast<BrowserSampleItem*> (sampleRoot.getSubItem (i));

        // The added folders share one type, so for them the path has to match as well.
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
    // The state is saved before the rows are deleted and put back after the new ones exist. It
    // includes the scroll position, and the restore brings back the selection too. A folder that
    // is opened again lists its sub-folders afresh.
    const auto state = samplesTree->getOpennessState (true);
    sampleRoot.clearSubItems();

    const auto add = [this] (uint16_t type, const juce::File& folder, const juce::String& name, const juce::Drawable* icon)
    { sampleRoot.addSubItem (new BrowserSampleItem (this, type, 0, ovk::File (folder), name, icon)); };

    add ((uint16_t) SampleFolder::all, {}, "All", nullptr);
    const auto& factory = getDataFolders().factorySamplesFolder;

    // The factory row appears when its folder is on disk at the time of the rebuild. The other
    // fixed rows are added regardless, so positions in this tree are not fixed and rows are found
    // by type.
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
    // Cancelling gives an empty URL and stays silent, whereas a place that is not a local folder
    // gets a message. That is why the two cases are tested apart.
    if (result.isEmpty())
        return;

    if (! result.isLocalFile() || ! result.getLocalFile().isDirectory())
    {
        manager.popupController->addPopupMessage (OVPopupType::customFolderNotLocal, {}, nullptr);
        return;
    }

    const ovk::File directory (result);
    // Keeps the parent, so the next dialog opens beside the chosen folder. The lanes' file dialogs
    // fall back to the same value.
    lastSampleFolder = directory.file.getParentDirectory();
    sampleManager->addDirectory (directory);
}

// Whether there are sub-folders is found out once, when the row is made, and decides whether an
// arrow is drawn. The types are tested first, so rows of other types do not touch the disk for it.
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
    // Folders the user added sit at depth 0 and can be erased from the list. Their sub-folders
    // have the same type but a greater depth, and are part of the folder above, so they get no
    // button.
    if (type == directoryType && depth == 0)
        return std::make_unique<DirectoryComponent> (this);

    if (type == (uint16_t) SampleFolder::exported)
        return std::make_unique<ExportedComponent> (this);

    if (type == addDirectoryType)
        return std::make_unique<AddDirectoryButton> (panel);

    return nullptr;
}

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
    // Natural order compares runs of digits as numbers, so "Kit 2" comes before "Kit 10".
    std::sort (subFolders.begin(), subFolders.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareNatural (b.getFullPathName()) < 0; });

    // Sub-folders show their bare name, where the top-level rows of added folders show the full
    // path.
    for (const auto& subFolder : subFolders)
        addSubItem (new BrowserSampleItem (panel, directoryType, (int8_t) (depth + 1), ovk::File (subFolder), subFolder.getFileName(), nullptr));
}

void OVLibraryPanel::BrowserSampleItem::itemSelectionChanged (bool isNowSelected)
{
    // Types below rootType are values of SampleFolder, so the cast is made for those and not for
    // the rows that stand for no folder.
    if (isNowSelected && type < rootType)
        panel->sampleManager->setBrowserFolder ((SampleFolder) type, folder);
}

juce::String OVLibraryPanel::BrowserSampleItem::getDisplayName() const
{
    const auto length = name.length();
    // Keeps both ends of a long path, as the last part holds the folder's own name. A name of 40
    // characters becomes the first 12, two dots and the last 18, which is 32 in all; one of 35
    // stays whole.
    return length < 36 ? name : name.substring (0, 12) + ".." + name.substring (length - 18);
}

void OVLibraryPanel::BrowserSampleItem::paintItem (juce::Graphics& g, int, int height)
{
    const auto P = panel->getWidth();
    const auto T = getOwnerView() != nullptr ? getOwnerView()->getWidth() : 0;
    const auto R = height;
    // The row is cut up from the left, and avail is what remains for the name. With a panel of
    // 1000, a tree of 310 and depth 0, x starts at 10 and avail at 280.
    auto x = pct (P, (float) (depth + 1));
    auto avail = juce::jmax (0, juce::jmax (0, T - x) - pct (P, 2.0f));

    // Takes a column off the left and moves x and avail together. In a narrow tree it gives less
    // than wanted, so avail cannot fall below 0.
    const auto take = [&] (int wanted)
    {
        const auto column = juce::jmin (avail, wanted);
        x += column;
        avail -= column;
        return column;
    };

    const auto arrowX = x;
    // Taken whether or not an arrow is drawn, so that names of rows with and without sub-folders
    // line up. In the example above this leaves x at 40.
    const auto a = take (pct (P, 3.0f));

    if (hasSubFolders)
    {
        const auto s = R * 16 / 100;

        if (auto* arrow = getIcon (isOpen() ? "pointer_down_on" : "pointer_right_off"))
            arrow->drawWithin (g, juce::Rectangle<int> (arrowX + (a - s) / 2, (R - s) / 2, s, s).toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    // These rows stand for no folder on disk, so they get no folder picture and their names start
    // right after the arrow column. For the others the picture and its gap take 11 and 9, which
    // moves x from 40 to 60.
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

    // The text of this row is painted by its AddDirectoryButton, inside an outline.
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
                                                                   // Removal needs the answer 1; any other answer
                                                                   // leaves the folder in the list.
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
        // The callback holds the sample manager and not the row, which a rebuild may delete while
        // the question is open.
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

void OVLibraryPanel::BrowserSampleItem::ExportedComponent::mouseDown (const juce::MouseEvent&)
{
    // Unlike DirectoryComponent, this one does not let clicks through to the tree, so it has to
    // select its row itself.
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

//==============================================================================
// The pack header

OVLibraryPanel::PackHeader::PackHeader (OVLibraryPanel* owner)
    : panel (owner)
    , presetManager (owner->presetManager)
{
    setOpaque (true);

    // Added first, so that the picture, buttons and editors lie above it.
    backgroundImage = std::make_unique<BackgroundImage>();
    addAndMakeVisible (*backgroundImage);

    packImage = std::make_unique<juce::ImageComponent>();
    packImage->setImagePlacement (juce::RectanglePlacement::centred);
    // The image component gets its own clicks, so the header listens to them in order to open the
    // file dialog. The destructor takes this back.
    packImage->addMouseListener (this, false);
    addAndMakeVisible (*packImage);

    addImageButton = makePaddedButton ("library_plus", 36);
    addImageButton->onClick = [this]
    { chooseImage(); };
    addAndMakeVisible (*addImageButton);

    removeImageButton = makePaddedButton ("close", 42);
    removeImageButton->onClick = [this]
    {
        // An empty file and image clear the picture. The same call serves the form for a new pack,
        // where the index is -1 and the target is the image kept for that form.
        presetManager->setPackImage (presetManager->getBrowserPack(), {}, {}, getImageTarget());
        updateImageButtons();
    };
    addAndMakeVisible (*removeImageButton);

    nameEditButton = makePaddedButton ("library_edit", 35);
    addAndMakeVisible (*nameEditButton);
    nameEditor = std::make_unique<juce::TextEditor>();
    // Limits the name to characters a file name can hold, as exporting offers the pack's name as
    // the file's name. The editor owns the filter because of the true.
    nameEditor->setInputFilter (new OVFileNameFilter (" -_()"), true);
    addChildComponent (*nameEditor);

    authorEditButton = makePaddedButton ("library_edit", 35);
    addAndMakeVisible (*authorEditButton);
    authorEditor = std::make_unique<juce::TextEditor>();
    authorEditor->setInputRestrictions (OVPresetManager::Pack::maxAuthorLength);
    addChildComponent (*authorEditor);

    descriptionEditButton = makePaddedButton ("library_edit", 35);
    addAndMakeVisible (*descriptionEditButton);
    descriptionEditor = std::make_unique<juce::TextEditor>();
    descriptionEditor->setInputRestrictions (OVPresetManager::Pack::maxDescriptionLength);
    descriptionEditor->setMultiLine (true, true);
    addChildComponent (*descriptionEditor);

    // An open editor keeps the focus while the buttons are pressed.
    for (auto* button : { addImageButton.get(), removeImageButton.get(), nameEditButton.get(), authorEditButton.get(), descriptionEditButton.get() })
        button->setWantsKeyboardFocus (false);

    for (auto [button, editor] : { std::pair<OVDrawableButton*, juce::TextEditor*> { nameEditButton.get(), nameEditor.get() },
                                   std::pair<OVDrawableButton*, juce::TextEditor*> { authorEditButton.get(), authorEditor.get() },
                                   std::pair<OVDrawableButton*, juce::TextEditor*> { descriptionEditButton.get(), descriptionEditor.get() } })
    {
        button->onClick = [this, editor]
        {
            // Remembers which form the text is typed into. commitOpenEditors compares it with the
            // form showing later, to tell whether the text still belongs there.
            editedPack = getFormTarget();
            editor->setVisible (true);
            editor->toFront (true);
            editor->grabKeyboardFocus();
            editor->moveCaretToEnd();
        };
        editor->onReturnKey = [this, editor]
        { commitEditor (*editor); };
        editor->onEscapeKey = [this, editor]
        { revertEditor (*editor); };

        // The loss arrives as a message: an editor closed or given the focus back since stays as it is.
        editor->onFocusLost = [this, editor]
        {
            if (editor->isVisible() && ! editor->hasKeyboardFocus (true))
                commitEditor (*editor);
        };
    }

    presetManager->addListener (this);
}

OVLibraryPanel::PackHeader::~PackHeader()
{
    presetManager->removeListener (this);
    packImage->removeMouseListener (this);
}

// Return, a loss of focus and a change of folder all end here. The name goes through
// createOrRename, while author and description are written straight to the current pack.
void OVLibraryPanel::PackHeader::commitEditor (juce::TextEditor& editor)
{
    // Hidden first, because hiding takes the focus away. The focus handler that then runs finds
    // the editor closed and does not commit a second time.
    editor.setVisible (false);

    if (&editor == nameEditor.get())
    {
        createOrRename();
        return;
    }

    // A new pack takes its author and description when it is created.
    if (getCurrentPack() == nullptr)
        return;

    if (&editor == authorEditor.get())
        presetManager->setPackAuthor (editor.getText());
    else
        presetManager->setPackDescription (editor.getText());
}

// Puts back what the pack holds, or the starting values of the form for a new pack: an empty name
// and description, and the user's name as author.
void OVLibraryPanel::PackHeader::revertEditor (juce::TextEditor& editor)
{
    editor.setVisible (false);
    const auto* pack = getCurrentPack();

    if (&editor == nameEditor.get())
        editor.setText (pack != nullptr ? pack->name : juce::String(), true);
    else if (&editor == authorEditor.get())
        editor.setText (pack != nullptr ? pack->author : OVPlatform::getUserName(), true);
    else
        editor.setText (pack != nullptr ? pack->description : juce::String(), true);
}

// The manager owns the pack, so the pointer must not be kept across a change of the pack list.
// Null stands both for the form of a new pack, whose index is negative, and for an index past the
// end.
OVPresetManager::Pack* OVLibraryPanel::PackHeader::getCurrentPack() const
{
    const auto index = presetManager->getBrowserPack();
    const auto& packs = presetManager->getPacks();
    return index >= 0 && (size_t) index < packs.size() ? packs[(size_t) index].get() : nullptr;
}

// Has three kinds of answer: nothing when no pack folder is open, an empty string for the form of
// a new pack, and otherwise the pack's name. Since names are unique, comparing two answers tells
// whether they mean the same form.
std::optional<juce::String> OVLibraryPanel::PackHeader::getFormTarget() const
{
    if (presetManager->getBrowserFolder() != OVPresetManager::FolderId::pack)
        return std::nullopt;

    const auto* pack = getCurrentPack();
    return pack != nullptr ? pack->name : juce::String();
}

void OVLibraryPanel::PackHeader::commitOpenEditors()
{
    // Decided once: committing a name renames or creates the pack the others compare against.
    const auto sameForm = getFormTarget() == editedPack;

    // An editor that was opened on another form is closed and its text dropped, so that it does
    // not end up in the pack now showing. Closed editors are passed over.
    for (auto* editor : { nameEditor.get(), authorEditor.get(), descriptionEditor.get() })
    {
        if (! editor->isVisible())
            continue;

        if (sameForm)
            commitEditor (*editor);
        else
            editor->setVisible (false);
    }
}

// Points at the image that a choice or removal applies to: that of the current pack or, when there
// is none, the one kept for the form until the pack is created.
OVPresetManager::PackImage* OVLibraryPanel::PackHeader::getImageTarget() const
{
    auto* pack = getCurrentPack();
    return pack != nullptr ? &pack->image : &presetManager->getNewPackImage();
}

void OVLibraryPanel::PackHeader::createOrRename()
{
    const auto name = nameEditor->getText().trim();

    if (auto* pack = getCurrentPack())
    {
        // An empty or unchanged name asks nothing of the library. Without the second test, closing
        // the editor with the same name would count as a rename.
        if (name.isNotEmpty() && name != pack->name)
        {
            // The library refuses a name another pack has.
            if (! presetManager->renamePack (name))
                panel->manager.popupController->addPopupMessage (OVPopupType::packNameExists, name, nullptr);
            else
                rebuildPackRows();
        }

        // Shows the name the pack really has: the new one after a rename, and the old one after a
        // refusal or an empty entry.
        nameEditor->setText (pack->name, true);
        return;
    }

    if (name.isEmpty())
        return;

    // The form keeps its image until a pack takes it.
    auto pack = std::make_unique<OVPresetManager::Pack>();
    pack->name = nameEditor->getText();
    pack->author = authorEditor->getText();
    pack->description = descriptionEditor->getText();
    pack->image = presetManager->getNewPackImage();

    if (! presetManager->addPack (std::move (pack)))
    {
        // The pack was moved into the call above, so the name for the message is read from the
        // editor again. The form keeps its author, description and image, and the user has only to
        // enter another name.
        panel->manager.popupController->addPopupMessage (OVPopupType::packNameExists, nameEditor->getText(), nullptr);
        nameEditor->setText ({}, true);
        return;
    }

    // Cleared after the pack has been accepted and holds its copy, so the next new pack starts
    // without a picture.
    presetManager->getNewPackImage() = {};
    rebuildPackRows();
}

void OVLibraryPanel::PackHeader::rebuildPackRows()
{
    // Posted: the commit may come from a click on one of the rows the rebuild replaces.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<OVLibraryPanel> (panel)]
                                     {
                                         if (safe != nullptr)
                                             safe->packsChanged(); });
}

void OVLibraryPanel::PackHeader::chooseImage()
{
    panel->fileChooser = std::make_unique<juce::FileChooser> ("Load image for pack [" + nameEditor->getText() + "]..", panel->lastImageFolder, "*.jpg;*.jpeg;*.gif;*.png", true, false, this);
    panel->fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                     [header = juce::Component::SafePointer<PackHeader> (this)] (const juce::FileChooser& chooser)
                                     {
                                         if (header != nullptr)
                                             header->imageChosen (chooser.getURLResult());
                                     });
}

void OVLibraryPanel::PackHeader::imageChosen (const juce::URL& result)
{
    // Both a cancelled dialog and a place that is not a local file end here.
    if (! result.isLocalFile())
        return;

    const auto file = result.getLocalFile();

    if (! file.existsAsFile())
        return;

    // The index and target are read now and not when the dialog was opened, so the picture goes to
    // the pack the header shows at this moment.
    presetManager->setPackImage (presetManager->getBrowserPack(), file, {}, getImageTarget());
    panel->lastImageFolder = file.getParentDirectory();
}

void OVLibraryPanel::PackHeader::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::menu);
}

// Labels and closed editors' texts are painted above the children, because the background image
// covers the whole header and would hide what paint draws.
void OVLibraryPanel::PackHeader::paintOverChildren (juce::Graphics& g)
{
    if (! isShowing())
        return;

    const auto H = (float) getHeight();

    if (! packImage->getImage().isValid())
    {
        g.setColour (OVColours::placeholderOutline);
        g.drawRoundedRectangle (packImage->getBounds().toFloat().expanded (H / 100.0f), H * 2.5f / 100.0f, H * 0.5f / 100.0f);
    }

    g.setFont (OVFonts::getRegular ((float) labelHeight * 0.9f, 0.1f));
    g.setColour (OVColours::idleText);
    // Each label takes its editor's bounds and moves them up by one labelHeight, so it follows the
    // layout made in resized. The description's editor is several lines high, so its rectangle is
    // cut to the height of the label.
    g.drawText ("Pack Name", nameEditor->getBounds().translated (0, -labelHeight), juce::Justification::centredLeft, true);
    g.drawText ("Author", authorEditor->getBounds().translated (0, -labelHeight), juce::Justification::centredLeft, true);
    g.drawText ("Description", descriptionEditor->getBounds().translated (0, -labelHeight).withHeight (labelHeight), juce::Justification::centredLeft, true);

    // A closed editor's value, or what to enter there, stands in its place.
    const auto colourFor = [&g] (const juce::String& text)
    { g.setColour (text.isEmpty() ? OVColours::idleText : OVColours::activeText); };

    // A hidden editor keeps its text and bounds, so both can be used to draw its value as plain
    // text.
    for (const auto& [editor, placeholder] : { std::pair<juce::TextEditor*, const char*> { nameEditor.get(), "Enter new pack name to save it" },
                                               std::pair<juce::TextEditor*, const char*> { authorEditor.get(), "Your name" } })
    {
        if (editor->isVisible())
            continue;

        const auto text = editor->getText();
        colourFor (text);
        g.drawText (text.isEmpty() ? juce::String (placeholder) : text, editor->getBounds().translated (0, (int) ((float) labelHeight * 0.1f)), juce::Justification::centredLeft, true);
    }

    if (! descriptionEditor->isVisible())
    {
        const auto text = descriptionEditor->getText();
        colourFor (text);
        // Wraps over up to six lines. The scale of 1 keeps the letters from being squeezed to fit.
        g.drawFittedText (text.isEmpty() ? juce::String ("Short description goes here") : text, descriptionEditor->getBounds().translated (0, (int) ((float) labelHeight * 0.3f)), juce::Justification::topLeft, 6, 1.0f);
    }
}

// Puts the picture on the left and three rows for name, author and description on the right. It
// also sets labelHeight, which paintOverChildren needs to place the labels.
void OVLibraryPanel::PackHeader::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto m = pct (H, 15.0f);
    const auto aw = juce::jmax (0, W - 2 * m);
    const auto ah = juce::jmax (0, H - 2 * m);
    // At 577 by 250 the margin is 37, which leaves 503 by 176. The picture takes 176 of the width
    // and the gap 28, so the text column starts at 241 and is 299 wide.
    const auto side = juce::jmin (ah, aw);

    backgroundImage->setBounds (0, 0, W, H);
    packImage->setBounds (m, m, side, ah);

    const auto gap = juce::jmin (aw - side, pct (W, 5.0f));
    const auto tx = m + side + gap;
    const auto tw = aw - side - gap;

    const auto s = pct (H, 50.0f);
    addImageButton->setBounds (juce::Rectangle<int> (s, s).withCentre (packImage->getBounds().getCentre()));

    const auto c = pct (H, 10.0f);
    const auto cw = juce::jmin (packImage->getWidth(), c);
    const auto ch = juce::jmin (packImage->getHeight(), c);
    // Starts from a square in the picture's top right corner and grows it by its own size on every
    // side. At H = 250 the square is 25 and the button 75, which reaches past the picture's edges.
    removeImageButton->setBounds (packImage->getRight() - cw - c, packImage->getY() - c, juce::jmax (0, 2 * c + cw), juce::jmax (0, 2 * c + ch));

    const auto third = (float) ah * 33.333332f / 100.0f;
    const auto r = (int) third;
    labelHeight = juce::roundToInt (third * 0.32f);
    const auto L = labelHeight;
    const auto font = OVFonts::getRegular ((float) L * 0.9f, 0.1f);

    auto y = m;
    auto remaining = ah;
    // The description may run down to here, past its own third of the height. At H = 250 its label
    // ends at 172 and the editor fills the 70 down to 242.
    const auto bottom = pct (H, 97.0f);

    for (const auto& [button, editor, indent] : { std::tuple<OVDrawableButton*, juce::TextEditor*, float> { nameEditButton.get(), nameEditor.get(), 18.0f },
                                                  std::tuple<OVDrawableButton*, juce::TextEditor*, float> { authorEditButton.get(), authorEditor.get(), 11.0f },
                                                  std::tuple<OVDrawableButton*, juce::TextEditor*, float> { descriptionEditButton.get(), descriptionEditor.get(), 18.0f } })
    {
        const auto rh = juce::jmin (remaining, r);
        remaining -= rh;
        const auto lh = juce::jmin (rh, L);
        const auto d = pct (W, indent);

        // A square of the label's height after the label, grown on every side to be easy to hit.
        button->setBounds (tx + d - L, y - L, juce::jmax (0, 2 * L + juce::jmin (L, juce::jmax (0, tw - d))), juce::jmax (0, 2 * L + lh));

        if (editor == descriptionEditor.get())
            editor->setBounds (tx, juce::jmin (bottom, y + lh), tw, juce::jmax (0, bottom - (y + lh)));
        else
            editor->setBounds (tx, y + lh, tw, juce::jmin ((int) ((float) L * 1.2f), rh - lh));

        // Applied to the text as well as set, so that what is already in the editor changes size
        // with the header.
        editor->applyFontToAllText (font);
        y += rh;
    }
}

void OVLibraryPanel::PackHeader::mouseDown (const juce::MouseEvent& e)
{
    // Events of the header itself arrive here too, hence the test. The click is posted to the
    // button even while it is hidden, so clicking an existing picture offers to replace it.
    if (e.eventComponent == packImage.get())
        addImageButton->triggerClick();
}

// Fills the form from the pack now open. Editors that were open on the earlier form are dropped,
// and those that belong to this one are committed before their text is overwritten.
void OVLibraryPanel::PackHeader::presetFolderChanged()
{
    // Closed before the form is refilled: a focus loss arriving later finds nothing to commit.
    commitOpenEditors();

    if (presetManager->getBrowserFolder() != OVPresetManager::FolderId::pack)
        return;

    if (const auto* pack = getCurrentPack())
    {
        nameEditor->setText (pack->name, true);
        authorEditor->setText (pack->author, true);
        descriptionEditor->setText (pack->description, true);
        showImage (pack->image.second);
    }
    else
    {
        // No pack at this index means the form for a new one, which starts blank except for the
        // author. A picture chosen earlier and not yet used by a pack is dropped as well.
        nameEditor->setText ({}, true);
        authorEditor->setText (OVPlatform::getUserName(), true);
        descriptionEditor->setText ({}, true);
        presetManager->getNewPackImage() = {};
        showImage ({});
    }

    updateImageButtons();
    repaint();
}

void OVLibraryPanel::PackHeader::showImage (const juce::Image& image)
{
    packImage->setImage (image);
    backgroundImage->setImage (image);
}

// Shows one of the two buttons, depending on whether there is a picture. It reads the image
// component, so showImage has to be called before it.
void OVLibraryPanel::PackHeader::updateImageButtons()
{
    addImageButton->setVisible (! packImage->getImage().isValid());
    removeImageButton->setVisible (! addImageButton->isVisible());
}

void OVLibraryPanel::PackHeader::packImageChanged (int16_t packIndex)
{
    // A change to the picture of a pack that is not showing needs no redraw here, as
    // presetFolderChanged fetches it when that pack is opened.
    if (packIndex != presetManager->getBrowserPack())
        return;

    if (packIndex < 0)
        showImage (presetManager->getNewPackImage().second);
    else if (const auto* pack = getCurrentPack())
        showImage (pack->image.second);

    updateImageButtons();
    repaint();
}

OVLibraryPanel::PackHeader::BackgroundImage::BackgroundImage()
{
    // Lies under the whole header, and lets clicks through so that they reach the header.
    setInterceptsMouseClicks (false, false);
    setImagePlacement (juce::RectanglePlacement::fillDestination);
}

void OVLibraryPanel::PackHeader::BackgroundImage::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();

    if (getImage().isValid())
    {
        // Blurred afresh each time: the picture may have changed since the last paint.
        blurred = getImage().createCopy();
        // The blur works in place. An Image shares its pixels when it is assigned, so without
        // createCopy it would also blur the pack's own picture in front.
        ovk::stackBlur (blurred, 3);
        // The picture is drawn a quarter of the height beyond each side: at 577 by 250 it starts
        // at -62 and is 701 wide. Its edges therefore stay outside the header.
        const auto e = pct (H, 25.0f);

        if (! g.getClipBounds().isEmpty())
            g.drawImage (blurred, juce::Rectangle<int> (-e, -e, juce::jmax (0, W + 2 * e), juce::jmax (0, H + 2 * e)).toFloat(), getImagePlacement());

        g.setOpacity (1.0f);
    }

    // Darkens from clear at the top to the deep colour at the bottom, over the blurred picture or,
    // without one, over the header's own fill.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::transparentBlack, 0.0f, OVColours::deep, (float) H));
    g.fillAll();
}

//==============================================================================
// Pack import

void OVLibraryPanel::importPack()
{
    // Opens in the folder that exporting also uses and remembers, so a pack just exported is found
    // at once.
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
    // Cancelling gives an empty URL and ends here. The folder is remembered once the archive is
    // known to exist, and before the import, so it is kept whatever the import does.
    if (! result.isLocalFile())
        return;

    const auto archive = result.getLocalFile();

    if (! archive.existsAsFile())
        return;

    lastExportFolder = archive.getParentDirectory();
    presetManager->importPack (archive);
}
