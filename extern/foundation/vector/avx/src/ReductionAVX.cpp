#include "foundation/vector/SpectrumKernelsAVX.h"

#include <immintrin.h>

#include <algorithm>

#define SSE_NAME(name) name##_AVX
#define REDUCTION_WIDE_SUMS
#define REDUCTION_REALIGN
#include "ReductionSSE.inl"
#include "UnalignedAccess.h"

// The AVX build's own sums (blocks of 8192 in 8-lane float accumulators), standard deviation and
// 8-lane position search.
namespace tavrin::kernels
{
namespace
{
    inline bool aligned32 (const void* p) { return (reinterpret_cast<uintptr_t> (p) & 31) == 0; }

    // Elements before the 32-byte boundary, 0 when src is on it.
    inline int64_t head32 (const float* src) { return aligned32 (src) ? 0 : int64_t (8 - addressMod (src, 32) / 4); }

    // f0 + f4, f1 + f5, f2 + f6, f3 + f7, each widened first and added in double.
    inline __m256d widenFolded (__m256 f)
    {
        return _mm256_add_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (f)), _mm256_cvtps_pd (_mm256_extractf128_ps (f, 1)));
    }

    inline __m256 low128 (__m128 x) { return _mm256_insertf128_ps (_mm256_setzero_ps(), x, 0); }

    inline double fourSum (__m256d d)
    {
        alignas (32) double l[4];
        _mm256_store_pd (l, d);
        return (l[0] + l[1]) + (l[2] + l[3]);
    }

    // The float part of a blocked sum from a 32-byte aligned p: whole groups of 32 into four 8-lane
    // sums T0..T3; with rest, U = T0 + T2 and V = T1 + T3 take one more 16, F = U + V the 8, 4, 2, 1.
    // shift is subtracted from every element, squares go to q (when wanted) in the same order.
    template <bool squares>
    struct BlockSums
    {
        __m256 f, fq;

        BlockSums (const float* p, int64_t n, __m256 shift, bool rest)
        {
            auto t0 = _mm256_setzero_ps(), t1 = t0, t2 = t0, t3 = t0;
            auto q0 = t0, q1 = t0, q2 = t0, q3 = t0;
            auto add = [shift] (__m256& s, __m256& q, __m256 x)
            {
                x = _mm256_sub_ps (x, shift);
                s = _mm256_add_ps (s, x);
                if constexpr (squares)
                    q = _mm256_add_ps (q, _mm256_mul_ps (x, x));
            };
            int64_t i = 0;
            for (; n - i >= 32; i += 32)
            {
                add (t0, q0, _mm256_load_ps (p + i));
                add (t1, q1, _mm256_load_ps (p + i + 8));
                add (t2, q2, _mm256_load_ps (p + i + 16));
                add (t3, q3, _mm256_load_ps (p + i + 24));
            }
            if (! rest)
            {
                f = _mm256_add_ps (_mm256_add_ps (t0, t2), _mm256_add_ps (t1, t3));
                fq = _mm256_add_ps (_mm256_add_ps (q0, q2), _mm256_add_ps (q1, q3));
                return;
            }
            auto u = _mm256_add_ps (t0, t2), v = _mm256_add_ps (t1, t3);
            auto uq = _mm256_add_ps (q0, q2), vq = _mm256_add_ps (q1, q3);
            if (n - i >= 16)
            {
                add (u, uq, _mm256_load_ps (p + i));
                add (v, vq, _mm256_load_ps (p + i + 8));
                i += 16;
            }
            f = _mm256_add_ps (u, v);
            fq = _mm256_add_ps (uq, vq);
            if (n - i >= 8)
            {
                add (f, fq, _mm256_load_ps (p + i));
                i += 8;
            }
            // The lanes beyond the loaded elements add x - shift of 0 only for the ones loaded.
            auto addLow = [&] (__m128 x, __m128 laneMask)
            {
                const auto d = _mm_and_ps (_mm_sub_ps (x, _mm256_castps256_ps128 (shift)), laneMask);
                f = _mm256_add_ps (f, low128 (d));
                if constexpr (squares)
                    fq = _mm256_add_ps (fq, low128 (_mm_mul_ps (d, d)));
            };
            const auto all = _mm_castsi128_ps (_mm_set1_epi32 (-1));
            if (n - i >= 4)
            {
                addLow (_mm_load_ps (p + i), all);
                i += 4;
            }
            if (n - i >= 2)
            {
                addLow (loadPair (p + i), _mm_castsi128_ps (_mm_set_epi32 (0, 0, -1, -1)));
                i += 2;
            }
            if (n - i == 1)
                addLow (loadAnySs (p + i), _mm_castsi128_ps (_mm_set_epi32 (0, 0, 0, -1)));
        }
    };

    // Element by element in double: the sum and the sum of squares of x - shift.
    inline void doubleScan (const float* src, int64_t len, double shift, double& s, double& q)
    {
        s = 0;
        q = 0;
        for (int64_t i = 0; i < len; ++i)
        {
            const double x = double (loadAny (src + i)) - shift;
            s += x;
            q += x * x;
        }
    }

    // Lane masks: the first k lanes set, loaded from maskTable + 8 - k (k = 0 to 8).
    alignas (32) constexpr int32_t maskTable[16] = { -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0 };
    inline __m256 firstLanes (int64_t k) { return _mm256_loadu_ps (reinterpret_cast<const float*> (maskTable + 8 - k)); }

    // The 8-lane search of arrays of 34 or more elements, in chunks of at most 2^20 elements: lane
    // positions are floats counted from the chunk's start (exact below 2^24), so comparison, selection and
    // position stay in 8-lane float registers; each chunk's lanes start at the running extreme and
    // take only what beats it, and their winner (the larger, then the earlier) is merged as an integer.
    template <bool greater>
    struct WideSearch
    {
        static constexpr int64_t chunk = int64_t (1) << 20;

        float best;
        int64_t bestAt = 0;

        static __m256 wins (__m256 x, __m256 m) { return _mm256_cmp_ps (x, m, greater ? _CMP_GT_OQ : _CMP_LT_OQ); }

        // x where it wins, else m: maxps (x, m) gives x only when x > m (minps likewise).
        static __m256 keep (__m256 m, __m256 x) { return greater ? _mm256_max_ps (x, m) : _mm256_min_ps (x, m); }

        // Selections by and/andnot/or: written as blends, the compiler may turn them into per-lane
        // scalar code on AVX1 (it has no 256-bit integer compare for its own form).
        static __m256 select (__m256 mask, __m256 yes, __m256 no) { return _mm256_or_ps (_mm256_and_ps (mask, yes), _mm256_andnot_ps (mask, no)); }

        // Lanes over p[0, n), lane j of vector v holding p[8 v + j]; mask limits the first and last.
        template <bool aligned>
        void run (const float* p, int64_t n, int64_t base, __m256 headMask, int64_t headCount)
        {
            auto m = _mm256_set1_ps (best);
            auto pos = _mm256_set1_ps (-1.0f);
            auto at = _mm256_setr_ps (0, 1, 2, 3, 4, 5, 6, 7);
            const auto eight = _mm256_set1_ps (8.0f);
            int64_t i = 0;
            if (headCount > 0)
            {
                const auto x = _mm256_maskload_ps (p, _mm256_castps_si256 (headMask));
                const auto t = _mm256_and_ps (wins (x, m), headMask);
                m = select (t, x, m);
                pos = select (t, at, pos);
                at = _mm256_add_ps (at, _mm256_set1_ps (float (headCount)));
                i = headCount;
            }
            auto load = [] (const float* q) { return aligned ? _mm256_load_ps (q) : _mm256_loadu_ps (q); };
            for (; n - i >= 16; i += 16)
            {
                const auto x0 = load (p + i);
                const auto t0 = wins (x0, m);
                m = keep (m, x0);
                pos = select (t0, at, pos);
                at = _mm256_add_ps (at, eight);
                const auto x1 = load (p + i + 8);
                const auto t1 = wins (x1, m);
                m = keep (m, x1);
                pos = select (t1, at, pos);
                at = _mm256_add_ps (at, eight);
            }
            if (n - i >= 8)
            {
                const auto x = load (p + i);
                const auto t = wins (x, m);
                m = select (t, x, m);
                pos = select (t, at, pos);
                at = _mm256_add_ps (at, eight);
                i += 8;
            }
            if (i < n)
            {
                const auto mask = firstLanes (n - i);
                const auto x = _mm256_maskload_ps (p + i, _mm256_castps_si256 (mask));
                const auto t = _mm256_and_ps (wins (x, m), mask);
                m = select (t, x, m);
                pos = select (t, at, pos);
            }
            alignas (32) float lm[8], lp[8];
            _mm256_store_ps (lm, m);
            _mm256_store_ps (lp, pos);
            // Three halving steps: the larger (smaller) extreme wins, equal ones go to the earlier.
            for (int width = 4; width >= 1; width /= 2)
                for (int j = 0; j < width; ++j)
                {
                    const float a = lm[j], b = lm[j + width];
                    const bool other = lp[j] < 0 || (lp[j + width] >= 0 && ((greater ? b > a : b < a) || (b == a && lp[j + width] < lp[j])));
                    if (other)
                    {
                        lm[j] = b;
                        lp[j] = lp[j + width];
                    }
                }
            if (lp[0] >= 0)
            {
                best = lm[0];
                bestAt = base + int64_t (lp[0]);
            }
        }
    };

    template <bool greater>
    inline void extremeIndexWide (const float* src, int len, float* value, int* index)
    {
        WideSearch<greater> search { loadAny (src) };
        const bool alignedLoads = multipleOf4 (src);
        const int64_t h = alignedLoads ? head32 (src) : 0;
        // The first chunk starts with the masked head of the elements before the 32-byte boundary.
        for (int64_t start = 0; start < len;)
        {
            const int64_t headCount = start == 0 ? h : 0;
            const int64_t n = std::min<int64_t> (len - start, headCount + WideSearch<greater>::chunk);
            const auto mask = firstLanes (headCount);
            if (alignedLoads)
                search.template run<true> (src + start, n, start, mask, headCount);
            else
                search.template run<false> (src + start, n, start, mask, headCount);
            start += n;
        }
        *value = search.best;
        if (index != nullptr)
            *index = int (search.bestAt);
    }

    template <bool greater>
    inline KernelStatus extremeIndexEntry (const float* src, int len, float* value, int* index)
    {
        if (src == nullptr || value == nullptr)
            return status::nullPointer;
        if (len <= 0)
            return status::badSize;
        if (index == nullptr)
            return greater ? vecMax_AVX (src, len, value) : vecMin_AVX (src, len, value);
        if (len <= 33)
            extremeIndex<greater> (src, len, value, index);
        else
            extremeIndexWide<greater> (src, len, value, index);
        return status::ok;
    }
} // namespace

extern "C"
{
void vecSumDouble_AVX (const float* src, int len, double* sum)
{
    const int64_t p = head32 (src);
    double total = 0;
    if (! multipleOf4 (src) || len < p + 8)
    {
        for (int64_t i = 0; i < len; ++i)
            total += double (loadAny (src + i));
        *sum = total;
        return;
    }
    int64_t i = 0;
    for (; i < p; ++i)
        total += double (src[i]);
    auto v = _mm256_set_pd (0, 0, 0, total), w = _mm256_setzero_pd();
    for (; len - i >= 8; i += 8)
    {
        v = _mm256_add_pd (v, _mm256_cvtps_pd (_mm_load_ps (src + i)));
        w = _mm256_add_pd (w, _mm256_cvtps_pd (_mm_load_ps (src + i + 4)));
    }
    alignas (32) double x[4];
    _mm256_store_pd (x, _mm256_add_pd (v, w));
    total = (x[0] + x[2]) + (x[1] + x[3]);
    for (; i < len; ++i)
        total += double (src[i]);
    *sum = total;
}

void vecSumBlocked_AVX (const float* src, int len, double* sum)
{
    if (! multipleOf4 (src))
    {
        vecSumDouble_AVX (src, len, sum);
        return;
    }
    auto d = _mm256_setzero_pd();
    int64_t i = 0;
    if (! aligned32 (src))
    {
        const int64_t h = head32 (src) < len ? head32 (src) : len;
        float s = 0;
        for (; i < h; ++i)
            s += src[i];
        d = _mm256_set_pd (0, 0, 0, double (s));
    }
    const auto zero = _mm256_setzero_ps();
    for (; len - i >= 8192; i += 8192)
        d = _mm256_add_pd (d, widenFolded (BlockSums<false> (src + i, 8192, zero, false).f));
    d = _mm256_add_pd (d, widenFolded (BlockSums<false> (src + i, len - i, zero, true).f));
    *sum = fourSum (d);
}

double vecMeanSum_AVX (const float* src, int len, int hint)
{
    double sum;
    if (hint == 1)
        vecSumBlocked_AVX (src, len, &sum);
    else
        vecSumDouble_AVX (src, len, &sum);
    return double (float (sum));
}

KernelStatus vecMean_AVX (const float* src, int len, float* mean, int hint)
{
    if (src == nullptr || mean == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    *mean = float (vecMeanSum_AVX (src, len, hint) / double (len));
    return status::ok;
}

// Float sums per block of 8192; the squares are taken of x - src[0], so a constant vector gives 0.
void vecStdDevBlocked_AVX (const float* src, int len, float* stdDev)
{
    double s, q;
    if (! multipleOf4 (src))
    {
        doubleScan (src, len, loadAny (src), s, q);
        *stdDev = stdDevFinish (s, q, len);
        return;
    }
    const float shiftValue = src[0];
    auto ds = _mm256_setzero_pd(), dq = ds;
    int64_t i = 0;
    if (! aligned32 (src))
    {
        const int64_t h = head32 (src) < len ? head32 (src) : len;
        float fs = 0, fq = 0;
        for (; i < h; ++i)
        {
            const float x = src[i] - shiftValue;
            fs += x;
            fq += x * x;
        }
        ds = _mm256_set_pd (0, 0, 0, double (fs));
        dq = _mm256_set_pd (0, 0, 0, double (fq));
    }
    const auto shift = _mm256_set1_ps (shiftValue);
    auto fold = [&ds, &dq] (const BlockSums<true>& b)
    {
        ds = _mm256_add_pd (ds, widenFolded (b.f));
        dq = _mm256_add_pd (dq, widenFolded (b.fq));
    };
    for (; len - i >= 8192; i += 8192)
        fold (BlockSums<true> (src + i, 8192, shift, false));
    fold (BlockSums<true> (src + i, len - i, shift, true));
    *stdDev = stdDevFinish (fourSum (ds), fourSum (dq), len);
}

// Double sums: head to the 16-byte boundary, 16 a step into four pairs of 4-lane double sums, then 8, 4,
// 2, 1.
void vecStdDevDouble_AVX (const float* src, int len, float* stdDev)
{
    double s = 0, q = 0;
    if (! multipleOf4 (src))
    {
        doubleScan (src, len, loadAny (src), s, q);
        *stdDev = stdDevFinish (s, q, len);
        return;
    }
    int64_t i = 0;
    for (; i < len && ! aligned16 (src + i); ++i)
    {
        const double x = src[i];
        s += x;
        q += x * x;
    }
    __m256d ss[4], qq[4];
    for (int j = 0; j < 4; ++j)
        ss[j] = qq[j] = _mm256_setzero_pd();
    auto add = [&] (int j, const float* p)
    {
        const auto x = _mm256_cvtps_pd (_mm_load_ps (p));
        ss[j] = _mm256_add_pd (ss[j], x);
        qq[j] = _mm256_add_pd (qq[j], _mm256_mul_pd (x, x));
    };
    for (; len - i >= 16; i += 16)
        for (int j = 0; j < 4; ++j)
            add (j, src + i + 4 * j);
    if (len - i >= 8)
    {
        add (0, src + i);
        add (1, src + i + 4);
        i += 8;
    }
    if (len - i >= 4)
    {
        add (0, src + i);
        i += 4;
    }
    const auto sAll = _mm256_add_pd (_mm256_add_pd (ss[0], ss[1]), _mm256_add_pd (ss[2], ss[3]));
    const auto qAll = _mm256_add_pd (_mm256_add_pd (qq[0], qq[1]), _mm256_add_pd (qq[2], qq[3]));
    s += fourSum (sAll);
    q += fourSum (qAll);
    for (; i < len; ++i)
    {
        const double x = src[i];
        s += x;
        q += x * x;
    }
    *stdDev = stdDevFinish (s, q, len);
}

KernelStatus vecStdDev_AVX (const float* src, int len, float* stdDev, int hint)
{
    if (src == nullptr || stdDev == nullptr)
        return status::nullPointer;
    if (len < 2)
        return status::badSize;
    if (hint == 1)
        vecStdDevBlocked_AVX (src, len, stdDev);
    else
        vecStdDevDouble_AVX (src, len, stdDev);
    return status::ok;
}

KernelStatus vecMaxIndex_AVX (const float* src, int len, float* max, int* index)
{
    return extremeIndexEntry<true> (src, len, max, index);
}

KernelStatus vecMinIndex_AVX (const float* src, int len, float* min, int* index)
{
    return extremeIndexEntry<false> (src, len, min, index);
}
}
} // namespace tavrin::kernels
