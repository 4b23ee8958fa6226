#pragma once

#include "ovk/SpectralStretch.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <type_traits>
#include <utility>
#include <vector>

/** Plays a track's source at the tempo ratio, transposition and formant shift its slices
    ask for. It feeds the stretch engine with source samples pulled through the track's
    unit chain and hands back exactly as many output samples as asked for, so the source
    advances by output / rate on average (the fraction is carried from chunk to chunk).

    Parameters are asked for per chunk of at most 128 output samples, at the output offset
    where the audio fed with that chunk will be heard, so pitch changes land on slice
    boundaries. After every configuration, timing update or change of channel count the
    next call re-seeks at the source position and primes the engine with the input of its
    output latency, so the first sample heard lines up with the source position.

    process() allocates nothing and takes no lock; the owner serialises all calls. */
class OVTimeStretcher
{
public:
    /** What the track asks for at one moment of the output. */
    struct Params
    {
        float transpose = 1.0f;
        float formant = 1.0f;
        int maximumBlock = 128; // output samples until these parameters stop applying
    };

    /** A non-owning reference to a callable; it must outlive the call it is passed to. */
    template <typename Signature>
    class FunctionRef;

    template <typename Result, typename... Args>
    class FunctionRef<Result (Args...)>
    {
    public:
        template <typename Callable,
                  typename = std::enable_if_t<! std::is_same_v<std::decay_t<Callable>, FunctionRef>>>
        FunctionRef (Callable&& callable) noexcept
            : object ((void*) std::addressof (callable))
            , invoke ([] (void* o, Args... args) -> Result
                      { return (*static_cast<std::remove_reference_t<Callable>*> (o)) (std::forward<Args> (args)...); })
        {
        }

        Result operator() (Args... args) const { return invoke (object, std::forward<Args> (args)...); }

    private:
        void* object;
        Result (*invoke) (void*, Args...);
    };

    /** Writes the next numSamples source samples into channels and advances the source
        position by as many; with null channels it only advances. */
    using SourceReader = FunctionRef<void (float* const* channels, int numSamples)>;

    /** The parameters for an output offset counted from the start of the current block. */
    using ParamsProvider = FunctionRef<Params (int outputOffset)>;

    static constexpr int maxChunk = 128;

    /** Source samples read per output sample at most: a faster rate reads only the end of
        each chunk's source and skips the rest, so the cost per block stays bounded while the
        source keeps its time. The track's own rates stay far below. */
    static constexpr int maxReadPerOutput = 16;
    static constexpr double minRate = 0.0001;
    static constexpr double maxRate = 10000.0;

    /** The formant envelope smooths over harmonics of fundamentals above this. */
    static constexpr double formantBaseHz = 200.0;

    OVTimeStretcher();
    ~OVTimeStretcher();

    /** Configures the mono and stereo engines for a host rate (allocates); a later call at
        the same rate keeps them. Either way the next process() re-seeks. */
    void configure (double sampleRate);

    /** Until the next configure, process() renders silence; that configure rebuilds the
        engines even at the same rate. Frees nothing. */
    void release() noexcept;

    /** The next process() re-seeks at the track's source position. */
    void requestReset() noexcept { resetNeeded = true; }

    bool isPrepared() const noexcept { return prepared; }
    double getConfiguredRate() const noexcept { return configuredRate; }

    /** The parameters of the last chunk fed; the track hands them back while it renders
        its fade tail. */
    Params getLastParams() const noexcept { return lastParams; }

    /** Renders exactly numSamples into out[0 .. channels). rate is output samples per
        source sample. Not prepared, channels other than 1 or 2, or a rate that is not
        finite or lies outside minRate..maxRate: silence, and nothing changes. */
    void process (float* const* out, int channels, int numSamples, double rate, SourceReader reader, ParamsProvider params) noexcept;

private:
    void seek (ovk::SpectralStretch& engine, int channels, double rate, SourceReader& reader, ParamsProvider& params) noexcept;
    int readSkipping (SourceReader& reader, int count, int outputCount) noexcept;
    void applyParams (ovk::SpectralStretch& engine, const Params& p) noexcept;
    void feedChunk (ovk::SpectralStretch& engine, float* const* out, int m, double rate, const Params& p, SourceReader& reader) noexcept;
    static int chunkLength (int remaining, const Params& p) noexcept;

    ovk::SpectralStretch mono, stereo;
    std::array<std::vector<float>, 2> input;

    double configuredRate = 0.0;

    // The carry is kept as whole counts since the last re-seek, so that 3 x 128/3 reads
    // exactly 128 samples and no rounding collects over time.
    double carry = 0.0;
    int64_t outputSinceSeek = 0, inputSinceSeek = 0;

    bool prepared = false, resetNeeded = true, rebuildNeeded = true;
    int lastChannels = 0;
    double lastRate = 0.0;
    Params lastParams;

    JUCE_DECLARE_NON_COPYABLE (OVTimeStretcher)
};
