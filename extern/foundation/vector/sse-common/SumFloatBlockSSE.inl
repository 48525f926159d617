// The float block sum of the blocked mean, shared by the float and complex float sums. Included into
// each build's own translation unit, where it stays local.
// Needs: <immintrin.h>.

#include "UnalignedAccess.h"

namespace tavrin::kernels
{
namespace
{
    // The even- and odd-position partial sums of a block, in single precision.
    template <bool srcAligned>
    inline void sumFloatBlock (const float* src, int64_t n, float& even, float& odd)
    {
        auto load = [] (const float* p) { return srcAligned ? _mm_load_ps (p) : _mm_loadu_ps (p); };
        auto s = _mm_setzero_ps();
        int64_t i = 0;
        if (n >= 16)
        {
            auto r0 = _mm_setzero_ps(), r1 = r0, r2 = r0, r3 = r0;
            for (; n - i >= 16; i += 16)
            {
                r0 = _mm_add_ps (r0, load (src + i));
                r1 = _mm_add_ps (r1, load (src + i + 4));
                r2 = _mm_add_ps (r2, load (src + i + 8));
                r3 = _mm_add_ps (r3, load (src + i + 12));
            }
            s = _mm_add_ps (_mm_add_ps (r0, r2), _mm_add_ps (r1, r3));
        }
        for (; n - i >= 4; i += 4)
            s = _mm_add_ps (s, load (src + i));
        alignas (16) float l[4];
        _mm_store_ps (l, s);
        if (n - i >= 2)
        {
            l[0] += loadAny (src + i);
            l[1] += loadAny (src + (i + 1));
            i += 2;
        }
        if (n - i == 1)
            l[0] += loadAny (src + i);
        even = l[0] + l[2];
        odd = l[1] + l[3];
    }

} // namespace
} // namespace tavrin::kernels
