#include "TestSupport.h"

#include <algorithm>

namespace TestSupport
{
juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    return buffer;
}

juce::AudioBuffer<float> render (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                 const std::vector<int>& blockSizes, int bufferChannels, bool bypassed)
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

bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit)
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

juce::MemoryBlock toMemoryBlock (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    stream.flush();
    return block;
}
} // namespace TestSupport
