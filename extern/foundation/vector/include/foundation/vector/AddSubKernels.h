#pragma once

#include "foundation/vector/KernelStatus.h"

// Three-operand float addition and subtraction, and the complex add and subtract entries over them,
// in every build. vecAdd3: dst = src1 + src2; vecSub3: dst = src2 - src1 (the first operand is taken
// from the second). n counts floats, len complex elements (2 len floats).
// vecAdd3/vecSub3: -8 for a null pointer, then -6 for n below 1. cplxAdd/cplxSub: -6 for len below 1
// first, then the float kernel's status for 2 len (len from 2^30 up gives -6).
namespace tavrin::kernels
{
extern "C"
{
KernelStatus vecAdd3_AVX (const float* src1, const float* src2, float* dst, int n);
KernelStatus vecSub3_AVX (const float* src1, const float* src2, float* dst, int n);
KernelStatus cplxAdd_AVX (const float* src1, const float* src2, float* dst, int len);
KernelStatus cplxSub_AVX (const float* src1, const float* src2, float* dst, int len);

KernelStatus vecAdd3_SSE4 (const float* src1, const float* src2, float* dst, int n);
KernelStatus vecSub3_SSE4 (const float* src1, const float* src2, float* dst, int n);
KernelStatus cplxAdd_SSE4 (const float* src1, const float* src2, float* dst, int len);
KernelStatus cplxSub_SSE4 (const float* src1, const float* src2, float* dst, int len);

KernelStatus vecAdd3_SSE3 (const float* src1, const float* src2, float* dst, int n);
KernelStatus vecSub3_SSE3 (const float* src1, const float* src2, float* dst, int n);
KernelStatus cplxAdd_SSE3 (const float* src1, const float* src2, float* dst, int len);
KernelStatus cplxSub_SSE3 (const float* src1, const float* src2, float* dst, int len);

KernelStatus vecAdd3_Mid (const float* src1, const float* src2, float* dst, int n);
KernelStatus vecSub3_Mid (const float* src1, const float* src2, float* dst, int n);
KernelStatus cplxAdd_Mid (const float* src1, const float* src2, float* dst, int len);
KernelStatus cplxSub_Mid (const float* src1, const float* src2, float* dst, int len);
}

// From this many blocks of 8 floats after the head, the SSE builds write with streaming stores.
constexpr int addSubStreamingBlocks = 10922;
} // namespace tavrin::kernels
