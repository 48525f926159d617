// Square roots of doubles, complex values and scaled integers, SSE4 and SSE3 builds: one code
// compiled per build, SSE and SSE2 instructions only. Needs: SSE_NAME (name), SSE_BUILD_SSE4 (1 in
// the SSE4 build: its own complex float method) and the build's declarations included.
//
// Elements are read and written through memcpy, so arrays at any address are fine.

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

    inline bool signBit (float x) { return (bitsOf (x) & 0x80000000u) != 0; }
    inline float absOf (float x) { return x < 0.0f ? -x : (x == 0.0f ? 0.0f : x); }
    inline double absOf (double x) { return x < 0.0 ? -x : (x == 0.0 ? 0.0 : x); }

    inline double exactRoot (double x) { return _mm_cvtsd_f64 (_mm_sqrt_sd (_mm_setzero_pd(), _mm_set_sd (x))); }
    inline float exactRoot (float x) { return _mm_cvtss_f32 (_mm_sqrt_ss (_mm_set_ss (x))); }
    inline float rootEstimate (float x) { return _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (x))); }
    inline int32_t toInt (double x) { return _mm_cvtsd_si32 (_mm_set_sd (x)); }
    inline int32_t toInt (float x) { return _mm_cvtss_si32 (_mm_set_ss (x)); }

    inline int16_t saturate16 (int64_t x) { return int16_t (x < -32768 ? -32768 : (x > 32767 ? 32767 : x)); }

    constexpr float smallestNormalFloat = 1.17549435e-38f;
    constexpr double smallestNormalDouble = 2.2250738585072014e-308;

    // MXCSR: exceptions masked for the call when the caller unmasked any; afterwards the caller's
    // controls and its invalid and divide-by-zero flags come back, the other flags raised remain.
    constexpr unsigned int exceptionMasks = 0x1F80, flagsToClear = 0x1F, precisionFlag = 0x20;
    constexpr unsigned int flagsKeptFromCall = 0x02 | 0x08 | 0x10 | 0x20;

    inline unsigned int maskExceptions()
    {
        const auto caller = _mm_getcsr();
        if ((caller & exceptionMasks) != exceptionMasks)
            _mm_setcsr ((caller | exceptionMasks) & ~flagsToClear);
        return caller;
    }

    inline void restoreEnvironment (unsigned int caller)
    {
        const auto now = _mm_getcsr();
        if (((now ^ caller) & ~precisionFlag) != 0)
            _mm_setcsr ((caller & ~flagsKeptFromCall) | (now & flagsKeptFromCall));
    }

    // ---- doubles -------------------------------------------------------------------------------

    inline bool rootOne (const double* src, double* dst)
    {
        const double x = load (src);
        store (dst, exactRoot (x));
        return x < 0.0;
    }

    // Two lanes of x normal, finite and above 2^-1022: m in [0.5, 2) keeps the exponent's lowest
    // bit, two Newton steps on the single-precision estimate, a last one on the root itself, then
    // k = (exponent of x - exponent of m) / 2 back into the exponent field.
    inline __m128d rootByNewton (__m128d x)
    {
        const __m128i u = _mm_castpd_si128 (x);
        const __m128d m = _mm_castsi128_pd (_mm_or_si128 (_mm_and_si128 (u, _mm_set1_epi64x (0x001FFFFFFFFFFFFFll)),
                                                          _mm_set1_epi64x (0x3FE0000000000000ll)));
        const __m128i kBits = _mm_sub_epi64 (_mm_and_si128 (_mm_srli_epi64 (u, 1), _mm_set1_epi64x (0x3FF0000000000000ll)),
                                             _mm_set1_epi64x (0x1FF0000000000000ll));
        const __m128 mf = _mm_cvtpd_ps (m);
        const __m128 r0 = _mm_rsqrt_ps (mf);
        const __m128 r1f = _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (_mm_mul_ps (r0, r0), mf), _mm_set1_ps (3.0f)), _mm_mul_ps (_mm_set1_ps (-0.5f), r0));
        const __m128d r1 = _mm_cvtps_pd (r1f);
        const __m128d three = _mm_set1_pd (3.0), minusHalf = _mm_set1_pd (-0.5);
        const __m128d r2 = _mm_mul_pd (_mm_sub_pd (_mm_mul_pd (_mm_mul_pd (r1, r1), m), three), _mm_mul_pd (minusHalf, r1));
        const __m128d s = _mm_mul_pd (m, r2);
        const __m128d root = _mm_mul_pd (_mm_sub_pd (_mm_mul_pd (r2, s), three), _mm_mul_pd (minusHalf, s));
        return _mm_castsi128_pd (_mm_add_epi64 (_mm_castpd_si128 (root), kBits));
    }

    // ---- complex floats ------------------------------------------------------------------------------

    // t = sqrt (|a'| + |z'|), u = |b'| / t, placed by the signs of a and b.
    inline void placeRoot (float t, float u, bool aNegative, bool bNegative, float* dst)
    {
        float re = aNegative ? u : t, im = aNegative ? t : u;
        if (bNegative)
            im = -im;
        store (dst, re);
        store (dst + 1, im);
    }

    inline void complexRootExact (float a, float b, float* dst, bool bySignBits)
    {
        const float ah = a * 0.5f, bh = b * 0.5f;
        const float q = ah * ah + bh * bh;
        const float w = absOf (ah) + exactRoot (q);
        const float t = exactRoot (w);
        const float u = absOf (bh) / (t == 0.0f ? 0.5f : t);
        placeRoot (t, u, bySignBits ? signBit (a) : a < 0.0f, bySignBits ? signBit (b) : b < 0.0f, dst);
    }

    inline __m128 selectPs (__m128 mask, __m128 yes, __m128 no) { return _mm_or_ps (_mm_and_ps (mask, yes), _mm_andnot_ps (mask, no)); }

    struct Parts4
    {
        __m128 a, b;
    };

    // Four interleaved values as their real and imaginary parts, and back.
    inline Parts4 loadParts (const float* z)
    {
        const __m128 z01 = _mm_loadu_ps (z), z23 = _mm_loadu_ps (z + 4);
        return { _mm_shuffle_ps (z01, z23, _MM_SHUFFLE (2, 0, 2, 0)), _mm_shuffle_ps (z01, z23, _MM_SHUFFLE (3, 1, 3, 1)) };
    }

    inline void storeParts (float* z, __m128 re, __m128 im)
    {
        _mm_storeu_ps (z, _mm_unpacklo_ps (re, im));
        _mm_storeu_ps (z + 4, _mm_unpackhi_ps (re, im));
    }

    inline __m128 halfSquaredMagnitude4 (const Parts4& z)
    {
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 ah = _mm_mul_ps (z.a, half), bh = _mm_mul_ps (z.b, half);
        return _mm_add_ps (_mm_mul_ps (ah, ah), _mm_mul_ps (bh, bh));
    }

    // A group of fewer than 4 values: the free places repeat the first value.
    template <typename Group>
    inline void shortGroup (const float* src, float* dst, int count, Group group)
    {
        float zs[8], rs[8];
        for (int k = 0; k < 4; ++k)
            std::memcpy (zs + 2 * k, src + 2 * (k < count ? k : 0), 8);
        group (zs, rs);
        std::memcpy (dst, rs, size_t (count) * 8);
    }

#if SSE_BUILD_SSE4
    // Four values by the estimate: |z'| = (0.5 n) (3 - r n) with n = q r, R = (0.5 rho) (3 - w rho^2),
    // t = w R, u = |b'| R; q below the smallest normal float gives 0 (the imaginary zero negated
    // for b below zero). Signs by comparison: -0 is not negative.
    inline void complexRootEstimate4 (const float* src, float* dst)
    {
        const Parts4 z = loadParts (src);
        const __m128 half = _mm_set1_ps (0.5f), three = _mm_set1_ps (3.0f);
        const __m128 sign = _mm_set1_ps (-0.0f), zero = _mm_setzero_ps();
        const __m128 q = halfSquaredMagnitude4 (z);
        const __m128 r = _mm_rsqrt_ps (q);
        const __m128 n = _mm_mul_ps (q, r);
        const __m128 magnitude = _mm_mul_ps (_mm_mul_ps (half, n), _mm_sub_ps (three, _mm_mul_ps (r, n)));
        const __m128 w = _mm_add_ps (_mm_andnot_ps (sign, _mm_mul_ps (z.a, half)), magnitude);
        const __m128 rho = _mm_rsqrt_ps (w);
        const __m128 R = _mm_mul_ps (_mm_mul_ps (half, rho), _mm_sub_ps (three, _mm_mul_ps (_mm_mul_ps (w, rho), rho)));
        const __m128 t = _mm_mul_ps (w, R), u = _mm_mul_ps (_mm_andnot_ps (sign, _mm_mul_ps (z.b, half)), R);
        const __m128 aNegative = _mm_cmplt_ps (z.a, zero), bNegative = _mm_and_ps (_mm_cmplt_ps (z.b, zero), sign);
        const __m128 tiny = _mm_cmplt_ps (q, _mm_set1_ps (smallestNormalFloat));
        const __m128 re = _mm_andnot_ps (tiny, selectPs (aNegative, u, t));
        const __m128 im = _mm_xor_ps (_mm_andnot_ps (tiny, selectPs (aNegative, t, u)), bNegative);
        storeParts (dst, re, im);
    }
#else
    // Four values by the estimate, Newton forms |z'| = (-0.5 q r) (q r^2 - 3) and
    // R = (rho^2 w - 3) (-0.5 rho); placed by the sign bits (-0 counts as negative).
    inline void complexRootBlockEstimate4 (const float* src, float* dst)
    {
        const Parts4 z = loadParts (src);
        const __m128 half = _mm_set1_ps (0.5f), minusHalf = _mm_set1_ps (-0.5f), three = _mm_set1_ps (3.0f);
        const __m128 sign = _mm_set1_ps (-0.0f);
        const __m128 q = halfSquaredMagnitude4 (z);
        const __m128 r = _mm_rsqrt_ps (q);
        const __m128 qr = _mm_mul_ps (q, r);
        const __m128 magnitude = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (minusHalf, q), r), _mm_sub_ps (_mm_mul_ps (qr, r), three));
        const __m128 w = _mm_add_ps (_mm_andnot_ps (sign, _mm_mul_ps (z.a, half)), magnitude);
        const __m128 rho = _mm_rsqrt_ps (w);
        const __m128 R = _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (_mm_mul_ps (rho, rho), w), three), _mm_mul_ps (minusHalf, rho));
        const __m128 t = _mm_mul_ps (w, R), u = _mm_mul_ps (_mm_andnot_ps (sign, _mm_mul_ps (z.b, half)), R);
        const __m128 aNegative = _mm_castsi128_ps (_mm_srai_epi32 (_mm_castps_si128 (z.a), 31));
        storeParts (dst, selectPs (aNegative, u, t), _mm_xor_ps (selectPs (aNegative, t, u), _mm_and_ps (z.b, sign)));
    }

    // A block of 8 (the last one filled up with copies of its own values, so only they decide):
    // exact for the whole block when a value's q is below the smallest normal float.
    inline void complexRootBlock8 (const float* src, float* dst)
    {
        const __m128 smallest = _mm_set1_ps (smallestNormalFloat);
        const __m128 tiny = _mm_or_ps (_mm_cmplt_ps (halfSquaredMagnitude4 (loadParts (src)), smallest),
                                       _mm_cmplt_ps (halfSquaredMagnitude4 (loadParts (src + 8)), smallest));
        if (_mm_movemask_ps (tiny) == 0)
        {
            complexRootBlockEstimate4 (src, dst);
            complexRootBlockEstimate4 (src + 8, dst + 8);
            return;
        }
        for (int k = 0; k < 8; ++k)
            complexRootExact (load (src + 2 * k), load (src + 2 * k + 1), dst + 2 * k, true);
    }
#endif

    // ---- complex doubles -----------------------------------------------------------------------

    struct HalfRoot
    {
        double t, bh;
        bool aNegative, bNegative;
    };

    inline HalfRoot halfRoot (const double* z)
    {
        const double a = load (z), b = load (z + 1);
        const double ah = a * 0.5, bh = b * 0.5;
        const double magnitude = exactRoot (ah * ah + bh * bh);
        return { exactRoot (absOf (ah) + magnitude), absOf (bh), a < 0.0, b < 0.0 };
    }

    inline void placeRoot (const HalfRoot& h, double u, double* dst)
    {
        double re = h.aNegative ? u : h.t, im = h.aNegative ? h.t : u;
        if (h.bNegative)
            im = -im;
        store (dst, re);
        store (dst + 1, im);
    }

    inline double divisorOf (const HalfRoot& h) { return h.t == 0.0 ? 1.0 : h.t; }

    inline bool isNormal (double x) { return x >= smallestNormalDouble && x <= 1.7976931348623157e308; }

    // ---- scaled integers -------------------------------------------------------------------------

    using u128 = unsigned __int128;

    // floor (sqrt (x)) for x below 2^96.
    inline uint64_t integerRoot (u128 x)
    {
        const double approx = double (uint64_t (x >> 64)) * 18446744073709551616.0 + double (uint64_t (x));
        auto y = uint64_t (exactRoot (approx));
        while (u128 (y) * y > x)
            --y;
        while (u128 (y + 1) * (y + 1) <= x)
            ++y;
        return y;
    }

    // sqrt (x) 2^-scaleFactor rounded to nearest (ties to even) and limited to [0, maximum], x >= 0.
    inline int64_t scaledRoot (uint64_t x, int scaleFactor, int64_t maximum)
    {
        if (x == 0)
            return 0;
        if (scaleFactor <= 0)
        {
            // sqrt (x 4^-scaleFactor) saturates from a factor of 2^17 on; below, X fits in 96 bits.
            if (scaleFactor <= -17)
                return maximum;
            const u128 X = u128 (x) << (2 * -scaleFactor);
            const uint64_t y = integerRoot (X);
            // No ties: (y + 0.5)^2 is not an integer.
            const int64_t r = int64_t (y) + (X - u128 (y) * y > y ? 1 : 0);
            return r > maximum ? maximum : r;
        }
        // Every root of a 63-bit value stays below one half from 2^-33 on.
        if (scaleFactor >= 34)
            return 0;
        const uint64_t y = integerRoot (x) >> scaleFactor;
        // Up when x + (y mod 2) > ((2y + 1) 2^(scaleFactor - 1))^2: nearest, ties to even.
        const u128 half = u128 (2 * y + 1) << (scaleFactor - 1);
        const int64_t r = int64_t (y) + (u128 (x) + (y & 1) > half * half ? 1 : 0);
        return r > maximum ? maximum : r;
    }

    template <typename Source>
    inline int signedRoots (const Source* src, int16_t* dst, int len, int scaleFactor)
    {
        int negative = 0;
        for (int i = 0; i < len; ++i)
        {
            const auto x = load (src + i);
            if (x < 0)
            {
                negative = 1;
                store (dst + i, int16_t (0));
            }
            else
                store (dst + i, int16_t (scaledRoot (uint64_t (x), scaleFactor, 32767)));
        }
        return negative;
    }

    // ---- complex 16-bit integers -------------------------------------------------------------------

    // Truncated root from the estimate and one Newton step; 0 gives 0.
    inline int32_t truncatedRoot (int64_t x)
    {
        const float v = x == 0 ? 0.5f : float (x);
        const float r = rootEstimate (v);
        return _mm_cvttss_si32 (_mm_set_ss ((0.5f * v * r) * (3.0f - v * r * r)));
    }

    inline int32_t roundedRoot (int32_t x)
    {
        const float v = x == 0 ? 0.5f : float (x);
        const float r = rootEstimate (v);
        const float y = (0.5f * v * r) * (3.0f - v * r * r);
        return x == 0 ? 0 : toInt (y);
    }

    // 2^(-2 scaleFactor - 1); beyond +-64 every result is already 0 or saturated.
    inline double halfQuarterPower (int scaleFactor)
    {
        const int s = scaleFactor < -64 ? -64 : (scaleFactor > 64 ? 64 : scaleFactor);
        return doubleFrom (uint64_t (1022 - 2 * s) << 52);
    }

    inline int16_t convertSaturated (double x)
    {
        return saturate16 (toInt (x < -2147483648.0 ? -2147483648.0 : (x > 2147483647.0 ? 2147483647.0 : x)));
    }

    // The squared magnitude: exact, so -32768 - 32768i gives 2^31.
    inline double squaredMagnitude (int32_t a, int32_t b) { return double (int64_t (a) * a + int64_t (b) * b); }
} // namespace

int SSE_NAME (vecSqrtF64Kernel) (const double* src, double* dst, int len)
{
    const auto caller = maskExceptions();
    bool negative = false;
    int i = 0;
    if ((reinterpret_cast<uintptr_t> (dst) & 15) == 8)
    {
        negative |= rootOne (src, dst);
        i = 1;
    }
    // Blocks of 4: exact roots for the whole block when an element is at most 2^-1022, +inf or NaN.
    const __m128d smallest = _mm_set1_pd (smallestNormalDouble), inf = _mm_set1_pd (doubleFrom (0x7FF0000000000000ull));
    for (; len - i >= 4; i += 4)
    {
        const __m128d x0 = _mm_loadu_pd (src + i), x1 = _mm_loadu_pd (src + i + 2);
        const __m128d ordinary = _mm_and_pd (_mm_and_pd (_mm_cmpgt_pd (x0, smallest), _mm_cmpgt_pd (x1, smallest)),
                                             _mm_and_pd (_mm_cmpneq_pd (x0, inf), _mm_cmpneq_pd (x1, inf)));
        if (_mm_movemask_pd (ordinary) == 3)
        {
            const __m128d y0 = rootByNewton (x0), y1 = rootByNewton (x1);
            _mm_storeu_pd (dst + i, y0);
            _mm_storeu_pd (dst + i + 2, y1);
        }
        else
            for (int k = 0; k < 4; ++k)
                negative |= rootOne (src + i + k, dst + i + k);
    }
    for (; i < len; ++i)
        negative |= rootOne (src + i, dst + i);
    restoreEnvironment (caller);
    return negative ? 1 : 0;
}

void SSE_NAME (cplxSqrtKernel) (const float* src, float* dst, int len)
{
#if SSE_BUILD_SSE4
    // The head value, groups of 4, a pair and a single value: one method everywhere.
    int i = 0;
    if ((reinterpret_cast<uintptr_t> (dst) & 15) == 8)
    {
        shortGroup (src, dst, 1, complexRootEstimate4);
        i = 1;
    }
    for (; len - i >= 4; i += 4)
        complexRootEstimate4 (src + 2 * i, dst + 2 * i);
    for (int step = 2; step >= 1; step /= 2)
        if (len - i >= step)
        {
            shortGroup (src + 2 * i, dst + 2 * i, step, complexRootEstimate4);
            i += step;
        }
#else
    int i = 0;
    if ((reinterpret_cast<uintptr_t> (dst) & 15) == 8)
    {
        const float a = load (src), b = load (src + 1);
        const float ah = a * 0.5f, bh = b * 0.5f;
        const float q = ah * ah + bh * bh;
        if (q == 0.0f || q != q)
        {
            store (dst, q);
            store (dst + 1, q);
        }
        else
            complexRootExact (a, b, dst, false);
        i = 1;
    }
    for (; len - i >= 8; i += 8)
        complexRootBlock8 (src + 2 * i, dst + 2 * i);
    if (i < len)
    {
        const int count = len - i;
        float zs[16], rs[16];
        for (int k = 0; k < 8; ++k)
            std::memcpy (zs + 2 * k, src + 2 * (i + k % count), 8);
        complexRootBlock8 (zs, rs);
        std::memcpy (dst + 2 * i, rs, size_t (count) * 8);
    }
#endif
}

void SSE_NAME (cplxSqrtF64Kernel) (const double* src, double* dst, int len)
{
    int i = 0;
    // Blocks of 4: one division for two groups of 2, unless the product of their divisors is out
    // of range (then each group divides).
    for (; len - i >= 4; i += 4)
    {
        HalfRoot h[4];
        for (int k = 0; k < 4; ++k)
            h[k] = halfRoot (src + 2 * (i + k));
        for (int lane = 0; lane < 2; ++lane)
        {
            const double t0 = divisorOf (h[lane]), t1 = divisorOf (h[lane + 2]);
            const double p = t0 * t1;
            double reciprocal0, reciprocal1;
            if (isNormal (p))
            {
                const double q = 1.0 / p;
                reciprocal0 = q * t1;
                reciprocal1 = q * t0;
            }
            else
            {
                reciprocal0 = 1.0 / t0;
                reciprocal1 = 1.0 / t1;
            }
            placeRoot (h[lane], h[lane].bh * reciprocal0, dst + 2 * (i + lane));
            placeRoot (h[lane + 2], h[lane + 2].bh * reciprocal1, dst + 2 * (i + lane + 2));
        }
    }
    for (; i < len; ++i)
    {
        const auto h = halfRoot (src + 2 * i);
        placeRoot (h, h.bh / divisorOf (h), dst + 2 * i);
    }
}

int SSE_NAME (vecSqrtS16Kernel) (const int16_t* src, int16_t* dst, int len, int scaleFactor)
{
    return signedRoots (src, dst, len, scaleFactor);
}

void SSE_NAME (vecSqrtU16Kernel) (const uint16_t* src, uint16_t* dst, int len, int scaleFactor)
{
    for (int i = 0; i < len; ++i)
    {
        uint16_t y = 0;
        if (scaleFactor <= 8)
        {
            const uint16_t x = load (src + i);
            y = scaleFactor <= -16 ? (x == 0 ? 0 : 65535) : uint16_t (scaledRoot (x, scaleFactor, 65535));
        }
        store (dst + i, y);
    }
}

int SSE_NAME (vecSqrtS32S16Kernel) (const int32_t* src, int16_t* dst, int len, int scaleFactor)
{
    return signedRoots (src, dst, len, scaleFactor);
}

int SSE_NAME (vecSqrtS64S16Kernel) (const int64_t* src, int16_t* dst, int len, int scaleFactor)
{
    return signedRoots (src, dst, len, scaleFactor);
}

void SSE_NAME (byteTableMap) (const uint8_t* src, uint8_t* dst, int len, const uint8_t* table)
{
    for (int i = 0; i < len; ++i)
        store (dst + i, table[load (src + i)]);
}

void SSE_NAME (cplxSqrtS16Kernel) (const int16_t* src, int16_t* dst, int len)
{
    for (int i = 0; i < len; ++i)
    {
        const int32_t a = load (src + 2 * i), b = load (src + 2 * i + 1);
        // a = b = -32768 is the one sum beyond 31 bits: 2^31 - 1 stands for it.
        const int64_t q = a == -32768 && b == -32768 ? 2147483647 : int64_t (a) * a + int64_t (b) * b;
        const int64_t m = truncatedRoot (q);
        const int64_t M = q > m * m + m ? m + 1 : m;
        // ceil ((M +- a) / 2), never below 0.
        const int64_t A = (M + a + 1) >> 1, B = (M - a + 1) >> 1;
        const int32_t re = roundedRoot (int32_t (A < 0 ? 0 : A));
        const int32_t im = roundedRoot (int32_t (B < 0 ? 0 : B));
        store (dst + 2 * i, saturate16 (re));
        store (dst + 2 * i + 1, saturate16 (b < 0 ? -im : im));
    }
}

void SSE_NAME (cplxSqrtS16ScaledKernel) (const int16_t* src, int16_t* dst, int len, int scaleFactor)
{
    const double c = halfQuarterPower (scaleFactor);
    for (int i = 0; i < len; ++i)
    {
        const int32_t a = load (src + 2 * i), b = load (src + 2 * i + 1);
        const double magnitude = exactRoot (squaredMagnitude (a, b));
        const double re = exactRoot ((double (a) + magnitude) * c);
        const double im = exactRoot ((magnitude - double (a)) * c);
        store (dst + 2 * i, convertSaturated (re));
        store (dst + 2 * i + 1, convertSaturated (b < 0 ? -im : im));
    }
}

void SSE_NAME (cplxSqrtS16QuotientKernel) (const int16_t* src, int16_t* dst, int len, int scaleFactor)
{
    const double c = halfQuarterPower (scaleFactor);
    for (int i = 0; i < len; ++i)
    {
        const int32_t a = load (src + 2 * i), b = load (src + 2 * i + 1);
        const double magnitude = exactRoot (squaredMagnitude (a, b));
        const double t = exactRoot ((magnitude + double (a < 0 ? -a : a)) * c);
        const double u = (double (b < 0 ? -b : b) * c) / (t == 0.0 ? c : t);
        double re = a < 0 ? u : t, im = a < 0 ? t : u;
        if (b < 0)
            im = -im;
        store (dst + 2 * i, convertSaturated (re));
        store (dst + 2 * i + 1, convertSaturated (im));
    }
}
} // namespace tavrin::kernels
