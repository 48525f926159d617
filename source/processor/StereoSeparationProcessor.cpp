#include "StereoSeparationProcessor.h"

#include "HostType.h"

StereoSeparationProcessor::StereoSeparationProcessor (juce::AudioProcessorValueTreeState& parameterState)
    : GraphNodeProcessor (createBusesProperties()),
      engineNode (*this, HostType::get()),
      frameParameters (parameterState),
      impl (std::make_unique<Impl> (engineNode, frameParameters))
{
}

// The engine goes before the base it refers to.
StereoSeparationProcessor::~StereoSeparationProcessor() { impl.reset(); }

juce::AudioProcessor::BusesProperties StereoSeparationProcessor::createBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withOutput ("InvOut", juce::AudioChannelSet::stereo(), true);
}

const juce::String StereoSeparationProcessor::getName() const { return "TALVO SPLIT 2"; }

void StereoSeparationProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    impl->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
}

void StereoSeparationProcessor::releaseResources() { impl->reset(); }

void StereoSeparationProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    impl->processBlock (buffer, midiMessages);
}

void StereoSeparationProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    impl->processBlock (buffer, midiMessages);
}

bool StereoSeparationProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.inputBuses.size() != 1)
        return false;

    const auto mainInputs = layout.getMainInputChannels();
    const auto mainOutputs = layout.getMainOutputChannels();

    if (mainOutputs < mainInputs || mainOutputs > 2)
        return false;

    if (layout.outputBuses.size() == 1)
        return true;

    if (layout.outputBuses.size() == 2)
    {
        const auto& inverted = layout.outputBuses.getReference (1);
        return inverted == juce::AudioChannelSet::mono() || inverted == juce::AudioChannelSet::stereo()
            || inverted.isDisabled();
    }

    return false;
}

void StereoSeparationProcessor::setInvertedOutputMuted (bool shouldBeMuted) noexcept
{
    impl->setInvertedOutputMuted (shouldBeMuted);
}

std::optional<Model::Measurement> StereoSeparationProcessor::pullMeasurement() { return impl->pullMeasurement(); }

std::unique_ptr<StereoSeparationProcessor> createStereoSeparationProcessor (juce::AudioProcessorValueTreeState& parameterState)
{
    return std::make_unique<StereoSeparationProcessor> (parameterState);
}
