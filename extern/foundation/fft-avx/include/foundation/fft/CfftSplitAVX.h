#pragma once

#include <cstdint>

// Complex FFTs over separate arrays of real and imaginary parts, AVX build, and scalar radix-2
// combining stages. Unnormalised: forward e^(-2 pi i k t / n), inverse e^(+2 pi i k t / n).
namespace tavrin::kernels
{
// Bytes of work buffer the split-array transforms of n points need; no alignment is required of it.
int64_t cfftSplitWorkBytes_AVX (int n);

// n = 2^m, 6 <= m <= 18, natural order in and out; twiddles and bitReverseTable are the radix
// path's tables for m (cfftTwiddles_AVX, fftBuildBitReverseTable). The destinations may be the
// sources; otherwise the sources are left unchanged. The results are those of cfftForwardRadix_AVX /
// cfftInverseRadix_AVX on the interleaved values, bit for bit.
void cfftForwardRadixSplit_AVX (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int n,
                                const float* twiddles, const int32_t* bitReverseTable, void* work);
void cfftInverseRadixSplit_AVX (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int n,
                                const float* twiddles, const int32_t* bitReverseTable, void* work);

// The same transforms of values already in bit-reversed order (element i holds x (rev_m (i))), in
// place, natural order out; n = 2^m, 12 <= m <= 18; twiddles as above.
void cfftForwardFromReversedSplit_AVX (float* re, float* im, int n, const float* twiddles, void* work);
void cfftInverseFromReversedSplit_AVX (float* re, float* im, int n, const float* twiddles, void* work);

// Radix-2 decimation-in-time stages in place over count interleaved values held as count / blockLen
// consecutive transforms of blockLen values (block b of the sequence's values x (rev (b) + t count /
// blockLen)), until one transform of count values remains. twiddles: W_count^j = (cos, -sin) of
// 2 pi j / count for j = 0 .. count/2 - 1, interleaved. direction and chunk are not read.
void cfftForwardRadix2Passes_AVX (float* data, int count, int blockLen, const float* twiddles, int direction, int chunk);
void cfftInverseRadix2Passes_AVX (float* data, int count, int blockLen, const float* twiddles, int direction, int chunk);
} // namespace tavrin::kernels
