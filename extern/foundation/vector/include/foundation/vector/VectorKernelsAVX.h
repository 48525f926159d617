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
}
} // namespace tavrin::kernels
