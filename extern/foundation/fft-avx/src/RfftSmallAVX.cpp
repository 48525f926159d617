/*
 * Runs the real FFT for orders 0 to 7 through a table of ready-made kernels. Up to order 4 one
 * kernel does the whole transform; from order 5 a complex kernel of half the points is joined to a
 * split step after it or a merge step before it. rfftInitSmallOrder_AVX must have filled the
 * record before either transform uses it.
 */
#include "SmallOrdersAVX.h"
#include "foundation/fft/FftKernelsAVX.h"
#include "foundation/fft/RfftAVX.h"

#include <cstdint>

namespace tavrin::kernels
{
namespace
{
    constexpr int firstSplitOrder = 5; // from here on a complex kernel of N/2 points and the split

    // The kernel for a direction and order: the whole transform up to order 4, the complex transform
    // of N/2 points above.
    void run (bool inverse, const RealFftSpec* spec, const float* src, float* dst)
    {
        const int order = spec->order;
        const int half = inverse ? 26 : 0;
        const bool scaled = (inverse ? spec->scaleInverse : spec->scaleForward) != 0;
        // Each direction has 26 entries. Order 3 forward is entry 3, or 9 when scaled; order 6
        // uses the 32-point complex kernel at 17, or 24 when scaled, and its scaled inverse is 26
        // + 24 = 50.
        const int entry = half + (order < firstSplitOrder ? order + (scaled ? 6 : 0) : order + (scaled ? 18 : 11));
        if (scaled)
            fftScaledKernelAt_AVX (entry) (src, dst, spec->scale);
        else
            fftKernelAt_AVX (entry) (src, dst);
    }
} // namespace

// Reads spec->order, so the caller sets that first; the tag is left to the caller.
void rfftInitSmallOrder_AVX (RealFftSpec* spec)
{
    spec->workBytes = 0;
    if (spec->order < firstSplitOrder)
        return;
    const uintptr_t behindHeader = reinterpret_cast<uintptr_t> (spec) + realFftSpecHeaderBytes;
    auto* split = reinterpret_cast<float*> ((behindHeader + 31) & ~uintptr_t (31));
    float* merge = rfftSplitTwiddles_AVX (spec->order, fftSineTable, 10, split);
    rfftMergeTwiddles_AVX (spec->order, fftSineTable, 10, merge);
    spec->splitTwiddles = split;
    spec->mergeTwiddles = merge;
}

void rfftForwardSmallOrder_AVX (const float* src, float* dst, const RealFftSpec* spec)
{
    run (false, spec, src, dst);
    if (spec->order < firstSplitOrder)
        return;
    // The kernel has already applied any scale, so these two bins need none of their own.
    const float z0re = dst[0], z0im = dst[1];
    dst[0] = z0im + z0re;
    dst[1] = z0re - z0im;
    rfftSplitForward_AVX (dst, 1 << (spec->order - 1), spec->splitTwiddles);
}

void rfftInverseSmallOrder_AVX (const float* src, float* dst, const RealFftSpec* spec)
{
    if (spec->order < firstSplitOrder)
        return run (true, spec, src, dst);
    // Saved before the merge writes dst, which may be the same array as src.
    const float x0 = src[0], xHalf = src[1];
    rfftMergeInverse_AVX (src, dst, 1 << (spec->order - 1), spec->mergeTwiddles);
    dst[0] = x0 + xHalf;
    dst[1] = x0 - xHalf;
    run (true, spec, dst, dst);
}
} // namespace tavrin::kernels
