// Element and single-lane accesses through pointers of any alignment. The kernels accept arrays
// at any byte address, even one that is not a multiple of the element size; a plain dereference of
// such a pointer is undefined, and the compiler may assume its alignment. These read and write
// through byte copies instead (each one instruction) and replace _mm_load_ss, _mm_store_ss,
// _mm_load_sd and _mm_store_sd, which dereference their argument as a float or double.
// Internal linkage: every build compiles its own copy for its own instruction set.
#pragma once

#include <immintrin.h>

#include <cstring>

namespace tavrin::kernels
{
namespace
{
    template <typename T>
    inline T loadAny (const T* p) noexcept
    {
        T v;
        std::memcpy (&v, p, sizeof (T));
        return v;
    }

    template <typename T>
    inline void storeAny (T* p, T v) noexcept
    {
        std::memcpy (p, &v, sizeof (T));
    }

    inline __m128 loadAnySs (const float* p) noexcept { return _mm_castsi128_ps (_mm_loadu_si32 (p)); }
    inline void storeAnySs (float* p, __m128 v) noexcept { _mm_storeu_si32 (p, _mm_castps_si128 (v)); }
    inline __m128d loadAnySd (const double* p) noexcept { return _mm_castsi128_pd (_mm_loadu_si64 (p)); }
    inline void storeAnySd (double* p, __m128d v) noexcept { _mm_storeu_si64 (p, _mm_castpd_si128 (v)); }
} // namespace
} // namespace tavrin::kernels
