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
} // namespace autovec
