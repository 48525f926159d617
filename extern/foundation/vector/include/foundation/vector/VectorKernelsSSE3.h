#pragma once

#include "foundation/vector/KernelStatus.h"

// The vector kernels, SSE3 build: 128-bit code; vecSqrt and vecAbs use SSE3 instructions, the
// others only SSE2, so the SSE2 level installs those too.
// Entries test their pointers (-8) before their length (-6) and write nothing on an error; a warning
// (vecDiv 6, vecSqrt 3) comes after every element was written. No alignment is required.
// Plain C names, so that each build's symbols are told apart by their suffix alone.
namespace tavrin::kernels
{
extern "C"
{
KernelStatus vecZero_SSE3 (float* dst, int len);
KernelStatus vecReplaceBelow_SSE3 (float* srcDst, int len, float level, float value);
KernelStatus vecReplaceAbove_SSE3 (float* srcDst, int len, float level, float value);
KernelStatus vecAddConst_SSE3 (float value, float* srcDst, int len);
KernelStatus vecMulConst_SSE3 (float value, float* srcDst, int len);
KernelStatus vecAdd_SSE3 (const float* src, float* srcDst, int len);
KernelStatus vecSub_SSE3 (const float* src, float* srcDst, int len);
KernelStatus vecMul_SSE3 (const float* src, float* srcDst, int len);
KernelStatus vecAddProduct_SSE3 (const float* src1, const float* src2, float* srcDst, int len);
KernelStatus vecDiv_SSE3 (const float* src, float* srcDst, int len);
KernelStatus vecSqrt_SSE3 (float* srcDst, int len);
KernelStatus vecAbs_SSE3 (float* srcDst, int len);

// Bodies that other code calls directly. They check nothing: bytes > 0, len >= 1.
void* zeroBytes_SSE3 (void* dst, int64_t bytes);
// dst[i] = dividend[i] / divisor[i]; 1 when a divisor was zero (either sign), else 0.
int vecDivKernel_SSE3 (const float* divisor, const float* dividend, float* dst, int len);
// dst[i] = value / divisor[i], value read once; 1 when a divisor was zero, else 0.
int vecDivConstByVec_SSE3 (const float* divisor, const float* value, float* dst, int len);
// dst[i] = sqrt (src[i]); nonzero when an element was below zero.
int vecSqrtKernel_SSE3 (const float* src, float* dst, int len);
}
} // namespace tavrin::kernels
