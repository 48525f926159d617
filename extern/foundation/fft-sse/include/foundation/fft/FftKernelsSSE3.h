#pragma once

#include "foundation/fft/FftKernelsSSE4.h"

// The small-order kernels of the SSE3 build (SSE2 code) and its table of 48, laid out as the SSE4.2
// table (FftKernelsSSE4.h). The one- and two-point kernels and the inverse real kernels of 4 points
// are the SSE4.2 build's; every other entry is this build's copy of the same source, so both tables
// give the same bits at every index.
namespace tavrin::kernels
{
void rfftKernelFwd2_SSE3 (const float* src, float* dst);
void rfftKernelFwdScaled2_SSE3 (const float* src, float* dst, float scale);
void cfftKernelFwd2_SSE3 (const float* src, float* dst);
void cfftKernelFwdScaled2_SSE3 (const float* src, float* dst, float scale);
void cfftKernelInv2_SSE3 (const float* src, float* dst);
void cfftKernelInvScaled2_SSE3 (const float* src, float* dst, float scale);
void rfftKernelFwd3_SSE3 (const float* src, float* dst);
void rfftKernelFwdScaled3_SSE3 (const float* src, float* dst, float scale);
void rfftKernelInv3_SSE3 (const float* src, float* dst);
void rfftKernelInvScaled3_SSE3 (const float* src, float* dst, float scale);
void cfftKernelFwd3_SSE3 (const float* src, float* dst);
void cfftKernelFwdScaled3_SSE3 (const float* src, float* dst, float scale);
void cfftKernelInv3_SSE3 (const float* src, float* dst);
void cfftKernelInvScaled3_SSE3 (const float* src, float* dst, float scale);
void rfftKernelFwd4_SSE3 (const float* src, float* dst);
void rfftKernelFwdScaled4_SSE3 (const float* src, float* dst, float scale);
void rfftKernelInv4_SSE3 (const float* src, float* dst);
void rfftKernelInvScaled4_SSE3 (const float* src, float* dst, float scale);
void cfftKernelFwd4_SSE3 (const float* src, float* dst);
void cfftKernelFwdScaled4_SSE3 (const float* src, float* dst, float scale);
void cfftKernelInv4_SSE3 (const float* src, float* dst);
void cfftKernelInvScaled4_SSE3 (const float* src, float* dst, float scale);
void rfftKernelFwd5_SSE3 (const float* src, float* dst);
void rfftKernelFwdScaled5_SSE3 (const float* src, float* dst, float scale);
void rfftKernelInv5_SSE3 (const float* src, float* dst);
void rfftKernelInvScaled5_SSE3 (const float* src, float* dst, float scale);
void cfftKernelFwd5_SSE3 (const float* src, float* dst);
void cfftKernelFwdScaled5_SSE3 (const float* src, float* dst, float scale);
void cfftKernelInv5_SSE3 (const float* src, float* dst);
void cfftKernelInvScaled5_SSE3 (const float* src, float* dst, float scale);

extern const FftCode fftKernelTable_SSE3[fftKernelTableEntries];
} // namespace tavrin::kernels
