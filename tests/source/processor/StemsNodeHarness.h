#pragma once

#include "Parameters.h"
#include "StemsProcessor.h"
#include "TestProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

// A stems node bound to the real parameter set, fed a known stereo signal in blocks of chosen sizes;
// every output channel is recorded, so that the stems can be compared sample by sample with the input
// delayed by the reported latency.
namespace stemsnode
{
// The input, channel c at host sample i of a 44.1 kHz-like stream: a few sines inside every
// resampler's passband.
inline double inputAt (double sampleRate, int channel, double index)
{
    constexpr double twoPi = 6.283185307179586;
    const auto t = index / sampleRate;

    if (channel == 0)
        return 0.3 * std::sin (twoPi * 220.0 * t + 0.1) + 0.2 * std::sin (twoPi * 1230.0 * t);

    return 0.25 * std::sin (twoPi * 330.0 * t + 0.7) + 0.15 * std::sin (twoPi * 2400.0 * t);
}

inline float inputSample (double sampleRate, int channel, long long index) { return (float) inputAt (sampleRate, channel, (double) index); }

// What the other six input channels carry: nothing of it may reach a stem.
constexpr float garbage = 5.0f;

struct Harness
{
    Harness() = default;

    void prepare (double rate, int maximumBlockSize, bool nonRealtime)
    {
        sampleRate = rate;
        node.setNonRealtime (nonRealtime);
        node.setRateAndBufferSizeDetails (rate, maximumBlockSize);
        node.prepareToPlay (rate, maximumBlockSize);
        outputs.assign ((size_t) node.getTotalNumOutputChannels(), {});
        hostSamples = 0;
    }

    // One block; returns how long processBlock took, in milliseconds.
    double process (int numSamples)
    {
        juce::AudioBuffer<float> buffer (std::max (node.getTotalNumInputChannels(), node.getTotalNumOutputChannels()), numSamples);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, channel < 2 ? inputSample (sampleRate, channel, hostSamples + i) : garbage);

        juce::MidiBuffer midi;
        const auto start = std::chrono::steady_clock::now();
        node.processBlock (buffer, midi);
        const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        for (size_t channel = 0; channel < outputs.size(); ++channel)
            for (int i = 0; i < numSamples; ++i)
                outputs[channel].push_back (buffer.getSample ((int) channel, i));

        hostSamples += numSamples;
        return elapsed;
    }

    // Blocks at the pace of real time (each call starts a block's duration after the previous one).
    double processInRealTime (int numSamples, int numBlocks)
    {
        double longest = 0.0;
        const auto period = std::chrono::duration<double> (numSamples / sampleRate);
        auto next = std::chrono::steady_clock::now();

        for (int block = 0; block < numBlocks; ++block)
        {
            std::this_thread::sleep_until (next);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            longest = std::max (longest, process (numSamples));
        }

        return longest;
    }

    TestProcessor owner;
    juce::AudioProcessorValueTreeState state { createValueTreeState (owner) };
    StemsProcessor node { state };
    double sampleRate = 44100.0;
    long long hostSamples = 0;
    std::vector<std::vector<float>> outputs;
};

// True when every output is zero over host samples [from, to).
inline bool isSilent (const Harness& harness, size_t from, size_t to)
{
    for (const auto& output : harness.outputs)
        for (size_t i = from; i < std::min (to, output.size()); ++i)
            if (output[i] != 0.0f)
                return false;

    return true;
}
} // namespace stemsnode
