#pragma once

#include "foundation/fft/RealFftSpec.h"

// The straight-line transforms of the smallest sizes, AVX build, and the one table through which the
// real FFT reaches them. Every kernel may run in place (dst == src, same result); out of place src
// and dst do not overlap and src is left unchanged. A kernel writes its output floats and nothing
// else, needs no alignment and rounds every single-precision operation on its own.
//
// Real kernels of N = 2^order points: forward from N samples to the PackedSpectrum, inverse from a
// PackedSpectrum to N times the signal. Complex kernels of M points: the DFT of M interleaved values
// in natural order, e^(-2 pi i nk / M) forward, e^(+2 pi i nk / M) inverse, unnormalised. A scaled
// twin gives the same transform times scale (to rounding).
namespace tavrin::kernels
{
void rfftKernel1Scaled_AVX (const float* src, float* dst, float scale);
void rfftKernel2_AVX (const float* src, float* dst); // its own unnormalised inverse
void rfftKernel2Scaled_AVX (const float* src, float* dst, float scale);
void rfftKernelFwd4_AVX (const float* src, float* dst);
void rfftKernelFwd8_AVX (const float* src, float* dst);
void rfftKernelFwd16_AVX (const float* src, float* dst);
void rfftKernelFwd32_AVX (const float* src, float* dst);
void rfftKernelFwd4Scaled_AVX (const float* src, float* dst, float scale);
void rfftKernelFwd8Scaled_AVX (const float* src, float* dst, float scale);
void rfftKernelFwd16Scaled_AVX (const float* src, float* dst, float scale);
void rfftKernelFwd32Scaled_AVX (const float* src, float* dst, float scale);
void rfftKernelInv4_AVX (const float* src, float* dst);
void rfftKernelInv8_AVX (const float* src, float* dst);
void rfftKernelInv16_AVX (const float* src, float* dst);
void rfftKernelInv32_AVX (const float* src, float* dst);
void rfftKernelInv4Scaled_AVX (const float* src, float* dst, float scale);
void rfftKernelInv8Scaled_AVX (const float* src, float* dst, float scale);
void rfftKernelInv16Scaled_AVX (const float* src, float* dst, float scale);
void rfftKernelInv32Scaled_AVX (const float* src, float* dst, float scale);

void cfftKernel1Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernel2_AVX (const float* src, float* dst); // its own unnormalised inverse
void cfftKernel2Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernelFwd4_AVX (const float* src, float* dst);
void cfftKernelFwd8_AVX (const float* src, float* dst);
void cfftKernelFwd16_AVX (const float* src, float* dst);
void cfftKernelFwd32_AVX (const float* src, float* dst);
void cfftKernelFwd64_AVX (const float* src, float* dst);
void cfftKernelFwd4Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernelFwd8Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernelFwd16Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernelFwd32Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernelFwd64Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernelInv4_AVX (const float* src, float* dst);
void cfftKernelInv8_AVX (const float* src, float* dst);
void cfftKernelInv16_AVX (const float* src, float* dst);
void cfftKernelInv32_AVX (const float* src, float* dst);
void cfftKernelInv64_AVX (const float* src, float* dst);
void cfftKernelInv4Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernelInv8Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernelInv16Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernelInv32Scaled_AVX (const float* src, float* dst, float scale);
void cfftKernelInv64Scaled_AVX (const float* src, float* dst, float scale);

// The kernel table: a plain code pointer per entry. Entries 0-25 forward, 26-51 inverse; each half
// holds the real kernels of order 0-5, their scaled twins, the complex kernels of m = 0-6 and their
// scaled twins. An entry is called only with its group's signature, through the two readers below.
using FftCode = void (*)();
constexpr int fftKernelTableSize = 52;
extern const FftCode fftKernelTable_AVX[fftKernelTableSize];

// Whether entry takes a scale (entries 6-11, 19-25 and their inverse twins).
bool fftKernelEntryIsScaled (int entry);
// The entry as the function type of its group; null when it belongs to the other group.
FftKernel fftKernelAt_AVX (int entry);
FftScaledKernel fftScaledKernelAt_AVX (int entry);
} // namespace tavrin::kernels
