#pragma once

#include "foundation/vector/DivSqrtFamilySSE3.h"
#include "foundation/vector/DivSqrtFamilySSE4.h"
#include "TypedKernelTestSupport.h"

#include <gtest/gtest.h>

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// Support of the tests of the double, complex and scaled-integer kernels: arrays of any element
// type at any byte offset with canaries, the lengths and offsets of the sweeps, exact rounding.
namespace familytest
{
// Elements of T at a byte offset from a 64-byte boundary, canary bytes before and after.
template <typename T>
using Guarded = kerneltest::GuardedBuffer<T>;

// Lengths around every block size of the kernels (1, 2, 4, 8, 16) and byte offsets of the
// destination: aligned, each 16-byte phase of the element sizes, odd.
inline const int sweepLengths[] = { 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 31, 33, 40, 64, 100 };
inline const size_t sweepOffsets[] = { 0, 1, 2, 4, 6, 8, 12, 14 };
inline const size_t sourceOffsets[] = { 0, 4, 3 };

inline const char* const buildNames[] = { "SSE4", "SSE3" };

inline uint64_t bits (double x)
{
    uint64_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

inline uint32_t bits (float x)
{
    uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

inline double doubleOf (uint64_t u)
{
    double x;
    std::memcpy (&x, &u, sizeof x);
    return x;
}

inline float floatOf (uint32_t u)
{
    float x;
    std::memcpy (&x, &u, sizeof x);
    return x;
}

// Units in the last place between two finite doubles of the same sign.
inline int64_t ulps (double a, double b)
{
    auto ordered = [] (double x)
    {
        const auto u = int64_t (bits (x));
        return u < 0 ? -(u & INT64_MAX) : u;
    };
    const auto d = ordered (a) - ordered (b);
    return d < 0 ? -d : d;
}

inline int64_t ulps (float a, float b)
{
    auto ordered = [] (float x)
    {
        const auto u = int64_t (bits (x));
        return u & 0x80000000 ? -(u & 0x7fffffff) : u;
    };
    const auto d = ordered (a) - ordered (b);
    return d < 0 ? -d : d;
}

// n / d rounded to nearest with ties to even, exactly; d != 0.
inline __int128 roundedQuotient (__int128 n, __int128 d)
{
    if (d < 0)
    {
        n = -n;
        d = -d;
    }
    __int128 q = n / d, r = n % d;
    if (r < 0)
    {
        q -= 1;
        r += d;
    }
    // n / d = q + r / d with 0 <= r < d.
    if (2 * r > d || (2 * r == d && (q & 1) != 0))
        q += 1;
    return q;
}

// n 2^-scale / d rounded exactly, for scales whose shifts fit in 127 bits.
inline __int128 roundedScaledQuotient (__int128 n, __int128 d, int scale)
{
    // products, not shifts: either operand may be negative
    if (scale >= 0)
        return roundedQuotient (n, d * (__int128 (1) << scale));
    return roundedQuotient (n * (__int128 (1) << -scale), d);
}

template <typename T>
inline T saturated (__int128 x)
{
    const __int128 lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    return T (x < lo ? lo : (x > hi ? hi : x));
}

inline float reciprocalEstimate (float x) { return _mm_cvtss_f32 (_mm_rcp_ss (_mm_set_ss (x))); }
inline float rootEstimate (float x) { return _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (x))); }

// Round to nearest even, then the C++ conversion's range as cvt instructions give it.
inline int32_t nearestInt (double x)
{
    const double r = std::nearbyint (x);
    return r >= -2147483648.0 && r <= 2147483647.0 ? int32_t (r) : INT32_MIN;
}

inline std::string where (int build, int len, size_t offset, size_t i)
{
    return std::string (buildNames[build]) + " len " + std::to_string (len) + " offset " + std::to_string (offset) + " element " + std::to_string (i);
}
} // namespace familytest
