#pragma once

#include "CallSync.h"
#include "EditorProcessorInterface.h"
#include "Measurement.h"
#include "Parameters.h"
#include "Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class StereoSeparationProcessor;
class TalvoSplitLookAndFeel;

// The fixed ids of the inner graph's nodes.
inline const juce::AudioProcessorGraph::NodeID inputNodeId { 1 };
inline const juce::AudioProcessorGraph::NodeID outputNodeId { 2 };
inline const juce::AudioProcessorGraph::NodeID stemsNodeId { 3 };

struct StemNodeIds
{
    int focusEqNodeId;
    int mainGainNodeId;
    int invertedGainNodeId;
};

// Indexed by StemProperties::Instrument.
inline constexpr std::array<StemNodeIds, StemProperties::numInstruments> stemNodeIds { {
    { 4, 5, 6 },    // Vocal
    { 7, 8, 9 },    // Bass
    { 10, 11, 12 }, // Drums
    { 13, 14, 15 }, // Other
} };

// The plug-in: one per instance the host creates. Its audio work is an inner graph, rebuilt by every
// prepareToPlay, of one stems node, per stem a Focus EQ node and two gain nodes, summed onto "Output"
// and (when the host enables it) "InvOut". A dry delay line of the graph's latency keeps the host's
// bypass time-aligned. The processor owns the eighteen parameters, whose tree is the instance state,
// and the per-user settings.
//
// Threads: construction, destruction, state and every change, preparation and release of the graph on
// the message thread; prepareToPlay and releaseResources on whichever thread the host uses (they make
// the new nodes there and hand the graph steps to the message thread); processBlock on the audio
// thread, where nothing allocates or locks.
class TalvoSplitProcessor final : public juce::AudioProcessor,
                                  public EditorProcessorInterface
{
public:
    TalvoSplitProcessor();
    ~TalvoSplitProcessor() override;

    static BusesProperties createBusesProperties();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    //==============================================================================
    // For the editor.
    juce::AudioProcessor& getAudioProcessor() noexcept override { return *this; }
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept override { return valueTreeState; }
    Settings& getSettings() noexcept override { return settings; }

    // Whether the last block carried a non-zero input sample. Any thread.
    bool hasInputSignal() const noexcept override { return inputSignalPresent.load(); }

    bool isInvertedOutputMuted() const override;
    void setInvertedOutputMuted (bool shouldBeMuted);
    void applyInvertedOutputMuted() override;

    // The stem's Focus EQ node's oldest snapshot, through the nodes published when the graph was last
    // built: a rebuild on the message thread waits for a pull that is running, and a pull during a
    // rebuild finds nothing. The editor's render thread.
    std::optional<Model::Measurement> pullMeasurement (StemProperties::Instrument stem) override;

    // The state tree's "uiState" child, created when missing.
    juce::ValueTree getUiState();

    // The processor itself for the graph's input and output node, else the node's processor or null.
    juce::AudioProcessor* getNodeProcessor (juce::AudioProcessorGraph::NodeID nodeId);

    // Null before the first prepareToPlay. Throws std::out_of_range for an index above 3.
    StereoSeparationProcessor* getStereoSeparationNode (StemProperties::Instrument stem);

    // Per stem, in stem order, the oldest analysis snapshot not yet taken.
    std::array<std::optional<Model::Measurement>, StemProperties::numInstruments> getFrequencyAzimuthPoints();

    // Whether the last prepareToPlay completed: until then, and after a preparation that failed, every
    // block is silent.
    bool isPrepared() const noexcept { return prepared.load(); }

    // How long prepareToPlay and releaseResources, called on another thread, wait for an unresponsive
    // message thread before they give the step up. For test harnesses.
    void setMessageThreadWaitLimit (std::chrono::milliseconds limit) noexcept { messageThreadWaitLimit = limit; }

    static constexpr const char* stateVersion = "2.0.0+e77397a";
    static constexpr int chunkVersion = 1;

private:
    void releaseResourcesIfNeeded();
    bool prepareGraph (double sampleRate, int samplesPerBlock);
    struct GraphNode
    {
        juce::AudioProcessorGraph::NodeID id;
        std::unique_ptr<juce::AudioProcessor> processor;
    };

    std::vector<GraphNode> createNodes();
    void buildGraph (std::vector<GraphNode>& nodes);
    void connectStereo (juce::AudioProcessorGraph::NodeID sourceNodeId, int sourceBus,
                        juce::AudioProcessorGraph::NodeID destinationNodeId, int destinationBus);
    bool runGraphStep (const char* stepName, const std::function<void()>& step);

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, bool bypassed);
    void processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, bool bypassed);
    void pushDryDelay (const juce::AudioBuffer<float>& buffer);
    bool updateInputSignalFlag (const juce::AudioBuffer<float>& buffer);
    void copyDryToOutput (juce::AudioBuffer<float>& buffer);

    void publishFocusEqNodes (bool graphIsBuilt);

    Settings settings;
    juce::AudioProcessorValueTreeState valueTreeState;
    std::atomic<bool> inputSignalPresent { false };
    std::atomic<bool> prepared { false };
    juce::AudioProcessorGraph graph;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> dryDelay;
    juce::AudioBuffer<float> dryBuffer;
    std::shared_ptr<TalvoSplitLookAndFeel> lookAndFeel;

    // The Focus EQ nodes as the render thread reaches them; null while the graph is being rebuilt.
    std::mutex focusEqNodesLock;
    std::array<StereoSeparationProcessor*, StemProperties::numInstruments> focusEqNodes {};

    int preparedBlockSize = 0;
    int numDryChannels = 0;
    // Prepared at a rate the separation does not support: "Output" carries the delayed input.
    bool passesInputThrough = false;
    double loggedUnsupportedRate = 0.0;
    bool graphMayHoldResources = false; // its preparation step was started
    std::chrono::milliseconds messageThreadWaitLimit = defaultUnresponsiveLimit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoSplitProcessor)
};

// The process-wide look-and-feel: made by the first caller, deleted with the last share, which first
// stops it being the framework's default.
std::shared_ptr<TalvoSplitLookAndFeel> getSharedLookAndFeel();

// Applies the message-thread rule to one graph step: through callSync, except in Ableton Live hosting
// the processor as an Audio Unit off the message thread, where the caller runs it.
CallSyncOutcome runOnMessageThreadIfNeeded (juce::AudioProcessor& processor, const std::function<void()>& step,
                                            std::chrono::milliseconds unresponsiveLimit = defaultUnresponsiveLimit);
