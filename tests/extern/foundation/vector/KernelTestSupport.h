#pragma once

#include "foundation/vector/VectorKernelTable.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cstdint>
#include <random>
#include <cstring>
#include <string>
#include <vector>

namespace kerneltest
{
// The three builds, called by name: this machine has AVX, so every build can run here.
struct Build
{
    const char* name;
    const tavrin::kernels::VectorKernelTable* kernels;
};

// One list per test file: the tables it points to have internal linkage, so a list shared between
// files (an inline variable) would point into one file's copies that the linker may drop.
static const Build builds[] = {
    { "AVX", &tavrin::kernels::vectorKernelsAVX },
    { "SSE4", &tavrin::kernels::vectorKernelsSSE4 },
    { "SSE3", &tavrin::kernels::vectorKernelsSSE3 },
};

inline uint32_t bitsOf (float x)
{
    uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

inline float fromBits (uint32_t u)
{
    float x;
    std::memcpy (&x, &u, sizeof x);
    return x;
}

// Units in the last place between two floats of the same sign; NaN only matches NaN.
inline int64_t ulpDistance (float a, float b)
{
    if (a != a || b != b)
        return (a != a) == (b != b) ? 0 : INT64_MAX;
    if (a == b)
        return 0;
    auto ordered = [] (float x)
    {
        const auto u = int64_t (bitsOf (x));
        return u & 0x80000000 ? -(u & 0x7fffffff) : u;
    };
    const auto d = ordered (a) - ordered (b);
    return d < 0 ? -d : d;
}

// A float array at any byte offset from a 64-byte boundary, with canary bytes before and after it.
// Elements are read and written through memcpy, so odd addresses are fine in the test's own code.
class GuardedArray
{
public:
    static constexpr size_t guardBytes = 64;
    static constexpr unsigned char canary = 0xA5;

    GuardedArray (int length, size_t offsetBytes) : n (length > 0 ? size_t (length) : 0), storage (n * 4 + 3 * guardBytes + 64 + 8, canary)
    {
        auto base = reinterpret_cast<uintptr_t> (storage.data()) + guardBytes;
        base = (base + 63) & ~uintptr_t (63);
        start = reinterpret_cast<unsigned char*> (base) + offsetBytes;
    }

    float* data() { return reinterpret_cast<float*> (start); }
    const float* data() const { return reinterpret_cast<const float*> (start); }
    size_t size() const { return n; }

    float get (size_t i) const
    {
        float x;
        std::memcpy (&x, start + 4 * i, 4);
        return x;
    }

    void set (size_t i, float x) { std::memcpy (start + 4 * i, &x, 4); }

    void fill (const std::vector<float>& values)
    {
        for (size_t i = 0; i < n; ++i)
            set (i, values[i]);
    }

    std::vector<float> values() const
    {
        std::vector<float> v (n);
        for (size_t i = 0; i < n; ++i)
            v[i] = get (i);
        return v;
    }

    // True when no byte outside the array changed.
    bool canariesIntact() const
    {
        for (auto* p = storage.data(); p < start; ++p)
            if (*p != canary)
                return false;
        for (auto* p = start + 4 * n; p < storage.data() + storage.size(); ++p)
            if (*p != canary)
                return false;
        return true;
    }

private:
    size_t n;
    std::vector<unsigned char> storage;
    unsigned char* start;
};

// n values of T at a byte offset from a 64-byte boundary (stored through memcpy, so any offset works),
// with canary bytes after them.
template <typename T>
class PlacedArray
{
public:
    PlacedArray (const std::vector<T>& values, size_t offset) : n (values.size()), storage (values.size() * sizeof (T) + 192, 0xA5)
    {
        auto base = (reinterpret_cast<uintptr_t> (storage.data()) + 63) & ~uintptr_t (63);
        start = reinterpret_cast<unsigned char*> (base) + offset;
        std::memcpy (start, values.data(), n * sizeof (T));
    }

    T* data() { return reinterpret_cast<T*> (start); }
    const T* data() const { return reinterpret_cast<const T*> (start); }

    std::vector<T> values() const
    {
        std::vector<T> v (n);
        std::memcpy (v.data(), start, n * sizeof (T));
        return v;
    }

    bool canariesIntact() const
    {
        for (auto* p = start + n * sizeof (T); p < storage.data() + storage.size(); ++p)
            if (*p != 0xA5)
                return false;
        return true;
    }

private:
    size_t n;
    std::vector<unsigned char> storage;
    unsigned char* start;
};

// Runs a block under a given MXCSR and gives the caller's register back afterwards.
class ScopedMxcsr
{
public:
    explicit ScopedMxcsr (unsigned int value) : saved (_mm_getcsr()) { _mm_setcsr (value); }
    ~ScopedMxcsr() { _mm_setcsr (saved); }

private:
    unsigned int saved;
};

// Everything but the six sticky flags: exception masks, rounding, flush-to-zero, denormals-are-zero.
constexpr unsigned int mxcsrControls = ~0x3Fu;
constexpr unsigned int flushToZero = 0x8000, denormalsAreZero = 0x0040, defaultMxcsr = 0x1F80;
// n values drawn uniformly from [lo, hi), the same for a seed on every run.
inline std::vector<float> randomValues (size_t n, unsigned seed, float lo, float hi)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (lo, hi);
    std::vector<float> v (n);
    for (auto& x : v)
        x = d (rng);
    return v;
}
} // namespace kerneltest
