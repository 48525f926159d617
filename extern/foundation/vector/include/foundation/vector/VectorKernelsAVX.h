#pragma once

#include "foundation/vector/KernelStatus.h"

// The vector kernels, AVX build: 256-bit code, needs AVX with the operating system's AVX state.
// Entries test their pointers (-8) before their length (-6) and write nothing on an error; a warning
// (vecDiv 6, vecSqrt 3) comes after every element was written. No alignment is required.
// Plain C names, so that each build's symbols are told apart by their suffix alone.
namespace tavrin::kernels
{
extern "C"
{
KernelStatus vecZero_AVX (float* dst, int len);
KernelStatus vecReplaceBelow_AVX (float* srcDst, int len, float level, float value);
KernelStatus vecReplaceAbove_AVX (float* srcDst, int len, float level, float value);
KernelStatus vecAddConst_AVX (float value, float* srcDst, int len);
KernelStatus vecMulConst_AVX (float value, float* srcDst, int len);
KernelStatus vecAdd_AVX (const float* src, float* srcDst, int len);
KernelStatus vecSub_AVX (const float* src, float* srcDst, int len);
KernelStatus vecMul_AVX (const float* src, float* srcDst, int len);
KernelStatus vecAddProduct_AVX (const float* src1, const float* src2, float* srcDst, int len);
KernelStatus vecDiv_AVX (const float* src, float* srcDst, int len);
KernelStatus vecSqrt_AVX (float* srcDst, int len);
KernelStatus vecAbs_AVX (float* srcDst, int len);
KernelStatus vecExp_AVX (float* srcDst, int len);
KernelStatus vecLn_AVX (float* srcDst, int len); // warnings 7 (first such element +0), 8 (sign bit set)
// Length first (AVX) or pointers first (SSE builds); warning 19 when an element was infinite.
KernelStatus vecSinCos_AVX (const float* src, float* sinDst, float* cosDst, int len);

// Bodies that other code calls directly. They check nothing: bytes > 0, len >= 1.
void* zeroBytes_AVX (void* dst, int64_t bytes);          // ordinary stores
void* zeroBytesStreaming_AVX (void* dst, int64_t bytes); // non-temporal above the largest cache
// count copies of a value, with the zero-fill's block scheme; count > 0. No caller in this product.
void* fill32_AVX (uint32_t value, void* dst, int64_t count);
void* fill16_AVX (uint16_t value, void* dst, int64_t count);
void* fill8_AVX (uint8_t value, void* dst, int64_t count);
int addProductKernel_AVX (const float* src1, const float* src2, float* srcDst, int len, int d1, int d2, int d3);
int divKernel_AVX (const float* divisor, const float* dividend, float* dst, int len); // nonzero: a zero divisor
int sqrtKernel_AVX (const float* src, float* dst, int len); // nonzero: an element below zero
// e^x of n elements, src == dst allowed; clears the five exception flags of the MXCSR afterwards.
void vecExpKernel_AVX (const float* src, float* dst, int n);
// ln of n <= 256 elements in place with 2048 bytes of 16-byte aligned scratch; 0, 2 (the first zero
// or negative element was +0) or 4 (it had its sign bit set).
int vecLnKernel_AVX (float* srcDst, int64_t n, void* scratch);
// |x| >= 2^17: x = (4k + q) pi/2 + out[0] + out[1]; returns q.
int sinCosReduce_AVX (double x, double out[2]);
// Raises the IEEE flag that status names (19 invalid, 18 divide by zero, 12 overflow, 17 underflow).
void mathErrorHook_AVX (int status, int index, const float* src1, const float* src2, float* dst1, float* dst2, const void* context);
// One element by the accurate routine: 19 for an infinity (results NaN), else 0.
int sinCosElement_AVX (const float* x, float* sinOut, float* cosOut);
}
} // namespace tavrin::kernels
