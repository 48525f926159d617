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
KernelStatus vecExp_SSE3 (float* srcDst, int len);
KernelStatus vecLn_SSE3 (float* srcDst, int len); // warnings 7 (first such element +0), 8 (sign bit set)
// Length first (AVX) or pointers first (SSE builds); warning 19 when an element was infinite.
KernelStatus vecSinCos_SSE3 (const float* src, float* sinDst, float* cosDst, int len);

// Bodies that other code calls directly. They check nothing: bytes > 0, len >= 1.
void* zeroBytes_SSE3 (void* dst, int64_t bytes);
// dst[i] = dividend[i] / divisor[i]; 1 when a divisor was zero (either sign), else 0.
int vecDivKernel_SSE3 (const float* divisor, const float* dividend, float* dst, int len);
// dst[i] = value / divisor[i], value read once; 1 when a divisor was zero, else 0.
int vecDivConstByVec_SSE3 (const float* divisor, const float* value, float* dst, int len);
// dst[i] = sqrt (src[i]); nonzero when an element was below zero.
int vecSqrtKernel_SSE3 (const float* src, float* dst, int len);
// e^x of n elements, src == dst allowed; clears the five exception flags of the MXCSR afterwards.
void vecExpKernel_SSE3 (const float* src, float* dst, int n);
// ln of n <= 256 elements in place with 2048 bytes of 16-byte aligned scratch; 0, 2 (the first zero
// or negative element was +0) or 4 (it had its sign bit set).
int vecLnKernel_SSE3 (float* srcDst, int64_t n, void* scratch);
// |x| >= 2^17: x = (4k + q) pi/2 + out[0] + out[1]; returns q.
int sinCosReduce_SSE3 (double x, double out[2]);
// Raises the IEEE flag that status names (19 invalid, 18 divide by zero, 12 overflow, 17 underflow).
void mathErrorHook_SSE3 (int status, int index, const float* src1, const float* src2, float* dst1, float* dst2, const void* context);
// Element index by the accurate routine; an infinity gives NaN, calls the hook and sets *status = 19.
void sinCosElement_SSE3 (int index, const float* src, float* sinDst, float* cosDst, int* status);
}
} // namespace tavrin::kernels
