#include "Pcg32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using tavrin::Pcg32;

// The reference implementation's demo, pcg32_srandom_r (42, 54), prints these first six words.
TEST (Pcg32, GivesTheReferenceWords)
{
    Pcg32 generator (42, 54);
    for (const std::uint32_t expected : { 0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu })
        EXPECT_EQ (generator(), expected);
}

// Pearson's statistic of counts against expected counts.
double chiSquare (const std::vector<double>& counts, const std::vector<double>& expected)
{
    double sum = 0.0;
    for (size_t i = 0; i < counts.size(); ++i)
        sum += (counts[i] - expected[i]) * (counts[i] - expected[i]) / expected[i];
    return sum;
}

// The stems engine's dither, (u1 - u2) x 2^-16 with u1, u2 from std::uniform_real_distribution<float>
// on [0, 1), must keep the shape and level the Mersenne twister gave it: uniform u on [0, 1), a
// triangular difference within +-2^-16 and an RMS of 2^-16 / sqrt (6).
TEST (Pcg32, DitherThroughTheUniformDistributionKeepsItsShapeAndLevel)
{
    constexpr int numPairs = 1 << 21;
    constexpr int numBins = 64;
    constexpr double scale = 1.0 / 65536.0;
    Pcg32 generator;
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

    std::vector<double> uniformCounts (numBins, 0.0), triangleCounts (numBins, 0.0);
    double sumOfSquares = 0.0, largest = 0.0;
    for (int i = 0; i < numPairs; ++i)
    {
        const float u1 = uniform (generator), u2 = uniform (generator);
        ASSERT_TRUE (u1 >= 0.0f && u1 < 1.0f && u2 >= 0.0f && u2 < 1.0f);
        uniformCounts[size_t (u1 * numBins)] += 1.0;
        const double dither = double ((u1 - u2) * float (scale));
        sumOfSquares += dither * dither;
        largest = std::max (largest, std::abs (dither));
        triangleCounts[std::min (size_t (numBins - 1), size_t ((dither / scale + 1.0) * 0.5 * numBins))] += 1.0;
    }

    // The triangle's mass over bin [a, b) of [-1, 1) is the integral of 1 - |x|.
    const auto cdf = [] (double x) { return x < 0.0 ? 0.5 * (1.0 + x) * (1.0 + x) : 1.0 - 0.5 * (1.0 - x) * (1.0 - x); };
    std::vector<double> uniformExpected (numBins, double (numPairs) / numBins), triangleExpected (numBins);
    for (int b = 0; b < numBins; ++b)
        triangleExpected[size_t (b)] = numPairs * (cdf (-1.0 + 2.0 * (b + 1) / numBins) - cdf (-1.0 + 2.0 * b / numBins));

    // 63 degrees of freedom: the 99.9% point is 103.4, the fixed seed makes the run repeatable.
    EXPECT_LT (chiSquare (uniformCounts, uniformExpected), 103.4);
    EXPECT_LT (chiSquare (triangleCounts, triangleExpected), 103.4);
    EXPECT_LT (largest, scale);
    // The RMS of 2^21 draws scatters by about 0.05%.
    EXPECT_NEAR (std::sqrt (sumOfSquares / numPairs) / (scale / std::sqrt (6.0)), 1.0, 0.005);
}

namespace
{
// A generator that gives one word, again and again: a distribution's result for that word.
struct Replay
{
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xffffffffu; }
    result_type word;
    result_type operator()() const { return word; }
};
} // namespace

// A float on [0, 1) from a 32-bit word is the same function of the word whichever generator made it.
TEST (Pcg32, TheUniformDistributionMapsItsWordsAsItDoesTheMersenneTwisters)
{
    // Both generators replayed word by word through a one-word generator.
    std::mt19937 twister;
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    for (int i = 0; i < 10000; ++i)
    {
        std::mt19937 copy = twister;
        const auto word = std::uint32_t (copy());
        Replay replay { word };
        ASSERT_EQ (uniform (twister), uniform (replay));
    }
    for (const std::uint32_t word : { 0u, 1u, 0x7fffffffu, 0xffffff7fu, 0xffffff80u, 0xffffffffu })
    {
        Replay replay { word };
        const float u = uniform (replay);
        EXPECT_TRUE (u >= 0.0f && u < 1.0f) << word;
    }
}

// uniformFloat is the distribution's float for every word: all words of the bottom and the top 2^20
// (the top ones round to 2^32 and must stay below 1), every word next to a power of two (where the
// rounding's step changes), and a million of the generator's.
TEST (Pcg32, UniformFloatIsTheDistributionsFloatForEachWord)
{
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    auto check = [&uniform] (std::uint32_t word)
    {
        Replay replay { word };
        const float expected = uniform (replay);
        const float u = tavrin::uniformFloat (word);
        return std::memcmp (&u, &expected, sizeof (float)) == 0;
    };

    for (std::uint32_t i = 0; i < (1u << 20); ++i)
    {
        ASSERT_TRUE (check (i)) << i;
        ASSERT_TRUE (check (0xffffffffu - i)) << 0xffffffffu - i;
    }
    for (int bit = 0; bit < 32; ++bit)
    {
        const auto power = std::uint32_t (1) << bit;
        for (const std::uint32_t word : { power - 1, power, power + 1, power + 127, power + 128, power + 129 })
            ASSERT_TRUE (check (word)) << word;
    }
    Pcg32 generator;
    for (int i = 0; i < 1000000; ++i)
    {
        const auto word = generator();
        ASSERT_TRUE (check (word)) << word;
    }
}
} // namespace
