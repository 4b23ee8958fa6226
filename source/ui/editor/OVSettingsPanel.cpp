/*
 * Builds and runs the settings overlay: audio device, MIDI channel, keyboard zones, MIDI inputs,
 * controller mappings and sample library folder. The panel keeps no settings of its own. Controls
 * write straight to the MIDI manager, the mapping, the sample manager or the audio device manager,
 * and those call back through listeners and callbacks to refresh what is shown. The three lists
 * get their rows from models, which create, reuse or delete row components and fill them without
 * notifications, so that a refresh doesn't write back. Defaults are saved when the panel is
 * hidden, or in the destructor if it is still visible.
 */
#include "OVSettingsPanel.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVStandaloneHolder.h"

namespace
{
/** x * q / 100, truncated. */
int p (int x, float q) noexcept
{
    // Cuts toward zero, so p (1080, 7.0f) is 75.6 and gives 75. Adding up several parts can
    // therefore come out smaller than one call with the summed percentage.
    return (int) ((float) x * q / 100.0f);
}

// Channel 0 stands for all channels; 1 to 16 show as plain numbers.
juce::String channelText (int channel)
{
    return channel == 0 ? juce::String ("OMNI") : juce::String (channel);
}

// Names use flats and put middle C at octave 3, so note 60 reads "C3", 61 "Db3" and 0 "C-2". The
// octave choices of the performance rows count from C-2 as well.
juce::String noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, false, true, 3);
}

void setUpChannelStepper (OVStepper& stepper)
{
    stepper.valueToText = channelText;
    stepper.fontSize = 30.0f;
    stepper.cornerSize = 10.0f;
}

/** The item id that stands for "-", no number. */
constexpr int noNumberId = 255;

// Numbers are shifted by one because a combo box reserves id 0 for "nothing selected". Number n
// gets id n + 1, and since "-" comes first its index is n + 1 too: number 64 sits at index 65 with
// id 65. The "-" item has index 0 but id 255, clear of the ids 1 to 128. numberOf and indexOf rely
// on this order.
void addNumberItems (juce::ComboBox& combo, const std::function<juce::String (int)>& text)
{
    combo.addItem ("-", noNumberId);

    for (int n = 0; n < 128; ++n)
        combo.addItem (text (n), n + 1);
}

/** A combo's choice as a mapping number: the first item is none. */
unsigned char numberOf (const juce::ComboBox& combo)
{
    // Index 0 is "-" and -1 means that nothing is selected; both give none. Index 65 gives number
    // 64.
    const auto index = combo.getSelectedItemIndex();
    return index <= 0 ? OVMidiMapping::none : (unsigned char) (index - 1);
}

// The inverse of numberOf: none goes to index 0, the "-" item, and number 64 to index 65.
int indexOf (unsigned char number)
{
    return number == OVMidiMapping::none ? 0 : number + 1;
}
} // namespace

// Without a standalone holder the result is empty: no device manager and no problem callback,
// which the panel takes as running inside a host. Otherwise both parts point into the holder
// without owning it, so the holder must outlive any panel that uses them.
OVSettingsPanel::AudioOutput OVSettingsPanel::AudioOutput::ofStandaloneHolder()
{
    auto* holder = OVStandaloneHolder::instance;

    if (holder == nullptr)
        return {};

    return { &holder->deviceManager, [holder]
             { return holder->getAudioDeviceMessage(); } };
}

OVSettingsPanel::MappingComboLAF::MappingComboLAF()
    : OVPresetTagComboLAF (0)
{
    boxColour = OVColours::panel;
    selectedColour = OVColours::toggledOn;
    drawArrow = false;
}

// Menu rows take 60% of the standard height, and the menu is as wide as the combo it opens from.
// Without a target component the width is left as it was passed in.
void OVSettingsPanel::MappingComboLAF::getIdealPopupMenuItemSizeWithOptions (const juce::String&, bool, int standardMenuItemHeight, int& idealWidth, int& idealHeight, const juce::PopupMenu::Options& options)
{
    idealHeight = (int) ((float) standardMenuItemHeight * 0.6f);

    if (auto* target = options.getTargetComponent())
        idealWidth = target->getWidth();
}

OVSettingsPanel::OVSettingsPanel (OVManager& m, bool isStandalone, AudioOutput audioOutput)
    : manager (m)
    , midiManager (m.midiManager)
    , midiMapping (m.midiManager.getMapping())
    , standalone (isStandalone)
    , output (std::move (audioOutput))
{
    // An opaque component must cover its whole area itself, which paint does by filling the
    // background first.
    setOpaque (true);

    deviceComboLAF.boxColour = OVColours::well;
    deviceComboLAF.menuColour = OVColours::well;
    deviceComboLAF.textInset = 0;
    deviceComboLAF.arrowSpace = 0;
    deviceComboLAF.fontSize = 27;
    deviceComboLAF.itemHeight = 90;
    deviceComboLAF.drawArrow = false;

    octaveComboLAF.boxColour = OVColours::panel;
    octaveComboLAF.menuColour = OVColours::menu;
    octaveComboLAF.textInset = 0;
    octaveComboLAF.arrowSpace = 0;
    octaveComboLAF.fontSize = 35;
    octaveComboLAF.itemHeight = 90;
    octaveComboLAF.drawArrow = false;

    closeButton = OVDrawableButton::makeOverlayClose (OVColours::panel);
    addAndMakeVisible (*closeButton);

    deviceCombo = std::make_unique<juce::ComboBox>();
    deviceCombo->setJustificationType (juce::Justification::centred);
    deviceCombo->setLookAndFeel (&deviceComboLAF);

    // With a device manager the combo picks devices. Without one it merely shows a fixed text and
    // stays disabled, and no change handler is attached.
    if (output.devices != nullptr)
    {
        deviceCombo->setTextWhenNothingSelected ("NO OUTPUT DEVICE");
        deviceCombo->onChange = [this]
        { applyAudioDevice(); };
    }
    else
    {
        deviceCombo->setText ("Host Audio", juce::sendNotificationAsync);
        deviceCombo->setEnabled (false);
    }

    addAndMakeVisible (*deviceCombo);

    // The value 0 is a real choice here, shown as OMNI by the text function that
    // setUpChannelStepper installs.
    mappingChannelStepper = std::make_unique<OVStepper> (noHistory, juce::Range<int> (0, 16), true, false, true, false, 2, "0123456789");
    setUpChannelStepper (*mappingChannelStepper);
    mappingChannelStepper->backgroundColour = OVColours::panel;
    mappingChannelStepper->boxColour = OVColours::well;
    mappingChannelStepper->roundTopLeft = false;
    mappingChannelStepper->roundTopRight = false;
    mappingChannelStepper->onValueChange = [this] (int v)
    { midiManager.setMappingChannel ((unsigned char) v); };
    addAndMakeVisible (*mappingChannelStepper);

    // The list boxes keep plain pointers to their models, so the models are made first and the
    // destructor deletes the lists before them.
    performanceModel = std::make_unique<PerformanceListModel> (*this, midiManager);
    midiInputsModel = std::make_unique<MidiInputsListModel> (*this, midiManager);
    midiMappingsModel = std::make_unique<MidiMappingsListModel> (*this);

    performanceList = std::make_unique<juce::ListBox> ("performanceKeyboard", performanceModel.get());
    midiInputsList = std::make_unique<juce::ListBox> ("midiInputs", midiInputsModel.get());
    midiMappingsList = std::make_unique<juce::ListBox> ("midiMappings", midiMappingsModel.get());

    for (auto* list : { performanceList.get(), midiInputsList.get(), midiMappingsList.get() })
    {
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*list);
    }

    resetButton = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
    resetButton->setButtonText ("RESET");
    resetButton->textSize = 35.0f;
    resetButton->onClick = [this]
    { midiMapping.reset(); };
    addAndMakeVisible (*resetButton);

    libraryButton = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
    libraryButton->setButtonText ("CHANGE");
    libraryButton->textSize = 35.0f;
    libraryButton->onClick = [this]
    { chooseLibraryFolder(); };
    addAndMakeVisible (*libraryButton);

    // These callbacks are single slots on the MIDI manager and capture this panel. The destructor
    // must empty them, or a later change would call into a deleted panel.
    midiManager.onMidiInputsChanged = [this]
    { midiInputsList->updateContent(); };
    midiManager.onZonesChanged = [this]
    { performanceList->updateContent(); };
    midiManager.onMappingChannelChanged = [this]
    {
        mappingChannelStepper->value = midiManager.getMappingChannel();
        mappingChannelStepper->repaint();
    };

    // Registered last, when the mapping list that mappingChanged and mappingsReset use already
    // exists.
    midiMapping.addListener (this);
}

OVSettingsPanel::~OVSettingsPanel()
{
    // An editor that closes with the panel open hides nothing, yet the settings must last.
    if (isVisible())
        manager.saveDefaults();

    midiMapping.removeListener (this);
    midiManager.onMidiInputsChanged = nullptr;
    midiManager.onZonesChanged = nullptr;
    midiManager.onMappingChannelChanged = nullptr;

    // Detaches the look-and-feel so that the combo can't be left pointing at it while the members
    // are destroyed.
    deviceCombo->setLookAndFeel (nullptr);

    // The lists go before their models.
    performanceList.reset();
    // Deleting a list also deletes its row components. Their combos use look-and-feels owned by
    // this panel, so the rows have to go while those still exist.
    midiInputsList.reset();
    midiMappingsList.reset();
}

// Reads the current state of the managers back into the controls. updateContent makes the lists
// ask their models for the row count and row components again, which also reloads the values shown
// in the rows.
void OVSettingsPanel::refresh()
{
    updateAudioDeviceSection();

    mappingChannelStepper->value = midiManager.getMappingChannel();
    mappingChannelStepper->repaint();

    performanceList->updateContent();
    midiInputsList->updateContent();
    midiMappingsList->updateContent();
    repaint();
}

// Rebuilds the device menu from a fresh scan. An item's id is its position in deviceItems plus
// one, and section headings use up no id. With two devices in the first type, the first device of
// the second type gets id 3 and is found again at deviceItems[2]. The combo and deviceItems must
// be cleared and filled together to keep this match.
void OVSettingsPanel::updateAudioDeviceSection()
{
    auto* devices = output.devices;

    if (devices == nullptr)
        return;

    // No notification, because a change message would run applyAudioDevice and reopen the device
    // during a plain refresh.
    deviceCombo->clear (juce::dontSendNotification);
    deviceItems.clear();

    auto* current = devices->getCurrentAudioDevice();
    const auto currentType = devices->getCurrentAudioDeviceType();

    for (auto* type : devices->getAvailableDeviceTypes())
    {
        const auto typeName = type->getTypeName();

        if (typeName.isNotEmpty())
            deviceCombo->addSectionHeading (typeName);

        // JUCE requires a scan before a device type is asked for its names.
        type->scanForDevices();

        // Passing false asks for the output names rather than the input names.
        for (const auto& name : type->getDeviceNames (false))
        {
            deviceItems.push_back ({ typeName, name });
            const auto id = (int) deviceItems.size();
            deviceCombo->addItem (name, id);

            // Compares the type as well as the name, since two types can list the same hardware
            // under one name. With no open device nothing is selected, and the combo shows its "NO
            // OUTPUT DEVICE" text.
            if (current != nullptr && typeName == currentType && name == current->getName())
                deviceCombo->setSelectedId (id, juce::dontSendNotification);
        }
    }

    repaint();
}

void OVSettingsPanel::applyAudioDevice()
{
    auto* devices = output.devices;
    // With nothing selected the id is 0, which gives index -1 and is turned away by the range
    // check below.
    const auto index = deviceCombo->getSelectedId() - 1;

    if (devices == nullptr || ! juce::isPositiveAndBelow (index, (int) deviceItems.size()))
        return;

    const auto item = deviceItems[(size_t) index];
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = item.deviceName;
    // An empty input name opens no input device. The zeros for sample rate and buffer size leave
    // both to the device's own defaults.
    setup.inputDeviceName = {};
    setup.sampleRate = 0.0;
    setup.bufferSize = 0;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    // A device that fails to open leaves none open; the holder's message then says so.
    devices->setCurrentAudioDeviceType (item.typeName, true);
    devices->setAudioDeviceSetup (setup, true);
    // Rebuilds the menu from the device that is now open, so the selection shows the actual
    // outcome and not merely the request. Its repaint also brings the problem text up to date.
    updateAudioDeviceSection();
}

// The chooser works asynchronously and has to live until it reports back, so it is held as a
// member. The callback goes through a safe pointer because the panel may be closed in the
// meantime. A cancelled dialog returns an empty URL and changes nothing.
void OVSettingsPanel::chooseLibraryFolder()
{
    libraryChooser = std::make_unique<juce::FileChooser> ("Sample library folder", manager.sampleManager.getLibraryRoot());
    const juce::Component::SafePointer<OVSettingsPanel> panel (this);

    libraryChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                 [panel] (const juce::FileChooser& chooser)
                                 {
                                     if (panel == nullptr || chooser.getURLResult().isEmpty())
                                         return;

                                     panel->manager.sampleManager.setLibraryPath (ovk::File (chooser.getURLResult()));
                                     panel->repaint();
                                 });
}

// Makes one vertical scroll step equal to one row, so both values have to change together.
void OVSettingsPanel::setRowHeight (juce::ListBox& list, int height)
{
    list.setRowHeight (height);
    list.getViewport()->setSingleStepSizes (20, height);
}

// Places the library box below the inputs list: a gap of 7% of the height, then a box of 5%, cut
// short at the 4% bottom margin. It reads the list's bounds, so in resized it may be called once
// midiInputsList has been placed. Layout and painting both use it and so agree on the position.
juce::Rectangle<int> OVSettingsPanel::getLibraryArea() const
{
    const auto H = getHeight();
    const auto inputs = midiInputsList->getBounds();
    return { inputs.getX(), inputs.getBottom() + p (H, 7.0f), inputs.getWidth(), juce::jmin (p (H, 5.0f), juce::jmax (0, H - p (H, 4.0f) - inputs.getBottom() - p (H, 7.0f))) };
}

// Slices two columns from the top down in percentages of the panel. The min and max calls keep
// sizes from going negative in a tiny window. At H = 1000 the left column runs from 140 to 960:
// device row 140 to 190, zones 260 to 480, inputs 550 to 840, library 910 to 960. The 7% gaps hold
// the 4% title tabs that paintSection draws above each box, and under the device row also the 3%
// problem text.
void OVSettingsPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto bottomMargin = p (H, 4.0f);
    const auto t = juce::jmin (H - bottomMargin, p (H, 10.0f));
    const auto side = juce::jmin (W, p (H, 10.0f));
    closeButton->setBounds (W - side, 0, side, juce::jmax (0, t));

    const auto x0 = p (W, 2.0f);
    const auto iw = juce::jmax (0, W - 2 * x0);
    const auto half = juce::jmin (iw, p (iw, 50.0f));
    const auto areaBottom = H - bottomMargin;

    // At W = 1000, x0 is 20 and half is 480. The left column then spans 40 to 480 and the right
    // one 520 to 960, with equal margins outside.
    juce::Rectangle<int> left (2 * x0, t + p (H, 4.0f), juce::jmax (0, half - 2 * x0), juce::jmax (0, areaBottom - t - p (H, 4.0f)));
    juce::Rectangle<int> right (x0 + half + x0, t, juce::jmax (0, iw - half - 2 * x0), juce::jmax (0, areaBottom - t));

    // Left column: device and channel, the zones, the inputs, the library folder.
    const auto colW = left.getWidth();
    auto firstRow = left.removeFromTop (juce::jmin (left.getHeight(), p (H, 5.0f)));
    deviceCombo->setBounds (firstRow.removeFromLeft (juce::jmin (colW, p (colW, 48.0f))));
    mappingChannelStepper->setBounds (firstRow.removeFromRight (juce::jmin (firstRow.getWidth(), p (colW, 48.0f))));
    // Follows the stepper's width, so it must come after setBounds.
    mappingChannelStepper->dragRange = (float) mappingChannelStepper->getWidth();

    // Added up in two rounded parts, as getLibraryArea does, so the reserved strip fits exactly.
    // At H = 1097 that is 76 + 54 = 130, while 12% in one call would give 131.
    const auto libraryRow = p (H, 7.0f) + p (H, 5.0f);
    left.removeFromBottom (juce::jmin (left.getHeight(), libraryRow));

    left.removeFromTop (juce::jmin (left.getHeight(), p (H, 7.0f)));
    // Halves the remaining height and takes the 7% gap out of the upper half. At H = 1000 that is
    // 580 / 2 - 70 = 220, with rows of 55, so four rows fill the list.
    const auto performanceHeight = juce::jmax (0, left.getHeight() / 2 - p (H, 7.0f));
    performanceList->setBounds (left.withHeight (performanceHeight));
    setRowHeight (*performanceList, juce::jmax (1, p (performanceHeight, 25.0f)));

    left.removeFromTop (juce::jmin (left.getHeight(), performanceHeight + p (H, 7.0f)));
    midiInputsList->setBounds (left);
    setRowHeight (*midiInputsList, juce::jmax (1, p (left.getHeight(), 6.0f)));

    const auto library = getLibraryArea();
    libraryButton->setBounds (library.withLeft (library.getRight() - juce::jmin (library.getWidth(), p (library.getWidth(), 21.0f))));

    // Right column: the mappings under their reset button.
    const auto rightW = right.getWidth();
    // This strip is as tall as a title tab, so RESET lies on the right end of the "MIDI MAPPING"
    // tab that paintSection draws above the list.
    auto resetRow = right.removeFromTop (juce::jmin (right.getHeight(), p (H, 4.0f)));
    resetButton->setBounds (resetRow.removeFromRight (juce::jmin (rightW, p (rightW, 21.0f))));
    midiMappingsList->setBounds (right);
    setRowHeight (*midiMappingsList, juce::jmax (1, p (right.getHeight(), 5.0f)));
}

void OVSettingsPanel::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();

    g.fillAll (OVColours::panel);
    g.setFont (OVFonts::getExtraBold ((float) H * 1.3f / 100.0f, 0.1f));
    g.setColour (OVColours::activeText);
    g.drawText ("SETTINGS", 0, 0, W, juce::jmin (H, p (H, 10.0f)), juce::Justification::centred, true);

    paintSection (g, deviceCombo->getBounds(), "AUDIO DEVICE");
    paintSection (g, mappingChannelStepper->getBounds(), "MIDI MAP CHANNEL");
    paintSection (g, performanceList->getBounds(), "PERFORMANCE KEYBOARD");
    paintSection (g, midiInputsList->getBounds(), "MIDI INPUTS");
    paintSection (g, midiMappingsList->getBounds(), "MIDI MAPPING");

    const auto library = getLibraryArea();
    paintSection (g, library, "SAMPLE LIBRARY");

    // The library root can change after the panel opened (a move ends later), so it is read
    // each time the panel paints, as the popups over it close.
    auto pathArea = library.withTrimmedRight (libraryButton->getWidth()).reduced (p (W, 1.0f), 0);
    g.setColour (OVColours::idleText);
    g.drawFittedText (manager.sampleManager.getLibraryRoot().getFullPathName(), pathArea, juce::Justification::centredLeft, 1);

    // The callback is unset when there is no standalone holder, and calling an empty function
    // would throw.
    if (output.problem)
    {
        const auto problem = output.problem();

        if (problem.isNotEmpty())
        {
            const auto row = deviceCombo->getBounds();
            g.setColour (OVColours::accent);
            // Uses the 3% strip between the device row and the tab of the next section. At H =
            // 1000 that is 190 to 220, where the tab begins.
            g.drawFittedText (problem, row.getX(), row.getBottom(), performanceList->getRight() - row.getX(), p (H, 3.0f), juce::Justification::centredLeft, 1);
        }
    }
}

// Draws the backdrop for a child component: a rounded well behind it and a title tab of 4% of the
// panel height above its bounds. The caller's layout must leave that space free.
void OVSettingsPanel::paintSection (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title) const
{
    const auto H = (float) getHeight();
    const auto b = bounds.toFloat();
    const auto corner = H * 0.5f / 100.0f;

    g.setColour (OVColours::well);
    // Reaches 1% up under the tab, so the rounded top corners of the well are hidden behind it.
    g.fillRoundedRectangle (b.getX(), b.getY() - H / 100.0f, b.getWidth(), b.getHeight() + H / 100.0f, corner);

    const auto tabHeight = H * 4.0f / 100.0f;
    const juce::Rectangle<float> tab (b.getX(), b.getY() - tabHeight, b.getWidth(), tabHeight);
    juce::Path tabPath;
    // Rounds just the two top corners, and limits the radius to half the tab's size for very small
    // panels.
    tabPath.addRoundedRectangle (tab.getX(), tab.getY(), tab.getWidth(), tab.getHeight(), juce::jmin (tab.getWidth() / 2.0f, corner), juce::jmin (tabHeight / 2.0f, corner), true, true, false, false);
    g.setColour (OVColours::raised);
    g.fillPath (tabPath);

    g.setColour (OVColours::activeText);
    g.drawText (title, tab, juce::Justification::centred, true);
}

// Runs on showing and on hiding, and saves on hiding. The destructor covers a panel that is
// deleted while visible.
void OVSettingsPanel::visibilityChanged()
{
    if (! isVisible())
        manager.saveDefaults();
}

void OVSettingsPanel::mappingChanged (unsigned short index, const OVMidiMapping::Mapping&)
{
    // The list has components just for the rows in or near view and returns null for others, which
    // the cast passes on. Those rows pick up their values in refreshComponentForRow when they
    // scroll in.
    if (auto* item = dynamic_cast<MidiMappingsListItem*> (midiMappingsList->getComponentForRowNumber (index)))
        item->update();
}

void OVSettingsPanel::mappingsReset()
{
    midiMappingsList->updateContent();

    for (int row = 0; row < OVMidiMapping::numControllers; ++row)
        if (auto* item = dynamic_cast<MidiMappingsListItem*> (midiMappingsList->getComponentForRowNumber (row)))
            item->update();

    midiMappingsList->repaint();
}

// Rows are reused for other parameters while scrolling, so the index is read from the row's
// component ID at the time of the change: "mm17" gives 17. The box's own ID tells whether its
// number is a controller or a note.
void OVSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    const auto id = box->getComponentID();
    auto* row = box->getParentComponent();

    if (! id.startsWith ("mm") || row == nullptr)
        return;

    const auto index = (unsigned short) row->getComponentID().getTrailingIntValue();

    if (id.endsWith ("CC"))
        midiMapping.setControllerCC (index, numberOf (*box));
    else if (id.endsWith ("Key"))
        midiMapping.setControllerNote (index, numberOf (*box));
}

void OVSettingsPanel::buttonClicked (juce::Button* button)
{
    auto* row = button->getParentComponent();

    // The button has already flipped by the time this runs, so its state is the new mode: on for
    // CC, off for key.
    if (button->getComponentID() == "mmToggle" && row != nullptr)
        midiMapping.setControllerMode ((unsigned short) row->getComponentID().getTrailingIntValue(), button->getToggleState());
}

//==============================================================================
OVSettingsPanel::PerformanceListModel::PerformanceListModel (OVSettingsPanel& owner, OVMidiManager& midi)
    : panel (owner)
    , midiManager (midi)
{
}

// Keeps the zones on different octaves by swapping: a zone that already has the wanted octave
// receives the old one of the changed zone. With {2, 3, 4, 5}, giving 4 to zone 0 yields {4, 3, 2,
// 5}. Works on a copy, so the caller's array stays as it was.
std::array<unsigned char, OVMidiManager::numZones> OVSettingsPanel::PerformanceListModel::withOctave (std::array<unsigned char, OVMidiManager::numZones> octaves, int zone, unsigned char octave)
{
    const auto old = octaves[(size_t) zone];

    for (auto& o : octaves)
        if (o == octave)
            o = old;

    octaves[(size_t) zone] = octave;
    return octaves;
}

// The list hands over ownership of the existing component and takes ownership of the returned one.
// Whatever isn't returned must therefore be deleted here, including for rows out of range.
juce::Component* OVSettingsPanel::PerformanceListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (! juce::isPositiveAndBelow (row, OVMidiManager::numZones))
    {
        delete existing;
        return nullptr;
    }

    auto* item = dynamic_cast<PerformanceListItem*> (existing);

    // The handlers below capture the zone number when the item is made, so an item made for
    // another row can't be reused and is replaced.
    if (item == nullptr || item->row != row)
    {
        delete existing;
        item = new PerformanceListItem ((unsigned char) row, panel.noHistory, panel.octaveComboLAF);
        auto& midi = midiManager;

        item->channelStepper.onValueChange = [&midi, zone = item->row] (int channel)
        { midi.setZoneChannel (zone, (unsigned char) channel); };

        // Reads all zones afresh and sets them in one call, since a choice may also change a
        // second zone. The captured combo pointer is valid because the combo owns this handler.
        item->octaveCombo.onChange = [&midi, combo = &item->octaveCombo, zone = item->row]
        {
            const auto chosen = combo->getSelectedItemIndex();

            if (chosen < 0)
                return;

            std::array<unsigned char, OVMidiManager::numZones> octaves {};

            for (int z = 0; z < OVMidiManager::numZones; ++z)
                octaves[(size_t) z] = midi.getZoneOctave (z);

            midi.setZoneOctaves (withOctave (octaves, zone, (unsigned char) chosen));
        };
    }

    item->channelStepper.value = midiManager.getZoneChannel (row);
    item->channelStepper.repaint();
    // The item index is the octave value itself. Without dontSendNotification, loading it would
    // run onChange and write the octaves back.
    item->octaveCombo.setSelectedItemIndex (midiManager.getZoneOctave (row), juce::dontSendNotification);
    return item;
}

OVSettingsPanel::PerformanceListItem::PerformanceListItem (unsigned char zone, OVActionSteps& actions, juce::LookAndFeel& octaveLook)
    : row (zone)
    , channelStepper (actions, { 0, 16 }, true, false, true, false, 2, "0123456789")
{
    setUpChannelStepper (channelStepper);
    channelStepper.backgroundColour = OVColours::deep;
    channelStepper.boxColour = OVColours::panel;
    addAndMakeVisible (channelStepper);

    octaveCombo.setLookAndFeel (&octaveLook);
    octaveCombo.setColour (juce::ComboBox::textColourId, OVColours::accent);
    octaveCombo.setJustificationType (juce::Justification::centred);

    // Index i is the stored octave and its label starts at C-2, so index 3 reads "C1" and index 9
    // "C7". New items must keep this order.
    for (int i = 0; i < 10; ++i)
        octaveCombo.addItem ("C" + juce::String (i - 2), i + 1);

    addAndMakeVisible (octaveCombo);
}

// The left 40% is for the icon and name, and the rest is split between the two controls. At w =
// 400 the label takes 160, the stepper spans 180 to 260 and the octave combo 300 to 380. Both
// start 35% down, leaving room for the titles that paint draws above them.
void OVSettingsPanel::PerformanceListItem::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto labelWidth = p (w, 40.0f);
    const auto halfWidth = (w - labelWidth) / 2;
    const auto inset = p (w, 5.0f);
    const auto y = p (h, 35.0f);
    const auto height = juce::jmax (0, h - y - p (h, 10.0f));

    channelStepper.setBounds (labelWidth + inset, y, juce::jmax (0, halfWidth - 2 * inset), height);
    octaveCombo.setBounds (labelWidth + halfWidth + inset, y, juce::jmax (0, halfWidth - 2 * inset), height);
}

void OVSettingsPanel::PerformanceListItem::paint (juce::Graphics& g)
{
    struct Zone
    {
        const char* icon;
        float inset;
        const char* name;
    };

    // Indexed directly by zone number, so it needs an entry for each zone, in zone order. The
    // inset is a percentage of the row height.
    static const Zone zones[] = {
        { "performance_cue", 41.0f, "STEMS" },
        { "performance_solo", 35.0f, "SEQUENCER" },
        { "performance_snapshot", 38.0f, "REMIXES 1" },
        { "performance_snapshot", 38.0f, "REMIXES 2" },
    };

    const auto& zone = zones[row];
    const auto w = getWidth();
    const auto h = getHeight();
    // The icon's square is 120% of the row height, centred so that it overhangs, and then shrunk
    // by the inset. With h = 100 and inset 41, the side of 120 leaves an icon of 120 - 82 = 38.
    const auto side = juce::jmin (w, p (h, 120.0f));
    const auto inset = (float) h * zone.inset / 100.0f;

    if (auto* icon = getIcon (zone.icon))
        icon->drawWithin (g, juce::Rectangle<float> (0.0f, (float) (h - side) / 2.0f, (float) side, (float) side).reduced (inset), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (OVColours::activeText);
    g.setFont (OVFonts::getExtraBold ((float) h * 18.0f / 100.0f, 0.1f));
    g.drawText (zone.name, side, 0, juce::jmax (0, p (w, 40.0f) - side), h, juce::Justification::centredLeft, true);

    g.setFont (OVFonts::getRegular ((float) h * 15.0f / 100.0f, 0.1f));
    const auto titleHeight = p (h, 40.0f);
    // Both titles take their position from the controls, so they follow any change in resized.
    g.drawText ("MIDI CHANNEL", channelStepper.getX(), 0, channelStepper.getWidth(), titleHeight, juce::Justification::centred, true);
    g.drawText ("ROOT NOTE", octaveCombo.getX(), 0, octaveCombo.getWidth(), titleHeight, juce::Justification::centred, true);
}

//==============================================================================
OVSettingsPanel::MidiInputsListModel::MidiInputsListModel (OVSettingsPanel& owner, OVMidiManager& midi)
    : panel (owner)
    , midiManager (midi)
{
}

// The host row, when present, comes first and moves the devices down by one. Painting and clicking
// undo this shift in the same way.
int OVSettingsPanel::MidiInputsListModel::getNumRows()
{
    return midiManager.getInputs().size() + (hasHostRow() ? 1 : 0);
}

void OVSettingsPanel::MidiInputsListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // -1 stands for the host row. With that row present, row 3 is inputs[2].
    const auto device = row - (hasHostRow() ? 1 : 0);
    const auto& inputs = midiManager.getInputs();

    if (device >= inputs.size())
        return;

    const auto isHost = device < 0;
    const auto on = isHost ? midiManager.getHostInput() : midiManager.isMidiInputEnabled (inputs[device].identifier);
    const auto d = (int) ((float) height * 0.08f);
    // Leaves a gap at the sides and the top but none at the bottom, where the next row's top gap
    // separates the two. At a height of 60 the gap is 4.
    const juce::Rectangle<int> area (d, d, juce::jmax (0, width - 2 * d), juce::jmax (0, height - d));

    if (on)
    {
        g.setColour (OVColours::toggledOn);
        g.fillRoundedRectangle (area.toFloat(), (float) area.getHeight() * 10.0f / 100.0f);
    }

    g.setColour (on ? OVColours::accent : OVColours::activeText);
    g.setFont (OVFonts::getExtraBold ((float) height * 0.27f, 0.1f));
    g.drawFittedText (isHost ? juce::String ("Host MIDI") : inputs[device].name, area, juce::Justification::centred, 1);
}

// Flips the state of the clicked row. Devices are addressed by identifier and not by row, and a
// row beyond the device list changes nothing.
void OVSettingsPanel::MidiInputsListModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    const auto device = row - (hasHostRow() ? 1 : 0);
    const auto& inputs = midiManager.getInputs();

    if (device < 0)
        midiManager.setHostInput (! midiManager.getHostInput());
    else if (device < inputs.size())
        midiManager.setMidiInputEnabled (inputs[device].identifier, ! midiManager.isMidiInputEnabled (inputs[device].identifier));

    panel.midiInputsList->repaintRow (row);
}

//==============================================================================
OVSettingsPanel::MidiMappingsListModel::MidiMappingsListModel (OVSettingsPanel& owner)
    : panel (owner)
{
}

// Unlike the performance rows, an item here serves whichever row it is given, because its number
// is carried by the component ID and not captured in handlers. Unused components are deleted, as
// the list has passed on their ownership.
juce::Component* OVSettingsPanel::MidiMappingsListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (! juce::isPositiveAndBelow (row, OVMidiMapping::numControllers))
    {
        delete existing;
        return nullptr;
    }

    auto* item = dynamic_cast<MidiMappingsListItem*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new MidiMappingsListItem (panel.midiMapping, panel.mappingComboLAF);
        // Registered once, when the item is made; reuse leaves these in place.
        item->modeToggle.addListener (&panel);
        item->ccCombo.addListener (&panel);
        item->keyCombo.addListener (&panel);
    }

    // Must come before update, which asks the item for its row. The panel's change handlers read
    // the same ID to find the mapping to edit.
    item->setComponentID ("mm" + juce::String (row));
    item->update();
    return item;
}

OVSettingsPanel::MidiMappingsListItem::MidiMappingsListItem (OVMidiMapping& mappingToShow, juce::LookAndFeel& comboLook)
    : mapping (mappingToShow)
    , modeToggle (juce::Colours::transparentBlack)
{
    // Clicks on the row's empty parts pass through to what lies behind, while the toggle and
    // combos still receive theirs.
    setInterceptsMouseClicks (false, true);

    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.setColour (juce::Label::textColourId, OVColours::activeText);
    addAndMakeVisible (nameLabel);

    modeToggle.drawBackground = true;
    modeToggle.drawOutline = true;
    modeToggle.normalColour = juce::Colours::transparentBlack;
    modeToggle.onColour = OVColours::outline;
    modeToggle.disabledColour = OVColours::well;
    modeToggle.insetX = 0.0f;
    modeToggle.insetY = 15.0f;
    modeToggle.textColour = OVColours::activeText;
    modeToggle.textOnColour = OVColours::activeText;
    modeToggle.setClickingTogglesState (true);
    modeToggle.setButtonText ("KEY");
    modeToggle.toggledText = "CC";
    modeToggle.setComponentID ("mmToggle");
    addAndMakeVisible (modeToggle);

    ccCombo.setComponentID ("mmCC");
    addNumberItems (ccCombo, [] (int n)
                    { return "CC" + juce::String (n); });
    keyCombo.setComponentID ("mmKey");
    addNumberItems (keyCombo, noteName);

    for (auto* combo : { &ccCombo, &keyCombo })
    {
        combo->setLookAndFeel (&comboLook);
        combo->setJustificationType (juce::Justification::centred);
        combo->setSelectedId (noNumberId, juce::dontSendNotification);
        // Both combos start hidden, since they share one place; update shows the one that fits the
        // mode.
        addChildComponent (*combo);
    }
}

// Loads the row's mapping into the controls, all without notifications, because the panel listens
// to them and would write the values back. An item whose row number is out of range is left
// untouched.
void OVSettingsPanel::MidiMappingsListItem::update()
{
    const auto row = getRow();

    if (! juce::isPositiveAndBelow (row, OVMidiMapping::numControllers))
        return;

    const auto m = mapping.getMapping (row);
    const auto& parameter = OVConstants::midiParameters[(size_t) row];

    nameLabel.setText (parameter.name, juce::dontSendNotification);
    modeToggle.setToggleState (m.useCC, juce::dontSendNotification);

    // Continuous parameters follow controllers only.
    modeToggle.setEnabled (parameter.kind != OVMidiParameterKind::continuous);

    // Both numbers are loaded whatever the mode, so the combo that appears after a mode change has
    // its value.
    ccCombo.setSelectedItemIndex (indexOf (m.cc), juce::dontSendNotification);
    keyCombo.setSelectedItemIndex (indexOf (m.note), juce::dontSendNotification);
    ccCombo.setVisible (m.useCC);
    keyCombo.setVisible (! m.useCC);
}

// Cuts from the right: combos, gap, toggle, and the name gets the rest. At w = 1000 the combos
// span 820 to 970, the toggle 640 to 790 and the name 60 to 560.
void OVSettingsPanel::MidiMappingsListItem::resized()
{
    const auto w = getWidth();
    auto area = getLocalBounds().reduced (p (w, 3.0f), 0);

    const auto combos = area.removeFromRight (juce::jmin (area.getWidth(), p (w, 15.0f)));
    ccCombo.setBounds (combos);
    keyCombo.setBounds (combos);
    area.removeFromRight (juce::jmin (area.getWidth(), p (w, 3.0f)));
    modeToggle.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), p (w, 15.0f))));

    const auto label = area.reduced (p (w, 3.0f), 0).withTrimmedRight (p (w, 5.0f));
    // Trimming can push the width of a very narrow row below zero, so it is held at zero.
    nameLabel.setBounds (label.withWidth (juce::jmax (0, label.getWidth())));
    nameLabel.setFont (OVFonts::getExtraBold ((float) label.getHeight() * 35.0f / 100.0f, 0.1f));
}
