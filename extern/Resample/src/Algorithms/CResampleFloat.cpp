#include "Algorithms/CResampleFloat.h"

#include "Algorithms/KaiserSinc.h"

#include <algorithm>
#include <cstddef>

// Channel c of a filter pass reads its frame i at frames[c][i x stride] and writes output k at
// outputs[c][k x outputStride], scaled by gains[c]: the channels of one interleaved buffer, or the
// one channel of each of several instances in lockstep.
struct CResampleFloat::Lanes
{
    const float* frames[maxLockstepInstances];
    float* outputs[maxLockstepInstances];
    float gains[maxLockstepInstances];
    ptrdiff_t stride;
    size_t outputStride;
};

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
    const int numChannels = job.numChannels;

    for (int first = 0; first < numChannels; first += maxLockstepInstances)
    {
        const int count = std::min (maxLockstepInstances, numChannels - first);
        Lanes lanes {};
        lanes.stride = numChannels;
        lanes.outputStride = size_t (numChannels);
        for (int c = 0; c < count; ++c)
        {
            lanes.frames[c] = frames + first + c;
            lanes.outputs[c] = out + first + c;
            lanes.gains[c] = job.gain;
        }
        filterLanes (job, lanes, count);
    }
}

void CResampleFloat::filterLanes (const FilterJob& job, const Lanes& lanes, int count) const
{
    switch (count)
    {
        case 1: filterLanes<1> (job, lanes); break;
        case 2: filterLanes<2> (job, lanes); break;
        case 3: filterLanes<3> (job, lanes); break;
        case 4: filterLanes<4> (job, lanes); break;
        case 5: filterLanes<5> (job, lanes); break;
        case 6: filterLanes<6> (job, lanes); break;
        case 7: filterLanes<7> (job, lanes); break;
        case 8: filterLanes<8> (job, lanes); break;
        default: break;
    }
}

// Every coefficient is interpolated once and used for all channels of the pass. Each channel still
// sums its left wing from the base frame back, then its right wing forward, in one float accumulator
// per wing, exactly as a channel filtered alone: the outputs do not depend on how channels are grouped.
// The channels' independent sums also keep the adder busy where one channel alone waits on each add.
template <int count>
void CResampleFloat::filterLanes (const FilterJob& job, const Lanes& lanes) const
{
    const auto* table = static_cast<const float*> (filterTable);
    const auto* differences = static_cast<const float*> (tableDifferences);
    const int step = job.tableStep;
    const ptrdiff_t stride = lanes.stride;
    constexpr float fractionScale = 1.0f / float (positionsPerEntry);

    for (int k = 0; k < job.numOutputs; ++k)
    {
        const auto [base, leftStart, rightStart, numLeft, numRight] = wingsFor (job, k);

        float left[count] {};
        auto h = leftStart;
        auto at = ptrdiff_t (base) * stride;
        for (int64_t j = 0; j < numLeft; ++j, h += step, at -= stride)
        {
            const auto entry = h >> 7;
            const float coefficient = table[entry] + float (h & 127) * fractionScale * differences[entry];
            for (int c = 0; c < count; ++c)
                left[c] += coefficient * lanes.frames[c][at];
        }

        float right[count] {};
        h = rightStart;
        at = ptrdiff_t (base + 1) * stride;
        for (int64_t j = 0; j < numRight; ++j, h += step, at += stride)
        {
            const auto entry = h >> 7;
            const float coefficient = table[entry] + float (h & 127) * fractionScale * differences[entry];
            for (int c = 0; c < count; ++c)
                right[c] += coefficient * lanes.frames[c][at];
        }

        for (int c = 0; c < count; ++c)
            lanes.outputs[c][size_t (k) * lanes.outputStride] = (left[c] + right[c]) * lanes.gains[c];
    }
}

bool CResampleFloat::canShareCoefficients (CResampleFloat* const* instances, const Run* runs, int count)
{
    const auto& lead = *instances[0];
    const auto& job = runs[0].job;
    for (int i = 1; i < count; ++i)
    {
        const auto& other = *instances[i];
        const auto& j = runs[i].job;
        if (other.tableSize != lead.tableSize || other.cutoff != lead.cutoff || other.kaiserBeta != lead.kaiserBeta
            || other.samplesPerZeroCrossing != lead.samplesPerZeroCrossing || j.numChannels != job.numChannels
            || j.numOutputs != job.numOutputs || j.startTime != job.startTime || j.step != job.step
            || j.tableStep != job.tableStep || j.lowestFrame != job.lowestFrame || j.endFrame != job.endFrame)
            return false;
    }
    return job.numChannels == 1;
}

int CResampleFloat::runLockstep (CResampleFloat* const* instances, int count, const float* const* inputs,
                                 float* const* outputs, float inputRate, float outputRate, int numFrames, int* results)
{
    if (instances == nullptr || inputs == nullptr || outputs == nullptr || count < 1 || count > maxLockstepInstances)
        return -ResampleResultInvalidArgument;

    // Every instance accepts the call before any of them changes.
    for (int i = 0; i < count; ++i)
    {
        if (instances[i] == nullptr)
            return -ResampleResultInvalidArgument;
        const auto plan = instances[i]->makePlan (numFrames, inputRate, outputRate, 1);
        if (plan.status != ResampleResultOk)
            return -plan.status;
        if ((numFrames > 0 && inputs[i] == nullptr) || (plan.numOutputs > 0 && outputs[i] == nullptr))
            return -ResampleResultInvalidArgument;
    }

    Run runs[maxLockstepInstances];
    for (int i = 0; i < count; ++i)
        runs[i] = instances[i]->beginRun (inputs[i], outputs[i], inputRate, outputRate, 1, numFrames);

    if (canShareCoefficients (instances, runs, count))
    {
        if (runs[0].job.numOutputs > 0)
        {
            Lanes lanes {};
            lanes.stride = 1;
            lanes.outputStride = 1;
            for (int i = 0; i < count; ++i)
            {
                lanes.frames[i] = static_cast<const float*> (runs[i].job.frames);
                lanes.outputs[i] = static_cast<float*> (runs[i].job.output);
                lanes.gains[i] = runs[i].job.gain;
            }
            instances[0]->filterLanes (runs[0].job, lanes, count);
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
            if (runs[i].job.numOutputs > 0)
                instances[i]->filter (runs[i].job);
    }

    for (int i = 0; i < count; ++i)
        results[i] = instances[i]->finishRun (runs[i]);
    return ResampleResultOk;
}

int CResampleFloat::processLockstep (CResampleFloat* const* instances, int count, const float* const* inputs,
                                     float* const* outputs, float inputRate, float outputRate, int numFrames)
{
    int results[maxLockstepInstances] {};
    const int code = runLockstep (instances, count, inputs, outputs, inputRate, outputRate, numFrames, results);
    return code < 0 ? code : results[0];
}

int CResampleFloat::processToFixedOutputLockstep (CResampleFloat* const* instances, int count, const float* const* inputs,
                                                  float* const* outputs, float inputRate, float outputRate,
                                                  int numInputFrames, int numOutputFrames)
{
    if (instances == nullptr || outputs == nullptr || count < 1 || count > maxLockstepInstances)
        return -ResampleResultInvalidArgument;

    float* targets[maxLockstepInstances] {};
    for (int i = 0; i < count; ++i)
    {
        if (instances[i] == nullptr)
            return -ResampleResultInvalidArgument;
        void* target = nullptr;
        const int code = instances[i]->beginFixedOutput (outputs[i], inputRate, outputRate, 1, numInputFrames,
                                                         numOutputFrames, target);
        if (code < 0)
            return code;
        targets[i] = static_cast<float*> (target);
    }

    int produced[maxLockstepInstances] {};
    const int code = runLockstep (instances, count, inputs, targets, inputRate, outputRate, numInputFrames, produced);
    if (code < 0)
        return code;

    int result = 0;
    for (int i = 0; i < count; ++i)
    {
        const int delivered = instances[i]->finishFixedOutput (produced[i], outputs[i], 1, numOutputFrames);
        if (i == 0)
            result = delivered;
    }
    return result;
}
