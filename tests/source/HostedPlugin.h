#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// The built "TALVO SPLIT 2.vst3", loaded from the build tree through the framework's VST3 hosting, the
// way any host loads it.
namespace HostedPlugin
{
juce::File bundle();

std::unique_ptr<juce::AudioPluginInstance> load();

// Prepares the instance for offline rendering (so that the stems of two runs of one input are the
// same) and waits for the latency the plug-in reports from its preparation: the framework's VST3 host
// reads it before the plug-in is prepared and learns of the change through an asynchronous restart on
// the message loop.
void prepare (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

// Runs the message loop until the condition holds or the time is up.
bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit);

void setOutputLayout (juce::AudioPluginInstance& instance, juce::AudioChannelSet input, juce::AudioChannelSet inverted);

// The host's parameter whose name is given.
juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& instance, const juce::String& name);

// Sets a parameter to a value given as the plug-in's own text for it ("200" for 200 Hz).
void setParameterText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text);

// The input run through the instance in blocks of the given sizes (cycled), in a buffer of
// bufferChannels channels whose output-only channels hold stale values before every block.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                 const std::vector<int>& blockSizes, int bufferChannels, bool bypassed = false);

juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed);

// The processor's own state tree inside the host's state of the instance, and the host's state with
// that tree replaced (the format client's private data after it is kept).
juce::ValueTree readPluginTree (const juce::MemoryBlock& hostState);
juce::MemoryBlock withPluginTree (const juce::MemoryBlock& hostState, const juce::ValueTree& tree);
} // namespace HostedPlugin
