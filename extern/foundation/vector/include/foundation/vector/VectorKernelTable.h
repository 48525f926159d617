/*
 * Gathers the entry points of three instruction-set builds into constant tables of one type, so
 * that a caller can choose a build once and then call through pointers. Slot numbers tie
 * everything together: the field order, the three initialiser lists and the case labels of
 * usesSse3Instructions must change together. Nothing here looks at the processor; whoever picks a
 * table must already know that its instructions can run. For the SSE3 table, usesSse3Instructions
 * tells slot by slot which entries need more than SSE2.
 */
#pragma once

#include "foundation/vector/KernelStatus.h"
#include "foundation/vector/SpectrumKernelsAVX.h"
#include "foundation/vector/SpectrumKernelsSSE3.h"
#include "foundation/vector/SpectrumKernelsSSE4.h"
#include "foundation/vector/VectorKernelsAVX.h"
#include "foundation/vector/VectorKernelsSSE3.h"
#include "foundation/vector/VectorKernelsSSE4.h"

// The 24 operations of the vector kernels in their fixed order, one table per build. An operation a
// build does not carry yet is null there, and the foundation's table keeps its portable loop.
// Not for the kernel files themselves: they see only their own build's declarations.
namespace tavrin::kernels
{
// The tables below fill this struct by position, so the field order is a contract. Neighbours with
// the same signature, such as vecAdd and vecSub, can be swapped in one list without a compile
// error, and each would then run the other's operation.
struct VectorKernelTable
{
    KernelStatus (*vecZero) (float* dst, int len);                                            // 0
    KernelStatus (*vecReplaceBelow) (float* srcDst, int len, float level, float value);       // 1
    KernelStatus (*vecReplaceAbove) (float* srcDst, int len, float level, float value);       // 2
    // Here and in vecMulConst the constant comes before the array, while the replace operations
    // take theirs after the length.
    KernelStatus (*vecAddConst) (float value, float* srcDst, int len);                        // 3
    KernelStatus (*vecMulConst) (float value, float* srcDst, int len);                        // 4
    KernelStatus (*vecAdd) (const float* src, float* srcDst, int len);                        // 5
    KernelStatus (*vecSub) (const float* src, float* srcDst, int len);                        // 6
    KernelStatus (*vecMul) (const float* src, float* srcDst, int len);                        // 7
    KernelStatus (*vecAddProduct) (const float* src1, const float* src2, float* srcDst, int len); // 8
    KernelStatus (*vecDiv) (const float* src, float* srcDst, int len);                        // 9
    KernelStatus (*vecSqrt) (float* srcDst, int len);                                         // 10
    KernelStatus (*vecAbs) (float* srcDst, int len);                                          // 11
    KernelStatus (*cplxMagnitude) (const float* src, float* dst, int len);                    // 12
    KernelStatus (*vecExp) (float* srcDst, int len);                                          // 13
    KernelStatus (*vecLn) (float* srcDst, int len);                                           // 14
    KernelStatus (*vecMean) (const float* src, int len, float* mean, int hint);               // 15
    KernelStatus (*vecStdDev) (const float* src, int len, float* stdDev, int hint);           // 16
    KernelStatus (*vecMaxIndex) (const float* src, int len, float* max, int* index);          // 17
    KernelStatus (*vecMinIndex) (const float* src, int len, float* min, int* index);          // 18
    KernelStatus (*vecMaxEvery) (const float* src, float* srcDst, int len);                   // 19
    KernelStatus (*cplxPhase) (const float* src, float* dst, int len);                        // 20
    KernelStatus (*vecDotProduct) (const float* src1, const float* src2, int len, float* result); // 21
    KernelStatus (*packedMul) (const float* src, float* srcDst, int len);                     // 22
    KernelStatus (*vecNormL2) (const float* src, int len, float* norm);                       // 23
};
// Compares sizes only: on a 64-bit target 24 pointers make 192 bytes, so adding or dropping a
// field fails here. It doesn't notice reordered fields or a short initialiser list, whose trailing
// slots would silently become null.
static_assert (sizeof (VectorKernelTable) == 24 * sizeof (void*), "24 operations");

// A constexpr variable at namespace scope has internal linkage, so each source file that includes
// this header gets its own copy of the tables. Compare entries, not table addresses, across files.
constexpr VectorKernelTable vectorKernelsAVX {
    vecZero_AVX, vecReplaceBelow_AVX, vecReplaceAbove_AVX, vecAddConst_AVX, vecMulConst_AVX, vecAdd_AVX,
    vecSub_AVX, vecMul_AVX, vecAddProduct_AVX, vecDiv_AVX, vecSqrt_AVX, vecAbs_AVX,
    cplxMagnitude_AVX, vecExp_AVX, vecLn_AVX, vecMean_AVX, vecStdDev_AVX, vecMaxIndex_AVX, vecMinIndex_AVX,
    vecMaxEvery_AVX, cplxPhase_AVX, vecDotProduct_AVX, packedMul_AVX, vecNormL2_AVX,
};

constexpr VectorKernelTable vectorKernelsSSE4 {
    vecZero_SSE4, vecReplaceBelow_SSE4, vecReplaceAbove_SSE4, vecAddConst_SSE4, vecMulConst_SSE4, vecAdd_SSE4,
    vecSub_SSE4, vecMul_SSE4, vecAddProduct_SSE4, vecDiv_SSE4, vecSqrt_SSE4, vecAbs_SSE4,
    cplxMagnitude_SSE4, vecExp_SSE4, vecLn_SSE4, vecMean_SSE4, vecStdDev_SSE4, vecMaxIndex_SSE4, vecMinIndex_SSE4,
    vecMaxEvery_SSE4, cplxPhase_SSE4, vecDotProduct_SSE4, packedMul_SSE4, vecNormL2_SSE4,
};

// Holds all 24 entries whatever usesSse3Instructions says about them; the filtering for an
// SSE2-only processor is left to the code that installs the table.
constexpr VectorKernelTable vectorKernelsSSE3 {
    vecZero_SSE3, vecReplaceBelow_SSE3, vecReplaceAbove_SSE3, vecAddConst_SSE3, vecMulConst_SSE3, vecAdd_SSE3,
    vecSub_SSE3, vecMul_SSE3, vecAddProduct_SSE3, vecDiv_SSE3, vecSqrt_SSE3, vecAbs_SSE3,
    cplxMagnitude_SSE3, vecExp_SSE3, vecLn_SSE3, vecMean_SSE3, vecStdDev_SSE3, vecMaxIndex_SSE3, vecMinIndex_SSE3,
    vecMaxEvery_SSE3, cplxPhase_SSE3, vecDotProduct_SSE3, packedMul_SSE3, vecNormL2_SSE3,
};

// The operations whose SSE3 build uses SSE3 instructions; on an SSE2-only processor they keep the
// portable loop.
constexpr bool usesSse3Instructions (int operation)
{
    // The labels are slot numbers: 10 is vecSqrt and gives true, 12 is cplxMagnitude and gives
    // false. A number outside 0 to 23 also gives false, so false doesn't show that the slot
    // exists.
    switch (operation)
    {
        case 10: case 11: case 13: case 15: case 16: case 17: case 18: case 21: case 22: case 23: return true;
        default: return false;
    }
}
} // namespace tavrin::kernels
