/*
 * Renders the factory loops in memory and measures them, then writes loops and presets into a
 * temporary folder and reads them back. The tests climb from sound to files to presets: lengths
 * and levels come straight from renderLoop, the WAV test compares the files with that same
 * renderer, and the preset test needs writeLoops to succeed before writePresets can name the
 * files. Every later check rests on a loop's number being its place in loopNames, its entry in the
 * table of bars and its track in the first preset.
 */
#include "OVFactoryContent.h"
#include "OVConstants.h"
#include "OVPattern.h"
#include "OVPresetManager.h"
#include "OVProcessor.h"
#include "OVStateXml.h"
#include "support/MessageThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
// Length in bars, indexed by the loop's place in loopNames. A loop added there needs an entry here
// too, or the first test reads past the end.
constexpr int bars[] = { 1, 2, 2, 4, 1, 2 };

// Averages the RMS levels of the channels, so one silent channel halves a stereo result. The range
// must lie inside the buffer, and a buffer without channels gives 0.0 / 0, which is not a number.
double rms (const juce::AudioBuffer<float>& audio, int start, int length)
{
    auto sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        sum += audio.getRMSLevel (c, start, length);
    return sum / audio.getNumChannels();
}
} // namespace

TEST (FactoryContent, LoopsAreWholeBarsAt110BpmLevelledAndSeamless)
{
    // Four beats of 60 / 110 s at 44100 Hz make about 96218.18 samples. A bar is no whole number
    // of samples, so the length check below allows a difference of one.
    const auto samplesPerBar = 4.0 * 60.0 / 110.0 * 44100.0;

    for (int i = 0; i < OVFactoryContent::loopNames.size(); ++i)
    {
        const auto loop = OVFactoryContent::renderLoop (i);
        const auto& name = OVFactoryContent::loopNames[i];
        // An assertion that ends the test, because the code below reads channels 0 and 1 by
        // number.
        ASSERT_EQ (loop.getNumChannels(), 2) << name;
        EXPECT_NEAR (loop.getNumSamples(), bars[i] * samplesPerBar, 1.0) << name;
        EXPECT_NEAR (loop.getMagnitude (0, loop.getNumSamples()), 0.8f, 1.0e-4f) << name;
        EXPECT_GT (rms (loop, 0, loop.getNumSamples()), 0.02) << name;

        // What rings past the end continues at the start: no step between the last sample and the first.
        for (int c = 0; c < 2; ++c)
            EXPECT_LT (std::abs (loop.getSample (c, 0) - loop.getSample (c, loop.getNumSamples() - 1)), 0.25f) << name;

        // Adds 1 for a beat whose level is under 0.001. A beat is about 24054.5 samples; start and
        // length are both cut down to whole samples, so the last window of a one-bar loop ends at
        // 72163 + 24054 = 96217, still inside the loop.
        auto silentQuarter = 0;
        for (int q = 0; q < bars[i] * 4; ++q)
            silentQuarter += rms (loop, (int) (q * samplesPerBar / 4), (int) (samplesPerBar / 4)) < 1.0e-3;
        EXPECT_EQ (silentQuarter, 0) << name << ": every beat sounds";
    }

    // Index 6 is one past the table's last loop and gives an empty buffer.
    EXPECT_EQ (OVFactoryContent::renderLoop (6).getNumSamples(), 0);
}

TEST (FactoryContent, DrumsHitOnTheirSixteenths)
{
    const auto drums = OVFactoryContent::renderLoop (0);
    // About 6013.6 samples. The window of 2000 in hit covers the first third of a step, so it
    // measures the attack and stays clear of the next step.
    const auto sixteenth = 60.0 / 110.0 / 4.0 * 44100.0;
    const auto hit = [&] (int s)
    { return rms (drums, (int) (s * sixteenth), 2000); };

    // Kick on the one, snare on two and four, louder than the hats between them.
    EXPECT_GT (hit (0), 2.0 * hit (2));
    // Steps count from 0 with four to a beat: beat two is step 4, beat four is step 12, and step 2
    // lies between the first two beats.
    EXPECT_GT (hit (4), 2.0 * hit (2));
    EXPECT_GT (hit (12), 2.0 * hit (2));
}

TEST (FactoryContent, LoopsAreWrittenAs24BitWavFilesAndReplacedWhole)
{
    test::TemporaryFolder folder;
    const auto loops = folder.getChild ("Factory Samples/Future Beat 02");
    ASSERT_TRUE (OVFactoryContent::writeLoops (loops));
    ASSERT_TRUE (OVFactoryContent::writeLoops (loops)) << "a second install replaces the files";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (int i = 0; i < OVFactoryContent::loopNames.size(); ++i)
    {
        const auto file = loops.getChildFile (OVFactoryContent::loopNames[i] + ".wav");
        // The format manager hands over a reader that the caller owns.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << file.getFullPathName();
        EXPECT_EQ (reader->getFormatName(), "WAV file");
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, OVFactoryContent::renderLoop (i).getNumSamples());
    }

    // The search takes in names of any kind, so a leftover from either of the two installs would
    // raise the count.
    juce::Array<juce::File> files;
    loops.findChildFiles (files, juce::File::findFiles, false, "*");
    EXPECT_EQ (files.size(), OVFactoryContent::loopNames.size()) << "no temporary file stays behind";

    const auto blocker = folder.getChild ("file");
    blocker.replaceWithText ("x");
    // Neither a plain file nor an empty path can serve as the folder, and both are reported by the
    // return value.
    EXPECT_FALSE (OVFactoryContent::writeLoops (blocker));
    EXPECT_FALSE (OVFactoryContent::writeLoops (juce::File()));
}

TEST (FactoryContent, FactoryPresetsPlayTheLoopsOnAPatternOfSixteenths)
{
    test::TemporaryFolder folder;
    OVDataFolders folders;
    folders.documentsFolder = folder.getChild ("Documents");
    folders.factorySamplesFolder = folders.documentsFolder.getChildFile ("Factory Samples");
    folders.presetsFolder = folder.getChild ("Presets");
    const auto loops = folders.factorySamplesFolder.getChildFile (OVFactoryContent::loopFolderName);
    ASSERT_TRUE (OVFactoryContent::writeLoops (loops));

    test::MessageThreadOwned<OVProcessor> processor;
    auto& manager = processor->getManager();
    bool written = false;
    // The preset manager lives and dies on the message thread. The result leaves through a
    // variable because an ASSERT inside the lambda would end just the lambda.
    test::runOnMessageThread ([&]
                              {
                                  OVPresetManager presets (manager, folders);
                                  written = OVFactoryContent::writePresets (manager, presets, loops); });
    ASSERT_TRUE (written);

    juce::Array<juce::File> files;
    folders.presetsFolder.getChildFile ("Factory").findChildFiles (files, juce::File::findFiles, false, "*.ovp");
    EXPECT_GE (files.size(), 5) << "INIT and a handful of factory presets";

    const auto preset = OVStateXml::parse (folders.presetsFolder.getChildFile ("Factory/Future Beat 02 - 110bpm.ovp"));
    ASSERT_NE (preset, nullptr);
    EXPECT_TRUE (preset->hasTagName (OVConstants::presetId));
    EXPECT_EQ (preset->getStringAttribute ("t0"), "31") << OVConstants::genres[31];

    for (int t = 0; t < 6; ++t)
        EXPECT_EQ (juce::File (preset->getStringAttribute ("s" + juce::String (t))),
                   loops.getChildFile (OVFactoryContent::loopNames[t] + ".wav"))
            << "track " << t;

    EXPECT_EQ (preset->getChildByName ("Playhead")->getIntAttribute ("quant"), (int) OVQuantization::sixteenth);
    EXPECT_TRUE (preset->getChildByName ("Sequencer")->getBoolAttribute ("poly"));

    // Cells are indexed by step first, then by track.
    OVPattern::Cells cells {};
    OVPattern::Locks locks {};
    ASSERT_TRUE (OVPattern::decode (preset->getChildByName ("Sequencer")->getAllSubText(), cells, locks));
    for (int s = 0; s < OVPattern::numSteps; ++s)
    {
        EXPECT_EQ (cells[(size_t) s][0], 1) << "the drums play every step";
        EXPECT_EQ (cells[(size_t) s][5], s >= 8 ? 1 : 0) << "the texture enters halfway";
    }

    // Each preset starts from INIT: one with fewer tracks leaves the others empty.
    const auto ambient = OVStateXml::parse (folders.presetsFolder.getChildFile ("Factory/Future Beat 02 - Ambient Drift.ovp"));
    ASSERT_NE (ambient, nullptr);
    EXPECT_TRUE (ambient->hasAttribute ("s2"));
    EXPECT_FALSE (ambient->hasAttribute ("s3"));
    // The pool is emptied while the processor still exists.
    manager.pool.removeAllJobs (true, 10000);
}
