#include "foundation/vector/VectorKernelsAVX.h"

#include <immintrin.h>
#include "UnalignedAccess.h"

// Multiply-add, division and square root of the AVX build: shape D (masked or padded 8-element head
// and tail) for the first two, shape C for the square root.
namespace tavrin::kernels
{
namespace
{
    // 8 lanes on, then 8 off: loading 8 ints from (8 - n) gives a mask of the first n lanes.
    alignas (64) constexpr int32_t laneMasks[16] = { -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0 };

    inline __m256i firstLanes (int n) { return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (laneMasks + 8 - n)); }

    inline bool aligned32 (const void* p) { return (reinterpret_cast<uintptr_t> (p) & 31) == 0; }

    // srcDst + src1 x src2, product rounded, then the sum.
    inline void addProductStep (const float* a, const float* b, float* d)
    {
        _mm256_storeu_ps (d, _mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (a), _mm256_loadu_ps (b)), _mm256_loadu_ps (d)));
    }

    inline void addProductStepAligned (const float* a, const float* b, float* d)
    {
        _mm256_storeu_ps (d, _mm256_add_ps (_mm256_mul_ps (_mm256_load_ps (a), _mm256_load_ps (b)), _mm256_loadu_ps (d)));
    }

    inline void addProductMasked (const float* a, const float* b, float* d, int n)
    {
        const auto m = firstLanes (n);
        const auto sum = _mm256_add_ps (_mm256_mul_ps (_mm256_maskload_ps (a, m), _mm256_maskload_ps (b, m)),
                                        _mm256_maskload_ps (d, m));
        _mm256_maskstore_ps (d, m, sum);
    }

    inline void prefetch (const float* p, int distance)
    {
        _mm_prefetch (reinterpret_cast<const char*> (p) + distance, _MM_HINT_T0);
    }

    // mask ? a : b for a comparison mask. Not blendv: GCC lowers that through 256-bit integer
    // compares, which AVX lacks, into lane-by-lane code.
    inline __m256 select (__m256 mask, __m256 a, __m256 b) { return _mm256_or_ps (_mm256_and_ps (mask, a), _mm256_andnot_ps (mask, b)); }

    // Division of 8 lanes from the reciprocal estimate with two correction terms; lanes with a zero
    // divisor take infinity with the dividend's sign, or the quiet NaN for a zero or NaN dividend.
    inline __m256 divGroup (__m256 divisor, __m256 dividend, int& zeroSeen)
    {
        const auto one = _mm256_set1_ps (1.0f);
        const auto zeros = _mm256_cmp_ps (divisor, _mm256_setzero_ps(), _CMP_EQ_OQ);
        const auto d = select (zeros, one, divisor);
        const auto r = _mm256_rcp_ps (d);
        const auto e = _mm256_sub_ps (one, _mm256_mul_ps (d, r));
        const auto q0 = _mm256_mul_ps (dividend, r);
        const auto q1 = _mm256_add_ps (q0, _mm256_mul_ps (q0, e));
        auto q = _mm256_add_ps (q0, _mm256_mul_ps (q1, e));
        if (_mm256_movemask_ps (zeros) != 0)
        {
            zeroSeen = 1;
            const auto signMask = _mm256_castsi256_ps (_mm256_set1_epi32 (int32_t (0x80000000u)));
            const auto infinity = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7f800000));
            const auto quietNaN = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fc00000));
            // A NaN dividend compares unequal to itself, so "not zero and not NaN" is one ordered test.
            const auto ordinary = _mm256_cmp_ps (dividend, _mm256_setzero_ps(), _CMP_NEQ_OQ);
            const auto signedInfinity = _mm256_or_ps (_mm256_and_ps (dividend, signMask), infinity);
            const auto special = select (ordinary, signedInfinity, quietNaN);
            q = select (zeros, special, q);
        }
        return q;
    }

    // 1 to 8 elements through a scratch group padded with 1.0 / 1.0, which never counts as zero.
    inline void divPadded (const float* divisor, const float* dividend, float* dst, int n, int& zeroSeen)
    {
        alignas (64) float scratch[16];
        for (int i = 0; i < 16; ++i)
            scratch[i] = 1.0f;
        for (int i = 0; i < n; ++i)
        {
            scratch[i] = loadAny (divisor + i);
            scratch[8 + i] = loadAny (dividend + i);
        }
        _mm256_store_ps (scratch, divGroup (_mm256_load_ps (scratch), _mm256_load_ps (scratch + 8), zeroSeen));
        for (int i = 0; i < n; ++i)
            storeAny (dst + i, scratch[i]);
    }

    // Bits 0-4 of MXCSR are the invalid, denormal, divide-by-zero, overflow and underflow flags, bit 5
    // the precision flag, 0x1F80 the six exception masks.
    constexpr unsigned int exceptionMasks = 0x1F80, flagsToClear = 0x1F, precisionFlag = 0x20;
    constexpr unsigned int flagsKeptFromCall = 0x02 | 0x08 | 0x10 | 0x20;

    inline unsigned int maskExceptions()
    {
        const auto caller = _mm_getcsr();
        if ((caller & exceptionMasks) != exceptionMasks)
            _mm_setcsr ((caller | exceptionMasks) & ~flagsToClear);
        return caller;
    }

    // The caller's controls and its invalid and divide-by-zero flags come back; denormal, overflow,
    // underflow and precision flags raised by the call remain.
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

    // Exact square roots of 8 elements; true when one was below zero (ordered: -0 and NaN are not).
    inline bool exactEight (const float* src, float* dst)
    {
        const auto x = _mm256_loadu_ps (src);
        _mm256_storeu_ps (dst, _mm256_sqrt_ps (x));
        return _mm256_movemask_ps (_mm256_cmp_ps (x, _mm256_setzero_ps(), _CMP_LT_OQ)) != 0;
    }

    // One Newton step from the estimate: y = (r s - 3) (-0.5 s) = 0.5 s (3 - r s), with s = x r.
    // special collects the lanes whose s is infinite or NaN (zero, negative, infinite, NaN or
    // subnormal x), for which the estimate is no good.
    inline __m256 estimateRoot (__m256 x, __m256& special)
    {
        const auto r = _mm256_rsqrt_ps (x);
        const auto s = _mm256_mul_ps (x, r);
        const auto y = _mm256_mul_ps (_mm256_sub_ps (_mm256_mul_ps (r, s), _mm256_set1_ps (3.0f)),
                                      _mm256_mul_ps (_mm256_set1_ps (-0.5f), s));
        const auto exponent = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7f800000));
        special = _mm256_or_ps (special, _mm256_cmp_ps (_mm256_and_ps (s, exponent), exponent, _CMP_EQ_OQ));
        return y;
    }

    // 32 elements: the estimates are stored unless a lane is special, then the whole pass is exact.
    template <bool srcAligned, bool dstAligned>
    inline bool sqrtPass (const float* src, float* dst)
    {
        __m256 x[4], y[4];
        auto special = _mm256_setzero_ps();
        for (int k = 0; k < 4; ++k)
        {
            x[k] = srcAligned ? _mm256_load_ps (src + 8 * k) : _mm256_loadu_ps (src + 8 * k);
            y[k] = estimateRoot (x[k], special);
        }
        if (_mm256_movemask_ps (special) == 0)
        {
            for (int k = 0; k < 4; ++k)
                if (dstAligned)
                    _mm256_store_ps (dst + 8 * k, y[k]);
                else
                    _mm256_storeu_ps (dst + 8 * k, y[k]);
            return false;
        }
        bool negative = false;
        for (int k = 0; k < 4; ++k)
            negative |= exactEight (src + 8 * k, dst + 8 * k);
        return negative;
    }

    template <bool srcAligned, bool dstAligned>
    inline bool sqrtMain (const float* src, float* dst, int& i, int len)
    {
        bool negative = false;
        for (; len - i >= 32; i += 32)
            negative |= sqrtPass<srcAligned, dstAligned> (src + i, dst + i);
        return negative;
    }
} // namespace

int addProductKernel_AVX (const float* src1, const float* src2, float* dst, int len, int d1, int d2, int d3)
{
    int i = 0;
    const auto address = reinterpret_cast<uintptr_t> (dst);
    if ((address & 0x3c) != 0)
    {
        auto head = 16 - int ((address & 63) / 4);
        head = head < len ? head : len;
        if (head >= 8)
        {
            addProductStep (src1, src2, dst);
            i = 8;
        }
        if (head - i > 0)
            addProductMasked (src1 + i, src2 + i, dst + i, head - i);
        i = head;
    }

    const auto* a = src1 + i;
    const auto* b = src2 + i;
    auto* d = dst + i;
    int n = len - i;
    if (! aligned32 (a) || ! aligned32 (b))
    {
        for (; n >= 32; n -= 32, a += 32, b += 32, d += 32)
        {
            if (d1 > 0)
            {
                prefetch (a, d1);
                prefetch (a, d1 + 64);
                prefetch (b, d2);
                prefetch (b, d2 + 64);
                prefetch (d, d3);
                prefetch (d, d3 + 64);
            }
            for (int k = 0; k < 32; k += 8)
                addProductStep (a + k, b + k, d + k);
        }
        if (n >= 16)
        {
            addProductStep (a, b, d);
            addProductStep (a + 8, b + 8, d + 8);
            n -= 16, a += 16, b += 16, d += 16;
        }
    }
    else if (d1 > 0)
    {
        for (; n >= 16; n -= 16, a += 16, b += 16, d += 16)
        {
            prefetch (a, d1);
            prefetch (b, d2);
            prefetch (d, d3);
            addProductStepAligned (a, b, d);
            addProductStepAligned (a + 8, b + 8, d + 8);
        }
    }
    else
    {
        for (; n >= 32; n -= 32, a += 32, b += 32, d += 32)
            for (int k = 0; k < 32; k += 8)
                addProductStepAligned (a + k, b + k, d + k);
        if (n >= 16)
        {
            addProductStepAligned (a, b, d);
            addProductStepAligned (a + 8, b + 8, d + 8);
            n -= 16, a += 16, b += 16, d += 16;
        }
    }

    if (n >= 8)
    {
        addProductStep (a, b, d);
        n -= 8, a += 8, b += 8, d += 8;
    }
    if (n > 0)
        addProductMasked (a, b, d, n);
    return 0;
}

KernelStatus vecAddProduct_AVX (const float* src1, const float* src2, float* srcDst, int len)
{
    if (src1 == nullptr || src2 == nullptr || srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    // Prefetch once the three arrays together exceed 32 KiB.
    const int distance = int64_t (len) * 12 > 32768 ? 256 : 0;
    addProductKernel_AVX (src1, src2, srcDst, len, distance, distance, distance);
    return status::ok;
}

int divKernel_AVX (const float* divisor, const float* dividend, float* dst, int len)
{
    int zeroSeen = 0;
    int i = 0;
    const auto address = reinterpret_cast<uintptr_t> (dst);
    if ((address & 0x1c) != 0)
    {
        auto head = 8 - int ((address & 31) / 4);
        head = head < len ? head : len;
        divPadded (divisor, dividend, dst, head, zeroSeen);
        i = head;
    }

    if (aligned32 (dst + i))
    {
        if (aligned32 (divisor + i) && aligned32 (dividend + i))
            for (; len - i >= 16; i += 16)
            {
                const auto q0 = divGroup (_mm256_load_ps (divisor + i), _mm256_load_ps (dividend + i), zeroSeen);
                const auto q1 = divGroup (_mm256_load_ps (divisor + i + 8), _mm256_load_ps (dividend + i + 8), zeroSeen);
                _mm256_store_ps (dst + i, q0);
                _mm256_store_ps (dst + i + 8, q1);
            }
        else
            for (; len - i >= 16; i += 16)
            {
                const auto q0 = divGroup (_mm256_loadu_ps (divisor + i), _mm256_loadu_ps (dividend + i), zeroSeen);
                const auto q1 = divGroup (_mm256_loadu_ps (divisor + i + 8), _mm256_loadu_ps (dividend + i + 8), zeroSeen);
                _mm256_store_ps (dst + i, q0);
                _mm256_store_ps (dst + i + 8, q1);
            }
    }
    for (; len - i >= 8; i += 8)
        _mm256_storeu_ps (dst + i, divGroup (_mm256_loadu_ps (divisor + i), _mm256_loadu_ps (dividend + i), zeroSeen));
    if (len - i > 0)
        divPadded (divisor + i, dividend + i, dst + i, len - i, zeroSeen);
    return zeroSeen;
}

KernelStatus vecDiv_AVX (const float* src, float* srcDst, int len)
{
    if (src == nullptr || srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    return divKernel_AVX (src, srcDst, srcDst, len) != 0 ? status::divisionByZero : status::ok;
}

int sqrtKernel_AVX (const float* src, float* dst, int len)
{
    const auto caller = maskExceptions();
    bool negative = false;
    int i = 0;
    for (; i < len && (reinterpret_cast<uintptr_t> (dst + i) & 0x1c) != 0; ++i)
        negative |= exactOne (src + i, dst + i);

    if (aligned32 (dst + i) && aligned32 (src + i))
        negative |= sqrtMain<true, true> (src, dst, i, len);
    else if (aligned32 (dst + i))
        negative |= sqrtMain<false, true> (src, dst, i, len);
    else
        negative |= sqrtMain<false, false> (src, dst, i, len);

    for (int step = 16; step >= 8; step /= 2)
        if (len - i >= step)
        {
            for (int k = 0; k < step; k += 8)
                negative |= exactEight (src + i + k, dst + i + k);
            i += step;
        }
    for (; i < len; ++i)
        negative |= exactOne (src + i, dst + i);

    restoreEnvironment (caller);
    return negative ? 1 : 0;
}

KernelStatus vecSqrt_AVX (float* srcDst, int len)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    return sqrtKernel_AVX (srcDst, srcDst, len) != 0 ? status::sqrtOfNegative : status::ok;
}
} // namespace tavrin::kernels
