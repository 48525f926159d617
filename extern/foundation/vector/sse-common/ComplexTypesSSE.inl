// Absolute values and complex magnitudes of further element types: one code for the SSE4 and SSE3
// builds (and the AVX build's scaled 16-bit magnitudes), compiled with SSE_NAME giving the build's
// suffix. SSE_WITH_SSE4: the SSSE3/SSE4.1 forms of the absolute values. COMPLEX_I16_SCALED_ONLY: only
// the scaled 16-bit magnitudes (AVX). Needs: SSE_NAME (name), <immintrin.h>, <cstring>, <cmath> and
// ComplexTypeKernels.h included. The file is compiled with -frounding-math (the 32-bit magnitude
// switches the rounding mode).

#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    inline __m128i loadI (const void* p) { return _mm_loadu_si128 (static_cast<const __m128i*> (p)); }
    inline void storeI (void* p, __m128i v) { _mm_storeu_si128 (static_cast<__m128i*> (p), v); }

    // The reciprocal-square-root estimate with one Newton step, x ((3 - t) z); input 0 replaced by
    // `zeroInput` so that the result is 0.
    inline __m128 estimate (__m128 f, __m128 z, float zeroInput)
    {
        const auto zero = _mm_cmpeq_ps (f, _mm_setzero_ps());
        const auto y = _mm_rsqrt_ps (_mm_or_ps (_mm_and_ps (zero, _mm_set1_ps (zeroInput)), _mm_andnot_ps (zero, f)));
        const auto x = _mm_mul_ps (f, y);
        const auto t = _mm_mul_ps (y, x);
        return _mm_mul_ps (x, _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (3.0f), t), z));
    }

    // |float (re^2 + im^2)| from four interleaved 16-bit pairs: one multiply-add; the wrapped sum of
    // (-32768, -32768) converts to -2^31 and its absolute value is 2^31.
    inline __m128 sumOfSquares (__m128i pairs, __m128i& s)
    {
        s = _mm_madd_epi16 (pairs, pairs);
        return _mm_andnot_ps (_mm_set1_ps (-0.0f), _mm_cvtepi32_ps (s));
    }

    inline int16_t saturate16 (int32_t v) { return int16_t (v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

    // One rounding correction of the truncated estimate q of sqrt (s) 2^-scale, in 32-bit wrap-around.
    inline int16_t correctScaled (uint32_t s, int32_t q, int32_t scale)
    {
        auto wrap = [] (uint64_t v) { return int32_t (uint32_t (v)); };
        const uint32_t shift = uint32_t (scale < 0 ? -int64_t (scale) : int64_t (scale));
        const uint32_t S = shift < 32 ? uint32_t (1) << shift : 0;
        const uint32_t S2 = uint32_t (uint64_t (S) * S);
        if (scale == 0)
        {
            const int32_t r = saturate16 (q);
            const bool up = wrap (uint64_t (s) - uint32_t (r)) > wrap (uint64_t (uint32_t (r)) * uint32_t (r));
            return saturate16 (up ? r + 1 : r);
        }
        if (scale > 0)
        {
            const uint32_t uq = uint32_t (q);
            const int32_t left = wrap (uint64_t (s) - S2 / 4 - uint64_t (S2) * uq + (uq & 1));
            const int32_t right = wrap (uint64_t (S2) * uint32_t (uint64_t (uq) * uq));
            return saturate16 (left > right ? int32_t (uint32_t (q) + 1) : q);
        }
        const int32_t r = saturate16 (q);
        const int32_t d = saturate16 (wrap (uint64_t (uint32_t (uint64_t (s) * S2)) - uint64_t (uint32_t (r)) * uint32_t (r)));
        return saturate16 (d > r ? r + 1 : r);
    }

    // 0.5 2^-scale by halving or doubling; past 200 steps the value is 0 or +inf and stays there.
    inline float halfScale (int32_t scale)
    {
        float z = 0.5f;
        const int64_t steps = scale < 0 ? -int64_t (scale) : scale;
        for (int64_t k = 0; k < (steps < 200 ? steps : 200); ++k)
            z = scale > 0 ? z * 0.5f : z * 2.0f;
        return z;
    }

    // Four elements given as interleaved 16-bit pairs to four scaled, rounded, saturated magnitudes.
    inline void scaledGroup (__m128i pairs, float z, int32_t scale, int16_t* dst, int count)
    {
        __m128i s;
        const auto m = estimate (sumOfSquares (pairs, s), _mm_set1_ps (z), 3.0f);
        alignas (16) int32_t q[4];
        alignas (16) uint32_t sums[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (q), _mm_cvttps_epi32 (m));
        _mm_store_si128 (reinterpret_cast<__m128i*> (sums), s);
        for (int k = 0; k < count; ++k)
            dst[k] = correctScaled (sums[k], q[k], scale);
    }

    // Up to four (re, im) 16-bit pairs into a vector, the others zero.
    inline __m128i pairsOf (const int16_t* src, int count)
    {
        alignas (16) int16_t v[8] = {};
        std::memcpy (v, src, size_t (count) * 4);
        return _mm_load_si128 (reinterpret_cast<const __m128i*> (v));
    }

    inline __m128i splitPairsOf (const int16_t* re, const int16_t* im, int count)
    {
        alignas (16) int16_t r[8] = {}, m[8] = {};
        std::memcpy (r, re, size_t (count) * 2);
        std::memcpy (m, im, size_t (count) * 2);
        return _mm_unpacklo_epi16 (_mm_load_si128 (reinterpret_cast<const __m128i*> (r)), _mm_load_si128 (reinterpret_cast<const __m128i*> (m)));
    }
} // namespace

extern "C"
{
void SSE_NAME (cplxMagnitudeI16Scaled) (const int16_t* src, int16_t* dst, int len, int32_t scale)
{
    const float z = halfScale (scale);
    int i = 0;
    for (; len - i >= 4; i += 4)
        scaledGroup (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + 2 * i)), z, scale, dst + i, 4);
    if (i < len)
        scaledGroup (pairsOf (src + 2 * i, len - i), z, scale, dst + i, len - i);
}

void SSE_NAME (cplxMagnitudeSplitI16Scaled) (const int16_t* re, const int16_t* im, int16_t* dst, int len, int32_t scale)
{
    const float z = halfScale (scale);
    int i = 0;
    for (; len - i >= 4; i += 4)
        scaledGroup (_mm_unpacklo_epi16 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (re + i)),
                                         _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (im + i))),
                     z, scale, dst + i, 4);
    if (i < len)
        scaledGroup (splitPairsOf (re + i, im + i, len - i), z, scale, dst + i, len - i);
}

#ifndef COMPLEX_I16_SCALED_ONLY
void SSE_NAME (vecAbsF64) (const double* src, double* dst, int len)
{
    const auto mask = _mm_castsi128_pd (_mm_set1_epi64x (0x7FFFFFFFFFFFFFFFll));
    int i = 0;
    for (; len - i >= 2; i += 2)
        _mm_storeu_pd (dst + i, _mm_and_pd (_mm_loadu_pd (src + i), mask));
    if (i < len)
        storeAnySd (dst + i, _mm_and_pd (loadAnySd (src + i), mask));
}

void SSE_NAME (vecAbsI16) (const int16_t* src, int16_t* dst, int len)
{
    auto abs8 = [] (__m128i x)
    {
#ifdef SSE_WITH_SSE4
        return _mm_min_epu16 (_mm_abs_epi16 (x), _mm_set1_epi16 (32767));
#else
        const auto negative = _mm_cmpgt_epi16 (_mm_setzero_si128(), x);
        return _mm_subs_epi16 (_mm_xor_si128 (x, negative), negative);
#endif
    };
    int i = 0;
    for (; len - i >= 8; i += 8)
        storeI (dst + i, abs8 (loadI (src + i)));
    if (i < len)
    {
        alignas (16) int16_t v[8] = {};
        std::memcpy (v, src + i, size_t (len - i) * 2);
        _mm_store_si128 (reinterpret_cast<__m128i*> (v), abs8 (_mm_load_si128 (reinterpret_cast<const __m128i*> (v))));
        std::memcpy (dst + i, v, size_t (len - i) * 2);
    }
}

void SSE_NAME (vecAbsI32) (const int32_t* src, int32_t* dst, int len)
{
    auto abs4 = [] (__m128i x)
    {
#ifdef SSE_WITH_SSE4
        return _mm_min_epu32 (_mm_abs_epi32 (x), _mm_set1_epi32 (0x7FFFFFFF));
#else
        const auto negative = _mm_srai_epi32 (x, 31);
        const auto r = _mm_sub_epi32 (_mm_xor_si128 (x, negative), negative);
        return _mm_add_epi32 (r, _mm_cmpeq_epi32 (r, _mm_set1_epi32 (int (0x80000000u)))); // -2^31 -> 2^31 - 1
#endif
    };
    int i = 0;
    for (; len - i >= 4; i += 4)
        storeI (dst + i, abs4 (loadI (src + i)));
    if (i < len)
    {
        alignas (16) int32_t v[4] = {};
        std::memcpy (v, src + i, size_t (len - i) * 4);
        _mm_store_si128 (reinterpret_cast<__m128i*> (v), abs4 (_mm_load_si128 (reinterpret_cast<const __m128i*> (v))));
        std::memcpy (dst + i, v, size_t (len - i) * 4);
    }
}

void SSE_NAME (cplxMagnitudeF64) (const double* src, double* dst, int len)
{
    int i = 0;
    for (; len - i >= 2; i += 2)
    {
        const auto a = _mm_loadu_pd (src + 2 * i), b = _mm_loadu_pd (src + 2 * i + 2);
        const auto re = _mm_unpacklo_pd (a, b), im = _mm_unpackhi_pd (a, b);
        _mm_storeu_pd (dst + i, _mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (re, re), _mm_mul_pd (im, im))));
    }
    if (i < len)
    {
        const auto re = loadAnySd (src + 2 * i), im = loadAnySd (src + 2 * i + 1);
        storeAnySd (dst + i, _mm_sqrt_sd (re, _mm_add_sd (_mm_mul_sd (re, re), _mm_mul_sd (im, im))));
    }
}

void SSE_NAME (cplxMagnitudeSplitF64) (const double* re, const double* im, double* dst, int len)
{
    int i = 0;
    for (; len - i >= 2; i += 2)
    {
        const auto r = _mm_loadu_pd (re + i), m = _mm_loadu_pd (im + i);
        _mm_storeu_pd (dst + i, _mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (r, r), _mm_mul_pd (m, m))));
    }
    if (i < len)
    {
        const auto r = loadAnySd (re + i), m = loadAnySd (im + i);
        storeAnySd (dst + i, _mm_sqrt_sd (r, _mm_add_sd (_mm_mul_sd (r, r), _mm_mul_sd (m, m))));
    }
}

void SSE_NAME (cplxMagnitudeI16ToF32) (const int16_t* src, float* dst, int len)
{
    __m128i s;
    const auto half = _mm_set1_ps (0.5f);
    int i = 0;
    for (; len - i >= 4; i += 4)
        _mm_storeu_ps (dst + i, estimate (sumOfSquares (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + 2 * i)), s), half, 0.5f));
    if (i < len)
    {
        alignas (16) float out[4];
        _mm_store_ps (out, estimate (sumOfSquares (pairsOf (src + 2 * i, len - i), s), half, 0.5f));
        std::memcpy (dst + i, out, size_t (len - i) * 4);
    }
}

// In double with the correctly rounded root, times 2^-scale, capped at 2^31 - 1, converted with
// round to nearest even: the caller's rounding mode is switched for the call and given back.
void SSE_NAME (cplxMagnitudeI32Scaled) (const int32_t* src, int32_t* dst, int len, int32_t scale)
{
    const unsigned int before = _mm_getcsr();
    constexpr unsigned int roundingBits = 0x6000;
    if ((before & roundingBits) != 0)
        _mm_setcsr (before & ~roundingBits);
    const double factor = std::ldexp (1.0, scale == INT32_MIN ? INT32_MAX : -scale);
    for (int i = 0; i < len; ++i)
    {
        const double re = src[2 * i], im = src[2 * i + 1];
        double v = _mm_cvtsd_f64 (_mm_sqrt_sd (_mm_setzero_pd(), _mm_set_sd (re * re + im * im)));
        if (scale != 0)
            v = v * factor;
        if (scale <= 0 && v > 2147483647.0)
            v = 2147483647.0;
        dst[i] = _mm_cvtsd_si32 (_mm_set_sd (v));
    }
    if ((before & roundingBits) != 0)
        _mm_setcsr ((_mm_getcsr() & ~roundingBits) | (before & roundingBits));
}
#endif
}
} // namespace tavrin::kernels
