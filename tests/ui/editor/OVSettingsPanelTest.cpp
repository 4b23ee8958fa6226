/*
 * Opens the settings panel over a live processor, works it with clicks and combo choices, and
 * checks what arrives in the MIDI manager, the audio device manager and the defaults file. The
 * fixture builds the processor first, then open() makes the panel on the processor's manager and a
 * test::DesktopInput on the panel; they are released in the opposite order. Test bodies run off
 * the message thread, so work on components and settings is mostly handed over with
 * test::runOnMessageThread, and results are copied out or checked inside it. Fake audio devices
 * stand in for hardware, so device lists have known lengths. The last two tests build a whole
 * editor and find the panel among its children.
 */
#include "OVSettingsPanel.h"
#include "OVDefaultsFile.h"
#include "OVEditor.h"
#include "OVHeaderPanel.h"
#include "OVProcessor.h"
#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/EditorRender.h"
#include "support/MessageThread.h"
#include "support/MidiParameters.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
juce::Point<float> centre (const juce::Component& c)
{
    // Works in the component's own coordinates, which is what a click on that component takes. The
    // halves are whole numbers: a 25 by 11 component gives (12, 5).
    return c.getLocalBounds().getCentre().toFloat();
}

/** An output that opens at once and runs no thread; it notes whether the audio callback lock
    was free while it opened, as a device whose thread waits for that lock needs it to be. */
class FakeDevice : public juce::AudioIODevice
{
public:
    // Both references are kept, not copied: the flag lives in the test and must outlast any open()
    // on this device.
    FakeDevice (const juce::String& name, const juce::String& type, juce::AudioDeviceManager& devices, bool& lockWasFree)
        : juce::AudioIODevice (name, type)
        , manager (devices)
        , openedWithLockFree (lockWasFree)
    {
    }

    // Two outputs and no inputs; the masks returned further down, 3 (bits 0 and 1) and 0, have to
    // agree with these lists.
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    // One rate and one buffer size leave nothing to negotiate, so the current values below can be
    // constants.
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        // Another thread stands for the audio thread: it must get the lock now.
        bool free = false;
        // The thread is essential: JUCE's CriticalSection is re-entrant, so if the opening thread
        // held the lock, trying it from that same thread would succeed and hide the very case
        // being tested.
        std::thread audio ([&]
                           {
            auto& lock = manager.getAudioCallbackLock();
            // A blocking enter() would hang here when the opener holds the lock, because the
            // opener is waiting in join().
            free = lock.tryEnter();

            if (free)
                lock.exit(); });
        // Joining first makes the result ready to read and keeps the captured locals alive for as
        // long as the thread uses them.
        audio.join();
        openedWithLockFree = free;
        opened = true;
        // In JUCE an empty string from open() means success; other text would be taken as the
        // error.
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is dropped, so no audio blocks are ever requested; just the playing state is
    // tracked.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::AudioDeviceManager& manager;
    bool& openedWithLockFree;
    bool opened = false, playing = false;
};

// A device type with a fixed list of outputs. It passes the manager and the flag on to each device
// it creates, so a test can read the flag after a switch.
class FakeType : public juce::AudioIODeviceType
{
public:
    FakeType (const juce::String& name, int count, juce::AudioDeviceManager& devices, bool& lockWasFree)
        : juce::AudioIODeviceType (name)
        , manager (devices)
        , openedWithLockFree (lockWasFree)
    {
        // Names are numbered from 1 and carry the type's name, which keeps them distinct across
        // types: "Fake 1" with a count of 2 gives "Fake 1 output 1" and "Fake 1 output 2". A count
        // of 0 leaves the list empty.
        for (int i = 0; i < count; ++i)
            names.add (name + " output " + juce::String (i + 1));
    }

    // Nothing to scan, since the constructor has already filled the list.
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputs) const override { return wantInputs ? juce::StringArray() : names; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // Devices are matched by name; a null device or an unknown name gives -1.
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? names.indexOf (d->getName()) : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        // The caller owns the new device. An unknown output name, such as an empty one, gives null
        // instead of a device.
        return names.contains (output) ? new FakeDevice (output, getTypeName(), manager, openedWithLockFree) : nullptr;
    }

private:
    juce::StringArray names;
    juce::AudioDeviceManager& manager;
    bool& openedWithLockFree;
};

class SettingsPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Deleted before the processor is built, so each test starts without settings stored by an
        // earlier one.
        OVDefaultsFile::getDefaultLocation().deleteFile();
        processor = std::make_unique<test::MessageThreadOwned<OVProcessor>>();
    }

    void TearDown() override
    {
        // The order matters: the input was made on the panel, and the panel works on the
        // processor's manager, so each goes before what it refers to. The panel is a component and
        // is therefore destroyed on the message thread.
        input.reset();
        test::runOnMessageThread ([this]
                                  { panel.reset(); });
        processor.reset();
    }

    /** A plug-in's panel, or a standalone one on devices, open on the desktop. */
    void open (bool standalone, juce::AudioDeviceManager* devices = nullptr)
    {
        test::runOnMessageThread ([&]
                                  {
            // Stays as default-made unless a device manager is given, which is how a panel without
            // devices is opened.
            OVSettingsPanel::AudioOutput output;

            if (devices != nullptr)
                output = { devices, []
                           { return juce::String ("No audio output device could be opened."); } };

            panel = std::make_unique<OVSettingsPanel> (manager(), standalone, output);
            panel->setSize (1066, 758);
            panel->setVisible (true);
            panel->refresh(); });
        input = std::make_unique<test::DesktopInput> (*panel);
    }

    // Two steps of unwrapping: the unique_ptr gives the message-thread wrapper, and its arrow
    // reaches the processor.
    OVManager& manager() { return (*processor)->getManager(); }
    OVMidiManager& midi() { return manager().midiManager; }

    // A JUCE ListBox has components just for the rows on screen, so the row is scrolled into view
    // before it is asked for. Scrolling can hand a component to another row, so fetch the row
    // again after visiting a distant one instead of keeping the old reference.
    OVSettingsPanel::MidiMappingsListItem& mappingRow (int row)
    {
        OVSettingsPanel::MidiMappingsListItem* item = nullptr;
        test::runOnMessageThread ([&]
                                  {
            panel->midiMappingsList->scrollToEnsureRowIsOnscreen (row);
            item = dynamic_cast<OVSettingsPanel::MidiMappingsListItem*> (panel->midiMappingsList->getComponentForRowNumber (row)); });
        EXPECT_NE (item, nullptr) << row;
        return *item;
    }

    // Does not scroll, unlike mappingRow(), so the zone row has to be on screen already.
    OVSettingsPanel::PerformanceListItem& zoneRow (int row)
    {
        OVSettingsPanel::PerformanceListItem* item = nullptr;
        test::runOnMessageThread ([&]
                                  { item = dynamic_cast<OVSettingsPanel::PerformanceListItem*> (panel->performanceList->getComponentForRowNumber (row)); });
        EXPECT_NE (item, nullptr) << row;
        return *item;
    }

    std::unique_ptr<test::MessageThreadOwned<OVProcessor>> processor;
    std::unique_ptr<OVSettingsPanel> panel;
    std::unique_ptr<test::DesktopInput> input;
};

// Takes an item's index, counted from 0, not its id. The synchronous notification runs the combo's
// listeners before the call returns, and draining the queue then lets messages they posted be
// handled before the caller checks anything.
void choose (juce::ComboBox& combo, int index)
{
    test::runOnMessageThread ([&]
                              { combo.setSelectedItemIndex (index, juce::sendNotificationSync); });
    test::drainMessageQueue();
}
} // namespace

TEST_F (SettingsPanelTest, ChannelsZonesAndInputsReachTheMidiManager)
{
    open (false);

    // Clicks 4 pixels inside the right edge at half height, where the stepper's increase arrow is
    // hit.
    const auto rightArrow = [this] (OVStepper& s)
    { input->click (s, { (float) s.getWidth() - 4.0f, (float) s.getHeight() / 2.0f }); };

    // Two clicks bring the channel to 2, so it must start at 0, the value the stepper shows as
    // "OMNI".
    rightArrow (*panel->mappingChannelStepper);
    rightArrow (*panel->mappingChannelStepper);
    EXPECT_EQ (midi().getMappingChannel(), 2);

    rightArrow (zoneRow (1).channelStepper);
    EXPECT_EQ (midi().getZoneChannel (1), 1);
    EXPECT_EQ (zoneRow (1).channelStepper.getTextForValue (0), "OMNI");

    // Zone 0 takes C3 (octave 5) from zone 2, which takes zone 0's old octave.
    choose (zoneRow (0).octaveCombo, 5);
    EXPECT_EQ (midi().getZoneOctave (0), 5);
    EXPECT_EQ (midi().getZoneOctave (2), 3);
    EXPECT_EQ (zoneRow (2).octaveCombo.getText(), "C1") << "the swapped zone's row shows its new octave";

    // Compares the six pairs of the four zones: after the swap no two may share an octave.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE (midi().getZoneOctave (a), midi().getZoneOctave (b));

    // The plug-in's first input row is the host's MIDI.
    ASSERT_GE (panel->midiInputsList->getModel()->getNumRows(), 1);
    // The position is asked for relative to the list box, matching the component that the click is
    // aimed at.
    juce::Point<float> hostRow;
    test::runOnMessageThread ([&]
                              { hostRow = panel->midiInputsList->getRowPosition (0, true).getCentre().toFloat(); });
    input->click (*panel->midiInputsList, hostRow);
    EXPECT_FALSE (midi().getHostInput());
    input->click (*panel->midiInputsList, hostRow);
    EXPECT_TRUE (midi().getHostInput());

    // A change from elsewhere shows on the stepper.
    test::runOnMessageThread ([this]
                              { midi().setMappingChannel (9); });
    // No refresh() is called in between, so the panel has to follow the manager by itself.
    EXPECT_EQ (panel->mappingChannelStepper->value, 9);
}

TEST_F (SettingsPanelTest, MappingRowsSetNumbersByHand)
{
    open (false);

    // The same number serves as the row in the list and as the index into the mapping, which is
    // why it goes to both mappingRow() and mapped().
    const auto trigger = test::controllerOf (0);
    const auto continuous = test::controllerOf (500);
    // Copies the mapping out on the message thread, so the expectations compare a snapshot.
    const auto mapped = [this] (unsigned short index)
    {
        OVMidiMapping::Mapping m;
        test::runOnMessageThread ([&]
                                  { m = midi().getMapping().getMapping (index); });
        return m;
    };

    auto& row = mappingRow (trigger);
    // Item 0 is "-", so a number sits one item further down: item 6 is controller 5, and below,
    // item 61 is note 60. The value 255 means that no number is set.
    choose (row.ccCombo, 6);
    EXPECT_EQ (mapped (trigger).cc, 5);
    choose (row.ccCombo, 0);
    EXPECT_EQ (mapped (trigger).cc, 255) << "\"-\" clears the controller";

    // Leaving controller mode swaps the two combos: the key list takes the place of the controller
    // list.
    input->click (row.modeToggle, centre (row.modeToggle));
    EXPECT_FALSE (mapped (trigger).useCC);
    EXPECT_TRUE (row.keyCombo.isVisible());
    EXPECT_FALSE (row.ccCombo.isVisible());
    choose (row.keyCombo, 61);
    EXPECT_EQ (mapped (trigger).note, 60);
    EXPECT_EQ (row.keyCombo.getText(), "C3");

    auto& slider = mappingRow (continuous);
    EXPECT_FALSE (slider.modeToggle.isEnabled()) << "continuous parameters follow controllers only";

    // A number taken by another row leaves the first; both rows show it at once.
    choose (slider.ccCombo, 6);
    test::runOnMessageThread ([&]
                              { midi().getMapping().setControllerCC (trigger, 5); });
    EXPECT_EQ (mapped (continuous).cc, 255);
    EXPECT_EQ (mappingRow (continuous).ccCombo.getSelectedItemIndex(), 0);

    // Reset restores controller mode with both numbers at 255. The row is fetched again afterwards
    // because the list was scrolled to the continuous parameter in the meantime.
    input->click (*panel->resetButton, centre (*panel->resetButton));
    EXPECT_EQ (mapped (trigger), (OVMidiMapping::Mapping { 0, true, 255, 255 }));
    EXPECT_TRUE (mappingRow (trigger).ccCombo.isVisible());
}

TEST_F (SettingsPanelTest, HidingWritesTheDefaultsFile)
{
    open (false);
    const auto file = OVDefaultsFile::getDefaultLocation();

    // Even unchanged settings are written.
    test::runOnMessageThread ([this]
                              { panel->setVisible (false); });
    ASSERT_TRUE (file.existsAsFile());
    // Removed so that the file read below can only come from the second hiding.
    file.deleteFile();

    test::runOnMessageThread ([this]
                              {
        panel->setVisible (true);
        midi().setMappingChannel (12);
        midi().getMapping().setControllerCC (test::controllerOf (1100), 7);
        panel->setVisible (false); });

    const auto stored = OVDefaultsFile (file).readMidiSettings();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getIntAttribute ("mc"), 12);

    // A second processor shares no state with the first, so controller 7 can reach it only through
    // the stored XML. It is built and destroyed inside the call, on the message thread.
    test::runOnMessageThread ([&]
                              {
        OVProcessor other;
        other.getManager().midiManager.loadSettingsFromXml (stored.get());
        EXPECT_EQ (other.getManager().midiManager.getMapping().getMapping (test::controllerOf (1100)).cc, 7); });
}

TEST_F (SettingsPanelTest, DeviceListsNumberEveryDeviceAndSwitchWithoutTheCallbackLock)
{
    struct Row
    {
        std::vector<int> devicesPerType;
        int choose; // an item id, 0 for none
    };

    // The rows cover no device, a single one, a long list and two types together. In the last, id
    // 50 is entry 49 of 62.
    const Row rows[] = {
        { { 0 }, 0 },
        { { 1 }, 1 },
        { { 60 }, 60 },
        { { 2, 60 }, 50 },
    };

    for (const auto& row : rows)
    {
        // A new manager for each row keeps the types of earlier rows out of the count. The panel
        // is given its address, so the panel is destroyed at the end of the loop body, before the
        // manager.
        juce::AudioDeviceManager devices;
        bool lockWasFree = false;
        int total = 0;

        test::runOnMessageThread ([&]
                                  {
            // Added before the panel opens: JUCE's manager creates the platform's own types only
            // while it has none, so real devices cannot change the totals.
            for (size_t t = 0; t < row.devicesPerType.size(); ++t)
            {
                devices.addAudioDeviceType (std::make_unique<FakeType> ("Fake " + juce::String ((int) t), row.devicesPerType[t], devices, lockWasFree));
                total += row.devicesPerType[t];
            } });

        open (true, &devices);

        test::runOnMessageThread ([&]
                                  {
            auto& combo = *panel->deviceCombo;
            EXPECT_EQ (combo.getNumItems(), total);
            EXPECT_EQ ((int) panel->getDeviceItems().size(), total);
            // A set drops duplicates, so a repeated id would make it smaller than the total.
            std::set<int> ids;

            for (int i = 0; i < combo.getNumItems(); ++i)
                ids.insert (combo.getItemId (i));

            EXPECT_EQ ((int) ids.size(), total) << "every device has an id of its own";
            EXPECT_TRUE (combo.isEnabled()); });

        if (row.choose > 0)
        {
            // Ids start at 1 because a JUCE ComboBox uses 0 for no selection; id 60 is therefore
            // entry 59.
            const auto& wanted = panel->getDeviceItems()[(size_t) row.choose - 1];
            test::runOnMessageThread ([&]
                                      { panel->deviceCombo->setSelectedId (row.choose, juce::sendNotificationSync); });

            test::runOnMessageThread ([&]
                                      {
                auto* current = devices.getCurrentAudioDevice();
                // A failed ASSERT leaves just this lambda, so the lock check after it still runs.
                ASSERT_NE (current, nullptr);
                EXPECT_EQ (current->getName(), wanted.deviceName);
                EXPECT_EQ (devices.getCurrentAudioDeviceType(), wanted.typeName);
                EXPECT_EQ (panel->deviceCombo->getSelectedId(), row.choose) << "the open device shows chosen"; });

            // The flag starts false and is written only by FakeDevice::open(), so this also fails
            // if no device was opened.
            EXPECT_TRUE (lockWasFree) << "the device opened while the audio callback lock was held";
        }

        test::runOnMessageThread ([&]
                                  {
            if (row.devicesPerType.size() == 1 && row.devicesPerType[0] == 60)
                test::saveLook (test::paintToImage (*panel), "settings_panel_standalone");

            devices.closeAudioDevice(); });

        // The same order as in TearDown(), so the next row's open() starts from nothing.
        input.reset();
        test::runOnMessageThread ([this]
                                  { panel.reset(); });
    }
}

TEST_F (SettingsPanelTest, PluginsShowHostAudio)
{
    open (false);
    test::drainMessageQueue();

    test::runOnMessageThread ([this]
                              {
        EXPECT_FALSE (panel->deviceCombo->isEnabled());
        EXPECT_EQ (panel->deviceCombo->getText(), "Host Audio");
        EXPECT_TRUE (panel->getDeviceItems().empty()); });
}

TEST (SettingsInEditor, RendersAtEverySize)
{
    // The factory passed here lets createEditorIfNeeded() return an OVEditor.
    test::MessageThreadOwned<OVProcessor> processor ([] (OVProcessor& p) -> juce::AudioProcessorEditor*
                                                     { return new OVEditor (p); });

    test::runOnMessageThread ([&]
                              {
        // Owned inside the lambda, so the editor is destroyed on the message thread and before the
        // processor.
        std::unique_ptr<OVEditor> editor (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        OVSettingsPanel* settings = nullptr;

        for (auto* child : editor->getChildren())
            if (auto* s = dynamic_cast<OVSettingsPanel*> (child))
                settings = s;

        ASSERT_NE (settings, nullptr);
        // One parameter gets a controller and another a key, so the pictures show both kinds of
        // row; refresh() then loads these values before the panel is shown.
        auto& mapping = processor->getManager().midiManager.getMapping();
        mapping.setControllerCC (test::controllerOf (0), 20);
        mapping.setControllerMode (test::controllerOf (2020), false);
        mapping.setControllerNote (test::controllerOf (2020), 100);
        settings->refresh();
        settings->setVisible (true);

        for (const auto& file : test::renderEditorSizes (*editor, processor->getManager(), "settings_panel"))
            EXPECT_TRUE (file.existsAsFile()); });
}

TEST (SettingsInEditor, TheSettingsButtonOpensItAndItsCloseButtonClosesIt)
{
    // Without this, a file left by an earlier test would satisfy the check at the end.
    OVDefaultsFile::getDefaultLocation().deleteFile();
    test::MessageThreadOwned<OVProcessor> processor ([] (OVProcessor& p) -> juce::AudioProcessorEditor*
                                                     { return new OVEditor (p); });
    // The editor outlives several message-thread calls, so it is held here and reset explicitly at
    // the end. The two panel pointers belong to it and are invalid after that.
    std::unique_ptr<OVEditor> editor;
    OVSettingsPanel* settings = nullptr;
    OVHeaderPanel* header = nullptr;

    test::runOnMessageThread ([&]
                              {
        editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));

        for (auto* child : editor->getChildren())
        {
            // Keeps the first match of each kind and leaves the pointer null when there is none.
            settings = settings != nullptr ? settings : dynamic_cast<OVSettingsPanel*> (child);
            header = header != nullptr ? header : dynamic_cast<OVHeaderPanel*> (child);
        } });

    ASSERT_NE (settings, nullptr);
    ASSERT_NE (header, nullptr);

    {
        // The inner scope ends the input before the editor it was made on is destroyed.
        test::DesktopInput input (*editor);

        input.click (*header->settingsButton, centre (*header->settingsButton));
        test::runOnMessageThread ([&]
                                  {
            EXPECT_TRUE (settings->isVisible());
            EXPECT_EQ (editor->getOverlay(), OVEditor::Overlay::Settings); });

        input.click (*settings->closeButton, centre (*settings->closeButton));
        test::runOnMessageThread ([&]
                                  {
            EXPECT_FALSE (settings->isVisible());
            EXPECT_EQ (editor->getOverlay(), OVEditor::Overlay::None);
            EXPECT_FALSE (header->settingsButton->getToggleState()); });
    }

    // Closing the overlay hides the panel, and hiding is what writes the file.
    EXPECT_TRUE (OVDefaultsFile::getDefaultLocation().existsAsFile());
    test::runOnMessageThread ([&]
                              { editor.reset(); });
}
