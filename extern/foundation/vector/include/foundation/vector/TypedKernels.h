/*
 * Declares families of array kernels for int16, int32, float and double data: thresholds, norms
 * and distances, dot products, sums and deviations, and complex magnitudes. Each family is one
 * macro listing prototypes, whose parameter S is pasted onto every name; the expansions near the
 * end turn the lists into declarations per build, and the macros are then undefined so that they
 * do not reach an including file. Results leave through pointers, except that scaleToInt32 returns
 * its value. Argument order differs between kernels, even within a family: vecSumF64 takes the
 * count before the sum, vecSumI16 after it, so check the prototype before swapping one kernel for
 * another.
 */
#pragma once

#include <cstdint>

// The vector kernels for further element types: bodies without entries, which nothing in the system
// calls. They check nothing and return no status: valid arrays, len >= 1 (>= 2 for the standard
// deviations). Each list is declared once per build by suffix: name_AVX, name_SSE4, name_SSE3,
// name_Mid. Complex arrays are interleaved (re, im) pairs; len counts complex elements.
//
// Thresholds (all three builds; the float limit and the float and double clamp: SSE4, SSE3).
// Comparisons are strict, complex ones on squared magnitudes. int16 levels and values are the low
// 16 bits of their int. Limit mode: the int16, double and complex int16/double kernels limit from
// above for any nonzero mode; the float and complex float ones for mode 1 only.
#define TALVO_THRESHOLD_KERNELS(S)                                                                                                                                 \
    void vecLimitI16##S (int level, const int16_t* src, int16_t* dst, int len, int mode);                                                                           \
    void vecLimitF64InPlace##S (const double* levelPtr, double* srcDst, int len, int mode);                                                                         \
    void vecLimitF64##S (const double* levelPtr, const double* src, double* dst, int len, int mode);                                                                \
    void vecLimitBelowI32InPlace##S (int32_t* srcDst, int len, int32_t level);                                                                                      \
    void vecLimitBelowI32##S (const int32_t* src, int32_t* dst, int len, int32_t level);                                                                            \
    void vecLimitAboveI32InPlace##S (int32_t* srcDst, int len, int32_t level);                                                                                      \
    void vecLimitAboveI32##S (const int32_t* src, int32_t* dst, int len, int32_t level);                                                                            \
    void cplxLimitI16##S (int level, const int16_t* src, int16_t* dst, int len, int mode);                                                                          \
    void cplxLimitF32InPlace##S (const float* levelPtr, float* srcDst, int len, int mode);                                                                          \
    void cplxLimitF32##S (const float* levelPtr, const float* src, float* dst, int len, int mode);                                                                  \
    void cplxLimitF64##S (const double* levelPtr, const double* src, double* dst, int len, int mode);                                                               \
    void vecReplaceBelowI16##S (const int16_t* src, int16_t* dst, int len, int level, int value);                                                                   \
    void vecReplaceAboveI16##S (const int16_t* src, int16_t* dst, int len, int level, int value);                                                                   \
    void vecReplaceBelowF64InPlace##S (double* srcDst, int len, const double* levelPtr, const double* valuePtr);                                                    \
    void vecReplaceAboveF64InPlace##S (double* srcDst, int len, const double* levelPtr, const double* valuePtr);                                                    \
    void vecReplaceBelowF64##S (const double* src, double* dst, int len, const double* levelPtr, const double* valuePtr);                                           \
    void vecReplaceAboveF64##S (const double* src, double* dst, int len, const double* levelPtr, const double* valuePtr);                                           \
    void cplxReplaceBelowI16##S (const int16_t* src, int16_t* dst, int len, int level, const int16_t* valuePtr);                                                    \
    void cplxReplaceAboveI16##S (const int16_t* src, int16_t* dst, int len, int level, const int16_t* valuePtr);                                                    \
    void cplxReplaceBelowF32##S (const float* src, float* dst, int len, const float* levelPtr, const float* valuePtr);                                              \
    void cplxReplaceAboveF32##S (const float* src, float* dst, int len, const float* levelPtr, const float* valuePtr);                                              \
    void cplxReplaceBelowF64InPlace##S (double* srcDst, int len, const double* levelPtr, const double* valuePtr);                                                   \
    void cplxReplaceAboveF64InPlace##S (double* srcDst, int len, const double* levelPtr, const double* valuePtr);                                                   \
    void cplxReplaceBelowF64##S (const double* src, double* dst, int len, const double* levelPtr, const double* valuePtr);                                          \
    void cplxReplaceAboveF64##S (const double* src, double* dst, int len, const double* levelPtr, const double* valuePtr);                                          \
    void vecReplaceOutsideI16InPlace##S (int16_t* srcDst, int len, int levelLow, int valueLow, int levelHigh, int valueHigh);                                       \
    void vecReplaceOutsideI16##S (const int16_t* src, int16_t* dst, int len, int levelLow, int valueLow, int levelHigh, int valueHigh);                             \
    void vecReplaceOutsideI32InPlace##S (int32_t* srcDst, int len, int32_t levelLow, int32_t valueLow, int32_t levelHigh, int32_t valueHigh);                       \
    void vecReplaceOutsideI32##S (const int32_t* src, int32_t* dst, int len, int32_t levelLow, int32_t valueLow, int32_t levelHigh, int32_t valueHigh);             \
    void vecReplaceOutsideF32InPlace##S (float* srcDst, int len, const float* levelLow, const float* valueLow, const float* levelHigh, const float* valueHigh);     \
    void vecReplaceOutsideF32##S (const float* src, float* dst, int len, const float* levelLow, const float* valueLow, const float* levelHigh,                      \
                                  const float* valueHigh);                                                                                                        \
    void vecReplaceOutsideF64InPlace##S (double* srcDst, int len, const double* levelLow, const double* valueLow, const double* levelHigh,                         \
                                         const double* valueHigh);                                                                                                \
    void vecReplaceOutsideF64##S (const double* src, double* dst, int len, const double* levelLow, const double* valueLow, const double* levelHigh,                 \
                                  const double* valueHigh);                                                                                                       \
    void vecRaiseMagnitudeI16##S (const int16_t* src, int16_t* dst, int len, int level);                                                                            \
    void vecRaiseMagnitudeI32##S (const int32_t* src, int32_t* dst, int len, int32_t level);                                                                        \
    void vecRaiseMagnitudeF32##S (const float* src, float* dst, int len, const float* levelPtr);                                                                    \
    void vecRaiseMagnitudeF64##S (const double* src, double* dst, int len, const double* levelPtr);                                                                 \
    void vecClampMagnitudeI16##S (const int16_t* src, int16_t* dst, int len, int level);                                                                            \
    void vecClampMagnitudeI32##S (const int32_t* src, int32_t* dst, int len, int32_t level);

// Kept apart from the larger threshold list because that one is also expanded with _AVX, while
// this one is expanded with _SSE4 and _SSE3 only. Moving a prototype from here into the larger
// list would therefore declare an AVX symbol as well, and a call to it would compile and then fail
// at link time unless a body is defined. Mode values do not carry over between element types: by
// the rule above, mode 2 makes vecLimitF64 limit from above but not vecLimitF32, so pass exactly 1
// when the element type may change.
#define TALVO_THRESHOLD_KERNELS_SSE(S)                                                                                                                             \
    void vecLimitF32InPlace##S (const float* levelPtr, float* srcDst, int len, int mode);                                                                           \
    void vecLimitF32##S (const float* levelPtr, const float* src, float* dst, int len, int mode);                                                                   \
    void vecClampMagnitudeF32##S (const float* src, float* dst, int len, const float* levelPtr);                                                                    \
    void vecClampMagnitudeF64##S (const double* src, double* dst, int len, const double* levelPtr);

// Norms and distances (all three builds) and the complex float product. vecNormInfI16 counts
// |-32768| as 32768; vecNormL1I16's 32-bit total wraps; the other integer results are exact.
// vecSumSquaresF32 is the float norm's body, declared with the spectrum kernels.
#define TALVO_NORM_KERNELS(S)                                                                                                                                      \
    void vecNormInfI16##S (const int16_t* src, int len, uint32_t* out);                                                                                             \
    void vecNormL1I16##S (const int16_t* src, int len, int32_t* out);                                                                                               \
    void vecSumSquaresI16##S (const int16_t* src, int len, int64_t* out);                                                                                           \
    void vecDiffNormInfI16##S (const int16_t* src1, const int16_t* src2, int len, int64_t* out);                                                                    \
    void vecDiffNormL1I16##S (const int16_t* src1, const int16_t* src2, int len, int64_t* out);                                                                     \
    void vecDiffSumSquaresI16##S (const int16_t* src1, const int16_t* src2, int len, int64_t* out);                                                                 \
    void vecNormInfF32##S (const float* src, int len, float* out);                                                                                                  \
    void vecNormL1F32##S (const float* src, int len, float* out);                                                                                                   \
    void vecDiffNormInfF32##S (const float* src1, const float* src2, int len, float* out);                                                                          \
    void vecDiffNormL1F32##S (const float* src1, const float* src2, int len, float* out);                                                                           \
    void vecDiffSumSquaresF32##S (const float* src1, const float* src2, int len, float* out);                                                                       \
    void vecNormInfF64##S (const double* src, int len, double* out);                                                                                                \
    void vecNormL1F64##S (const double* src, int len, double* out);                                                                                                 \
    void vecSumSquaresF64##S (const double* src, int len, double* out);                                                                                             \
    void vecDiffNormInfF64##S (const double* src1, const double* src2, int len, double* out);                                                                       \
    void vecDiffNormL1F64##S (const double* src1, const double* src2, int len, double* out);                                                                        \
    void vecDiffSumSquaresF64##S (const double* src1, const double* src2, int len, double* out);                                                                    \
    void cplxMul##S (const float* src1, const float* src2, float* dst, int len);

// Dot products of further element types (SSE3 build). Complex products are not conjugated; a real
// first operand a contributes (a br, a bi). Wide: float elements, double products and sums. Scaled:
// the double sum times *scale, rounded to nearest (ties to even) and saturated to int32.
#define TALVO_DOT_PRODUCT_KERNELS(S)                                                                                                                               \
    void vecDotProductF32Wide##S (const float* src1, const float* src2, int len, double* out);                                                                      \
    void vecCplxDotProductF32Wide##S (const float* src1, const float* src2, int len, double* out);                                                                  \
    void cplxDotProductF32Wide##S (const float* src1, const float* src2, int len, double* out);                                                                     \
    void vecCplxDotProductF32##S (const float* src1, const float* src2, int len, float* out);                                                                       \
    void cplxDotProductF32##S (const float* src1, const float* src2, int len, float* out);                                                                          \
    void vecDotProductF64##S (const double* src1, const double* src2, int len, double* out);                                                                        \
    void vecCplxDotProductF64##S (const double* src1, const double* src2, int len, double* out);                                                                    \
    void cplxDotProductF64##S (const double* src1, const double* src2, int len, double* out);                                                                       \
    void vecDotProductI32Scaled##S (const int32_t* src1, const int32_t* src2, int len, int32_t* out, const double* scale);                                          \
    void vecCplxDotProductI32Scaled##S (const int32_t* src1, const int32_t* src2, int len, int32_t* out, const double* scale);                                      \
    void cplxDotProductI32Scaled##S (const int32_t* src1, const int32_t* src2, int len, int32_t* out, const double* scale);                                         \
    void vecDotProductI16I32Scaled##S (const int16_t* src1, const int32_t* src2, int len, int32_t* out, const double* scale);                                       \
    void vecDotProductI16##S (const int16_t* src1, const int16_t* src2, int len, int64_t* out);                                                                     \
    void vecDotProductI16Unaligned##S (const int16_t* src1, const int16_t* src2, int len, int64_t* out);                                                            \
    void vecCplxDotProductI16##S (const int16_t* src1, const int16_t* src2, int len, int64_t* out);                                                                 \
    void cplxDotProductI16##S (const int16_t* src1, const int16_t* src2, int len, int64_t* out);

// Sums and standard deviations (SSE4 and SSE3 builds). The int16 sums are exact. A scale factor sf
// scales by 2^-sf (0 for sf >= 1023, +inf for sf <= -1024); results round to nearest, ties to even.
#define TALVO_SUM_KERNELS(S)                                                                                                                                       \
    void vecSumF64##S (const double* src, int count, double* sum);                                                                                                  \
    void vecSumI16##S (const int16_t* src, double* sum, int count);                                                                                                 \
    void cplxSumI16##S (const int16_t* src, double* sum, int64_t count);                                                                                            \
    void cplxSumBlocked##S (const float* src, int count, double* sum);                                                                                              \
    void cplxSumDouble##S (const float* src, int64_t count, double* sum);                                                                                           \
    void cplxSumF64##S (const double* src, int count, double* sum);                                                                                                 \
    void vecStdDevF64##S (const double* src, int count, double* result);                                                                                            \
    void vecStdDevI16Scaled##S (const int16_t* src, int count, int32_t* result, int scaleFactor);                                                                   \
    int32_t scaleToInt32##S (const double* value, int scaleFactor);                                                                                                 \
    void cplxScaleToInt32##S (const double* value, int32_t* out, int scaleFactor);

// Complex magnitudes of double, int16 and int32 data (fourth build). Scaled: the magnitude times
// 2^-scaleFactor, rounded to nearest (ties to even), saturated to 32767 (2147483647). dst may start
// at the address of a source array.
#define TALVO_MAGNITUDE_KERNELS(S)                                                                                                                                 \
    void cplxMagnitudeDouble##S (const double* src, double* dst, int len);                                                                                          \
    void cplxMagnitudeDoubleSplit##S (const double* re, const double* im, double* dst, int len);                                                                    \
    void cplxMagnitudeInt16ToFloat##S (const int16_t* src, float* dst, int len);                                                                                    \
    void cplxMagnitudeInt16Scaled##S (const int16_t* src, int16_t* dst, int len, int scaleFactor);                                                                  \
    void cplxMagnitudeInt16SplitScaled##S (const int16_t* re, const int16_t* im, int16_t* dst, int len, int scaleFactor);                                           \
    void cplxMagnitudeInt32Scaled##S (const int32_t* src, int32_t* dst, int len, int scaleFactor);

namespace tavrin::kernels
{
// C linkage leaves parameter types and the namespace out of the symbol name, so these functions
// cannot be overloaded: the element type and the build must both be spelled in the name, as in
// vecNormL1I16_SSE3 beside vecNormL1F32_SSE3. Another extern "C" function of the same name in a
// different namespace would denote the same function, not a second one. A definition whose
// parameters no longer match its prototype can still link if it does not see this header, so
// change prototype and body together.
extern "C"
{
// The argument carries its own underscore because S is pasted directly: vecLimitI16##S with _AVX
// gives vecLimitI16_AVX, and without the underscore it would give vecLimitI16AVX, a different
// symbol. The prototypes end in their own semicolons, so the expansions need none. A new prototype
// in a list is declared for each suffix that list is expanded with, here three for thresholds and
// norms, two for sums, and one each for dot products (_SSE3) and magnitudes (_Mid). The expansions
// must stay ahead of the #undef lines, after which the list names no longer expand.
TALVO_THRESHOLD_KERNELS (_AVX)
TALVO_THRESHOLD_KERNELS (_SSE4)
TALVO_THRESHOLD_KERNELS (_SSE3)
TALVO_THRESHOLD_KERNELS_SSE (_SSE4)
TALVO_THRESHOLD_KERNELS_SSE (_SSE3)
TALVO_NORM_KERNELS (_AVX)
TALVO_NORM_KERNELS (_SSE4)
TALVO_NORM_KERNELS (_SSE3)
TALVO_DOT_PRODUCT_KERNELS (_SSE3)
TALVO_SUM_KERNELS (_SSE4)
TALVO_SUM_KERNELS (_SSE3)
TALVO_MAGNITUDE_KERNELS (_Mid)
}
} // namespace tavrin::kernels

#undef TALVO_THRESHOLD_KERNELS
#undef TALVO_THRESHOLD_KERNELS_SSE
#undef TALVO_NORM_KERNELS
#undef TALVO_DOT_PRODUCT_KERNELS
#undef TALVO_SUM_KERNELS
#undef TALVO_MAGNITUDE_KERNELS
