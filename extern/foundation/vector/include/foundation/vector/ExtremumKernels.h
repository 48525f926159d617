#pragma once

#include <cstdint>

// Extremum kernels for doubles and 16-bit integers, and the SSE builds' block helpers of the float
// position search. No entry leads to them: they check nothing (len >= 1, valid arrays) and return
// nothing unless a value is declared.
// Floating-point steps keep the kept value only when it is greater (smaller), so the newcomer wins ties
// and NaNs; the integer kernels give the exact signed extreme.
namespace tavrin::kernels
{
extern "C"
{
void vecMaxF64_SSE4 (const double* src, int64_t len, double* out);
void vecMinF64_SSE4 (const double* src, int64_t len, double* out);
void vecMaxI16_SSE4 (const int16_t* src, int64_t len, int16_t* out);
void vecMinI16_SSE4 (const int16_t* src, int64_t len, int16_t* out);
void vecMaxF64_SSE3 (const double* src, int64_t len, double* out);
void vecMinF64_SSE3 (const double* src, int64_t len, double* out);
void vecMaxI16_SSE3 (const int16_t* src, int64_t len, int16_t* out);
void vecMinI16_SSE3 (const int16_t* src, int64_t len, int16_t* out);
void vecMaxF64_AVX (const double* src, int len, double* out);
void vecMinF64_AVX (const double* src, int len, double* out);
void vecMaxI16_AVX (const int16_t* src, int len, int16_t* out);
void vecMinI16_AVX (const int16_t* src, int len, int16_t* out);

// The extreme and the first position holding its bit pattern.
void vecMaxIndexF64_SSE4 (const double* src, int len, double* value, int32_t* position);
void vecMinIndexF64_SSE4 (const double* src, int len, double* value, int32_t* position);
void vecMaxIndexF64_SSE3 (const double* src, int len, double* value, int32_t* position);
void vecMinIndexF64_SSE3 (const double* src, int len, double* value, int32_t* position);

// Blocks: 16-byte aligned, len a positive multiple of 16 (int16) or 8 (float). The find functions take
// no length: the value must occur (as it does for a block's own extreme).
int16_t vecBlockMaxI16_SSE4 (const int16_t* src, int len);
int16_t vecBlockMinI16_SSE4 (const int16_t* src, int len);
int32_t vecFindI16_SSE4 (const int16_t* src, int32_t value); // compares the low 16 bits
int16_t vecBlockMaxI16_SSE3 (const int16_t* src, int len);
int16_t vecBlockMinI16_SSE3 (const int16_t* src, int len);
int32_t vecFindI16_SSE3 (const int16_t* src, int32_t value);
void vecBlockMaxF32_SSE4 (const float* src, int len, float* out);
void vecBlockMinF32_SSE4 (const float* src, int len, float* out);
int32_t vecFindF32_SSE4 (const float* src, const float* value); // the first equal bit pattern
void vecBlockMaxF32_SSE3 (const float* src, int len, float* out);
void vecBlockMinF32_SSE3 (const float* src, int len, float* out);
int32_t vecFindF32_SSE3 (const float* src, const float* value);

// The SSE blocked sum's inner block: the partial sums of the even and of the odd positions, in single
// precision. The first loads from 16-byte aligned src, the second from any address. len >= 0.
void sumFloatBlock_SSE4 (const float* src, int len, float* even, float* odd);
void sumFloatBlockUnaligned_SSE4 (const float* src, int len, float* even, float* odd);
void sumFloatBlock_SSE3 (const float* src, int len, float* even, float* odd);
void sumFloatBlockUnaligned_SSE3 (const float* src, int len, float* even, float* odd);
}
} // namespace tavrin::kernels
