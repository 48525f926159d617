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

// Collects what is written to the framework's logger while it exists (from any thread).
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    // How many messages contain the text.
    int count (const juce::String& text) const
    {
        const juce::ScopedLock lock (mutex);
        int n = 0;

        for (const auto& message : messages)
            n += message.contains (text) ? 1 : 0;

        return n;
    }

    bool contains (const juce::String& text) const { return count (text) > 0; }

    juce::StringArray getMessages() const
    {
        const juce::ScopedLock lock (mutex);
        return messages;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock lock (mutex);
        messages.add (message);
    }

    juce::CriticalSection mutex;
    juce::StringArray messages;
};
} // namespace TestSupport
