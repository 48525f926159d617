#pragma once

#include "foundation/fft/RealFftSpec.h"

#include <cstdint>

// The real-input FFT, SSE3 build, for N = 2^order points; SSE2 code only, so that processors with
// SSE2 alone run it too. Forward: X(k) = sum over n of x[n] e^(-2 pi i k n / N) as a PackedSpectrum
// ([0] X(0), [1] X(N/2), then re/im of X(1) .. X(N/2 - 1)); inverse: N times the signal whose
// forward transform src is, unless the flag scales. src and dst may be the same array; no alignment
// is required of them. Every function runs on the caller's thread; a built set-up record may serve
// concurrent transforms that each pass their own work buffer.
//
// Orders 0 to 29 are computed: 0 to 6 by the kernel table, 7 to 16 on the radix path, 17 by the bit
// reversal and the block kernel, 18 to 29 by the large-order plan (FftLargeSSE3.h). Sizes are
// reported for the same orders.
namespace tavrin::kernels
{
// Sizes in bytes for order 0 to 29 (flag and hint do not change them); they include the slack for
// rounding each buffer's start up to 32 bytes. Checks: order (-15), pointers (-8), flag (-16),
// order 30 (-15).
KernelStatus rfftGetSize_SSE3 (int order, int flag, int hint, int* specBytes, int* initBytes, int* workBytes);
// Builds the record at specMem rounded up to 32 bytes. Checks: specOut (-8), order (-15), specMem
// (-8), flag (-16), initBuf for order > 10 (-8). *specOut is written only on success; after a failure
// the memory holds a record that the transforms refuse.
KernelStatus rfftInit_SSE3 (RealFftSpec** specOut, int order, int flag, int hint, void* specMem, void* initBuf);
// Checks: the record (-8), its tag (-17), src and dst (-8), a needed work buffer that could not be
// allocated when work is null (-9, dst untouched).
KernelStatus rfftForward_SSE3 (const float* src, float* dst, const RealFftSpec* spec, void* work);
KernelStatus rfftInverse_SSE3 (const float* src, float* dst, const RealFftSpec* spec, void* work);

void* rfftAllocWork_SSE3 (int bytes); // kernelMalloc for bytes > 0, else null
void rfftFreeWork_SSE3 (void* work);
// Zero-fills bytes from p: -8 for null, -6 for bytes <= 0.
KernelStatus rfftClearSpec_SSE3 (void* p, int bytes);

// The large-order plan's share of the sizes for complex order m >= 17 (and for one of its levels).
void rfftGetSizeLarge_SSE3 (int m, int64_t* specBytes, int64_t* initBytes, int64_t* workBytes);
void rfftSizeLevel_SSE3 (int n, int depth, int64_t* specBytes, int64_t* initBytes, int64_t* workBytes);

// --- building blocks -----------------------------------------------------------------------------

// sin (2 pi k / 2^order) for k = 0 .. 2^order / 4 into out; returns the 32-byte boundary behind it.
float* fftComputeTwiddles_SSE3 (int order, float* out);
// The stage twiddles of the radix transform of 2^m points, read from the quarter-wave table `sine`
// of order sineOrder >= m. Reserves 8 2^m bytes; returns the 32-byte boundary behind them.
float* cfftTwiddles_SSE3 (int m, const float* sine, int sineOrder, float* out);
// The tables of the split and merge steps for real order `order`; return the boundary behind them.
float* rfftSplitTwiddles_SSE3 (int order, const float* sine, int sineOrder, float* out);
float* rfftMergeTwiddles_SSE3 (int order, const float* sine, int sineOrder, float* out);

// Complex FFT of n = 2^m interleaved points, 3 <= m <= 17, unnormalised, natural order; 8 and 16
// points directly. work: 8n bytes, 16-byte aligned, used when src is dst or dst is not 16-byte aligned
// (never for 8 and 16 points).
void cfftForwardRadix_SSE3 (const float* src, float* dst, uint64_t n, const float* twiddles, const int32_t* bitReverseTable, float* work);
void cfftInverseRadix_SSE3 (const float* src, float* dst, uint64_t n, const float* twiddles, const int32_t* bitReverseTable, float* work);

// In place: complex positions 1 .. n-1 of data, the transform Z of the pairs, become X(1) .. X(n-1).
void rfftSplitForward_SSE3 (float* data, int n, const float* splitTable);
// Positions 1 .. n-1 of dst receive 2 Z from the PackedSpectrum src; src may be dst.
void rfftMergeInverse_SSE3 (const float* src, float* dst, int n, const float* mergeTable);
} // namespace tavrin::kernels
