#pragma once

#include "foundation/vector/KernelStatus.h"

// The vector kernels' complex, packed-spectrum, reduction and extremum operations, AVX build.
// Entries test their pointers (-8) before their length (-6) and write nothing on an error.
// 128-bit bodies in VEX encoding; no alignment is required.
namespace tavrin::kernels
{
extern "C"
{
KernelStatus cplxMagnitude_AVX (const float* src, float* dst, int len); // len complex elements
KernelStatus cplxPhase_AVX (const float* src, float* dst, int len);     // radians in [-pi, pi]
// The packed spectrum of len floats: [0] and (even len) [1] real, then (re, im) pairs.
KernelStatus packedMul_AVX (const float* src, float* srcDst, int len);
// hint 1: float sums per block, added in double; any other hint: double throughout.
KernelStatus vecMean_AVX (const float* src, int len, float* mean, int hint);
KernelStatus vecStdDev_AVX (const float* src, int len, float* stdDev, int hint); // len >= 2
// The first position of the largest (smallest) element; index may be null.
KernelStatus vecMaxIndex_AVX (const float* src, int len, float* max, int* index);
KernelStatus vecMinIndex_AVX (const float* src, int len, float* min, int* index);
KernelStatus vecMaxEvery_AVX (const float* src, float* srcDst, int len);
KernelStatus vecDotProduct_AVX (const float* src1, const float* src2, int len, float* result);
KernelStatus vecNormL2_AVX (const float* src, int len, float* norm);
// Value only: -8, -6, else 0.
KernelStatus vecMax_AVX (const float* src, int len, float* out);
KernelStatus vecMin_AVX (const float* src, int len, float* out);

// Bodies. They check nothing: len >= 1 (pairs >= 1), valid arrays.
void cplxMagnitudeKernel_AVX (const float* src, float* dst, int64_t len);
void cplxPhaseKernel_AVX (const float* src, float* dst, int64_t len);
void packedMulKernel_AVX (const float* src, float* srcDst, uint32_t pairs);
void vecMinEvery_AVX (const float* src, float* srcDst, int len);
void vecSumSquaresF32_AVX (const float* src, int len, float* sum);
void vecSumBlocked_AVX (const float* src, int len, double* sum);
void vecSumDouble_AVX (const float* src, int len, double* sum);
double vecMeanSum_AVX (const float* src, int len, int hint);
void vecStdDevBlocked_AVX (const float* src, int len, float* stdDev);
void vecStdDevDouble_AVX (const float* src, int len, float* stdDev);
void vecMaxF32_AVX (const float* src, int64_t len, float* out);
void vecMinF32_AVX (const float* src, int64_t len, float* out);
}
} // namespace tavrin::kernels
