#pragma once

#include "Algorithms/AudioBlock.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin::testing
{
// Runs f, expects the precondition error of the block framework and checks it by operation prefix,
// condition and file name (never by line number).
template <typename Function>
void expectPreconditionFailure (Function&& f, const std::string& operation, const std::string& condition,
                                const std::string& fileName)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception; expected \"" << condition << "\"";
    }
    catch (const std::runtime_error& e)
    {
        const std::string text = e.what();
        const std::string prefix = operation + ", condition violated: \"" + condition + "\" (in file ";
        EXPECT_EQ (text.rfind (prefix, 0), 0u) << text;
        EXPECT_NE (text.find (fileName + ", line "), std::string::npos) << text;
        EXPECT_EQ (text.back(), ')') << text;
    }
}

// Uniform noise in [-1, 1), reproducible by seed.
inline AudioBlock randomBlock (size_t numChannels, size_t numSamples, unsigned seed)
{
    AudioBlock block (numChannels, numSamples);
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (size_t c = 0; c < numChannels; ++c)
        for (size_t i = 0; i < numSamples; ++i)
            block.getChannelPointer (c)[i] = noise (engine);
    return block;
}

// Block lengths that add up to total: `pattern` repeated, the last one cut short.
inline std::vector<size_t> splitInto (size_t total, const std::vector<size_t>& pattern)
{
    std::vector<size_t> lengths;
    size_t done = 0;
    for (size_t i = 0; done < total; ++i)
    {
        const size_t n = std::min (pattern[i % pattern.size()], total - done);
        lengths.push_back (n);
        done += n;
    }
    return lengths;
}

// Random lengths in [0, maxLength] that add up to total.
inline std::vector<size_t> randomSplit (size_t total, size_t maxLength, unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_int_distribution<size_t> length (0, maxLength);
    std::vector<size_t> lengths;
    for (size_t done = 0; done < total;)
    {
        const size_t n = std::min (length (engine), total - done);
        lengths.push_back (n);
        done += n;
    }
    return lengths;
}
} // namespace tavrin::testing
