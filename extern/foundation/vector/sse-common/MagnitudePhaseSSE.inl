// Complex magnitude and phase, and the element-wise maximum and minimum: one 128-bit code for every
// build, compiled with SSE_NAME giving the build's suffix. SSE and SSE2 instructions only, so the
// SSE3 build's copy runs on SSE2-only processors too.
// Needs: SSE_NAME (name) defined, <immintrin.h> and the build's declarations included.

#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    inline __m128 splat (uint32_t bits) { return _mm_castsi128_ps (_mm_set1_epi32 (int (bits))); }

    constexpr uint32_t smallestNormalBits = 0x00800000;
    constexpr uint32_t piBits = 0x40490FDB, halfPiBits = 0x3FC90FDB, quarterPiBits = 0x3F490FDB,
                       threeQuarterPiBits = 0x4016CBE4;

    // One Newton step on the reciprocal square root estimate: 0.5 s y (3 - s y^2).
    inline __m128 magnitudeEstimate (__m128 s)
    {
        const auto y = _mm_rsqrt_ps (s);
        const auto a = _mm_mul_ps (s, y);
        const auto b = _mm_mul_ps (y, a);
        return _mm_mul_ps (_mm_mul_ps (a, _mm_set1_ps (-0.5f)), _mm_sub_ps (b, _mm_set1_ps (3.0f)));
    }

    inline float magnitudeOne (float re, float im)
    {
        const auto s = _mm_set_ss (re * re + im * im);
        if (_mm_comige_ss (s, splat (smallestNormalBits)))
            return _mm_cvtss_f32 (magnitudeEstimate (s));
        return _mm_cvtss_f32 (_mm_sqrt_ss (s));
    }

    // Eight elements (16 floats) to eight magnitudes; all take the estimate unless one sum of squares
    // is zero, below the smallest normal float or NaN.
    inline void magnitudeGroup (__m128 v0, __m128 v1, __m128 v2, __m128 v3, __m128& m0, __m128& m1)
    {
        const auto re0 = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (2, 0, 2, 0));
        const auto im0 = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (3, 1, 3, 1));
        const auto re1 = _mm_shuffle_ps (v2, v3, _MM_SHUFFLE (2, 0, 2, 0));
        const auto im1 = _mm_shuffle_ps (v2, v3, _MM_SHUFFLE (3, 1, 3, 1));
        const auto s0 = _mm_add_ps (_mm_mul_ps (re0, re0), _mm_mul_ps (im0, im0));
        const auto s1 = _mm_add_ps (_mm_mul_ps (re1, re1), _mm_mul_ps (im1, im1));
        const auto limit = splat (smallestNormalBits);
        const auto inRange = _mm_and_ps (_mm_cmpgt_ps (s0, limit), _mm_cmpgt_ps (s1, limit));
        if (_mm_movemask_ps (inRange) == 0xF)
        {
            m0 = magnitudeEstimate (s0);
            m1 = magnitudeEstimate (s1);
        }
        else
        {
            m0 = _mm_sqrt_ps (s0);
            m1 = _mm_sqrt_ps (s1);
        }
    }

    template <bool dstAligned, bool srcAligned>
    inline int64_t magnitudeLoop (const float* src, float* dst, int64_t i, int64_t end)
    {
        for (; i < end; i += 8)
        {
            const float* s = src + 2 * i;
            __m128 m0, m1;
            if constexpr (srcAligned)
                magnitudeGroup (_mm_load_ps (s), _mm_load_ps (s + 4), _mm_load_ps (s + 8), _mm_load_ps (s + 12), m0, m1);
            else
                magnitudeGroup (_mm_loadu_ps (s), _mm_loadu_ps (s + 4), _mm_loadu_ps (s + 8), _mm_loadu_ps (s + 12), m0, m1);
            if constexpr (dstAligned)
            {
                _mm_store_ps (dst + i, m0);
                _mm_store_ps (dst + i + 4, m1);
            }
            else
            {
                _mm_storeu_ps (dst + i, m0);
                _mm_storeu_ps (dst + i + 4, m1);
            }
        }
        return i;
    }

    inline bool isAligned16 (const void* p) { return (reinterpret_cast<uintptr_t> (p) & 15) == 0; }

    inline uint32_t floatBits (float x)
    {
        uint32_t u;
        __builtin_memcpy (&u, &x, 4);
        return u;
    }

    inline float bitsFloat (uint32_t u)
    {
        float x;
        __builtin_memcpy (&x, &u, 4);
        return x;
    }

    // The angle of an element whose real part is zero, infinite or NaN, or whose imaginary part is
    // infinite or NaN. NaN results carry the NaN's payload with the sign bit cleared.
    inline float specialPhase (float re, float im)
    {
        const uint32_t reBits = floatBits (re), imBits = floatBits (im);
        const uint32_t imSign = imBits & 0x80000000u;
        const uint32_t reAbs = reBits & 0x7FFFFFFFu, imAbs = imBits & 0x7FFFFFFFu;
        const bool imNaN = imAbs > 0x7F800000u, imInf = imAbs == 0x7F800000u;
        if (reAbs == 0)
        {
            if (imAbs == 0)
                return 0.0f;
            return bitsFloat (imNaN ? imAbs : (halfPiBits | imSign));
        }
        if (reAbs > 0x7F800000u)
            return bitsFloat (reAbs);
        if (imNaN)
            return bitsFloat (imAbs);
        if (reAbs == 0x7F800000u)
        {
            const bool negative = (reBits & 0x80000000u) != 0;
            if (imInf)
                return bitsFloat ((negative ? threeQuarterPiBits : quarterPiBits) | imSign);
            return negative ? bitsFloat (piBits | imSign) : 0.0f;
        }
        return bitsFloat (halfPiBits | imSign); // finite, non-zero re; infinite im
    }

    inline __m128 reciprocal (__m128 x)
    {
        const auto y = _mm_rcp_ps (x);
        return _mm_mul_ps (y, _mm_sub_ps (_mm_set1_ps (2.0f), _mm_mul_ps (x, y)));
    }

    // Four angles from four real and four imaginary parts.
    inline __m128 phaseGroupSplit (__m128 re, __m128 im)
    {
        const auto signMask = splat (0x80000000u), infinity = splat (0x7F800000u);
        const auto one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f);

        const auto negRe = _mm_cmplt_ps (re, _mm_setzero_ps());
        auto a = _mm_andnot_ps (signMask, re);
        const auto zeroA = _mm_cmpeq_ps (a, _mm_setzero_ps());
        a = _mm_or_ps (_mm_and_ps (zeroA, one), _mm_andnot_ps (zeroA, a));
        const bool exactDivision = _mm_movemask_ps (_mm_cmpnlt_ps (a, splat (0x7B4097CE))) != 0;
        auto special = _mm_or_ps (zeroA, _mm_or_ps (_mm_cmpunord_ps (a, a), _mm_cmpeq_ps (a, infinity)));

        const auto imSign = _mm_and_ps (im, signMask);
        const auto b = _mm_andnot_ps (signMask, im);
        special = _mm_or_ps (special, _mm_or_ps (_mm_cmpunord_ps (b, b), _mm_cmpeq_ps (b, infinity)));

        __m128 t;
        if (exactDivision)
            t = _mm_div_ps (b, a);
        else
        {
            const auto y = _mm_rcp_ps (a);
            t = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (two, _mm_mul_ps (a, y)), y), b);
        }

        const auto above = _mm_cmpgt_ps (t, one);
        auto u = t;
        if (_mm_movemask_ps (above) != 0)
            u = _mm_or_ps (_mm_and_ps (above, reciprocal (t)), _mm_andnot_ps (above, t));

        const auto z = _mm_mul_ps (u, u);
        auto p = _mm_add_ps (_mm_mul_ps (splat (0x3C0C443B), z), splat (0x3E8F9E4B));
        p = _mm_add_ps (_mm_mul_ps (p, z), splat (0x3F8F63D4));
        p = _mm_add_ps (_mm_mul_ps (p, z), one);
        auto q = _mm_add_ps (_mm_mul_ps (splat (0x3D48C6AB), z), splat (0x3F10A5DF));
        q = _mm_add_ps (_mm_mul_ps (q, z), splat (0x3FBA0E7D));
        q = _mm_add_ps (_mm_mul_ps (q, z), one);
        const auto r = _mm_mul_ps (reciprocal (q), _mm_mul_ps (p, u));

        auto angle = _mm_or_ps (_mm_and_ps (above, _mm_sub_ps (splat (halfPiBits), r)), _mm_andnot_ps (above, r));
        angle = _mm_or_ps (_mm_and_ps (negRe, _mm_sub_ps (splat (piBits), angle)), _mm_andnot_ps (negRe, angle));
        angle = _mm_or_ps (angle, imSign);

        if (const int lanes = _mm_movemask_ps (special))
        {
            alignas (16) float out[4], res[4], ims[4];
            _mm_store_ps (out, angle);
            _mm_store_ps (res, re);
            _mm_store_ps (ims, im);
            for (int k = 0; k < 4; ++k)
                if ((lanes >> k) & 1)
                    out[k] = specialPhase (res[k], ims[k]);
            angle = _mm_load_ps (out);
        }
        return angle;
    }

    // Four angles from two vectors of two (re, im) elements each.
    inline __m128 phaseGroup (__m128 v0, __m128 v1)
    {
        return phaseGroupSplit (_mm_shuffle_ps (v0, v1, _MM_SHUFFLE (2, 0, 2, 0)), _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    // The estimates raise invalid and underflow on inputs they do not serve; clear what this call
    // raised and keep what the caller had set.
    inline void restorePhaseFlags (unsigned int before)
    {
        const unsigned int after = _mm_getcsr();
        const unsigned int restored = (after & ~0x11u) | (before & 0x11u);
        if (restored != after)
            _mm_setcsr (restored);
    }

    // The split magnitude: the estimate for every element, 3 in place of a zero sum (so x = 0, the
    // result +0), x ((3 - t) 0.5).
    inline __m128 magnitudeSplitGroup (__m128 re, __m128 im)
    {
        const auto s = _mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im));
        const auto zero = _mm_cmpeq_ps (s, _mm_setzero_ps());
        const auto y = _mm_rsqrt_ps (_mm_or_ps (_mm_and_ps (zero, _mm_set1_ps (3.0f)), _mm_andnot_ps (zero, s)));
        const auto x = _mm_mul_ps (s, y);
        const auto t = _mm_mul_ps (y, x);
        return _mm_mul_ps (x, _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (3.0f), t), _mm_set1_ps (0.5f)));
    }

    // 1 to 3 elements through a group whose other lanes repeat the first.
    template <typename Group>
    inline void splitTail (const float* re, const float* im, float* dst, int64_t rest, Group group)
    {
        alignas (16) float r[4], m[4], out[4];
        for (int64_t k = 0; k < 4; ++k)
        {
            r[k] = loadAny (re + (k < rest ? k : 0));
            m[k] = im[k < rest ? k : 0];
        }
        _mm_store_ps (out, group (_mm_load_ps (r), _mm_load_ps (m)));
        for (int64_t k = 0; k < rest; ++k)
            dst[k] = out[k];
    }

#ifndef SSE_MAGNITUDE_PHASE_ONLY
    // vecMaxEvery (greater) and vecMinEvery (smaller): srcDst[i] takes src[i] only when the ordered
    // comparison holds, so a NaN on either side and a zero of the other sign leave srcDst[i].
    template <bool greater>
    inline __m128 takeWhere (__m128 s, __m128 d)
    {
        const auto mask = greater ? _mm_cmpgt_ps (s, d) : _mm_cmplt_ps (s, d);
        return _mm_or_ps (_mm_and_ps (mask, s), _mm_andnot_ps (mask, d));
    }

    template <bool greater>
    inline void everyOne (const float* src, float* srcDst, int i)
    {
        const auto s = loadAnySs (src + i);
        storeAnySs (srcDst + i, takeWhere<greater> (s, loadAnySs (srcDst + i)));
    }

    template <bool greater, bool srcAligned>
    inline int everySteps (const float* src, float* srcDst, int i, int len)
    {
        auto load = [src] (int k) { return srcAligned ? _mm_load_ps (src + k) : _mm_loadu_ps (src + k); };
        for (; len - i >= 32; i += 32)
            for (int k = 0; k < 32; k += 4)
                _mm_store_ps (srcDst + i + k, takeWhere<greater> (load (i + k), _mm_load_ps (srcDst + i + k)));
        for (int step = 16; step >= 4; step /= 2)
            if (len - i >= step)
            {
                for (int k = 0; k < step; k += 4)
                    _mm_store_ps (srcDst + i + k, takeWhere<greater> (load (i + k), _mm_load_ps (srcDst + i + k)));
                i += step;
            }
        return i;
    }

    template <bool greater>
    inline void everyBody (const float* src, float* srcDst, int len)
    {
        int i = 0;
        if ((reinterpret_cast<uintptr_t> (srcDst) & 3) == 0)
        {
            int head = int (((16 - (reinterpret_cast<uintptr_t> (srcDst) & 15)) & 15) / 4);
            if (head <= len)
                for (; i < head; ++i)
                    everyOne<greater> (src, srcDst, i);
            if (isAligned16 (srcDst + i))
                i = isAligned16 (src + i) ? everySteps<greater, true> (src, srcDst, i, len)
                                          : everySteps<greater, false> (src, srcDst, i, len);
        }
        for (; i < len; ++i)
            everyOne<greater> (src, srcDst, i);
    }
#endif
} // namespace

extern "C"
{
void SSE_NAME (cplxMagnitudeKernel) (const float* src, float* dst, int64_t len)
{
    int64_t i = 0;
    if ((reinterpret_cast<uintptr_t> (dst) & 3) == 0)
        for (; i < len && ! isAligned16 (dst + i); ++i)
            storeAny (dst + i, magnitudeOne (loadAny (src + (2 * i)), loadAny (src + (2 * i + 1))));

    const int64_t end = i + ((len - i) & ~int64_t (7));
    if (! isAligned16 (dst + i))
        i = magnitudeLoop<false, false> (src, dst, i, end);
    else if (! isAligned16 (src + 2 * i))
        i = magnitudeLoop<true, false> (src, dst, i, end);
    else
        i = magnitudeLoop<true, true> (src, dst, i, end);

    if (const int64_t rest = len - i; rest > 0)
    {
        // The last 1 to 7 elements, the free positions repeating the last one.
        alignas (16) float in[16], out[8];
        for (int64_t k = 0; k < 8; ++k)
        {
            const int64_t e = i + (k < rest ? k : rest - 1);
            in[2 * k] = loadAny (src + (2 * e));
            in[2 * k + 1] = loadAny (src + (2 * e + 1));
        }
        __m128 m0, m1;
        magnitudeGroup (_mm_load_ps (in), _mm_load_ps (in + 4), _mm_load_ps (in + 8), _mm_load_ps (in + 12), m0, m1);
        _mm_store_ps (out, m0);
        _mm_store_ps (out + 4, m1);
        for (int64_t k = 0; k < rest; ++k)
            storeAny (dst + (i + k), out[k]);
    }
}

void SSE_NAME (cplxPhaseKernel) (const float* src, float* dst, int64_t len)
{
    const unsigned int before = _mm_getcsr();
    int64_t i = 0;
    for (; len - i >= 4; i += 4)
    {
        const float* s = src + 2 * i;
        const auto v0 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (s)),
                                      reinterpret_cast<const __m64*> (s + 2));
        const auto v1 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (s + 4)),
                                      reinterpret_cast<const __m64*> (s + 6));
        const auto angle = phaseGroup (v0, v1);
        _mm_storel_pi (reinterpret_cast<__m64*> (dst + i), angle);
        _mm_storeh_pi (reinterpret_cast<__m64*> (dst + i + 2), angle);
    }
    if (const int64_t rest = len - i; rest > 0)
    {
        alignas (16) float in[8] = { 1, 1, 1, 1, 1, 1, 1, 1 }, out[4];
        for (int64_t k = 0; k < 2 * rest; ++k)
            in[k] = loadAny (src + (2 * i + k));
        _mm_store_ps (out, phaseGroup (_mm_load_ps (in), _mm_load_ps (in + 4)));
        for (int64_t k = 0; k < rest; ++k)
            storeAny (dst + (i + k), out[k]);
    }

    restorePhaseFlags (before);
}

// The phase from separate real and imaginary arrays: the same groups, tail and flags as the
// interleaved body.
void SSE_NAME (cplxPhaseSplit) (const float* re, const float* im, float* dst, int64_t len)
{
    const unsigned int before = _mm_getcsr();
    int64_t i = 0;
    for (; len - i >= 4; i += 4)
        _mm_storeu_ps (dst + i, phaseGroupSplit (_mm_loadu_ps (re + i), _mm_loadu_ps (im + i)));
    if (const int64_t rest = len - i; rest > 0)
    {
        alignas (16) float r[4] = { 1, 1, 1, 1 }, m[4] = { 1, 1, 1, 1 }, out[4];
        for (int64_t k = 0; k < rest; ++k)
        {
            r[k] = loadAny (re + (i + k));
            m[k] = loadAny (im + (i + k));
        }
        _mm_store_ps (out, phaseGroupSplit (_mm_load_ps (r), _mm_load_ps (m)));
        for (int64_t k = 0; k < rest; ++k)
            dst[i + k] = out[k];
    }
    restorePhaseFlags (before);
}

#ifndef SSE_NO_MAGNITUDE_SPLIT
// One by one until dst is 16-byte aligned, then 4 a step (the results do not depend on the grouping).
void SSE_NAME (cplxMagnitudeSplit) (const float* re, const float* im, float* dst, int len)
{
    int64_t i = 0;
    auto one = [&] (int64_t k) { return _mm_cvtss_f32 (magnitudeSplitGroup (_mm_set1_ps (re[k]), _mm_set1_ps (im[k]))); };
    if ((reinterpret_cast<uintptr_t> (dst) & 3) == 0)
        for (; i < len && ! isAligned16 (dst + i); ++i)
            dst[i] = one (i);
    for (; len - i >= 4; i += 4)
        _mm_storeu_ps (dst + i, magnitudeSplitGroup (_mm_loadu_ps (re + i), _mm_loadu_ps (im + i)));
    if (i < len)
        splitTail (re + i, im + i, dst + i, len - i, magnitudeSplitGroup);
}
#endif

KernelStatus SSE_NAME (cplxMagnitude) (const float* src, float* dst, int len)
{
    if (src == nullptr || dst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    SSE_NAME (cplxMagnitudeKernel) (src, dst, len);
    return status::ok;
}

KernelStatus SSE_NAME (cplxPhase) (const float* src, float* dst, int len)
{
    if (src == nullptr || dst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    SSE_NAME (cplxPhaseKernel) (src, dst, len);
    return status::ok;
}

#ifndef SSE_MAGNITUDE_PHASE_ONLY
KernelStatus SSE_NAME (vecMaxEvery) (const float* src, float* srcDst, int len)
{
    if (src == nullptr || srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    everyBody<true> (src, srcDst, len);
    return status::ok;
}

void SSE_NAME (vecMinEvery) (const float* src, float* srcDst, int len) { everyBody<false> (src, srcDst, len); }
#endif
}
} // namespace tavrin::kernels
