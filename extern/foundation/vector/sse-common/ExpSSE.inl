// The exponential of every build: one 128-bit code, four floats a register, compiled per build with
// SSE_NAME giving the suffix (the AVX build gets VEX encodings of the same instructions, so the three
// builds agree bit for bit on one processor). Unaligned loads are SSE3 ones.
// Needs: SSE_NAME (name), <immintrin.h> and the build's declarations included; SSE_BODY_END() may
// clear the upper register halves before a body returns (the AVX build).

#ifndef SSE_BODY_END
#define SSE_BODY_END()
#endif

namespace tavrin::kernels
{
namespace
{
    inline __m128i bitsOf (__m128 v) { return _mm_castps_si128 (v); }
    inline __m128 floatsOf (__m128i v) { return _mm_castsi128_ps (v); }
    inline __m128 splat (uint32_t bits) { return floatsOf (_mm_set1_epi32 (int (bits))); }

    constexpr uint32_t upperLimitBits = 0x42AE3333;   // 87.0999985: above it, +inf or NaN
    constexpr float lowerLimit = -87.3365020751953125f; // at or below it, +0
    // The largest float whose exponential is finite (ln FLT_MAX = 88.7228391); the elements between
    // the upper limit and it are scaled in two steps, 2^(n-1) then 2, since 2^n would overflow.
    constexpr float largestFiniteArgument = 88.72283172607421875f;
    constexpr unsigned int exceptionFlags = 0x1F; // invalid, denormal, divide by zero, overflow, underflow

    struct ExpGroup
    {
        __m128 result, scaledDown; // scaledDown: (y P) 2^(n-1), for the elements above the upper limit
        int low, high;             // lane masks
    };

    inline ExpGroup expOfFour (__m128 x)
    {
        ExpGroup g;
        g.low = _mm_movemask_ps (_mm_cmple_ps (x, _mm_set1_ps (lowerLimit)));
        g.high = _mm_movemask_ps (floatsOf (_mm_cmpgt_epi32 (bitsOf (x), _mm_set1_epi32 (int (upperLimitBits)))));

        const auto rounding = splat (0x4B400000); // 1.5 x 2^23
        const auto u = _mm_add_ps (_mm_mul_ps (x, splat (0x3FB8AA3B)), rounding);
        const auto n = _mm_sub_ps (u, rounding);
        // The low bits of u hold n; shifted into the exponent field and biased, they give 2^n.
        const auto shifted = _mm_slli_epi32 (bitsOf (u), 23);
        const auto pow2 = floatsOf (_mm_add_epi32 (shifted, _mm_set1_epi32 (0x3F800000)));
        const auto pow2Less = floatsOf (_mm_add_epi32 (shifted, _mm_set1_epi32 (0x3F000000)));

        const auto r = _mm_add_ps (_mm_add_ps (_mm_mul_ps (n, splat (0xBF318000)), x), _mm_mul_ps (n, splat (0x395E8083)));
        const auto z = _mm_mul_ps (r, r);
        const auto a = _mm_add_ps (z, _mm_set1_ps (10.0f));
        const auto b = _mm_mul_ps (_mm_add_ps (a, _mm_set1_ps (50.0f)), r);
        const auto c = _mm_mul_ps (a, _mm_set1_ps (12.0f));
        const auto p = _mm_add_ps (b, c);
        const auto q = _mm_sub_ps (c, b);
        const auto y0 = _mm_rcp_ps (q);
        const auto y1 = _mm_mul_ps (y0, _mm_sub_ps (_mm_set1_ps (2.0f), _mm_mul_ps (q, y0)));
        const auto yp = _mm_mul_ps (y1, p);
        g.result = _mm_mul_ps (yp, pow2);
        g.scaledDown = _mm_mul_ps (yp, pow2Less);
        return g;
    }

    // Element access that makes no alignment promise: the pointers may be odd.
    inline float loadOne (const float* p) { float x; __builtin_memcpy (&x, p, 4); return x; }
    inline void storeOne (float* p, float x) { __builtin_memcpy (p, &x, 4); }

    inline uint32_t floatBits (float x)
    {
        uint32_t u;
        __builtin_memcpy (&u, &x, 4);
        return u;
    }

    // The elements of a group with a low or high lane, in order.
    inline void storeSpecial (const float* in, float* dst, int count, const ExpGroup& g)
    {
        alignas (16) float result[4], scaledDown[4];
        _mm_store_ps (result, g.result);
        _mm_store_ps (scaledDown, g.scaledDown);
        for (int i = 0; i < count; ++i)
        {
            const float x = in[i];
            float y = result[i];
            if ((g.low >> i) & 1)
                y = 0.0f;
            else if ((g.high >> i) & 1)
            {
                if ((floatBits (x) & 0x7FC00000) == 0x7FC00000)
                    y = __builtin_bit_cast (float, 0x7FC00000u);
                else if (x <= largestFiniteArgument)
                    y = scaledDown[i] * 2.0f;
                else
                    y = __builtin_inff();
            }
            storeOne (dst + i, y);
        }
    }

    // Kept out of line so that no arithmetic of the loop can move past the flag clearing below.
    __attribute__ ((noinline)) void expGroups (const float* src, float* dst, int n)
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const auto x = _mm_castsi128_ps (_mm_lddqu_si128 (reinterpret_cast<const __m128i*> (src + i)));
            const auto g = expOfFour (x);
            if ((g.low | g.high) == 0)
                _mm_storeu_ps (dst + i, g.result);
            else
            {
                alignas (16) float in[4];
                _mm_store_ps (in, x);
                storeSpecial (in, dst + i, 4, g);
            }
        }
        if (const int rest = n - i; rest > 0)
        {
            // One to three elements, repeated into the spare lanes.
            alignas (16) float in[4];
            for (int k = 0; k < 4; ++k)
                in[k] = loadOne (src + i + (k < rest ? k : rest - 1));
            const auto g = expOfFour (_mm_load_ps (in));
            if ((g.low | g.high) == 0)
            {
                alignas (16) float out[4];
                _mm_store_ps (out, g.result);
                for (int k = 0; k < rest; ++k)
                    storeOne (dst + i + k, out[k]);
            }
            else
                storeSpecial (in, dst + i, rest, g);
        }
    }
} // namespace

extern "C" void SSE_NAME (vecExpKernel) (const float* src, float* dst, int n)
{
    expGroups (src, dst, n);
    // None of the five exception flags stays set; precision, masks and controls are left alone.
    const auto csr = _mm_getcsr();
    if ((csr & exceptionFlags) != 0)
        _mm_setcsr (csr & ~exceptionFlags);
    SSE_BODY_END();
}

extern "C" KernelStatus SSE_NAME (vecExp) (float* srcDst, int len)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    SSE_NAME (vecExpKernel) (srcDst, srcDst, len);
    return status::ok;
}
} // namespace tavrin::kernels
