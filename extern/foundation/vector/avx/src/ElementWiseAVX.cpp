/*
 * Applies arithmetic, absolute value and threshold replacement to float arrays in place. Each
 * entry point tests its pointers before the length, so a null array with a bad length reports
 * nullPointer. Most then give shapeA a small functor whose pass and one must produce the same
 * result per element, since alignment and length decide which of them an element meets. Replacing
 * below a level goes through thresholdBody instead, and some constants finish early without
 * shapeA.
 */
#include "foundation/vector/VectorKernelsAVX.h"

#include <immintrin.h>

#include "ThresholdBody.inl"
#include "UnalignedAccess.h"

// Element-wise kernels of the AVX build.
namespace tavrin::kernels
{
namespace
{
    // src read in two 16-byte halves, no alignment assumed.
    inline __m256 loadHalves (const float* p)
    {
        // The cast leaves the upper four lanes undefined; the insert overwrites them with p[4] to
        // p[7].
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p)), _mm_loadu_ps (p + 4), 1);
    }

    inline float clearSign (float x)
    {
        union
        {
            float f;
            uint32_t u;
        } v { x };
        // Dropping bit 31 turns -0.0 into +0.0 and keeps a NaN's payload, just as the vector mask
        // in Absolute does.
        v.u &= 0x7fffffffu;
        return v.f;
    }

    // Shape A: elements one at a time up to dst's 32-byte boundary, passes of 16 floats as two 8-float
    // vectors (dst aligned), the rest one at a time; the whole array one at a time when dst is not a
    // multiple of 4 bytes or the array is too short for one pass after the head.
    // op.pass (i) handles elements i to i + 15, op.one (i) element i.
    template <typename Op>
    inline void shapeA (float* dst, int len, const Op& op)
    {
        const auto address = reinterpret_cast<uintptr_t> (dst);
        // An address 20 bytes past a boundary gives (32 - 20) / 4 = 3 head elements; the outer &
        // 31 turns the 32 of an aligned address into 0.
        const int head = (address & 3) == 0 ? int ((32 - (address & 31)) & 31) / 4 : 0;
        int i = 0;
        // Stepping by whole floats never brings a dst off a 4-byte multiple to the boundary, and
        // the aligned accesses in pass would fault there. With a head of 3, 18 elements go singly
        // and 19 allow one pass.
        if ((address & 3) != 0 || len < head + 16)
        {
            for (; i < len; ++i)
                op.one (i);
            return;
        }
        for (; i < head; ++i)
            op.one (i);
        // Testing the remainder avoids computing i + 16, which could overflow for a len near
        // INT_MAX.
        for (; len - i >= 16; i += 16)
            op.pass (i);
        for (; i < len; ++i)
            op.one (i);
    }

    enum class Binary
    {
        add,
        sub,
        mul
    };

    template <Binary kind>
    inline __m256 apply (__m256 a, __m256 b)
    {
        // The kind is settled at compile time, so the loops carry no branch for it. The final else
        // takes everything that is not add or sub, so a new enumerator would multiply until it
        // gets its own case here and in the scalar overload.
        if constexpr (kind == Binary::add)
            return _mm256_add_ps (a, b);
        else if constexpr (kind == Binary::sub)
            return _mm256_sub_ps (a, b);
        else
            return _mm256_mul_ps (a, b);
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

    // srcDst[i] = srcDst[i] (op) src[i].
    template <Binary kind>
    struct WithArray
    {
        const float* src;
        float* dst;
        void pass (int i) const
        {
            // shapeA aligns dst only, so src needs the unaligned halves. src may equal dst: each
            // group of 8 is read from both before it is stored.
            const auto a = _mm256_load_ps (dst + i), b = _mm256_load_ps (dst + i + 8);
            _mm256_store_ps (dst + i, apply<kind> (a, loadHalves (src + i)));
            _mm256_store_ps (dst + i + 8, apply<kind> (b, loadHalves (src + i + 8)));
        }
        void one (int i) const { storeAny (dst + i, apply<kind> (loadAny (dst + i), loadAny (src + i))); }
    };

    // srcDst[i] = srcDst[i] (op) value.
    template <Binary kind>
    struct WithConstant
    {
        float value;
        float* dst;
        void pass (int i) const
        {
            const auto v = _mm256_set1_ps (value);
            _mm256_store_ps (dst + i, apply<kind> (_mm256_load_ps (dst + i), v));
            _mm256_store_ps (dst + i + 8, apply<kind> (_mm256_load_ps (dst + i + 8), v));
        }
        void one (int i) const { storeAny (dst + i, apply<kind> (loadAny (dst + i), value)); }
    };

    struct Absolute
    {
        float* dst;
        void pass (int i) const
        {
            // Set in all bits but the sign, so the AND needs no comparison and treats NaN like any
            // other value.
            const auto mask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
            _mm256_store_ps (dst + i, _mm256_and_ps (_mm256_load_ps (dst + i), mask));
            _mm256_store_ps (dst + i + 8, _mm256_and_ps (_mm256_load_ps (dst + i + 8), mask));
        }
        void one (int i) const { storeAny (dst + i, clearSign (loadAny (dst + i))); }
    };

    // Only the elements above level are stored (masked stores); the others are left unwritten.
    struct ReplaceAbove
    {
        float level, value;
        float* dst;
        void pass (int i) const
        {
            const auto l = _mm256_set1_ps (level), v = _mm256_set1_ps (value);
            // The ordered compare is false for NaN, so NaN elements stay, and a NaN level replaces
            // nothing. The scalar test in one behaves the same.
            const auto a = _mm256_cmp_ps (_mm256_load_ps (dst + i), l, _CMP_GT_OQ);
            const auto b = _mm256_cmp_ps (_mm256_load_ps (dst + i + 8), l, _CMP_GT_OQ);
            // The masked store looks at the top bit of each lane, which the compare has set to all
            // ones or all zeros.
            _mm256_maskstore_ps (dst + i, _mm256_castps_si256 (a), v);
            _mm256_maskstore_ps (dst + i + 8, _mm256_castps_si256 (b), v);
        }
        void one (int i) const
        {
            if (level < loadAny (dst + i))
                storeAny (dst + i, value);
        }
    };

    template <Binary kind>
    KernelStatus binaryEntry (const float* src, float* srcDst, int len)
    {
        if (src == nullptr || srcDst == nullptr)
            return status::nullPointer;
        if (len <= 0)
            return status::badSize;
        shapeA (srcDst, len, WithArray<kind> { src, srcDst });
        return status::ok;
    }
} // namespace

KernelStatus vecReplaceBelow_AVX (float* srcDst, int len, float level, float value)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    // srcDst serves as both source and destination, which makes the replacement in place.
    thresholdBody<Threshold::replaceBelow> (srcDst, srcDst, len, &level, &value);
    return status::ok;
}

KernelStatus vecReplaceAbove_AVX (float* srcDst, int len, float level, float value)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    shapeA (srcDst, len, ReplaceAbove { level, value, srcDst });
    return status::ok;
}

KernelStatus vecAddConst_AVX (float value, float* srcDst, int len)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    // Adding +0.0 would turn a -0.0 element into +0.0; returning here keeps its sign. A NaN value
    // fails the test and goes through the addition.
    if (value == 0.0f)
        return status::ok; // -0.0 too: the elements stay as they are
    shapeA (srcDst, len, WithConstant<Binary::add> { value, srcDst });
    return status::ok;
}

KernelStatus vecMulConst_AVX (float value, float* srcDst, int len)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    if (value == 1.0f)
        return status::ok;
    // A value of -0.0 compares equal and comes here too, so no product with its sign is formed.
    if (value == 0.0f)
        return vecZero_AVX (srcDst, len); // NaN and infinite elements become +0.0 as well
    shapeA (srcDst, len, WithConstant<Binary::mul> { value, srcDst });
    return status::ok;
}

KernelStatus vecAdd_AVX (const float* src, float* srcDst, int len) { return binaryEntry<Binary::add> (src, srcDst, len); }
// The array being written is the minuend: src 2 and srcDst 5 leave 3 in srcDst.
KernelStatus vecSub_AVX (const float* src, float* srcDst, int len) { return binaryEntry<Binary::sub> (src, srcDst, len); }
KernelStatus vecMul_AVX (const float* src, float* srcDst, int len) { return binaryEntry<Binary::mul> (src, srcDst, len); }

KernelStatus vecAbs_AVX (float* srcDst, int len)
{
    if (srcDst == nullptr)
        return status::nullPointer;
    if (len <= 0)
        return status::badSize;
    shapeA (srcDst, len, Absolute { srcDst });
    return status::ok;
}
} // namespace tavrin::kernels
