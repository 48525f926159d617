// The element-wise, multiply-add and division kernels that the SSE4 and SSE3 builds share: one code,
// compiled once per build with SSE_NAME giving the build's suffix. Only SSE and SSE2 instructions,
// so the SSE3 build's copy also runs on SSE2-only processors.
// Needs: SSE_NAME (name) defined, <immintrin.h> and the build's declarations included.

#include "ThresholdBody.inl"
#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    typedef uint64_t __attribute__ ((may_alias, aligned (1))) Bytes8;
    typedef uint32_t __attribute__ ((may_alias, aligned (1))) Bytes4;

    constexpr int64_t blockFillLimit = 0x80000; // 512 KiB: above, a fill may stream past the cache

    // Fewer than 16 bytes: two overlapping 8- or 4-byte stores, or single bytes.
    inline void zeroFew (char* p, int64_t n)
    {
        if (n >= 8)
        {
            *reinterpret_cast<Bytes8*> (p) = 0;
            *reinterpret_cast<Bytes8*> (p + n - 8) = 0;
        }
        else if (n >= 4)
        {
            *reinterpret_cast<Bytes4*> (p) = 0;
            *reinterpret_cast<Bytes4*> (p + n - 4) = 0;
        }
        else
            for (int64_t i = 0; i < n; ++i)
                p[i] = 0;
    }

    // p is 16-byte aligned; up to three 16-byte stores, then the last bytes.
    inline void zeroBelow64 (char* p, int64_t n)
    {
        const auto zero = _mm_setzero_ps();
        for (; n >= 16; n -= 16, p += 16)
            _mm_store_ps (reinterpret_cast<float*> (p), zero);
        zeroFew (p, n);
    }

    inline void zeroBlocks64 (char* p, int64_t n)
    {
        const auto zero = _mm_setzero_ps();
        for (; n >= 64; n -= 64, p += 64)
        {
            _mm_store_ps (reinterpret_cast<float*> (p), zero);
            _mm_store_ps (reinterpret_cast<float*> (p + 16), zero);
            _mm_store_ps (reinterpret_cast<float*> (p + 32), zero);
            _mm_store_ps (reinterpret_cast<float*> (p + 48), zero);
        }
        zeroBelow64 (p, n);
    }

    // Shape B: up to 3 elements to dst's 16-byte boundary (only when len > 10 and dst is a multiple of
    // 4 bytes), passes of 8 floats as two 4-float vectors, the rest one at a time; 10 or fewer
    // elements one at a time. op.pass<dstAligned, srcAligned> (i) does elements i to i + 7.
    template <typename Op>
    inline void shapeB (float* dst, const float* src, int len, const Op& op)
    {
        int i = 0;
        if (len <= 10)
        {
            for (; i < len; ++i)
                op.one (i);
            return;
        }
        const auto address = reinterpret_cast<uintptr_t> (dst);
        if ((address & 3) == 0)
            for (; (reinterpret_cast<uintptr_t> (dst + i) & 15) != 0; ++i)
                op.one (i);

        const int end = i + ((len - i) & ~7);
        const bool dstAligned = (reinterpret_cast<uintptr_t> (dst + i) & 15) == 0;
        const bool srcAligned = src != nullptr && (reinterpret_cast<uintptr_t> (src + i) & 15) == 0;
        const bool prefetch = op.prefetchAll (end - i);
        if (dstAligned && srcAligned)
            for (; i < end; i += 8)
                op.template pass<true, true> (i, prefetch);
        else if (dstAligned)
            for (; i < end; i += 8)
                op.template pass<true, false> (i, prefetch);
        else
            for (; i < end; i += 8)
                op.template pass<false, false> (i, prefetch);
        for (; i < len; ++i)
            op.one (i);
    }

    template <bool aligned>
    inline __m128 load (const float* p)
    {
        return aligned ? _mm_load_ps (p) : _mm_loadu_ps (p);
    }

    template <bool aligned>
    inline void store (float* p, __m128 v)
    {
        if (aligned)
            _mm_store_ps (p, v);
        else
            _mm_storeu_ps (p, v);
    }

    enum class Binary
    {
        add,
        sub,
        mul
    };

    template <Binary kind>
    inline __m128 apply (__m128 a, __m128 b)
    {
        if constexpr (kind == Binary::add)
            return _mm_add_ps (a, b);
        else if constexpr (kind == Binary::sub)
            return _mm_sub_ps (a, b);
        else
            return _mm_mul_ps (a, b);
    }

    template <Binary kind>
    inline float apply (float a, float b)
    {
        if constexpr (kind == Binary::add)
            return a + b;
        else if constexpr (kind == Binary::sub)
            return a - b;
        else
            return a * b;
    }

    // srcDst (op) src; src is prefetched 64 bytes ahead on every pass.
    template <Binary kind>
    struct WithArray
    {
        const float* src;
        float* dst;
        static bool prefetchAll (int) { return true; }
        template <bool dstAligned, bool srcAligned>
        void pass (int i, bool) const
        {
            _mm_prefetch (reinterpret_cast<const char*> (src + i) + 64, _MM_HINT_T0);
            const auto a = load<dstAligned> (dst + i), b = load<dstAligned> (dst + i + 4);
            store<dstAligned> (dst + i, apply<kind> (a, load<srcAligned> (src + i)));
            store<dstAligned> (dst + i + 4, apply<kind> (b, load<srcAligned> (src + i + 4)));
        }
        void one (int i) const { storeAny (dst + i, apply<kind> (loadAny (dst + i), loadAny (src + i))); }
    };

    // srcDst (op) value; past 1 MiB of floats every pass prefetches with the non-temporal hint
    // (the sum 32 bytes ahead, the product 64).
    template <Binary kind>
    struct WithConstant
    {
        float value;
        float* dst;
        static bool prefetchAll (int passElements) { return passElements > 0x40000; }
        template <bool dstAligned, bool>
        void pass (int i, bool prefetch) const
        {
            if (prefetch)
                _mm_prefetch (reinterpret_cast<const char*> (dst + i) + (kind == Binary::add ? 32 : 64), _MM_HINT_NTA);
            const auto v = _mm_set1_ps (value);
            store<dstAligned> (dst + i, apply<kind> (load<dstAligned> (dst + i), v));
            store<dstAligned> (dst + i + 4, apply<kind> (load<dstAligned> (dst + i + 4), v));
        }
        void one (int i) const { storeAny (dst + i, apply<kind> (loadAny (dst + i), value)); }
    };

    template <Binary kind>
    KernelStatus binaryEntry (const float* src, float* srcDst, int len)
    {
        if (src == nullptr || srcDst == nullptr)
            return status::nullPointer;
        if (len <= 0)
            return status::badSize;
        shapeB (srcDst, src, len, WithArray<kind> { src, srcDst });
        return status::ok;
    }

    // Four quotients from the reciprocal estimate, every product and sum rounded on its own:
    // q0 + e (q0 + e q0), with r ~ 1/b, e = 1 - b r, q0 = a r.
    inline __m128 divApproximate (__m128 b, __m128 a)
    {
        const auto r = _mm_rcp_ps (b);
        const auto e = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (b, r));
        const auto q0 = _mm_mul_ps (a, r);
        auto t = _mm_mul_ps (e, q0);
        t = _mm_add_ps (t, q0);
        t = _mm_mul_ps (t, e);
        return _mm_add_ps (q0, t);
    }

    inline bool anyZero (__m128 b) { return _mm_movemask_ps (_mm_cmpeq_ps (b, _mm_setzero_ps())) != 0; }

    inline bool anyZero (__m128 b0, __m128 b1)
    {
        const auto zero = _mm_setzero_ps();
        return _mm_movemask_ps (_mm_or_ps (_mm_cmpeq_ps (b0, zero), _mm_cmpeq_ps (b1, zero))) != 0;
    }

    union Lanes
    {
        __m128 v;
        float f[4];
        uint32_t u[4];
    };

    // A block holding a zero divisor, lane by lane: true division, the quiet NaN for a NaN divisor,
    // and for a zero divisor (either sign) +inf, -inf or the quiet NaN by the dividend alone.
    inline __m128 divExact (__m128 b, __m128 a)
    {
        Lanes divisor { b }, dividend { a }, q;
        for (int k = 0; k < 4; ++k)
        {
            const float x = dividend.f[k], y = divisor.f[k];
            if (y != y)
                q.u[k] = 0x7fc00000u;
            else if (y == 0.0f)
                q.u[k] = x > 0.0f ? 0x7f800000u : x < 0.0f ? 0xff800000u : 0x7fc00000u;
            else
                q.f[k] = x / y;
        }
        return q.v;
    }

    // The kernels' block step: approximate unless a divisor is zero.
    inline __m128 divBlock4 (__m128 b, __m128 a, int& zeroSeen)
    {
        if (! anyZero (b))
            return divApproximate (b, a);
        zeroSeen = 1;
        return divExact (b, a);
    }

    // A block of 8: the zero test covers both halves together.
    inline void divBlock8 (__m128 b0, __m128 b1, __m128 a0, __m128 a1, __m128& q0, __m128& q1, int& zeroSeen)
    {
        if (! anyZero (b0, b1))
        {
            q0 = divApproximate (b0, a0);
            q1 = divApproximate (b1, a1);
            return;
        }
        zeroSeen = 1;
        q0 = divExact (b0, a0);
        q1 = divExact (b1, a1);
    }

    // Blocks of 1 or 2 as four-lane groups: the free lanes divide 1.0 by 1.0 and never count as zero.
    inline void divSmall (const float* divisor, const float* dividend, float* dst, int n, int& zeroSeen)
    {
        Lanes b { _mm_set1_ps (1.0f) }, a { _mm_set1_ps (1.0f) };
        for (int k = 0; k < n; ++k)
        {
            b.f[k] = loadAny (divisor + k);
            a.f[k] = loadAny (dividend + k);
        }
        const Lanes q { divBlock4 (b.v, a.v, zeroSeen) };
        for (int k = 0; k < n; ++k)
            storeAny (dst + k, q.f[k]);
    }
} // namespace

void* SSE_NAME (zeroBytes) (void* dst, int64_t bytes)
{
    auto* p = static_cast<char*> (dst);
    int64_t n = bytes;
    if (n < 16)
    {
        zeroFew (p, n);
        return dst;
    }
    if (const auto misalignment = int64_t (reinterpret_cast<uintptr_t> (p) & 15))
    {
        const auto distance = 16 - misalignment;
        if (distance & 1)
            *p = 0;
        if (distance & 2)
            *reinterpret_cast<uint16_t __attribute__ ((may_alias, aligned (1)))*> (p + (distance & 1)) = 0;
        if (distance & 4)
            *reinterpret_cast<Bytes4*> (p + (distance & 3)) = 0;
        if (distance & 8)
            *reinterpret_cast<Bytes8*> (p + (distance & 7)) = 0;
        p += distance;
        n -= distance;
    }
    if (n < 64)
        zeroBelow64 (p, n);
    else if (n <= blockFillLimit)
        zeroBlocks64 (p, n);
    else if (const auto cacheSize = cpuLeaf2CacheSize(); cacheSize > 0 && n >= cacheSize)
    {
        const auto zero = _mm_setzero_ps();
        for (; n >= 16; n -= 16, p += 16)
            _mm_stream_ps (reinterpret_cast<float*> (p), zero);
        _mm_sfence(); // the streamed stores are ordered before whatever the caller does next
        zeroFew (p, n);
    }
    else
        zeroBlocks64 (p, n);
    return dst;
}

KernelStatus SSE_NAME (vecZero) (float* dst, int len)
{
    if (dst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    SSE_NAME (zeroBytes) (dst, int64_t (len) * 4);
    return status::ok;
}

KernelStatus SSE_NAME (vecReplaceBelow) (float* srcDst, int len, float level, float value)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    thresholdBody<Threshold::replaceBelow> (srcDst, srcDst, len, &level, &value);
    return status::ok;
}

KernelStatus SSE_NAME (vecReplaceAbove) (float* srcDst, int len, float level, float value)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    thresholdBody<Threshold::replaceAbove> (srcDst, srcDst, len, &level, &value);
    return status::ok;
}

KernelStatus SSE_NAME (vecAddConst) (float value, float* srcDst, int len)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    if (value == 0.0f)
        return status::ok; // -0.0 too: the elements stay as they are
    shapeB (srcDst, nullptr, len, WithConstant<Binary::add> { value, srcDst });
    return status::ok;
}

KernelStatus SSE_NAME (vecMulConst) (float value, float* srcDst, int len)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    if (value == 1.0f)
        return status::ok;
    if (value == 0.0f)
        return SSE_NAME (vecZero) (srcDst, len); // NaN and infinite elements become +0.0 as well
    shapeB (srcDst, nullptr, len, WithConstant<Binary::mul> { value, srcDst });
    return status::ok;
}

KernelStatus SSE_NAME (vecAdd) (const float* src, float* srcDst, int len) { return binaryEntry<Binary::add> (src, srcDst, len); }
KernelStatus SSE_NAME (vecSub) (const float* src, float* srcDst, int len) { return binaryEntry<Binary::sub> (src, srcDst, len); }
KernelStatus SSE_NAME (vecMul) (const float* src, float* srcDst, int len) { return binaryEntry<Binary::mul> (src, srcDst, len); }

KernelStatus SSE_NAME (vecAddProduct) (const float* src1, const float* src2, float* srcDst, int len)
{
    if (src1 == nullptr || src2 == nullptr || srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;

    // Product rounded, then the sum, in the vector and the scalar parts alike.
    auto one = [=] (int i) { storeAny (srcDst + i, loadAny (src1 + i) * loadAny (src2 + i) + loadAny (srcDst + i)); };
    const auto address = reinterpret_cast<uintptr_t> (srcDst);
    const int head = int (((16 - (address & 15)) & 15) / 4);
    if ((address & 3) != 0 || len < head + 8)
    {
        for (int i = 0; i < len; ++i)
            one (i);
        return status::ok;
    }
    int i = 0;
    for (; i < head; ++i)
        one (i);
    const int end = i + ((len - i) & ~7);
    if ((reinterpret_cast<uintptr_t> (src2 + i) & 15) == 0)
        for (; i < end; i += 8)
        {
            const auto p0 = _mm_mul_ps (_mm_loadu_ps (src1 + i), _mm_load_ps (src2 + i));
            const auto p1 = _mm_mul_ps (_mm_loadu_ps (src1 + i + 4), _mm_load_ps (src2 + i + 4));
            _mm_store_ps (srcDst + i, _mm_add_ps (p0, _mm_load_ps (srcDst + i)));
            _mm_store_ps (srcDst + i + 4, _mm_add_ps (p1, _mm_load_ps (srcDst + i + 4)));
        }
    else
        for (; i < end; i += 8)
        {
            const auto p0 = _mm_mul_ps (_mm_loadu_ps (src1 + i), _mm_loadu_ps (src2 + i));
            const auto p1 = _mm_mul_ps (_mm_loadu_ps (src1 + i + 4), _mm_loadu_ps (src2 + i + 4));
            _mm_store_ps (srcDst + i, _mm_add_ps (p0, _mm_load_ps (srcDst + i)));
            _mm_store_ps (srcDst + i + 4, _mm_add_ps (p1, _mm_load_ps (srcDst + i + 4)));
        }
    for (; i < len; ++i)
        one (i);
    return status::ok;
}

int SSE_NAME (vecDivKernel) (const float* divisor, const float* dividend, float* dst, int len)
{
    int zeroSeen = 0;
    int i = 0;
    const auto any = reinterpret_cast<uintptr_t> (divisor) | reinterpret_cast<uintptr_t> (dividend)
                     | reinterpret_cast<uintptr_t> (dst);
    if ((any & 3) != 0)
    {
        // Some pointer is not a multiple of 4 bytes: blocks of 4, then 2 and 1, all unaligned.
        for (; len - i >= 4; i += 4)
            _mm_storeu_ps (dst + i, divBlock4 (_mm_loadu_ps (divisor + i), _mm_loadu_ps (dividend + i), zeroSeen));
    }
    else
    {
        const auto address = reinterpret_cast<uintptr_t> (dst);
        if ((address & 7) == 4)
        {
            divSmall (divisor, dividend, dst, 1, zeroSeen);
            i = 1;
        }
        if (i < len && ((address + 4 * uintptr_t (i)) & 15) == 8)
        {
            const int n = len - i >= 2 ? 2 : 1;
            divSmall (divisor + i, dividend + i, dst + i, n, zeroSeen);
            i += n;
        }

        const bool sourcesAligned = ((reinterpret_cast<uintptr_t> (divisor + i) | reinterpret_cast<uintptr_t> (dividend + i)) & 15) == 0;
        __m128 q0, q1;
        if (sourcesAligned)
            for (; len - i >= 8; i += 8)
            {
                divBlock8 (_mm_load_ps (divisor + i), _mm_load_ps (divisor + i + 4), _mm_load_ps (dividend + i),
                           _mm_load_ps (dividend + i + 4), q0, q1, zeroSeen);
                _mm_store_ps (dst + i, q0);
                _mm_store_ps (dst + i + 4, q1);
            }
        else
            for (; len - i >= 8; i += 8)
            {
                divBlock8 (_mm_loadu_ps (divisor + i), _mm_loadu_ps (divisor + i + 4), _mm_loadu_ps (dividend + i),
                           _mm_loadu_ps (dividend + i + 4), q0, q1, zeroSeen);
                _mm_store_ps (dst + i, q0);
                _mm_store_ps (dst + i + 4, q1);
            }
        if (len - i >= 4)
        {
            _mm_storeu_ps (dst + i, divBlock4 (_mm_loadu_ps (divisor + i), _mm_loadu_ps (dividend + i), zeroSeen));
            i += 4;
        }
    }
    if (len - i >= 2)
    {
        divSmall (divisor + i, dividend + i, dst + i, 2, zeroSeen);
        i += 2;
    }
    if (len - i >= 1)
        divSmall (divisor + i, dividend + i, dst + i, 1, zeroSeen);
    return zeroSeen;
}

int SSE_NAME (vecDivConstByVec) (const float* divisor, const float* valuePointer, float* dst, int len)
{
    const float value = *valuePointer;
    const auto a = _mm_set1_ps (value);
    int zeroSeen = 0;
    int i = 0;
    // Free lanes of blocks of 1 and 2 divide the scalar by 1.0.
    auto small = [&] (int n)
    {
        Lanes b { _mm_set1_ps (1.0f) };
        for (int k = 0; k < n; ++k)
            b.f[k] = loadAny (divisor + (i + k));
        const Lanes q { divBlock4 (b.v, a, zeroSeen) };
        for (int k = 0; k < n; ++k)
            storeAny (dst + (i + k), q.f[k]);
        i += n;
    };
    const auto any = reinterpret_cast<uintptr_t> (divisor) | reinterpret_cast<uintptr_t> (dst);
    if ((any & 3) != 0)
    {
        for (; len - i >= 4; i += 4)
            _mm_storeu_ps (dst + i, divBlock4 (_mm_loadu_ps (divisor + i), a, zeroSeen));
    }
    else
    {
        const auto address = reinterpret_cast<uintptr_t> (dst);
        if ((address & 7) == 4)
            small (1);
        if (i < len && ((address + 4 * uintptr_t (i)) & 15) == 8)
            small (len - i >= 2 ? 2 : 1);
        const bool aligned = (reinterpret_cast<uintptr_t> (divisor + i) & 15) == 0;
        for (; len - i >= 8; i += 8)
        {
            const auto b0 = aligned ? _mm_load_ps (divisor + i) : _mm_loadu_ps (divisor + i);
            const auto b1 = aligned ? _mm_load_ps (divisor + i + 4) : _mm_loadu_ps (divisor + i + 4);
            // One zero test over all eight; with a zero, each half is a block of its own.
            if (! anyZero (b0, b1))
            {
                _mm_store_ps (dst + i, divApproximate (b0, a));
                _mm_store_ps (dst + i + 4, divApproximate (b1, a));
            }
            else
            {
                _mm_store_ps (dst + i, divBlock4 (b0, a, zeroSeen));
                _mm_store_ps (dst + i + 4, divBlock4 (b1, a, zeroSeen));
            }
        }
        if (len - i >= 4)
        {
            _mm_storeu_ps (dst + i, divBlock4 (_mm_loadu_ps (divisor + i), a, zeroSeen));
            i += 4;
        }
    }
    if (len - i >= 2)
        small (2);
    if (len - i >= 1)
        small (1);
    return zeroSeen;
}

KernelStatus SSE_NAME (vecDiv) (const float* src, float* srcDst, int len)
{
    if (src == nullptr || srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    return SSE_NAME (vecDivKernel) (src, srcDst, srcDst, len) != 0 ? status::divisionByZero : status::ok;
}
} // namespace tavrin::kernels
