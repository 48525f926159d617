#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <functional>
#include <vector>

namespace TestSupport
{
// Reproducible white noise in [-0.5, 0.5).
juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed);

// Runs the input through the processor in blocks of the given sizes (cycled), in a buffer of
// bufferChannels channels whose channels beyond the input's are filled with garbage first, as a host's
// output buffers may be. Returns every channel of the processed buffer.
juce::AudioBuffer<float> render (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                 const std::vector<int>& blockSizes, int bufferChannels, bool bypassed = false);

// Runs the message loop until the condition holds or the time is up.
bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The tree in the framework's binary form.
juce::MemoryBlock toMemoryBlock (const juce::ValueTree& tree);
} // namespace TestSupport
