#include "foundation/vector/ExtremumKernels.h"

#include <immintrin.h>

#include <cstring>

#define EXTREMUM_TEMPLATES_ONLY
#include "ExtremumTypesSSE.inl"
#include "UnalignedAccess.h"

// The AVX build's value-only extremes of doubles and 16-bit integers, VEX-encoded 128-bit code.
namespace tavrin::kernels
{
namespace
{
    // One element alone when src is 8 bytes past a 16-byte boundary (and len >= 2), 8 a step into four
    // 2-lane extremes, then one step each of 4, 2 and 1.
    template <bool greater>
    inline double extremeF64Wide (const double* src, int len)
    {
        auto m = _mm_set1_pd (loadAny (src));
        int i = 0;
        if ((reinterpret_cast<uintptr_t> (src) & 15) == 8 && len >= 2)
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
            m = stepPd<greater> (stepPd<greater> (m, load (src + i)), load (src + i + 2));
            i += 4;
        }
        if (len - i >= 2)
        {
            m = stepPd<greater> (m, _mm_loadu_pd (src + i));
            i += 2;
        }
        if (i < len)
            m = stepSd<greater> (m, loadAnySd (src + i));
        return _mm_cvtsd_f64 (stepSd<greater> (_mm_unpackhi_pd (m, m), m));
    }
} // namespace

extern "C"
{
void vecMaxF64_AVX (const double* src, int len, double* out) { *out = extremeF64Wide<true> (src, len); }
void vecMinF64_AVX (const double* src, int len, double* out) { *out = extremeF64Wide<false> (src, len); }
void vecMaxI16_AVX (const int16_t* src, int len, int16_t* out) { *out = extremeI16<true> (src, len); }
void vecMinI16_AVX (const int16_t* src, int len, int16_t* out) { *out = extremeI16<false> (src, len); }
}
} // namespace tavrin::kernels
