#include "StemsQuantiser.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// The reference: the scalar formula, sample by sample.
float referenceQuantise (float sample, float dither)
{
    return std::roundf ((sample + dither) * 32767.0f) * (1.0f / 32767.0f);
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// Samples whose scaled value lies on and next to a half (where the rounding direction matters), on
// and next to 2^23 (from where on every float is an integer), far beyond it, infinite, zero of both
// signs, tiny of both signs (they round to a zero of their own sign), denormal, and plain noise.
std::vector<float> testSamples()
{
    std::vector<float> samples;
    for (const int k : { 0, 1, 2, 7, 100, 16383, 32766, 32767, 1 << 20, (1 << 23) - 1 })
    {
        for (const float half : { float (k) + 0.5f, float (k) + 0.25f, float (k) + 0.75f, float (k) })
        {
            const float sample = half / 32767.0f;
            for (const float s : { sample, std::nextafter (sample, 0.0f), std::nextafter (sample, 1.0e30f) })
            {
                samples.push_back (s);
                samples.push_back (-s);
            }
        }
    }
    for (const float s : { 8388608.0f / 32767.0f, 8388607.5f / 32767.0f, 16777216.0f / 32767.0f, 1.0e9f, 1.0e30f, FLT_MAX,
                           std::numeric_limits<float>::infinity(), 0.0f, -0.0f, 1.0e-7f, -1.0e-7f, 1.52e-5f, -1.53e-5f,
                           std::numeric_limits<float>::denorm_min(), -FLT_MIN })
    {
        samples.push_back (s);
        samples.push_back (-s);
    }
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.5f, 1.5f);
    for (int i = 0; i < 4000; ++i)
        samples.push_back (noise (random));
    return samples;
}

// Bit for bit the scalar formula for every sample above, with dither of 0, of the engine's size and of
// either sign, through runs of every length up to 13 (the vector part and every tail) at every start
// modulo 16 bytes.
TEST (StemsQuantiser, GivesTheScalarRoundingBitForBit)
{
    const auto samples = testSamples();
    for (const float ditherLevel : { 0.0f, 1.0f / 65536.0f, -0.7f / 65536.0f })
    {
        std::vector<float> dither (samples.size());
        for (size_t i = 0; i < dither.size(); ++i)
            dither[i] = ditherLevel * float (int (i % 5) - 2) * 0.5f;

        for (size_t length = 0; length <= 13; ++length)
        {
            for (size_t offset = 0; offset < 4; ++offset)
            {
                for (size_t first = 0; first + length <= samples.size(); first += length + 1)
                {
                    std::vector<float> buffer (length + 8, 123.0f);
                    std::memcpy (buffer.data() + offset, samples.data() + first, length * sizeof (float));
                    tavrin::quantiseTo16Bits (buffer.data() + offset, dither.data() + first, length);
                    for (size_t i = 0; i < buffer.size(); ++i)
                    {
                        const bool inside = i >= offset && i < offset + length;
                        const float expected = inside ? referenceQuantise (samples[first + i - offset], dither[first + i - offset]) : 123.0f;
                        ASSERT_TRUE (sameBits (buffer[i], expected))
                            << "sample " << (inside ? samples[first + i - offset] : 0.0f) << ": " << buffer[i] << " vs " << expected
                            << " (length " << length << ", offset " << offset << ")";
                    }
                }
            }
        }
    }
}
} // namespace
