#pragma once

#include "foundation/vector/KernelStatus.h"

namespace tavrin::kernels
{
// Over count interleaved (real, imaginary) pairs: -8 for a null pointer, -6 for count below 1.
KernelStatus cplxMagnitude (const float* src, float* dst, int count); // sqrt (re^2 + im^2)
KernelStatus cplxPhase (const float* src, float* dst, int count);     // atan2 (im, re), radians
} // namespace tavrin::kernels
