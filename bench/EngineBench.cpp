#include "OVProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// Six tracks of stretched stereo loops (100 BPM loops at 120 BPM, every cell on, all units on,
// Shift mode, every slice transposed) in 512-sample blocks with all seven buses: CPU time per
// second of audio.
void sixStretchedTracksPerSecond (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("driftwave-bench-" + juce::Uuid().toString());
    folder.createDirectory();

    OVProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    auto& sequencer = processor.getManager().sequencer;

    // Two bars at 100 BPM with a chord and a click per beat.
    const int loopLength = (int) (2 * 4 * 60.0 / 100.0 * rate);
    juce::AudioBuffer<float> loop (2, loopLength);

    for (int t = 0; t < 6; ++t)
    {
        for (int i = 0; i < loopLength; ++i)
        {
            const auto x = juce::MathConstants<double>::twoPi * i / rate;
            const auto click = i % (loopLength / 8) < 64 ? 0.5f : 0.0f;
            const auto v = 0.2f * (float) (std::sin (x * (110.0 + 55.0 * t)) + 0.5 * std::sin (x * (277.0 + 30.0 * t))) + click;
            loop.setSample (0, i, v);
            loop.setSample (1, i, 0.9f * v);
        }

        const auto file = folder.getChildFile ("loop" + juce::String (t) + ".wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (loop, 0, loopLength);
        writer.reset();

        sequencer.getTrack (t).getAudioFile().loadFile (ovk::File (file), true);
        sequencer.getTrack (t).setPitchMode (OVPitchMode::Shift);
    }

    for (int t = 0; t < 6; ++t)
    {
        auto& track = sequencer.getTrack (t);

        while (! track.getAudioFile().isLoaded())
            juce::Thread::sleep (5);

        // Every slice transposed, alternately up and down, so the pitch also moves at every
        // slice boundary.
        OVTrackSlice slices[OVTrackState::maxSlices];
        std::copy (std::begin (track.getState().slices), std::end (track.getState().slices), std::begin (slices));

        for (int i = 0; i < OVTrackState::maxSlices; ++i)
            slices[i].pitch = (signed char) (i % 2 == 0 ? 3 : -4);

        track.setSlices (slices, false);
    }

    sequencer.setPoly (true, false);
    for (int s = 0; s < 16; ++s)
        for (int t = 0; t < 6; ++t)
            sequencer.setStep ((unsigned char) t, (unsigned char) s, true);

    processor.getPlayhead().setSync (false, false);
    processor.getPlayhead().setPlaying (true, false, true);

    juce::AudioBuffer<float> buffer (2 * OVProcessor::numOutputBuses, blockSize);
    juce::MidiBuffer midi;
    constexpr int blocksPerSecond = (int) (rate / blockSize) + 1;

    for (auto _ : state)
    {
        const juce::ScopedLock sl (processor.getCallbackLock());

        for (int b = 0; b < blocksPerSecond; ++b)
            processor.processBlock (buffer, midi);

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetLabel ("six tracks, per second of audio");
    processor.getManager().pool.removeAllJobs (true, 10000);
    folder.deleteRecursively();
}
BENCHMARK (sixStretchedTracksPerSecond)->Unit (benchmark::kMillisecond);
} // namespace
