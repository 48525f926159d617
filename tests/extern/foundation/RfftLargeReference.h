#pragma once

#include "foundation/fft/RfftAVX.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

// What the large-order FFT tests share: a double-precision reference of the real transform (an
// iterative radix-2 FFT of the half-size complex sequence with twiddles from long double sin and
// cos), random signals, a relative error, and a built record of one order.
namespace rfftlarge
{
using namespace tavrin::kernels;
using Complex = std::complex<double>;

constexpr double u = 1.0 / 16777216.0;

// With unit roundoff u the rounding errors of the log2 N stages add in quadrature for random data,
// about u each; twice that is allowed. A wrong twiddle or a misplaced value gives errors of order 1.
inline double typical (int64_t n) { return 2.0 * u * std::sqrt (std::log2 (double (n)) + 1.0); }

inline bool avxUsable() { return __builtin_cpu_supports ("avx") != 0; }

inline std::vector<float> randomSignal (int64_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = d (rng);
    return v;
}

// In place, natural order in and out; sign -1 forward, +1 inverse, unnormalised.
inline void complexFft (std::vector<Complex>& a, int sign)
{
    const int64_t n = int64_t (a.size());
    for (int64_t i = 1, j = 0; i < n; ++i)
    {
        int64_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap (a[size_t (i)], a[size_t (j)]);
    }
    std::vector<Complex> w (static_cast<size_t> (n / 2));
    const long double twoPi = 6.283185307179586476925286766559L;
    for (int64_t k = 0; k < n / 2; ++k)
        w[size_t (k)] = Complex (double (std::cos (twoPi * k / n)), double (sign * std::sin (twoPi * k / n)));
    std::vector<Complex> stage (static_cast<size_t> (n / 2));
    for (int64_t len = 2; len <= n; len *= 2)
    {
        const int64_t half = len / 2, step = n / len;
        for (int64_t j = 0; j < half; ++j) // this stage's roots, contiguous
            stage[size_t (j)] = w[size_t (j * step)];
        for (int64_t base = 0; base < n; base += len)
            for (int64_t j = 0; j < half; ++j)
            {
                const Complex t = stage[size_t (j)] * a[size_t (base + j + half)];
                a[size_t (base + j + half)] = a[size_t (base + j)] - t;
                a[size_t (base + j)] += t;
            }
    }
}

inline Complex rootOf (int64_t k, int64_t n, int sign)
{
    const long double angle = 6.283185307179586476925286766559L * (long double) (k) / (long double) (n);
    return Complex (double (std::cos (angle)), double (sign * std::sin (angle)));
}

// The PackedSpectrum of the real signal x.
inline std::vector<double> referenceForward (const std::vector<float>& x)
{
    const int64_t n = int64_t (x.size()), m = n / 2;
    std::vector<Complex> z (static_cast<size_t> (m));
    for (int64_t t = 0; t < m; ++t)
        z[size_t (t)] = Complex (x[size_t (2 * t)], x[size_t (2 * t + 1)]);
    complexFft (z, -1);
    std::vector<double> packed (static_cast<size_t> (n));
    packed[0] = z[0].real() + z[0].imag();
    packed[1] = z[0].real() - z[0].imag();
    for (int64_t k = 1; k < m; ++k)
    {
        const Complex f = z[size_t (k)], b = std::conj (z[size_t (m - k)]);
        const Complex xk = 0.5 * (f + b) - 0.5 * Complex (0, 1) * rootOf (k, n, -1) * (f - b);
        packed[size_t (2 * k)] = xk.real();
        packed[size_t (2 * k + 1)] = xk.imag();
    }
    return packed;
}

// N times the real signal whose PackedSpectrum p is.
inline std::vector<double> referenceInverse (const std::vector<float>& p)
{
    const int64_t n = int64_t (p.size()), m = n / 2;
    const auto bin = [&] (int64_t k) { return Complex (p[size_t (2 * k)], p[size_t (2 * k + 1)]); };
    std::vector<Complex> z (static_cast<size_t> (m));
    z[0] = Complex (double (p[0]) + p[1], double (p[0]) - p[1]);
    for (int64_t k = 1; k < m; ++k)
    {
        const Complex f = bin (k), b = std::conj (bin (m - k));
        z[size_t (k)] = (f + b) + Complex (0, 1) * rootOf (k, n, +1) * (f - b);
    }
    complexFft (z, +1);
    std::vector<double> x (static_cast<size_t> (n));
    for (int64_t t = 0; t < m; ++t)
        x[size_t (2 * t)] = z[size_t (t)].real(), x[size_t (2 * t + 1)] = z[size_t (t)].imag();
    return x;
}

// The norm of a packed spectrum counts the bins above N/2 that mirror the stored ones.
inline double relativeError (const float* got, const std::vector<double>& expected, bool packedSpectrum)
{
    long double err = 0, norm = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const long double weight = packedSpectrum && i >= 2 ? 2 : 1;
        const long double e = (long double) (got[i]) - expected[i];
        err += weight * e * e;
        norm += weight * (long double) (expected[i]) * expected[i];
    }
    return double (std::sqrt (err / norm));
}

using GetSizeEntry = KernelStatus (*) (int, int, int, int*, int*, int*);
using InitEntry = KernelStatus (*) (RealFftSpec**, int, int, int, void*, void*);

// The set-up record, init and work memory of one order and flag (unaligned vectors, as a caller might pass),
// and the built record; the AVX build's unless another build's entries are given.
struct Built
{
    explicit Built (int order, int flag = FftScaling::NoDivision, GetSizeEntry getSizeEntry = rfftGetSize_AVX,
                    InitEntry initEntry = rfftInit_AVX)
    {
        int specBytes = 0, initBytes = 0, workBytes = 0;
        getSize = getSizeEntry (order, flag, 1, &specBytes, &initBytes, &workBytes);
        specMemory.assign (size_t (specBytes), 0xAB);
        {
            std::vector<uint8_t> init (size_t (initBytes) + 1, 0);
            result = initEntry (&spec, order, flag, 1, specMemory.data(), init.data());
        }
        workMemory.assign (size_t (workBytes) + 1, 0);
    }

    void* work() { return workMemory.data() + 1; }

    int getSize = 0, result = 0;
    RealFftSpec* spec = nullptr;
    std::vector<uint8_t> specMemory, workMemory;
};
} // namespace rfftlarge
