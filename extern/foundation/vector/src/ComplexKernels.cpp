#include "foundation/vector/ComplexKernels.h"

#include "foundation/vector/AddSubKernels.h"
#include "foundation/vector/SpectrumKernelsAVX.h"
#include "foundation/vector/SpectrumKernelsMid.h"
#include "foundation/vector/SpectrumKernelsSSE3.h"
#include "foundation/vector/SpectrumKernelsSSE4.h"

namespace tavrin::kernels
{
std::atomic<int> kernelCpuTypeIndex { 0 };

namespace
{
    using ComplexEntry = KernelStatus (*) (const float*, float*, int);
    using AddSubEntry = KernelStatus (*) (const float*, const float*, float*, int);

    // Entries 0 and 1 the SSE3 build, 2 and 3 the fourth build, 4 SSE4, 5 AVX. Every build runs one
    // and the same code, so the choice changes no result.
    constexpr ComplexEntry magnitudeBuilds[6] = { cplxMagnitude_SSE3, cplxMagnitude_SSE3, cplxMagnitude_Mid,
                                                  cplxMagnitude_Mid, cplxMagnitude_SSE4, cplxMagnitude_AVX };
    constexpr ComplexEntry phaseBuilds[6] = { cplxPhase_SSE3, cplxPhase_SSE3, cplxPhase_Mid,
                                              cplxPhase_Mid, cplxPhase_SSE4, cplxPhase_AVX };

    constexpr AddSubEntry addBuilds[6] = { cplxAdd_SSE3, cplxAdd_SSE3, cplxAdd_Mid, cplxAdd_Mid, cplxAdd_SSE4, cplxAdd_AVX };
    constexpr AddSubEntry subBuilds[6] = { cplxSub_SSE3, cplxSub_SSE3, cplxSub_Mid, cplxSub_Mid, cplxSub_SSE4, cplxSub_AVX };

    // An index outside the table falls back to entry 0, which runs on every x86-64 processor.
    template <typename Entry>
    Entry select (const Entry (&table)[6])
    {
        const int index = kernelCpuTypeIndex.load (std::memory_order_relaxed);
        return table[index >= 0 && index < 6 ? index : 0];
    }
} // namespace

KernelStatus cplxMagnitude (const float* src, float* dst, int count) { return select (magnitudeBuilds) (src, dst, count); }

KernelStatus cplxPhase (const float* src, float* dst, int count) { return select (phaseBuilds) (src, dst, count); }

KernelStatus cplxAdd (const float* src1, const float* src2, float* dst, int count) { return select (addBuilds) (src1, src2, dst, count); }

KernelStatus cplxSub (const float* src1, const float* src2, float* dst, int count) { return select (subBuilds) (src1, src2, dst, count); }
} // namespace tavrin::kernels
