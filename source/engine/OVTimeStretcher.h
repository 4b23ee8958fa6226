#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace RubberBand
{
class RubberBandStretcher;
}

/** Plays a track's source at the tempo ratio, transposition and formant shift its slices
    ask for. It feeds the stretch library with source samples pulled through the track's
    unit chain and hands back exactly as many output samples as asked for, so the source
    advances by output / rate on average (the fraction is carried from chunk to chunk).

    Parameters are asked for per chunk of at most 128 output samples, at the output offset
    where the audio fed with that chunk will be heard, so pitch changes land on slice
    boundaries. After every configuration, timing update or change of channel count the
    next call re-seeks: the library is reset, given the audio before the source position as
    pre-roll and primed, so the first sample heard lines up with the source position.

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

    /** Writes numSamples source samples into channels, starting rewind samples before the
        source position, and leaves the source position numSamples - rewind further on.
        rewind is 0 except for the pre-roll of a re-seek, which reads the audio leading up
        to the position and leaves the position where it was. */
    using SourceReader = FunctionRef<void (float* const* channels, int numSamples, int rewind)>;

    /** The parameters for an output offset counted from the start of the current block. */
    using ParamsProvider = FunctionRef<Params (int outputOffset)>;

    static constexpr int maxChunk = 128;
    static constexpr int inputCapacity = 65536;
    static constexpr double minRate = 0.0001;
    static constexpr double maxRate = 10000.0;

    OVTimeStretcher();
    ~OVTimeStretcher();

    /** Builds the mono and stereo stretchers for a host rate (allocates); a later call at
        the same rate keeps them. Either way the next process() re-seeks. */
    void configure (double sampleRate);

    /** Until the next configure, process() renders silence; that configure rebuilds the
        stretchers even at the same rate. Frees nothing. */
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
    struct Engine;

    void seek (Engine& engine, int channels, double rate, SourceReader& reader, ParamsProvider& params) noexcept;
    int feedChunk (Engine& engine, int outputOffset, int limit, double rate, SourceReader& reader, ParamsProvider& params) noexcept;
    void applyParams (Engine& engine, const Params& p) noexcept;
    void collectOutput (Engine& engine) noexcept;
    int chunkLimit (double rate) const noexcept;

    std::unique_ptr<Engine> mono, stereo;
    juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> output; // the library's output waiting to be handed out
    int outputStart = 0, outputEnd = 0, outputToDrop = 0;
    int lead = 0; // output samples fed but not yet handed out since the last re-seek

    double configuredRate = 0.0;
    double carry = 0.0;
    bool prepared = false, resetNeeded = true, rebuildNeeded = true;
    int lastChannels = 0;
    Params lastParams;

    JUCE_DECLARE_NON_COPYABLE (OVTimeStretcher)
};
