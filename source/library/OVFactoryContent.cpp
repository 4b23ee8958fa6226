/*
 * Synthesises six short stereo loops, writes them as WAV files, then builds and saves the presets
 * that play them. Voice functions add notes and hits to a Canvas sample by sample; its finish()
 * scales the mix and hands over the buffer that writeWav stores. The Loop values index loopBars
 * and loopNames and select the synthesis in renderLoop, so their orders must agree. Loops are
 * written before presets, because writePresets loads those files into the tracks of a manager it
 * resets for each recipe.
 */
#include "OVFactoryContent.h"

#include "OVConstants.h"
#include "OVManager.h"
#include "OVProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double sr = OVFactoryContent::sampleRate;
constexpr double samplesPerBeat = sr * 60.0 / OVFactoryContent::tempo;
// A beat is about 24054.5 samples and a sixteenth about 6013.6. Neither is whole, so both stay
// fractional until a position or length is worked out.
constexpr double samplesPer16th = samplesPerBeat / 4.0;

// Bars of each loop, in loop order.
constexpr int loopBars[] = { 1, 2, 2, 4, 1, 2 };

double hz (int midiNote)
{
    // Equal temperament around note 69 at 440 Hz: note 57 lies twelve semitones lower and gives
    // 220 Hz.
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

/** Adds sounds into a loop; what rings past the end wraps to the start, so the loop is seamless. */
class Canvas
{
public:
    // The length is rounded once for the whole loop: one bar becomes 96218 samples, two bars
    // 192436.
    explicit Canvas (int bars)
        : audio (2, (int) std::lround (bars * 4 * samplesPerBeat))
    {
        audio.clear();
    }

    // Rounds the distance from the loop's start, so rounding errors don't add up: sixteenth 4 is
    // sample 24055, while four rounded steps would reach 24056.
    int at16th (double sixteenth) const { return (int) std::lround (sixteenth * samplesPer16th); }

    /** Adds n samples of voice (t in seconds, from 0) from start on, panned -1..1. */
    template <typename Voice>
    void add (int start, double seconds, float pan, Voice&& voice)
    {
        const auto n = (int) (seconds * sr);
        // Equal-power panning: the squares of the two gains add up to 1, so the centre gives about
        // 0.707 on both sides and -1 gives 1 and 0.
        const auto left = (float) std::sqrt (0.5 * (1.0 - pan)), right = (float) std::sqrt (0.5 * (1.0 + pan));

        for (int i = 0; i < n; ++i)
        {
            // Runs the voice once per sample in rising order. Voices with a filter or a running
            // phase depend on this, as they advance one sample per call.
            const auto v = (float) voice (i / sr);
            // The drum hat at sixteenth 14.12 starts at sample 84913 and lasts about 29400, so
            // roughly its last 18095 samples are added at the loop's start. A negative start would
            // give a negative index.
            const auto index = (start + i) % audio.getNumSamples();
            audio.addSample (0, index, v * left);
            audio.addSample (1, index, v * right);
        }
    }

    // Call it last and once: it moves the buffer out of the canvas. One gain for both channels
    // keeps the panning intact.
    juce::AudioBuffer<float> finish()
    {
        // Every loop peaks at -2 dBFS.
        const auto peak = audio.getMagnitude (0, audio.getNumSamples());

        // A silent canvas has no peak to scale by and would divide by zero.
        if (peak > 0.0f)
            audio.applyGain (0.8f / peak);

        return std::move (audio);
    }

private:
    juce::AudioBuffer<float> audio;
};

// A filter that remembers one value between samples, so every sound that should start from rest
// needs its own object.
struct OnePole
{
    double lowpass (double x, double cutoff)
    {
        // Moves the state a fixed share of the way towards the input: about 0.095 at a cutoff of
        // 700 Hz, about 0.63 at 7000 Hz.
        state += (1.0 - std::exp (-twoPi * cutoff / sr)) * (x - state);
        return state;
    }

    // Keeps what the lowpass removes. It advances the same state, so use one object for only one
    // of the two modes per sample.
    double highpass (double x, double cutoff) { return x - lowpass (x, cutoff); }

    double state = 0.0;
};

double noise (juce::Random& random)
{
    return random.nextDouble() * 2.0 - 1.0;
}

void kick (Canvas& c, int start, double gain)
{
    double phase = 0.0;
    c.add (start, 0.4, 0.0f, [=] (double t) mutable
           {
               // The phase is summed because the pitch glides, from 168 Hz towards 48 Hz, with
               // about 108 Hz left after 20 ms. Multiplying the current frequency by t would give
               // a different glide.
               phase += twoPi * (48.0 + 120.0 * std::exp (-t * 35.0)) / sr;
               return gain * std::sin (phase) * std::exp (-t * 8.0); });
}

void snare (Canvas& c, int start, double gain, juce::Random& random)
{
    OnePole filter;
    // The filter and the generator are captured by reference, which works because add() has
    // finished with the voice when it returns.
    c.add (start, 0.25, 0.05f, [&, gain] (double t)
           {
               const auto body = 0.5 * std::sin (twoPi * 190.0 * t) * std::exp (-t * 35.0);
               return gain * (body + filter.highpass (noise (random), 1200.0) * std::exp (-t * 16.0)); });
}

void hat (Canvas& c, int start, double gain, double decay, float pan, juce::Random& random)
{
    OnePole filter;
    // The length follows the decay, so the envelope ends near exp(-6), about 0.25 %, for any
    // decay: 45 lasts 0.13 s, 9 lasts 0.67 s.
    c.add (start, 6.0 / decay, pan, [&, gain, decay] (double t)
           { return gain * filter.highpass (noise (random), 7000.0) * std::exp (-t * decay); });
}

// A soft, slightly saturated tone with an attack and a release around its held length.
void tone (Canvas& c, int start, double held, double frequency, double gain, float pan, double brightness)
{
    const auto release = 0.05;
    c.add (start, held + release, pan, [=] (double t)
           {
               // A 4 ms ramp avoids a click at the start. After the held time the level falls to
               // exp(-4), about 2 %, by the end of the release, where add() stops the voice.
               const auto env = juce::jmin (1.0, t / 0.004) * (t < held ? 1.0 : std::exp (-(t - held) / release * 4.0));
               const auto x = std::sin (twoPi * frequency * t) + brightness * std::sin (2.0 * twoPi * frequency * t)
                              + 0.5 * brightness * std::sin (3.0 * twoPi * frequency * t);
               // Dividing by tanh (1.5) makes an x of 1 come out as 1 again, while larger peaks
               // are squashed to at most about 1.1.
               return gain * env * std::tanh (1.5 * x) / std::tanh (1.5); });
}

// An electric-piano-like stab: its overtones fade faster than its fundamental.
void keys (Canvas& c, int start, double held, double frequency, double gain, float pan)
{
    c.add (start, held + 0.3, pan, [=] (double t)
           {
               // The note fades even while held; after that a faster fade brings the release down
               // by exp(-4.2) over the extra 0.3 s.
               const auto env = juce::jmin (1.0, t / 0.003) * std::exp (-t * 2.5) * (t < held ? 1.0 : std::exp (-(t - held) * 14.0));
               return gain * env * (std::sin (twoPi * frequency * t) + 0.45 * std::sin (2.0 * twoPi * frequency * t) * std::exp (-t * 7.0) + 0.2 * std::sin (4.0 * twoPi * frequency * t) * std::exp (-t * 12.0)); });
}

void padNote (Canvas& c, int start, double held, double frequency, double gain, float pan)
{
    c.add (start, held + 0.8, pan, [=] (double t)
           {
               // Rises over half a second, so a held time below 0.5 s would jump in level where
               // the release begins.
               const auto env = juce::jmin (1.0, t / 0.5) * (t < held ? 1.0 : std::exp (-(t - held) * 5.0));
               const auto vibrato = 0.002 * std::sin (twoPi * 4.5 * t);
               auto x = 0.0;

               // Three slightly detuned copies beat slowly against each other: at 220 Hz they lie
               // near 219.1, 220 and 221.1 Hz.
               for (const auto detune : { -0.004, 0.0, 0.005 })
                   x += std::sin (twoPi * frequency * (1.0 + detune + vibrato) * t) + 0.25 * std::sin (twoPi * 2.0 * frequency * (1.0 + detune) * t);

               return gain * env * x / 3.0; });
}

void bell (Canvas& c, int start, double frequency, double gain, float pan)
{
    // The overtone at 2.76 times the pitch is not a harmonic, which gives the metallic colour; it
    // fades sooner than the fundamental.
    c.add (start, 1.6, pan, [=] (double t)
           { return gain * std::exp (-t * 2.8) * (std::sin (twoPi * frequency * t) + 0.35 * std::sin (twoPi * 2.76 * frequency * t) * std::exp (-t * 6.0)); });
}

juce::AudioBuffer<float> drums()
{
    Canvas c (1);
    // The fixed seed makes each render identical. The hits share one sequence, so adding or
    // reordering noisy hits changes the noise of those after them.
    juce::Random random (11);

    for (const auto s : { 0, 6, 10 })
        kick (c, c.at16th (s), s == 0 ? 1.0 : 0.8);

    for (const auto s : { 4, 12 })
        snare (c, c.at16th (s), 0.7, random);

    // Hats fall on the eighths. The off-beat ones (2, 6, 10, 14) come 0.12 of a sixteenth late,
    // about 16 ms, and louder; the one at 14 rings on past the loop's end.
    for (int s = 0; s < 16; s += 2)
        hat (c, c.at16th (s + (s % 4 == 2 ? 0.12 : 0.0)), s % 4 == 0 ? 0.22 : 0.32, s == 14 ? 9.0 : 45.0, 0.2f, random);

    hat (c, c.at16th (15), 0.12, 60.0, -0.2f, random);
    return c.finish();
}

juce::AudioBuffer<float> bass()
{
    Canvas c (2);
    // {sixteenth, note, sixteenths held}: A minor to F, walking back to A.
    constexpr int notes[][3] = { { 0, 33, 3 }, { 3, 33, 1 }, { 6, 33, 2 }, { 10, 36, 2 }, { 12, 40, 2 }, { 16, 29, 3 }, { 19, 29, 1 }, { 22, 29, 2 }, { 26, 31, 2 }, { 28, 28, 3 } };

    // Ends each note 20 ms early: three sixteenths last 0.409 s and are held for 0.389 s. The 50
    // ms release then overlaps a note that follows directly.
    for (const auto& n : notes)
        tone (c, c.at16th (n[0]), n[2] * samplesPer16th / sr - 0.02, hz (n[1]), 0.6, 0.0f, 0.3);

    return c.finish();
}

juce::AudioBuffer<float> chords()
{
    Canvas c (2);
    const int chordNotes[2][4] = { { 57, 60, 64, 67 }, { 53, 57, 60, 64 } }; // Am7, Fmaj7
    // Pairs of start and held length, both in sixteenths, repeated in both bars.
    constexpr int stabs[][2] = { { 0, 3 }, { 6, 2 }, { 10, 3 }, { 14, 1 } };

    // The four notes of a chord are spread from -0.375 to 0.375 across the stereo field.
    for (int bar = 0; bar < 2; ++bar)
        for (const auto& stab : stabs)
            for (int v = 0; v < 4; ++v)
                keys (c, c.at16th (bar * 16 + stab[0]), stab[1] * samplesPer16th / sr, hz (chordNotes[bar][v]), 0.18, (float) (v - 1.5) * 0.25f);

    return c.finish();
}

juce::AudioBuffer<float> pad()
{
    Canvas c (4);
    const int chordNotes[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 55, 64 }, { 55, 59, 62 } }; // Am, F, C, G
    const auto barSeconds = 4.0 * samplesPerBeat / sr;

    // A bar lasts about 2.18 s and a note sounds for about 2.88 s, so chords cross-fade into the
    // next bar and the last one wraps into the first.
    for (int bar = 0; bar < 4; ++bar)
        for (int v = 0; v < 3; ++v)
            padNote (c, c.at16th (bar * 16), barSeconds - 0.1, hz (chordNotes[bar][v]), 0.2, (float) (v - 1) * 0.4f);

    return c.finish();
}

juce::AudioBuffer<float> percussion()
{
    Canvas c (1);
    juce::Random random (23);

    for (int s = 0; s < 16; ++s)
    {
        // New filters for each hit keep the tail of one from colouring the next.
        OnePole low, high;
        const auto gain = s % 4 == 2 ? 0.35 : 0.18;
        // Lowpass then highpass leaves a band of noise between roughly 3000 and 9000 Hz.
        c.add (c.at16th (s), 0.06, 0.35f, [&, gain] (double t)
               { return gain * high.highpass (low.lowpass (noise (random), 9000.0), 3000.0) * std::exp (-t * 60.0); });
    }

    for (const auto s : { 3, 7, 11, 14 })
        c.add (c.at16th (s), 0.05, -0.3f, [] (double t)
               { return 0.45 * (std::sin (twoPi * 1700.0 * t) + 0.5 * std::sin (twoPi * 2450.0 * t)) * std::exp (-t * 110.0); });

    for (const auto s : { 5, 13 })
    {
        double phase = 0.0;
        c.add (c.at16th (s), 0.3, -0.1f, [=] (double t) mutable
               {
                   // Summed for the same reason as in kick(), here gliding from 240 Hz down to 200
                   // Hz.
                   phase += twoPi * (200.0 + 40.0 * std::exp (-t * 40.0)) / sr;
                   return 0.6 * std::sin (phase) * std::exp (-t * 13.0); });
    }

    return c.finish();
}

juce::AudioBuffer<float> texture()
{
    Canvas c (2);
    juce::Random random (37);
    // Eight beats are two bars, the canvas length, so the noise covers each sample of its loop
    // once: both come to 192436.
    const auto loopSeconds = 8.0 * samplesPerBeat / sr;

    // Air that swells once per loop, so its end meets its start.
    for (int channel = 0; channel < 2; ++channel)
    {
        // Each channel has its own filter and takes the next stretch of random numbers, so the two
        // sides differ and the noise sounds wide.
        OnePole filter;
        c.add (0, loopSeconds, channel == 0 ? -0.9f : 0.9f, [&, loopSeconds] (double t)
               { return 0.5 * filter.lowpass (noise (random), 700.0) * (0.6 - 0.4 * std::cos (twoPi * t / loopSeconds)); });
    }

    constexpr int bells[][2] = { { 0, 76 }, { 6, 81 }, { 12, 83 }, { 20, 84 }, { 26, 79 } };

    // Notes alternate between left and right, and the last ones ring over into the loop's start.
    for (size_t i = 0; i < std::size (bells); ++i)
        bell (c, c.at16th (bells[i][0]), hz (bells[i][1]), 0.25, i % 2 == 0 ? -0.5f : 0.5f);

    return c.finish();
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // The target is replaced only after a complete write; on an early return the temporary file is
    // deleted and an existing target stays.
    juce::TemporaryFile temporary (file);

    {
        // This block ends before the replacement, so that the writer has completed the header and
        // closed the file by then.
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sr, 2, 24, {}, 0));

        if (writer == nullptr)
            return false;

        // The writer owns the stream from here on. Until it exists the unique_ptr keeps ownership,
        // as a failed createWriterFor does not delete the stream.
        stream.release();

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

//==============================================================================
enum Loop
{
    // Default of a TrackRecipe, marking a track the recipe leaves empty; it must never be used as
    // an index.
    none = -1,
    drumLoop,
    bassLoop,
    chordLoop,
    padLoop,
    percussionLoop,
    textureLoop
};

struct TrackRecipe
{
    int loop = none;
    OVSlicerMode slices = OVSlicerMode::Slices8;
    uint8_t volume = 80;
    int8_t pan = 0;
    // For example, 0xfff0 is silent on steps 0 to 3 and plays from step 4 to 15.
    uint16_t steps = 0; // bit s: the track plays on step s
};

struct PresetRecipe
{
    const char* name;
    OVPresetManager::Tags tags;
    // Tracks not listed keep the default and are skipped. writePresets indexes this array up to
    // OVSequencer::numTracks, so it must hold at least that many.
    std::array<TrackRecipe, 6> tracks;
};

// Genre indices: 2 Ambient, 10 Breakbeat, 14 Chill Out, 20 Downtempo, 21 Drone, 26 Electronica,
// 31 Future, 37 Hip Hop, 45 Lo-Fi, 62 Trap.
const PresetRecipe recipes[] = {
    { "Future Beat 02 - 110bpm",
      { 31, 37, 26 },
      { { { drumLoop, OVSlicerMode::Slices16, 90, 0, 0xffff },
          { bassLoop, OVSlicerMode::Slices8, 84, 0, 0x3fff },
          { chordLoop, OVSlicerMode::Slices8, 72, -10, 0xffff },
          { padLoop, OVSlicerMode::Slices4, 60, 0, 0xffff },
          { percussionLoop, OVSlicerMode::Slices16, 68, 18, 0xfff0 },
          { textureLoop, OVSlicerMode::Slices4, 56, -18, 0xff00 } } } },
    { "Future Beat 02 - Drum Break",
      { 10, 31, 0 },
      { { { drumLoop, OVSlicerMode::Slices16, 92, 0, 0xffff },
          { bassLoop, OVSlicerMode::Slices8, 80, 0, 0x0f0f },
          { percussionLoop, OVSlicerMode::Slices16, 74, 12, 0xffff } } } },
    { "Future Beat 02 - Night Keys",
      { 14, 20, 45 },
      { { { chordLoop, OVSlicerMode::Slices8, 80, -6, 0xffff },
          { padLoop, OVSlicerMode::Slices4, 66, 0, 0xffff },
          { bassLoop, OVSlicerMode::Slices8, 78, 0, 0xf0f0 },
          { textureLoop, OVSlicerMode::Slices4, 62, 10, 0xffff },
          { percussionLoop, OVSlicerMode::Slices16, 58, 20, 0x3333 } } } },
    { "Future Beat 02 - Half Steps",
      { 31, 62, 0 },
      { { { drumLoop, OVSlicerMode::Slices16, 90, 0, 0x5555 },
          { bassLoop, OVSlicerMode::Slices8, 86, 0, 0xffff },
          { chordLoop, OVSlicerMode::Slices8, 70, -12, 0xaaaa },
          { percussionLoop, OVSlicerMode::Slices16, 66, 16, 0xffff },
          { textureLoop, OVSlicerMode::Slices4, 54, -16, 0xffff } } } },
    { "Future Beat 02 - Ambient Drift",
      { 2, 21, 0 },
      { { { padLoop, OVSlicerMode::Slices4, 78, 0, 0xffff },
          { textureLoop, OVSlicerMode::Slices4, 72, 0, 0xffff },
          { chordLoop, OVSlicerMode::Slices8, 52, 14, 0x00ff } } } },
};

// With 16 steps of a sixteenth the pattern is one bar: a loop of n bars plays at its own
// speed with the multiplier 1 / n.
OVTrackFactor factorOfBars (int bars)
{
    // The last case stands for four bars, the only other length in loopBars; a loop of another
    // length needs its own case.
    return bars == 1 ? OVTrackFactor::Two : bars == 2 ? OVTrackFactor::One
                                                      : OVTrackFactor::Half;
}
} // namespace

const char* const OVFactoryContent::loopFolderName = "Future Beat 02";

// These names serve both to write the files and to find them again for the presets.
const juce::StringArray OVFactoryContent::loopNames { "Drums 110bpm", "Bass 110bpm", "Chords 110bpm", "Pad 110bpm", "Percussion 110bpm", "Texture 110bpm" };

juce::AudioBuffer<float> OVFactoryContent::renderLoop (int index)
{
    switch (index)
    {
        case drumLoop:
            return drums();
        case bassLoop:
            return bass();
        case chordLoop:
            return chords();
        case padLoop:
            return pad();
        case percussionLoop:
            return percussion();
        case textureLoop:
            return texture();
        default:
            // An index outside the loops, none included, gives a buffer without channels or
            // samples.
            return {};
    }
}

bool OVFactoryContent::writeLoops (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.createDirectory())
        return false;

    // Stops at the first failure; loops already written stay in the folder.
    for (int i = 0; i < loopNames.size(); ++i)
        if (! writeWav (folder.getChildFile (loopNames[i] + ".wav"), renderLoop (i)))
            return false;

    return true;
}

bool OVFactoryContent::writePresets (OVManager& manager, OVPresetManager& presets, const juce::File& loopFolder)
{
    auto& sequencer = manager.sequencer;

    for (const auto& recipe : recipes)
    {
        // Starting from the initial preset each time keeps one recipe's tracks and settings from
        // leaking into the next.
        presets.loadPreset ("F" + OVConstants::initPresetName, OVPresetManager::LoadingMode::load);
        manager.getPlayhead().setQuantization (OVQuantization::sixteenth);
        sequencer.setPoly (true, false);

        // Starts with every step off, so skipped tracks stay silent.
        OVPattern::Cells cells {};

        for (int t = 0; t < OVSequencer::numTracks; ++t)
        {
            const auto& part = recipe.tracks[(size_t) t];

            if (part.loop == none)
                continue;

            auto& track = sequencer.getTrack (t);

            if (! track.getAudioFile().loadFileNow (ovk::File (loopFolder.getChildFile (loopNames[part.loop] + ".wav"))))
                return false;

            track.setSlicerMode (part.slices, true);
            track.setFactor (factorOfBars (loopBars[part.loop]));
            track.setVolume (part.volume);
            track.setPan (part.pan);

            // Moves bit s to the lowest place and tests it: 0xf0f0 gives 0 for step 3 and 1 for
            // step 4.
            for (int s = 0; s < OVPattern::numSteps; ++s)
                cells[(size_t) s][(size_t) t] = (part.steps >> s) & 1;
        }

        sequencer.setPattern (cells);

        // Saved after the tracks and the pattern are set. A failure ends the run but leaves the
        // presets saved before it.
        if (! presets.savePreset ("F" + juce::String (recipe.name), recipe.tags))
            return false;
    }

    return true;
}

bool OVFactoryContent::install (const OVDataFolders& folders)
{
    const auto loopFolder = folders.factorySamplesFolder.getChildFile (loopFolderName);

    // The checks run from left to right, so no loop is written unless both folders are usable.
    if (! folders.presetsFolderIsUsable() || ! folders.documentsFolderIsUsable() || ! writeLoops (loopFolder))
        return false;

    // The processor is never prepared and shows no editor, so it leaves the first run to the
    // program's own first start.
    OVProcessor processor;
    auto& manager = processor.getManager();
    return writePresets (manager, manager.presetManager, loopFolder);
}
