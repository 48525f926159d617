#pragma once

#include "GraphNodeProcessor.h"

#include <memory>

namespace tavrin
{
class StemsInstance;
}

// The graph node that splits the stereo input ("Input") into four stereo stems ("Vocal", "Bass",
// "Drums", "Other", channels 2b and 2b + 1 of the buffer). It does no signal processing on the audio
// thread: each block goes to a worker thread that runs the stem separation engine between two
// lock-free rings, and the stems come back after a pre-roll, so that every stem lags the input by
// exactly the reported latency (6742 samples at 44100 Hz).
//
// The audio thread waits for the worker only when rendering offline or while blocks arrive in a burst
// during the pre-roll, and then for a bounded time; stem samples that are not ready are silence, and
// the node drops or pads the worker's output to stay aligned with the reported latency afterwards.
class StemsProcessor final : public GraphNodeProcessor
{
public:
    // The parameter state must outlive the node; the four Isolation parameters are read from it.
    explicit StemsProcessor (juce::AudioProcessorValueTreeState& state);
    // Waits for the worker to finish the engine block it is in (as preparation and release do), then
    // destroys the engine.
    ~StemsProcessor() override;

    static BusesProperties createBusesProperties();

    // The host rates the engine separates at (11025 to 192000 Hz). At other rates the node makes no
    // engine and is silent.
    static bool isSupportedSampleRate (double sampleRate) noexcept;

    // Message thread. The engine is created at the first preparation (and again only for a new rate);
    // later ones keep it, empty the worker's rings and re-arm the pre-roll.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    // Message thread. Stops the worker (after its current block); the node is silent until the next
    // preparation. The engine is kept.
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    // The engine behind the node, null before a successful preparation.
    const tavrin::StemsInstance* getStemsInstance() const noexcept;
    bool isReady() const noexcept;

    const juce::String getName() const override;

    class Impl;

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemsProcessor)
};
