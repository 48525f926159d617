#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace stemstest
{
// A stereo test signal of a few sines, well inside every resampler's passband at 11025 Hz and above,
// given analytically so that it can be evaluated at fractional delays.
inline double testSignal (double timeInSeconds, size_t channel)
{
    constexpr double twoPi = 6.283185307179586;

    if (channel == 0)
        return 0.3 * std::sin (twoPi * 220.0 * timeInSeconds + 0.1) + 0.2 * std::sin (twoPi * 1230.0 * timeInSeconds)
               + 0.1 * std::sin (twoPi * 3100.0 * timeInSeconds + 1.0);

    return 0.25 * std::sin (twoPi * 330.0 * timeInSeconds + 0.7) + 0.2 * std::sin (twoPi * 870.0 * timeInSeconds + 2.0)
           + 0.15 * std::sin (twoPi * 2400.0 * timeInSeconds);
}

// Samples [first, first + count) of the test signal at the rate.
inline std::vector<float> testSamples (double sampleRate, size_t channel, size_t first, size_t count)
{
    std::vector<float> samples (count);

    for (size_t i = 0; i < count; ++i)
        samples[i] = (float) testSignal ((double) (first + i) / sampleRate, channel);

    return samples;
}

// One output stream per channel, appended call by call.
using Streams = std::vector<std::vector<float>>;

// The largest |sum of the four stems of channel c - the input delayed by delaySamples| over the
// stream's samples [from, to), with the stems at offsets stem x numChannels + c.
inline double largestStemSumError (const Streams& streams, size_t numChannels, double sampleRate, double delaySamples, size_t from, size_t to)
{
    double largest = 0.0;

    for (size_t c = 0; c < numChannels; ++c)
    {
        for (size_t i = from; i < to; ++i)
        {
            double sum = 0.0;

            for (size_t s = 0; s < 4; ++s)
                sum += streams[s * numChannels + c][i];

            const auto expected = testSignal (((double) i - delaySamples) / sampleRate, c);
            largest = std::max (largest, std::abs (sum - expected));
        }
    }

    return largest;
}
} // namespace stemstest
