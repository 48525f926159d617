/*
 * Declares the scalar kernels, which take raw float pointers owned by the caller and allocate
 * nothing. Lengths come in several units, so check the parameter name: len counts floats, pairs
 * and count stand for two floats each, and n is the transform size. Where srcDst appears, it is
 * both an operand and the result.
 */
#pragma once

// Portable implementations of the table's slots: the reference every processor-level build is
// compared against, and the generic level's table.
namespace tavrin::generic
{
int zero (float* srcDst, int len);
int maxIndex (const float* src, float* max, int* index, int len);
int minIndex (const float* src, float* min, int* index, int len);
int mean (const float* src, float* out, int len);
// Divides by len - 1, so at least two elements are needed.
int stdDev (const float* src, float* out, int len);
int rms (const float* src, float* out, int len);
int maxEvery (float* srcDst, const float* src, int len);
int add (float* srcDst, const float* src, int len);
int addConst (float* srcDst, float value, int len);
int sub (float* srcDst, const float* src, int len);
int mul (float* srcDst, const float* src, int len);
int mulConst (float* srcDst, float value, int len);
// Computes srcDst / src, not the reverse.
int div (float* srcDst, const float* src, int len);
int addProduct (float* srcDst, const float* src1, const float* src2, int len);
int abs (float* srcDst, int len);
int exp (float* srcDst, int len);
int sqrt (float* srcDst, int len);
int lnWithFloor (float* srcDst, float level, float value, int len);
int dotProduct (const float* src1, const float* src2, float* out, int len);
int replaceBelow (float* srcDst, float level, float value, int len);
int replaceAbove (float* srcDst, float level, float value, int len);
// packed holds n floats, re n / 2 + 1 and im n / 2 - 1.
int packedFromSplit (float* packed, const float* re, const float* im, int n);
int splitFromPacked (float* re, float* im, const float* packed, int n);
int complexAdd (float* srcDst, const float* src, int count);
int packedMul (float* srcDst, const float* src, int pairs);
void noOperation();
// Reads 2 * pairs floats and writes pairs; out may be packed itself.
int packedPhase (float* out, float* packed, int pairs);
int packedMulAdd (float* srcDst, const float* src1, const float* src2, int pairs);
int packedMagnitude (float* out, float* packed, int pairs);
int packedConjugate (float* packed, int len);
int wrapPhase (float* dst, const float* src, int len);
int sinCos (float* sine, float* cosine, const float* src, int len);
int twice (int n);
int twicePlusOne (int n);
} // namespace tavrin::generic
