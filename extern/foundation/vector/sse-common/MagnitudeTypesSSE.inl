// Complex magnitudes of double, int16 and int32 data, compiled with SSE_NAME giving the build's
// suffix (the fourth build). Bodies without entries: they check nothing (len >= 1, valid arrays); dst
// may start at the address of a source array. SSE and SSE2 instructions; compiled with
// -frounding-math (the int32 kernel switches the rounding mode).
// Needs: SSE_NAME (name), <immintrin.h>, the build's declarations.

#include "ScaledRoundingSSE.inl"
#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    inline __m128i loadBytes16 (const void* p) { return _mm_loadu_si128 (static_cast<const __m128i*> (p)); }

    // Fewer than a vector's elements through a zeroed buffer: a zero element gives magnitude 0.
    inline __m128i loadPartial (const void* p, size_t bytes)
    {
        alignas (16) unsigned char b[16] = {};
        for (size_t i = 0; i < bytes; ++i)
            b[i] = static_cast<const unsigned char*> (p)[i];
        return _mm_load_si128 (reinterpret_cast<const __m128i*> (b));
    }

    inline void storePartial (void* p, __m128i v, size_t bytes)
    {
        alignas (16) unsigned char b[16];
        _mm_store_si128 (reinterpret_cast<__m128i*> (b), v);
        for (size_t i = 0; i < bytes; ++i)
            static_cast<unsigned char*> (p)[i] = b[i];
    }

    // The 16-bit sums of four interleaved elements: re*re + im*im in one multiply-add. Only
    // (-32768, -32768) wraps, to -2^31; its float conversion's absolute value is 2^31 again.
    inline __m128 sumsAsFloat (__m128i s) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), _mm_cvtepi32_ps (s)); }

    // x = f y, t = y x, m = x ((3 - t) Z) with y the reciprocal-square-root estimate of f, or of
    // zeroStandIn where f is 0 (so that x, and m, are exactly 0).
    inline __m128 estimateRoot (__m128 f, __m128 z, float zeroStandIn)
    {
        const auto zero = _mm_cmpeq_ps (f, _mm_setzero_ps());
        const auto e = _mm_or_ps (_mm_andnot_ps (zero, f), _mm_and_ps (zero, _mm_set1_ps (zeroStandIn)));
        const auto y = _mm_rsqrt_ps (e);
        const auto x = _mm_mul_ps (f, y);
        const auto t = _mm_mul_ps (y, x);
        return _mm_mul_ps (x, _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (3.0f), t), z));
    }

    // The rounding of the scaled 16-bit magnitude, worked out once per call.
    struct ScaledInt16
    {
        __m128 z;
        int scaleFactor;     // clamped to -16 below: any larger enlargement saturates every nonzero element
        int upShift = 0;     // scaleFactor > 0: 2 (scaleFactor - 1); 32 or more means no element rounds up
        int downShift = 0;   // scaleFactor < 0: 2 |scaleFactor|

        explicit ScaledInt16 (int factor) : scaleFactor (factor < -16 ? -16 : factor)
        {
            // Z = 0.5 2^-scaleFactor by halving or doubling; beyond 160 halvings it is 0 already.
            float zValue = 0.5f;
            if (scaleFactor > 0)
                for (int k = 0; k < scaleFactor && k < 160; ++k)
                    zValue *= 0.5f;
            else
                for (int k = 0; k < -scaleFactor; ++k)
                    zValue *= 2.0f;
            z = _mm_set1_ps (zValue);
            if (scaleFactor > 0)
                upShift = factor >= 17 ? 32 : 2 * (scaleFactor - 1);
            else
                downShift = -2 * scaleFactor;
        }

        // Four magnitudes, rounded to nearest (ties to even) and saturated to 32767, in 32-bit lanes.
        // q = trunc (m) with m limited to 32767 first; then one exact comparison in unsigned 32 bits
        // decides q + 1 (the bounds in the comments keep every value below 2^32).
        __m128i operator() (__m128i sums) const
        {
            const auto m = _mm_min_ps (estimateRoot (sumsAsFloat (sums), z, 3.0f), _mm_set1_ps (32767.0f));
            const auto q = _mm_cvttps_epi32 (m);
            const auto qq = _mm_madd_epi16 (q, q); // q <= 32767 fits the multiply-add's 16-bit halves
            const auto one = _mm_set1_epi32 (1);
            __m128i up;
            if (scaleFactor == 0)
                up = greaterU32 (sums, _mm_add_epi32 (qq, q)); // s > q^2 + q, q^2 + q < 2^30
            else if (scaleFactor > 0)
            {
                // s + (q mod 2) > 4^(sf-1) (2q+1)^2: an exact half rounds to the even neighbour.
                // (2q+1)^2 4^(sf-1) stays below (46341 + 2^(sf-1))^2 < 2^32 for sf <= 16.
                const auto lhs = _mm_add_epi32 (sums, _mm_and_si128 (q, one));
                const auto oddSquare = _mm_add_epi32 (_mm_slli_epi32 (_mm_add_epi32 (qq, q), 2), one);
                const auto rhs = upShift >= 32 ? _mm_set1_epi32 (-1) : _mm_sll_epi32 (oddSquare, _mm_cvtsi32_si128 (upShift));
                up = greaterU32 (lhs, rhs);
            }
            else
            {
                // s 4^|sf| > q^2 + q; where q < 32767 the product is below 2^30, and at 32767 the
                // result saturates anyway.
                const auto scaled = _mm_sll_epi32 (sums, _mm_cvtsi32_si128 (downShift));
                up = _mm_andnot_si128 (_mm_cmpeq_epi32 (q, _mm_set1_epi32 (32767)), greaterU32 (scaled, _mm_add_epi32 (qq, q)));
            }
            return _mm_sub_epi32 (q, up);
        }

        static __m128i greaterU32 (__m128i a, __m128i b)
        {
            const auto bias = _mm_set1_epi32 (int (0x80000000u));
            return _mm_cmpgt_epi32 (_mm_xor_si128 (a, bias), _mm_xor_si128 (b, bias));
        }
    };

    // Interleaves four re and four im int16 values (8 bytes each) into four complex elements.
    inline __m128i interleave (__m128i re, __m128i im) { return _mm_unpacklo_epi16 (re, im); }

    __attribute__ ((noinline)) void magnitudeInt32 (const int32_t* src, int32_t* dst, int len, int scaleFactor)
    {
        const int factor = scaleFactor < -64 ? -64 : scaleFactor;
        const auto scale = _mm_set1_pd (scaleOfFactor (factor));
        const auto largest = _mm_set1_pd (2147483647.0);
        auto magnitude = [&] (__m128d re, __m128d im)
        {
            auto v = _mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (re, re), _mm_mul_pd (im, im)));
            if (factor != 0)
                v = _mm_mul_pd (v, scale);
            if (factor <= 0)
                v = _mm_min_pd (v, largest);
            return _mm_cvtpd_epi32 (v);
        };
        int64_t k = 0;
        for (; len - k >= 2; k += 2)
        {
            const auto x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + 2 * k)); // re0 im0 re1 im1
            const auto re = _mm_cvtepi32_pd (_mm_shuffle_epi32 (x, _MM_SHUFFLE (3, 1, 2, 0)));
            const auto im = _mm_cvtepi32_pd (_mm_shuffle_epi32 (x, _MM_SHUFFLE (2, 0, 3, 1)));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (dst + k), magnitude (re, im));
        }
        if (k < len)
        {
            const auto r = magnitude (_mm_set_sd (double (src[2 * k])), _mm_set_sd (double (src[2 * k + 1])));
            dst[k] = _mm_cvtsi128_si32 (r);
        }
    }
} // namespace

extern "C"
{
// One element alone when dst is not on a 16-byte boundary, then pairs, then the last one.
void SSE_NAME (cplxMagnitudeDouble) (const double* src, double* dst, int len)
{
    auto one = [src, dst] (int64_t k)
    {
        const auto x = _mm_loadu_pd (src + 2 * k);
        const auto sq = _mm_mul_pd (x, x);
        storeAnySd (dst + k, _mm_sqrt_sd (sq, _mm_add_sd (sq, _mm_unpackhi_pd (sq, sq))));
    };
    int64_t k = 0;
    if ((reinterpret_cast<uintptr_t> (dst) & 15) != 0)
        one (k++);
    for (; len - k >= 2; k += 2)
    {
        const auto x0 = _mm_loadu_pd (src + 2 * k), x1 = _mm_loadu_pd (src + 2 * k + 2);
        const auto s0 = _mm_mul_pd (x0, x0), s1 = _mm_mul_pd (x1, x1);
        _mm_storeu_pd (dst + k, _mm_sqrt_pd (_mm_add_pd (_mm_unpacklo_pd (s0, s1), _mm_unpackhi_pd (s0, s1))));
    }
    if (k < len)
        one (k);
}

void SSE_NAME (cplxMagnitudeDoubleSplit) (const double* re, const double* im, double* dst, int len)
{
    auto one = [re, im, dst] (int64_t k)
    {
        const auto a = loadAnySd (re + k), b = loadAnySd (im + k);
        storeAnySd (dst + k, _mm_sqrt_sd (a, _mm_add_sd (_mm_mul_sd (a, a), _mm_mul_sd (b, b))));
    };
    int64_t k = 0;
    if ((reinterpret_cast<uintptr_t> (re) & 15) != 0 && len > 0)
        one (k++);
    for (; len - k >= 2; k += 2)
    {
        const auto a = _mm_loadu_pd (re + k), b = _mm_loadu_pd (im + k);
        _mm_storeu_pd (dst + k, _mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (a, a), _mm_mul_pd (b, b))));
    }
    if (k < len)
        one (k);
}

void SSE_NAME (cplxMagnitudeInt16ToFloat) (const int16_t* src, float* dst, int len)
{
    const auto z = _mm_set1_ps (0.5f);
    int64_t k = 0;
    for (; len - k >= 4; k += 4)
    {
        const auto x = loadBytes16 (src + 2 * k);
        _mm_storeu_ps (dst + k, estimateRoot (sumsAsFloat (_mm_madd_epi16 (x, x)), z, 0.5f));
    }
    if (k < len)
    {
        const auto bytes = size_t (len - k);
        const auto x = loadPartial (src + 2 * k, 4 * bytes);
        storePartial (dst + k, _mm_castps_si128 (estimateRoot (sumsAsFloat (_mm_madd_epi16 (x, x)), z, 0.5f)), 4 * bytes);
    }
}

void SSE_NAME (cplxMagnitudeInt16Scaled) (const int16_t* src, int16_t* dst, int len, int scaleFactor)
{
    const ScaledInt16 scaled (scaleFactor);
    int64_t k = 0;
    for (; len - k >= 4; k += 4)
    {
        const auto x = loadBytes16 (src + 2 * k);
        const auto r = scaled (_mm_madd_epi16 (x, x));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (dst + k), _mm_packs_epi32 (r, r));
    }
    if (k < len)
    {
        const auto n = size_t (len - k);
        const auto x = loadPartial (src + 2 * k, 4 * n);
        const auto r = scaled (_mm_madd_epi16 (x, x));
        storePartial (dst + k, _mm_packs_epi32 (r, r), 2 * n);
    }
}

void SSE_NAME (cplxMagnitudeInt16SplitScaled) (const int16_t* re, const int16_t* im, int16_t* dst, int len, int scaleFactor)
{
    const ScaledInt16 scaled (scaleFactor);
    int64_t k = 0;
    for (; len - k >= 4; k += 4)
    {
        const auto x = interleave (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (re + k)), _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (im + k)));
        const auto r = scaled (_mm_madd_epi16 (x, x));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (dst + k), _mm_packs_epi32 (r, r));
    }
    if (k < len)
    {
        const auto n = size_t (len - k);
        const auto x = interleave (loadPartial (re + k, 2 * n), loadPartial (im + k, 2 * n));
        const auto r = scaled (_mm_madd_epi16 (x, x));
        storePartial (dst + k, _mm_packs_epi32 (r, r), 2 * n);
    }
}

// Under round-to-nearest for the call; v = sqrt (re^2 + im^2) in double, scaled, limited to
// 2147483647 and rounded. A factor below -64 enlarges like -64: every nonzero element saturates
// either way, and 0 stays 0 (2^1024 as a scale would make it NaN).
void SSE_NAME (cplxMagnitudeInt32Scaled) (const int32_t* src, int32_t* dst, int len, int scaleFactor)
{
    const unsigned int rounding = enterNearestRounding();
    magnitudeInt32 (src, dst, len, scaleFactor);
    leaveNearestRounding (rounding);
}
}
} // namespace tavrin::kernels
