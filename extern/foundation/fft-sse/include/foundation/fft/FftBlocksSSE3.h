#pragma once

#include <cstdint>

// Around the radix complex FFT of the real FFT, SSE3 (SSE2 code) build: the block kernels that transform data
// already in bit-reversed order, the bit-reversal permutations that put it there, and the same
// transforms over separate arrays of real and imaginary parts. All unnormalised: forward
// e^(-2 pi i jk / n), inverse e^(+2 pi i jk / n). twiddles is the radix path's stage table of
// log2 (n) points of this build (cfftTwiddles_SSE3), bitReverseTable that of fftBuildBitReverseTable.
// The working layout between passes ("quad split") is blocks of four values: their four real parts,
// then their four imaginary parts, in the 32 bytes the four values take interleaved.
namespace tavrin::kernels
{
// n = 64 .. 2^17 interleaved values in place, position p holding x (rev (p)) on entry; X (0) ..
// X (n-1) on return, interleaved when final is 1, otherwise quad split. The results are those of
// cfftForwardRadix_SSE3 / cfftInverseRadix_SSE3 on the natural-order values, bit for bit. work (8n
// bytes, 16-byte aligned) is used only when data is not 16-byte aligned.
void cfftForwardBlock_SSE3 (float* data, int64_t n, const float* twiddles, float* work, int32_t final);
void cfftInverseBlock_SSE3 (float* data, int64_t n, const float* twiddles, float* work, int32_t final);

// Point i of n = 2^m interleaved complex values (m >= 2) moves to rev_m (i): in place, or from src
// into dst (no overlap; src is only read). No alignment is required.
void fftBitReverseInPlace_SSE3 (float* data, int64_t n, const int32_t* bitReverseTable);
void fftBitReverseCopy_SSE3 (const float* src, float* dst, int64_t n, const int32_t* bitReverseTable);

// Split arrays, natural order in and out, n = 8 .. 2^17. The destinations may be the sources
// (otherwise they do not overlap them and the sources are only read); any alignment. work: 8n bytes,
// 16-byte aligned, written whole before it is read (not used for 8 points). The results are those
// of the radix kernels on the interleaved values, bit for bit.
void cfftForwardSplit_SSE3 (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                             const float* twiddles, const int32_t* bitReverseTable, float* work);
void cfftInverseSplit_SSE3 (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                             const float* twiddles, const int32_t* bitReverseTable, float* work);
// The same in place on arrays holding x (rev_m (p)) at p, n = 64 .. 2^17.
void cfftForwardSplitInPlace_SSE3 (float* re, float* im, int64_t n, const float* twiddles, float* work);
void cfftInverseSplitInPlace_SSE3 (float* re, float* im, int64_t n, const float* twiddles, float* work);
} // namespace tavrin::kernels
