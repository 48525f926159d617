/*
 * Runs a prepared algorithm block by block on a generated signal and records what each call took,
 * gave and threw. A call asks for the block sizes, builds that many input samples from the running
 * position, processes them and appends the result to the streams. The algorithm is held by
 * reference, so it must outlive the driver.
 */
#pragma once

#include "StemsLowLatencyAlgorithm.h"
#include "StemsTestSignals.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace stemstest
{
// True when every value (of a tensor's data, a channel) is exactly the expected one.
template <typename Values>
bool allEqualTo (const Values& values, float expected)
{
    // No values at all count as equal, and a NaN never does.
    for (const auto value : values)
        if (value != expected)
            return false;

    return true;
}

inline std::unique_ptr<tavrin::StemsLowLatencyAlgorithm> makeAlgorithm (float sampleRate, size_t numChannels)
{
    auto algorithm = std::make_unique<tavrin::StemsLowLatencyAlgorithm>();
    algorithm->prepare ({ sampleRate, numChannels, 4, false });
    return algorithm;
}

// Drives an algorithm through its calling protocol with the test signal, keeping every output.
class Driver
{
public:
    Driver (tavrin::StemsLowLatencyAlgorithm& algorithmToDrive, double sampleRateToUse)
        : algorithm (algorithmToDrive), sampleRate (sampleRateToUse), output (algorithm.getNumOutputChannels())
    {
    }

    // One call; the input samples pass through `edit` first.
    template <typename Edit>
    void call (Edit&& edit)
    {
        // Asked anew for every call, so block sizes may change between calls.
        const auto numIn = algorithm.getInputBlockSize();
        const auto numOut = algorithm.getOutputBlockSize();
        inputSizes.push_back (numIn);
        outputSizes.push_back (numOut);

        std::vector<std::vector<float>> in;
        std::vector<const float*> inPointers;

        for (size_t c = 0; c < algorithm.getNumChannels(); ++c)
        {
            in.push_back (testSamples (sampleRate, c, consumed, numIn));
            edit (c, in.back());
        }

        // Pointers are taken after the edits, since an edit may reallocate its channel. It must
        // leave at least numIn samples.
        for (auto& channel : in)
            inPointers.push_back (channel.data());

        // Samples the algorithm does not write stay at -1 and cannot pass for silence.
        std::vector<std::vector<float>> out (algorithm.getNumOutputChannels(), std::vector<float> (numOut, -1.0f));
        std::vector<float*> outPointers;

        for (auto& channel : out)
            outPointers.push_back (channel.data());

        // A call that throws is noted; what it wrote is kept like any other output.
        try
        {
            algorithm.process (tavrin::AudioBlockView<const float> (inPointers.data(), inPointers.size(), numIn),
                               tavrin::AudioBlockView<float> (outPointers.data(), outPointers.size(), numOut));
        }
        catch (const std::exception&)
        {
            // The sizes were recorded before processing, so this is the current call's index from
            // zero: 2 for the third call.
            failedCalls.push_back (inputSizes.size() - 1);
        }

        for (size_t c = 0; c < out.size(); ++c)
            output[c].insert (output[c].end(), out[c].begin(), out[c].end());

        // Advances after a failed call too, so the signal continues without a repeat.
        consumed += numIn;
        lastCall = std::move (out);
    }

    void call()
    {
        call ([] (size_t, std::vector<float>&) {});
    }

    void calls (int count)
    {
        for (int i = 0; i < count; ++i)
            call();
    }

    // Declared before output, whose initialiser reads it: members are initialised in declaration
    // order.
    tavrin::StemsLowLatencyAlgorithm& algorithm;
    double sampleRate;
    size_t consumed = 0;
    Streams output;
    std::vector<std::vector<float>> lastCall;
    std::vector<size_t> inputSizes;
    std::vector<size_t> outputSizes;
    std::vector<size_t> failedCalls;
};

} // namespace stemstest
