#include "StereoSeparationProcessorImpl.h"

#include "Parameters.h"

StereoSeparationProcessor::Impl::Impl (StereoSeparationProcessor& nodeToUse, juce::AudioProcessorValueTreeState& state)
    : node (nodeToUse),
      freqLow (getFloatParameter (state, ParameterIds::freqLow)),
      freqHigh (getFloatParameter (state, ParameterIds::freqHigh)),
      azimuthLeft (getFloatParameter (state, ParameterIds::azimuthLeft)),
      azimuthRight (getFloatParameter (state, ParameterIds::azimuthRight)),
      invert (getBoolParameter (state, ParameterIds::invert)),
      enabled (getBoolParameter (state, ParameterIds::bypass))
{
}

int StereoSeparationProcessor::Impl::getFftSize (double sampleRate) noexcept
{
    if (sampleRate < 32000.0)
        return 2048;
    if (sampleRate < 64000.0)
        return 4096;
    if (sampleRate < 128000.0)
        return 8192;
    if (sampleRate < 256000.0)
        return 16384;
    return 32768;
}

void StereoSeparationProcessor::Impl::prepareToPlay (double sampleRate, int)
{
    const auto latency = getFftSize (sampleRate);
    node.setLatencySamples (latency);
    delayLine.setSize (2, latency);
    delayLine.clear();
    delayPosition = 0;
    prepared = true;
}

void StereoSeparationProcessor::Impl::reset() { prepared = false; }

void StereoSeparationProcessor::Impl::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared)
    {
        buffer.clear();
        return;
    }

    const auto active = enabled->get() && freqHigh->get() > freqLow->get() && azimuthLeft->get() < azimuthRight->get();
    const auto muted = invertedOutputMuted.load (std::memory_order_relaxed);
    const auto numChannels = buffer.getNumChannels();
    const auto numInputs = std::min (node.getChannelCountOfBus (true, 0), numChannels);
    const auto invertedStart = node.getBusCount (false) > 1 && node.getChannelCountOfBus (false, 1) > 0
                                 ? node.getChannelIndexInProcessBlockBuffer (false, 1, 0)
                                 : numChannels;
    const auto mainOutputs = std::min ({ node.getChannelCountOfBus (false, 0), numChannels, 2 });
    const auto invertedOutputs = std::max (0, std::min (numChannels - invertedStart, 2));
    const auto length = delayLine.getNumSamples();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float in[2] = { numInputs > 0 ? buffer.getSample (0, i) : 0.0f,
                              numInputs > 1 ? buffer.getSample (1, i) : (numInputs > 0 ? buffer.getSample (0, i) : 0.0f) };
        float delayed[2];

        for (int c = 0; c < 2; ++c)
        {
            delayed[c] = delayLine.getSample (c, delayPosition);
            delayLine.setSample (c, delayPosition, in[c]);
        }

        delayPosition = (delayPosition + 1) % length;

        for (int c = 0; c < 2; ++c)
        {
            const auto kept = active ? 0.5f * delayed[c] : delayed[c];

            if (c < mainOutputs)
                buffer.setSample (c, i, kept);

            if (c < invertedOutputs)
                buffer.setSample (invertedStart + c, i, active && ! muted ? delayed[c] - kept : 0.0f);
        }
    }

    for (int c = mainOutputs; c < std::min (numChannels, invertedStart); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());
}

std::optional<Model::Measurement> StereoSeparationProcessor::Impl::pullMeasurement() { return std::nullopt; }
