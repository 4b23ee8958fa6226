/*
 * Runs a complete first start in an empty home: it installs the factory content, creates and drops
 * two instances as a host's scan does, then prepares and plays a third. The order carries the
 * test, since each stage depends on what the one before left on disk. The INIT preset is expected
 * to appear once an instance is prepared to play, and a last instance must then load it instead of
 * the default content.
 */
#include "OVConstants.h"
#include "OVFactoryContent.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
// Both checks are needed: a track that is no longer loading may still have failed to load, and one
// such track makes the result false.
bool allLoaded (OVManager& manager)
{
    for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
    {
        const auto& file = manager.sequencer.getTrack (t).getAudioFile();

        if (file.isLoading() || ! file.isLoaded())
            return false;
    }

    return true;
}

int popups (OVManager& manager)
{
    int n = 0;
    test::runOnMessageThread ([&]
                              { n = (int) manager.popupController->getPopups().size(); });
    return n;
}
} // namespace

// ctest runs this program in a fresh home of its own (tests/support/run-isolated).
TEST (FirstRun, AFreshInstanceOpensTheFirstRunPresetAndPlaysItWhenTheTransportStartsEvenAfterAHostScan)
{
    const auto& folders = getDataFolders();
    // Everything below relies on an empty home, so leftover data ends the test here instead of
    // upsetting later checks.
    ASSERT_FALSE (folders.documentsFolder.exists() || OVConstants::appDataFolder.exists())
        << "the program never ran in this home";

    bool installed = false;
    test::runOnMessageThread ([&]
                              { installed = OVFactoryContent::install (folders); });
    ASSERT_TRUE (installed);

    const auto init = folders.presetsFolder.getChildFile ("Factory/INIT.ovp");
    EXPECT_FALSE (init.exists()) << "installing leaves the first run to the program";

    // Two passes show that one described instance leaves the next a first run too. Each is
    // destroyed at the end of its pass without prepareToPlay.
    for (int scan = 0; scan < 2; ++scan)
    {
        // A host's scan makes an instance only to describe it.
        test::MessageThreadOwned<OVProcessor> described;
        EXPECT_EQ (described->getManager().presetManager.getLoadedPresetId(), OVConstants::defaultContentName);
        EXPECT_EQ (described->getName(), "Driftwave");
    }

    EXPECT_FALSE (init.exists()) << "an instance only described leaves the first run to the next";

    {
        test::MessageThreadOwned<OVProcessor> processor;
        auto& manager = processor->getManager();
        auto& playhead = processor->getPlayhead();
        EXPECT_EQ (manager.presetManager.getLoadedPresetId(), OVConstants::defaultContentName);
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return allLoaded (manager); },
                                      20000))
            << "every track has its loop";
        EXPECT_EQ (popups (manager), 0) << "no sample is missing";

        processor->prepareToPlay (44100.0, 512);
        EXPECT_TRUE (init.existsAsFile()) << "an instance prepared to play keeps the first run";
        juce::AudioBuffer<float> buffer (2 * OVProcessor::numOutputBuses, 512);
        juce::MidiBuffer midi;
        const auto render = [&]
        {
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
            // Left and right levels are added, so the 0.05 limit below applies to their sum,
            // averaged over the blocks.
            return buffer.getRMSLevel (0, 0, 512) + buffer.getRMSLevel (1, 0, 512);
        };

        EXPECT_EQ (render(), 0.0f) << "silent until the transport starts";

        test::runOnMessageThread ([&]
                                  { playhead.setPlaying (true, false, true); });
        auto energy = 0.0f;
        // 132300 / 512 gives 258 whole blocks, just under three seconds.
        for (int b = 0; b < 44100 * 3 / 512; ++b)
            energy += render();

        EXPECT_GT (energy / (44100 * 3 / 512), 0.05f) << "the first run plays at once";
        processor->releaseResources();
    }

    // The playing instance ended with its scope, so this one starts from the files it left.
    test::MessageThreadOwned<OVProcessor> next;
    EXPECT_EQ (next->getManager().presetManager.getLoadedPresetId(), "F" + OVConstants::initPresetName) << "the next start is no first run";

    bool reinstalled = false;
    test::runOnMessageThread ([&]
                              { reinstalled = OVFactoryContent::install (folders); });
    EXPECT_TRUE (reinstalled);
    EXPECT_TRUE (init.existsAsFile()) << "installing again keeps the program's INIT";
}
