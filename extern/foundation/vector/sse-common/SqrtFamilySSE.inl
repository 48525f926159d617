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

#if SSE_BUILD_SSE4
    inline void complexRootEstimate (float a, float b, float* dst)
    {
        const float ah = a * 0.5f, bh = b * 0.5f;
        const float q = ah * ah + bh * bh;
        if (q < smallestNormalFloat)
        {
            placeRoot (0.0f, 0.0f, false, b < 0.0f, dst);
            return;
        }
        const float r = rootEstimate (q);
        const float n = q * r;
        const float magnitude = (0.5f * n) * (3.0f - r * n);
        const float w = absOf (ah) + magnitude;
        const float rho = rootEstimate (w);
        const float R = (0.5f * rho) * (3.0f - w * rho * rho);
        placeRoot (w * R, absOf (bh) * R, a < 0.0f, b < 0.0f, dst);
    }
#else
    inline float halfSquaredMagnitude (const float* z)
    {
        const float ah = load (z) * 0.5f, bh = load (z + 1) * 0.5f;
        return ah * ah + bh * bh;
    }

    inline void complexRootBlockEstimate (float a, float b, float* dst)
    {
        const float ah = a * 0.5f, bh = b * 0.5f;
        const float q = ah * ah + bh * bh;
        const float r = rootEstimate (q);
        const float magnitude = (-0.5f * q * r) * (q * r * r - 3.0f);
        const float w = absOf (ah) + magnitude;
        const float rho = rootEstimate (w);
        const float R = (rho * rho * w - 3.0f) * (-0.5f * rho);
        placeRoot (w * R, absOf (bh) * R, signBit (a), signBit (b), dst);
    }

    // Blocks of 8 (the last one filled up with copies of its own values, so only they decide):
    // exact for the whole block when a value's q is below the smallest normal float.
    inline void complexRootBlock (const float* src, float* dst, int count)
    {
        bool exact = false;
        for (int k = 0; k < count; ++k)
            exact = exact || halfSquaredMagnitude (src + 2 * k) < smallestNormalFloat;
        for (int k = 0; k < count; ++k)
        {
            const float a = load (src + 2 * k), b = load (src + 2 * k + 1);
            if (exact)
                complexRootExact (a, b, dst + 2 * k, true);
            else
                complexRootBlockEstimate (a, b, dst + 2 * k);
        }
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
    // Head, groups of 4, a pair and a single value: one method everywhere.
    for (int i = 0; i < len; ++i)
        complexRootEstimate (load (src + 2 * i), load (src + 2 * i + 1), dst + 2 * i);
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
    for (; i < len; i += 8)
        complexRootBlock (src + 2 * i, dst + 2 * i, len - i < 8 ? len - i : 8);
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
