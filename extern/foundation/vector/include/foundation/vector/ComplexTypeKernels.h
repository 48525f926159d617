#pragma once

#include <cstdint>

// Absolute values and complex magnitudes of doubles and integers. No entry leads to them: they check
// nothing (len >= 1, valid arrays) and return nothing. Complex arrays are interleaved (re, im) pairs
// unless split into re and im; len counts elements.
// vecAbsI16 / vecAbsI32 saturate: the lowest value gives the highest.
// cplxMagnitudeI16ToF32: the reciprocal-square-root estimate of |float (re^2 + im^2)| with one Newton
// step ((-32768, -32768) gives about 46340.95); 0 gives 0.
// cplxMagnitude[Split]I16Scaled: sqrt (re^2 + im^2) 2^-scale rounded to nearest (an exact half to
// even, from a truncated estimate and one integer test), saturated to 32767.
// cplxMagnitudeI32Scaled: in double, times 2^-scale, capped at 2^31 - 1, rounded to nearest even
// whatever the caller's rounding mode (which it keeps).
namespace tavrin::kernels
{
extern "C"
{
#define TALVO_COMPLEX_TYPE_MEMBERS(B)                                                                  \
    void vecAbsF64_##B (const double* src, double* dst, int len);                                     \
    void vecAbsI16_##B (const int16_t* src, int16_t* dst, int len);                                   \
    void vecAbsI32_##B (const int32_t* src, int32_t* dst, int len);                                   \
    void cplxMagnitudeF64_##B (const double* src, double* dst, int len);                              \
    void cplxMagnitudeSplitF64_##B (const double* re, const double* im, double* dst, int len);        \
    void cplxMagnitudeI16ToF32_##B (const int16_t* src, float* dst, int len);                         \
    void cplxMagnitudeI32Scaled_##B (const int32_t* src, int32_t* dst, int len, int32_t scale);

#define TALVO_COMPLEX_I16_SCALED(B)                                                                    \
    void cplxMagnitudeI16Scaled_##B (const int16_t* src, int16_t* dst, int len, int32_t scale);       \
    void cplxMagnitudeSplitI16Scaled_##B (const int16_t* re, const int16_t* im, int16_t* dst, int len, int32_t scale);

TALVO_COMPLEX_TYPE_MEMBERS (SSE4)
TALVO_COMPLEX_TYPE_MEMBERS (SSE3)
TALVO_COMPLEX_I16_SCALED (AVX)
TALVO_COMPLEX_I16_SCALED (SSE4)
TALVO_COMPLEX_I16_SCALED (SSE3)
#undef TALVO_COMPLEX_TYPE_MEMBERS
#undef TALVO_COMPLEX_I16_SCALED
}
} // namespace tavrin::kernels
