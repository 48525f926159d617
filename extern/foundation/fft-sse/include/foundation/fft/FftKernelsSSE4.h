#pragma once

#include "foundation/fft/RealFftSpec.h"

// The straight-line transforms of the smallest sizes, SSE4.2 build, and the table of 48 through which
// the real FFT reaches them. Index 24 direction + 6 group + k: direction 0 forward, 1 inverse; group 0
// real, 1 real scaled, 2 complex, 3 complex scaled; k the order of the real kernels (2^k points) and
// of the complex ones (2^k values). An entry is called with its group's signature: FftKernel, or
// FftScaledKernel for the scaled groups. Entries 0, 12, 24 and 36 are the shared one-point kernels.
//
// Real kernels: forward from 2^k samples to the PackedSpectrum, inverse from a PackedSpectrum to 2^k
// times the signal. Complex kernels: the DFT of 2^k interleaved values, e^(-2 pi i nk / M) forward,
// e^(+2 pi i nk / M) inverse, unnormalised. A scaled kernel gives the same transform times scale, the
// scale applied inside the network. Every kernel reads all of its input before it writes, so src may
// be dst; out of place they do not overlap. No alignment is needed; nothing else is read or written.
// SSE2 code only: the SSE3 table shares the kernels it does not build itself.
namespace tavrin::kernels
{
// Two points, forward and inverse alike: [x0 + x1, x0 - x1].
void rfftKernel1_SSE4 (const float* src, float* dst);
void cfftKernel1_SSE4 (const float* src, float* dst);
void rfftKernelScaled0_SSE4 (const float* src, float* dst, float scale);
void rfftKernelScaled1_SSE4 (const float* src, float* dst, float scale);
void cfftKernelScaled0_SSE4 (const float* src, float* dst, float scale);
void cfftKernelScaled1_SSE4 (const float* src, float* dst, float scale);
void rfftKernelFwd2_SSE4 (const float* src, float* dst);
void rfftKernelFwdScaled2_SSE4 (const float* src, float* dst, float scale);
void rfftKernelInv2_SSE4 (const float* src, float* dst);
void rfftKernelInvScaled2_SSE4 (const float* src, float* dst, float scale);
void cfftKernelFwd2_SSE4 (const float* src, float* dst);
void cfftKernelFwdScaled2_SSE4 (const float* src, float* dst, float scale);
void cfftKernelInv2_SSE4 (const float* src, float* dst);
void cfftKernelInvScaled2_SSE4 (const float* src, float* dst, float scale);
void rfftKernelFwd3_SSE4 (const float* src, float* dst);
void rfftKernelFwdScaled3_SSE4 (const float* src, float* dst, float scale);
void rfftKernelInv3_SSE4 (const float* src, float* dst);
void rfftKernelInvScaled3_SSE4 (const float* src, float* dst, float scale);
void cfftKernelFwd3_SSE4 (const float* src, float* dst);
void cfftKernelFwdScaled3_SSE4 (const float* src, float* dst, float scale);
void cfftKernelInv3_SSE4 (const float* src, float* dst);
void cfftKernelInvScaled3_SSE4 (const float* src, float* dst, float scale);
void rfftKernelFwd4_SSE4 (const float* src, float* dst);
void rfftKernelFwdScaled4_SSE4 (const float* src, float* dst, float scale);
void rfftKernelInv4_SSE4 (const float* src, float* dst);
void rfftKernelInvScaled4_SSE4 (const float* src, float* dst, float scale);
void cfftKernelFwd4_SSE4 (const float* src, float* dst);
void cfftKernelFwdScaled4_SSE4 (const float* src, float* dst, float scale);
void cfftKernelInv4_SSE4 (const float* src, float* dst);
void cfftKernelInvScaled4_SSE4 (const float* src, float* dst, float scale);
void rfftKernelFwd5_SSE4 (const float* src, float* dst);
void rfftKernelFwdScaled5_SSE4 (const float* src, float* dst, float scale);
void rfftKernelInv5_SSE4 (const float* src, float* dst);
void rfftKernelInvScaled5_SSE4 (const float* src, float* dst, float scale);
void cfftKernelFwd5_SSE4 (const float* src, float* dst);
void cfftKernelFwdScaled5_SSE4 (const float* src, float* dst, float scale);
void cfftKernelInv5_SSE4 (const float* src, float* dst);
void cfftKernelInvScaled5_SSE4 (const float* src, float* dst, float scale);

using FftCode = void (*)();
constexpr int fftKernelTableEntries = 48;
extern const FftCode fftKernelTable_SSE4[fftKernelTableEntries];
} // namespace tavrin::kernels
