#pragma once

#include <cstdint>

// Around the radix complex FFT of the real FFT, SSE4.2 build: the block kernels that transform data
// already in bit-reversed order, the bit-reversal permutations that put it there, and the same
// transforms over separate arrays of real and imaginary parts. All unnormalised: forward
// e^(-2 pi i jk / n), inverse e^(+2 pi i jk / n). twiddles is the radix path's stage table of
// log2 (n) points of this build (cfftTwiddles_SSE4), bitReverseTable that of fftBuildBitReverseTable.
// The working layout between passes ("quad split") is blocks of four values: their four real parts,
// then their four imaginary parts, in the 32 bytes the four values take interleaved.
namespace tavrin::kernels
{
// n = 64 .. 2^17 interleaved values in place, position p holding x (rev (p)) on entry; X (0) ..
// X (n-1) on return, interleaved when final is 1, otherwise quad split. The results are those of
// cfftForwardRadix_SSE4 / cfftInverseRadix_SSE4 on the natural-order values, bit for bit. work (8n
// bytes, 16-byte aligned) is used only when data is not 16-byte aligned.
void cfftForwardBlock_SSE4 (float* data, int64_t n, const float* twiddles, float* work, int32_t final);
void cfftInverseBlock_SSE4 (float* data, int64_t n, const float* twiddles, float* work, int32_t final);

// Point i of n = 2^m interleaved complex values (m >= 2) moves to rev_m (i): in place, or from src
// into dst (no overlap; src is only read). No alignment is required.
void fftBitReverseInPlace_SSE4 (float* data, int64_t n, const int32_t* bitReverseTable);
void fftBitReverseCopy_SSE4 (const float* src, float* dst, int64_t n, const int32_t* bitReverseTable);

// Split arrays, natural order in and out, n = 8 .. 2^17. The destinations may be the sources
// (otherwise they do not overlap them and the sources are only read); any alignment. work: 8n bytes,
// 16-byte aligned, written whole before it is read (not used for 8 points). The results are those
// of the radix kernels on the interleaved values, bit for bit.
void cfftForwardSplit_SSE4 (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                             const float* twiddles, const int32_t* bitReverseTable, float* work);
void cfftInverseSplit_SSE4 (const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                             const float* twiddles, const int32_t* bitReverseTable, float* work);
// The same in place on arrays holding x (rev_m (p)) at p, n = 64 .. 2^17.
void cfftForwardSplitInPlace_SSE4 (float* re, float* im, int64_t n, const float* twiddles, float* work);
void cfftInverseSplitInPlace_SSE4 (float* re, float* im, int64_t n, const float* twiddles, float* work);

// Four of the eight stride-8 sub-transforms of x: Y_q (k) = sum over t < s of x (8t + q) W_s^(tk) for
// q = 0 .. 3 (pass x + 4 values for q = 4 .. 7), to output position q s + k as quad split; positions
// 8t + 4 .. 8t + 7 are not read. s = 2^k >= 64; twiddles and bitReverseTable are the radix tables of
// k. output is another array than the input; work (32 s bytes, 16-byte aligned) is used when output
// is not 16-byte aligned. The split members read real and imaginary arrays and need a 16-byte aligned
// output, in which they work.
void cfftForwardSubTransforms_SSE4 (const float* input, float* output, uint64_t s, const float* twiddles,
                                    const int32_t* bitReverseTable, float* work);
void cfftInverseSubTransforms_SSE4 (const float* input, float* output, uint64_t s, const float* twiddles,
                                    const int32_t* bitReverseTable, float* work);
void cfftForwardSubTransformsSplit_SSE4 (const float* inputRe, const float* inputIm, float* output, uint64_t s,
                                         const float* twiddles, const int32_t* bitReverseTable);
void cfftInverseSubTransformsSplit_SSE4 (const float* inputRe, const float* inputIm, float* output, uint64_t s,
                                         const float* twiddles, const int32_t* bitReverseTable);

// The last radix-8 pass of an 8s-point transform whose input (quad split, 16-byte aligned) holds the
// eight length-s sub-transforms of x (8t + q) in natural order of q: y (j + k s) = sum over q of
// W_8s^((j + k s) q) a_q (j), for the positions j < count (a multiple of 4, at most s) of each of the
// eight output segments. twiddles (16-byte aligned): per run of four j the seven blocks cos, -sin of
// 2 pi p j / (8 s), p = 1 .. 7, as a radix-8 pass reads them. Output interleaved, or real and
// imaginary arrays; any alignment.
void cfftForwardRadix8Final_SSE4 (const float* input, float* output, uint64_t s, int64_t count, const float* twiddles);
void cfftInverseRadix8Final_SSE4 (const float* input, float* output, uint64_t s, int64_t count, const float* twiddles);
void cfftForwardRadix8FinalSplit_SSE4 (const float* input, float* outputRe, float* outputIm, uint64_t s, int32_t count,
                                       const float* twiddles);
void cfftInverseRadix8FinalSplit_SSE4 (const float* input, float* outputRe, float* outputIm, uint64_t s, int32_t count,
                                       const float* twiddles);
} // namespace tavrin::kernels
