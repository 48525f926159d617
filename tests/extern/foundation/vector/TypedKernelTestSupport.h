#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// Arrays of any element type at any byte offset, with canaries, for the kernels of further element
// types. Elements are read and written through memcpy, so odd addresses are fine in the test's code.
namespace kerneltest
{
template <typename T>
class GuardedBuffer
{
public:
    static constexpr size_t guardBytes = 64;
    static constexpr unsigned char canary = 0x5A;

    GuardedBuffer (size_t count, size_t offsetBytes) : n (count), storage (count * sizeof (T) + 3 * guardBytes + 64, canary)
    {
        auto base = (reinterpret_cast<uintptr_t> (storage.data()) + guardBytes + 63) & ~uintptr_t (63);
        start = reinterpret_cast<unsigned char*> (base) + offsetBytes;
    }

    T* data() { return reinterpret_cast<T*> (start); }
    const T* data() const { return reinterpret_cast<const T*> (start); }
    uintptr_t address() const { return reinterpret_cast<uintptr_t> (start); }
    size_t size() const { return n; }

    T get (size_t i) const
    {
        T x;
        std::memcpy (&x, start + sizeof (T) * i, sizeof (T));
        return x;
    }

    void set (size_t i, T x) { std::memcpy (start + sizeof (T) * i, &x, sizeof (T)); }

    void fill (const std::vector<T>& v)
    {
        for (size_t i = 0; i < n; ++i)
            set (i, v[i]);
    }

    std::vector<T> values() const
    {
        std::vector<T> v (n);
        for (size_t i = 0; i < n; ++i)
            v[i] = get (i);
        return v;
    }

    bool canariesIntact() const
    {
        for (auto* p = storage.data(); p < start; ++p)
            if (*p != canary)
                return false;
        for (auto* p = start + sizeof (T) * n; p < storage.data() + storage.size(); ++p)
            if (*p != canary)
                return false;
        return true;
    }

private:
    size_t n;
    std::vector<unsigned char> storage;
    unsigned char* start;
};

// Bit-for-bit equality of two values of any type (NaNs with the same payload match).
template <typename T>
bool sameBits (const T& a, const T& b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

template <typename T>
uint64_t bitPattern (const T& x)
{
    uint64_t u = 0;
    std::memcpy (&u, &x, sizeof (T));
    return u;
}

// Lengths that cross every head, pass and tail of the kernels' loops.
inline const std::vector<int> typedLengths = { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 100, 257 };
} // namespace kerneltest
