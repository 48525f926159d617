#pragma once

#include "AudioProcessorBindings.h"
#include "GraphNodeProcessor.h"
#include "Measurement.h"
#include "StereoSeparationProcessorImpl.h"

#include <memory>
#include <optional>

// The graph node around one stem's Focus EQ engine: three stereo buses ("Input"; "Output", what the
// Focus EQ keeps; "InvOut", the complement) and the processor calls, all forwarded to the engine. The
// node keeps no signal state of its own, and never bypasses its engine.
class StereoSeparationProcessor final : public GraphNodeProcessor
{
public:
    using Impl = StereoSeparationProcessorImpl;

    // The engine finds its six frame parameters in the given state, which must outlive the node.
    explicit StereoSeparationProcessor (juce::AudioProcessorValueTreeState& parameterState);
    ~StereoSeparationProcessor() override;

    static BusesProperties createBusesProperties();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // Silences "InvOut". Any thread; the audio thread reads it once per block.
    void setInvertedOutputMuted (bool shouldBeMuted) noexcept;

    // The oldest analysis snapshot not yet taken, if any. One reader thread at a time.
    std::optional<Model::Measurement> pullMeasurement();

private:
    // What the engine sees of this node and of the parameter state.
    AudioProcessorNode engineNode;
    ValueTreeFrameParameters frameParameters;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoSeparationProcessor)
};

std::unique_ptr<StereoSeparationProcessor> createStereoSeparationProcessor (juce::AudioProcessorValueTreeState& parameterState);
