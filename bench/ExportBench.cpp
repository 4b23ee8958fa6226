/*
 * Times an offline export of the sequencer's mix. A one-second sine loop is written to a temporary
 * folder and loaded into each track with every pattern cell on; each iteration then starts an
 * export and waits for the export processor to report its end.
 */
#include "OVProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// An offline render of six tracks playing one second of loop at 44.1 kHz into a WAV file.
void exportMixPerSecond (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    constexpr double rate = 44100.0;
    // createTempFile only picks an unused name, so the path is free to become a directory.
    const auto folder = juce::File::createTempFile ("export-bench");
    folder.createDirectory();

    OVProcessor processor;
    processor.prepareToPlay (rate, 512);
    auto& playhead = processor.getPlayhead();
    playhead.setSync (false, false);
    playhead.setQuantization (OVQuantization::thirtySecond);
    auto& manager = processor.getManager();

    juce::AudioBuffer<float> tone (2, (int) rate);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 300.0 * i / rate));

    const auto loop = folder.getChildFile ("loop.wav");
    {
        // The scope destroys the writer, which completes the WAV header and closes the file before
        // a track loads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (loop), rate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    OVPattern::Cells cells {};
    for (auto& row : cells)
        row.fill (1);
    manager.sequencer.setPoly (true, false);
    manager.sequencer.setPattern (cells);

    for (int t = 0; t < OVSequencer::numTracks; ++t)
    {
        auto& track = manager.sequencer.getTrack (t);
        track.getAudioFile().loadFile (ovk::File (loop), false);

        while (! track.getAudioFile().isLoaded())
            juce::Thread::sleep (1);

        track.setFactor (OVTrackFactor::Two);
    }

    const auto target = folder.getChildFile ("mix.wav");

    for (auto _ : state)
    {
        manager.exportManager.exportAudioFile (0, target, nullptr);

        // The export goes on after the call returns, so this wait belongs to the timed part.
        while (! manager.exportManager.getProcessor()->hasEnded())
            juce::Thread::yield();
    }

    manager.exportManager.stopAudioExport();
    // Pool jobs get up to 10 seconds to finish before their folder is deleted.
    manager.pool.removeAllJobs (true, 10000);
    folder.deleteRecursively();
    state.SetLabel ("per second of audio");
}
BENCHMARK (exportMixPerSecond)->Unit (benchmark::kMillisecond);
} // namespace
