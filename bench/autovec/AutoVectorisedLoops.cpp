/*
 * Applies one arithmetic operation per function to float arrays, in place or into a separate
 * output, and reduces arrays to a mean, dot product, norm, peak index or deviation. The functions
 * share no state, and normL2() is the only one built on another.
 */
#include "AutoVectorisedLoops.h"

namespace autovec
{
void zero (float* dst, int len)
{
    for (int i = 0; i < len; ++i)
        dst[i] = 0.0f;
}

void replaceBelow (float* srcDst, int len, float level, float value)
{
    // A NaN sample fails the comparison and so becomes value, whereas replaceAbove() leaves NaN as
    // it is.
    for (int i = 0; i < len; ++i)
        srcDst[i] = level <= srcDst[i] ? srcDst[i] : value;
}

void replaceAbove (float* srcDst, int len, float level, float value)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] = level < srcDst[i] ? value : srcDst[i];
}

void addConst (float value, float* srcDst, int len)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] += value;
}

void mulConst (float value, float* srcDst, int len)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] *= value;
}

void add (const float* src, float* srcDst, int len)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] += src[i];
}

void sub (const float* src, float* srcDst, int len)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] -= src[i];
}

void mul (const float* src, float* srcDst, int len)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] *= src[i];
}

void addProduct (const float* src1, const float* src2, float* srcDst, int len)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] += src1[i] * src2[i];
}

void div (const float* src, float* srcDst, int len)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] /= src[i];
}

void sqrt (float* srcDst, int len)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] = __builtin_sqrtf (srcDst[i]);
}

void abs (float* srcDst, int len)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] = __builtin_fabsf (srcDst[i]);
}

void magnitude (const float* src, float* dst, int len)
{
    // src holds 2 * len floats, real part first in each pair, and dst gets len results.
    for (int i = 0; i < len; ++i)
        dst[i] = __builtin_sqrtf (src[2 * i] * src[2 * i] + src[2 * i + 1] * src[2 * i + 1]);
}

void phase (const float* src, float* dst, int len)
{
    for (int i = 0; i < len; ++i)
        dst[i] = __builtin_atan2f (src[2 * i + 1], src[2 * i]);
}

void packedMul (const float* src, float* srcDst, int len)
{
    // The first two floats are independent real products, written before any length test, so len
    // must be at least 2. It counts floats: 8 gives complex pairs at 2, 4 and 6.
    srcDst[0] *= src[0];
    srcDst[1] *= src[1];
    for (int k = 2; k + 1 < len; k += 2)
    {
        // Both inputs are read first because writing srcDst[k] would spoil the second product.
        const float a = src[k], b = src[k + 1], c = srcDst[k], d = srcDst[k + 1];
        srcDst[k] = a * c - b * d;
        srcDst[k + 1] = b * c + a * d;
    }
}

float mean (const float* src, int len)
{
    double sum = 0;
    for (int i = 0; i < len; ++i)
        sum += src[i];
    return float (sum / len);
}

float dotProduct (const float* src1, const float* src2, int len)
{
    float sum = 0;
    for (int i = 0; i < len; ++i)
        sum += src1[i] * src2[i];
    return sum;
}

float normL2 (const float* src, int len) { return __builtin_sqrtf (dotProduct (src, src, len)); }

int maxIndex (const float* src, int len)
{
    int best = 0;
    // The strict comparison keeps the first of equal peaks; len 0 or 1 gives 0.
    for (int i = 1; i < len; ++i)
        if (src[i] > src[best])
            best = i;
    return best;
}

void maxEvery (const float* src, float* srcDst, int len)
{
    for (int i = 0; i < len; ++i)
        srcDst[i] = src[i] > srcDst[i] ? src[i] : srcDst[i];
}
float stdDev (const float* src, int len)
{
    double sum = 0, squares = 0;
    for (int i = 0; i < len; ++i)
    {
        sum += src[i];
        squares += double (src[i]) * src[i];
    }
    // Sample variance with divisor len - 1: for 1, 2, 3 it is (3 * 14 - 36) / 6 = 1.
    const double v = (len * squares - sum * sum) / (double (len) * (len - 1));
    // Rounding can push v below zero and len 1 gives 0 / 0; both fail the test and return 0.
    return v > 0 ? float (__builtin_sqrt (v)) : 0.0f;
}

void add3 (const float* src1, const float* src2, float* dst, int len)
{
    for (int i = 0; i < len; ++i)
        dst[i] = src1[i] + src2[i];
}
} // namespace autovec
