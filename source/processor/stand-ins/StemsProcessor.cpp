#include "StemsProcessor.h"

#include <cmath>

StemsProcessor::StemsProcessor (juce::AudioProcessorValueTreeState&) : juce::AudioProcessor (createBusesProperties()) {}

juce::AudioProcessor::BusesProperties StemsProcessor::createBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Vocal", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Bass", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Drums", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Other", juce::AudioChannelSet::stereo(), true);
}

int StemsProcessor::getLatencyForRate (double sampleRate) noexcept
{
    // Pre-roll plus the engine's input block and framing latency, which scale with the rate.
    const auto scale = sampleRate / 44100.0;
    return (int) (sampleRate * 0.06) + (int) std::ceil (1024.0 * scale) + (int) std::ceil (3072.0 * scale);
}

void StemsProcessor::prepareToPlay (double sampleRate, int)
{
    const auto latency = getLatencyForRate (sampleRate);
    setLatencySamples (latency);
    delayLine.setSize (2, latency);
    delayLine.clear();
    delayPosition = 0;
    ready = true;
}

void StemsProcessor::releaseResources() { ready = false; }

void StemsProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! ready || buffer.getNumChannels() < 8)
    {
        buffer.clear();
        return;
    }

    const auto length = delayLine.getNumSamples();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        float delayed[2];

        for (int c = 0; c < 2; ++c)
        {
            delayed[c] = delayLine.getSample (c, delayPosition);
            delayLine.setSample (c, delayPosition, buffer.getSample (c, i));
        }

        delayPosition = (delayPosition + 1) % length;

        for (int c = 0; c < 8; ++c)
            buffer.setSample (c, i, 0.25f * delayed[c % 2]);
    }
}
