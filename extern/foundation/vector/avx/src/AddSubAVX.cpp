/*
 * Computes src1 + src2 or src2 - src1 into dst through one template whose flag selects the
 * operation. The complex entry points check their length, convert it to floats and call the real
 * ones, since adding complex values is just adding their parts.
 */
#include "foundation/vector/AddSubKernels.h"

#include <immintrin.h>
#include "UnalignedAccess.h"

// Three-operand addition and subtraction, AVX build: a head to dst's 32-byte boundary, then blocks of
// 8 floats in VEX-encoded 128-bit operations, then the rest; no streaming stores.
namespace tavrin::kernels
{
namespace
{
    inline uintptr_t addressOf (const void* p) { return reinterpret_cast<uintptr_t> (p); }

    template <bool subtract>
    inline KernelStatus addSub (const float* a, const float* b, float* d, int n)
    {
        if (a == nullptr || b == nullptr || d == nullptr)
            return status::nullPointer;
        if (n <= 0)
            return status::badSize;
        // The operands are swapped for subtraction: the first source is taken away from the
        // second.
        auto one = [] (float x, float y) { return subtract ? y - x : x + y; };
        auto four = [] (__m128 x, __m128 y) { return subtract ? _mm_sub_ps (y, x) : _mm_add_ps (x, y); };
        int64_t i = 0;
        const bool dstOn4 = (addressOf (d) & 3) == 0;
        // A dst address ending in 20 modulo 32 needs (32 - 20) / 4 = 3 single floats. If dst is
        // not on a float boundary, no head can align it.
        const int64_t head = dstOn4 && (addressOf (d) & 31) != 0 ? int64_t ((32 - (addressOf (d) & 31)) / 4) : 0;
        if (dstOn4 && n >= head + 8)
        {
            for (; i < head; ++i)
                d[i] = one (a[i], b[i]);
            for (; n - i >= 8; i += 8)
            {
                // The aligned store depends on the head loop; the sources may lie anywhere.
                _mm_store_ps (d + i, four (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
                _mm_store_ps (d + i + 4, four (_mm_loadu_ps (a + i + 4), _mm_loadu_ps (b + i + 4)));
            }
        }
        // Takes the tail, or the whole array when it is too short or dst is misaligned.
        for (; i < n; ++i)
            storeAny (d + i, one (loadAny (a + i), loadAny (b + i)));
        return status::ok;
    }

    // Doubling unsigned avoids signed overflow; a len of 2^30 or more comes out negative and is
    // rejected as badSize.
    inline int floatsOf (int len) { return int (uint32_t (len) * 2u); }
} // namespace

extern "C"
{
KernelStatus vecAdd3_AVX (const float* src1, const float* src2, float* dst, int n) { return addSub<false> (src1, src2, dst, n); }

KernelStatus vecSub3_AVX (const float* src1, const float* src2, float* dst, int n) { return addSub<true> (src1, src2, dst, n); }

KernelStatus cplxAdd_AVX (const float* src1, const float* src2, float* dst, int len)
{
    return len <= 0 ? status::badSize : vecAdd3_AVX (src1, src2, dst, floatsOf (len));
}

KernelStatus cplxSub_AVX (const float* src1, const float* src2, float* dst, int len)
{
    return len <= 0 ? status::badSize : vecSub3_AVX (src1, src2, dst, floatsOf (len));
}
}
} // namespace tavrin::kernels
