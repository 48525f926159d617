/*
 * Resamples interleaved 16-bit samples in fixed-point arithmetic. The table and differences that
 * buildFilterTable writes must be in place before filter reads them. For each output, filter
 * weights the frames from the base frame backwards and from the next frame onwards, then scales
 * the sum by the gain and clamps it.
 */
#include "Algorithms/CResampleInt.h"

#include "Algorithms/KaiserSinc.h"

#include <algorithm>
#include <cmath>

CResampleInt::CResampleInt (int interpolatorLength, int maxInputFrames, int numChannels)
    : CResampleBase (interpolatorLength, maxInputFrames, numChannels, true)
{
}

int CResampleInt::process (const void* input, void* output, float inputRate, float outputRate, int numChannels, int numFrames)
{
    return runProcess (input, output, inputRate, outputRate, numChannels, numFrames);
}

void CResampleInt::buildFilterTable (int size)
{
    auto* table = static_cast<int16_t*> (filterTable);
    auto* differences = static_cast<int16_t*> (tableDifferences);
    const double i0OfBeta = tavrin::detail::besselI0 (kaiserBeta);

    // The scale is 32767 rather than 32768 so that a cutoff of 1.0 still fits in int16_t.
    table[0] = int16_t (int (cutoff * 32767.0f));
    for (int i = 1; i < size; ++i)
    {
        const double entry = tavrin::detail::kaiserSincEntry (i, size, samplesPerZeroCrossing, cutoff, kaiserBeta, i0OfBeta);
        table[i] = int16_t (std::lround (entry * 32767.0));
        differences[i - 1] = int16_t (table[i] - table[i - 1]);
    }
    // The last entry has no successor, so interpolating from it yields the entry itself.
    differences[size - 1] = 0;
}

void CResampleInt::filter (const FilterJob& job) const
{
    const auto* frames = static_cast<const int16_t*> (job.frames);
    auto* out = static_cast<int16_t*> (job.output);
    const auto* table = static_cast<const int16_t*> (filterTable);
    const auto* differences = static_cast<const int16_t*> (tableDifferences);
    const int numChannels = job.numChannels;
    const int step = job.tableStep;
    // A gain of 1.0 becomes 32768, which the final shift by 15 undoes exactly.
    const auto gainQ15 = int64_t (job.gain * 32768.0f);

    for (int k = 0; k < job.numOutputs; ++k)
    {
        const auto [base, leftStart, rightStart, numLeft, numRight] = wingsFor (job, k);

        for (int c = 0; c < numChannels; ++c)
        {
            const int16_t* x = frames + base * numChannels + c;
            int64_t left = 0;
            auto h = leftStart;
            for (int64_t j = 0; j < numLeft; ++j, h += step, x -= numChannels)
            {
                const auto entry = h >> 7;
                // The low 7 bits of h interpolate between entries: h = 300 takes entry 2 plus
                // 44/128 of its difference.
                const int64_t coefficient = table[entry] + ((int64_t (differences[entry]) * (h & 127)) >> 7);
                // Dropping 8 bits here and 7 after summing keeps extra precision in the sum: 16384
                // x 1000 adds 64000, which ends as 500.
                left += (coefficient * *x) >> 8;
            }

            x = frames + (base + 1) * numChannels + c;
            int64_t right = 0;
            h = rightStart;
            for (int64_t j = 0; j < numRight; ++j, h += step, x += numChannels)
            {
                const auto entry = h >> 7;
                const int64_t coefficient = table[entry] + ((int64_t (differences[entry]) * (h & 127)) >> 7);
                right += (coefficient * *x) >> 8;
            }

            // A full-scale input can overshoot by the filter's ripple; wrapping would turn that into a
            // full-scale click.
            const int64_t y = (((left + right) >> 7) * gainQ15) >> 15;
            out[size_t (k) * size_t (numChannels) + size_t (c)] = int16_t (std::clamp<int64_t> (y, -32768, 32767));
        }
    }
}
