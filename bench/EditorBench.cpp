/*
 * Measures how much CPU time the message thread uses while an editor is open on a playing
 * processor. A helper thread runs the JUCE message loop, a second thread calls processBlock at
 * real-time pace, and the benchmark thread sleeps and reads the first thread's CPU clock. Work on
 * the processor, presets and editor is handed to the message loop through a blocking call. The
 * audio thread starts only after the loops have loaded and playback is prepared, and it is joined
 * before the processor is destroyed.
 */
#include "OVConstants.h"
#include "OVEditor.h"
#include "OVFactoryContent.h"
#include "OVProcessor.h"
#include "support/XDisplay.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace
{
/** A thread running JUCE's message loop, as a host's UI thread does; its CPU time is readable. */
class MessageLoopThread
{
public:
    MessageLoopThread()
        : thread ([this]
                  { run(); })
    {
        // Waits until run() has initialised JUCE, so that the loop's thread becomes the message
        // thread before anyone uses call().
        started.wait();
    }

    ~MessageLoopThread()
    {
        // The loop is stopped from its own thread; join then waits for run() to return, which also
        // shuts JUCE down on the thread that started it.
        call ([]
              { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        thread.join();
    }

    void call (std::function<void()> fn)
    {
        // Blocks until fn has run on the message thread. That is why the address of a parameter
        // can be passed here, and why callers may capture their locals by reference.
        juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* f) -> void*
                                                                          {
                                                                             (*static_cast<std::function<void()>*> (f))();
                                                                             return nullptr; },
                                                                          &fn);
    }

    double cpuSeconds()
    {
        // This is the loop thread's own clock, read from the calling thread, so its sleeping time
        // does not count. For example, 3 s and 250000000 ns give 3.25.
        clockid_t clock {};
        timespec time {};

        if (pthread_getcpuclockid (thread.native_handle(), &clock) != 0 || clock_gettime (clock, &time) != 0)
            return 0.0;

        return (double) time.tv_sec + (double) time.tv_nsec * 1.0e-9;
    }

private:
    void run()
    {
        const juce::ScopedJuceInitialiser_GUI juceInit;
        started.signal();
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    // Declared before thread: members are constructed in this order, and run() signals the event
    // from the new thread.
    juce::WaitableEvent started;
    std::thread thread;
};

bool tracksReady (OVManager& manager)
{
    for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
    {
        // One track that is still loading, has no file or lacks its waveform makes the whole
        // answer false, so a loop that fails to load lets the caller's wait run out.
        auto& file = manager.sequencer.getTrack (t).getAudioFile();

        if (file.isLoading() || ! file.isLoaded() || ! file.getWaveform().isReady())
            return false;
    }

    return true;
}

// The message thread's share of one core while an editor shows a processor that plays the
// factory preset's six loops in real time: the figure that decides whether an open editor
// disturbs a host. Argument 0 is the default size (stored height 800), 1 the largest the
// display allows.
void editorMessageThreadShare (benchmark::State& state)
{
    test::prepareXDisplay();
    MessageLoopThread loop;

    std::unique_ptr<OVProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool hasContent = false, hasDisplay = false;

    loop.call ([&]
               {
        processor = std::make_unique<OVProcessor> ([] (OVProcessor& p) -> juce::AudioProcessorEditor*
                                                   { return new OVEditor (p); });

        // Installed once into the home scripts/bench gives the benchmarks.
        auto& presets = processor->getManager().presetManager;
        // The install runs only when the preset file is missing. If that fails too, hasContent
        // stays false and the wait below is skipped.
        hasContent = presets.getPresetFile (OVConstants::defaultContentName).existsAsFile() || OVFactoryContent::install (getDataFolders());
        presets.loadPreset (OVConstants::defaultContentName, OVPresetManager::LoadingMode::load); });

    bool loaded = false;

    // At most 400 polls 50 ms apart, about 20 seconds. The sleep is on this thread, so the message
    // loop stays free between the checks.
    for (int i = 0; hasContent && ! loaded && i < 400; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        loop.call ([&]
                   { loaded = tracksReady (processor->getManager()); });
    }

    loop.call ([&]
               {
        processor->prepareToPlay (44100.0, 512);
        processor->getPlayhead().setPlaying (true, false, true);

        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        hasDisplay = display != nullptr;

        // Leaves only this lambda; the benchmark thread reports the missing display below.
        if (! hasDisplay)
            return;

        editor.reset (processor->createEditorIfNeeded());
        const auto limits = OVEditor::computeSizeLimits (display->userArea.getHeight());
        // The display's limit wins over 800. With a limit of 1000, argument 0 gives 1066 x 800;
        // with a limit of 700, both arguments give 933 x 700.
        const auto height = state.range (0) == 0 ? juce::jmin (800, limits.maxHeight) : limits.maxHeight;
        editor->setSize ((int) ((float) height * 4.0f / 3.0f), height);
        editor->addToDesktop (0);
        editor->setVisible (true); });

    if (! hasDisplay || ! loaded)
    {
        state.SkipWithError (! hasDisplay ? "needs an X display (run under xvfb-run)" : "the factory loops did not load");
        loop.call ([&]
                   { processor.reset(); });
        return;
    }

    std::atomic<bool> playing { true };
    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2 * OVProcessor::numOutputBuses, 512);
        juce::MidiBuffer midi;
        auto next = std::chrono::steady_clock::now();

        while (playing.load())
        {
            {
                // Held for the block alone and released before the sleep, so that the message
                // thread can take the lock between blocks.
                const juce::ScopedLock sl (processor->getCallbackLock());
                processor->processBlock (buffer, midi);
            }

            // 512 samples at 44.1 kHz last about 11.61 ms. Adding to the last deadline, not to the
            // current time, keeps the render time from stretching the period.
            next += std::chrono::microseconds (11610);
            std::this_thread::sleep_until (next);
        } });

    // The editor's first paints and the library's first listing are not what it costs while
    // it shows a playing instance: they are left out.
    std::this_thread::sleep_for (std::chrono::seconds (2));

    double cpu = 0.0, wall = 0.0;

    for (auto _ : state)
    {
        const auto cpuBefore = loop.cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // The sleep may overrun, so the measured length, not the nominal second, is the divisor.
        std::this_thread::sleep_for (std::chrono::seconds (1));
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        cpu += loop.cpuSeconds() - cpuBefore;
        wall += seconds;
        state.SetIterationTime (seconds);
    }

    playing = false;
    audio.join();

    // For example, 0.45 s of CPU time over 3 s of wall time gives 15 percent.
    state.counters["message_thread_cpu_percent"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
    state.SetLabel (state.range (0) == 0 ? "default size" : "largest size");

    loop.call ([&]
               {
        editor.reset();
        processor->releaseResources();
        processor.reset(); });
}
// The fixed count keeps the library from repeating the slow setup to find one of its own.
BENCHMARK (editorMessageThreadShare)->Arg (0)->Arg (1)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
