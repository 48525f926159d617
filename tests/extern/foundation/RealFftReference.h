#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

// The long double reference of the real-FFT kernel tests: the DFT (naive to 4096 points, recursive
// radix 2 above), the PackedSpectrum of a signal, the inverse of one, and the relative error measure.
//
// Tolerance of the transforms: with unit roundoff u = 2^-24 the rounding errors of the log2 N stages
// (the complex passes and the split) add in quadrature for a random signal, each stage contributing a
// relative RMS error of about u, so a sound transform stays near u sqrt (log2 N + 1) (3e-7 at 2^19);
// typical () allows twice that. A wrong twiddle or a misplaced value gives errors of order 1.
namespace fftreference
{
using Real = long double;
using Complex = std::complex<Real>;
constexpr double u = 1.0 / 16777216.0;

inline double typical (int64_t n) { return 2.0 * u * std::sqrt (std::log2 (double (n)) + 1.0); }

inline std::vector<float> randomSignal (int64_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = d (rng);
    return v;
}

// The DFT of a complex sequence in long double: naive, or by recursive radix 2 on naive pieces.
inline void naiveDft (std::vector<Complex>& a, int sign)
{
    const int64_t n = int64_t (a.size());
    const Real twoPi = 6.283185307179586476925286766559L;
    std::vector<Complex> w (static_cast<size_t> (n)), out (static_cast<size_t> (n));
    for (int64_t j = 0; j < n; ++j)
        w[size_t (j)] = Complex (std::cos (twoPi * j / n), sign * std::sin (twoPi * j / n));
    for (int64_t k = 0; k < n; ++k)
    {
        Complex sum {};
        for (int64_t t = 0; t < n; ++t)
            sum += a[size_t (t)] * w[size_t ((k * t) % n)];
        out[size_t (k)] = sum;
    }
    a = out;
}

inline void radix2Dft (std::vector<Complex>& a, int sign)
{
    const int64_t n = int64_t (a.size());
    if (n <= 16)
        return naiveDft (a, sign);
    const Real twoPi = 6.283185307179586476925286766559L;
    std::vector<Complex> even (static_cast<size_t> (n / 2)), odd (static_cast<size_t> (n / 2));
    for (int64_t t = 0; t < n / 2; ++t)
        even[size_t (t)] = a[size_t (2 * t)], odd[size_t (t)] = a[size_t (2 * t + 1)];
    radix2Dft (even, sign);
    radix2Dft (odd, sign);
    for (int64_t k = 0; k < n / 2; ++k)
    {
        const Complex w (std::cos (twoPi * k / n), sign * std::sin (twoPi * k / n));
        a[size_t (k)] = even[size_t (k)] + w * odd[size_t (k)];
        a[size_t (k + n / 2)] = even[size_t (k)] - w * odd[size_t (k)];
    }
}

inline void referenceDft (std::vector<Complex>& a, int sign)
{
    if (a.size() <= 4096)
        naiveDft (a, sign);
    else
        radix2Dft (a, sign);
}

// The PackedSpectrum of x, in long double.
inline std::vector<Real> referenceForward (const std::vector<float>& x)
{
    const int64_t n = int64_t (x.size());
    std::vector<Complex> a (x.begin(), x.end());
    referenceDft (a, -1);
    std::vector<Real> packed (static_cast<size_t> (n));
    packed[0] = a[0].real();
    packed[1] = a[size_t (n / 2)].real();
    for (int64_t k = 1; k < n / 2; ++k)
        packed[size_t (2 * k)] = a[size_t (k)].real(), packed[size_t (2 * k + 1)] = a[size_t (k)].imag();
    return packed;
}

// N times the real signal whose spectrum the PackedSpectrum p is.
inline std::vector<Real> referenceInverse (const std::vector<float>& p)
{
    const int64_t n = int64_t (p.size());
    std::vector<Complex> a (static_cast<size_t> (n));
    a[0] = p[0];
    a[size_t (n / 2)] = p[1];
    for (int64_t k = 1; k < n / 2; ++k)
    {
        a[size_t (k)] = Complex (p[size_t (2 * k)], p[size_t (2 * k + 1)]);
        a[size_t (n - k)] = std::conj (a[size_t (k)]);
    }
    referenceDft (a, +1);
    std::vector<Real> x (static_cast<size_t> (n));
    for (int64_t t = 0; t < n; ++t)
        x[size_t (t)] = a[size_t (t)].real();
    return x;
}

// The norm of the packed spectrum counts the bins above N/2 that mirror the stored ones.
inline double relativeError (const float* got, const std::vector<Real>& expected, bool packedSpectrum)
{
    Real err = 0, norm = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const Real weight = packedSpectrum && i >= 2 ? 2 : 1;
        err += weight * (got[i] - expected[i]) * (got[i] - expected[i]);
        norm += weight * expected[i] * expected[i];
    }
    return double (std::sqrt (err / norm));
}
} // namespace fftreference
