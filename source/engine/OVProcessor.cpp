#include "OVProcessor.h"

#include "OVConstants.h"
#include "OVStateXml.h"

#include <cmath>
#include <limits>

juce::AudioProcessor::BusesProperties OVProcessor::makeBusLayout()
{
    auto buses = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    for (int t = 1; t <= OVPlayheadBase::numTracks; ++t)
        buses = buses.withOutput ("Track " + juce::String (t), juce::AudioChannelSet::stereo(), true);

    return buses;
}

namespace
{
// Only these hosts report a PPQ position that is more reliable than their sample time.
bool prefersPpqPosition (juce::AudioProcessor::WrapperType wrapper, const juce::PluginHostType& host)
{
    return wrapper == juce::AudioProcessor::wrapperType_AudioUnitv3
           || (wrapper == juce::AudioProcessor::wrapperType_VST3 && host.isCubase());
}
} // namespace

OVProcessor::OVProcessor (EditorFactory editorFactory)
    : juce::AudioProcessor (makeBusLayout())
    , makeEditor (std::move (editorFactory))
    , usePpqPosition (prefersPpqPosition (wrapperType, hostType))
    , playhead (*this)
    , manager (*this, playhead)
    , sequencer (manager.sequencer)
{
    if (! isStandalone())
    {
        auto bypass = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false);
        bypassParameter = bypass.get();
        addParameter (bypass.release());
    }
}

OVProcessor::~OVProcessor() = default;

const juce::String OVProcessor::getName() const
{
    return "Driftwave";
}

const juce::String OVProcessor::getProgramName (int)
{
    return OVConstants::initPresetName;
}

double OVProcessor::getTailLengthSeconds() const
{
    // The output never ends on its own; hosts read only infinity as an endless tail.
    return std::numeric_limits<double>::infinity();
}

juce::AudioProcessorParameter* OVProcessor::getBypassParameter() const
{
    return bypassParameter;
}

juce::AudioProcessorEditor* OVProcessor::createEditor()
{
    manager.presetManager.keepFirstRun();
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

void OVProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    manager.presetManager.keepFirstRun();
    playhead.sampleRate = sampleRate;
    playhead.blockSize = blockSize;

    auto* mainBus = getBus (false, 0);
    const auto mainChannels = mainBus != nullptr ? mainBus->getNumberOfChannels() : 0;
    playhead.numChannels = (uint8_t) mainChannels;

    prepared = false;

    if (mainChannels == 0 || sampleRate < 11025.0)
        return;

    for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
    {
        auto* bus = getBus (false, t + 1);
        playhead.trackChannels[t] = (uint8_t) juce::jmax (mainChannels, bus != nullptr ? bus->getNumberOfChannels() : 0);
    }

    playhead.updateLengths (true, true);
    sequencer.prepareToPlay();
    manager.samplePlayer.prepareToPlay (blockSize, sampleRate);

    if (previewBuffer.getNumChannels() != mainChannels || previewBuffer.getNumSamples() != blockSize)
        previewBuffer.setSize (mainChannels, blockSize);

    prepared = true;
}

void OVProcessor::releaseResources()
{
    // A host that renders after releasing gets silence, never the freed buffers.
    prepared = false;
    sequencer.releaseResources();
    manager.samplePlayer.releaseResources();
    previewBuffer.setSize (0, 0);
}

bool OVProcessor::isBypassOn() const noexcept
{
    return bypassParameter != nullptr && static_cast<const juce::AudioProcessorParameter*> (bypassParameter)->getValue() > 0.5f;
}

void OVProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const ovk::AudioThreadScope audioThread;

    // An offline render outruns the loads of a state restored just before it.
    if (isNonRealtime())
        pendingLoads.waitForLoads();

    manager.midiManager.handleHostMidi (midi);

    updatePlayheadFromHost();

    // Blocks longer than the prepared size are rendered in prepared-size pieces, so that no
    // per-block buffer is ever overrun.
    const auto pieceLength = juce::jmax (1, (int) playhead.blockSize);

    for (int start = 0; start < buffer.getNumSamples(); start += pieceLength)
        renderPiece (buffer, start, juce::jmin (pieceLength, buffer.getNumSamples() - start));
}

void OVProcessor::renderPiece (juce::AudioBuffer<float>& buffer, int startSample, int n) noexcept
{
    juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), startSample, n);
    piece.clear();

    if (! prepared || playhead.numChannels == 0 || playhead.rangeLength < 1 || playhead.stepLength < 1 || playhead.sampleRate < 11025.0)
        return;

    // Pre-roll: samples before the transport reaches 0 stay silent.
    const auto offset = playhead.position >= 0 ? 0 : (int) juce::jmin (-playhead.position, (int64_t) n);
    const auto len = n - offset;

    auto main = getBusBuffer (piece, false, 0);
    mainBuffer.setDataToReferTo (main.getArrayOfWritePointers(), juce::jmin (main.getNumChannels(), (int) playhead.numChannels), offset, len);

    for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
    {
        auto& view = trackBuffers[(size_t) t];
        auto* bus = getBus (false, t + 1);

        if (bus != nullptr && bus->isEnabled())
        {
            auto output = getBusBuffer (piece, false, t + 1);
            view.setDataToReferTo (output.getArrayOfWritePointers(), output.getNumChannels(), offset, len);
        }
        else
        {
            view.setSize (0, 0, false, false, true);
        }
    }

    // The sequencer sees the transport at the first sample it renders, so that after a
    // pre-roll transport 0 is the start of the pattern on every path that syncs from it.
    playhead.position += offset;

    const auto on = isBypassOn();

    if (lastBypass && ! on)
        sequencer.syncPlayPosition (true, false);

    sequencer.getNextAudioBlock (lastBypass && on ? nullptr : &mainBuffer, trackBuffers, len);

    // The bypass fades over the samples this piece rendered, on every output.
    if (on != lastBypass)
    {
        const auto from = on ? 1.0f : 0.0f;

        for (int c = 0; c < piece.getNumChannels(); ++c)
            piece.applyGainRamp (c, offset, len, from, 1.0f - from);

        lastBypass = on;
    }

    previewBuffer.clear();
    manager.samplePlayer.getNextAudioBlock ({ &previewBuffer, 0, n });

    if (! previewBuffer.hasBeenCleared())
        for (int c = 0; c < juce::jmin (mainBuffer.getNumChannels(), previewBuffer.getNumChannels()); ++c)
            mainBuffer.addFrom (c, 0, previewBuffer, c, 0, len);

    playhead.position += len;
    playhead.publishPosition();
}

void OVProcessor::updatePlayheadFromHost()
{
    if (! playhead.sync)
        return;

    auto* hostPlayHead = getPlayHead();

    if (hostPlayHead == nullptr)
        return;

    const auto info = hostPlayHead->getPosition();

    if (! info.hasValue())
        return;

    // A preset preview runs its own transport; only the host's tempo reaches it.
    const auto previewing = manager.presetManager.isPreviewPlaying();
    const auto justStarted = ! previewing && ! playhead.performMode && info->getIsPlaying() && ! playhead.playing;

    if (! previewing && ! playhead.performMode)
        playhead.setPlaying (info->getIsPlaying(), false, false);

    if (const auto bpm = info->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        playhead.setTempo (*bpm, true);

    if (previewing || playhead.performMode)
        return;

    const auto ppq = info->getPpqPosition();

    if (usePpqPosition && ppq.hasValue() && std::isfinite (*ppq) && *ppq != 0.0)
        playhead.position = (int64_t) (*ppq * playhead.samplesPerBeat + 0.5);
    else if (const auto samples = info->getTimeInSamples(); samples.hasValue())
        playhead.position = *samples;

    // A loop longer than the range resumes at the bar that matches the host's position; a
    // start in the pre-roll first sounds at transport 0, in bar 0.
    if (justStarted && playhead.rangeLength > 0)
    {
        const auto firstSounding = juce::jmax ((int64_t) 0, playhead.position);

        for (int t = 0; t < OVPlayheadBase::numTracks; ++t)
        {
            const auto bars = (int64_t) juce::jmax ((uint8_t) 1, playhead.trackStates[t].barsPerSample);
            const auto bar = (firstSounding / playhead.rangeLength) % bars;
            sequencer.getTrack (t).getPositionUnit().setPosition ((uint8_t) bar);
        }
    }
}

void OVProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root (OVConstants::stateId);

    // The audio thread changes the model between blocks only, so a state taken under the
    // callback lock is never torn; the sample files are looked up after it is released.
    manager.saveState (root, false, &getCallbackLock());

    if (bypassParameter != nullptr)
        root.setAttribute ("host-bypass", isBypassOn() ? 1 : 0);

    copyXmlToBinary (root, destData);
}

void OVProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto root = OVStateXml::fromBinary (data, sizeInBytes);

    if (root == nullptr || ! root->hasTagName (OVConstants::stateId))
        return;

    manager.loadState (*root, false);
    pendingLoads.noteLoads();

    if (bypassParameter != nullptr)
    {
        juce::AudioProcessorParameter& bypass = *bypassParameter;
        const auto value = root->getBoolAttribute ("host-bypass") ? 1.0f : 0.0f;
        bypass.setValue (value);
        bypass.sendValueChangedMessageToListeners (value);
    }
}

bool OVProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty())
        return false;

    const auto numOutputs = layouts.outputBuses.size();

    if (numOutputs != 1 && numOutputs != numOutputBuses)
        return false;

    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    if (! isMonoOrStereo (layouts.outputBuses.getReference (0)))
        return false;

    for (int b = 1; b < numOutputs; ++b)
    {
        const auto& set = layouts.outputBuses.getReference (b);

        if (! set.isDisabled() && ! isMonoOrStereo (set))
            return false;
    }

    return true;
}
