// The 128-bit threshold body, the same code in every build (included into each build's own
// translation unit, where it stays local). src and dst may be the same array; every element is
// written. Keep (x) is the per-build choice of comparison: cmple (level, x) keeps x when
// level <= x (NaN fails it and becomes value); cmplt (level, x) replaces x when level < x (NaN stays).
#include "UnalignedAccess.h"

namespace
{
enum class Threshold
{
    replaceBelow,
    replaceAbove
};

template <Threshold kind>
inline __m128 thresholdStep (__m128 x, __m128 level, __m128 value)
{
    if constexpr (kind == Threshold::replaceBelow)
    {
        const auto keep = _mm_cmple_ps (level, x);
        return _mm_or_ps (_mm_and_ps (keep, x), _mm_andnot_ps (keep, value));
    }
    else
    {
        const auto replace = _mm_cmplt_ps (level, x);
        return _mm_or_ps (_mm_and_ps (replace, value), _mm_andnot_ps (replace, x));
    }
}

template <Threshold kind>
inline void thresholdOne (const float* src, float* dst, __m128 level, __m128 value)
{
    tavrin::kernels::storeAnySs (dst, thresholdStep<kind> (tavrin::kernels::loadAnySs (src), level, value));
}

// Shape C: one at a time until dst mod 16 is below 4, passes of 8 (aligned or not), then 4, 2, 1.
template <Threshold kind>
void thresholdBody (const float* src, float* dst, int len, const float* levelPointer, const float* valuePointer)
{
    const auto level = _mm_set1_ps (*levelPointer);
    const auto value = _mm_set1_ps (*valuePointer);
    int i = 0;
    for (; i < len && (reinterpret_cast<uintptr_t> (dst + i) & 15) >= 4; ++i)
        thresholdOne<kind> (src + i, dst + i, level, value);

    const bool dstAligned = (reinterpret_cast<uintptr_t> (dst + i) & 15) == 0;
    const bool srcAligned = (reinterpret_cast<uintptr_t> (src + i) & 15) == 0;
    if (dstAligned && srcAligned)
        for (; len - i >= 8; i += 8)
        {
            const auto a = _mm_load_ps (src + i), b = _mm_load_ps (src + i + 4);
            _mm_store_ps (dst + i, thresholdStep<kind> (a, level, value));
            _mm_store_ps (dst + i + 4, thresholdStep<kind> (b, level, value));
        }
    else if (dstAligned)
        for (; len - i >= 8; i += 8)
        {
            const auto a = _mm_loadu_ps (src + i), b = _mm_loadu_ps (src + i + 4);
            _mm_store_ps (dst + i, thresholdStep<kind> (a, level, value));
            _mm_store_ps (dst + i + 4, thresholdStep<kind> (b, level, value));
        }
    else
        for (; len - i >= 8; i += 8)
        {
            const auto a = _mm_loadu_ps (src + i), b = _mm_loadu_ps (src + i + 4);
            _mm_storeu_ps (dst + i, thresholdStep<kind> (a, level, value));
            _mm_storeu_ps (dst + i + 4, thresholdStep<kind> (b, level, value));
        }

    if (len - i >= 4)
    {
        _mm_storeu_ps (dst + i, thresholdStep<kind> (_mm_loadu_ps (src + i), level, value));
        i += 4;
    }
    if (len - i >= 2)
    {
        thresholdOne<kind> (src + i, dst + i, level, value);
        thresholdOne<kind> (src + i + 1, dst + i + 1, level, value);
        i += 2;
    }
    if (len - i >= 1)
        thresholdOne<kind> (src + i, dst + i, level, value);
}
} // namespace
