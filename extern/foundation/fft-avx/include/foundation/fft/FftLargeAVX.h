#pragma once

#include "foundation/fft/RealFftSpec.h"

#include <cstdint>

// The large orders of the AVX real FFT (complex order m = 19 to 28): the plan that rfftInit_AVX
// builds into the record, the passes that run it, the transforms from bit-reversed input that its
// leaves use, and the byte copy of its out-of-place forward transform.
//
// The plan splits 2^k points into 2^s blocks of 2^(k-s) (s = 4 for k = 19..22, 8 above); a block of
// more than 2^18 points is itself such a level. The passes: a bit reversal in 64 x 64 tiles, the
// leaves on contiguous blocks, then the s combining stages in tiles of 2^s rows by 64 columns.
namespace tavrin::kernels
{
// Copies bytes from src to dst (no overlap, any alignment): -8 for a null pointer (tested first), -6
// for bytes <= 0. Below 32768 bytes through vector registers, from there by string moves.
KernelStatus copyBytes_AVX (const void* src, void* dst, int bytes);
void copyBytesSmall_AVX (const void* src, void* dst, int bytes);
// Clears the direction flag for the copy and sets it again when it was set.
void copyBytesBig_AVX (const void* src, void* dst, int bytes);

// For a >= 2: pairs (4k, 4c) of k < c = rev (k) over a - 2 bits, a 0, the self-reversed 4k from slot
// 2^(a-2) - 1 downwards, 0 in slot 2^(a-2). Returns the 32-byte boundary behind that slot; a < 2
// writes nothing and returns out.
int32_t* fftBuildSwapPairs_AVX (int a, int32_t* out);
// The tile partners rev (j) << tileBits over m - 2 tileBits bits, then the swap list of 2 tileBits
// bits; returns its 32-byte aligned end.
int32_t* fftBuildLargeBitReverseTables_AVX (int m, int tileBits, int32_t* out);
// Builds the plan of complex order m >= 19 from tableArea (the first byte behind the header): sets
// twiddles, levelTwiddles and workBytes; returns the 32-byte aligned end of the plan.
void* rfftInitLarge_AVX (RealFftSpec* spec, int m, const float* sineTable, int sineOrder, void* tableArea, void* initFree);
// The leaf table or the deeper levels first, then the twiddles of the level of order k at `depth`;
// returns the start of this level's area plus 4 2^k bytes.
void* fftLargeLevelTwiddles_AVX (RealFftSpec* spec, int k, const float* sineTable, int sineOrder, int depth, void* area, void* initFree);

// Complex FFT of 2^m interleaved points by the plan, natural order in and out, unnormalised unless
// the record scales that direction. src may be dst; otherwise they must not overlap. work: workBytes,
// 32-byte aligned.
void rfftForwardLarge_AVX (const RealFftSpec* spec, const float* src, float* dst, int m, void* work);
void rfftInverseLarge_AVX (const RealFftSpec* spec, const float* src, float* dst, int m, void* work);
// One level of order k, in place on data in bit-reversed order; leaves the 8-wide split layout.
void cfftForwardLargeLevel_AVX (const RealFftSpec* spec, float* data, int k, int depth, void* work);
void cfftInverseLargeLevel_AVX (const RealFftSpec* spec, float* data, int k, int depth, void* work);

// rows x cols complex values, row r at src + r stride values, into tile row after row (cols a
// multiple of 16), and back (cols a multiple of 8); interleave = 1 turns each run of 8 values from 8
// real then 8 imaginary parts into pairs.
void fftGatherTile_AVX (const float* src, float* tile, int stride, int rows, int cols);
void fftScatterTile_AVX (float* dst, const float* tile, int stride, int rows, int cols, int interleave);
// In-place bit reversal of count = 2^b 8-byte elements with the swap list of b bits; count < 4 is
// left alone.
void bitReverseSwap8_AVX (void* data, int count, const int32_t* swapList);
// One combining stage in place on a tile in the 8-wide split layout (sameTile is tile).
void fftCombineRadix4Forward_AVX (float* tile, float* sameTile, int span, int groups, const float* stageTwiddles);
void fftCombineRadix8Forward_AVX (float* tile, float* sameTile, int span, int groups, const float* stageTwiddles);
void fftCombineRadix4Inverse_AVX (float* tile, float* sameTile, int span, int groups, const float* stageTwiddles);
void fftCombineRadix8Inverse_AVX (float* tile, float* sameTile, int span, int groups, const float* stageTwiddles);

// Complex FFT of n = 2^k points (k >= 12) in place on data that holds the input in bit-reversed
// order, with the stage twiddles of k. work (8n bytes, 32-byte aligned) is used when data is not
// 32-byte aligned. interleavedOutput = 0 leaves the 8-wide split layout.
void cfftForwardFromReversed_AVX (float* data, int n, const float* twiddles, float* work, int interleavedOutput);
void cfftInverseFromReversed_AVX (float* data, int n, const float* twiddles, float* work, int interleavedOutput);
} // namespace tavrin::kernels
