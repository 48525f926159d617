#include "Algorithms/CResampleFloat.h"

#include "Algorithms/KaiserSinc.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace
{
// Four float lanes: SSE2 on x86-64 (part of its baseline), plain floats elsewhere. Each lane is
// rounded on its own, after every product and every sum, as scalar float code is.
#if defined(__SSE2__) || defined(_M_X64)
struct FourLanes
{
    __m128 v;

    static FourLanes zero() { return { _mm_setzero_ps() }; }
    static FourLanes broadcast (float x) { return { _mm_set1_ps (x) }; }
    // p is 16-byte aligned.
    static FourLanes load (const float* p) { return { _mm_load_ps (p) }; }
    void store (float* p) const { _mm_store_ps (p, v); }
    FourLanes operator+ (FourLanes other) const { return { _mm_add_ps (v, other.v) }; }
    FourLanes operator* (FourLanes other) const { return { _mm_mul_ps (v, other.v) }; }
};
#else
struct FourLanes
{
    float v[4];

    static FourLanes zero() { return { { 0.0f, 0.0f, 0.0f, 0.0f } }; }
    static FourLanes broadcast (float x) { return { { x, x, x, x } }; }
    static FourLanes load (const float* p) { return { { p[0], p[1], p[2], p[3] } }; }
    void store (float* p) const { std::memcpy (p, v, sizeof (v)); }
    FourLanes operator+ (FourLanes o) const { return { { v[0] + o.v[0], v[1] + o.v[1], v[2] + o.v[2], v[3] + o.v[3] } }; }
    FourLanes operator* (FourLanes o) const { return { { v[0] * o.v[0], v[1] * o.v[1], v[2] * o.v[2], v[3] * o.v[3] } }; }
};
#endif

// One frame of up to 4 x vectors channels side by side (lane c is channel c), as whole registers
// rather than an array, which the compiler would keep in memory.
template <int vectors>
struct FrameLanes;

template <>
struct FrameLanes<1>
{
    FourLanes a;

    static FrameLanes zero() { return { FourLanes::zero() }; }
    static FrameLanes load (const float* p) { return { FourLanes::load (p) }; }
    void store (float* p) const { a.store (p); }
    // Adds coefficient x the frame at p, lane by lane.
    void addProduct (FourLanes coefficient, const float* p) { a = a + coefficient * FourLanes::load (p); }
    FrameLanes operator+ (const FrameLanes& o) const { return { a + o.a }; }
    FrameLanes operator* (const FrameLanes& o) const { return { a * o.a }; }
};

template <>
struct FrameLanes<2>
{
    FourLanes a, b;

    static FrameLanes zero() { return { FourLanes::zero(), FourLanes::zero() }; }
    static FrameLanes load (const float* p) { return { FourLanes::load (p), FourLanes::load (p + 4) }; }
    void store (float* p) const
    {
        a.store (p);
        b.store (p + 4);
    }
    void addProduct (FourLanes coefficient, const float* p)
    {
        a = a + coefficient * FourLanes::load (p);
        b = b + coefficient * FourLanes::load (p + 4);
    }
    FrameLanes operator+ (const FrameLanes& o) const { return { a + o.a, b + o.b }; }
    FrameLanes operator* (const FrameLanes& o) const { return { a * o.a, b * o.b }; }
};

// float (i) x 1/128, as filterLanes computes each coefficient's fraction of its table entry (exact:
// a small integer times a power of two).
constexpr auto entryFractions = []
{
    std::array<float, 128> fractions {};
    for (int i = 0; i < 128; ++i)
        fractions[size_t (i)] = float (i) * (1.0f / 128.0f);
    return fractions;
}();

// Frames a side-by-side window holds; an output may reach over half of it, so that a window serves
// many outputs before the next is loaded. 16 kB at 8 lanes: it lives on the stack.
constexpr int windowFrames = 512;
} // namespace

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
    if (count >= 2 && (count <= 4 ? filterSideBySide<1> (job, lanes, count) : filterSideBySide<2> (job, lanes, count)))
        return;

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

// The sums of filterLanes, lane by lane: lane c of a vector is channel c, and each lane adds its
// products in the same order with the same roundings, so the outputs are bit for bit the same. The
// window holds frames [first, last) of every channel side by side, one group of 4 x vectors floats
// per frame (lanes beyond count stay 0); it moves on when an output reads beyond it. The left and
// right wings are summed in the same loop: they are independent sums, which keeps the adder busy.
template <int vectors>
bool CResampleFloat::filterSideBySide (const FilterJob& job, const Lanes& lanes, int count) const
{
    constexpr int width = 4 * vectors;
    static_assert (positionsPerEntry == int (entryFractions.size()));
    const int step = job.tableStep;
    const auto counts = tapCountsFor (step);
    if (counts.leftQuotient + counts.rightQuotient + 2 > windowFrames / 2)
        return false;

    const auto* table = static_cast<const float*> (filterTable);
    const auto* differences = static_cast<const float*> (tableDifferences);
    const ptrdiff_t stride = lanes.stride;

    alignas (16) float window[windowFrames * width];
    int64_t first = 0;
    int64_t last = 0;

    alignas (16) float laneGains[width] {};
    for (int c = 0; c < count; ++c)
        laneGains[c] = lanes.gains[c];
    const auto gains = FrameLanes<vectors>::load (laneGains);

    auto coefficient = [table, differences] (int64_t h)
    {
        const auto entry = h >> 7;
        return table[entry] + entryFractions[h & 127] * differences[entry];
    };

    for (int k = 0; k < job.numOutputs; ++k)
    {
        const auto [base, leftStart, rightStart, numLeft, numRight] = wingsFor (job, k, counts);
        const auto lowest = base - numLeft + 1;
        const auto end = base + 1 + numRight;
        if (numLeft + numRight > 0 && (lowest < first || end > last))
        {
            first = lowest;
            last = std::min<int64_t> (first + windowFrames, job.endFrame);
            for (int c = 0; c < count; ++c)
            {
                const float* from = lanes.frames[c] + ptrdiff_t (first) * stride;
                float* to = window + c;
                for (auto f = first; f < last; ++f, from += stride, to += width)
                    *to = *from;
            }
            // Unused lanes hold zeros rather than whatever the stack held (a denormal would be slow).
            for (int c = count; c < width; ++c)
                for (float* to = window + c; to < window + (last - first) * width; to += width)
                    *to = 0.0f;
        }

        auto left = FrameLanes<vectors>::zero();
        auto right = FrameLanes<vectors>::zero();

        // Offsets into the window of the frames the two wings read next.
        auto l = ptrdiff_t (base - first) * width;
        auto r = l + width;
        auto hl = leftStart;
        auto hr = rightStart;
        const auto both = std::min (numLeft, numRight);
        int64_t j = 0;
        for (; j < both; ++j, hl += step, hr += step, l -= width, r += width)
        {
            left.addProduct (FourLanes::broadcast (coefficient (hl)), window + l);
            right.addProduct (FourLanes::broadcast (coefficient (hr)), window + r);
        }
        for (auto i = j; i < numLeft; ++i, hl += step, l -= width)
            left.addProduct (FourLanes::broadcast (coefficient (hl)), window + l);
        for (auto i = j; i < numRight; ++i, hr += step, r += width)
            right.addProduct (FourLanes::broadcast (coefficient (hr)), window + r);

        alignas (16) float sums[width];
        ((left + right) * gains).store (sums);
        for (int c = 0; c < count; ++c)
            lanes.outputs[c][size_t (k) * lanes.outputStride] = sums[c];
    }
    return true;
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
