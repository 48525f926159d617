#include "Algorithms/CResampleFloat.h"

#include "Algorithms/KaiserSinc.h"

CResampleFloat::CResampleFloat (int interpolatorLength, int maxInputFrames, int numChannels)
    : CResampleBase (interpolatorLength, maxInputFrames, numChannels, false)
{
}

int CResampleFloat::process (const void* input, void* output, float inputRate, float outputRate, int numChannels, int numFrames)
{
    return runProcess (input, output, inputRate, outputRate, numChannels, numFrames);
}

void CResampleFloat::buildFilterTable (int size)
{
    auto* table = static_cast<float*> (filterTable);
    auto* differences = static_cast<float*> (tableDifferences);
    const double i0OfBeta = tavrin::detail::besselI0 (kaiserBeta);

    table[0] = cutoff;
    for (int i = 1; i < size; ++i)
    {
        table[i] = float (tavrin::detail::kaiserSincEntry (i, size, samplesPerZeroCrossing, cutoff, kaiserBeta, i0OfBeta));
        differences[i - 1] = table[i] - table[i - 1];
    }
    differences[size - 1] = 0.0f;
}

void CResampleFloat::filter (const FilterJob& job) const
{
    const auto* frames = static_cast<const float*> (job.frames);
    auto* out = static_cast<float*> (job.output);
    const auto* table = static_cast<const float*> (filterTable);
    const auto* differences = static_cast<const float*> (tableDifferences);
    const int numChannels = job.numChannels;
    const int step = job.tableStep;
    constexpr float fractionScale = 1.0f / float (positionsPerEntry);

    for (int k = 0; k < job.numOutputs; ++k)
    {
        const auto [base, leftStart, rightStart, numLeft, numRight] = wingsFor (job, k);

        for (int c = 0; c < numChannels; ++c)
        {
            const float* x = frames + base * numChannels + c;
            float left = 0.0f;
            auto h = leftStart;
            for (int64_t j = 0; j < numLeft; ++j, h += step, x -= numChannels)
            {
                const auto entry = h >> 7;
                left += (table[entry] + float (h & 127) * fractionScale * differences[entry]) * *x;
            }

            x = frames + (base + 1) * numChannels + c;
            float right = 0.0f;
            h = rightStart;
            for (int64_t j = 0; j < numRight; ++j, h += step, x += numChannels)
            {
                const auto entry = h >> 7;
                right += (table[entry] + float (h & 127) * fractionScale * differences[entry]) * *x;
            }

            out[size_t (k) * size_t (numChannels) + size_t (c)] = (left + right) * job.gain;
        }
    }
}
