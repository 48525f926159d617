// Extremum kernels for doubles and 16-bit integers of the SSE builds (SSE2 instructions), compiled with
// SSE_NAME giving the build's suffix. Needs: SSE_NAME (name) defined, <immintrin.h> and
// ExtremumKernels.h included. EXTREMUM_TEMPLATES_ONLY: only the bodies, for a build with entries of
// its own (AVX).

#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    inline bool onBoundary16 (const void* p) { return (reinterpret_cast<uintptr_t> (p) & 15) == 0; }

    // step (kept, newcomer): the kept value stays only when greater (smaller).
    template <bool greater>
    inline __m128d stepPd (__m128d kept, __m128d x) { return greater ? _mm_max_pd (kept, x) : _mm_min_pd (kept, x); }
    template <bool greater>
    inline __m128d stepSd (__m128d kept, __m128d x) { return greater ? _mm_max_sd (kept, x) : _mm_min_sd (kept, x); }

    template <bool greater>
    inline double extremeF64 (const double* src, int64_t len)
    {
        auto m = _mm_set1_pd (loadAny (src));
        int64_t i = 0;
        if ((reinterpret_cast<uintptr_t> (src) & 15) >= 8)
            i = 1;
        const bool aligned = onBoundary16 (src + i);
        auto load = [aligned] (const double* p) { return aligned ? _mm_load_pd (p) : _mm_loadu_pd (p); };
        if (len - i >= 8)
        {
            auto g0 = m, g1 = m, g2 = m, g3 = m;
            for (; len - i >= 8; i += 8)
            {
                g0 = stepPd<greater> (g0, load (src + i));
                g1 = stepPd<greater> (g1, load (src + i + 2));
                g2 = stepPd<greater> (g2, load (src + i + 4));
                g3 = stepPd<greater> (g3, load (src + i + 6));
            }
            m = stepPd<greater> (stepPd<greater> (g0, g1), stepPd<greater> (g2, g3));
        }
        if (len - i >= 4)
        {
            m = stepPd<greater> (m, load (src + i));
            m = stepPd<greater> (m, load (src + i + 2));
            i += 4;
        }
        if (len - i >= 2)
        {
            m = stepPd<greater> (m, _mm_loadu_pd (src + i));
            i += 2;
        }
        if (i < len)
            m = stepSd<greater> (m, loadAnySd (src + i));
        // step (m1, m0): m1 kept, m0 the newcomer.
        return _mm_cvtsd_f64 (stepSd<greater> (_mm_unpackhi_pd (m, m), m));
    }

    template <bool greater>
    inline __m128i stepI16 (__m128i a, __m128i b) { return greater ? _mm_max_epi16 (a, b) : _mm_min_epi16 (a, b); }

    template <bool greater>
    inline int16_t reduceI16 (__m128i m)
    {
        m = stepI16<greater> (m, _mm_shuffle_epi32 (m, _MM_SHUFFLE (1, 0, 3, 2)));
        m = stepI16<greater> (m, _mm_shuffle_epi32 (m, _MM_SHUFFLE (2, 3, 0, 1)));
        m = stepI16<greater> (m, _mm_srli_epi32 (m, 16));
        return int16_t (_mm_cvtsi128_si32 (m));
    }

    inline __m128i load32 (const int16_t* p)
    {
        int32_t v;
        std::memcpy (&v, p, 4);
        return _mm_cvtsi32_si128 (v);
    }

    // The exact extreme; short arrays by overlapping loads of their first and last elements.
    template <bool greater>
    inline int16_t extremeI16 (const int16_t* src, int64_t len)
    {
        auto loadu = [] (const int16_t* p) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); };
        if (len == 1)
            return loadAny (src);
        if (len < 4)
        {
            auto m = stepI16<greater> (load32 (src), load32 (src + len - 2));
            m = stepI16<greater> (m, _mm_srli_epi32 (m, 16));
            return int16_t (_mm_cvtsi128_si32 (m));
        }
        if (len < 8)
        {
            auto m = stepI16<greater> (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (src)),
                                       _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (src + len - 4)));
            m = stepI16<greater> (m, _mm_shuffle_epi32 (m, _MM_SHUFFLE (1, 1, 1, 1)));
            m = stepI16<greater> (m, _mm_srli_epi32 (m, 16));
            return int16_t (_mm_cvtsi128_si32 (m));
        }
        auto m = loadu (src);
        int64_t i = 8;
        if (len - i >= 32)
        {
            auto g0 = m, g1 = m, g2 = m, g3 = m;
            for (; len - i >= 32; i += 32)
            {
                g0 = stepI16<greater> (g0, loadu (src + i));
                g1 = stepI16<greater> (g1, loadu (src + i + 8));
                g2 = stepI16<greater> (g2, loadu (src + i + 16));
                g3 = stepI16<greater> (g3, loadu (src + i + 24));
            }
            m = stepI16<greater> (stepI16<greater> (g0, g1), stepI16<greater> (g2, g3));
        }
        for (; len - i >= 8; i += 8)
            m = stepI16<greater> (m, loadu (src + i));
        if (i < len)
            m = stepI16<greater> (m, loadu (src + len - 8));
        return reduceI16<greater> (m);
    }

    template <bool greater>
    inline int16_t blockExtremeI16 (const int16_t* src, int len)
    {
        auto load = [src] (int at) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (src + at)); };
        auto m0 = load (0), m1 = load (8);
        for (int i = 16; i < len; i += 16)
        {
            m0 = stepI16<greater> (m0, load (i));
            m1 = stepI16<greater> (m1, load (i + 8));
        }
        return reduceI16<greater> (stepI16<greater> (m0, m1));
    }

    inline bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }

    // The extreme (one alone first when src is 8 bytes past a 16-byte boundary, 4 a step into two
    // 2-lane extremes, then one at a time), then the first position with its bit pattern.
    template <bool greater>
    inline void extremeIndexF64 (const double* src, int len, double* value, int32_t* position)
    {
        auto m0 = _mm_set1_pd (src[0]), m1 = m0;
        int i = 0;
        if ((reinterpret_cast<uintptr_t> (src) & 15) == 8)
            i = 1; // already kept
        const bool aligned = onBoundary16 (src + i);
        auto load = [aligned] (const double* p) { return aligned ? _mm_load_pd (p) : _mm_loadu_pd (p); };
        for (; len - i >= 4; i += 4)
        {
            m0 = stepPd<greater> (m0, load (src + i));
            m1 = stepPd<greater> (m1, load (src + i + 2));
        }
        auto m = stepPd<greater> (m0, m1);
        for (; i < len; ++i)
            m = stepSd<greater> (m, loadAnySd (src + i));
        const double best = _mm_cvtsd_f64 (stepSd<greater> (_mm_unpackhi_pd (m, m), m));
        int32_t p = 0;
        for (; p + 1 < len; p += 2)
        {
            if (sameBits (src[p], best))
                break;
            if (sameBits (src[p + 1], best))
            {
                ++p;
                break;
            }
        }
        *value = best;
        *position = p;
    }
} // namespace

#ifndef EXTREMUM_TEMPLATES_ONLY
extern "C"
{
void SSE_NAME (vecMaxF64) (const double* src, int64_t len, double* out) { *out = extremeF64<true> (src, len); }
void SSE_NAME (vecMinF64) (const double* src, int64_t len, double* out) { *out = extremeF64<false> (src, len); }
void SSE_NAME (vecMaxI16) (const int16_t* src, int64_t len, int16_t* out) { *out = extremeI16<true> (src, len); }
void SSE_NAME (vecMinI16) (const int16_t* src, int64_t len, int16_t* out) { *out = extremeI16<false> (src, len); }

void SSE_NAME (vecMaxIndexF64) (const double* src, int len, double* value, int32_t* position)
{
    extremeIndexF64<true> (src, len, value, position);
}

void SSE_NAME (vecMinIndexF64) (const double* src, int len, double* value, int32_t* position)
{
    extremeIndexF64<false> (src, len, value, position);
}

int16_t SSE_NAME (vecBlockMaxI16) (const int16_t* src, int len) { return blockExtremeI16<true> (src, len); }
int16_t SSE_NAME (vecBlockMinI16) (const int16_t* src, int len) { return blockExtremeI16<false> (src, len); }

int32_t SSE_NAME (vecFindI16) (const int16_t* src, int32_t value)
{
    const auto v = _mm_set1_epi16 (int16_t (value & 0xFFFF));
    for (int32_t i = 0;; i += 16)
    {
        const auto e0 = _mm_cmpeq_epi16 (_mm_load_si128 (reinterpret_cast<const __m128i*> (src + i)), v);
        const auto e1 = _mm_cmpeq_epi16 (_mm_load_si128 (reinterpret_cast<const __m128i*> (src + i + 8)), v);
        if (const int bits = _mm_movemask_epi8 (_mm_packs_epi16 (e0, e1)))
            return i + __builtin_ctz (unsigned (bits));
    }
}
}
#endif
} // namespace tavrin::kernels
