#pragma once

// What tells the two SSE builds of the real FFT apart. The including file defines FFT_SSE_BUILD (4:
// SSE4.2, 3: SSE3) first; SSE_NAME gives the build's suffix. Everything here has internal linkage, so
// each build's translation unit keeps its own copy.
#if FFT_SSE_BUILD == 4
#include "foundation/fft/FftBlocksSSE4.h"
#include "foundation/fft/FftKernelsSSE4.h"
#include "foundation/fft/FftLargeSSE4.h"
#include "foundation/fft/RfftSSE4.h"
#include "foundation/vector/VectorKernelsSSE4.h"
#define SSE_NAME(name) name##_SSE4
#elif FFT_SSE_BUILD == 3
#include "foundation/fft/FftBlocksSSE3.h"
#include "foundation/fft/FftKernelsSSE3.h"
#include "foundation/fft/FftLargeSSE3.h"
#include "foundation/fft/RfftSSE3.h"
#include "foundation/vector/VectorKernelsSSE3.h"
#define SSE_NAME(name) name##_SSE3
#else
#error "FFT_SSE_BUILD must be 4 or 3"
#endif

#include "foundation/vector/CpuFeatures.h"

#include <cstdint>
#include <cstring>

namespace tavrin::kernels
{
namespace
{
    constexpr bool sse4Build = FFT_SSE_BUILD == 4;

    // Up to this order the kernel table does the work: alone up to order 4, then the complex kernel
    // of N/2 points with the split or merge step.
    constexpr int lastTableOrder = 6;
    constexpr int lastWholeTableOrder = 4;
    // Orders this build computes on the radix path so far, and the orders its sizes and tables treat as
    // radix orders (the SSE3 build's order 17 is sized as one but runs the bit reversal and the block
    // kernel).
    constexpr int minRadixOrder = 7;
    constexpr int maxRadixOrder = sse4Build ? 18 : 16;
    constexpr int lastRadixSizedOrder = sse4Build ? 18 : 17;
    // From this order the split and merge tables are two-level.
    constexpr int twoLevelOrder = sse4Build ? 21 : 19;

    // The large-order plan: a level of complex order n splits 2^V rows off and combines them in
    // batches of 2^B values; a sub-transform below leafLimit is a leaf. From tileBitsFrom on the bit
    // reversal runs by tiles.
    constexpr int leafLimit = sse4Build ? 18 : 17;
    constexpr int tileBitsFrom = sse4Build ? 19 : 20;

    int splitExponent (int n)
    {
        if constexpr (sse4Build)
            return n <= 19 ? 4 : 8;
        else
            return n <= 20 ? 4 : n == 21 ? 6 : 8;
    }

    int blockExponent (int n)
    {
        if constexpr (sse4Build)
            return n <= 19 ? 10 : 14;
        else
            return n == 17 ? 9 : n <= 20 ? 10 : n == 21 ? 13 : 15;
    }

    constexpr int maxRadixPasses = 9;

    // The radices (4 or 8) of the passes of the radix transform of 2^m points after its first
    // radix-4 pass; returns their count. bits: what is left to do before a pass.
    int radixPlan (int m, int* radices)
    {
        int count = 0;
        for (int bits = m - 2; bits > 0;)
        {
            bool eight = false;
            if constexpr (sse4Build)
                eight = bits % 3 == 0; // radix 4 until a multiple of 3 is left, radix 8 from then on
            else if (count == 0)
                eight = m == 5 || m == 7 || m == 10 || m == 11 || m == 13 || m == 14;
            else
                eight = bits == 3 || bits > 4;
            radices[count++] = eight ? 8 : 4;
            bits -= eight ? 3 : 2;
        }
        return count;
    }

    int64_t align32 (int64_t v) { return (v + 31) & ~int64_t (31); }

    template <typename T>
    T* alignUp32 (T* p)
    {
        return reinterpret_cast<T*> ((reinterpret_cast<uintptr_t> (p) + 31) & ~uintptr_t (31));
    }
} // namespace
} // namespace tavrin::kernels
