// Division of doubles, complex values and scaled integers, SSE4 and SSE3 builds: one code compiled
// per build, SSE and SSE2 instructions only. Needs: SSE_NAME (name), SSE_BUILD_SSE4 (1 in the SSE4
// build: its own 16-bit method) and the build's declarations included.
//
// Elements are read and written through memcpy, so arrays at any address are fine. Conversions to
// integer use the MXCSR's rounding (cvtsd2si, cvtss2si), which nothing here changes.

#include <cstring>

namespace tavrin::kernels
{
namespace
{
    template <typename T>
    inline T load (const T* p)
    {
        T x;
        std::memcpy (&x, p, sizeof x);
        return x;
    }

    template <typename T>
    inline void store (T* p, T x) { std::memcpy (p, &x, sizeof x); }

    inline uint64_t bitsOf (double x)
    {
        uint64_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    }

    inline double doubleFrom (uint64_t u)
    {
        double x;
        std::memcpy (&x, &u, sizeof x);
        return x;
    }

    inline uint32_t bitsOf (float x)
    {
        uint32_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    }

    inline float floatFrom (uint32_t u)
    {
        float x;
        std::memcpy (&x, &u, sizeof x);
        return x;
    }

    inline bool misaligned (const void* p, uintptr_t modulus, uintptr_t remainder = 0)
    {
        return (reinterpret_cast<uintptr_t> (p) & (modulus - 1)) != remainder;
    }

    // 2^-scale through the exponent field (the caller keeps scale in range).
    inline double powTwoDouble (int scale) { return doubleFrom (uint64_t (1023 - scale) << 52); }
    inline float powTwoFloat (int scale) { return floatFrom (uint32_t (127 - scale) << 23); }

    inline int32_t toInt (double x) { return _mm_cvtsd_si32 (_mm_set_sd (x)); }
    inline int32_t toInt (float x) { return _mm_cvtss_si32 (_mm_set_ss (x)); }
    inline float reciprocalEstimate (float x) { return _mm_cvtss_f32 (_mm_rcp_ss (_mm_set_ss (x))); }

    template <typename T>
    inline T clampTo (T x, T lo, T hi) { return x < lo ? lo : (x > hi ? hi : x); }

    inline int16_t saturate16 (int32_t x) { return int16_t (clampTo<int32_t> (x, -32768, 32767)); }
    inline uint8_t saturate8u (int32_t x) { return uint8_t (clampTo<int32_t> (x, 0, 255)); }
    inline uint16_t saturate16u (int32_t x) { return uint16_t (clampTo<int32_t> (x, 0, 65535)); }

    constexpr uint64_t doubleQuietNaN = 0x7FF8000000000000ull, doubleSign = 0x8000000000000000ull;
    constexpr uint64_t doubleInf = 0x7FF0000000000000ull;
    constexpr double smallestNormal = 2.2250738585072014e-308, largestFinite = 1.7976931348623157e308;

    inline bool isNormal (double x)
    {
        const double m = x < 0.0 ? -x : x;
        return m >= smallestNormal && m <= largestFinite;
    }

    // ---- doubles --------------------------------------------------------------------------------

    // Head and tail: IEEE division; a zero divisor's sign is ignored, 0/0 and NaN/0 the quiet NaN.
    inline double divideOne (double a, double b, int& flag)
    {
        if (b == 0.0)
        {
            flag |= 1;
            return a > 0.0 ? doubleFrom (doubleInf) : (a < 0.0 ? doubleFrom (doubleInf | doubleSign) : doubleFrom (doubleQuietNaN));
        }
        return a / b;
    }

    // A block whose divisor products are out of range: exact division; x/0 takes the dividend's
    // sign, 0/0 the quiet NaN with the zero's sign, NaN/0 the NaN.
    inline double divideExactInBlock (double a, double b, int& flag, int lane)
    {
        if (b != 0.0)
            return a / b;
        flag |= 1 << lane;
        if (a != a)
            return a + a;
        if (a == 0.0)
            return doubleFrom (doubleQuietNaN | (bitsOf (a) & doubleSign));
        return doubleFrom (doubleInf | (bitsOf (a) & doubleSign));
    }

    // Rounds the magnitude to a multiple of four units in the last place, ties away from zero.
    // NaNs keep their payload (near-all-ones payloads would otherwise carry into the sign).
    inline double snapFourUnits (double q)
    {
        if (q != q)
            return q;
        return doubleFrom ((bitsOf (q) + 2) & ~uint64_t (3));
    }

    // Eight quotients from one reciprocal per lane: lane 0 takes b0, b2, b4, b6, lane 1 the odd ones.
    inline int divideBlock8 (const double* b, const double* a, double* dst)
    {
        double bv[8], av[8], q[8];
        for (int k = 0; k < 8; ++k)
        {
            bv[k] = load (b + k);
            av[k] = load (a + k);
        }
        const __m128d v0 = _mm_set_pd (bv[1], bv[0]), v1 = _mm_set_pd (bv[3], bv[2]);
        const __m128d v2 = _mm_set_pd (bv[5], bv[4]), v3 = _mm_set_pd (bv[7], bv[6]);
        const __m128d p04 = _mm_mul_pd (v0, v2), p26 = _mm_mul_pd (v1, v3);
        const __m128d p = _mm_mul_pd (p04, p26);
        const __m128d r = _mm_div_pd (_mm_set1_pd (1.0), p);

        alignas (16) double pv[2], rv[2], pa[2], pb[2];
        _mm_store_pd (pv, p);
        _mm_store_pd (rv, r);
        _mm_store_pd (pa, p04);
        _mm_store_pd (pb, p26);
        // Partial products and reciprocals in range too, so no reciprocal overflows or vanishes.
        bool productMethod = true;
        for (int lane = 0; lane < 2; ++lane)
            productMethod = productMethod && isNormal (pv[lane]) && isNormal (rv[lane]) && isNormal (pa[lane]) && isNormal (pb[lane]);

        if (! productMethod)
        {
            int flag = 0;
            for (int k = 0; k < 8; ++k)
                store (dst + k, divideExactInBlock (av[k], bv[k], flag, k & 1));
            return flag;
        }
        const __m128d s = _mm_mul_pd (p26, r), t = _mm_mul_pd (p04, r);
        const __m128d inv0 = _mm_mul_pd (v2, s), inv2 = _mm_mul_pd (v0, s);
        const __m128d inv1 = _mm_mul_pd (v3, t), inv3 = _mm_mul_pd (v1, t);
        _mm_storeu_pd (q + 0, _mm_mul_pd (inv0, _mm_set_pd (av[1], av[0])));
        _mm_storeu_pd (q + 2, _mm_mul_pd (inv1, _mm_set_pd (av[3], av[2])));
        _mm_storeu_pd (q + 4, _mm_mul_pd (inv2, _mm_set_pd (av[5], av[4])));
        _mm_storeu_pd (q + 6, _mm_mul_pd (inv3, _mm_set_pd (av[7], av[6])));
        for (int k = 0; k < 8; ++k)
            store (dst + k, snapFourUnits (q[k]));
        return 0;
    }

    // ---- complex ----------------------------------------------------------------------------------

    // Four complex float quotients (the block step): the reciprocal estimate of the squared
    // magnitude and one Newton step; a zero squared magnitude gives NaN (the numerator's own, or
    // the quiet NaN). Returns the lanes whose divisor was zero.
    inline int divideComplexBlock4 (const float* b, const float* a, float* dst)
    {
        const __m128 b01 = _mm_loadu_ps (b), b23 = _mm_loadu_ps (b + 4);
        const __m128 a01 = _mm_loadu_ps (a), a23 = _mm_loadu_ps (a + 4);
        const __m128 br = _mm_shuffle_ps (b01, b23, _MM_SHUFFLE (2, 0, 2, 0)), bi = _mm_shuffle_ps (b01, b23, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 ar = _mm_shuffle_ps (a01, a23, _MM_SHUFFLE (2, 0, 2, 0)), ai = _mm_shuffle_ps (a01, a23, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 nr = _mm_add_ps (_mm_mul_ps (br, ar), _mm_mul_ps (ai, bi));
        const __m128 ni = _mm_sub_ps (_mm_mul_ps (br, ai), _mm_mul_ps (bi, ar));
        __m128 d = _mm_add_ps (_mm_mul_ps (br, br), _mm_mul_ps (bi, bi));
        const __m128 zero = _mm_cmpeq_ps (d, _mm_setzero_ps());
        const __m128 two = _mm_set1_ps (2.0f);
        d = _mm_or_ps (_mm_andnot_ps (zero, d), _mm_and_ps (zero, two));
        const __m128 r = _mm_rcp_ps (d);
        __m128 s = _mm_mul_ps (_mm_sub_ps (two, _mm_mul_ps (d, r)), r);
        s = _mm_or_ps (_mm_andnot_ps (zero, s), _mm_and_ps (zero, _mm_castsi128_ps (_mm_set1_epi32 (0x7FC00000))));
        const __m128 re = _mm_mul_ps (nr, s), im = _mm_mul_ps (ni, s);
        _mm_storeu_ps (dst, _mm_unpacklo_ps (re, im));
        _mm_storeu_ps (dst + 4, _mm_unpackhi_ps (re, im));
        return _mm_movemask_ps (zero);
    }

    // A short block: the free places hold 2 + 2i over 2 + 2i; only the block's own results are stored.
    inline int divideComplexShort (const float* b, const float* a, float* dst, int count)
    {
        float bs[8], as[8], q[8];
        for (int k = 0; k < 8; ++k)
            bs[k] = as[k] = 2.0f;
        std::memcpy (bs, b, size_t (count) * 8);
        std::memcpy (as, a, size_t (count) * 8);
        const int mask = divideComplexBlock4 (bs, as, q);
        std::memcpy (dst, q, size_t (count) * 8);
        return mask;
    }

    inline void complexNumerator (const double* b, const double* a, double& nr, double& ni, double& d)
    {
        const double br = load (b), bi = load (b + 1), ar = load (a), ai = load (a + 1);
        d = br * br + bi * bi;
        nr = br * ar + ai * bi;
        ni = br * ai - bi * ar;
    }

    // ---- scaled integers ---------------------------------------------------------------------------

    inline int32_t int32ZeroDivisorValue (int32_t a) { return a > 0 ? 2147483647 : (a < 0 ? -2147483647 - 1 : 0); }
    inline int16_t int16ZeroDivisorValue (int32_t a) { return int16_t (a > 0 ? 32767 : (a < 0 ? -32768 : 0)); }

    // Scale -6 and below: the exact double quotient.
    inline int16_t divideInt16Double (int16_t a, int16_t b, int scale)
    {
#if SSE_BUILD_SSE4
        const double q = double (a) / (double (b) * powTwoDouble (-scale));
#else
        const double q = (double (a) * powTwoDouble (scale)) / double (b);
#endif
        return saturate16 (toInt (clampTo (q, -32768.0, 32767.0)));
    }

#if ! SSE_BUILD_SSE4
    // Scale -5 and up, head and tail: IEEE single division of the shifted operands.
    inline void int16Operands (int16_t a, int16_t b, int scale, float& A, float& D)
    {
        if (scale >= 0)
        {
            D = float (int32_t (uint32_t (int32_t (b)) << scale));
            A = float (a);
        }
        else
        {
            D = float (b);
            A = float (int32_t (uint32_t (int32_t (a)) << -scale));
        }
    }

    inline int16_t divideInt16Exact (int16_t a, int16_t b, int scale)
    {
        float A, D;
        int16Operands (a, b, scale, A, D);
        return saturate16 (toInt (A / D));
    }

#endif

    inline __m128i widenLow (__m128i x) { return _mm_srai_epi32 (_mm_unpacklo_epi16 (x, x), 16); }
    inline __m128i widenHigh (__m128i x) { return _mm_srai_epi32 (_mm_unpackhi_epi16 (x, x), 16); }

    inline __m128 select (__m128 mask, __m128 yes, __m128 no) { return _mm_or_ps (_mm_and_ps (mask, yes), _mm_andnot_ps (mask, no)); }
    inline __m128i select (__m128i mask, __m128i yes, __m128i no) { return _mm_or_si128 (_mm_and_si128 (mask, yes), _mm_andnot_si128 (mask, no)); }

    // Eight 16-bit quotients, four lanes at a time by quotient4 (widened divisors, dividends);
    // zero divisors take 32767, -32768 or 0 by the dividend's sign. True when one was zero.
    template <typename Quotient4>
    inline bool int16Block8 (const int16_t* b, const int16_t* a, int16_t* dst, Quotient4 quotient4)
    {
        const __m128i bv = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b));
        const __m128i av = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (a));
        const __m128i lo = _mm_cvtps_epi32 (quotient4 (widenLow (bv), widenLow (av)));
        const __m128i hi = _mm_cvtps_epi32 (quotient4 (widenHigh (bv), widenHigh (av)));
        const __m128i zero = _mm_cmpeq_epi16 (bv, _mm_setzero_si128());
        const __m128i table = _mm_or_si128 (_mm_and_si128 (_mm_cmpgt_epi16 (av, _mm_setzero_si128()), _mm_set1_epi16 (32767)),
                                            _mm_and_si128 (_mm_cmplt_epi16 (av, _mm_setzero_si128()), _mm_set1_epi16 (-32768)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst), select (zero, table, _mm_packs_epi32 (lo, hi)));
        return _mm_movemask_epi8 (zero) != 0;
    }

    // Fewer than 8: the free lanes hold 0 over 1, and only the block's own results are stored.
    template <typename Quotient4>
    inline bool int16Short (const int16_t* b, const int16_t* a, int16_t* dst, int count, Quotient4 quotient4)
    {
        int16_t bs[8] = { 1, 1, 1, 1, 1, 1, 1, 1 }, as[8] = {}, q[8];
        std::memcpy (bs, b, size_t (count) * 2);
        std::memcpy (as, a, size_t (count) * 2);
        const bool zero = int16Block8 (bs, as, q, quotient4);
        std::memcpy (dst, q, size_t (count) * 2);
        return zero;
    }

#if SSE_BUILD_SSE4
    // A = a 2^16, D = b 2^16 (a zero divisor: 2^-scale), r1 = (2 - D r) r, q = A r1; scaled by
    // -scale in the exponent field and snapped, up only from patterns ending in binary 11.
    inline auto int16EstimateLanes (int scale)
    {
        return [scale] (__m128i b32, __m128i a32)
        {
            const __m128 A = _mm_cvtepi32_ps (_mm_slli_epi32 (a32, 16));
            const __m128 zero = _mm_castsi128_ps (_mm_cmpeq_epi32 (b32, _mm_setzero_si128()));
            const __m128 D = select (zero, _mm_set1_ps (powTwoFloat (scale)), _mm_cvtepi32_ps (_mm_slli_epi32 (b32, 16)));
            const __m128 r = _mm_rcp_ps (D);
            const __m128 q = _mm_mul_ps (A, _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (2.0f), _mm_mul_ps (D, r)), r));
            const __m128i qi = _mm_castps_si128 (q);
            const __m128i snapped = _mm_and_si128 (_mm_add_epi32 (qi, _mm_set1_epi32 (int32_t (uint32_t (-scale) * 0x800000u + 1u))), _mm_set1_epi32 (~3));
            const __m128i nonzero = _mm_castps_si128 (_mm_cmpneq_ps (q, _mm_setzero_ps()));
            return _mm_castsi128_ps (select (nonzero, snapped, qi));
        };
    }
#else
    // Operands by integer shifts; a zero divisor's D is 2^-15 (2^(-15 - scale) below 0); the
    // second-order quotient with its last two bits snapped.
    inline auto int16BlockLanes (int scale)
    {
        return [scale] (__m128i b32, __m128i a32)
        {
            __m128 A, D;
            if (scale >= 0)
            {
                D = _mm_cvtepi32_ps (_mm_sll_epi32 (b32, _mm_cvtsi32_si128 (scale)));
                A = _mm_cvtepi32_ps (a32);
            }
            else
            {
                D = _mm_cvtepi32_ps (b32);
                A = _mm_cvtepi32_ps (_mm_sll_epi32 (a32, _mm_cvtsi32_si128 (-scale)));
            }
            const __m128 zero = _mm_castsi128_ps (_mm_cmpeq_epi32 (b32, _mm_setzero_si128()));
            D = select (zero, _mm_set1_ps (powTwoFloat (scale >= 0 ? 15 : 15 + scale)), D);
            const __m128 r = _mm_rcp_ps (D);
            const __m128 e = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (D, r));
            const __m128 q0 = _mm_mul_ps (A, r);
            const __m128 q1 = _mm_add_ps (q0, _mm_mul_ps (e, q0));
            const __m128 q = _mm_add_ps (q1, _mm_mul_ps (_mm_mul_ps (e, e), q1));
            return _mm_castsi128_ps (_mm_and_si128 (_mm_add_epi32 (_mm_castps_si128 (q), _mm_set1_epi32 (1)), _mm_set1_epi32 (~3)));
        };
    }
#endif

    // Exact products and sums of a complex 16-bit quotient, in 64 bits: the 32-bit multiply-add's
    // one wrapped value, -2^31 from four -32768 operands, stands for +2^31.
    struct ComplexSums
    {
        int64_t d, nr, ni;
    };

    inline ComplexSums complexSums (int32_t ar, int32_t ai, int32_t br, int32_t bi)
    {
        return { int64_t (br) * br + int64_t (bi) * bi, int64_t (ar) * br + int64_t (ai) * bi,
                 int64_t (ai) * br - int64_t (ar) * bi };
    }

    inline int16_t convertClamped (double x, bool clamp)
    {
        return saturate16 (toInt (clamp ? clampTo (x, -32768.0, 32767.0) : x));
    }
    inline __m128 secondOrderQuotient4 (__m128 A, __m128 D)
    {
        const __m128 r = _mm_rcp_ps (D);
        const __m128 e = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (D, r));
        const __m128 q0 = _mm_mul_ps (A, r);
        const __m128 q1 = _mm_add_ps (q0, _mm_mul_ps (e, q0));
        return _mm_add_ps (q1, _mm_mul_ps (_mm_mul_ps (e, e), q1));
    }

    // Eight unsigned bytes' quotients by the estimate; a zero divisor's D is 2^-15 (2^(-15 - s)
    // below 0), which drives its quotient to 255, or 0 for a zero dividend. True when one was zero.
    inline bool uint8Block8 (const uint8_t* b, const uint8_t* a, uint8_t* dst, int s)
    {
        const __m128i zeroBytes = _mm_setzero_si128();
        const __m128i bv = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (b)), zeroBytes);
        const __m128i av = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (a)), zeroBytes);
        const __m128 zeroD = _mm_set1_ps (powTwoFloat (s >= 0 ? 15 : 15 + s));
        const __m128i shift = _mm_cvtsi32_si128 (s >= 0 ? s : -s);
        __m128i q[2];
        for (int half = 0; half < 2; ++half)
        {
            const __m128i b32 = half == 0 ? _mm_unpacklo_epi16 (bv, zeroBytes) : _mm_unpackhi_epi16 (bv, zeroBytes);
            const __m128i a32 = half == 0 ? _mm_unpacklo_epi16 (av, zeroBytes) : _mm_unpackhi_epi16 (av, zeroBytes);
            const __m128 D = _mm_cvtepi32_ps (s >= 0 ? _mm_sll_epi32 (b32, shift) : b32);
            const __m128 A = _mm_cvtepi32_ps (s >= 0 ? a32 : _mm_sll_epi32 (a32, shift));
            const __m128 zero = _mm_castsi128_ps (_mm_cmpeq_epi32 (b32, zeroBytes));
            q[half] = _mm_cvtps_epi32 (secondOrderQuotient4 (A, select (zero, zeroD, D)));
        }
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (dst), _mm_packus_epi16 (_mm_packs_epi32 (q[0], q[1]), zeroBytes));
        return _mm_movemask_epi8 (_mm_cmpeq_epi16 (bv, zeroBytes)) != 0;
    }

    // Eight quotients c / b by the estimate, zero divisors computed as 1 and given 65535.
    inline bool uint16Block8 (const uint16_t* b, __m128 c, uint16_t* dst)
    {
        const __m128i zeroWords = _mm_setzero_si128();
        const __m128i bv = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b));
        const __m128i zero = _mm_cmpeq_epi16 (bv, zeroWords);
        const __m128i bOrOne = _mm_or_si128 (bv, _mm_and_si128 (zero, _mm_set1_epi16 (1)));
        __m128i q[2];
        for (int half = 0; half < 2; ++half)
        {
            const __m128i b32 = half == 0 ? _mm_unpacklo_epi16 (bOrOne, zeroWords) : _mm_unpackhi_epi16 (bOrOne, zeroWords);
            // Saturation to [0, 65535] through the signed pack: offset by 32768 and back.
            q[half] = _mm_sub_epi32 (_mm_cvtps_epi32 (secondOrderQuotient4 (c, _mm_cvtepi32_ps (b32))), _mm_set1_epi32 (32768));
        }
        const __m128i packed = _mm_add_epi16 (_mm_packs_epi32 (q[0], q[1]), _mm_set1_epi16 (-32768));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst), _mm_or_si128 (packed, zero));
        return _mm_movemask_epi8 (zero) != 0;
    }

    inline __m128i loadPairInt32 (const int32_t* p) { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)); }

    // 32767, -32768 or 0 (32-bit lanes: INT32_MAX, INT32_MIN, 0) by the sign of a.
    inline __m128i zeroDivisorTable32 (__m128i a)
    {
        const __m128i zero = _mm_setzero_si128();
        return _mm_or_si128 (_mm_and_si128 (_mm_cmpgt_epi32 (a, zero), _mm_set1_epi32 (INT32_MAX)),
                             _mm_and_si128 (_mm_cmplt_epi32 (a, zero), _mm_set1_epi32 (INT32_MIN)));
    }

    // Two 32-bit quotients (a f) / b, clamped and converted; zero divisors divide by 1 and take
    // the table value.
    inline bool int32Pair (const int32_t* b, const int32_t* a, int32_t* dst, __m128d f)
    {
        const __m128i bi = loadPairInt32 (b), ai = loadPairInt32 (a);
        const __m128i zero = _mm_cmpeq_epi32 (bi, _mm_setzero_si128());
        const __m128d bd = _mm_cvtepi32_pd (_mm_or_si128 (bi, _mm_and_si128 (zero, _mm_set1_epi32 (1))));
        __m128d q = _mm_div_pd (_mm_mul_pd (_mm_cvtepi32_pd (ai), f), bd);
        q = _mm_min_pd (_mm_max_pd (q, _mm_set1_pd (-2147483648.0)), _mm_set1_pd (2147483647.0));
        const __m128i r = select (zero, zeroDivisorTable32 (ai), _mm_cvtpd_epi32 (q));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (dst), r);
        return (_mm_movemask_epi8 (zero) & 0xFF) != 0;
    }

    // Four 16-bit quotients of 32-bit dividends: one division for two pairs of divisors,
    // g = f / (b0 b2, b1 b3); q = (b2 g0, b3 g1, b0 g0, b1 g1) a.
    inline bool mixedBlock4 (const int16_t* b, const int32_t* a, int16_t* dst, __m128d f, bool clamp)
    {
        const __m128i b16 = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (b));
        const __m128i b32 = _mm_srai_epi32 (_mm_unpacklo_epi16 (b16, b16), 16);
        const __m128i zero = _mm_cmpeq_epi32 (b32, _mm_setzero_si128());
        const __m128i bOrOne = _mm_or_si128 (b32, _mm_and_si128 (zero, _mm_set1_epi32 (1)));
        const __m128d b01 = _mm_cvtepi32_pd (bOrOne), b23 = _mm_cvtepi32_pd (_mm_srli_si128 (bOrOne, 8));
        const __m128i av = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (a));
        const __m128d a01 = _mm_cvtepi32_pd (av), a23 = _mm_cvtepi32_pd (_mm_srli_si128 (av, 8));
        const __m128d g = _mm_div_pd (f, _mm_mul_pd (b01, b23));
        __m128d q01 = _mm_mul_pd (_mm_mul_pd (b23, g), a01), q23 = _mm_mul_pd (_mm_mul_pd (b01, g), a23);
        if (clamp)
        {
            const __m128d lo = _mm_set1_pd (-32768.0), hi = _mm_set1_pd (32767.0);
            q01 = _mm_min_pd (_mm_max_pd (q01, lo), hi);
            q23 = _mm_min_pd (_mm_max_pd (q23, lo), hi);
        }
        const __m128i q = _mm_unpacklo_epi64 (_mm_cvtpd_epi32 (q01), _mm_cvtpd_epi32 (q23));
        const __m128i r = select (zero, zeroDivisorTable32 (av), q);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (dst), _mm_packs_epi32 (r, r));
        return _mm_movemask_epi8 (zero) != 0;
    }

    // Two complex double quotients, elements 2j and 2j + 1: one division when d0 d1 is a normal
    // double, else one per element with NaN for a zero squared magnitude. Returns the zero lanes.
    inline int complexDoublePair (const double* b, const double* a, double* dst)
    {
        const __m128d b0 = _mm_loadu_pd (b), b1 = _mm_loadu_pd (b + 2), a0 = _mm_loadu_pd (a), a1 = _mm_loadu_pd (a + 2);
        const __m128d br = _mm_unpacklo_pd (b0, b1), bi = _mm_unpackhi_pd (b0, b1);
        const __m128d ar = _mm_unpacklo_pd (a0, a1), ai = _mm_unpackhi_pd (a0, a1);
        const __m128d d = _mm_add_pd (_mm_mul_pd (br, br), _mm_mul_pd (bi, bi));
        const __m128d swapped = _mm_shuffle_pd (d, d, 1);
        const __m128d D = _mm_mul_pd (d, swapped);
        const __m128d one = _mm_set1_pd (1.0);
        __m128d s;
        int zeroLanes = 0;
        if (isNormal (_mm_cvtsd_f64 (D)))
            s = _mm_mul_pd (swapped, _mm_div_pd (one, D));
        else
        {
            const __m128d zero = _mm_cmpeq_pd (d, _mm_setzero_pd());
            const __m128d reciprocal = _mm_div_pd (one, _mm_or_pd (_mm_andnot_pd (zero, d), _mm_and_pd (zero, one)));
            s = _mm_or_pd (_mm_andnot_pd (zero, reciprocal), _mm_and_pd (zero, _mm_castsi128_pd (_mm_set1_epi64x (int64_t (doubleQuietNaN)))));
            zeroLanes = _mm_movemask_pd (zero);
        }
        const __m128d nr = _mm_add_pd (_mm_mul_pd (br, ar), _mm_mul_pd (ai, bi));
        const __m128d ni = _mm_sub_pd (_mm_mul_pd (br, ai), _mm_mul_pd (bi, ar));
        const __m128d re = _mm_mul_pd (nr, s), im = _mm_mul_pd (ni, s);
        _mm_storeu_pd (dst, _mm_unpacklo_pd (re, im));
        _mm_storeu_pd (dst + 2, _mm_unpackhi_pd (re, im));
        return zeroLanes;
    }

} // namespace

// ---- doubles and complex -------------------------------------------------------------------------

int SSE_NAME (vecDivDouble) (const double* divisors, const double* dividends, double* dst, int len)
{
    int flag = 0, i = 0;
    if (! misaligned (dst, 16, 8))
    {
        store (dst, divideOne (load (dividends), load (divisors), flag));
        i = 1;
    }
    for (; len - i >= 8; i += 8)
        flag |= divideBlock8 (divisors + i, dividends + i, dst + i);
    for (; i < len; ++i)
        store (dst + i, divideOne (load (dividends + i), load (divisors + i), flag));
    return flag;
}

int SSE_NAME (cplxDiv) (const float* divisors, const float* dividends, float* dst, int len)
{
    int flag = 0, i = 0;
    if (! misaligned (dst, 16, 8))
    {
        flag |= divideComplexShort (divisors, dividends, dst, 1);
        i = 1;
    }
    for (; len - i >= 4; i += 4)
        flag |= divideComplexBlock4 (divisors + 2 * i, dividends + 2 * i, dst + 2 * i);
    for (int step = 2; step >= 1; step /= 2)
        if (len - i >= step)
        {
            flag |= divideComplexShort (divisors + 2 * i, dividends + 2 * i, dst + 2 * i, step);
            i += step;
        }
    return flag;
}

int SSE_NAME (cplxDivDouble) (const double* divisors, const double* dividends, double* dst, int len)
{
    int flag = 0, i = 0;
    for (; len - i >= 2; i += 2)
        flag |= complexDoublePair (divisors + 2 * i, dividends + 2 * i, dst + 2 * i);
    if (i < len)
    {
        double nr, ni, d;
        complexNumerator (divisors + 2 * i, dividends + 2 * i, nr, ni, d);
        double s = 1.0 / d;
        if (d == 0.0)
        {
            flag |= 1;
            s = doubleFrom (doubleQuietNaN);
        }
        store (dst + 2 * i, nr * s);
        store (dst + 2 * i + 1, ni * s);
    }
    return flag;
}

// ---- scaled integers -----------------------------------------------------------------------------

int SSE_NAME (vecDivInt32Scaled) (const int32_t* divisors, const int32_t* dividends, int32_t* dst, int len, int scale)
{
    const double f = powTwoDouble (scale);
    int flag = 0, i = 0;
    auto single = [&] (int k)
    {
        const int32_t a = load (dividends + k), b = load (divisors + k);
        if (b == 0)
        {
            flag = 1;
            store (dst + k, int32ZeroDivisorValue (a));
            return;
        }
        const double q = (double (a) * f) / double (b);
        store (dst + k, toInt (clampTo (q, -2147483648.0, 2147483647.0)));
    };
    // Single elements to the 8-byte boundary, pairs, a last single one: every lane alike.
    for (; i < len && misaligned (dst + i, 8); ++i)
        single (i);
    const __m128d fv = _mm_set1_pd (f);
    for (; len - i >= 2; i += 2)
        flag |= int32Pair (divisors + i, dividends + i, dst + i, fv) ? 1 : 0;
    for (; i < len; ++i)
        single (i);
    return flag;
}

int SSE_NAME (vecDivInt16Scaled) (const int16_t* divisors, const int16_t* dividends, int16_t* dst, int len, int scale)
{
    int flag = 0;
    auto zeroDivisor = [&] (int i, int16_t a)
    {
        flag = 1;
        store (dst + i, int16ZeroDivisorValue (a));
    };
    if (scale <= -6)
    {
        for (int i = 0; i < len; ++i)
        {
            const int16_t a = load (dividends + i), b = load (divisors + i);
            if (b == 0)
                zeroDivisor (i, a);
            else
                store (dst + i, divideInt16Double (a, b, scale));
        }
        return flag;
    }
#if SSE_BUILD_SSE4
    // The head to the 16-byte boundary, blocks of 16 and the partial blocks share the arithmetic.
    const auto lanes = int16EstimateLanes (scale);
    int i = 0;
    for (; len - i >= 8; i += 8)
        flag |= int16Block8 (divisors + i, dividends + i, dst + i, lanes) ? 1 : 0;
    if (i < len)
        flag |= int16Short (divisors + i, dividends + i, dst + i, len - i, lanes) ? 1 : 0;
#else
    // Exact division up to the destination's 16-byte boundary and after the last block of 8.
    const auto lanes = int16BlockLanes (scale);
    int i = 0;
    auto exact = [&] (int k)
    {
        const int16_t a = load (dividends + k), b = load (divisors + k);
        if (b == 0)
            zeroDivisor (k, a);
        else
            store (dst + k, divideInt16Exact (a, b, scale));
    };
    for (; i < len && misaligned (dst + i, 16); ++i)
        exact (i);
    for (; len - i >= 8; i += 8)
        flag |= int16Block8 (divisors + i, dividends + i, dst + i, lanes) ? 1 : 0;
    for (; i < len; ++i)
        exact (i);
#endif
    return flag;
}

int SSE_NAME (cplxDivInt16Scaled) (const int16_t* divisors, const int16_t* dividends, int16_t* dst, int len, int scale)
{
    const double f = powTwoDouble (scale);
    const bool clamp = scale <= -16;
    int flag = 0;
    for (int i = 0; i < len; ++i)
    {
        const int32_t br = load (divisors + 2 * i), bi = load (divisors + 2 * i + 1);
        const int32_t ar = load (dividends + 2 * i), ai = load (dividends + 2 * i + 1);
        if (br == 0 && bi == 0)
        {
            flag = 1;
            store (dst + 2 * i, int16_t (0));
            store (dst + 2 * i + 1, int16_t (0));
            continue;
        }
        const auto sums = complexSums (ar, ai, br, bi);
        const double s = f / double (sums.d);
        store (dst + 2 * i, convertClamped (double (sums.nr) * s, clamp));
        store (dst + 2 * i + 1, convertClamped (double (sums.ni) * s, clamp));
    }
    return flag;
}

void SSE_NAME (vecDivByConstInt16Scaled) (const int16_t* src, int16_t value, int16_t* dst, int len, int scale)
{
    const float f = powTwoFloat (scale) / float (value);
    // Clamped to the floats that convert (2147483520 is the largest below 2^31), so the product
    // 2^31 of -32768 and f = -65536 saturates to 32767 too.
    auto one = [f] (int16_t x) { return saturate16 (toInt (clampTo (float (x) * f, -2147483648.0f, 2147483520.0f))); };
    const __m128 fv = _mm_set1_ps (f), lo = _mm_set1_ps (-2147483648.0f), hi = _mm_set1_ps (2147483520.0f);
    auto four = [&] (__m128i x32) { return _mm_cvtps_epi32 (_mm_min_ps (_mm_max_ps (_mm_mul_ps (_mm_cvtepi32_ps (x32), fv), lo), hi)); };
    int i = 0;
    for (; len - i >= 8; i += 8)
    {
        const __m128i x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst + i), _mm_packs_epi32 (four (widenLow (x)), four (widenHigh (x))));
    }
    for (; i < len; ++i)
        store (dst + i, one (load (src + i)));
}

void SSE_NAME (cplxDivByConstInt16Scaled) (const int16_t* src, uint32_t value, int16_t* dst, int len, int scale)
{
    const int32_t vr = int16_t (value & 0xFFFF), vi = int16_t (value >> 16);
    const auto d = complexSums (0, 0, vr, vi).d;
    const double f = powTwoDouble (scale) / double (d);
    for (int i = 0; i < len; ++i)
    {
        const auto sums = complexSums (load (src + 2 * i), load (src + 2 * i + 1), vr, vi);
        store (dst + 2 * i, saturate16 (toInt (double (sums.nr) * f)));
        store (dst + 2 * i + 1, saturate16 (toInt (double (sums.ni) * f)));
    }
}

void SSE_NAME (vecDivByConstUInt8Scaled) (const uint8_t* src, uint8_t value, uint8_t* dst, int len, int scale)
{
    const float f = powTwoFloat (scale) / float (value);
    const __m128 fv = _mm_set1_ps (f);
    const __m128i zero = _mm_setzero_si128();
    auto four = [&] (__m128i x32) { return _mm_cvtps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (x32), fv)); };
    int i = 0;
    for (; len - i >= 16; i += 16)
    {
        const __m128i x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));
        const __m128i lo = _mm_unpacklo_epi8 (x, zero), hi = _mm_unpackhi_epi8 (x, zero);
        const __m128i q0 = _mm_packs_epi32 (four (_mm_unpacklo_epi16 (lo, zero)), four (_mm_unpackhi_epi16 (lo, zero)));
        const __m128i q1 = _mm_packs_epi32 (four (_mm_unpacklo_epi16 (hi, zero)), four (_mm_unpackhi_epi16 (hi, zero)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst + i), _mm_packus_epi16 (q0, q1));
    }
    for (; i < len; ++i)
        store (dst + i, saturate8u (toInt (float (load (src + i)) * f)));
}

int SSE_NAME (vecDivUInt8Scaled) (const uint8_t* divisors, const uint8_t* dividends, uint8_t* dst, int len, int scale)
{
    // Every quotient rounds to 0 from scale 9 on; 16 keeps b << scale inside 32 bits.
    const int s = scale > 16 ? 16 : scale;
    auto operands = [s] (uint8_t a, uint8_t b, float& A, float& D)
    {
        D = s >= 0 ? float (int32_t (b) << s) : float (b);
        A = s >= 0 ? float (a) : float (int32_t (a) << -s);
    };
    int flag = 0, i = 0;
    auto exact = [&] (int k)
    {
        const uint8_t a = load (dividends + k), b = load (divisors + k);
        if (b == 0)
        {
            flag = 1;
            store (dst + k, uint8_t (a != 0 ? 255 : 0));
            return;
        }
        float A, D;
        operands (a, b, A, D);
        store (dst + k, saturate8u (toInt (A / D)));
    };
    for (; i < len && misaligned (dst + i, 8); ++i)
        exact (i);
    for (; len - i >= 8; i += 8)
        flag |= uint8Block8 (divisors + i, dividends + i, dst + i, s) ? 1 : 0;
    for (; i < len; ++i)
        exact (i);
    return flag;
}

int SSE_NAME (vecDivInt32ByInt16Scaled) (const int16_t* divisors, const int32_t* dividends, int16_t* dst, int len, int scale)
{
    const double f = powTwoDouble (scale);
    const bool clamp = scale <= 0;
    int flag = 0, i = 0;
    auto finish = [&] (int k, int32_t a, int16_t b, double q)
    {
        if (b == 0)
        {
            flag = 1;
            store (dst + k, int16ZeroDivisorValue (a));
        }
        else
            store (dst + k, convertClamped (q, clamp));
    };
    auto single = [&] (int k)
    {
        const int32_t a = load (dividends + k);
        const int16_t b = load (divisors + k);
        finish (k, a, b, b == 0 ? 0.0 : (double (a) / double (b)) * f);
    };
    for (; i < len && misaligned (dst + i, 8); ++i)
        single (i);
    const __m128d fv = _mm_set1_pd (f);
    for (; len - i >= 4; i += 4)
        flag |= mixedBlock4 (divisors + i, dividends + i, dst + i, fv, clamp) ? 1 : 0;
    for (; i < len; ++i)
        single (i);
    return flag;
}

int SSE_NAME (vecDivConstByVecUInt16) (const uint16_t* divisors, uint16_t value, uint16_t* dst, int len)
{
    const float c = float (value);
    int flag = 0, i = 0;
    auto exact = [&] (int k)
    {
        const uint16_t b = load (divisors + k);
        if (b == 0)
            flag = 1;
        store (dst + k, b == 0 ? uint16_t (65535) : saturate16u (toInt (c / float (b))));
    };
    for (; i < len && misaligned (dst + i, 16); ++i)
        exact (i);
    const __m128 cv = _mm_set1_ps (c);
    for (; len - i >= 8; i += 8)
        flag |= uint16Block8 (divisors + i, cv, dst + i) ? 1 : 0;
    for (; i < len; ++i)
        exact (i);
    return flag;
}
} // namespace tavrin::kernels
