#pragma once

#include "foundation/vector/KernelStatus.h"

// The vector kernels' fourth build: complex magnitude and phase, the same code as the other builds.
namespace tavrin::kernels
{
extern "C"
{
KernelStatus cplxMagnitude_Mid (const float* src, float* dst, int len);
KernelStatus cplxPhase_Mid (const float* src, float* dst, int len);
void cplxMagnitudeKernel_Mid (const float* src, float* dst, int64_t len);
void cplxPhaseKernel_Mid (const float* src, float* dst, int64_t len);
}
} // namespace tavrin::kernels
