#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace ovk
{
/** A streaming phase-vocoder time stretcher and pitch shifter for one to a few channels.

    The input is analysed in windows of blockSamples() and resynthesised every
    intervalSamples() of output; each process() call may pass any number of input and output
    samples, and their ratio is the momentary stretch. Phases advance by each peak's measured
    frequency and the bins around a peak keep their relation to it; a frame that holds a sharp
    onset takes its phases from the input and places the onset where the stretch puts it, while
    steady partials under it keep theirs running. Transposition moves the bins in the frequency
    domain, and a smooth spectral envelope can be kept in place or moved on its own.
    Untransposed at one input sample per output sample, the output is the input itself, delayed
    by inputLatency() + outputLatency().

    A frame is computed in steps over the interval before its output starts, so that the work
    of each process() call stays small however short the calls are.

    Identical channels give identical outputs: all channels share one phase decision per bin.

    configure() allocates; reset(), seek(), process() and the setters allocate nothing and take
    no lock. One thread at a time. */
class SpectralStretch
{
public:
    SpectralStretch();
    ~SpectralStretch();

    /** Allocates for channels and the analysis window and synthesis hop, in samples (the hop at
        most half the window); resets. Throws std::bad_alloc when memory runs out. */
    void configure (int channels, int blockSamples, int intervalSamples);

    /** Forgets all input and output; the next output starts from silence. */
    void reset() noexcept;

    /** Resets and takes count input samples as the start of a new passage. Given
        inputLatency() samples, the first is heard after outputLatency() output samples, when
        the next process() calls pass input at playbackRate input samples per output sample;
        each sample fewer moves the passage one input sample later. */
    void seek (const float* const* inputs, int count, double playbackRate) noexcept;

    /** Takes inputCount samples of every channel and writes exactly outputCount samples of
        every channel. Before configure() it does nothing. */
    void process (const float* const* inputs, int inputCount, float* const* outputs, int outputCount) noexcept;

    /** Right after seek(): takes the input owed to the first outputLatency() output samples, at
        the seek's rate, without rendering those samples; the next process() writes the first
        sample given to seek(). Cheaper than rendering the latency and dropping it, and the
        same output. */
    void prime (const float* const* inputs, int inputCount) noexcept;

    /** Frequency ratio of the output to the input; values that are not positive and finite
        are ignored. */
    void setTransposeFactor (float factor) noexcept;

    /** Moves the spectral envelope by factor x transpose, or by factor alone when
        compensatePitch is on (1 keeps the formants where they are). */
    void setFormantFactor (float factor, bool compensatePitch = false) noexcept;

    /** The lowest fundamental, relative to the sample rate, whose harmonics the envelope
        smooths over. */
    void setFormantBase (float frequencyRelativeToRate) noexcept;

    int blockSamples() const noexcept { return block; }
    int intervalSamples() const noexcept { return interval; }

    /** Input samples between the newest input and the centre of the window being analysed. */
    int inputLatency() const noexcept { return block - block / 2; }

    /** Output samples between the output written and the centre of the newest frame: half a
        window, and the interval over which the frame is computed. */
    int outputLatency() const noexcept { return block / 2 + interval; }

    /** After seek(): output samples from the centre of the seek's frame to that of the next. */
    int firstFrameDistance() const noexcept { return seekDistance; }

private:
    using Complex = std::complex<float>;

    struct FloatDeleter
    {
        void operator() (void* p) const noexcept;
    };

    using FloatBuffer = std::unique_ptr<float[], FloatDeleter>;
    using ComplexBuffer = std::unique_ptr<Complex[], FloatDeleter>;

    struct Channel
    {
        std::vector<float> input, output;
        ComplexBuffer spectra[2]; // current and previous analysis, with guard bins
        ComplexBuffer aligned; // the analysis with an onset's phase slope taken out
        ComplexBuffer synthesis;
        FloatBuffer frame;
        float lastInput = 0.0f;
    };

    struct Peak
    {
        int bin;
        double frequency; // in bins, measured
        double shift; // in bins, how far the transposition moves its region
        float phase; // output phase at the frame centre
        float inputPhase; // of the loudest channel
        Complex rotation; // applied to every bin of its region
        double end; // first output bin past its region
        int low, high; // input bins its region spans
        bool aligned; // its region moves with the frame's onset
        bool scaled; // its region is noise under an onset, moved by scaling its frequencies
    };

    struct Plans;

    // A frame between its start, where its input and parameters are taken, and its deadline,
    // where its output begins.
    struct Frame
    {
        int64_t analysisEnd = 0, centre = 0, outputCentre = 0, hop = 0, outputHop = 0;
        int64_t scheduleStart = 0, deadline = 0;
        bool transient = false, compensatePitch = false, keepInputPhases = false;
        double onsetOffset = 0.0, timeShift = 0.0;
        float growth = 1.0f, transpose = 1.0f, formant = 1.0f;
        int heldFrom = 0, heldTo = 0, empty = 0, alone = 0, numPeaks = 0, step = 0;
    };

    Complex* current (int c) noexcept { return channelData[(size_t) c].spectra[currentSpectrum].get() + guard; }
    Complex* previous (int c) noexcept { return channelData[(size_t) c].spectra[1 - currentSpectrum].get() + guard; }

    bool isIdentity (bool sameCounts) const noexcept;
    void pushInput (const float* const* inputs, int count) noexcept;
    void detectOnsets (int64_t start, int count) noexcept;
    void emit (float* const* outputs, int offset, int count) noexcept;
    int64_t takeInput (const float* const* inputs, int count) noexcept;
    void startFrame (int64_t at, int64_t analysisEnd, double rate, bool forceReset) noexcept;
    void runStep() noexcept;
    void finishFrame() noexcept;
    void advanceFrame (int64_t until) noexcept;
    int stepsPerFrame() const noexcept { return 2 * numChannels + 1; }
    void analyse (int channel, int64_t centre, int heldFrom, int heldTo) noexcept;
    int findPeaks() noexcept;
    void measureEnvelope() noexcept;
    void placeRegions (int numPeaks, int64_t hop, bool transient, double onsetOffset, double timeShift, float growth, bool keepInputPhases) noexcept;
    void synthesise (int channel, int numPeaks) noexcept;
    void fillSynthesis (int firstChannel, int secondChannel, int numPeaks) noexcept;
    float heldShare (int empty) const noexcept;
    void addFrame (int64_t centre, int contentShift, int empty, int full, int alone) noexcept;
    int64_t onsetReachAt (double rate) const noexcept;
    void findHeldRange (int64_t centre, int& from, int& to) const noexcept;
    bool findOnsetNear (int64_t centre, int64_t reach, int64_t& onset) const noexcept;
    void alignToOnset (const Complex* spectrum, Complex* aligned, double onsetOffset) const noexcept;
    float envelopeAt (double bin) const noexcept;
    void moveEnvelopeBy (double envelopeScale) noexcept;
    void maxFilter (float* data, int count, int reach) noexcept;
    void smoothEnvelope() noexcept;

    int numChannels = 0, block = 0, interval = 0, fftSize = 0, bins = 0, seekDistance = 0;
    static constexpr int guard = 2;
    std::unique_ptr<Plans> plans;
    std::vector<Channel> channelData;
    std::vector<float> window, windowSquared;
    std::vector<float> power, outputPhase, windowSum, logEnvelope;
    std::vector<Peak> peaks;
    std::vector<float> sourceBin; // per output bin: input position it reads, or -1
    std::vector<Complex> binFactor; // per output bin: rotation and envelope gain
    std::vector<uint8_t> readAligned; // per output bin: reads the onset-aligned analysis
    std::vector<float> envelopeTarget, maxForward, maxBackward;
    std::vector<float> logBin; // per bin k: log (1 + k), the axis the envelope is drawn along
    std::vector<int> anchors;
    FloatBuffer cepstrum;
    ComplexBuffer cepstrumSpectrum;
    int currentSpectrum = 0;
    float alignedShare = 0.0f; // of the frame's power that moves with its onset

    uint32_t inputMask = 0, outputMask = 0;
    int64_t inputEnd = 0, outputPosition = 0, nextFrame = 0, lastCentre = 0, lastOutputCentre = 0;
    std::array<Frame, 2> frames; // queued in order from firstFrame
    int firstFrame = 0, queuedFrames = 0;
    Frame& working() noexcept { return frames[(size_t) firstFrame]; }
    bool havePrevious = false;
    double lastRate = 1.0;
    float lastHeld = 1.0f; // share of the last frame's window that held input

    float transpose = 1.0f, formant = 1.0f, formantBase = 0.0f;

    // Untransposed at one input sample per output sample, the output is the input itself, so
    // that it stays exact; the synthesis keeps running and takes over with a short crossfade.
    int64_t directOffset = 0; // input index minus output index of the newest frame
    int64_t directReadOffset = 0; // the one the output reads the input with
    bool directSteady = false;
    float directGain = 0.0f, directTarget = 0.0f, directStep = 1.0f / 64.0f;
    bool compensatePitch = false;

    // Onsets: energy of the first difference in short sections, against the sections before.
    static constexpr int onsetHistory = 8;
    static constexpr int maxOnsets = 16;
    int sectionLength = 64;
    double sectionEnergy = 0.0, sectionPeak = 0.0;
    int64_t sectionPeakAt = 0;
    int sectionFill = 0;
    double history[onsetHistory] = {};
    int historyIndex = 0;
    int64_t onsets[maxOnsets] = {};
    int onsetCount = 0, onsetNext = 0;
    int64_t lastOnset = 0;

    SpectralStretch (const SpectralStretch&) = delete;
    SpectralStretch& operator= (const SpectralStretch&) = delete;
};
} // namespace ovk
