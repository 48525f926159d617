#pragma once

#include "foundation/vector/KernelStatus.h"

#include <cstdint>

// The real-input FFT, AVX build. Buffers are the caller's, aligned to 32 bytes; flag 8 is no scaling
// in either direction. Forward: X(k) = sum over n of x[n] e^(-2 pi i k n / N) as a PackedSpectrum
// ([0] X(0), [1] X(N/2), then re/im of X(1) .. X(N/2 - 1)); inverse: N times the signal whose forward
// transform src is. src and dst may be the same array.
namespace tavrin::kernels
{
struct RfftSpec_AVX; // lives in the caller's spec memory

KernelStatus rfftGetSize_AVX (int order, int flag, int hint, int* specSize, int* initBufferSize, int* workBufferSize);
KernelStatus rfftInit_AVX (RfftSpec_AVX** spec, int order, int flag, int hint, uint8_t* specMemory, uint8_t* initBuffer);
KernelStatus rfftForward_AVX (const float* src, float* dst, const RfftSpec_AVX* spec, uint8_t* workBuffer);
KernelStatus rfftInverse_AVX (const float* src, float* dst, const RfftSpec_AVX* spec, uint8_t* workBuffer);
} // namespace tavrin::kernels
