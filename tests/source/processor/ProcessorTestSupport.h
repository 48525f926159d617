#pragma once

#include "PlatformFolders.h"
#include "TalvoSplitProcessor.h"
#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace ProcessorTestSupport
{
using TestSupport::makeNoise;
using TestSupport::pumpUntil;
using TestSupport::render;

// Points the per-user settings at a folder of this test's own, removed afterwards.
class TemporaryAppData
{
public:
    TemporaryAppData()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("talvo-processor-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        root.createDirectory();
        PlatformFolders::overrideUserApplicationDataDirectory (root);
    }

    ~TemporaryAppData()
    {
        PlatformFolders::overrideUserApplicationDataDirectory (std::nullopt);
        root.deleteRecursively();
    }

private:
    juce::File root;
};

// Reproducible music-like test audio: per channel a few sines between 100 Hz and 5 kHz (at 44.1 kHz)
// with peaks below 0.6. The separation engine reconstructs such a signal to within its dither; white
// noise it cannot, as the network leaves the transform's Nyquist bin out.
inline juce::AudioBuffer<float> makeTones (int numChannels, int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    for (int c = 0; c < numChannels; ++c)
    {
        for (int tone = 0; tone < 4; ++tone)
        {
            const auto frequency = 100.0 + 4900.0 * random.nextDouble();
            const auto phase = juce::MathConstants<double>::twoPi * random.nextDouble();
            const auto amplitude = 0.05 + 0.1 * random.nextDouble();

            for (int i = 0; i < numSamples; ++i)
                buffer.addSample (c, i, (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / 44100.0 + phase)));
        }
    }

    return buffer;
}

// Sets a parameter to a value in its own range, as a host would.
inline void setParameter (juce::AudioProcessorValueTreeState& state, const juce::ParameterID& id, float value)
{
    auto* parameter = state.getParameter (id.getParamID());
    ASSERT_NE (parameter, nullptr) << id.getParamID();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setFrame (juce::AudioProcessorValueTreeState& state, float low, float high, float left, float right)
{
    setParameter (state, ParameterIds::freqLow, low);
    setParameter (state, ParameterIds::freqHigh, high);
    setParameter (state, ParameterIds::azimuthLeft, left);
    setParameter (state, ParameterIds::azimuthRight, right);
}

// The largest difference between output channel and input channel delayed by latency, from sample
// `from` on.
inline float maxDelayedError (const juce::AudioBuffer<float>& output, int outputChannel, const juce::AudioBuffer<float>& input,
                              int inputChannel, int latency, float inputGain = 1.0f, int from = 0)
{
    auto error = 0.0f;

    for (int i = from; i < output.getNumSamples(); ++i)
    {
        const auto expected = i >= latency ? inputGain * input.getSample (inputChannel, i - latency) : 0.0f;
        error = std::max (error, std::abs (output.getSample (outputChannel, i) - expected));
    }

    return error;
}

inline float maxMagnitude (const juce::AudioBuffer<float>& buffer, int channel, int from = 0)
{
    return buffer.getMagnitude (channel, from, buffer.getNumSamples() - from);
}
} // namespace ProcessorTestSupport
