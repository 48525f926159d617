#pragma once

// The vector kernels' element-wise operations as plain loops, compiled by the compiler's own
// auto-vectoriser for AVX (-O3 -mavx): the yardstick the hand-written kernels are held against.
// Same argument order as the kernels; no checks, no special cases.
namespace autovec
{
void zero (float* dst, int len);
void replaceBelow (float* srcDst, int len, float level, float value);
void replaceAbove (float* srcDst, int len, float level, float value);
void addConst (float value, float* srcDst, int len);
void mulConst (float value, float* srcDst, int len);
void add (const float* src, float* srcDst, int len);
void sub (const float* src, float* srcDst, int len);
void mul (const float* src, float* srcDst, int len);
void addProduct (const float* src1, const float* src2, float* srcDst, int len);
void div (const float* src, float* srcDst, int len);
void sqrt (float* srcDst, int len);
void abs (float* srcDst, int len);
// The same results as the portable loops; a float sum is not reordered without fast-math.
void magnitude (const float* src, float* dst, int len);
void phase (const float* src, float* dst, int len);
void packedMul (const float* src, float* srcDst, int len);
float mean (const float* src, int len);
float dotProduct (const float* src1, const float* src2, int len);
float normL2 (const float* src, int len);
int maxIndex (const float* src, int len);
void maxEvery (const float* src, float* srcDst, int len);
float stdDev (const float* src, int len); // one pass, double sums
void add3 (const float* src1, const float* src2, float* dst, int len);
} // namespace autovec
