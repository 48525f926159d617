// Square root and absolute value of the SSE4 and SSE3 builds: one code compiled per build, using
// SSE3 unaligned loads. Needs: SSE_NAME (name), SSE_ANY_LANE (mask) (true when a lane of the
// comparison mask is set: a vector test on SSE4.1, the sign bits as an integer on SSE3) and
// SSE_PREFETCH_ALIGNED (whether the fully aligned square-root loop prefetches).

#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    inline __m128 loadUnaligned (const float* p) { return _mm_castsi128_ps (_mm_lddqu_si128 (reinterpret_cast<const __m128i*> (p))); }

    template <bool aligned>
    inline __m128 loadSse3 (const float* p)
    {
        return aligned ? _mm_load_ps (p) : loadUnaligned (p);
    }

    template <bool aligned>
    inline void storeSse (float* p, __m128 v)
    {
        if (aligned)
            _mm_store_ps (p, v);
        else
            _mm_storeu_ps (p, v);
    }

    // MXCSR: flags in bits 0-5 (invalid, denormal, divide-by-zero, overflow, underflow, precision),
    // the six exception masks in 0x1F80.
    constexpr unsigned int exceptionMasks = 0x1F80, flagsToClear = 0x1F, precisionFlag = 0x20;
    constexpr unsigned int flagsKeptFromCall = 0x02 | 0x08 | 0x10 | 0x20;

    inline unsigned int maskExceptions()
    {
        const auto caller = _mm_getcsr();
        if ((caller & exceptionMasks) != exceptionMasks)
            _mm_setcsr ((caller | exceptionMasks) & ~flagsToClear);
        return caller;
    }

    // Back come the caller's controls and its invalid and divide-by-zero flags; the denormal,
    // overflow, underflow and precision flags raised by the call remain.
    inline void restoreEnvironment (unsigned int caller)
    {
        const auto now = _mm_getcsr();
        if (((now ^ caller) & ~precisionFlag) != 0)
            _mm_setcsr ((caller & ~flagsKeptFromCall) | (now & flagsKeptFromCall));
    }

    inline bool exactOne (const float* src, float* dst)
    {
        const float x = loadAny (src);
        storeAnySs (dst, _mm_sqrt_ss (_mm_set_ss (x)));
        return x < 0.0f;
    }

    // Exact roots of 4 elements; true when one was below zero (ordered: -0 and NaN are not).
    template <bool srcAligned, bool dstAligned>
    inline bool exactFour (const float* src, float* dst)
    {
        const auto x = loadSse3<srcAligned> (src);
        storeSse<dstAligned> (dst, _mm_sqrt_ps (x));
        return _mm_movemask_ps (_mm_cmplt_ps (x, _mm_setzero_ps())) != 0;
    }

    // One Newton step from the estimate r ~ 1/sqrt (x): s = x r, h = -0.5 s, y = (r s - 3) h.
    // special collects the lanes whose h is infinite or NaN (zero, negative, infinite, NaN or
    // subnormal x).
    inline __m128 estimateRoot (__m128 x, __m128& special)
    {
        const auto r = _mm_rsqrt_ps (x);
        const auto s = _mm_mul_ps (x, r);
        const auto h = _mm_mul_ps (_mm_set1_ps (-0.5f), s);
        const auto y = _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (r, s), _mm_set1_ps (3.0f)), h);
        const auto exponent = _mm_castsi128_ps (_mm_set1_epi32 (0x7f800000));
        special = _mm_or_ps (special, _mm_cmpeq_ps (_mm_and_ps (h, exponent), exponent));
        return y;
    }

    // A block of 16: the estimates, or exact roots for the whole block when a lane is special.
    template <bool srcAligned, bool dstAligned, bool prefetch>
    inline bool sqrtBlock (const float* src, float* dst)
    {
        if (prefetch)
            _mm_prefetch (reinterpret_cast<const char*> (src) + 96, _MM_HINT_T0);
        __m128 x[4], y[4];
        auto special = _mm_setzero_ps();
        for (int k = 0; k < 4; ++k)
        {
            x[k] = loadSse3<srcAligned> (src + 4 * k);
            y[k] = estimateRoot (x[k], special);
        }
        if (! SSE_ANY_LANE (special))
        {
            for (int k = 0; k < 4; ++k)
                storeSse<dstAligned> (dst + 4 * k, y[k]);
            return false;
        }
        bool negative = false;
        for (int k = 0; k < 4; ++k)
            negative |= exactFour<srcAligned, dstAligned> (src + 4 * k, dst + 4 * k);
        return negative;
    }

    template <bool srcAligned, bool dstAligned, bool prefetch>
    inline bool sqrtMain (const float* src, float* dst, int& i, int len)
    {
        bool negative = false;
        for (; len - i >= 16; i += 16)
            negative |= sqrtBlock<srcAligned, dstAligned, prefetch> (src + i, dst + i);
        return negative;
    }

    // Shape C, passes of 16 as four vectors.
    template <bool srcAligned, bool dstAligned>
    inline void absMain (const float* src, float* dst, int& i, int len)
    {
        const auto mask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        for (; len - i >= 16; i += 16)
            for (int k = 0; k < 16; k += 4)
                storeSse<dstAligned> (dst + i + k, _mm_and_ps (loadSse3<srcAligned> (src + i + k), mask));
    }

    void absBody (const float* src, float* dst, int len)
    {
        const auto mask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        auto one = [&] (int i) { storeAnySs (dst + i, _mm_and_ps (loadAnySs (src + i), mask)); };
        int i = 0;
        for (; i < len && (reinterpret_cast<uintptr_t> (dst + i) & 15) >= 4; ++i)
            one (i);
        const bool dstAligned = (reinterpret_cast<uintptr_t> (dst + i) & 15) == 0;
        if (dstAligned && (reinterpret_cast<uintptr_t> (src + i) & 15) == 0)
            absMain<true, true> (src, dst, i, len);
        else if (dstAligned)
            absMain<false, true> (src, dst, i, len);
        else
            absMain<false, false> (src, dst, i, len);
        for (int step = 8; step >= 4; step /= 2)
            if (len - i >= step)
            {
                for (int k = 0; k < step; k += 4)
                    _mm_storeu_ps (dst + i + k, _mm_and_ps (loadUnaligned (src + i + k), mask));
                i += step;
            }
        for (; i < len; ++i)
            one (i);
    }
} // namespace

int SSE_NAME (vecSqrtKernel) (const float* src, float* dst, int len)
{
    const auto caller = maskExceptions();
    bool negative = false;
    int i = 0;
    for (; i < len && (reinterpret_cast<uintptr_t> (dst + i) & 12) != 0; ++i)
        negative |= exactOne (src + i, dst + i);

    const bool dstAligned = (reinterpret_cast<uintptr_t> (dst + i) & 15) == 0;
    if (dstAligned && (reinterpret_cast<uintptr_t> (src + i) & 15) == 0)
        negative |= sqrtMain<true, true, SSE_PREFETCH_ALIGNED> (src, dst, i, len);
    else if (dstAligned)
        negative |= sqrtMain<false, true, true> (src, dst, i, len);
    else
        negative |= sqrtMain<false, false, false> (src, dst, i, len);

    for (int step = 8; step >= 4; step /= 2)
        if (len - i >= step)
        {
            for (int k = 0; k < step; k += 4)
                negative |= exactFour<false, false> (src + i + k, dst + i + k);
            i += step;
        }
    for (; i < len; ++i)
        negative |= exactOne (src + i, dst + i);

    restoreEnvironment (caller);
    return negative ? 1 : 0;
}

KernelStatus SSE_NAME (vecSqrt) (float* srcDst, int len)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    return SSE_NAME (vecSqrtKernel) (srcDst, srcDst, len) != 0 ? status::sqrtOfNegative : status::ok;
}

KernelStatus SSE_NAME (vecAbs) (float* srcDst, int len)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    absBody (srcDst, srcDst, len);
    return status::ok;
}
} // namespace tavrin::kernels
