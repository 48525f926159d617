// The natural logarithm of every build: one 128-bit code, compiled per build with SSE_NAME giving
// the suffix. Only SSE and SSE2 instructions, so the SSE3 build's copy runs on SSE2-only processors.
// Needs: SSE_NAME (name), <immintrin.h> and the build's declarations included; SSE_BODY_END() may
// clear the upper register halves before a body returns (the AVX build). With SSE_LN_FURTHER the
// further members (LnKernels.h) come too; SSE_LN_NO_F32 leaves out vecLnF32 (the AVX build has none).

#ifndef SSE_BODY_END
#define SSE_BODY_END()
#endif

namespace tavrin::kernels
{
namespace
{
    constexpr int lnChunk = 256;           // elements per body call: the scratch holds 32 blocks of 8
    constexpr int lnScratchBytes = 2048;   // per block: exponents 0-3, 4-7, quotients 0-3, 4-7
    constexpr int lnBodyZero = 2, lnBodyNegative = 4;

    inline __m128i lnBits (__m128 v) { return _mm_castps_si128 (v); }
    inline __m128 lnFloats (__m128i v) { return _mm_castsi128_ps (v); }

    // x = 2^e m, m in [0.7071067, 1.4142134): e as int32, m as float.
    inline void decompose (__m128 x, __m128i& e, __m128& m)
    {
        const auto bits = lnBits (x);
        const auto mantissa = _mm_and_si128 (bits, _mm_set1_epi32 (0x007FFFFF));
        // -1 in the lanes whose mantissa lies below the split (m in [1, sqrt 2)).
        const auto below = _mm_cmplt_epi32 (mantissa, _mm_set1_epi32 (0x3504F2));
        const auto biased = _mm_sub_epi32 (_mm_and_si128 (bits, _mm_set1_epi32 (int (0xFF800000u))), _mm_set1_epi32 (0x3F000000));
        e = _mm_add_epi32 (_mm_srai_epi32 (biased, 23), below);
        const auto top = _mm_or_si128 (_mm_and_si128 (below, _mm_set1_epi32 (0x3F800000)),
                                       _mm_andnot_si128 (below, _mm_set1_epi32 (0x3F000000)));
        m = lnFloats (_mm_or_si128 (mantissa, top));
    }

    // p of the series of 2 atanh (s) = p s, cut after s^9.
    inline __m128 lnPolynomial (__m128 s)
    {
        const auto z = _mm_mul_ps (s, s);
        auto p = _mm_add_ps (_mm_mul_ps (lnFloats (_mm_set1_epi32 (0x3E7353DA)), z), lnFloats (_mm_set1_epi32 (0x3E920CCA)));
        p = _mm_add_ps (_mm_mul_ps (p, z), lnFloats (_mm_set1_epi32 (0x3ECCCD95)));
        p = _mm_add_ps (_mm_mul_ps (p, z), lnFloats (_mm_set1_epi32 (0x3F2AAAAA)));
        return _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (2.0f));
    }

    constexpr uint32_t ln2Bits = 0x3F317218;

    // p s + e ln 2.
    inline __m128 series (__m128 s, __m128i e)
    {
        return _mm_add_ps (_mm_mul_ps (lnPolynomial (s), s), _mm_mul_ps (_mm_cvtepi32_ps (e), lnFloats (_mm_set1_epi32 (int (ln2Bits)))));
    }

    // True when every exponent lies in -62..63, so that every result is the computed one.
    inline bool exponentsInRange (__m128i e0, __m128i e1)
    {
        const auto packed = _mm_packs_epi32 (e0, e1);
        const auto outside = _mm_or_si128 (_mm_cmpgt_epi16 (packed, _mm_set1_epi16 (63)),
                                           _mm_cmplt_epi16 (packed, _mm_set1_epi16 (-62)));
        return _mm_movemask_epi8 (outside) == 0;
    }

    inline float loadOne (const float* p) { float x; __builtin_memcpy (&x, p, 4); return x; }
    inline void storeOne (float* p, float x) { __builtin_memcpy (p, &x, 4); }

    // One element outside the quick test's range, decided on its input bits; code keeps the first
    // zero (2) or negative (4) element's code.
    inline float fixUp (float x, float computed, int& code)
    {
        const auto bits = __builtin_bit_cast (uint32_t, x);
        if (bits == 0)
        {
            if (code == 0)
                code = lnBodyZero;
            return __builtin_bit_cast (float, 0xFF800000u);
        }
        if ((bits & 0x80000000u) != 0)
        {
            if (code == 0)
                code = lnBodyNegative;
            return __builtin_bit_cast (float, 0xFFC00000u);
        }
        if ((bits & 0x7FC00000u) == 0x7FC00000u)
            return x;
        if (bits == 0x7F800000u)
            return x;
        if ((bits & 0x7F800000u) == 0)
        {
            // A positive denormal: its exponent field does not say its value. Scaled by 2^24 (exact)
            // it is normal; the decomposition's exponent then drops by 24.
            __m128i e;
            __m128 m;
            decompose (_mm_set_ss (x * 16777216.0f), e, m);
            const auto s = _mm_div_ss (_mm_sub_ss (m, _mm_set_ss (1.0f)), _mm_add_ss (m, _mm_set_ss (1.0f)));
            return _mm_cvtss_f32 (series (s, _mm_sub_epi32 (e, _mm_set1_epi32 (24))));
        }
        return computed;
    }

    // Four elements (or the last one to three, repeated into the spare lanes), true division.
    inline void lnGroup (float* p, int count, int& code)
    {
        alignas (16) float in[4];
        for (int k = 0; k < 4; ++k)
            in[k] = loadOne (p + (k < count ? k : count - 1));
        __m128i e;
        __m128 m;
        decompose (_mm_load_ps (in), e, m);
        const auto one = _mm_set1_ps (1.0f);
        const auto result = series (_mm_div_ps (_mm_sub_ps (m, one), _mm_add_ps (m, one)), e);
        alignas (16) float out[4];
        _mm_store_ps (out, result);
        if (exponentsInRange (e, e))
        {
            for (int k = 0; k < count; ++k)
                storeOne (p + k, out[k]);
            return;
        }
        for (int k = 0; k < count; ++k)
            storeOne (p + k, fixUp (in[k], out[k], code));
    }

    // Blocks of 8 at a 16-byte aligned p: all divisions first (one per pair k, k + 4), then the
    // polynomials; blocks <= 32.
    inline void lnBlocks (float* p, int blocks, char* scratch, int& code)
    {
        const auto one = _mm_set1_ps (1.0f);
        for (int b = 0; b < blocks; ++b)
        {
            auto* slot = scratch + 64 * b;
            __m128i e0, e1;
            __m128 m0, m1;
            decompose (_mm_load_ps (p + 8 * b), e0, m0);
            decompose (_mm_load_ps (p + 8 * b + 4), e1, m1);
            const auto a0 = _mm_add_ps (m0, one), a1 = _mm_add_ps (m1, one);
            const auto d = _mm_div_ps (one, _mm_mul_ps (a0, a1));
            const auto s0 = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (m0, one), a1), d);
            const auto s1 = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (m1, one), a0), d);
            _mm_store_si128 (reinterpret_cast<__m128i*> (slot), e0);
            _mm_store_si128 (reinterpret_cast<__m128i*> (slot + 16), e1);
            _mm_store_ps (reinterpret_cast<float*> (slot + 32), s0);
            _mm_store_ps (reinterpret_cast<float*> (slot + 48), s1);
        }
        for (int b = 0; b < blocks; ++b)
        {
            const auto* slot = scratch + 64 * b;
            const auto e0 = _mm_load_si128 (reinterpret_cast<const __m128i*> (slot));
            const auto e1 = _mm_load_si128 (reinterpret_cast<const __m128i*> (slot + 16));
            const auto r0 = series (_mm_load_ps (reinterpret_cast<const float*> (slot + 32)), e0);
            const auto r1 = series (_mm_load_ps (reinterpret_cast<const float*> (slot + 48)), e1);
            float* q = p + 8 * b;
            if (exponentsInRange (e0, e1))
            {
                _mm_store_ps (q, r0);
                _mm_store_ps (q + 4, r1);
                continue;
            }
            alignas (16) float out[8];
            _mm_store_ps (out, r0);
            _mm_store_ps (out + 4, r1);
            for (int k = 0; k < 8; ++k)
                q[k] = fixUp (q[k], out[k], code);
        }
    }
} // namespace

extern "C" int SSE_NAME (vecLnKernel) (float* srcDst, int64_t n, void* scratch)
{
    int code = 0;
    const auto address = reinterpret_cast<uintptr_t> (srcDst);
    int64_t i = 0;
    if (n >= 32 && (address & 3) == 0)
    {
        const int64_t head = int64_t ((16 - (address & 15)) & 15) / 4;
        const int64_t blocks = (n - head) / 8;
        for (; i + 4 <= head; i += 4)
            lnGroup (srcDst + i, 4, code);
        if (i < head)
            lnGroup (srcDst + i, int (head - i), code);
        i = head;
        lnBlocks (srcDst + i, int (blocks), static_cast<char*> (scratch), code);
        i += 8 * blocks;
    }
    for (; i + 4 <= n; i += 4)
        lnGroup (srcDst + i, 4, code);
    if (i < n)
        lnGroup (srcDst + i, int (n - i), code);
    SSE_BODY_END();
    return code;
}

extern "C" KernelStatus SSE_NAME (vecLn) (float* srcDst, int len)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    alignas (16) char scratch[lnScratchBytes];
    KernelStatus result = status::ok;
    for (int start = 0; start < len; start += lnChunk)
    {
        const int count = len - start < lnChunk ? len - start : lnChunk;
        const int code = SSE_NAME (vecLnKernel) (srcDst + start, count, scratch);
        if (code != 0 && result == status::ok)
            result = code == lnBodyZero ? status::logOfZero : status::logOfNegative;
    }
    return result;
}
#ifdef SSE_LN_FURTHER
namespace
{
    // p (s scale) + e (scale ln 2) of four integers, clamped to +-2147483520 and converted in the
    // current rounding mode; zero and negative elements give 0x80000000, the code of the first.
    inline __m128i lnScaledGroup (__m128i v, __m128 scale, __m128 scaleLn2, int& code)
    {
        __m128i e;
        __m128 m;
        const auto zero = _mm_cmpeq_epi32 (v, _mm_setzero_si128()), negative = _mm_cmplt_epi32 (v, _mm_setzero_si128());
        const auto bad = _mm_or_si128 (zero, negative);
        // Zero and negative lanes compute ln 1 instead; their result is replaced.
        const auto x = _mm_cvtepi32_ps (_mm_or_si128 (_mm_andnot_si128 (bad, v), _mm_and_si128 (bad, _mm_set1_epi32 (1))));
        decompose (x, e, m);
        const auto one = _mm_set1_ps (1.0f);
        const auto s = _mm_div_ps (_mm_sub_ps (m, one), _mm_add_ps (m, one));
        auto r = _mm_add_ps (_mm_mul_ps (lnPolynomial (s), _mm_mul_ps (s, scale)), _mm_mul_ps (_mm_cvtepi32_ps (e), scaleLn2));
        r = _mm_min_ps (_mm_max_ps (r, lnFloats (_mm_set1_epi32 (int (0xCEFFFFFFu)))), lnFloats (_mm_set1_epi32 (0x4EFFFFFF)));
        const auto q = _mm_cvtps_epi32 (r);
        if (const int lanes = _mm_movemask_ps (_mm_castsi128_ps (bad)); lanes != 0 && code == 0)
        {
            const int first = __builtin_ctz (unsigned (lanes));
            code = (_mm_movemask_ps (_mm_castsi128_ps (zero)) >> first) & 1 ? lnBodyZero : lnBodyNegative;
        }
        return _mm_or_si128 (_mm_andnot_si128 (bad, q), _mm_and_si128 (bad, _mm_set1_epi32 (int (0x80000000u))));
    }

    // Groups of four; the last one to three padded with 1 (ln 1 = 0, no code), only theirs written.
    template <typename In, typename Out>
    inline int lnScaledBody (const In* src, Out* dst, int64_t n, float scaleValue, void* work)
    {
        auto* copies = static_cast<float*> (work);
        const float scaleLn2Value = scaleValue * __builtin_bit_cast (float, ln2Bits);
        for (int k = 0; k < 4; ++k)
        {
            copies[k] = scaleValue;
            copies[4 + k] = scaleLn2Value;
        }
        const auto scale = _mm_loadu_ps (copies), scaleLn2 = _mm_loadu_ps (copies + 4);
        int code = 0;
        for (int64_t i = 0; i < n; i += 4)
        {
            const int count = n - i >= 4 ? 4 : int (n - i);
            alignas (16) int32_t in[4] = { 1, 1, 1, 1 }, out[4];
            for (int k = 0; k < count; ++k)
                in[k] = int32_t (src[i + k]);
            const auto q = lnScaledGroup (_mm_load_si128 (reinterpret_cast<const __m128i*> (in)), scale, scaleLn2, code);
            if constexpr (sizeof (Out) == 2)
            {
                // Saturated to 16 bits: 0x80000000 becomes 0x8000.
                alignas (16) int16_t narrow[8];
                _mm_store_si128 (reinterpret_cast<__m128i*> (narrow), _mm_packs_epi32 (q, q));
                for (int k = 0; k < count; ++k)
                    dst[i + k] = narrow[k];
            }
            else
            {
                _mm_store_si128 (reinterpret_cast<__m128i*> (out), q);
                for (int k = 0; k < count; ++k)
                    dst[i + k] = out[k];
            }
        }
        return code;
    }

    // 2^-k from its bits, in 32-bit wrap-around.
    inline float scaleOf (int32_t k) { return __builtin_bit_cast (float, 0x3F800000u - uint32_t (k) * 0x00800000u); }
} // namespace

extern "C"
{
void SSE_NAME (scaleFromFactor) (int32_t k, float* dst) { *dst = scaleOf (k); }

int SSE_NAME (vecLnI32Scaled) (const int32_t* src, int32_t* dst, int64_t n, const float* scale, void* work)
{
    const int code = lnScaledBody (src, dst, n, *scale, work);
    SSE_BODY_END();
    return code;
}

int SSE_NAME (vecLnI32ScaledInPlace) (int32_t* srcDst, int64_t n, const float* scale, void* work)
{
    const int code = lnScaledBody (srcDst, srcDst, n, *scale, work);
    SSE_BODY_END();
    return code;
}

int SSE_NAME (vecLnI32ToI16Scaled) (const int32_t* src, int16_t* dst, int64_t n, int32_t scaleFactor, void* work)
{
    const int code = lnScaledBody (src, dst, n, scaleOf (scaleFactor), work);
    SSE_BODY_END();
    return code;
}

int SSE_NAME (vecLnI16Scaled) (const int16_t* src, int16_t* dst, int64_t n, int32_t scaleFactor, void* work)
{
    const int code = lnScaledBody (src, dst, n, scaleOf (scaleFactor), work);
    SSE_BODY_END();
    return code;
}

int SSE_NAME (vecLnI16ScaledInPlace) (int16_t* srcDst, int64_t n, int32_t scaleFactor, void* work)
{
    const int code = lnScaledBody (srcDst, srcDst, n, scaleOf (scaleFactor), work);
    SSE_BODY_END();
    return code;
}

#ifndef SSE_LN_NO_F32
// Out of place: each chunk of up to 256 is copied to dst and taken there by the in-place body (its
// block path where dst allows). scratch is not needed: the body's 2048 bytes live on the stack.
int SSE_NAME (vecLnF32) (const float* src, float* dst, int64_t n, void* scratch)
{
    (void) scratch;
    alignas (16) char own[lnScratchBytes];
    int code = 0;
    for (int64_t start = 0; start < n; start += lnChunk)
    {
        const int64_t count = n - start < lnChunk ? n - start : lnChunk;
        if (src != dst)
            __builtin_memmove (dst + start, src + start, size_t (count) * 4);
        const int c = SSE_NAME (vecLnKernel) (dst + start, count, own);
        if (code == 0)
            code = c;
    }
    return code;
}
#endif
}
#endif
} // namespace tavrin::kernels
