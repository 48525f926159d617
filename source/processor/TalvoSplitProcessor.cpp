#include "TalvoSplitProcessor.h"

#include "Editor.h"
#include "GainProcessor.h"
#include "HostType.h"
#include "ScopedSuspendProcessing.h"
#include "StateChunk.h"
#include "StemsProcessor.h"
#include "StereoSeparationProcessor.h"
#include "TalvoSplitLookAndFeel.h"

#include <cmath>
#include <stdexcept>

namespace
{
using NodeID = juce::AudioProcessorGraph::NodeID;

using StateChunk::chunkVersionId;
using StateChunk::invertedOutputMutedId;
using StateChunk::parameterIdId;
using StateChunk::parameterTreeId;
using StateChunk::stateVersionId;
using StateChunk::uiStateId;

NodeID toNodeId (int id) { return NodeID { static_cast<juce::uint32> (id) }; }

int channelCountOfBus (const juce::AudioProcessor& processor, bool isInput, int bus)
{
    return bus < processor.getBusCount (isInput) ? processor.getChannelCountOfBus (isInput, bus) : 0;
}

void log (const juce::String& message) { juce::Logger::writeToLog ("TALVO SPLIT 2: " + message); }

// Runs one of the editor's state callbacks; whatever it throws must not reach the host.
void runCallback (const std::function<void()>& callback, const char* name)
{
    if (! callback)
        return;

    try
    {
        callback();
    }
    catch (const std::exception& e)
    {
        log (juce::String (name) + " failed: " + e.what());
    }
    catch (...)
    {
        log (juce::String (name) + " failed");
    }
}

} // namespace

//==============================================================================
TalvoSplitProcessor::TalvoSplitProcessor()
    : juce::AudioProcessor (createBusesProperties()),
      valueTreeState (createValueTreeState (*this))
{
    lookAndFeel = getSharedLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    valueTreeState.state.setProperty (stateVersionId, stateVersion, nullptr);
    valueTreeState.state.setProperty (chunkVersionId, chunkVersion, nullptr);
    // Made now, so an editor that opens later finds it rather than adding it under a host's save.
    valueTreeState.state.getOrCreateChildWithName (uiStateId, nullptr);
}

TalvoSplitProcessor::~TalvoSplitProcessor() = default;

juce::AudioProcessor::BusesProperties TalvoSplitProcessor::createBusesProperties()
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    if (! HostType::isWaveLab (HostType::get()))
        buses = buses.withOutput ("InvOut", juce::AudioChannelSet::stereo(), false);

    return buses;
}

const juce::String TalvoSplitProcessor::getName() const { return "TALVO SPLIT 2 2.0.0"; }

bool TalvoSplitProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    for (const auto& bus : layout.inputBuses)
        if (bus != juce::AudioChannelSet::stereo() && bus != juce::AudioChannelSet::mono())
            return false;

    for (const auto& bus : layout.outputBuses)
        if (bus != juce::AudioChannelSet::stereo() && ! bus.isDisabled())
            return false;

    return true;
}

//==============================================================================
CallSyncOutcome runOnMessageThreadIfNeeded (juce::AudioProcessor& processor, const std::function<void()>& step,
                                            std::chrono::milliseconds unresponsiveLimit)
{
    if (! step)
        throw std::bad_function_call();

    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const auto onMessageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();

    if (! onMessageThread && HostType::isAbletonLive (HostType::get())
        && processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnit)
    {
        step();
        return CallSyncOutcome::ran;
    }

    return callSync (step, unresponsiveLimit);
}

bool TalvoSplitProcessor::runGraphStep (const char* stepName, const std::function<void()>& step)
{
    const auto outcome = runOnMessageThreadIfNeeded (*this, step, messageThreadWaitLimit);

    if (outcome == CallSyncOutcome::ran)
        return true;

    log (juce::String ("the graph's ") + stepName + " step " + describe (outcome)
         + "; the output is silent until the next preparation");
    return false;
}

void TalvoSplitProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    releaseResourcesIfNeeded();

    // Nothing may leave towards the host: a preparation that fails leaves the processor unprepared,
    // and its blocks silent.
    try
    {
        if (! prepareGraph (sampleRate, samplesPerBlock))
            return;
    }
    catch (const std::exception& e)
    {
        log (juce::String ("preparation failed: ") + e.what());
        return;
    }
    catch (...)
    {
        log ("preparation failed");
        return;
    }

    prepared.exchange (true);
}

bool TalvoSplitProcessor::prepareGraph (double sampleRate, int samplesPerBlock)
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0) || samplesPerBlock <= 0)
    {
        log ("cannot prepare for " + juce::String (sampleRate) + " Hz and blocks of " + juce::String (samplesPerBlock)
             + " samples");
        return false;
    }

    const auto numIns = channelCountOfBus (*this, true, 0);
    const auto numOuts = channelCountOfBus (*this, false, 0) + channelCountOfBus (*this, false, 1);

    // The new nodes are made here; the graph itself changes only on the message thread, where it also
    // rebuilds its processing order: changing it here could race that rebuild.
    auto nodes = createNodes();

    if (! runGraphStep ("reconfiguration", [this, numIns, numOuts, sampleRate, samplesPerBlock, &nodes] {
            graph.setPlayConfigDetails (numIns, numOuts, sampleRate, samplesPerBlock);

            publishFocusEqNodes (false);

            if (graph.getNumNodes() > 0)
                graph.clear();

            buildGraph (nodes);
            publishFocusEqNodes (true);
            applyInvertedOutputMuted();
        }))
        return false;

    // The dry path carries the input channels; a mono input feeds both main outputs when bypassed.
    numDryChannels = juce::jmax (1, numIns);
    dryDelay.prepare ({ sampleRate, static_cast<juce::uint32> (samplesPerBlock), static_cast<juce::uint32> (numDryChannels) });

    if (dryBuffer.getNumChannels() != numDryChannels || dryBuffer.getNumSamples() != samplesPerBlock)
        dryBuffer.setSize (numDryChannels, samplesPerBlock);

    graphMayHoldResources = true;

    if (! runGraphStep ("preparation", [this, sampleRate, samplesPerBlock] { graph.prepareToPlay (sampleRate, samplesPerBlock); }))
        return false;

    const auto latency = juce::jmax (0, graph.getLatencySamples());
    dryDelay.setMaximumDelayInSamples (latency);
    dryDelay.setDelay (static_cast<float> (latency));

    passesInputThrough = ! StemsProcessor::isSupportedSampleRate (sampleRate);

    if (passesInputThrough && sampleRate != loggedUnsupportedRate)
        log (juce::String (sampleRate) + " Hz is outside the supported sample rates of 11025 to 192000 Hz: \"Output\" passes the "
             "input through, delayed by the reported latency, and \"InvOut\" is silent.");

    loggedUnsupportedRate = passesInputThrough ? sampleRate : 0.0;

    if (latency != getLatencySamples())
        setLatencySamples (latency);

    preparedBlockSize = samplesPerBlock;
    return true;
}

std::vector<TalvoSplitProcessor::GraphNode> TalvoSplitProcessor::createNodes()
{
    using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    std::vector<GraphNode> nodes;
    nodes.reserve (15);
    nodes.push_back ({ inputNodeId, std::make_unique<IOProcessor> (IOProcessor::audioInputNode) });
    nodes.push_back ({ outputNodeId, std::make_unique<IOProcessor> (IOProcessor::audioOutputNode) });
    nodes.push_back ({ stemsNodeId, std::make_unique<StemsProcessor> (valueTreeState) });

    for (const auto stem : StemProperties::allInstruments)
    {
        const auto& ids = stemNodeIds[static_cast<size_t> (stem)];
        auto* gain = getFloatParameter (valueTreeState, makeStemParameterId (stem, StemParameterKind::Gain));
        auto* onOff = getBoolParameter (valueTreeState, makeStemParameterId (stem, StemParameterKind::OnOff));

        nodes.push_back ({ toNodeId (ids.focusEqNodeId), createStereoSeparationProcessor (valueTreeState) });
        nodes.push_back ({ toNodeId (ids.mainGainNodeId), std::make_unique<GainProcessor> (gain, onOff) });
        nodes.push_back ({ toNodeId (ids.invertedGainNodeId), std::make_unique<GainProcessor> (gain, onOff) });
    }

    return nodes;
}

void TalvoSplitProcessor::buildGraph (std::vector<GraphNode>& nodes)
{
    // Message thread, with the graph released: each change updates the graph at once, which without
    // preparation settings builds no processing order and leaves no update pending. The preparation
    // step then builds the one processing order the audio thread will use; a deferred update would build
    // a second one later, whose first block allocates on the audio thread.
    for (auto& node : nodes)
        graph.addNode (std::move (node.processor), node.id);

    connectStereo (inputNodeId, 0, stemsNodeId, 0);

    for (const auto stem : StemProperties::allInstruments)
    {
        const auto index = static_cast<int> (stem);
        const auto& ids = stemNodeIds[static_cast<size_t> (stem)];
        connectStereo (stemsNodeId, index, toNodeId (ids.focusEqNodeId), 0);
        connectStereo (toNodeId (ids.focusEqNodeId), 0, toNodeId (ids.mainGainNodeId), 0);
        connectStereo (toNodeId (ids.mainGainNodeId), 0, outputNodeId, 0);
        connectStereo (toNodeId (ids.focusEqNodeId), 1, toNodeId (ids.invertedGainNodeId), 0);
        connectStereo (toNodeId (ids.invertedGainNodeId), 0, outputNodeId, 1);
    }
}

void TalvoSplitProcessor::connectStereo (NodeID sourceNodeId, int sourceBus, NodeID destinationNodeId, int destinationBus)
{
    auto* source = getNodeProcessor (sourceNodeId);
    auto* destination = getNodeProcessor (destinationNodeId);

    // Every node here has matching input and output buses; the processor's own output buses stand for
    // the graph's input and output node. A bus that does not exist (no "InvOut" in WaveLab) is skipped,
    // and so is an output bus the host switched off: the graph's output channels are those of the
    // enabled buses alone ("InvOut" on 0 and 1 when "Output" is off).
    if (source == nullptr || destination == nullptr || sourceBus >= source->getBusCount (false)
        || destinationBus >= destination->getBusCount (false))
        return;

    if (destinationNodeId == outputNodeId && channelCountOfBus (*this, false, destinationBus) == 0)
        return;

    const auto sourceLeft = source->getChannelIndexInProcessBlockBuffer (false, sourceBus, 0);
    auto sourceRight = source->getChannelIndexInProcessBlockBuffer (false, sourceBus, 1);
    const auto destinationLeft = destination->getChannelIndexInProcessBlockBuffer (false, destinationBus, 0);
    const auto destinationRight = destination->getChannelIndexInProcessBlockBuffer (false, destinationBus, 1);

    if (sourceNodeId == inputNodeId && channelCountOfBus (*this, true, 0) < 2)
        sourceRight = sourceLeft;

    // The graph refuses channels that a node does not have: the inverted paths when "InvOut" is off.
    const juce::AudioProcessorGraph::Connection connections[] = {
        { { sourceNodeId, sourceLeft }, { destinationNodeId, destinationLeft } },
        { { sourceNodeId, sourceRight }, { destinationNodeId, destinationRight } },
    };

    for (const auto& connection : connections)
        if (graph.canConnect (connection) && ! graph.isConnected (connection))
            graph.addConnection (connection);
}

void TalvoSplitProcessor::releaseResources() { releaseResourcesIfNeeded(); }

void TalvoSplitProcessor::releaseResourcesIfNeeded()
{
    const auto wasPrepared = prepared.exchange (false);

    if (! wasPrepared && ! graphMayHoldResources)
        return;

    // A release that could not run is tried again by the next preparation or release.
    auto released = false;

    try
    {
        released = runGraphStep ("release", [this] { graph.releaseResources(); });
    }
    catch (const std::exception& e)
    {
        log (juce::String ("release failed: ") + e.what());
    }
    catch (...)
    {
        log ("release failed");
    }

    graphMayHoldResources = ! released;
}

//==============================================================================
void TalvoSplitProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    process (buffer, midiMessages, false);
}

void TalvoSplitProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    process (buffer, midiMessages, true);
}

void TalvoSplitProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, bool bypassed)
{
    updateInputSignalFlag (buffer);

    if (! prepared.load())
    {
        buffer.clear();
        return;
    }

    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= preparedBlockSize)
    {
        processChunk (buffer, midiMessages, bypassed);
        return;
    }

    // Longer than prepared: in pieces the dry path and every node were sized for. The view refers to the
    // host's channels and needs no allocation.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (preparedBlockSize, numSamples - start));
        processChunk (piece, midiMessages, bypassed);
    }
}

void TalvoSplitProcessor::processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, bool bypassed)
{
    pushDryDelay (buffer);

    graph.setPlayHead (getPlayHead());
    graph.setNonRealtime (isNonRealtime());
    graph.processBlock (buffer, midiMessages);

    // At a rate the separation does not support the stems are silent: the input passes as in bypass.
    if (bypassed || passesInputThrough)
        copyDryToOutput (buffer);
}

void TalvoSplitProcessor::pushDryDelay (const juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < numDryChannels; ++channel)
    {
        const auto* input = channel < buffer.getNumChannels() ? buffer.getReadPointer (channel) : nullptr;
        auto* delayed = dryBuffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            dryDelay.pushSample (channel, input != nullptr ? input[i] : 0.0f);
            delayed[i] = dryDelay.popSample (channel);
        }
    }
}

bool TalvoSplitProcessor::updateInputSignalFlag (const juce::AudioBuffer<float>& buffer)
{
    // Only the input channels: the host's buffer carries whatever its output channels held before.
    auto magnitude = 0.0f;

    if (! buffer.hasBeenCleared())
    {
        const auto numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());

        for (int channel = 0; channel < numInputs; ++channel)
            magnitude = juce::jmax (magnitude, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
    }

    return inputSignalPresent.exchange (magnitude > 0.0f);
}

void TalvoSplitProcessor::copyDryToOutput (juce::AudioBuffer<float>& buffer)
{
    // The main output carries the delayed input ("Output" of a mono input gets it on both sides);
    // "InvOut" has no input of its own and stays silent.
    buffer.clear();
    const auto numSamples = buffer.getNumSamples();
    const auto mainOutputs = juce::jmin (channelCountOfBus (*this, false, 0), buffer.getNumChannels());

    for (int channel = 0; channel < mainOutputs; ++channel)
        buffer.copyFrom (channel, 0, dryBuffer, juce::jmin (channel, numDryChannels - 1), 0, numSamples);
}

//==============================================================================
double TalvoSplitProcessor::getTailLengthSeconds() const { return 0.0; }
bool TalvoSplitProcessor::acceptsMidi() const { return false; }
bool TalvoSplitProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* TalvoSplitProcessor::createEditor() { return new Editor (*this); }
bool TalvoSplitProcessor::hasEditor() const { return true; }

int TalvoSplitProcessor::getNumPrograms() { return 0; }
int TalvoSplitProcessor::getCurrentProgram() { return 0; }
void TalvoSplitProcessor::setCurrentProgram (int) {}
const juce::String TalvoSplitProcessor::getProgramName (int) { return {}; }
void TalvoSplitProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
bool TalvoSplitProcessor::isInvertedOutputMuted() const
{
    const juce::ScopedLock lock (getStateLock());
    return static_cast<bool> (valueTreeState.state.getProperty (invertedOutputMutedId, false));
}

void TalvoSplitProcessor::setInvertedOutputMuted (bool shouldBeMuted)
{
    {
        const juce::ScopedLock lock (getStateLock());
        valueTreeState.state.setProperty (invertedOutputMutedId, shouldBeMuted, nullptr);
    }
    applyInvertedOutputMuted();
}

void TalvoSplitProcessor::applyInvertedOutputMuted()
{
    const auto muted = isInvertedOutputMuted();

    for (const auto stem : StemProperties::allInstruments)
        if (auto* node = getStereoSeparationNode (stem))
            node->setInvertedOutputMuted (muted);
}

juce::ValueTree TalvoSplitProcessor::getUiState()
{
    const juce::ScopedLock lock (getStateLock());
    return valueTreeState.state.getOrCreateChildWithName (uiStateId, nullptr);
}

juce::AudioProcessor* TalvoSplitProcessor::getNodeProcessor (NodeID nodeId)
{
    if (nodeId == inputNodeId || nodeId == outputNodeId)
        return this;

    if (auto* node = graph.getNodeForId (nodeId))
        return node->getProcessor();

    return nullptr;
}

StereoSeparationProcessor* TalvoSplitProcessor::getStereoSeparationNode (StemProperties::Instrument stem)
{
    const auto index = static_cast<size_t> (stem);

    if (index >= stemNodeIds.size())
        throw std::out_of_range ("invalid array<T, N> subscript");

    if (auto* node = graph.getNodeForId (toNodeId (stemNodeIds[index].focusEqNodeId)))
        return dynamic_cast<StereoSeparationProcessor*> (node->getProcessor());

    return nullptr;
}

void TalvoSplitProcessor::publishFocusEqNodes (bool graphIsBuilt)
{
    const std::scoped_lock lock (focusEqNodesLock);

    for (const auto stem : StemProperties::allInstruments)
        focusEqNodes[static_cast<size_t> (stem)] = graphIsBuilt ? getStereoSeparationNode (stem) : nullptr;
}

std::optional<Model::Measurement> TalvoSplitProcessor::pullMeasurement (StemProperties::Instrument stem)
{
    const auto index = static_cast<size_t> (stem);

    if (index >= focusEqNodes.size())
        return std::nullopt;

    const std::scoped_lock lock (focusEqNodesLock);

    if (auto* node = focusEqNodes[index])
        return node->pullMeasurement();

    return std::nullopt;
}

std::array<std::optional<Model::Measurement>, StemProperties::numInstruments> TalvoSplitProcessor::getFrequencyAzimuthPoints()
{
    std::array<std::optional<Model::Measurement>, StemProperties::numInstruments> measurements;

    for (const auto stem : StemProperties::allInstruments)
        measurements[static_cast<size_t> (stem)] = pullMeasurement (stem);

    return measurements;
}

//==============================================================================
void TalvoSplitProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const ScopedSuspendProcessing suspended (*this);

    runCallback (beforeGetStateCallback.get(), "saving the editor state");

    // The copy first mirrors every parameter's current value into the tree, so a save right after a
    // change never stores the value from before it.
    const auto state = [this] {
        const juce::ScopedLock lock (getStateLock());
        return valueTreeState.copyState();
    }();

    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void TalvoSplitProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const ScopedSuspendProcessing suspended (*this);

    const auto loaded = sizeInBytes > 0 ? StateChunk::read (data, static_cast<size_t> (sizeInBytes)) : juce::ValueTree();
    const auto& loadedVersion = loaded.getProperty (chunkVersionId);

    // Only a chunk of this format: anything unreadable, foreign or of another version changes nothing,
    // and neither does one without a single parameter of ours (applied, it would reset them all).
    const auto refusal = [&]() -> juce::String {
        if (sizeInBytes <= 0)
            return "it is empty";
        if (! loaded.isValid())
            return "it is not a readable state";
        if (! loaded.hasType (valueTreeState.state.getType()))
            return "it is not a state of this plug-in";
        if (! ((loadedVersion.isInt() || loadedVersion.isInt64()) && loadedVersion == valueTreeState.state.getProperty (chunkVersionId)))
            return "its chunk version is " + (loadedVersion.isVoid() ? juce::String ("missing") : "\"" + loadedVersion.toString() + "\"")
                 + ", not " + valueTreeState.state.getProperty (chunkVersionId).toString();

        for (const auto& child : loaded)
            if (child.hasType (parameterTreeId) && child.getProperty (parameterIdId).isString()
                && valueTreeState.getParameter (child.getProperty (parameterIdId).toString()) != nullptr)
                return {};

        return "it holds no parameter of this plug-in";
    }();

    if (refusal.isNotEmpty())
    {
        log ("a state of " + juce::String (juce::jmax (0, sizeInBytes)) + " bytes was refused (" + refusal
             + "); the current state is kept.");
    }
    else
    {
        const auto newState = StateChunk::sanitise (loaded, valueTreeState, stateVersion, chunkVersion);
        const juce::ScopedLock lock (getStateLock());

        // The live "uiState" object survives the load with its listeners (the editor's), and takes the
        // loaded properties.
        auto liveUi = valueTreeState.state.getOrCreateChildWithName (uiStateId, nullptr);
        valueTreeState.state.removeChild (liveUi, nullptr);

        valueTreeState.replaceState (newState);

        auto loadedUi = valueTreeState.state.getOrCreateChildWithName (uiStateId, nullptr);
        valueTreeState.state.removeChild (loadedUi, nullptr);
        valueTreeState.state.appendChild (liveUi, nullptr);
        replaceTreeContents (loadedUi, liveUi);
    }

    applyInvertedOutputMuted();
    runCallback (afterSetStateCallback.get(), "restoring the editor state");
}

//==============================================================================
std::shared_ptr<TalvoSplitLookAndFeel> getSharedLookAndFeel()
{
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<TalvoSplitLookAndFeel> current;
    };

    static Holder holder;
    const juce::SpinLock::ScopedLockType lock (holder.lock);

    if (auto existing = holder.current.lock())
        return existing;

    // A default look-and-feel that is deleted would leave the framework's components drawing with it:
    // the last share hands the default back to the framework first.
    std::shared_ptr<TalvoSplitLookAndFeel> created (new TalvoSplitLookAndFeel(), [] (TalvoSplitLookAndFeel* lookAndFeel) {
        if (juce::MessageManager::existsAndIsLockedByCurrentThread()
            && &juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

        delete lookAndFeel;
    });
    holder.current = created;
    return created;
}
