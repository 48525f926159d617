#pragma once

#include <cstdint>

// Bit-reversal permutations of count = 2^b elements of 4, 8 or 16 bytes, AVX build: element i moves
// to position rev_b (i), in place or into a second array that does not overlap the first. The
// swap-list members read the list that the large-order plan's swap-pair builder makes for b bits
// (pairs (4k, 4c) with k < c = rev (k) over the b - 2 middle bits, a 0, the self-reversed 4k, a 0);
// the table members read the half-index table of fftBuildBitReverseTable for b bits (entry u =
// 2 rev_(b-2) (u)). No alignment is required.
namespace tavrin::kernels
{
// Swap list, in place; counts below 4 leave the data as it is.
void bitReverseSwap4_AVX (void* data, int count, const int32_t* swapList);
void bitReverseSwap4Copy_AVX (void* data, int count, const int32_t* swapList); // the same routine
void bitReverseSwap8Pair_AVX (void* data, int count, const int32_t* swapList);
void bitReverseSwap8Wide_AVX (void* data, int count, const int32_t* swapList);
void bitReverseSwap16_AVX (void* data, int count, const int32_t* swapList);
// Swap list, into dst; any count (below 8 the few moves are written out).
void bitReverseSwapCopy4_AVX (const void* src, void* dst, int count, const int32_t* swapList);
void bitReverseSwapCopy8_AVX (const void* src, void* dst, int count, const int32_t* swapList);

// Half-index table, count of 8 or more: in place, or into dst.
void bitReverseTable4_AVX (void* data, int count, const int32_t* table);
void bitReverseTableCopy4_AVX (const void* src, void* dst, int count, const int32_t* table);
void bitReverseTable8_AVX (void* data, int count, const int32_t* table); // complex floats
void bitReverseTableCopy8_AVX (const void* src, void* dst, int count, const int32_t* table);
void bitReverseTable8d_AVX (void* data, int count, const int32_t* table); // doubles
void bitReverseTableCopy8d_AVX (const void* src, void* dst, int count, const int32_t* table);
void bitReverseTable16_AVX (void* data, int count, const int32_t* table);
void bitReverseTableCopy16_AVX (const void* src, void* dst, int count, const int32_t* table);
} // namespace tavrin::kernels
