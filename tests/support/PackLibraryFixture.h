#pragma once

#include "OVChildPath.h"
#include "OVConstants.h"
#include "OVDataFolders.h"
#include "OVPopupController.h"
#include "OVPresetManager.h"
#include "OVProcessor.h"

#include "support/AudioFixtures.h"
#include "support/MessageThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace test
{
/** A preset library of its own in a temporary folder, on the model of a processor: the base of
    the tests of packs. */
class PackLibraryFixture : public ::testing::Test
{
protected:
    PackLibraryFixture()
    {
        folders.documentsFolder = temp.getChild ("Documents");
        folders.factorySamplesFolder = folders.documentsFolder.getChildFile ("Factory Samples");
        folders.presetsFolder = temp.getChild ("Presets");
        on ([this]
            { presets = std::make_unique<OVPresetManager> (manager, folders); });
    }

    ~PackLibraryFixture() override
    {
        on ([this]
            { presets.reset(); });
        manager.pool.removeAllJobs (true, 10000);
        drainMessageQueue();
    }

    void on (const std::function<void()>& fn) { runOnMessageThread (fn); }

    void waitForJobs()
    {
        ASSERT_TRUE (waitUntil ([this]
                                { return manager.pool.getNumJobs() == 0; },
                                20000));
        drainMessageQueue();
    }

    /** The open popups of type whose message contains text. */
    int popups (OVPopupType type, const juce::String& text = {})
    {
        int n = 0;
        on ([&]
            {
                for (auto& popup : manager.popupController->getPopups())
                    n += popup->getType() == type && popup->getMessage().getText().contains (text); });
        return n;
    }

    /** A preset file whose tracks name the given sample paths, as the state writer stores them. */
    void writePreset (const juce::String& id, const std::map<int, juce::String>& samples = {})
    {
        juce::XmlElement element (OVConstants::presetId);
        element.setAttribute ("v", 2);
        element.setAttribute ("pv", "1.2.0");

        for (const auto& [track, path] : samples)
            element.setAttribute ("s" + juce::String (track), path);

        const auto file = presets->getPresetFile (id);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (element.writeTo (file)) << id;
    }

    /** A stereo tone of numSamples in the test's "Samples" folder. */
    juce::File writeSample (const juce::String& name, int numSamples, double frequency)
    {
        const auto file = OVChildPath::childOf (temp.getChild ("Samples"), name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writeWav (file, makeTone (2, numSamples, 44100.0, frequency), 44100.0));
        return file;
    }

    TemporaryFolder temp;
    OVDataFolders folders;
    MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    std::unique_ptr<OVPresetManager> presets;
};
} // namespace test
