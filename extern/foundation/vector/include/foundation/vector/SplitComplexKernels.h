#pragma once

#include <cstdint>

// Magnitude and phase of complex values held as separate real and imaginary arrays. No entry leads to
// them: they check nothing (len >= 1, valid arrays) and return nothing.
// cplxPhaseSplit: atan2 (im, re) as the interleaved phase body computes it (specials, flags included).
// cplxMagnitudeSplit: the reciprocal-square-root estimate with one Newton step for every element
// (relative error below 1e-6 for normal sums); a zero sum gives +0.
namespace tavrin::kernels
{
extern "C"
{
void cplxPhaseSplit_AVX (const float* re, const float* im, float* dst, int64_t len);
void cplxPhaseSplit_SSE4 (const float* re, const float* im, float* dst, int64_t len);
void cplxPhaseSplit_SSE3 (const float* re, const float* im, float* dst, int64_t len);
void cplxPhaseSplit_Mid (const float* re, const float* im, float* dst, int64_t len);
void cplxMagnitudeSplit_SSE4 (const float* re, const float* im, float* dst, int len);
void cplxMagnitudeSplit_SSE3 (const float* re, const float* im, float* dst, int len);
void cplxMagnitudeSplit_Mid (const float* re, const float* im, float* dst, int len);
}
} // namespace tavrin::kernels
