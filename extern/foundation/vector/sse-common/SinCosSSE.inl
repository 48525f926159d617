// Vector sine and cosine of the SSE4 and SSE3 builds: one code compiled per build with SSE_NAME
// giving the suffix, SSE2 instructions only (the SSE3 build serves SSE2-only processors too).
// Blocks of 8 whose every |x| is at most 10000 take one reduction by pi/2 and two polynomials in
// double; any other block, and any such tail element, goes element by element to the accurate
// routine. The call runs under round-to-nearest without flushing; compiled with -frounding-math.
// Needs: SSE_NAME (name), <immintrin.h>, the build's declarations and SinCosElement.inl included.

namespace tavrin::kernels
{
namespace
{
    constexpr int fastLimitBits = 0x461C4000; // 10000.0
    constexpr unsigned int csrNonDefault = 0xE040; // rounding control, flush to zero, denormals are zero

    inline __m128d dsplat (uint64_t bits) { return _mm_castsi128_pd (_mm_set1_epi64x (int64_t (bits))); }

    // Two lanes of the fast path in double: r, then S and C.
    inline void fastPair (__m128d x, __m128d n, __m128d& s, __m128d& c, bool tailForm)
    {
        const auto r = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (n, dsplat (0xBFF921FB54440000)), x), _mm_mul_pd (n, dsplat (0x3D868C234C4C6629)));
        const auto r2 = _mm_mul_pd (r, r);
        auto ps = _mm_add_pd (dsplat (0x3F811073AFCE563F), _mm_mul_pd (r2, dsplat (0xBF29943E0FBEA90A)));
        ps = _mm_add_pd (dsplat (0xBFC55554527AF340), _mm_mul_pd (r2, ps));
        if (tailForm)
            s = _mm_add_pd (r, _mm_mul_pd (r, _mm_mul_pd (r2, ps)));
        else
            s = _mm_mul_pd (r, _mm_add_pd (_mm_set1_pd (1.0), _mm_mul_pd (r2, ps)));
        auto pc = _mm_add_pd (dsplat (0xBF56C0C33A81BD97), _mm_mul_pd (r2, dsplat (0x3EF99EB9C49F772E)));
        pc = _mm_add_pd (dsplat (0x3FA55554A115B568), _mm_mul_pd (r2, pc));
        pc = _mm_add_pd (_mm_set1_pd (-0.5), _mm_mul_pd (r2, pc));
        c = _mm_add_pd (_mm_set1_pd (1.0), _mm_mul_pd (r2, pc));
    }

    // Four lanes: n = x 2/pi rounded in float, the quadrant q = n mod 4 from t's low bits, then the
    // rotation of (S, C) by q.
    inline void fastFour (__m128 x, __m128& sine, __m128& cosine, bool tailForm)
    {
        const auto rounding = _mm_castsi128_ps (_mm_set1_epi32 (0x4B400000));
        const auto t = _mm_add_ps (_mm_mul_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x3F22F983))), rounding);
        const auto n = _mm_sub_ps (t, rounding);
        __m128d s0, c0, s1, c1;
        fastPair (_mm_cvtps_pd (x), _mm_cvtps_pd (n), s0, c0, tailForm);
        fastPair (_mm_cvtps_pd (_mm_movehl_ps (x, x)), _mm_cvtps_pd (_mm_movehl_ps (n, n)), s1, c1, tailForm);
        const auto s = _mm_movelh_ps (_mm_cvtpd_ps (s0), _mm_cvtpd_ps (s1));
        const auto c = _mm_movelh_ps (_mm_cvtpd_ps (c0), _mm_cvtpd_ps (c1));
        const auto q = _mm_and_si128 (_mm_castps_si128 (t), _mm_set1_epi32 (3));
        const auto odd = _mm_and_si128 (q, _mm_set1_epi32 (1));
        const auto swap = _mm_castsi128_ps (_mm_cmpeq_epi32 (odd, _mm_set1_epi32 (1)));
        const auto signBit = [] (__m128i v) { return _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (v, _mm_set1_epi32 (2)), 30)); };
        const auto sinFlip = signBit (_mm_sub_epi32 (q, odd));
        const auto cosFlip = signBit (_mm_add_epi32 (q, odd));
        sine = _mm_xor_ps (_mm_or_ps (_mm_and_ps (swap, c), _mm_andnot_ps (swap, s)), sinFlip);
        cosine = _mm_xor_ps (_mm_or_ps (_mm_and_ps (swap, s), _mm_andnot_ps (swap, c)), cosFlip);
    }

    inline bool allModerate (__m128 a, __m128 b)
    {
        const auto magnitude = _mm_set1_epi32 (0x7FFFFFFF), limit = _mm_set1_epi32 (fastLimitBits);
        const auto over = _mm_or_si128 (_mm_cmpgt_epi32 (_mm_and_si128 (_mm_castps_si128 (a), magnitude), limit),
                                        _mm_cmpgt_epi32 (_mm_and_si128 (_mm_castps_si128 (b), magnitude), limit));
        return _mm_movemask_epi8 (over) == 0;
    }

    inline void sinCosElementOf (int index, const float* src, float* sinDst, float* cosDst, int* status);

    __attribute__ ((noinline)) int sinCosAll (const float* src, float* sinDst, float* cosDst, int len)
    {
        int status = 0;
        int i = 0;
        for (; i + 8 <= len; i += 8)
        {
            const auto x0 = _mm_loadu_ps (src + i), x1 = _mm_loadu_ps (src + i + 4);
            if (allModerate (x0, x1))
            {
                __m128 s0, c0, s1, c1;
                fastFour (x0, s0, c0, false);
                fastFour (x1, s1, c1, false);
                _mm_storeu_ps (sinDst + i, s0);
                _mm_storeu_ps (sinDst + i + 4, s1);
                _mm_storeu_ps (cosDst + i, c0);
                _mm_storeu_ps (cosDst + i + 4, c1);
            }
            else
                for (int k = 0; k < 8; ++k)
                    sinCosElementOf (i + k, src, sinDst, cosDst, &status);
        }
        for (; i < len; ++i)
        {
            float x;
            __builtin_memcpy (&x, src + i, 4);
            if ((__builtin_bit_cast (uint32_t, x) & 0x7FFFFFFFu) > uint32_t (fastLimitBits))
            {
                sinCosElementOf (i, src, sinDst, cosDst, &status);
                continue;
            }
            // |x| reduced; the sine's sign follows x's.
            __m128 s, c;
            fastFour (_mm_set_ss (__builtin_fabsf (x)), s, c, true);
            const float sine = _mm_cvtss_f32 (s), cosine = _mm_cvtss_f32 (c);
            const float signedSine = __builtin_signbit (x) ? -sine : sine;
            __builtin_memcpy (sinDst + i, &signedSine, 4);
            __builtin_memcpy (cosDst + i, &cosine, 4);
        }
        return status;
    }
} // namespace

extern "C" void SSE_NAME (sinCosElement) (int index, const float* src, float* sinDst, float* cosDst, int* status)
{
    float x, sine = 0.0f, cosine = 0.0f;
    __builtin_memcpy (&x, src + index, 4);
    if (sinCosOfElement (x, sine, cosine))
    {
        const float nan = __builtin_bit_cast (float, 0xFFC00000u);
        __builtin_memcpy (sinDst + index, &nan, 4);
        __builtin_memcpy (cosDst + index, &nan, 4);
        SSE_NAME (mathErrorHook) (status::infiniteArgument, index, src, src, sinDst, cosDst, "sSinCos_HA");
        *status = status::infiniteArgument;
        return;
    }
    __builtin_memcpy (sinDst + index, &sine, 4);
    __builtin_memcpy (cosDst + index, &cosine, 4);
}

namespace
{
    inline void sinCosElementOf (int index, const float* src, float* sinDst, float* cosDst, int* status)
    {
        SSE_NAME (sinCosElement) (index, src, sinDst, cosDst, status);
    }
} // namespace

extern "C" KernelStatus SSE_NAME (vecSinCos) (const float* src, float* sinDst, float* cosDst, int len)
{
    if (cosDst == nullptr || sinDst == nullptr || src == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    // Round to nearest without flushing for the call; the whole register, flags included, comes
    // back afterwards. A caller already in the default state is left untouched.
    const auto caller = _mm_getcsr();
    const bool switched = (caller & csrNonDefault) != 0;
    if (switched)
        _mm_setcsr (caller & ~csrNonDefault);
    const int result = sinCosAll (src, sinDst, cosDst, len);
    if (switched)
        _mm_setcsr (caller);
    return result;
}
} // namespace tavrin::kernels
