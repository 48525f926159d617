// Three-operand float addition and subtraction and the complex entries over them: one SSE code for the
// SSE3, fourth and SSE4 builds, compiled with SSE_NAME giving the build's suffix (the AVX build has
// its own loop). Needs: SSE_NAME (name) defined, <immintrin.h> and AddSubKernels.h included.

#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    struct Add
    {
        static float one (float a, float b) { return a + b; }
        static __m128 four (__m128 a, __m128 b) { return _mm_add_ps (a, b); }
    };

    // The second operand minus the first.
    struct Sub
    {
        static float one (float a, float b) { return b - a; }
        static __m128 four (__m128 a, __m128 b) { return _mm_sub_ps (b, a); }
    };

    inline bool onBoundary (const void* p, uintptr_t bytes) { return (reinterpret_cast<uintptr_t> (p) & (bytes - 1)) == 0; }

    enum class Store
    {
        unaligned,
        aligned,
        streaming
    };

    // Blocks of 8 floats from i; loads aligned or not per source, stores as given.
    template <typename Op, Store store>
    inline int64_t blocksOf8 (const float* a, const float* b, float* d, int64_t i, int64_t n)
    {
        const bool aAligned = onBoundary (a + i, 16), bAligned = onBoundary (b + i, 16);
        auto load = [] (const float* p, bool aligned) { return aligned ? _mm_load_ps (p) : _mm_loadu_ps (p); };
        for (; n - i >= 8; i += 8)
        {
            const auto r0 = Op::four (load (a + i, aAligned), load (b + i, bAligned));
            const auto r1 = Op::four (load (a + i + 4, aAligned), load (b + i + 4, bAligned));
            if constexpr (store == Store::unaligned)
            {
                _mm_storeu_ps (d + i, r0);
                _mm_storeu_ps (d + i + 4, r1);
            }
            else if constexpr (store == Store::aligned)
            {
                _mm_store_ps (d + i, r0);
                _mm_store_ps (d + i + 4, r1);
            }
            else
            {
                _mm_stream_ps (d + i, r0);
                _mm_stream_ps (d + i + 4, r1);
            }
        }
        if constexpr (store == Store::streaming)
            _mm_sfence();
        return i;
    }

    template <typename Op>
    inline void addSubBody (const float* a, const float* b, float* d, int64_t n)
    {
        int64_t i = 0;
        if (n > 10)
        {
            if (! onBoundary (d, 4))
                i = blocksOf8<Op, Store::unaligned> (a, b, d, 0, n);
            else
            {
                for (; ! onBoundary (d + i, 16); ++i)
                    d[i] = Op::one (a[i], b[i]);
                if ((n - i) / 8 > addSubStreamingBlocks)
                    i = blocksOf8<Op, Store::streaming> (a, b, d, i, n);
                else
                    i = blocksOf8<Op, Store::aligned> (a, b, d, i, n);
            }
        }
        for (; i < n; ++i)
            storeAny (d + i, Op::one (loadAny (a + i), loadAny (b + i)));
    }

    template <typename Op>
    inline KernelStatus addSubChecked (const float* a, const float* b, float* d, int n)
    {
        if (a == nullptr || b == nullptr || d == nullptr)
            return status::nullPointer;
        if (n <= 0)
            return status::badSize;
        addSubBody<Op> (a, b, d, n);
        return status::ok;
    }

    // 2 len in 32-bit wrap-around (no signed overflow): len from 2^30 up gives a count below 1.
    inline int floatsOf (int len) { return int (uint32_t (len) * 2u); }
} // namespace

extern "C"
{
KernelStatus SSE_NAME (vecAdd3) (const float* src1, const float* src2, float* dst, int n) { return addSubChecked<Add> (src1, src2, dst, n); }

KernelStatus SSE_NAME (vecSub3) (const float* src1, const float* src2, float* dst, int n) { return addSubChecked<Sub> (src1, src2, dst, n); }

KernelStatus SSE_NAME (cplxAdd) (const float* src1, const float* src2, float* dst, int len)
{
    if (len <= 0)
        return status::badSize;
    return SSE_NAME (vecAdd3) (src1, src2, dst, floatsOf (len));
}

KernelStatus SSE_NAME (cplxSub) (const float* src1, const float* src2, float* dst, int len)
{
    if (len <= 0)
        return status::badSize;
    return SSE_NAME (vecSub3) (src1, src2, dst, floatsOf (len));
}
}
} // namespace tavrin::kernels
