#include "StemsQuantiser.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace tavrin
{
namespace
{
constexpr float quantisationSteps = 32767.0f;
constexpr float reciprocalSteps = 1.0f / 32767.0f;
// From 2^23 on every float is an integer.
constexpr float firstIntegerOnly = 8388608.0f;

float quantiseOne (float sample, float dither)
{
    return std::roundf ((sample + dither) * quantisationSteps) * reciprocalSteps;
}

#if defined(__SSE2__) || defined(_M_X64)
// roundf of four lanes: the magnitude's integer part (exact below 2^23, where the float has a
// fraction at all), plus one when the fraction (exact too) is at least a half, with the sign put
// back, so that -0.3 gives -0 as roundf does; at or above 2^23, and for infinities, the value itself.
__m128 roundHalfAway (__m128 x)
{
    const auto signBit = _mm_set1_ps (-0.0f);
    const auto magnitude = _mm_andnot_ps (signBit, x);
    const auto whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (magnitude));
    const auto roundUp = _mm_and_ps (_mm_cmpge_ps (_mm_sub_ps (magnitude, whole), _mm_set1_ps (0.5f)), _mm_set1_ps (1.0f));
    const auto rounded = _mm_add_ps (whole, roundUp);
    const auto small = _mm_cmplt_ps (magnitude, _mm_set1_ps (firstIntegerOnly));
    const auto chosen = _mm_or_ps (_mm_and_ps (small, rounded), _mm_andnot_ps (small, magnitude));
    return _mm_or_ps (chosen, _mm_and_ps (signBit, x));
}

size_t quantiseVectors (float* samples, const float* dither, size_t n)
{
    const auto steps = _mm_set1_ps (quantisationSteps);
    const auto reciprocal = _mm_set1_ps (reciprocalSteps);
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto scaled = _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (samples + i), _mm_loadu_ps (dither + i)), steps);
        _mm_storeu_ps (samples + i, _mm_mul_ps (roundHalfAway (scaled), reciprocal));
    }
    return i;
}
#else
size_t quantiseVectors (float*, const float*, size_t) { return 0; }
#endif
} // namespace

void quantiseTo16Bits (float* samples, const float* dither, size_t n)
{
    for (auto i = quantiseVectors (samples, dither, n); i < n; ++i)
        samples[i] = quantiseOne (samples[i], dither[i]);
}
} // namespace tavrin
