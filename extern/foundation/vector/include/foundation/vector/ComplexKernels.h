#pragma once

#include "foundation/vector/KernelStatus.h"

#include <atomic>

namespace tavrin::kernels
{
// Over count interleaved (real, imaginary) pairs: -8 for a null pointer, -6 for count below 1.
// They continue in the build that kernelCpuTypeIndex selects: nothing writes it, so every processor
// runs the SSE3 build (SSE2 instructions only).
KernelStatus cplxMagnitude (const float* src, float* dst, int count); // sqrt (re^2 + im^2)
KernelStatus cplxPhase (const float* src, float* dst, int count);     // atan2 (im, re), radians
// dst = src1 + src2 and dst = src2 - src1 over count complex elements: -6 for count below 1 (before
// any pointer is looked at), then -8 for a null pointer.
KernelStatus cplxAdd (const float* src1, const float* src2, float* dst, int count);
KernelStatus cplxSub (const float* src1, const float* src2, float* dst, int count);

// 0 from load; tests may set it to run another build through the same entries.
extern std::atomic<int> kernelCpuTypeIndex;
} // namespace tavrin::kernels
