#include "SpectralStretch.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

namespace ovk
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    // FFTW's planner keeps global state; every plan in the process is made under this lock.
    std::mutex& plannerLock()
    {
        static std::mutex m;
        return m;
    }

    // The smallest size of the form 2^a 3^b 5^c (a >= 1) at or above n: FFTW is fastest there.
    int fastSizeAtLeast (int n)
    {
        for (auto size = std::max (n, 2);; ++size)
        {
            auto rest = size;

            if (rest % 2 != 0)
                continue;

            for (const auto f : { 2, 3, 5 })
                while (rest % f == 0)
                    rest /= f;

            if (rest == 1)
                return size;
        }
    }

    uint32_t ringMaskFor (int capacity)
    {
        uint32_t size = 1;

        while ((int64_t) size < capacity)
            size <<= 1;

        return size - 1;
    }

    double wrapPhase (double p) noexcept
    {
        return p - twoPi * std::floor ((p + M_PI) / twoPi);
    }

    // Catmull-Rom weights for a point fraction f past the second of four samples.
    inline void cubicWeights (float f, float w[4]) noexcept
    {
        const auto f2 = f * f, f3 = f2 * f;
        w[0] = -0.5f * f3 + f2 - 0.5f * f;
        w[1] = 1.5f * f3 - 2.5f * f2 + 1.0f;
        w[2] = -1.5f * f3 + 2.0f * f2 + 0.5f * f;
        w[3] = 0.5f * f3 - 0.5f * f2;
    }

    // The envelope needs logarithms and exponentials of every bin to a few parts in 100000;
    // these polynomial forms take a fraction of the library functions' time.
    inline float fastLog (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        const auto exponent = (float) ((int) ((bits >> 23) & 0xff) - 127);
        bits = (bits & 0x007fffffu) | 0x3f800000u;
        float m;
        std::memcpy (&m, &bits, sizeof (m));

        // log2 of the mantissa in [1, 2), from ln ((1 + y) / (1 - y)) with y = (m - 1) / (m + 1).
        const auto y = (m - 1.0f) / (m + 1.0f), y2 = y * y;
        const auto log2m = y * (2.8853901f + y2 * (0.9617967f + y2 * (0.5770780f + y2 * 0.4121983f)));
        return (exponent + log2m) * 0.6931472f;
    }

    inline float fastExp (float x) noexcept
    {
        // The floor in integers: a branch on the sign of every bin's gain would be mispredicted.
        const auto t = std::min (std::max (x * 1.4426950f, -126.0f), 126.0f);
        const auto truncated = (int) t;
        const auto whole = truncated - (int) ((float) truncated > t);
        const auto f = t - (float) whole;

        // 2^f on [0, 1), relative error below 2e-7.
        const auto p = 1.0f + f * (0.6931472f + f * (0.2402265f + f * (0.0555041f + f * (0.0096181f + f * (0.0013333f + f * 0.0001540f)))));
        const auto bits = (uint32_t) (whole + 127) << 23;
        float scale;
        std::memcpy (&scale, &bits, sizeof (scale));
        return p * scale;
    }

    // Onsets: a section whose first-difference energy is this many times the mean of the
    // sections before it, and onsets at least this many sections apart.
    constexpr double onsetRise = 8.0;
    constexpr int onsetGapSections = 16;

    // Frames whose window reaches this close to an onset treat it as theirs (fraction of a block);
    // stretched by more than 2, fewer do (see onsetReachAt()).
    constexpr double onsetReach = 0.45;

    // Slopes of the envelope's cubic through the harmonics, as a part of the neighbours' slope:
    // 0 draws straight lines, which cut across a resonance between two harmonics, and 1 overshoots.
    constexpr float envelopeTension = 0.3f;

    // Under an onset, a partial this many times the power of its region's quietest bin, now or in
    // the frame before, and grown by no more than the second factor since then, counts as a
    // steady tone.
    constexpr float partialProminence = 100.0f;
    constexpr float partialGrowth = 2.0f;

    // Half the width of a partial's main lobe: 4 bins at twice the block.
    constexpr int lobeReach = 4;

    constexpr double planningSeconds = 0.05;

    // The envelope gain is kept within +-60 dB, so that empty bands are not lifted into noise.
    constexpr float maxLogGain = 6.9f;
} // namespace

struct SpectralStretch::Plans
{
    ~Plans()
    {
        const std::lock_guard<std::mutex> sl (plannerLock());
        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (inverse);
    }

    fftwf_plan forward = nullptr, inverse = nullptr;
};

void SpectralStretch::FloatDeleter::operator() (void* p) const noexcept
{
    fftwf_free (p);
}

SpectralStretch::SpectralStretch() = default;
SpectralStretch::~SpectralStretch() = default;

void SpectralStretch::configure (int channels, int blockLength, int intervalLength)
{
    numChannels = std::max (channels, 1);
    block = std::max (blockLength, 16);
    interval = std::clamp (intervalLength, 1, block / 2);
    fftSize = fastSizeAtLeast (2 * block); // twice the block: lobes smooth enough to move
    bins = fftSize / 2 + 1;

    const auto check = [] (auto* p)
    {
        if (p == nullptr)
            throw std::bad_alloc();

        return p;
    };
    // Cleared here, so that the first frames after a seek do not fault their pages in on the
    // audio thread.
    const auto makeFloats = [&] (int n)
    {
        auto* p = check (fftwf_alloc_real ((size_t) n));
        std::fill (p, p + n, 0.0f);
        return FloatBuffer (p);
    };
    const auto makeComplex = [&] (int n)
    {
        auto* p = reinterpret_cast<Complex*> (check (fftwf_alloc_complex ((size_t) n)));
        std::fill (p, p + n, Complex());
        return ComplexBuffer (p);
    };

    inputMask = ringMaskFor (block + 65536 + interval);
    outputMask = ringMaskFor (block + interval + 1);

    channelData.clear();
    channelData.resize ((size_t) numChannels);

    for (auto& ch : channelData)
    {
        ch.input.assign (inputMask + 1, 0.0f);
        ch.output.assign (outputMask + 1, 0.0f);

        for (auto& s : ch.spectra)
            s = makeComplex (bins + 2 * guard);

        ch.aligned = makeComplex (bins + 2 * guard);
        ch.synthesis = makeComplex (bins + 2 * guard);
        ch.frame = makeFloats (fftSize);
    }

    windowSum.assign (outputMask + 1, 0.0f);
    window.resize ((size_t) block);
    windowSquared.resize ((size_t) block);

    for (int n = 0; n < block; ++n)
    {
        const auto s = std::sin (M_PI * n / block);
        window[(size_t) n] = (float) (s * s);
        windowSquared[(size_t) n] = (float) (s * s * s * s);
    }

    power.assign ((size_t) bins, 0.0f);
    outputPhase.assign ((size_t) bins, 0.0f);
    logEnvelope.assign ((size_t) bins, 0.0f);
    sourceBin.assign ((size_t) bins, -1.0f);
    binFactor.assign ((size_t) bins, Complex());
    readAligned.assign ((size_t) bins, 0);
    peaks.resize ((size_t) bins / 2 + 1);
    cepstrum = makeFloats (fftSize);
    envelopeTarget.assign ((size_t) bins, 0.0f);
    logBin.resize ((size_t) bins);

    for (int k = 0; k < bins; ++k)
        logBin[(size_t) k] = fastLog (1.0f + (float) k);

    anchors.assign ((size_t) bins, 0);
    maxForward.assign ((size_t) (bins + fftSize), 0.0f);
    maxBackward.assign ((size_t) (bins + fftSize), 0.0f);
    cepstrumSpectrum = makeComplex (bins + 2 * guard);
    sectionLength = std::max (16, block / 64);
    directStep = 1.0f / (float) std::max (1, block / 64);

    plans.reset(); // its destructor takes the planner's lock too
    auto next = std::make_unique<Plans>();

    {
        // Every buffer a plan runs on shares the alignment of the ones it was made on: all come
        // from FFTW's allocator, the spectra offset by the same guard.
        // Measuring finds faster plans; the limit keeps a new size from stalling a prepare.
        const std::lock_guard<std::mutex> sl (plannerLock());
        fftwf_set_timelimit (planningSeconds);
        auto& first = channelData.front();
        auto* spectrum = reinterpret_cast<fftwf_complex*> (first.spectra[0].get() + guard);
        next->forward = fftwf_plan_dft_r2c_1d (fftSize, first.frame.get(), spectrum, FFTW_MEASURE);
        next->inverse = fftwf_plan_dft_c2r_1d (fftSize, reinterpret_cast<fftwf_complex*> (first.synthesis.get() + guard), first.frame.get(), FFTW_MEASURE);
    }

    if (next->forward == nullptr || next->inverse == nullptr)
        throw std::runtime_error ("FFT plans could not be made");

    plans = std::move (next);

    if (formantBase <= 0.0f)
        formantBase = 1.0f / 220.0f;

    reset();
}

void SpectralStretch::reset() noexcept
{
    // Only the input before the new start is ever read before it is written: by the first
    // windows and by the output latency's direct samples.
    const auto before = std::min ((size_t) (block + outputLatency()), (size_t) inputMask + 1);

    for (auto& ch : channelData)
    {
        std::fill (ch.input.end() - (long) before, ch.input.end(), 0.0f);
        std::fill (ch.output.begin(), ch.output.end(), 0.0f);
        ch.lastInput = 0.0f;
    }

    std::fill (windowSum.begin(), windowSum.end(), 0.0f);
    std::fill (outputPhase.begin(), outputPhase.end(), 0.0f);
    inputEnd = outputPosition = nextFrame = lastCentre = lastOutputCentre = 0;
    havePrevious = false;
    firstFrame = queuedFrames = 0;
    lastRate = 1.0;
    lastHeld = 1.0f;
    directOffset = directReadOffset = 0;
    directSteady = false;
    directGain = directTarget = 0.0f;

    sectionEnergy = sectionPeak = 0.0;
    sectionPeakAt = 0;
    sectionFill = 0;
    std::fill (std::begin (history), std::end (history), 0.0);
    historyIndex = 0;
    onsetCount = onsetNext = 0;
    lastOnset = std::numeric_limits<int64_t>::min() / 2;
}

void SpectralStretch::setTransposeFactor (float factor) noexcept
{
    if (std::isfinite (factor) && factor > 0.0f)
        transpose = factor;
}

void SpectralStretch::setFormantFactor (float factor, bool compensate) noexcept
{
    if (std::isfinite (factor) && factor > 0.0f)
        formant = factor;

    compensatePitch = compensate;
}

void SpectralStretch::setFormantBase (float frequencyRelativeToRate) noexcept
{
    if (std::isfinite (frequencyRelativeToRate) && frequencyRelativeToRate > 0.0f && frequencyRelativeToRate < 0.5f)
        formantBase = frequencyRelativeToRate;
}

void SpectralStretch::seek (const float* const* inputs, int count, double playbackRate) noexcept
{
    if (plans == nullptr)
        return;

    const juce::ScopedNoDenormals noDenormals;
    reset();
    pushInput (inputs, std::max (count, 0));

    if (std::isfinite (playbackRate) && playbackRate > 0.0)
        lastRate = 1.0 / playbackRate;

    // The window centred on the first sample given; its centre is heard outputLatency() later.
    startFrame (0, inputEnd, lastRate, true);
    finishFrame();

    // Stretched, the next frame comes far enough that its first held sample is heard half an
    // interval after this frame's centre, so that it can be computed over the blocks after the
    // seek; it still overlaps this frame's input and output. Compressed, the next frame holds
    // the input that follows this one's and is heard at once.
    const auto reach = 0.5 * interval;
    const auto spread = lastRate > 1.0 ? reach * lastRate / (lastRate - 1.0) : (double) (block / 2) + reach;
    seekDistance = lastRate >= 1.0 ? (int) std::max ((double) interval, std::min ((double) (block / 2) + reach, spread)) : interval;
    nextFrame = seekDistance;
    directTarget = directGain = isIdentity (playbackRate == 1.0) ? 1.0f : 0.0f;
    directReadOffset = directOffset;
}

void SpectralStretch::prime (const float* const* inputs, int inputCount) noexcept
{
    if (plans == nullptr)
        return;

    const juce::ScopedNoDenormals noDenormals;
    inputCount = std::max (inputCount, 0);
    const auto start = takeInput (inputs, inputCount);

    const auto from = outputPosition;
    const auto to = from + outputLatency();

    while (nextFrame < to)
    {
        startFrame (nextFrame, start + (int64_t) std::llround ((double) (nextFrame - from) * inputCount / (double) (to - from)), lastRate, false);
        nextFrame += interval;
    }

    // The output skipped holds nothing heard; a frame already due is finished now, those still
    // in time spread their work over the blocks from here, one after the other.
    while (queuedFrames > 0 && working().deadline <= to)
        finishFrame();

    auto free = to;

    for (int i = 0; i < queuedFrames; ++i)
    {
        auto& f = frames[(size_t) ((firstFrame + i) % 2)];
        f.scheduleStart = std::max (f.scheduleStart, free);
        free = f.deadline;
    }

    for (auto i = from; i < to; ++i)
    {
        const auto slot = (size_t) ((uint64_t) i & outputMask);
        windowSum[slot] = 0.0f;

        for (auto& ch : channelData)
            ch.output[slot] = 0.0f;
    }

    outputPosition = to;
    directGain = directTarget;
}

void SpectralStretch::process (const float* const* inputs, int inputCount, float* const* outputs, int outputCount) noexcept
{
    if (plans == nullptr)
        return;

    const juce::ScopedNoDenormals noDenormals;
    inputCount = std::max (inputCount, 0);
    const auto start = takeInput (inputs, inputCount);
    directTarget = isIdentity (inputCount == outputCount) ? 1.0f : 0.0f;

    for (int done = 0; done < outputCount;)
    {
        if (outputPosition == nextFrame)
        {
            // The input that belongs to this moment of the output, as the ratio of the call says.
            while (queuedFrames > 0)
                finishFrame();

            const auto end = start + (int64_t) std::llround ((double) done * inputCount / outputCount);
            startFrame (outputPosition, end, lastRate, false);
            nextFrame += interval;
        }

        const auto n = (int) std::min ((int64_t) (outputCount - done), nextFrame - outputPosition);
        advanceFrame (outputPosition + n);
        emit (outputs, done, n);
        done += n;
    }
}

int64_t SpectralStretch::takeInput (const float* const* inputs, int count) noexcept
{
    // The frames in progress still read their windows from the input ring.
    while (queuedFrames > 0 && inputEnd + count - (working().analysisEnd - block) > (int64_t) inputMask + 1)
        finishFrame();

    const auto start = inputEnd;
    pushInput (inputs, count);
    return start;
}

bool SpectralStretch::isIdentity (bool sameCounts) const noexcept
{
    const auto envelopeMoves = compensatePitch ? formant != transpose : formant != 1.0f;
    return sameCounts && transpose == 1.0f && ! envelopeMoves;
}

void SpectralStretch::pushInput (const float* const* inputs, int count) noexcept
{
    const auto first = std::max (0, count - (int) inputMask - 1);

    for (int c = 0; c < numChannels; ++c)
    {
        auto& ring = channelData[(size_t) c].input;

        for (int i = first; i < count; ++i)
            ring[(size_t) ((uint64_t) (inputEnd + i) & inputMask)] = inputs[c][i];
    }

    detectOnsets (inputEnd + first, count - first);
    inputEnd += count;
}

void SpectralStretch::detectOnsets (int64_t start, int count) noexcept
{
    const auto floor = 1.0e-10 * sectionLength;

    for (int i = 0; i < count; ++i)
    {
        const auto at = start + i;
        auto e = 0.0;

        for (auto& ch : channelData)
        {
            const auto x = ch.input[(size_t) ((uint64_t) at & inputMask)];
            const auto d = (double) (x - ch.lastInput);
            ch.lastInput = x;
            e += d * d;
        }

        sectionEnergy += e;

        if (e > sectionPeak)
        {
            sectionPeak = e;
            sectionPeakAt = at;
        }

        if (++sectionFill < sectionLength)
            continue;

        auto mean = 0.0;

        for (const auto h : history)
            mean += h;

        mean /= onsetHistory;

        if (sectionEnergy > onsetRise * mean + floor && sectionPeakAt - lastOnset >= (int64_t) onsetGapSections * sectionLength)
        {
            // Sound in the first section is the start of the passage itself, at its first
            // sample; placed at the loudest change it would move the whole start later.
            lastOnset = sectionPeakAt < sectionLength ? 0 : sectionPeakAt;
            onsets[onsetNext] = lastOnset;
            onsetNext = (onsetNext + 1) % maxOnsets;
            onsetCount = std::min (onsetCount + 1, maxOnsets);
        }

        history[historyIndex] = sectionEnergy;
        historyIndex = (historyIndex + 1) % onsetHistory;
        sectionEnergy = sectionPeak = 0.0;
        sectionFill = 0;
    }
}

int64_t SpectralStretch::onsetReachAt (double rate) const noexcept
{
    const auto reach = onsetReach * block;

    if (rate <= 2.0)
        return (int64_t) reach;

    // An onset d from the centre moves by (rate - 1) d, and the frame's content with it, out of
    // its own window: the overlap would then hold only what stayed, lifted to the level of the
    // whole. The move is kept to a shrinking share of the reach. The frames beyond hold the input
    // only up to the onset, so their output ends (rate - 1) d before the stretched onset, while
    // the onset's first frame reaches back half a block and its own distance from it; the reach
    // keeps the two overlapping, and at least one frame for every onset.
    const auto hop = interval / rate;
    const auto moved = reach / ((rate - 1.0) * std::sqrt (rate - 1.0));
    const auto covered = (0.5 * block - hop) / (rate - 2.0) - hop;
    return (int64_t) std::max (std::min (moved, covered), 0.5 * hop + 1.0);
}

void SpectralStretch::findHeldRange (int64_t centre, int& from, int& to) const noexcept
{
    // The input of the window between the nearest onsets on either side of its centre; the
    // onsets themselves belong to their own frames.
    const auto start = centre - block / 2;
    from = 0;
    to = block;

    for (int i = 0; i < onsetCount; ++i)
    {
        const auto n = onsets[i] - start;

        if (n >= 0 && onsets[i] <= centre)
            from = std::max (from, (int) n + 1);
        else if (onsets[i] > centre && n < block)
            to = std::min (to, (int) n);
    }
}

bool SpectralStretch::findOnsetNear (int64_t centre, int64_t reach, int64_t& onset) const noexcept
{
    auto best = reach;
    auto found = false;

    for (int i = 0; i < onsetCount; ++i)
    {
        const auto distance = std::abs (onsets[i] - centre);

        if (distance < best)
        {
            best = distance;
            onset = onsets[i];
            found = true;
        }
    }

    return found;
}

void SpectralStretch::emit (float* const* outputs, int offset, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto slot = (size_t) ((uint64_t) (outputPosition + i) & outputMask);
        const auto gain = 1.0f / std::max (windowSum[slot], 0.2f);
        windowSum[slot] = 0.0f;

        // A frame that moved the mapping by a sample would slip the input read at full gain;
        // the input fades out along the old mapping and back in along the new one.
        if (directGain == 0.0f)
            directReadOffset = directOffset;

        const auto target = directSteady && directReadOffset == directOffset ? directTarget : 0.0f;

        if (directGain != target)
            directGain = target > directGain ? std::min (target, directGain + directStep) : std::max (target, directGain - directStep);

        const auto direct = (size_t) ((uint64_t) (outputPosition + i + directReadOffset) & inputMask);

        for (int c = 0; c < numChannels; ++c)
        {
            auto& ch = channelData[(size_t) c];
            const auto synthesised = ch.output[slot] * gain;
            outputs[c][offset + i] = (1.0f - directGain) * synthesised + directGain * ch.input[direct];
            ch.output[slot] = 0.0f;
        }
    }

    outputPosition += count;
}

void SpectralStretch::startFrame (int64_t at, int64_t analysisEnd, double rate, bool forceReset) noexcept
{
    if (queuedFrames == (int) frames.size())
        finishFrame();

    auto& f = frames[(size_t) ((firstFrame + queuedFrames) % 2)];
    const auto centre = analysisEnd - inputLatency();
    const auto hop = centre - lastCentre;
    const auto measured = havePrevious && ! forceReset && hop > 0;
    const auto outputCentre = at + outputLatency();
    const auto outputHop = outputCentre - lastOutputCentre;

    if (measured)
        rate = (double) outputHop / (double) hop;

    lastRate = rate;

    int64_t onset = 0;
    const auto reach = onsetReachAt (rate);
    const auto nearOnset = findOnsetNear (centre, reach, onset);
    const auto transient = forceReset || ! havePrevious || nearOnset;
    const auto onsetOffset = nearOnset ? (double) (onset - centre) : 0.0;

    // Past the shrunken reach, an onset kept in the window would sound where the frame is rather
    // than where the stretch puts it: an echo up to half a block away. The frame leaves it out,
    // and what lies beyond it, to the onset's own frames.
    auto heldFrom = 0, heldTo = block;

    if (! transient && reach < (int64_t) (onsetReach * block))
        findHeldRange (centre, heldFrom, heldTo);

    // Moving the onset by (rate - 1) x its offset puts it where the stretch maps it, in every
    // frame that holds it, so it adds up to one sharp onset.
    const auto timeShift = (rate - 1.0) * onsetOffset;

    // While the first frames after a seek fill, a steady partial grows by the window its frame
    // gained on the last; only growth beyond that marks it as new.
    const auto empty = std::max (heldFrom, (int) std::clamp (block / 2 - centre, (int64_t) 0, (int64_t) block));
    const auto held = heldShare (empty);
    const auto growth = measured ? (held / lastHeld) * (held / lastHeld) : 1.0f;
    lastHeld = held;

    // The parameters of this moment hold for the whole frame, however its steps are spread.
    f.analysisEnd = analysisEnd;
    f.centre = centre;
    f.outputCentre = outputCentre;
    f.hop = measured ? hop : 0;
    f.outputHop = outputHop;
    f.transient = transient;
    f.onsetOffset = onsetOffset;
    f.timeShift = timeShift;
    f.growth = growth;
    f.heldFrom = heldFrom;
    f.heldTo = heldTo;
    f.empty = empty;
    f.transpose = transpose;
    f.formant = formant;
    f.compensatePitch = compensatePitch;
    // A frame on the mapping the output takes the input along keeps the input's phases, so
    // that its synthesis matches the input where the two crossfade.
    f.keepInputPhases = measured && centre - outputCentre == directOffset && isIdentity (true);
    f.step = 0;

    // Stretched far, the next frame reaches back to the start of what this one holds only
    // interval - (its distance from the centre) later in the output, and rises from there;
    // until it has, this frame is alone there, as the seek's own frame is after its centre.
    const auto half = block / 2;
    f.alone = empty >= half ? block - half : 0;

    if (! transient && empty > 0 && empty < half)
        f.alone = (int) std::clamp ((double) interval - (half - empty) - interval / rate + 4 * sectionLength, 0.0, (double) (block - half));

    // Nothing is added before the first held sample of the window, moved with an onset or not.
    const auto shift = transient ? (int) std::lround (timeShift) : 0;
    f.scheduleStart = at;
    f.deadline = at + interval + std::max (0, std::min (empty, empty + shift));
    ++queuedFrames;

    // Frames one interval apart in both input and output map every output sample to one input
    // sample, which an untransposed output can then take as it is.
    directSteady = forceReset || centre - outputCentre == directOffset;
    directOffset = centre - outputCentre;
    lastCentre = centre;
    lastOutputCentre = outputCentre;
    havePrevious = true;
}

void SpectralStretch::runStep() noexcept
{
    // Each channel's analysis, the regions, then each channel's synthesis and the overlap.
    auto& f = working();
    const auto step = f.step++;

    if (step < numChannels)
    {
        if (step == 0)
            std::fill (power.begin(), power.end(), 0.0f);

        analyse (step, f.centre, f.heldFrom, f.heldTo);
        return;
    }

    if (step == numChannels)
    {
        f.numPeaks = findPeaks();
        placeRegions (f.numPeaks, f.hop, f.transient, f.onsetOffset, f.timeShift, f.growth, f.keepInputPhases);
        return;
    }

    synthesise (step - numChannels - 1, f.numPeaks);

    if (f.step < stepsPerFrame())
        return;

    addFrame (f.outputCentre, f.transient ? (int) std::lround (f.timeShift) : 0, f.empty, f.heldTo, f.alone);
    currentSpectrum = 1 - currentSpectrum;
    firstFrame = 1 - firstFrame;
    --queuedFrames;
}

void SpectralStretch::finishFrame() noexcept
{
    for (const auto queued = queuedFrames; queuedFrames == queued && queued > 0;)
        runStep();
}

void SpectralStretch::advanceFrame (int64_t until) noexcept
{
    // A frame is due whole at its deadline; its steps are spread evenly until then, each once
    // its share of the span has passed, so that a frame queued by a seek leaves the seek's own
    // block alone.
    while (queuedFrames > 0)
    {
        const auto& f = working();
        const auto span = f.deadline - f.scheduleStart;

        if (span <= 0 || until >= f.deadline)
        {
            finishFrame();
            continue;
        }

        const auto due = (int) (std::max ((int64_t) 0, until - f.scheduleStart) * stepsPerFrame() / span);
        const auto queued = queuedFrames;

        while (queuedFrames == queued && f.step < due)
            runStep();

        if (queuedFrames == queued)
            return;
    }
}

float SpectralStretch::heldShare (int empty) const noexcept
{
    if (empty <= 0)
        return 1.0f;

    auto sum = 0.0f;

    for (auto n = empty; n < block; ++n)
        sum += window[(size_t) n];

    // The window's samples add up to half the block.
    return std::max (sum / (0.5f * (float) block), 1.0e-6f);
}

void SpectralStretch::analyse (int c, int64_t centre, int heldFrom, int heldTo) noexcept
{
    const auto half = block / 2;
    const auto right = block - half;

    {
        auto& ch = channelData[(size_t) c];
        const auto& ring = ch.input;
        auto* frame = ch.frame.get();

        // Zero-phase: the window's centre at index 0, so a steady partial's bins share one phase.
        for (int j = 0; j < right; ++j)
            frame[j] = ring[(size_t) ((uint64_t) (centre + j) & inputMask)] * window[(size_t) (half + j)];

        std::fill (frame + right, frame + fftSize - half, 0.0f);

        for (int j = 1; j <= half; ++j)
            frame[fftSize - j] = ring[(size_t) ((uint64_t) (centre - j) & inputMask)] * window[(size_t) (half - j)];

        const auto clear = [&] (int n)
        { frame[n < half ? fftSize - half + n : n - half] = 0.0f; };

        for (int n = 0; n < heldFrom; ++n)
            clear (n);

        for (int n = heldTo; n < block; ++n)
            clear (n);

        auto* spectrum = current (c);
        fftwf_execute_dft_r2c (plans->forward, frame, reinterpret_cast<fftwf_complex*> (spectrum));

        // Mirrored guard bins let the interpolation read past both ends.
        const auto nyquist = bins - 1;
        spectrum[-1] = std::conj (spectrum[1]);
        spectrum[-2] = std::conj (spectrum[2]);
        spectrum[nyquist + 1] = std::conj (spectrum[nyquist - 1]);
        spectrum[nyquist + 2] = std::conj (spectrum[nyquist - 2]);

        for (int k = 0; k < bins; ++k)
            power[(size_t) k] += std::norm (spectrum[k]);
    }
}

int SpectralStretch::findPeaks() noexcept
{
    const auto maxPower = *std::max_element (power.begin(), power.end());
    const auto silence = (float) (1.0e-14 * block * block);

    if (maxPower <= silence)
        return 0;

    const auto threshold = std::max (maxPower * 1.0e-9f, silence);
    auto count = 0;

    // A peak tops the main-lobe width on both sides (4 bins at twice the block), so a
    // partial's side lobes stay in its region instead of moving as partials of their own.
    constexpr int reach = 4;

    // A constant is a partial at frequency 0, its lobe mirrored around it; transposed, it
    // stays where it is rather than moving with the region of the partial above it.
    if (power[0] > threshold && std::all_of (power.begin() + 1, power.begin() + reach + 1, [&] (float q)
                                             { return power[0] > q; }))
    {
        peaks[0].bin = 0;
        peaks[(size_t) count++].frequency = 0.0;
    }

    for (int k = reach; k < bins - reach; ++k)
    {
        const auto p = power[(size_t) k];

        if (p <= threshold)
            continue;

        auto top = true;

        for (int j = 1; j <= reach && top; ++j)
            top = p > power[(size_t) (k - j)] && p >= power[(size_t) (k + j)];

        if (top)
        {
            auto& peak = peaks[(size_t) count++];
            peak.bin = k;

            // Parabola through the log powers: the lobe's centre to a small part of a bin.
            const auto a = std::log (power[(size_t) k - 1] + 1.0e-30f), b = std::log (p), c = std::log (power[(size_t) k + 1] + 1.0e-30f);
            const auto d = a - 2.0f * b + c;
            peak.frequency = k + (d < 0.0f ? std::clamp (0.5 * (a - c) / d, -0.5, 0.5) : 0.0);
        }
    }

    return count;
}

void SpectralStretch::placeRegions (int numPeaks, int64_t hop, bool transient, double onsetOffset, double timeShift, float growth, bool keepInputPhases) noexcept
{
    const auto t = (double) working().transpose;
    const auto binToRadians = twoPi / fftSize;
    const auto delay = onsetOffset + timeShift;

    for (int i = 0; i < numPeaks; ++i)
    {
        auto& peak = peaks[(size_t) i];

        // The loudest channel's phase change since the last frame refines the frequency; the
        // parabola picks which turn of the phase it was.
        auto refChannel = 0;

        for (int c = 1; c < numChannels; ++c)
            if (std::norm (current (c)[peak.bin]) > std::norm (current (refChannel)[peak.bin]))
                refChannel = c;

        const auto ref = current (refChannel)[peak.bin];

        if (hop > 0)
        {
            const auto advance = std::arg (ref * std::conj (previous (refChannel)[peak.bin]));
            const auto expected = peak.frequency * binToRadians * (double) hop;
            const auto refined = peak.frequency + wrapPhase (advance - expected) / (binToRadians * (double) hop);

            if (std::abs (refined - peak.frequency) < 1.0)
                peak.frequency = refined;
        }

        peak.shift = (t - 1.0) * peak.frequency;
        peak.inputPhase = (float) std::arg (ref);
    }

    // Each region runs half way to the next peak, moved with its own peak; at the quietest bin
    // instead, a lobe could be cut short on the side where the neighbour's moved region lands.
    for (int i = 0; i < numPeaks; ++i)
    {
        auto& peak = peaks[(size_t) i];
        peak.low = i == 0 ? 0 : peaks[(size_t) i - 1].high;

        if (i + 1 == numPeaks)
        {
            peak.end = (double) bins + 4.0 * bins * t;
            peak.high = bins - 1;
            continue;
        }

        const auto& next = peaks[(size_t) i + 1];
        const auto middle = 0.5 * (peak.frequency + next.frequency);
        peak.high = (int) std::ceil (middle);
        peak.end = middle + 0.5 * (peak.shift + next.shift);

        if (i > 0)
            peak.end = std::max (peak.end, peaks[(size_t) i - 1].end);
    }

    // In a transient frame the regions move with the onset: their bins take the phase slope of
    // its delay, read from the spectrum with the onset's own slope taken out so that it
    // interpolates smoothly, and their partials take the phase they have where the onset is
    // moved to. A partial that stands well clear of its region and has not grown since the
    // last frame is a steady tone under the onset and keeps its phase running instead; clear in
    // the last frame is enough, as a loud hit fills the region around a quiet tone. The other
    // regions are the onset's: transposed, their frequencies are scaled rather than shifted with
    // each peak, so that the regions join and the onset stays together in time instead of
    // spreading over the window. A seek's frame knows no growth; its partials move as tones.
    auto alignedPower = 0.0, totalPower = 0.0;

    for (int i = 0; i < numPeaks; ++i)
    {
        auto& peak = peaks[(size_t) i];
        const auto p = power[(size_t) peak.bin];
        peak.aligned = transient;
        peak.scaled = false;

        if (transient)
        {
            const auto high = std::min (peak.high, bins - 1);
            auto quietest = p;

            for (auto k = peak.low; k <= high; ++k)
                quietest = std::min (quietest, power[(size_t) k]);

            const auto partial = p >= partialProminence * quietest;
            peak.scaled = ! partial;

            if (hop > 0)
            {
                const auto powerBefore = [&] (int k)
                {
                    auto sum = 0.0f;

                    for (int c = 0; c < numChannels; ++c)
                        sum += std::norm (previous (c)[k]);

                    return sum;
                };

                const auto before = powerBefore (peak.bin);
                auto quietestBefore = before;

                for (auto k = peak.low; k <= high; ++k)
                    quietestBefore = std::min (quietestBefore, powerBefore (k));

                const auto stoodClear = partial || before >= partialProminence * quietestBefore;
                peak.aligned = ! stoodClear || p > partialGrowth * growth * before;
                peak.scaled = peak.aligned;
            }
        }

        const auto target = peak.frequency * t;
        const auto phase = peak.aligned || keepInputPhases ? wrapPhase (peak.inputPhase + binToRadians * (peak.frequency * onsetOffset - target * delay))
                                                           : wrapPhase ((double) outputPhase[(size_t) std::clamp ((int) std::lround (target), 0, bins - 1)] + target * binToRadians * (double) working().outputHop);
        peak.phase = (float) phase;
        peak.rotation = std::polar (1.0f, (float) (phase - peak.inputPhase));
        totalPower += p;
        alignedPower += peak.aligned ? p : 0.0;
    }

    alignedShare = totalPower > 0.0 ? (float) (alignedPower / totalPower) : 0.0f;

    const auto envelopeScale = working().compensatePitch ? (double) working().formant : (double) working().formant * t;
    const auto moveEnvelope = numPeaks > 0 && std::abs (envelopeScale - t) > 1.0e-6;

    if (moveEnvelope)
        measureEnvelope();

    const auto maxSource = (float) (bins - 1);
    const auto lobesNarrow = transient && working().empty == 0;

    // The onset's phase slope, turned bin by bin: a sine and cosine of every bin cost about as
    // much as the frame's transforms. Only a transient frame's bins take it, and without a
    // delay it stays 1; the turn is a chain from bin to bin, skipped then.
    const auto slopeStep = std::polar (1.0, -binToRadians * delay);
    const auto turnSlope = transient && delay != 0.0;
    auto slopeRe = 1.0, slopeIm = 0.0;

    if (numPeaks == 0)
        std::fill (sourceBin.begin(), sourceBin.end(), -1.0f);

    // Locals: the byte stored per bin could alias any member, which would then be reloaded.
    auto* sources = sourceBin.data();
    auto* phases = outputPhase.data();
    auto* factors = binFactor.data();
    auto* readsAligned = readAligned.data();
    const auto* peak = peaks.data();
    const auto* lastPeak = peak + std::max (numPeaks - 1, 0);
    const auto alignedReads = onsetOffset != 0.0;
    const auto numBins = numPeaks > 0 ? bins : 0;

    for (int k = 0; k < numBins; ++k)
    {
        if (turnSlope && k > 0)
        {
            const auto re = slopeRe * slopeStep.real() - slopeIm * slopeStep.imag();
            slopeIm = slopeRe * slopeStep.imag() + slopeIm * slopeStep.real();
            slopeRe = re;
        }

        while (peak < lastPeak && k >= peak->end)
            ++peak;

        // A steady tone under an onset keeps only its own lobe; the rest of its region is the
        // onset's and moves with it. A window that held input only in part has wider lobes.
        const auto onsetOnly = lobesNarrow && ! peak->aligned && std::abs (k - peak->frequency * t) > lobeReach;
        const auto aligned = peak->aligned || onsetOnly;
        const auto u = (float) (peak->scaled || onsetOnly ? k / t : k - peak->shift);
        phases[k] = peak->phase;

        // Raised, the regions move apart; the gap between them stays empty rather than
        // repeating a neighbour's partial.
        if (u < 0.0f || u > maxSource || u < (float) peak->low - 1.0f || u > (float) peak->high + 1.0f)
        {
            sources[k] = -1.0f;
            continue;
        }

        sources[k] = u;
        readsAligned[k] = aligned && alignedReads;
        factors[k] = aligned ? Complex ((float) slopeRe, (float) slopeIm) : peak->rotation;
    }

    if (moveEnvelope)
        moveEnvelopeBy (envelopeScale);

    if (transient && onsetOffset != 0.0)
        for (int c = 0; c < numChannels; ++c)
            alignToOnset (current (c), channelData[(size_t) c].aligned.get() + guard, onsetOffset);
}

void SpectralStretch::moveEnvelopeBy (double envelopeScale) noexcept
{
    // A loop of its own: the exponentials of one bin after another overlap there.
    for (int k = 0; k < bins; ++k)
    {
        const auto u = sourceBin[(size_t) k];

        if (u >= 0.0f)
            binFactor[(size_t) k] *= fastExp (std::min (std::max (envelopeAt (k / envelopeScale) - envelopeAt (u), -maxLogGain), maxLogGain));
    }
}

void SpectralStretch::alignToOnset (const Complex* spectrum, Complex* aligned, double onsetOffset) const noexcept
{
    // Multiplies by e^(i w offset): the onset's linear phase taken out, as if it sat at the centre.
    for (int k = -guard; k < bins + guard; ++k)
        aligned[k] = spectrum[k] * std::polar (1.0f, (float) wrapPhase (twoPi * k * onsetOffset / fftSize));
}

void SpectralStretch::measureEnvelope() noexcept
{
    const auto maxPower = *std::max_element (power.begin(), power.end());
    const auto floor = maxPower * 1.0e-12f + 1.0e-30f;

    for (int k = 0; k < bins; ++k)
        envelopeTarget[(size_t) k] = 0.5f * fastLog (power[(size_t) k] + floor);

    // The envelope rests on the bins that top their neighbours within half a base period (one
    // per harmonic), so the dips between harmonics do not pull it down.
    const auto reach = std::max (1, (int) std::ceil (0.5 * formantBase * fftSize));
    std::copy (envelopeTarget.begin(), envelopeTarget.end(), logEnvelope.begin());
    maxFilter (logEnvelope.data(), bins, reach);

    // Below the lowest harmonic and above the highest there is nothing to move: the envelope
    // holds their level there instead of falling into the empty band, a slope that a shift
    // would lift the outermost partials by. Bins far below the loudest anchor nothing either.
    const auto loudest = 0.5f * fastLog (maxPower + floor);
    auto count = 0;

    for (int k = 0; k < bins; ++k)
        if (envelopeTarget[(size_t) k] >= logEnvelope[(size_t) k] && envelopeTarget[(size_t) k] > loudest - maxLogGain)
            anchors[(size_t) count++] = k;

    // The loudest bin is always one of them.
    std::fill (envelopeTarget.begin(), envelopeTarget.begin() + anchors.front(), envelopeTarget[(size_t) anchors.front()]);
    std::fill (envelopeTarget.begin() + anchors[(size_t) count - 1] + 1, envelopeTarget.end(), envelopeTarget[(size_t) anchors[(size_t) count - 1]]);

    const auto y = [&] (int i)
    { return envelopeTarget[(size_t) anchors[(size_t) std::clamp (i, 0, count - 1)]]; };

    // Spectra fall by octaves, so harmonics far apart are joined along the logarithm of
    // their frequency: a tone whose harmonics lie closer than the base has its only anchors
    // at the few that top their surroundings, and a chord in linear frequency would pass
    // far above the ones between them.
    const auto x = [&] (int i)
    { return logBin[(size_t) anchors[(size_t) std::clamp (i, 0, count - 1)]]; };
    const auto slope = [&] (int i)
    { return i <= 0 || i >= count - 1 ? 0.0f : (y (i + 1) - y (i - 1)) / (x (i + 1) - x (i - 1)); };

    for (int i = 0; i + 1 < count; ++i)
    {
        const auto x0 = x (i), x1 = x (i + 1), width = x1 - x0;
        const auto y0 = y (i), y1 = y (i + 1), m0 = envelopeTension * slope (i) * width, m1 = envelopeTension * slope (i + 1) * width;

        for (auto k = anchors[(size_t) i] + 1; k < anchors[(size_t) i + 1]; ++k)
        {
            const auto f = (logBin[(size_t) k] - x0) / width, f2 = f * f, f3 = f2 * f;
            envelopeTarget[(size_t) k] = (2 * f3 - 3 * f2 + 1) * y0 + (f3 - 2 * f2 + f) * m0 + (-2 * f3 + 3 * f2) * y1 + (f3 - f2) * m1;
        }
    }

    std::copy (envelopeTarget.begin(), envelopeTarget.end(), logEnvelope.begin());
    smoothEnvelope();
}

void SpectralStretch::smoothEnvelope() noexcept
{
    // Cepstral smoothing: only quefrencies below the period of the formant base are kept.
    auto* c = cepstrum.get();
    const auto nyquist = bins - 1;
    std::copy (logEnvelope.begin(), logEnvelope.end(), c);

    for (int k = 1; k < nyquist; ++k)
        c[fftSize - k] = c[k];

    auto* q = cepstrumSpectrum.get() + guard;
    fftwf_execute_dft_r2c (plans->forward, c, reinterpret_cast<fftwf_complex*> (q));

    const auto cutoff = std::max (4.0, 0.8 / formantBase);
    const auto flat = 0.6 * cutoff;

    for (int n = 0; n < bins; ++n)
    {
        auto lift = 1.0;

        if (n >= cutoff)
            lift = 0.0;
        else if (n > flat)
            lift = 0.5 + 0.5 * std::cos (M_PI * (n - flat) / (cutoff - flat));

        q[n] = Complex ((float) (q[n].real() * lift / fftSize), 0.0f);
    }

    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (q), c);
    std::copy (c, c + bins, logEnvelope.begin());
}

void SpectralStretch::maxFilter (float* data, int count, int reach) noexcept
{
    // Running maximum over [k - reach, k + reach] in linear time: maxima from the start and
    // from the end of blocks of the window's length, one of each covers any window.
    const auto length = 2 * reach + 1;
    auto* forward = maxForward.data();
    auto* backward = maxBackward.data();
    const auto padded = count + 2 * reach;
    const auto lowest = -std::numeric_limits<float>::infinity();

    const auto at = [&] (int i)
    { return i < reach || i >= count + reach ? lowest : data[i - reach]; };

    for (int start = 0; start < padded; start += length)
    {
        const auto end = std::min (start + length, padded) - 1;
        forward[start] = at (start);
        backward[end] = at (end);

        for (auto i = start + 1; i <= end; ++i)
            forward[i] = std::max (forward[i - 1], at (i));

        for (auto i = end - 1; i >= start; --i)
            backward[i] = std::max (backward[i + 1], at (i));
    }

    for (int k = 0; k < count; ++k)
        data[k] = std::max (backward[k], forward[k + 2 * reach]);
}

float SpectralStretch::envelopeAt (double bin) const noexcept
{
    const auto x = std::min (std::max (bin, 0.0), (double) (bins - 1));
    const auto i = std::min ((int) x, bins - 2);
    const auto f = (float) (x - i);
    return logEnvelope[(size_t) i] + f * (logEnvelope[(size_t) i + 1] - logEnvelope[(size_t) i]);
}

void SpectralStretch::synthesise (int c, int numPeaks) noexcept
{
    // Every channel reads the same source bins with the same weights, so the spectra are filled
    // two channels at a time, in the first step of each pair.
    if (c % 2 == 0)
        fillSynthesis (c, std::min (c + 1, numChannels - 1), numPeaks);

    auto& ch = channelData[(size_t) c];
    auto* y = ch.synthesis.get() + guard;
    y[0] = Complex (y[0].real(), 0.0f);
    y[bins - 1] = Complex (y[bins - 1].real(), 0.0f);
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (y), ch.frame.get());
}

void SpectralStretch::fillSynthesis (int first, int second, int numPeaks) noexcept
{
    // The two channels side by side in one vector, (re, im) of each: every operation serves
    // both. A single channel fills both halves with the same values. Each complex value is
    // loaded and stored as one 64-bit lane.
    using Float4 = float __attribute__ ((vector_size (16)));
    using Double2 = double __attribute__ ((vector_size (16)));
    const auto scale = 1.0f / (float) fftSize;
    const float* measured[2] = { reinterpret_cast<const float*> (current (first)), reinterpret_cast<const float*> (current (second)) };
    const float* aligned[2] = { reinterpret_cast<const float*> (channelData[(size_t) first].aligned.get() + guard),
                                reinterpret_cast<const float*> (channelData[(size_t) second].aligned.get() + guard) };
    float* const out[2] = { reinterpret_cast<float*> (channelData[(size_t) first].synthesis.get() + guard),
                            reinterpret_cast<float*> (channelData[(size_t) second].synthesis.get() + guard) };

    const auto* factors = reinterpret_cast<const float*> (binFactor.data());
    const auto* sources = sourceBin.data();
    const auto* readsAligned = readAligned.data();
    const Float4 signs { -1.0f, 1.0f, -1.0f, 1.0f };

    const auto pair = [] (const float* l, const float* r)
    {
        double a, b;
        std::memcpy (&a, l, sizeof (a));
        std::memcpy (&b, r, sizeof (b));
        return (Float4) Double2 { a, b };
    };

    for (int k = 0; k < bins; ++k)
    {
        const auto u = sources[k];

        if (numPeaks == 0 || u < 0.0f)
        {
            out[1][2 * k] = out[1][2 * k + 1] = out[0][2 * k] = out[0][2 * k + 1] = 0.0f;
            continue;
        }

        const auto i = (int) u;
        const auto f = u - (float) i;
        const auto* l = (readsAligned[k] ? aligned[0] : measured[0]) + 2 * i;
        const auto* r = (readsAligned[k] ? aligned[1] : measured[1]) + 2 * i;
        Float4 x;

        if (f == 0.0f)
        {
            x = pair (l, r);
        }
        else
        {
            float w[4];
            cubicWeights (f, w);
            x = w[0] * pair (l - 2, r - 2) + w[1] * pair (l, r) + w[2] * pair (l + 2, r + 2) + w[3] * pair (l + 4, r + 4);
        }

        // (re b0 - im b1, im b0 + re b1) of each channel.
        const auto swapped = __builtin_shufflevector (x, x, 1, 0, 3, 2);
        const Float4 y = (x * factors[2 * k] + swapped * (factors[2 * k + 1] * signs)) * scale;
        const auto halves = (Double2) y;
        const double right = halves[1], left = halves[0];
        std::memcpy (out[1] + 2 * k, &right, sizeof (right));
        std::memcpy (out[0] + 2 * k, &left, sizeof (left));
    }
}

void SpectralStretch::addFrame (int64_t centre, int contentShift, int empty, int full, int alone) noexcept
{
    // The frame holds the input windowed around its centre, the part that moves with an onset
    // moved by contentShift; the sum of both windows at every sample normalises the overlap.
    // The first empty samples of the window held no input (they lie before a seek's first
    // sample), so they add neither sound nor weight, and the frame rises over the sections after
    // them, where the passage's start (faded in or cut) and the spill around it lie: the frames
    // before hold those samples whole.
    // A frame alone in holding the passage's first samples for the first alone samples after its
    // centre, until the next frame's first held one, is not windowed again there: the overlap
    // would thin below the floor of the sum.
    // Samples from full on held nothing either (an onset the frame leaves to its own frames);
    // the frame falls over the sections before them.
    const auto half = block / 2;

    if (contentShift == 0 && empty == 0 && full >= block && alone == 0)
    {
        // A frame that held its whole window: the same sums without the per-sample cases.
        for (auto& ch : channelData)
            for (int j = -half; j < block - half; ++j)
                ch.output[(size_t) ((uint64_t) (centre + j) & outputMask)] += ch.frame[(size_t) (j < 0 ? fftSize + j : j)] * window[(size_t) (half + j)];

        for (int j = -half; j < block - half; ++j)
            windowSum[(size_t) ((uint64_t) (centre + j) & outputMask)] += windowSquared[(size_t) (half + j)];

        return;
    }

    const auto first = empty >= half;
    const auto rise = first ? 0 : 4 * sectionLength;
    const auto fall = 4 * sectionLength;

    const auto heldAt = [&] (int n)
    {
        if (n >= full)
            return 0.0f;

        auto held = 1.0f;

        if (empty > 0 && n < empty + rise)
        {
            if (n < empty)
                return 0.0f;

            const auto x = (float) (n - empty) / (float) rise;
            held = x * x;
        }

        if (full < block && n >= full - fall)
        {
            const auto x = (float) (full - n) / (float) fall;
            held *= x * x;
        }

        return held;
    };

    // Unmoved, the samples that held no input add nothing.
    const auto from = contentShift == 0 ? std::max (empty, 0) - half : -half;
    const auto to = contentShift == 0 ? std::min (full, block) - half : block - half;

    for (int j = from; j < to; ++j)
    {
        const auto n = half + j;
        const auto slot = (size_t) ((uint64_t) (centre + j) & outputMask);
        const auto flat = j >= 0 && j < alone;
        const auto w = flat ? 1.0f : window[(size_t) n];
        const auto index = (size_t) (j < 0 ? fftSize + j : j);
        const auto a = n - contentShift;
        const auto inWindow = a >= 0 && a < block;
        const auto unmovedHeld = heldAt (n);
        const auto movedHeld = contentShift != 0 && inWindow ? heldAt (a) : unmovedHeld;
        const auto held = movedHeld == unmovedHeld ? unmovedHeld : alignedShare * movedHeld + (1.0f - alignedShare) * unmovedHeld;

        for (auto& ch : channelData)
            ch.output[slot] += ch.frame[index] * (w * held);

        const auto unmoved = (flat ? window[(size_t) n] : windowSquared[(size_t) n]) * unmovedHeld;

        if (contentShift == 0)
        {
            windowSum[slot] += unmoved;
        }
        else
        {
            // The steady partials were not moved; their share of the power keeps its window.
            const auto moved = inWindow ? w * window[(size_t) a] * movedHeld : 0.0f;
            windowSum[slot] += alignedShare * moved + (1.0f - alignedShare) * unmoved;
        }
    }
}
} // namespace ovk
