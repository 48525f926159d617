// Norms and distances of int16, float and double vectors, the complex float product, and (with
// SSE_WITH_TYPED_DOT_PRODUCTS, the SSE3 build) the dot products of further element types: one
// 128-bit code for every build, compiled with SSE_NAME giving the build's suffix. Bodies without
// entries: they check nothing (len >= 1, valid arrays) and write their result through out.
// Needs: SSE_NAME (name), <immintrin.h> (SSE3), the build's declarations; SSE_BODY_END() may end
// every body (the AVX build's vzeroupper).

#ifndef SSE_BODY_END
#define SSE_BODY_END()
#endif

#include "ScaledRoundingSSE.inl"
#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    inline bool isAligned16 (const void* p) { return (reinterpret_cast<uintptr_t> (p) & 15) == 0; }
    inline unsigned offsetIn16 (const void* p) { return unsigned (reinterpret_cast<uintptr_t> (p) & 15); }

    inline __m128i loadu (const void* p) { return _mm_loadu_si128 (static_cast<const __m128i*> (p)); }
    inline __m128i load64 (const void* p) { return _mm_loadl_epi64 (static_cast<const __m128i*> (p)); }

    // Two floats into lanes 0 and 1, the others zero.
    inline __m128 loadTwo (const float* p) { return _mm_castpd_ps (loadAnySd (reinterpret_cast<const double*> (p))); }

    // Float reduction in the sum-of-squares shape: a head of up to 3 elements (as a pair and a
    // single) to a's 16-byte boundary when a is a multiple of 4 bytes and longer than the head,
    // 8 a step into two accumulators, then 4, 2 and 1. Lanes not loaded are zero, so they add
    // nothing and never raise a maximum above 0. term (x, y) gives each lane's term.
    template <bool maximum, typename Term>
    inline float reduceF32 (const float* a, const float* b, int len, Term term)
    {
        auto step = [] (__m128 acc, __m128 t) { return maximum ? _mm_max_ps (t, acc) : _mm_add_ps (acc, t); };
        auto acc0 = _mm_setzero_ps(), acc1 = acc0, nan = acc0;
        auto add = [&] (__m128& acc, __m128 x, __m128 y)
        {
            const auto t = term (x, y);
            if (maximum)
                nan = _mm_or_ps (nan, _mm_cmpunord_ps (t, t));
            acc = step (acc, t);
        };
        int i = 0;
        if ((reinterpret_cast<uintptr_t> (a) & 3) == 0 && ! isAligned16 (a))
        {
            const int h = int ((16 - offsetIn16 (a)) / 4);
            if (len > h)
            {
                if (h >= 2)
                {
                    add (acc0, loadTwo (a), loadTwo (b));
                    i = 2;
                }
                if (i < h)
                {
                    add (acc0, loadAnySs (a + i), loadAnySs (b + i));
                    ++i;
                }
            }
        }
        const bool alignedLoads = isAligned16 (a + i);
        for (; len - i >= 8; i += 8)
        {
            const auto x0 = alignedLoads ? _mm_load_ps (a + i) : _mm_loadu_ps (a + i);
            const auto x1 = alignedLoads ? _mm_load_ps (a + i + 4) : _mm_loadu_ps (a + i + 4);
            add (acc0, x0, _mm_loadu_ps (b + i));
            add (acc1, x1, _mm_loadu_ps (b + i + 4));
        }
        if (len - i >= 4)
        {
            add (acc0, _mm_loadu_ps (a + i), _mm_loadu_ps (b + i));
            i += 4;
        }
        if (len - i >= 2)
        {
            add (acc0, loadTwo (a + i), loadTwo (b + i));
            i += 2;
        }
        if (i < len)
            add (acc0, loadAnySs (a + i), loadAnySs (b + i));
        alignas (16) float l[4];
        if (maximum)
        {
            if (_mm_movemask_ps (nan) != 0)
                return _mm_cvtss_f32 (_mm_set1_ps (__builtin_nanf ("")));
            const auto m = _mm_max_ps (acc0, acc1);
            _mm_store_ps (l, _mm_max_ps (m, _mm_movehl_ps (m, m)));
            return l[0] > l[1] ? l[0] : l[1];
        }
        _mm_store_ps (l, _mm_add_ps (acc0, acc1));
        return (l[1] + l[3]) + (l[0] + l[2]);
    }

    // Double reduction: one element alone when a is 8 bytes past a 16-byte boundary, 4 a step into
    // two accumulators, then 2 and 1.
    template <bool maximum, typename Term>
    inline double reduceF64 (const double* a, const double* b, int len, Term term)
    {
        auto step = [] (__m128d acc, __m128d t) { return maximum ? _mm_max_pd (t, acc) : _mm_add_pd (acc, t); };
        auto acc0 = _mm_setzero_pd(), acc1 = acc0, nan = acc0;
        auto add = [&] (__m128d& acc, __m128d x, __m128d y)
        {
            const auto t = term (x, y);
            if (maximum)
                nan = _mm_or_pd (nan, _mm_cmpunord_pd (t, t));
            acc = step (acc, t);
        };
        int i = 0;
        if (offsetIn16 (a) == 8)
        {
            add (acc0, loadAnySd (a), loadAnySd (b));
            i = 1;
        }
        const bool alignedLoads = isAligned16 (a + i);
        for (; len - i >= 4; i += 4)
        {
            const auto x0 = alignedLoads ? _mm_load_pd (a + i) : _mm_loadu_pd (a + i);
            const auto x1 = alignedLoads ? _mm_load_pd (a + i + 2) : _mm_loadu_pd (a + i + 2);
            add (acc0, x0, _mm_loadu_pd (b + i));
            add (acc1, x1, _mm_loadu_pd (b + i + 2));
        }
        if (len - i >= 2)
        {
            add (acc0, _mm_loadu_pd (a + i), _mm_loadu_pd (b + i));
            i += 2;
        }
        if (i < len)
            add (acc0, loadAnySd (a + i), loadAnySd (b + i));
        if (maximum)
        {
            if (_mm_movemask_pd (nan) != 0)
                return __builtin_nan ("");
            const auto m = _mm_max_pd (acc0, acc1);
            const double lo = _mm_cvtsd_f64 (m), hi = _mm_cvtsd_f64 (_mm_unpackhi_pd (m, m));
            return lo > hi ? lo : hi;
        }
        const auto s = _mm_add_pd (acc0, acc1);
        return _mm_cvtsd_f64 (_mm_add_sd (s, _mm_unpackhi_pd (s, s)));
    }

    inline __m128 absF32 (__m128 x) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }
    inline __m128d absF64 (__m128d x) { return _mm_andnot_pd (_mm_set1_pd (-0.0), x); }

    // The four lanes of a 32-bit vector widened to two 64-bit vectors, as unsigned or signed.
    inline void widenUnsigned32 (__m128i x, __m128i& lo, __m128i& hi)
    {
        lo = _mm_unpacklo_epi32 (x, _mm_setzero_si128());
        hi = _mm_unpackhi_epi32 (x, _mm_setzero_si128());
    }

    inline void widenSigned32 (__m128i x, __m128i& lo, __m128i& hi)
    {
        const auto sign = _mm_cmplt_epi32 (x, _mm_setzero_si128());
        lo = _mm_unpacklo_epi32 (x, sign);
        hi = _mm_unpackhi_epi32 (x, sign);
    }

    inline int64_t sum64 (__m128i x)
    {
        alignas (16) int64_t l[2];
        _mm_store_si128 (reinterpret_cast<__m128i*> (l), x);
        return int64_t (uint64_t (l[0]) + uint64_t (l[1]));
    }

    inline uint32_t sumLanes32 (__m128i x)
    {
        alignas (16) uint32_t l[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (l), x);
        return (l[0] + l[1]) + (l[2] + l[3]);
    }

    // |a - b| of eight int16 pairs as unsigned 16-bit values (0..65535), never overflowing: both
    // operands offset by 32768, then the two saturated unsigned differences.
    inline __m128i absoluteDifference16 (__m128i a, __m128i b)
    {
        const auto offset = _mm_set1_epi16 (short (0x8000));
        const auto ua = _mm_xor_si128 (a, offset), ub = _mm_xor_si128 (b, offset);
        return _mm_or_si128 (_mm_subs_epu16 (ua, ub), _mm_subs_epu16 (ub, ua));
    }

    inline uint32_t absoluteDifference (int16_t a, int16_t b) { return uint32_t (a > b ? int32_t (a) - b : int32_t (b) - a); }

    // (a, b) x (c, d) for two pairs: (a c - b d, a d + b c), each product rounded, no fused add.
    inline __m128 complexProduct (__m128 w, __m128 x)
    {
        const auto ac = _mm_mul_ps (_mm_moveldup_ps (w), x);
        const auto bd = _mm_mul_ps (_mm_movehdup_ps (w), _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 3, 0, 1)));
        return _mm_addsub_ps (ac, bd);
    }
} // namespace

extern "C"
{
void SSE_NAME (vecNormInfI16) (const int16_t* src, int len, uint32_t* out)
{
    auto lo = _mm_set1_epi16 (loadAny (src)), hi = lo;
    int i = 0;
    for (; len - i >= 16; i += 16)
    {
        const auto x0 = loadu (src + i), x1 = loadu (src + i + 8);
        lo = _mm_min_epi16 (lo, _mm_min_epi16 (x0, x1));
        hi = _mm_max_epi16 (hi, _mm_max_epi16 (x0, x1));
    }
    alignas (16) int16_t l[8], h[8];
    _mm_store_si128 (reinterpret_cast<__m128i*> (l), lo);
    _mm_store_si128 (reinterpret_cast<__m128i*> (h), hi);
    int32_t smallest = l[0], largest = h[0];
    for (int k = 1; k < 8; ++k)
    {
        smallest = l[k] < smallest ? l[k] : smallest;
        largest = h[k] > largest ? h[k] : largest;
    }
    for (; i < len; ++i)
    {
        smallest = loadAny (src + i) < smallest ? loadAny (src + i) : smallest;
        largest = loadAny (src + i) > largest ? loadAny (src + i) : largest;
    }
    const uint32_t a = uint32_t (smallest < 0 ? -smallest : smallest), b = uint32_t (largest < 0 ? -largest : largest);
    *out = a > b ? a : b;
    SSE_BODY_END();
}

// |x| widened to 32 bits before adding, so |-32768| counts 32768; the 32-bit total wraps.
void SSE_NAME (vecNormL1I16) (const int16_t* src, int len, int32_t* out)
{
    auto acc = _mm_setzero_si128();
    int i = 0;
    for (; len - i >= 8; i += 8)
    {
        const auto x = loadu (src + i);
        const auto sign = _mm_srai_epi16 (x, 15);
        const auto a = _mm_sub_epi16 (_mm_xor_si128 (x, sign), sign);
        acc = _mm_add_epi32 (acc, _mm_unpacklo_epi16 (a, _mm_setzero_si128()));
        acc = _mm_add_epi32 (acc, _mm_unpackhi_epi16 (a, _mm_setzero_si128()));
    }
    uint32_t sum = sumLanes32 (acc);
    for (; i < len; ++i)
        sum += uint32_t (loadAny (src + i) < 0 ? -int32_t (loadAny (src + i)) : int32_t (loadAny (src + i)));
    *out = int32_t (sum);
    SSE_BODY_END();
}

// Pair sums of squares as unsigned 32-bit values (two squares of -32768 make 2^31), added in 64 bits.
void SSE_NAME (vecSumSquaresI16) (const int16_t* src, int len, int64_t* out)
{
    auto acc = _mm_setzero_si128();
    int i = 0;
    for (; len - i >= 8; i += 8)
    {
        const auto x = loadu (src + i);
        __m128i lo, hi;
        widenUnsigned32 (_mm_madd_epi16 (x, x), lo, hi);
        acc = _mm_add_epi64 (acc, _mm_add_epi64 (lo, hi));
    }
    int64_t sum = sum64 (acc);
    for (; i < len; ++i)
        sum += int64_t (int32_t (loadAny (src + i)) * int32_t (loadAny (src + i)));
    *out = sum;
    SSE_BODY_END();
}

void SSE_NAME (vecDiffNormInfI16) (const int16_t* src1, const int16_t* src2, int len, int64_t* out)
{
    auto m = _mm_setzero_si128();
    int i = 0;
    for (; len - i >= 8; i += 8)
    {
        const auto d = absoluteDifference16 (loadu (src1 + i), loadu (src2 + i));
        m = _mm_adds_epu16 (_mm_subs_epu16 (m, d), d); // max (m, d), unsigned
    }
    alignas (16) uint16_t l[8];
    _mm_store_si128 (reinterpret_cast<__m128i*> (l), m);
    uint32_t largest = 0;
    for (int k = 0; k < 8; ++k)
        largest = l[k] > largest ? l[k] : largest;
    for (; i < len; ++i)
    {
        const uint32_t d = absoluteDifference (loadAny (src1 + i), loadAny (src2 + i));
        largest = d > largest ? d : largest;
    }
    *out = int64_t (largest);
    SSE_BODY_END();
}

// |a - b| into 32-bit lanes, moved into the 64-bit total every 16384 steps (before a lane could
// pass 2^32), so the result stays exact however long the arrays are.
void SSE_NAME (vecDiffNormL1I16) (const int16_t* src1, const int16_t* src2, int len, int64_t* out)
{
    auto total = _mm_setzero_si128();
    int i = 0;
    while (len - i >= 8)
    {
        auto acc = _mm_setzero_si128();
        for (int steps = 0; steps < 16384 && len - i >= 8; ++steps, i += 8)
        {
            const auto d = absoluteDifference16 (loadu (src1 + i), loadu (src2 + i));
            acc = _mm_add_epi32 (acc, _mm_unpacklo_epi16 (d, _mm_setzero_si128()));
            acc = _mm_add_epi32 (acc, _mm_unpackhi_epi16 (d, _mm_setzero_si128()));
        }
        __m128i lo, hi;
        widenUnsigned32 (acc, lo, hi);
        total = _mm_add_epi64 (total, _mm_add_epi64 (lo, hi));
    }
    int64_t sum = sum64 (total);
    for (; i < len; ++i)
        sum += int64_t (absoluteDifference (loadAny (src1 + i), loadAny (src2 + i)));
    *out = sum;
    SSE_BODY_END();
}

// (a - b)^2 as |a - b|^2, an unsigned 16 x 16 -> 32-bit product (at most 65535^2), added in 64 bits.
void SSE_NAME (vecDiffSumSquaresI16) (const int16_t* src1, const int16_t* src2, int len, int64_t* out)
{
    auto acc = _mm_setzero_si128();
    int i = 0;
    for (; len - i >= 8; i += 8)
    {
        const auto d = absoluteDifference16 (loadu (src1 + i), loadu (src2 + i));
        const auto low = _mm_mullo_epi16 (d, d), high = _mm_mulhi_epu16 (d, d);
        __m128i a, b, c, e;
        widenUnsigned32 (_mm_unpacklo_epi16 (low, high), a, b);
        widenUnsigned32 (_mm_unpackhi_epi16 (low, high), c, e);
        acc = _mm_add_epi64 (acc, _mm_add_epi64 (_mm_add_epi64 (a, b), _mm_add_epi64 (c, e)));
    }
    int64_t sum = sum64 (acc);
    for (; i < len; ++i)
    {
        const uint64_t d = absoluteDifference (loadAny (src1 + i), loadAny (src2 + i));
        sum += int64_t (d * d);
    }
    *out = sum;
    SSE_BODY_END();
}

void SSE_NAME (vecNormInfF32) (const float* src, int len, float* out)
{
    *out = reduceF32<true> (src, src, len, [] (__m128 x, __m128) { return absF32 (x); });
    SSE_BODY_END();
}

void SSE_NAME (vecNormL1F32) (const float* src, int len, float* out)
{
    *out = reduceF32<false> (src, src, len, [] (__m128 x, __m128) { return absF32 (x); });
    SSE_BODY_END();
}

void SSE_NAME (vecDiffNormInfF32) (const float* src1, const float* src2, int len, float* out)
{
    *out = reduceF32<true> (src1, src2, len, [] (__m128 x, __m128 y) { return absF32 (_mm_sub_ps (x, y)); });
    SSE_BODY_END();
}

void SSE_NAME (vecDiffNormL1F32) (const float* src1, const float* src2, int len, float* out)
{
    *out = reduceF32<false> (src1, src2, len, [] (__m128 x, __m128 y) { return absF32 (_mm_sub_ps (x, y)); });
    SSE_BODY_END();
}

void SSE_NAME (vecDiffSumSquaresF32) (const float* src1, const float* src2, int len, float* out)
{
    *out = reduceF32<false> (src1, src2, len, [] (__m128 x, __m128 y)
                             {
                                 const auto d = _mm_sub_ps (x, y);
                                 return _mm_mul_ps (d, d);
                             });
    SSE_BODY_END();
}

void SSE_NAME (vecNormInfF64) (const double* src, int len, double* out)
{
    *out = reduceF64<true> (src, src, len, [] (__m128d x, __m128d) { return absF64 (x); });
    SSE_BODY_END();
}

void SSE_NAME (vecNormL1F64) (const double* src, int len, double* out)
{
    *out = reduceF64<false> (src, src, len, [] (__m128d x, __m128d) { return absF64 (x); });
    SSE_BODY_END();
}

void SSE_NAME (vecSumSquaresF64) (const double* src, int len, double* out)
{
    *out = reduceF64<false> (src, src, len, [] (__m128d x, __m128d) { return _mm_mul_pd (x, x); });
    SSE_BODY_END();
}

void SSE_NAME (vecDiffNormInfF64) (const double* src1, const double* src2, int len, double* out)
{
    *out = reduceF64<true> (src1, src2, len, [] (__m128d x, __m128d y) { return absF64 (_mm_sub_pd (x, y)); });
    SSE_BODY_END();
}

void SSE_NAME (vecDiffNormL1F64) (const double* src1, const double* src2, int len, double* out)
{
    *out = reduceF64<false> (src1, src2, len, [] (__m128d x, __m128d y) { return absF64 (_mm_sub_pd (x, y)); });
    SSE_BODY_END();
}

void SSE_NAME (vecDiffSumSquaresF64) (const double* src1, const double* src2, int len, double* out)
{
    *out = reduceF64<false> (src1, src2, len, [] (__m128d x, __m128d y)
                             {
                                 const auto d = _mm_sub_pd (x, y);
                                 return _mm_mul_pd (d, d);
                             });
    SSE_BODY_END();
}

void SSE_NAME (cplxMul) (const float* src1, const float* src2, float* dst, int len)
{
    int64_t k = 0;
    const bool a16 = isAligned16 (src1), b16 = isAligned16 (src2), d16 = isAligned16 (dst);
    for (; len - k >= 4; k += 4)
    {
        const float* a = src1 + 2 * k;
        const float* b = src2 + 2 * k;
        float* d = dst + 2 * k;
        const auto w0 = a16 ? _mm_load_ps (a) : _mm_loadu_ps (a), w1 = a16 ? _mm_load_ps (a + 4) : _mm_loadu_ps (a + 4);
        const auto x0 = b16 ? _mm_load_ps (b) : _mm_loadu_ps (b), x1 = b16 ? _mm_load_ps (b + 4) : _mm_loadu_ps (b + 4);
        const auto r0 = complexProduct (w0, x0), r1 = complexProduct (w1, x1);
        if (d16)
        {
            _mm_store_ps (d, r0);
            _mm_store_ps (d + 4, r1);
        }
        else
        {
            _mm_storeu_ps (d, r0);
            _mm_storeu_ps (d + 4, r1);
        }
    }
    for (; k < len; ++k)
        _mm_storel_pi (reinterpret_cast<__m64*> (dst + 2 * k), complexProduct (loadTwo (src1 + 2 * k), loadTwo (src2 + 2 * k)));
    SSE_BODY_END();
}

#ifdef SSE_WITH_TYPED_DOT_PRODUCTS
void SSE_NAME (vecDotProductF32Wide) (const float* src1, const float* src2, int len, double* out)
{
    auto acc0 = _mm_setzero_pd(), acc1 = acc0;
    int i = 0;
    for (; len - i >= 4; i += 4)
    {
        const auto a = _mm_loadu_ps (src1 + i), b = _mm_loadu_ps (src2 + i);
        acc0 = _mm_add_pd (acc0, _mm_mul_pd (_mm_cvtps_pd (a), _mm_cvtps_pd (b)));
        acc1 = _mm_add_pd (acc1, _mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (a, a)), _mm_cvtps_pd (_mm_movehl_ps (b, b))));
    }
    const auto s = _mm_add_pd (acc0, acc1);
    double sum = _mm_cvtsd_f64 (_mm_add_sd (s, _mm_unpackhi_pd (s, s)));
    for (; i < len; ++i)
        sum += double (src1[i]) * double (src2[i]);
    *out = sum;
}

// Real by complex: (a br, a bi) summed per part.
void SSE_NAME (vecCplxDotProductF32Wide) (const float* src1, const float* src2, int len, double* out)
{
    auto acc0 = _mm_setzero_pd(), acc1 = acc0;
    int64_t k = 0;
    for (; len - k >= 2; k += 2)
    {
        const auto b = _mm_loadu_ps (src2 + 2 * k);
        acc0 = _mm_add_pd (acc0, _mm_mul_pd (_mm_set1_pd (double (src1[k])), _mm_cvtps_pd (b)));
        acc1 = _mm_add_pd (acc1, _mm_mul_pd (_mm_set1_pd (double (src1[k + 1])), _mm_cvtps_pd (_mm_movehl_ps (b, b))));
    }
    if (k < len)
        acc0 = _mm_add_pd (acc0, _mm_mul_pd (_mm_set1_pd (double (src1[k])), _mm_cvtps_pd (loadTwo (src2 + 2 * k))));
    _mm_storeu_pd (out, _mm_add_pd (acc0, acc1));
}

// (ar br, ar bi) and (ai bi, ai br) summed apart, combined at the end.
void SSE_NAME (cplxDotProductF32Wide) (const float* src1, const float* src2, int len, double* out)
{
    auto p = _mm_setzero_pd(), q = p;
    for (int64_t k = 0; k < len; ++k)
    {
        const auto a = _mm_cvtps_pd (loadTwo (src1 + 2 * k)), b = _mm_cvtps_pd (loadTwo (src2 + 2 * k));
        p = _mm_add_pd (p, _mm_mul_pd (_mm_unpacklo_pd (a, a), b));
        q = _mm_add_pd (q, _mm_mul_pd (_mm_unpackhi_pd (a, a), _mm_shuffle_pd (b, b, 1)));
    }
    out[0] = _mm_cvtsd_f64 (p) - _mm_cvtsd_f64 (q);
    out[1] = _mm_cvtsd_f64 (_mm_unpackhi_pd (p, p)) + _mm_cvtsd_f64 (_mm_unpackhi_pd (q, q));
}

// Single precision: (a, a) by (br, bi), four lanes holding two elements' parts.
void SSE_NAME (vecCplxDotProductF32) (const float* src1, const float* src2, int len, float* out)
{
    auto acc = _mm_setzero_ps();
    int64_t k = 0;
    for (; len - k >= 2; k += 2)
    {
        const auto a = _mm_setr_ps (src1[k], src1[k], src1[k + 1], src1[k + 1]);
        acc = _mm_add_ps (acc, _mm_mul_ps (a, _mm_loadu_ps (src2 + 2 * k)));
    }
    if (k < len)
        acc = _mm_add_ps (acc, _mm_mul_ps (_mm_set1_ps (src1[k]), loadTwo (src2 + 2 * k)));
    acc = _mm_add_ps (acc, _mm_movehl_ps (acc, acc));
    _mm_storel_pi (reinterpret_cast<__m64*> (out), acc);
}

void SSE_NAME (cplxDotProductF32) (const float* src1, const float* src2, int len, float* out)
{
    auto p = _mm_setzero_ps(), q = p;
    int64_t k = 0;
    auto add = [&p, &q] (__m128 a, __m128 b)
    {
        p = _mm_add_ps (p, _mm_mul_ps (_mm_moveldup_ps (a), b));
        q = _mm_add_ps (q, _mm_mul_ps (_mm_movehdup_ps (a), _mm_shuffle_ps (b, b, _MM_SHUFFLE (2, 3, 0, 1))));
    };
    for (; len - k >= 2; k += 2)
        add (_mm_loadu_ps (src1 + 2 * k), _mm_loadu_ps (src2 + 2 * k));
    if (k < len)
        add (loadTwo (src1 + 2 * k), loadTwo (src2 + 2 * k));
    p = _mm_add_ps (p, _mm_movehl_ps (p, p));
    q = _mm_add_ps (q, _mm_movehl_ps (q, q));
    // p = (sum ar br, sum ar bi), q = (sum ai bi, sum ai br)
    const auto r = _mm_addsub_ps (p, q);
    _mm_storel_pi (reinterpret_cast<__m64*> (out), r);
}

void SSE_NAME (vecDotProductF64) (const double* src1, const double* src2, int len, double* out)
{
    auto acc0 = _mm_setzero_pd(), acc1 = acc0;
    int i = 0;
    for (; len - i >= 4; i += 4)
    {
        acc0 = _mm_add_pd (acc0, _mm_mul_pd (_mm_loadu_pd (src1 + i), _mm_loadu_pd (src2 + i)));
        acc1 = _mm_add_pd (acc1, _mm_mul_pd (_mm_loadu_pd (src1 + i + 2), _mm_loadu_pd (src2 + i + 2)));
    }
    if (len - i >= 2)
    {
        acc0 = _mm_add_pd (acc0, _mm_mul_pd (_mm_loadu_pd (src1 + i), _mm_loadu_pd (src2 + i)));
        i += 2;
    }
    if (i < len)
        acc0 = _mm_add_sd (acc0, _mm_mul_sd (loadAnySd (src1 + i), loadAnySd (src2 + i)));
    const auto s = _mm_add_pd (acc0, acc1);
    *out = _mm_cvtsd_f64 (_mm_add_sd (s, _mm_unpackhi_pd (s, s)));
}

void SSE_NAME (vecCplxDotProductF64) (const double* src1, const double* src2, int len, double* out)
{
    auto acc0 = _mm_setzero_pd(), acc1 = acc0;
    int64_t k = 0;
    for (; len - k >= 2; k += 2)
    {
        acc0 = _mm_add_pd (acc0, _mm_mul_pd (_mm_set1_pd (src1[k]), _mm_loadu_pd (src2 + 2 * k)));
        acc1 = _mm_add_pd (acc1, _mm_mul_pd (_mm_set1_pd (src1[k + 1]), _mm_loadu_pd (src2 + 2 * k + 2)));
    }
    if (k < len)
        acc0 = _mm_add_pd (acc0, _mm_mul_pd (_mm_set1_pd (src1[k]), _mm_loadu_pd (src2 + 2 * k)));
    _mm_storeu_pd (out, _mm_add_pd (acc0, acc1));
}

void SSE_NAME (cplxDotProductF64) (const double* src1, const double* src2, int len, double* out)
{
    auto p = _mm_setzero_pd(), q = p;
    for (int64_t k = 0; k < len; ++k)
    {
        const auto a = _mm_loadu_pd (src1 + 2 * k), b = _mm_loadu_pd (src2 + 2 * k);
        p = _mm_add_pd (p, _mm_mul_pd (_mm_unpacklo_pd (a, a), b));
        q = _mm_add_pd (q, _mm_mul_pd (_mm_unpackhi_pd (a, a), _mm_shuffle_pd (b, b, 1)));
    }
    _mm_storeu_pd (out, _mm_addsub_pd (p, q));
}

}

// The scaled integer products: each product of the widened integers in double, the sum times *scale,
// rounded to nearest (ties to even) and saturated, under round-to-nearest whatever the caller set.
namespace
{
    __attribute__ ((noinline)) double dotI32 (const int32_t* a, const int32_t* b, int len)
    {
        auto acc0 = _mm_setzero_pd(), acc1 = acc0;
        int i = 0;
        for (; len - i >= 4; i += 4)
        {
            const auto x = loadu (a + i), y = loadu (b + i);
            acc0 = _mm_add_pd (acc0, _mm_mul_pd (_mm_cvtepi32_pd (x), _mm_cvtepi32_pd (y)));
            acc1 = _mm_add_pd (acc1, _mm_mul_pd (_mm_cvtepi32_pd (_mm_unpackhi_epi64 (x, x)), _mm_cvtepi32_pd (_mm_unpackhi_epi64 (y, y))));
        }
        const auto s = _mm_add_pd (acc0, acc1);
        double sum = _mm_cvtsd_f64 (_mm_add_sd (s, _mm_unpackhi_pd (s, s)));
        for (; i < len; ++i)
            sum += double (a[i]) * double (b[i]);
        return sum;
    }

    __attribute__ ((noinline)) void scaledOut (const double* sums, int count, double scale, int32_t* out)
    {
        for (int p = 0; p < count; ++p)
            out[p] = saturateToInt32 (sums[p] * scale);
    }

    // Real by complex int32: (a br, a bi) per element.
    __attribute__ ((noinline)) void dotRealComplexI32 (const int32_t* a, const int32_t* b, int len, double* sums)
    {
        auto acc = _mm_setzero_pd();
        for (int64_t k = 0; k < len; ++k)
            acc = _mm_add_pd (acc, _mm_mul_pd (_mm_set1_pd (double (a[k])), _mm_cvtepi32_pd (load64 (b + 2 * k))));
        _mm_storeu_pd (sums, acc);
    }

    __attribute__ ((noinline)) void dotComplexI32 (const int32_t* a, const int32_t* b, int len, double* sums)
    {
        auto p = _mm_setzero_pd(), q = p;
        for (int64_t k = 0; k < len; ++k)
        {
            const auto x = _mm_cvtepi32_pd (load64 (a + 2 * k)), y = _mm_cvtepi32_pd (load64 (b + 2 * k));
            p = _mm_add_pd (p, _mm_mul_pd (_mm_unpacklo_pd (x, x), y));
            q = _mm_add_pd (q, _mm_mul_pd (_mm_unpackhi_pd (x, x), _mm_shuffle_pd (y, y, 1)));
        }
        _mm_storeu_pd (sums, _mm_addsub_pd (p, q));
    }

    __attribute__ ((noinline)) double dotI16I32 (const int16_t* a, const int32_t* b, int len)
    {
        auto acc0 = _mm_setzero_pd(), acc1 = acc0;
        int i = 0;
        for (; len - i >= 4; i += 4)
        {
            const auto w = load64 (a + i);
            const auto x = _mm_srai_epi32 (_mm_unpacklo_epi16 (w, w), 16);
            const auto y = loadu (b + i);
            acc0 = _mm_add_pd (acc0, _mm_mul_pd (_mm_cvtepi32_pd (x), _mm_cvtepi32_pd (y)));
            acc1 = _mm_add_pd (acc1, _mm_mul_pd (_mm_cvtepi32_pd (_mm_unpackhi_epi64 (x, x)), _mm_cvtepi32_pd (_mm_unpackhi_epi64 (y, y))));
        }
        const auto s = _mm_add_pd (acc0, acc1);
        double sum = _mm_cvtsd_f64 (_mm_add_sd (s, _mm_unpackhi_pd (s, s)));
        for (; i < len; ++i)
            sum += double (a[i]) * double (b[i]);
        return sum;
    }

    // Eight int16 products as pair sums lowered by 1 (two products of -32768 by -32768 make 2^31,
    // which then fits), widened and added into 64 bits; the caller adds the lowerings back.
    inline __m128i pairProducts64 (__m128i x, __m128i y)
    {
        const auto p = _mm_sub_epi32 (_mm_madd_epi16 (x, y), _mm_set1_epi32 (1));
        __m128i lo, hi;
        widenSigned32 (p, lo, hi);
        return _mm_add_epi64 (lo, hi);
    }

    inline int64_t productI16 (int16_t a, int16_t b) { return int64_t (int32_t (a) * int32_t (b)); }

    // The 32-bit products of four int16 pairs, widened to two 64-bit vectors.
    inline void products64 (__m128i x, __m128i y, __m128i& p01, __m128i& p23, __m128i& p45, __m128i& p67)
    {
        const auto lo = _mm_mullo_epi16 (x, y), hi = _mm_mulhi_epi16 (x, y);
        widenSigned32 (_mm_unpacklo_epi16 (lo, hi), p01, p23);
        widenSigned32 (_mm_unpackhi_epi16 (lo, hi), p45, p67);
    }
} // namespace

extern "C"
{
void SSE_NAME (vecDotProductI32Scaled) (const int32_t* src1, const int32_t* src2, int len, int32_t* out, const double* scale)
{
    const unsigned int rounding = enterNearestRounding();
    const double sum = dotI32 (src1, src2, len);
    scaledOut (&sum, 1, *scale, out);
    leaveNearestRounding (rounding);
}

void SSE_NAME (vecCplxDotProductI32Scaled) (const int32_t* src1, const int32_t* src2, int len, int32_t* out, const double* scale)
{
    const unsigned int rounding = enterNearestRounding();
    double sums[2];
    dotRealComplexI32 (src1, src2, len, sums);
    scaledOut (sums, 2, *scale, out);
    leaveNearestRounding (rounding);
}

void SSE_NAME (cplxDotProductI32Scaled) (const int32_t* src1, const int32_t* src2, int len, int32_t* out, const double* scale)
{
    const unsigned int rounding = enterNearestRounding();
    double sums[2];
    dotComplexI32 (src1, src2, len, sums);
    scaledOut (sums, 2, *scale, out);
    leaveNearestRounding (rounding);
}

void SSE_NAME (vecDotProductI16I32Scaled) (const int16_t* src1, const int32_t* src2, int len, int32_t* out, const double* scale)
{
    const unsigned int rounding = enterNearestRounding();
    const double sum = dotI16I32 (src1, src2, len);
    scaledOut (&sum, 1, *scale, out);
    leaveNearestRounding (rounding);
}

// Single products until src1 is 16-byte aligned (when it is at an even address), then 8 a step.
void SSE_NAME (vecDotProductI16) (const int16_t* src1, const int16_t* src2, int len, int64_t* out)
{
    int64_t sum = 0;
    int i = 0;
    if ((reinterpret_cast<uintptr_t> (src1) & 1) == 0)
        for (; i < len && ! isAligned16 (src1 + i); ++i)
            sum += productI16 (loadAny (src1 + i), loadAny (src2 + i));
    const bool aligned = isAligned16 (src1 + i);
    auto acc = _mm_setzero_si128();
    int64_t lowered = 0;
    for (; len - i >= 8; i += 8)
    {
        const auto x = aligned ? _mm_load_si128 (reinterpret_cast<const __m128i*> (src1 + i)) : loadu (src1 + i);
        acc = _mm_add_epi64 (acc, pairProducts64 (x, loadu (src2 + i)));
        lowered += 4;
    }
    sum += sum64 (acc) + lowered;
    for (; i < len; ++i)
        sum += productI16 (loadAny (src1 + i), loadAny (src2 + i));
    *out = sum;
}

void SSE_NAME (vecDotProductI16Unaligned) (const int16_t* src1, const int16_t* src2, int len, int64_t* out)
{
    auto acc = _mm_setzero_si128();
    int64_t lowered = 0;
    int i = 0;
    for (; len - i >= 16; i += 16)
    {
        acc = _mm_add_epi64 (acc, pairProducts64 (loadu (src1 + i), loadu (src2 + i)));
        acc = _mm_add_epi64 (acc, pairProducts64 (loadu (src1 + i + 8), loadu (src2 + i + 8)));
        lowered += 8;
    }
    if (len - i >= 8)
    {
        acc = _mm_add_epi64 (acc, pairProducts64 (loadu (src1 + i), loadu (src2 + i)));
        lowered += 4;
        i += 8;
    }
    if (len - i >= 4)
    {
        // Zero upper lanes give pair sums of 0, lowered to -1 as well.
        acc = _mm_add_epi64 (acc, pairProducts64 (load64 (src1 + i), load64 (src2 + i)));
        lowered += 4;
        i += 4;
    }
    int64_t sum = sum64 (acc) + lowered;
    for (; i < len; ++i)
        sum += productI16 (loadAny (src1 + i), loadAny (src2 + i));
    *out = sum;
}

// Real by complex int16: each a duplicated against (br, bi); the 32-bit products widened to 64 bits
// keep the (re, im) layout.
void SSE_NAME (vecCplxDotProductI16) (const int16_t* src1, const int16_t* src2, int len, int64_t* out)
{
    auto acc = _mm_setzero_si128();
    int64_t k = 0;
    for (; len - k >= 4; k += 4)
    {
        const auto a = load64 (src1 + k);
        __m128i p0, p1, p2, p3;
        products64 (_mm_unpacklo_epi16 (a, a), loadu (src2 + 2 * k), p0, p1, p2, p3);
        acc = _mm_add_epi64 (acc, _mm_add_epi64 (_mm_add_epi64 (p0, p1), _mm_add_epi64 (p2, p3)));
    }
    alignas (16) int64_t l[2];
    _mm_store_si128 (reinterpret_cast<__m128i*> (l), acc);
    for (; k < len; ++k)
    {
        l[0] += productI16 (loadAny (src1 + k), loadAny (src2 + (2 * k)));
        l[1] += productI16 (loadAny (src1 + k), loadAny (src2 + (2 * k + 1)));
    }
    out[0] = l[0];
    out[1] = l[1];
}

// (ar br, ai bi) and (ar bi, ai br) in 64-bit lanes; re = the first pair's difference, im = the
// second's sum.
void SSE_NAME (cplxDotProductI16) (const int16_t* src1, const int16_t* src2, int len, int64_t* out)
{
    auto direct = _mm_setzero_si128(), crossed = direct;
    int64_t k = 0;
    for (; len - k >= 4; k += 4)
    {
        const auto a = loadu (src1 + 2 * k), b = loadu (src2 + 2 * k);
        const auto swapped = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (b, _MM_SHUFFLE (2, 3, 0, 1)), _MM_SHUFFLE (2, 3, 0, 1));
        __m128i p0, p1, p2, p3;
        products64 (a, b, p0, p1, p2, p3);
        direct = _mm_add_epi64 (direct, _mm_add_epi64 (_mm_add_epi64 (p0, p1), _mm_add_epi64 (p2, p3)));
        products64 (a, swapped, p0, p1, p2, p3);
        crossed = _mm_add_epi64 (crossed, _mm_add_epi64 (_mm_add_epi64 (p0, p1), _mm_add_epi64 (p2, p3)));
    }
    alignas (16) int64_t d[2], c[2];
    _mm_store_si128 (reinterpret_cast<__m128i*> (d), direct);
    _mm_store_si128 (reinterpret_cast<__m128i*> (c), crossed);
    int64_t re = d[0] - d[1], im = c[0] + c[1];
    for (; k < len; ++k)
    {
        re += productI16 (loadAny (src1 + (2 * k)), loadAny (src2 + (2 * k))) - productI16 (loadAny (src1 + (2 * k + 1)), loadAny (src2 + (2 * k + 1)));
        im += productI16 (loadAny (src1 + (2 * k)), loadAny (src2 + (2 * k + 1))) + productI16 (loadAny (src1 + (2 * k + 1)), loadAny (src2 + (2 * k)));
    }
    out[0] = re;
    out[1] = im;
}
#endif
}
} // namespace tavrin::kernels
