#pragma once

#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

// The built "TALVO SPLIT 2.vst3", loaded from the build tree through the framework's VST3 hosting, the
// way any host loads it.
namespace HostedPlugin
{
using TestSupport::makeNoise;
using TestSupport::pumpUntil;
using TestSupport::render;

juce::File bundle();
// What the host's plug-in format is given to find the plug-in in the bundle.
juce::String moduleIdentifier();

std::unique_ptr<juce::AudioPluginInstance> load();

// Prepares the instance for offline rendering (so that the stems of two runs of one input are the
// same) and waits for the latency the plug-in reports from its preparation: the framework's VST3 host
// reads it before the plug-in is prepared and learns of the change through an asynchronous restart on
// the message loop.
void prepare (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

void setOutputLayout (juce::AudioPluginInstance& instance, juce::AudioChannelSet input, juce::AudioChannelSet inverted);

// The layout of all three buses; false when the plug-in (or the host's format) refuses it.
bool setLayout (juce::AudioPluginInstance& instance, juce::AudioChannelSet input, juce::AudioChannelSet output,
                juce::AudioChannelSet inverted);

// The host's parameter whose name is given.
juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& instance, const juce::String& name);

// Sets a parameter to a value given as the plug-in's own text for it ("200" for 200 Hz).
void setParameterText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text);

// The processor's own state tree inside the host's state of the instance, and the host's state with
// that tree replaced (the format client's private data after it is kept).
juce::ValueTree readPluginTree (const juce::MemoryBlock& hostState);
juce::MemoryBlock withPluginTree (const juce::MemoryBlock& hostState, const juce::ValueTree& tree);
} // namespace HostedPlugin
