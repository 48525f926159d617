/*
 * Drives a StereoSeparationProcessorImpl without a real host: fakes supply the bus layout and the
 * parameter values, and free functions make test signals, feed them through in blocks and measure
 * the result. Tests set the fakes' public fields directly. The engine and run() must be given the
 * same node, since run() asks it where the inverted channels lie. Preparing the engine is left to
 * the caller.
 */
#pragma once

#include "StereoSeparationProcessorImpl.h"

#include "Algorithms/AudioBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace focustest
{
using HostType = StereoSeparationProcessorImpl::Node::HostType;
using FrameValues = StereoSeparationProcessorImpl::FrameValues;

// A node with one input bus and up to two output buses, its channels numbered as the framework does:
// input bus channels from 0, output bus 0 from 0, output bus 1 after output bus 0.
class FakeNode final : public StereoSeparationProcessorImpl::Node
{
public:
    int inputChannels = 2;
    int mainChannels = 2;
    int invertedChannels = 2;
    int numOutputBuses = 2;
    bool invertedEnabled = true;
    HostType host = HostType::other;
    bool nonRealtime = false;
    juce::CriticalSection callbackLock;
    // Stays -1 until setLatencySamples is called, which tells "never reported" from a reported
    // latency of 0.
    int latency = -1;

    // Input and output share the same channels, so the larger count is enough: 2 in with 2 + 2 out
    // needs 4 channels, not 6.
    int getBufferChannels() const { return std::max (inputChannels, getTotalNumOutputChannels()); }

    int getTotalNumInputChannels() const override { return inputChannels; }
    int getTotalNumOutputChannels() const override { return mainChannels + getChannelCountOfBus (false, 1); }
    int getBusCount (bool isInput) const override { return isInput ? 1 : numOutputBuses; }

    int getChannelCountOfBus (bool isInput, int bus) const override
    {
        if (isInput)
            return bus == 0 ? inputChannels : 0;
        if (bus == 0)
            return mainChannels;
        // A disabled or absent second bus counts as 0 channels whatever invertedChannels says,
        // which also shrinks the output total and the buffer.
        return bus == 1 && numOutputBuses > 1 && invertedEnabled ? invertedChannels : 0;
    }

    bool isBusEnabled (bool isInput, int bus) const override
    {
        if (isInput || bus == 0)
            return getChannelCountOfBus (isInput, bus) > 0;
        return bus == 1 && numOutputBuses > 1 && invertedEnabled;
    }

    int getChannelIndexInProcessBlockBuffer (bool isInput, int bus, int channel) const override
    {
        if (isInput || bus == 0)
            return channel;
        // With 2 main channels, inverted channel 1 is buffer channel 3; with a mono main output it
        // is channel 2.
        return mainChannels + channel;
    }

    void setLatencySamples (int samples) override { latency = samples; }
    bool isNonRealtime() const override { return nonRealtime; }
    const juce::CriticalSection& getCallbackLock() const override { return callbackLock; }
    HostType getHostType() const override { return host; }
};

class FakeParameters final : public StereoSeparationProcessorImpl::FrameParameters
{
public:
    FrameValues values; // the defaults: no frame
    // Mutable so that the const getValues() can count its calls; a plain int, so reads must come
    // from one thread at a time.
    mutable int reads = 0;

    FrameValues getValues() const noexcept override
    {
        ++reads;
        return values;
    }
    float getFreqHighLimit() const override { return 20000.0f; }
};

inline FrameValues frame (float freqLow, float freqHigh, float azimuthLeft, float azimuthRight, bool invert = false,
                          bool enabled = true)
{
    // The two switches travel as floats, 1 for on and 0 for off, in the field order of
    // FrameValues.
    return { freqLow, freqHigh, azimuthLeft, azimuthRight, invert ? 1.0f : 0.0f, enabled ? 1.0f : 0.0f };
}

// What one run of the engine produced: each output as 2 channels x all samples.
struct Outputs
{
    tavrin::AudioBlock main;
    tavrin::AudioBlock inverted;
};

// Feeds 2 channels of input through the engine in blocks of the given lengths (repeated), laid out as the
// node says: channels 0 and 1 in and out, the inverted output after the main output.
inline Outputs run (StereoSeparationProcessorImpl& engine, const FakeNode& node, const tavrin::AudioBlock& input,
                    const std::vector<size_t>& blockLengths)
{
    const size_t total = input.getNumSamples();
    Outputs out { tavrin::AudioBlock (2, total), tavrin::AudioBlock (2, total) };
    // Channels the node doesn't have are never written below, so they must read as silence.
    out.main.clear();
    out.inverted.clear();

    const int numChannels = node.getBufferChannels();
    // The list must not be empty and needs at least one length above 0; with zeros alone the loop
    // would never advance.
    const size_t longest = *std::max_element (blockLengths.begin(), blockLengths.end());
    juce::AudioBuffer<float> buffer (numChannels, int (longest));
    juce::MidiBuffer midi;

    size_t done = 0;
    for (size_t i = 0; done < total; ++i)
    {
        // The last block is cut to what remains: 1000 samples with lengths 512 and 100 run as 512,
        // 100, 388.
        const size_t n = std::min (blockLengths[i % blockLengths.size()], total - done);
        buffer.setSize (numChannels, int (n), false, false, true);
        // Processing is in place, so the previous block's output is still here; clearing keeps it
        // out of channels that get no input.
        buffer.clear();
        for (int c = 0; c < std::min (node.inputChannels, 2); ++c)
            std::copy_n (input.getChannelPointer (size_t (c)) + done, n, buffer.getWritePointer (c));

        engine.processBlock (buffer, midi);

        for (int c = 0; c < std::min (node.mainChannels, 2); ++c)
            std::copy_n (buffer.getReadPointer (c), n, out.main.getChannelPointer (size_t (c)) + done);
        // Gives 0 when the inverted bus is off, and out.inverted then stays silent.
        const int inverted = node.getChannelCountOfBus (false, 1);
        for (int c = 0; c < std::min (inverted, 2); ++c)
            std::copy_n (buffer.getReadPointer (node.mainChannels + c), n, out.inverted.getChannelPointer (size_t (c)) + done);
        done += n;
    }
    return out;
}

// The phase starts at 0 and is computed in double from the sample index, so no error builds up
// over long signals. At 48000 Hz a 1000 Hz tone repeats every 48 samples. The two gains set the
// position: equal gains put it in the centre, a zero gain on one side.
inline tavrin::AudioBlock sine (size_t numSamples, double sampleRate, double frequency, float leftGain, float rightGain)
{
    tavrin::AudioBlock block (2, numSamples);
    for (size_t i = 0; i < numSamples; ++i)
    {
        const float s = float (std::sin (2.0 * 3.14159265358979323846 * frequency * double (i) / sampleRate));
        block.getChannelPointer (0)[i] = leftGain * s;
        block.getChannelPointer (1)[i] = rightGain * s;
    }
    return block;
}

// RMS of samples [from, numSamples) of one channel, in double.
inline double rms (const tavrin::AudioBlock& block, size_t channel, size_t from)
{
    double sum = 0.0;
    const size_t n = block.getNumSamples();
    for (size_t i = from; i < n; ++i)
        sum += double (block.getChannelPointer (channel)[i]) * double (block.getChannelPointer (channel)[i]);
    // Starting at or past the end gives 0; the test also keeps the unsigned n - from from
    // wrapping. A later start leaves out the engine's initial samples.
    return n > from ? std::sqrt (sum / double (n - from)) : 0.0;
}

// Sample i of the input delayed by `delay` samples (zeros before).
inline float delayed (const tavrin::AudioBlock& input, size_t channel, size_t i, size_t delay)
{
    // Comparing first avoids an unsigned wrap: with a delay of 4, sample 3 is 0 and sample 4 is
    // input sample 0.
    return i >= delay ? input.getChannelPointer (channel)[i - delay] : 0.0f;
}
} // namespace focustest
