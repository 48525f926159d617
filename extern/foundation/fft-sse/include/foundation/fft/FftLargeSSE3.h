#pragma once

#include "foundation/fft/RealFftSpec.h"
#include "foundation/fft/FftLargeSSE4.h"

#include <cstdint>

// The large orders of the SSE3 real FFT (complex order m = 17 to 28): the plan that rfftInit_SSE3
// builds into the record, the passes that run it, the bit reversals and the byte copy they use, and
// further permutations and gathers of the same kind. Values between the passes are in blocks of four:
// four real parts, then four imaginary parts.
//
// A level of order n is 2^V rows of S = 2^(n-V) points; each row is transformed where it lies (a leaf
// below order 17, else a level of its own), then batches of C columns of all rows are gathered into
// the work buffer, combined by V radix-2 stages in radix-4 and radix-8 passes, and scattered back.
namespace tavrin::kernels
{
// --- plan ----------------------------------------------------------------------------------------

// Builds the plan of complex order m from tablesStart (the first byte behind the header): the bit
// reversal tables, the leaf table, the level tables deepest first. Sets bitReverseTable's contents,
// twiddles, levelTwiddles and workBytes; returns the first byte behind the plan.
void* rfftInitLarge_SSE3 (RealFftSpec* spec, int m, const float* sine, int sineOrder, void* tablesStart, void* initFree);
// The level of order n at depth: the leaf table at cursor or the deeper level first, then this
// level's table; returns the start of this level's table plus 8 2^(n-1) bytes.
void* rfftBuildLevel_SSE3 (RealFftSpec* spec, int n, const float* sine, int sineOrder, int depth, void* cursor, void* initFree);
// The tile partners bitrev (t) 2^halfBits over m - 2 halfBits bits, then the swap list of 2 halfBits
// bits; returns the 32-byte boundary behind the list.
int32_t* fftBuildLargeBitReverseTables_SSE3 (int m, int halfBits, int32_t* out);
// The swap list of a 2^bits-point reversal in 2 x 2 groups: pairs (4k, 4c), k < c = bitrev (k) over
// bits - 2 bits, a 0, the self-reversed 4k from slot 2^(bits-2) - 1 down, 0 in slot 2^(bits-2).
// Returns the 32-byte boundary behind that slot; bits < 2 writes nothing and returns out.
int32_t* fftBuildSwapPairs_SSE3 (int bits, int32_t* out);

// --- transforms ----------------------------------------------------------------------------------

// Complex FFT of 2^m interleaved points by the plan, natural order in and out; each leaf scaled when
// the record scales the direction. src may be dst (else no overlap; src is only read). work:
// workBytes, 32-byte aligned.
void rfftForwardLarge_SSE3 (const RealFftSpec* spec, const float* src, float* dst, int m, void* work);
void rfftInverseLarge_SSE3 (const RealFftSpec* spec, const float* src, float* dst, int m, void* work);
// One level of order n at depth, in place on bit-reversed data; the result stays in blocks of four.
void rfftForwardLevel_SSE3 (const RealFftSpec* spec, float* data, int n, int depth, void* work);
void rfftInverseLevel_SSE3 (const RealFftSpec* spec, float* data, int n, int depth, void* work);

// In-place bit reversal of an n-point block of 8-byte points by a swap list; n < 4 does nothing.
void fftBitReverseTile_SSE3 (float* block, int n, const int32_t* swapList);
// rows x cols points, row r at from + r stride points, into block row after row; cols a multiple of 8.
void fftGatherBlock_SSE3 (const float* from, float* block, int64_t stride, int rows, int cols);
// The reverse; final = 1 turns each block of four into four interleaved values.
void fftScatterBlock_SSE3 (float* to, const float* block, int64_t stride, int rows, int cols, int final);
// One combining pass over groups x (radix rows of width points), twiddles from the level table. A
// pass with one group is a level's last and reads half a table of two powers.
void fftColumnRadix4Fwd_SSE3 (float* block, int width, int groups, const float* twiddles);
void fftColumnRadix8Fwd_SSE3 (float* block, int width, int groups, const float* twiddles);
void fftColumnRadix4Inv_SSE3 (float* block, int width, int groups, const float* twiddles);
void fftColumnRadix8Inv_SSE3 (float* block, int width, int groups, const float* twiddles);

// --- byte copy -----------------------------------------------------------------------------------

// -8 for a null pointer, -6 for bytes < 1, else copies (no overlap) and returns 0.
KernelStatus copyBytes_SSE3 (const void* src, void* dst, int bytes);
// Copies bytes > 0 (no overlap) and returns dst. From 512 KiB, when the copy is at least half the
// cache that cpuid leaf 2 describes (asked once per process), it streams past the cache.
void* copyBytesKernel_SSE3 (const void* src, void* dst, int64_t bytes);

// --- further permutations and gathers ------------------------------------------------------------

// Blocks of four from separate real and imaginary rows (same stride), and back.
void fftGatherBlockSplit_SSE3 (const float* re, const float* im, float* block, int64_t stride, int rows, int cols);
void fftScatterBlockSplit_SSE3 (float* re, float* im, const float* block, int64_t stride, int rows, int cols);
// Bit reversal by a BitReverseTable of n = 2^m elements of 4, 8 and 16 bytes (n >= 8), in place and
// into dst.
void fftBitReverseInPlaceReal_SSE3 (float* data, int64_t n, const int32_t* table);
void fftBitReverseCopyReal_SSE3 (const float* src, float* dst, int64_t n, const int32_t* table);
void fftBitReverseInPlace64_SSE3 (double* data, int64_t n, const int32_t* table);
void fftBitReverseCopy64_SSE3 (const double* src, double* dst, int64_t n, const int32_t* table);
void fftBitReverseInPlace128_SSE3 (double* data, int64_t n, const int32_t* table);
void fftBitReverseCopy128_SSE3 (const double* src, double* dst, int64_t n, const int32_t* table);

// SwapListRecord: FftLargeSSE4.h.

// Bit reversal of an n-point block in 2 x 2 groups by a swap list record, for 4-, 8- and 16-byte
// points; n < 4 does nothing.
void fftBitReverseTileReal_SSE3 (float* block, int n, const SwapListRecord* list);
void fftBitReverseTileScalar_SSE3 (float* block, int n, const SwapListRecord* list);
void fftBitReverseTileRec_SSE3 (float* block, int n, const SwapListRecord* list);
void fftBitReverseTile128_SSE3 (double* block, int n, const SwapListRecord* list);
// The same reversal into dst; blocks below 8 points are permuted directly.
void fftBitReverseTileCopyReal_SSE3 (const float* src, float* dst, int n, const SwapListRecord* list);
void fftBitReverseTileCopy_SSE3 (const float* src, float* dst, int n, const SwapListRecord* list);

// Radix-2 stages over interleaved data: total / block consecutive transforms of block points, already
// transformed, combined into one of total points. table: cos, -sin of 2 pi j / total for j below
// total / 4 ... read at a stride halving each stage. count and spare are not read.
void fftCombineRadix2Fwd_SSE3 (float* data, int64_t total, int64_t block, const float* table, int spare, int count);
void fftCombineRadix2Inv_SSE3 (float* data, int64_t total, int64_t block, const float* table, int spare, int count);
} // namespace tavrin::kernels
