#include "foundation/vector/VectorKernelsAVX.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_AVX
#include "SinCosElement.inl"

// Vector sine and cosine of the AVX build. Blocks of 8 whose every |x| is at most 10000 take one
// reduction by pi and one odd polynomial in double for both results; any other block goes through
// the table method: an exact reduction in turns (integer arithmetic over 1/(2 pi)) and a 256-entry
// table in single precision. Runs under the caller's floating-point control state.
namespace tavrin::kernels
{
namespace
{
    const struct ErrorRecord
    {
        int unused[4];
    } errorRecord {};

    inline __m256d dsplat4 (uint64_t bits) { return _mm256_castsi256_pd (_mm256_set1_epi64x (int64_t (bits))); }
    inline float f32 (uint32_t bits) { return __builtin_bit_cast (float, bits); }
    inline uint32_t bitsOf (float x) { return __builtin_bit_cast (uint32_t, x); }

    // z + z (z2 (a1 + z2 (a2 + z2 (a3 + z2 a4)))), innermost first.
    inline __m256d oddPolynomial (__m256d z)
    {
        const auto z2 = _mm256_mul_pd (z, z);
        auto p = _mm256_add_pd (dsplat4 (0xBF29F6FFEEA73463), _mm256_mul_pd (z2, dsplat4 (0x3EC5DBDF0E4C7DEE)));
        p = _mm256_add_pd (dsplat4 (0x3F8110ED3804CA96), _mm256_mul_pd (z2, p));
        p = _mm256_add_pd (dsplat4 (0xBFC55554BC836587), _mm256_mul_pd (z2, p));
        return _mm256_add_pd (z, _mm256_mul_pd (z, _mm256_mul_pd (z2, p)));
    }

    // Four lanes in double: the sine and the cosine before the parity flip.
    inline void fastQuad (__m256d x, __m256d n, __m128& sine, __m128& cosine)
    {
        const auto r = _mm256_sub_pd (_mm256_sub_pd (x, _mm256_mul_pd (n, dsplat4 (0x400921FB54440000))), _mm256_mul_pd (n, dsplat4 (0x3D968C234C4C6629)));
        sine = _mm256_cvtpd_ps (oddPolynomial (r));
        const auto signMask = dsplat4 (0x8000000000000000ull);
        const auto rSign = _mm256_and_pd (r, signMask);
        const auto h = _mm256_sub_pd (r, _mm256_or_pd (dsplat4 (0x3FF921FB54442D18), rSign));
        // Negated when r's sign is clear: cos r = -sin (r - pi/2) for r >= +0, sin (r + pi/2) below.
        const auto c = _mm256_xor_pd (oddPolynomial (h), _mm256_xor_pd (rSign, signMask));
        cosine = _mm256_cvtpd_ps (c);
    }

    // n = x/pi rounded in float; the parity of n from t's lowest bit flips both signs.
    inline void fastEight (__m256 x, __m256& sine, __m256& cosine)
    {
        const auto rounding = _mm256_castsi256_ps (_mm256_set1_epi32 (0x4B400000));
        const auto t = _mm256_add_ps (_mm256_mul_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x3EA2F983))), rounding);
        const auto n = _mm256_sub_ps (t, rounding);
        __m128 s0, c0, s1, c1;
        fastQuad (_mm256_cvtps_pd (_mm256_castps256_ps128 (x)), _mm256_cvtps_pd (_mm256_castps256_ps128 (n)), s0, c0);
        fastQuad (_mm256_cvtps_pd (_mm256_extractf128_ps (x, 1)), _mm256_cvtps_pd (_mm256_extractf128_ps (n, 1)), s1, c1);
        // Integer work in 128-bit halves (AVX1): the parity bit moved to the sign.
        const auto tBits = _mm256_castps_si256 (t);
        const auto lo = _mm_slli_epi32 (_mm256_castsi256_si128 (tBits), 31);
        const auto hi = _mm_slli_epi32 (_mm256_extractf128_si256 (tBits, 1), 31);
        const auto flip = _mm256_castsi256_ps (_mm256_insertf128_si256 (_mm256_castsi128_si256 (lo), hi, 1));
        sine = _mm256_xor_ps (_mm256_insertf128_ps (_mm256_castps128_ps256 (s0), s1, 1), flip);
        cosine = _mm256_xor_ps (_mm256_insertf128_ps (_mm256_castps128_ps256 (c0), c1, 1), flip);
    }

    inline float tableField (int j, int field) { return f32 (sinCosTable256Bits[j][field]); }

    // sin (a_j + r) from entry j and the polynomial parts sp, cp, every step rounded to float.
    inline float evaluate256 (int j, float r, float rl, float sp, float cp)
    {
        const float a = tableField (j, 0), b = tableField (j, 1), c = tableField (j, 2), d = tableField (j, 3);
        const float u = r * d;
        const float v = b + u;
        const float e1 = (b - v) + u;
        const float w = a * r;
        const float y = w + v;
        const float e2 = (v - y) + w;
        const float ad = a + d;
        float t = cp * b + (rl * (ad - r * b) + c);
        t = t + sp * ad;
        t = t + (e2 + e1);
        return y + t;
    }

    // The table method for one lane: the fraction of |x| / (2 pi) in turns to 64 bits from the
    // 24-bit significand times the 96-bit table entry (bits 32..95 of the product; of the significand
    // times the lowest table word t2, the two middle 16 x 16-bit partial products count with their high
    // halves only and the lowest, ml x t2l, not at all), then sin and cos of 2 pi j/256 + r.
    inline void tableMethod (float x, float& sine, float& cosine)
    {
        const uint32_t bits = bitsOf (x);
        const uint32_t sign = bits & 0x80000000u;
        const int e = int ((bits >> 23) & 0xFF);
        const uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
        const uint64_t t0 = invTwoPiTable[e][0], t1 = invTwoPiTable[e][1], t2 = invTwoPiTable[e][2];
        const uint64_t mh = m >> 16, ml = m & 0xFFFF, t2h = t2 >> 16, t2l = t2 & 0xFFFF;
        const uint64_t v = mh * t2h + ((mh * t2l) >> 16) + ((ml * t2h) >> 16) + m * t1 + ((m * t0) << 32);
        const uint32_t w1 = uint32_t (v >> 32), w2 = uint32_t (v);

        const float hi = f32 ((w1 >> 9) | 0x3F800000u | sign);
        const float mid = f32 (0x34000000u | sign | ((w1 & 0x1FFu) << 14) | (w2 >> 18)) - f32 (0x34000000u | sign);
        const float lo = f32 (0x28800000u | sign | ((w2 & 0x3FFFFu) << 5)) - f32 (0x28800000u | sign);

        const float big = 49152.0f + hi;
        const float k = big - 49152.0f;
        int j = int (bitsOf (big) & 0xFF);
        const float d = hi - k;

        const float ph = f32 (0x40C91000u), pl = f32 (0xB795777Au), p = f32 (0x40C90FDBu);
        const float s = d + mid;
        const float err = mid + (d - s);
        const float err2 = err + lo;
        const float sh = f32 (bitsOf (s) & ~0xFFFu);
        const float sl = s - sh;
        const float rh = ph * sh;
        const float corr = (ph * sl + pl * sh) + (p * err2 + pl * sl);
        float r = rh + corr;
        float rl = (rh - r) + corr;
        if ((bits & 0x7FFFFFFFu) <= 0x35800000u) // |x| <= 2^-20
        {
            r = x;
            rl = 0.0f;
            j = 0;
        }
        const float r2 = r * r;
        const float sp = ((f32 (0x3C08885Cu) * r2 + f32 (0xBE2AAAABu)) * r2) * r;
        const float cp = (f32 (0x3D2AAA7Cu) * r2 + -0.5f) * r2;
        sine = evaluate256 (j, r, rl, sp, cp);
        cosine = evaluate256 ((j + 64) & 255, r, rl, sp, cp);
    }

    // The table method's reduction for one lane: the turns as three floats hi + mid + lo (the same
    // integer products as tableMethod).
    inline void reduceTurns (float x, float& hi, float& mid, float& lo)
    {
        const uint32_t bits = bitsOf (x);
        const uint32_t sign = bits & 0x80000000u;
        const int e = int ((bits >> 23) & 0xFF);
        const uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
        const uint64_t t0 = invTwoPiTable[e][0], t1 = invTwoPiTable[e][1], t2 = invTwoPiTable[e][2];
        const uint64_t mh = m >> 16, ml = m & 0xFFFF, t2h = t2 >> 16, t2l = t2 & 0xFFFF;
        const uint64_t v = mh * t2h + ((mh * t2l) >> 16) + ((ml * t2h) >> 16) + m * t1 + ((m * t0) << 32);
        const uint32_t w1 = uint32_t (v >> 32), w2 = uint32_t (v);
        hi = f32 ((w1 >> 9) | 0x3F800000u | sign);
        mid = f32 (0x34000000u | sign | ((w1 & 0x1FFu) << 14) | (w2 >> 18)) - f32 (0x34000000u | sign);
        lo = f32 (0x28800000u | sign | ((w2 & 0x3FFFFu) << 5)) - f32 (0x28800000u | sign);
    }

    inline __m256 splat8 (uint32_t bits) { return _mm256_set1_ps (f32 (bits)); }

    // evaluate256 in 8 lanes, the entries' fields gathered per lane.
    inline __m256 evaluateEight (const int* j, __m256 r, __m256 rl, __m256 sp, __m256 cp)
    {
        alignas (32) float fa[8], fb[8], fc[8], fd[8];
        for (int k = 0; k < 8; ++k)
        {
            fa[k] = tableField (j[k], 0);
            fb[k] = tableField (j[k], 1);
            fc[k] = tableField (j[k], 2);
            fd[k] = tableField (j[k], 3);
        }
        const auto a = _mm256_load_ps (fa), b = _mm256_load_ps (fb), c = _mm256_load_ps (fc), d = _mm256_load_ps (fd);
        const auto u = _mm256_mul_ps (r, d);
        const auto v = _mm256_add_ps (b, u);
        const auto e1 = _mm256_add_ps (_mm256_sub_ps (b, v), u);
        const auto w = _mm256_mul_ps (a, r);
        const auto y = _mm256_add_ps (w, v);
        const auto e2 = _mm256_add_ps (_mm256_sub_ps (v, y), w);
        const auto ad = _mm256_add_ps (a, d);
        auto t = _mm256_add_ps (_mm256_mul_ps (cp, b), _mm256_add_ps (_mm256_mul_ps (rl, _mm256_sub_ps (ad, _mm256_mul_ps (r, b))), c));
        t = _mm256_add_ps (t, _mm256_mul_ps (sp, ad));
        t = _mm256_add_ps (t, _mm256_add_ps (e2, e1));
        return _mm256_add_ps (y, t);
    }

    // The table method in 8 lanes: the integer reduction lane by lane, then every float operation of
    // tableMethod in the same order on 8-lane registers (so the same bits as one lane at a time).
    inline void tableEight (const float* x, float* sine, float* cosine)
    {
        alignas (32) float hiA[8], midA[8], loA[8], tinyA[8];
        for (int k = 0; k < 8; ++k)
        {
            reduceTurns (x[k], hiA[k], midA[k], loA[k]);
            tinyA[k] = (bitsOf (x[k]) & 0x7FFFFFFFu) <= 0x35800000u ? f32 (0xFFFFFFFFu) : 0.0f; // |x| <= 2^-20
        }
        const auto hi = _mm256_load_ps (hiA), mid = _mm256_load_ps (midA), lo = _mm256_load_ps (loA);
        const auto tiny = _mm256_load_ps (tinyA);
        const auto big = _mm256_add_ps (_mm256_set1_ps (49152.0f), hi);
        const auto k = _mm256_sub_ps (big, _mm256_set1_ps (49152.0f));
        const auto d = _mm256_sub_ps (hi, k);
        const auto ph = splat8 (0x40C91000u), pl = splat8 (0xB795777Au), p = splat8 (0x40C90FDBu);
        const auto s = _mm256_add_ps (d, mid);
        const auto err = _mm256_add_ps (mid, _mm256_sub_ps (d, s));
        const auto err2 = _mm256_add_ps (err, lo);
        const auto sh = _mm256_and_ps (s, _mm256_castsi256_ps (_mm256_set1_epi32 (int (~0xFFFu))));
        const auto sl = _mm256_sub_ps (s, sh);
        const auto rh = _mm256_mul_ps (ph, sh);
        const auto corr = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (ph, sl), _mm256_mul_ps (pl, sh)),
                                         _mm256_add_ps (_mm256_mul_ps (p, err2), _mm256_mul_ps (pl, sl)));
        auto r = _mm256_add_ps (rh, corr);
        auto rl = _mm256_add_ps (_mm256_sub_ps (rh, r), corr);
        const auto xs = _mm256_loadu_ps (x);
        r = _mm256_or_ps (_mm256_and_ps (tiny, xs), _mm256_andnot_ps (tiny, r));
        rl = _mm256_andnot_ps (tiny, rl);
        alignas (32) float bigA[8];
        _mm256_store_ps (bigA, big);
        alignas (32) int js[8], jc[8];
        for (int q = 0; q < 8; ++q)
        {
            js[q] = bitsOf (tinyA[q]) != 0 ? 0 : int (bitsOf (bigA[q]) & 0xFF);
            jc[q] = (js[q] + 64) & 255;
        }
        const auto r2 = _mm256_mul_ps (r, r);
        const auto sp = _mm256_mul_ps (_mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (splat8 (0x3C08885Cu), r2), splat8 (0xBE2AAAABu)), r2), r);
        const auto cp = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (splat8 (0x3D2AAA7Cu), r2), _mm256_set1_ps (-0.5f)), r2);
        _mm256_store_ps (sine, evaluateEight (js, r, rl, sp, cp));
        _mm256_store_ps (cosine, evaluateEight (jc, r, rl, sp, cp));
    }

    // The accurate method over n lanes (8, or 1 for a tail element); infinities and NaNs are then
    // done again by the element routine, in ascending order.
    inline int accurate (const float* src, float* sinDst, float* cosDst, int index, int n)
    {
        alignas (32) float x[8], s[8], c[8];
        __builtin_memcpy (x, src + index, 4 * size_t (n));
        if (n == 8)
            tableEight (x, s, c);
        else
            for (int k = 0; k < n; ++k)
                tableMethod (x[k], s[k], c[k]);
        int result = 0;
        for (int k = 0; k < n; ++k)
        {
            if ((bitsOf (x[k]) & 0x7F800000u) == 0x7F800000u && sinCosElement_AVX (x + k, s + k, c + k) != 0)
            {
                __builtin_memcpy (sinDst + index + k, s + k, 4);
                __builtin_memcpy (cosDst + index + k, c + k, 4);
                mathErrorHook_AVX (status::infiniteArgument, index + k, src, src, sinDst, cosDst, &errorRecord);
                result = status::infiniteArgument;
            }
        }
        for (int k = 0; k < n; ++k)
        {
            __builtin_memcpy (sinDst + index + k, s + k, 4);
            __builtin_memcpy (cosDst + index + k, c + k, 4);
        }
        return result;
    }
} // namespace

extern "C" int sinCosElement_AVX (const float* x, float* sinOut, float* cosOut)
{
    float sine = 0.0f, cosine = 0.0f;
    if (sinCosOfElement (*x, sine, cosine))
    {
        // The argument times 0.0 in double: the default NaN, raising the invalid flag.
        volatile double zero = 0.0;
        const float nan = float (double (*x) * zero);
        *sinOut = nan;
        *cosOut = nan;
        return status::infiniteArgument;
    }
    *sinOut = sine;
    *cosOut = cosine;
    return 0;
}

extern "C" KernelStatus vecSinCos_AVX (const float* src, float* sinDst, float* cosDst, int len)
{
    if (len <= 0)
        return status::badSize;
    if (src == nullptr || sinDst == nullptr || cosDst == nullptr)
        return status::nullPointer;
    int result = 0;
    const auto limit = _mm256_set1_ps (10000.0f);
    const auto magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7FFFFFFF));
    int i = 0;
    for (; i + 8 <= len; i += 8)
    {
        const auto x = _mm256_loadu_ps (src + i);
        if (_mm256_movemask_ps (_mm256_cmp_ps (_mm256_and_ps (x, magnitude), limit, _CMP_GT_OQ)) == 0)
        {
            __m256 s, c;
            fastEight (x, s, c);
            _mm256_storeu_ps (sinDst + i, s);
            _mm256_storeu_ps (cosDst + i, c);
        }
        else if (accurate (src, sinDst, cosDst, i, 8) != 0)
            result = status::infiniteArgument;
    }
    for (; i < len; ++i)
    {
        float x;
        __builtin_memcpy (&x, src + i, 4);
        if (__builtin_fabsf (x) > 10000.0f)
        {
            if (accurate (src, sinDst, cosDst, i, 1) != 0)
                result = status::infiniteArgument;
            continue;
        }
        __m256 s, c;
        fastEight (_mm256_set1_ps (x), s, c);
        const float sine = _mm256_cvtss_f32 (s), cosine = _mm256_cvtss_f32 (c);
        __builtin_memcpy (sinDst + i, &sine, 4);
        __builtin_memcpy (cosDst + i, &cosine, 4);
    }
    return result;
}
} // namespace tavrin::kernels
