#pragma once

#include "PlatformFolders.h"
#include "TalvoSplitProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace ProcessorTestSupport
{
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

// Reproducible white noise in [-0.5, 0.5).
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    return buffer;
}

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

// Runs the input through the processor in blocks of the given sizes (cycled), in a buffer of
// bufferChannels channels whose channels beyond the input's are filled with garbage first, as a host's
// output buffers may be. Returns every channel of the processed buffer.
inline juce::AudioBuffer<float> render (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                        const std::vector<int>& blockSizes, int bufferChannels, bool bypassed = false)
{
    const auto numSamples = input.getNumSamples();
    juce::AudioBuffer<float> output (bufferChannels, numSamples);
    juce::AudioBuffer<float> block (bufferChannels, *std::max_element (blockSizes.begin(), blockSizes.end()));
    juce::MidiBuffer midi;
    size_t next = 0;

    for (int start = 0; start < numSamples;)
    {
        const auto length = std::min (blockSizes[next++ % blockSizes.size()], numSamples - start);
        block.setSize (bufferChannels, length, false, false, true);

        for (int c = 0; c < bufferChannels; ++c)
        {
            if (c < input.getNumChannels())
                block.copyFrom (c, 0, input, c, start, length);
            else
                juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.875f, length);
        }

        if (bypassed)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);

        for (int c = 0; c < bufferChannels; ++c)
            output.copyFrom (c, start, block, c, 0, length);

        start += length;
    }

    return output;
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

// Runs the message loop until the condition holds or the time is up.
inline bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
} // namespace ProcessorTestSupport
