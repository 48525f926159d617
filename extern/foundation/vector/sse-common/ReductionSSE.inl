// The packed-spectrum product, the sums behind mean, standard deviation, dot product and norm, and the
// extremum searches: one 128-bit code for every build, compiled with SSE_NAME giving the build's
// suffix. The packed product needs SSE3 (addsub, moveldup, movehdup).
// Needs: SSE_NAME (name) defined, <immintrin.h> and the build's declarations included.
// REDUCTION_WIDE_SUMS: the build brings its own sums, standard deviation and position searches (AVX).
// REDUCTION_REALIGN: the dot product realigns src1 with palignr (SSSE3 and up).

#include "SumFloatBlockSSE.inl"
#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    inline bool aligned16 (const void* p) { return (reinterpret_cast<uintptr_t> (p) & 15) == 0; }
    inline bool multipleOf4 (const void* p) { return (reinterpret_cast<uintptr_t> (p) & 3) == 0; }
    inline unsigned addressMod (const void* p, unsigned m) { return unsigned (reinterpret_cast<uintptr_t> (p) & (m - 1)); }

    // (a, b) x (c, d) for two pairs: (a c - b d, b c + a d), each product rounded, no fused add.
    inline __m128 complexProduct (__m128 w, __m128 x)
    {
        const auto ac = _mm_mul_ps (_mm_moveldup_ps (w), x);
        const auto bd = _mm_mul_ps (_mm_movehdup_ps (w), _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 3, 0, 1)));
        return _mm_addsub_ps (ac, bd);
    }

    template <bool dstAligned, bool srcAligned>
    inline uint32_t packedLoop (const float* src, float* srcDst, uint32_t pairs)
    {
        uint32_t k = 0;
        for (; pairs - k >= 4; k += 4)
        {
            const float* s = src + 2 * size_t (k);
            float* d = srcDst + 2 * size_t (k);
            const auto w0 = srcAligned ? _mm_load_ps (s) : _mm_loadu_ps (s);
            const auto w1 = srcAligned ? _mm_load_ps (s + 4) : _mm_loadu_ps (s + 4);
            const auto x0 = dstAligned ? _mm_load_ps (d) : _mm_loadu_ps (d);
            const auto x1 = dstAligned ? _mm_load_ps (d + 4) : _mm_loadu_ps (d + 4);
            if constexpr (dstAligned)
            {
                _mm_store_ps (d, complexProduct (w0, x0));
                _mm_store_ps (d + 4, complexProduct (w1, x1));
            }
            else
            {
                _mm_storeu_ps (d, complexProduct (w0, x0));
                _mm_storeu_ps (d + 4, complexProduct (w1, x1));
            }
        }
        return k;
    }

    inline __m128d widenLow (__m128 x) { return _mm_cvtps_pd (x); }
    inline __m128d widenHigh (__m128 x) { return _mm_cvtps_pd (_mm_movehl_ps (x, x)); }
    inline double lowPlusHigh (__m128d x) { return _mm_cvtsd_f64 (_mm_add_sd (x, _mm_unpackhi_pd (x, x))); }

    // Elements before the 16-byte boundary (for an address not a multiple of 4: while its offset in
    // the 16 bytes is 4 or more).
    inline int64_t sumHead (const float* src, int64_t len)
    {
        int64_t h = 0;
        if (multipleOf4 (src))
            while (h < len && ! aligned16 (src + h))
                ++h;
        else
            while (h < len && addressMod (src + h, 16) >= 4)
                ++h;
        return h;
    }

    inline float stdDevFinish (double s, double q, int len)
    {
        const double n = len;
        double v = n * q - s * s;
        if (! (v > 0))
            v = 0;
        v = v / (n * (n - 1));
        return float (_mm_cvtsd_f64 (_mm_sqrt_sd (_mm_setzero_pd(), _mm_set_sd (v))));
    }

    // x, x^2 for one element in double, into the low halves.
    inline void addWidened (float x, __m128d& s, __m128d& q)
    {
        const auto d = _mm_set_sd (double (x));
        s = _mm_add_sd (s, d);
        q = _mm_add_sd (q, _mm_mul_sd (d, d));
    }

    // The value-only extreme: step (kept, newcomer) keeps the kept value only when it is greater
    // (smaller), so the newcomer wins ties and NaNs on either side.
    template <bool greater>
    inline __m128 stepVec (__m128 kept, __m128 x) { return greater ? _mm_max_ps (kept, x) : _mm_min_ps (kept, x); }
    template <bool greater>
    inline __m128 stepOne (__m128 kept, __m128 x) { return greater ? _mm_max_ss (kept, x) : _mm_min_ss (kept, x); }

    template <bool greater>
    inline float extremeValue (const float* src, int64_t len)
    {
        auto m = _mm_set1_ps (loadAny (src));
        int64_t i = 0;
        auto foldAndFinish = [&] (__m128 v, int64_t from)
        {
            const auto a = stepOne<greater> (v, _mm_movehl_ps (v, v));
            const auto c = stepOne<greater> (_mm_shuffle_ps (v, v, 1), _mm_shuffle_ps (v, v, 3));
            auto r = stepOne<greater> (a, c);
            for (int64_t k = from; k < len; ++k)
                r = stepOne<greater> (r, loadAnySs (src + k));
            return _mm_cvtss_f32 (r);
        };
        if (! multipleOf4 (src))
        {
            for (; len - i >= 4; i += 4)
                m = stepVec<greater> (m, _mm_loadu_ps (src + i));
            return foldAndFinish (m, i);
        }
        for (; i < len && ! aligned16 (src + i); ++i)
            m = stepOne<greater> (m, loadAnySs (src + i));
        if (i == len)
            return _mm_cvtss_f32 (m);
        if (addressMod (src + i, 32) == 16)
        {
            if (len - i < 4)
            {
                for (; i < len; ++i)
                    m = stepOne<greater> (m, loadAnySs (src + i));
                return _mm_cvtss_f32 (m);
            }
            m = stepVec<greater> (m, _mm_load_ps (src + i));
            i += 4;
        }
        if (len - i >= 16)
        {
            auto g0 = m, g1 = m, g2 = m, g3 = m;
            for (; len - i >= 16; i += 16)
            {
                g0 = stepVec<greater> (g0, _mm_load_ps (src + i));
                g1 = stepVec<greater> (g1, _mm_load_ps (src + i + 4));
                g2 = stepVec<greater> (g2, _mm_load_ps (src + i + 8));
                g3 = stepVec<greater> (g3, _mm_load_ps (src + i + 12));
            }
            m = stepVec<greater> (stepVec<greater> (g0, g2), stepVec<greater> (g1, g3));
        }
        for (; len - i >= 4; i += 4)
            m = stepVec<greater> (m, _mm_load_ps (src + i));
        return foldAndFinish (m, i);
    }

    inline bool better (bool greater, float x, float m) { return greater ? x > m : x < m; }

    // The extreme of a 16-byte aligned block of a positive multiple of 8 elements; always one of them.
    template <bool greater>
    inline float blockExtreme (const float* src, int64_t len)
    {
        auto m0 = _mm_load_ps (src), m1 = _mm_load_ps (src + 4);
        for (int64_t i = 8; i < len; i += 8)
        {
            m0 = stepVec<greater> (m0, _mm_load_ps (src + i));
            m1 = stepVec<greater> (m1, _mm_load_ps (src + i + 4));
        }
        auto m = stepVec<greater> (m0, m1);
        m = stepVec<greater> (m, _mm_movehl_ps (m, m));
        return _mm_cvtss_f32 (stepOne<greater> (m, _mm_shuffle_ps (m, m, 1)));
    }

    // The first position in a 16-byte aligned array holding value's bit pattern; the value must occur.
    inline int64_t findBits (const float* src, float value)
    {
        const auto v = _mm_castps_si128 (_mm_set1_ps (value));
        for (int64_t i = 0;; i += 8)
        {
            const auto e0 = _mm_cmpeq_epi32 (_mm_castps_si128 (_mm_load_ps (src + i)), v);
            const auto e1 = _mm_cmpeq_epi32 (_mm_castps_si128 (_mm_load_ps (src + i + 4)), v);
            if (const int bits = _mm_movemask_ps (_mm_castsi128_ps (e0)) | (_mm_movemask_ps (_mm_castsi128_ps (e1)) << 4))
                return i + __builtin_ctz (unsigned (bits));
        }
    }

    // First occurrence of the extreme. Short arrays by one scan; long ones by blocks of 2048 whose
    // extreme is compared first and located only when it beats the running one.
    template <bool greater>
    inline void extremeIndex (const float* src, int len, float* value, int* index)
    {
        float m = loadAny (src);
        int64_t p = 0, i = 1;
        if (len >= 34 && multipleOf4 (src))
        {
            for (; i < len && ! aligned16 (src + i); ++i)
                if (better (greater, src[i], m))
                    m = src[i], p = i;
            const int64_t r = len - i, whole = r - (r & 7);
            for (int64_t done = 0; done < whole;)
            {
                const int64_t block = whole - done > 2048 ? 2048 : whole - done;
                const float* b = src + i + done;
                const float e = blockExtreme<greater> (b, block);
                if (better (greater, e, m))
                {
                    m = e;
                    p = i + done + findBits (b, e);
                }
                done += block;
            }
            i += whole;
        }
        for (; i < len; ++i)
            if (better (greater, loadAny (src + i), m))
                m = loadAny (src + i), p = i;
        *value = m;
        if (index != nullptr)
            *index = int (p);
    }

    // Sums of products: pairs into an even and an odd sum.
    inline float dotPairs (const float* a, const float* b, int len)
    {
        float even = 0, odd = 0;
        int i = 0;
        for (; len - i >= 2; i += 2)
        {
            even += loadAny (a + i) * loadAny (b + i);
            odd += loadAny (a + (i + 1)) * loadAny (b + (i + 1));
        }
        if (i < len)
            odd += loadAny (a + i) * loadAny (b + i);
        return odd + even;
    }

    // Two floats into lanes 0 and 1, the others zero.
    inline __m128 loadPair (const float* p) { return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p)); }

    // (l1 + l3) + (l0 + l2)
    inline float laneSum (__m128 v)
    {
        alignas (16) float l[4];
        _mm_store_ps (l, v);
        return (l[1] + l[3]) + (l[0] + l[2]);
    }

    struct DotSums
    {
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    };

    inline void dotOne (const float* a, const float* b, int i, DotSums& acc)
    {
        acc.a0 = _mm_add_ss (acc.a0, _mm_mul_ss (loadAnySs (a + i), loadAnySs (b + i)));
    }

    // Products one at a time into lane 0 until b is 16-byte aligned (or the array ends).
    inline int dotHead (const float* a, const float* b, int len, DotSums& acc)
    {
        int i = 0;
        for (; i < len && ! aligned16 (b + i); ++i)
            dotOne (a, b, i, acc);
        return i;
    }

    // 16 products a step, b aligned; a aligned or not.
    template <bool aAligned>
    inline int dotSteps16 (const float* a, const float* b, int len, int i, DotSums& acc)
    {
        auto load = [] (const float* p) { return aAligned ? _mm_load_ps (p) : _mm_loadu_ps (p); };
        for (; len - i >= 16; i += 16)
        {
            acc.a0 = _mm_add_ps (acc.a0, _mm_mul_ps (load (a + i), _mm_load_ps (b + i)));
            acc.a1 = _mm_add_ps (acc.a1, _mm_mul_ps (load (a + i + 4), _mm_load_ps (b + i + 4)));
            acc.a2 = _mm_add_ps (acc.a2, _mm_mul_ps (load (a + i + 8), _mm_load_ps (b + i + 8)));
            acc.a3 = _mm_add_ps (acc.a3, _mm_mul_ps (load (a + i + 12), _mm_load_ps (b + i + 12)));
        }
        return i;
    }

    // Pairs, a last single product, then (a0 + a1) + (a2 + a3) and the lanes as (l1 + l3) + (l0 + l2).
    inline float dotFinish (const float* a, const float* b, int len, int i, DotSums& acc)
    {
        for (; len - i >= 2; i += 2)
            acc.a0 = _mm_add_ps (acc.a0, _mm_mul_ps (loadPair (a + i), loadPair (b + i)));
        if (i < len)
            dotOne (a, b, i, acc);
        return laneSum (_mm_add_ps (_mm_add_ps (acc.a0, acc.a1), _mm_add_ps (acc.a2, acc.a3)));
    }

#ifdef REDUCTION_REALIGN
    // b aligned, a shift floats past its 16-byte boundary: aligned loads of a put together by palignr.
    // No load reaches past the array's last element (a step runs while 16 - shift elements remain).
    template <int shift>
    inline int dotRealignedBy (const float* a, const float* b, int len, int i, DotSums& acc)
    {
        auto v = [a] (int at) { return _mm_castps_si128 (_mm_load_ps (a + at)); };
        auto join = [] (__m128i high, __m128i low) { return _mm_castsi128_ps (_mm_alignr_epi8 (high, low, 4 * shift)); };
        auto previous = v (i - shift);
        for (; len - i >= 16 - shift; i += 12)
        {
            const auto v1 = v (i - shift + 4), v2 = v (i - shift + 8), v3 = v (i - shift + 12);
            acc.a0 = _mm_add_ps (acc.a0, _mm_mul_ps (join (v1, previous), _mm_load_ps (b + i)));
            acc.a1 = _mm_add_ps (acc.a1, _mm_mul_ps (join (v2, v1), _mm_load_ps (b + i + 4)));
            acc.a2 = _mm_add_ps (acc.a2, _mm_mul_ps (join (v3, v2), _mm_load_ps (b + i + 8)));
            previous = v3;
        }
        return i;
    }

    // One unaligned step of 4 (so the aligned vector before a + i lies inside the array), then 12 a step.
    inline int dotRealigned (const float* a, const float* b, int len, int i, DotSums& acc)
    {
        if (len - i < 4)
            return i;
        acc.a0 = _mm_add_ps (acc.a0, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_load_ps (b + i)));
        i += 4;
        switch (addressMod (a + i, 16) / 4)
        {
            case 1: return dotRealignedBy<1> (a, b, len, i, acc);
            case 2: return dotRealignedBy<2> (a, b, len, i, acc);
            default: return dotRealignedBy<3> (a, b, len, i, acc);
        }
    }
#endif
} // namespace

extern "C"
{
void SSE_NAME (packedMulKernel) (const float* src, float* srcDst, uint32_t pairs)
{
    uint32_t k;
    if (! aligned16 (srcDst))
        k = packedLoop<false, false> (src, srcDst, pairs);
    else if (! aligned16 (src))
        k = packedLoop<true, false> (src, srcDst, pairs);
    else
        k = packedLoop<true, true> (src, srcDst, pairs);
    for (; k < pairs; ++k)
    {
        const float a = src[2 * size_t (k)], b = src[2 * size_t (k) + 1];
        const float c = loadAny (srcDst + (2 * size_t (k))), d = loadAny (srcDst + (2 * size_t (k) + 1));
        storeAny (srcDst + (2 * size_t (k)), a * c - b * d);
        storeAny (srcDst + (2 * size_t (k) + 1), b * c + a * d);
    }
}

KernelStatus SSE_NAME (packedMul) (const float* src, float* srcDst, int len)
{
    if (src == nullptr || srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    storeAny (srcDst, loadAny (srcDst) * loadAny (src));
    int first = 1;
    if ((len & 1) == 0)
    {
        storeAny (srcDst + 1, loadAny (srcDst + 1) * loadAny (src + 1));
        first = 2;
    }
    if (const auto pairs = uint32_t (len - first) / 2; pairs > 0)
        SSE_NAME (packedMulKernel) (src + first, srcDst + first, pairs);
    return status::ok;
}

#ifndef REDUCTION_WIDE_SUMS
void SSE_NAME (vecSumBlocked) (const float* src, int len, double* sum)
{
    double low = 0, high = 0;
    const int64_t h = sumHead (src, len);
    for (int64_t i = 0; i < h; ++i)
        low += double (src[i]);
    if (h < len)
    {
        const bool alignedLoads = multipleOf4 (src);
        for (int64_t i = h; i < len;)
        {
            const int64_t block = len - i > 32768 ? 32768 : len - i;
            float even, odd;
            if (alignedLoads)
                sumFloatBlock<true> (src + i, block, even, odd);
            else
                sumFloatBlock<false> (src + i, block, even, odd);
            low += double (even);
            high += double (odd);
            i += block;
        }
    }
    *sum = low + high;
}

void SSE_NAME (vecSumDouble) (const float* src, int64_t len, double* sum)
{
    auto a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    int64_t i = 0;
    if (addressMod (src, 8) >= 4)
    {
        a0 = _mm_set_sd (double (src[0]));
        if (len == 1)
        {
            *sum = _mm_cvtsd_f64 (a0);
            return;
        }
        i = 1;
    }
    if (len - i >= 8)
    {
        for (; len - i >= 8; i += 8)
        {
            const auto x0 = _mm_loadu_ps (src + i), x1 = _mm_loadu_ps (src + i + 4);
            a0 = _mm_add_pd (a0, widenLow (x0));
            a1 = _mm_add_pd (a1, widenHigh (x0));
            a2 = _mm_add_pd (a2, widenLow (x1));
            a3 = _mm_add_pd (a3, widenHigh (x1));
        }
        a0 = _mm_add_pd (a0, a2);
        a1 = _mm_add_pd (a1, a3);
    }
    if (len - i >= 4)
    {
        const auto x = _mm_loadu_ps (src + i);
        a0 = _mm_add_pd (a0, widenLow (x));
        a1 = _mm_add_pd (a1, widenHigh (x));
        i += 4;
    }
    if (len - i >= 2)
    {
        a0 = _mm_add_pd (a0, _mm_set_pd (double (loadAny (src + (i + 1))), double (loadAny (src + i))));
        i += 2;
    }
    if (i < len)
        a0 = _mm_add_sd (a0, _mm_set_sd (double (loadAny (src + i))));
    *sum = lowPlusHigh (_mm_add_pd (a0, a1));
}

double SSE_NAME (vecMeanSum) (const float* src, int len, int hint)
{
    double sum;
    if (hint == 1)
        SSE_NAME (vecSumBlocked) (src, len, &sum);
    else
        SSE_NAME (vecSumDouble) (src, len, &sum);
    return double (float (sum));
}

KernelStatus SSE_NAME (vecMean) (const float* src, int len, float* mean, int hint)
{
    if (src == nullptr || mean == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    *mean = float (SSE_NAME (vecMeanSum) (src, len, hint) / double (len));
    return status::ok;
}

// The squares are taken of x - src[0] (exact for a constant vector, which so gives 0); the spread
// does not change with the shift.
void SSE_NAME (vecStdDevBlocked) (const float* src, int len, float* stdDev)
{
    const float shift = loadAny (src);
    auto s = _mm_setzero_pd(), q = s;
    int64_t i = 0;
    const int64_t h = multipleOf4 (src) ? sumHead (src, len) : len;
    for (; i < h; ++i)
        addWidened (loadAny (src + i) - shift, s, q);
    const auto k = _mm_set1_ps (shift);
    while (i < len)
    {
        const int64_t end = len - i > 1024 ? i + 1024 : len;
        auto s0 = _mm_setzero_ps(), s1 = s0, q0 = s0, q1 = s0;
        for (; end - i >= 8; i += 8)
        {
            const auto x0 = _mm_sub_ps (_mm_load_ps (src + i), k), x1 = _mm_sub_ps (_mm_load_ps (src + i + 4), k);
            s0 = _mm_add_ps (s0, x0);
            s1 = _mm_add_ps (s1, x1);
            q0 = _mm_add_ps (q0, _mm_mul_ps (x0, x0));
            q1 = _mm_add_ps (q1, _mm_mul_ps (x1, x1));
        }
        if (end - i >= 4)
        {
            const auto x = _mm_sub_ps (_mm_load_ps (src + i), k);
            s0 = _mm_add_ps (s0, x);
            q0 = _mm_add_ps (q0, _mm_mul_ps (x, x));
            i += 4;
        }
        alignas (16) float ls[8], lq[8];
        _mm_store_ps (ls, s0);
        _mm_store_ps (ls + 4, s1);
        _mm_store_ps (lq, q0);
        _mm_store_ps (lq + 4, q1);
        auto addTo = [&] (int lane)
        {
            const float x = src[i++] - shift;
            ls[lane] += x;
            lq[lane] += x * x;
        };
        if (end - i >= 2)
        {
            addTo (0);
            addTo (1);
        }
        if (i < end)
            addTo (0);
        const float a = (ls[0] + ls[1]) + (ls[2] + ls[3]), b = (ls[4] + ls[5]) + (ls[6] + ls[7]);
        const float aq = (lq[0] + lq[1]) + (lq[2] + lq[3]), bq = (lq[4] + lq[5]) + (lq[6] + lq[7]);
        s = _mm_add_pd (s, _mm_set_pd (double (b), double (a)));
        q = _mm_add_pd (q, _mm_set_pd (double (bq), double (aq)));
    }
    *stdDev = stdDevFinish (lowPlusHigh (s), lowPlusHigh (q), len);
}

void SSE_NAME (vecStdDevDouble) (const float* src, int len, float* stdDev)
{
    auto s0 = _mm_setzero_pd(), s1 = s0, q0 = s0, q1 = s0;
    int64_t i = 0;
    if (addressMod (src, 8) >= 4)
    {
        addWidened (src[0], s0, q0);
        i = 1;
    }
    if (len - i >= 4)
    {
        for (; len - i >= 4; i += 4)
        {
            const auto x = _mm_loadu_ps (src + i);
            const auto lo = widenLow (x), hi = widenHigh (x);
            s0 = _mm_add_pd (s0, lo);
            q0 = _mm_add_pd (q0, _mm_mul_pd (lo, lo));
            s1 = _mm_add_pd (s1, hi);
            q1 = _mm_add_pd (q1, _mm_mul_pd (hi, hi));
        }
        s0 = _mm_add_pd (s0, s1);
        q0 = _mm_add_pd (q0, q1);
    }
    if (len - i >= 2)
    {
        const auto d = _mm_set_pd (double (loadAny (src + (i + 1))), double (loadAny (src + i)));
        s0 = _mm_add_pd (s0, d);
        q0 = _mm_add_pd (q0, _mm_mul_pd (d, d));
        i += 2;
    }
    if (i < len)
        addWidened (loadAny (src + i), s0, q0);
    *stdDev = stdDevFinish (lowPlusHigh (s0), lowPlusHigh (q0), len);
}

KernelStatus SSE_NAME (vecStdDev) (const float* src, int len, float* stdDev, int hint)
{
    if (src == nullptr || stdDev == nullptr)
        return status::nullPointer;
    if (len < 2)
        return status::badSize;
    if (hint == 1)
        SSE_NAME (vecStdDevBlocked) (src, len, stdDev);
    else
        SSE_NAME (vecStdDevDouble) (src, len, stdDev);
    return status::ok;
}

#endif

#ifndef REDUCTION_WIDE_SUMS
void SSE_NAME (sumFloatBlock) (const float* src, int len, float* even, float* odd) { sumFloatBlock<true> (src, len, *even, *odd); }

void SSE_NAME (sumFloatBlockUnaligned) (const float* src, int len, float* even, float* odd)
{
    sumFloatBlock<false> (src, len, *even, *odd);
}

void SSE_NAME (vecBlockMaxF32) (const float* src, int len, float* out) { *out = blockExtreme<true> (src, len); }
void SSE_NAME (vecBlockMinF32) (const float* src, int len, float* out) { *out = blockExtreme<false> (src, len); }
int32_t SSE_NAME (vecFindF32) (const float* src, const float* value) { return int32_t (findBits (src, *value)); }
#endif

void SSE_NAME (vecMaxF32) (const float* src, int64_t len, float* out) { *out = extremeValue<true> (src, len); }
void SSE_NAME (vecMinF32) (const float* src, int64_t len, float* out) { *out = extremeValue<false> (src, len); }

KernelStatus SSE_NAME (vecMax) (const float* src, int len, float* out)
{
    if (src == nullptr || out == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    SSE_NAME (vecMaxF32) (src, len, out);
    return status::ok;
}

KernelStatus SSE_NAME (vecMin) (const float* src, int len, float* out)
{
    if (src == nullptr || out == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    SSE_NAME (vecMinF32) (src, len, out);
    return status::ok;
}

#ifndef REDUCTION_WIDE_SUMS
KernelStatus SSE_NAME (vecMaxIndex) (const float* src, int len, float* max, int* index)
{
    if (src == nullptr || max == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    if (index == nullptr)
        return SSE_NAME (vecMax) (src, len, max);
    extremeIndex<true> (src, len, max, index);
    return status::ok;
}

KernelStatus SSE_NAME (vecMinIndex) (const float* src, int len, float* min, int* index)
{
    if (src == nullptr || min == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    if (index == nullptr)
        return SSE_NAME (vecMin) (src, len, min);
    extremeIndex<false> (src, len, min, index);
    return status::ok;
}

#endif

KernelStatus SSE_NAME (vecDotProduct) (const float* src1, const float* src2, int len, float* result)
{
    if (src1 == nullptr || src2 == nullptr || result == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
#ifdef REDUCTION_REALIGN
    if (len < 16 || ! multipleOf4 (src1) || ! multipleOf4 (src2))
#else
    if (len < 16)
#endif
    {
        *result = dotPairs (src1, src2, len);
        return status::ok;
    }
    const float* a = src1;
    const float* b = src2;
    DotSums acc;
    int i = 0;
    if (! (aligned16 (a) && aligned16 (b)))
    {
#ifdef REDUCTION_REALIGN
        if (! aligned16 (b) && aligned16 (a))
#else
        if (! multipleOf4 (b) && multipleOf4 (a))
#endif
        {
            a = src2;
            b = src1;
        }
        i = dotHead (a, b, len, acc);
        if (! aligned16 (a + i))
        {
#ifdef REDUCTION_REALIGN
            i = dotRealigned (a, b, len, i, acc);
#else
            i = dotSteps16<false> (a, b, len, i, acc);
#endif
            *result = dotFinish (a, b, len, i, acc);
            return status::ok;
        }
    }
    i = dotSteps16<true> (a, b, len, i, acc);
    *result = dotFinish (a, b, len, i, acc);
    return status::ok;
}

void SSE_NAME (vecSumSquaresF32) (const float* src, int len, float* sum)
{
    auto acc0 = _mm_setzero_ps(), acc1 = acc0;
    int i = 0;
    if (multipleOf4 (src) && ! aligned16 (src))
    {
        const int h = int ((16 - addressMod (src, 16)) / 4);
        if (len > h)
        {
            if (h >= 2)
            {
                const auto x = loadPair (src);
                acc0 = _mm_add_ps (acc0, _mm_mul_ps (x, x));
                i = 2;
            }
            if (i < h)
            {
                const auto x = loadAnySs (src + i);
                acc0 = _mm_add_ss (acc0, _mm_mul_ss (x, x));
                ++i;
            }
        }
    }
    const bool alignedLoads = aligned16 (src + i);
    auto load = [alignedLoads] (const float* p) { return alignedLoads ? _mm_load_ps (p) : _mm_loadu_ps (p); };
    for (; len - i >= 8; i += 8)
    {
        const auto x0 = load (src + i), x1 = load (src + i + 4);
        acc0 = _mm_add_ps (acc0, _mm_mul_ps (x0, x0));
        acc1 = _mm_add_ps (acc1, _mm_mul_ps (x1, x1));
    }
    if (len - i >= 4)
    {
        const auto x = _mm_loadu_ps (src + i);
        acc0 = _mm_add_ps (acc0, _mm_mul_ps (x, x));
        i += 4;
    }
    if (len - i >= 2)
    {
        const auto x = loadPair (src + i);
        acc0 = _mm_add_ps (acc0, _mm_mul_ps (x, x));
        i += 2;
    }
    if (i < len)
    {
        const auto x = loadAnySs (src + i);
        acc0 = _mm_add_ss (acc0, _mm_mul_ss (x, x));
    }
    *sum = laneSum (_mm_add_ps (acc0, acc1));
}

KernelStatus SSE_NAME (vecNormL2) (const float* src, int len, float* norm)
{
    if (src == nullptr || norm == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    float sum;
    SSE_NAME (vecSumSquaresF32) (src, len, &sum);
    *norm = _mm_cvtss_f32 (_mm_sqrt_ss (_mm_set_ss (sum)));
    return status::ok;
}
}
} // namespace tavrin::kernels
