#include "InstalledLevel.h"

#include "foundation/CtvrfFFT.h"
#include "foundation/tvrfDispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

// The real-FFT family at every level against a naive DFT in long double.
//
// Tolerance: a radix-2 style FFT of length N in floating point with unit roundoff u and twiddles
// accurate to mu satisfies ||y_computed - y|| / ||y|| <= log2 (N) eta / (1 - log2 (N) eta), with
// eta = mu + gamma_4 (sqrt 2 + mu) (Higham, Accuracy and Stability of Numerical Algorithms, 24.1).
// Single precision: u = 2^-24, mu <= u (tables rounded from double), gamma_4 ~ 4u, so eta < 6.7u. The
// real split step is one more stage of the same kind, so over log2 (N) + 1 stages the relative
// 2-norm error stays below 8u (log2 N + 1). The bound holds for the whole vector, hence also for
// every single bin relative to the norm of the whole spectrum.
//
// That worst case is far from what a sound transform does with a random signal: the rounding errors of
// the stages are then uncorrelated and add in quadrature, each stage contributing a relative RMS error
// of about u (an add and a twiddle product per value, each off by up to u/2), so the relative error
// of the whole vector is close to u sqrt (log2 N + 1). Random-signal checks of whole vectors allow
// twice that; one direction of a correct transform measures about 0.6 of it, while twiddles off by
// 1e-6 (17u) exceed it.
namespace
{
using foundationtest::Level;
using Real = long double;
using Complex = std::complex<Real>;
constexpr int invalidArgument = 5000003;
constexpr double u = 1.0 / 16777216.0;

double bound (int n) { return 8.0 * u * (std::log2 (double (n)) + 1.0); }
double typical (int n) { return 2.0 * u * std::sqrt (std::log2 (double (n)) + 1.0); }

const Level levels[] = { { "Generic", installGenericTable },
                         { "SSE2", installSse2Table },
                         { "SSE3", installSse3Table },
                         { "SSE42", installSse42Table },
                         { "AVX", installAvxTable } };

std::vector<float> randomSignal (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> v (size_t (n), 0.0f);
    for (auto& x : v)
        x = d (rng);
    return v;
}

// e^(-2 pi i j / n) for j < n, in long double.
std::vector<Complex> roots (int n)
{
    const Real twoPi = 6.283185307179586476925286766559L;
    std::vector<Complex> r (size_t (n), Complex {});
    for (int j = 0; j < n; ++j)
        r[size_t (j)] = Complex (std::cos (twoPi * j / n), -std::sin (twoPi * j / n));
    return r;
}

// Bin k of the DFT of x (length n).
Complex naiveBin (const std::vector<float>& x, const std::vector<Complex>& w, int k)
{
    const int64_t n = int64_t (x.size());
    Complex sum {};
    for (int64_t j = 0; j < n; ++j)
        sum += Real (x[size_t (j)]) * w[size_t ((int64_t (k) * j) % n)];
    return sum;
}

Complex packedBin (const float* packed, int n, int k)
{
    if (k == 0)
        return { packed[0], 0 };
    if (k == n / 2)
        return { packed[1], 0 };
    return { packed[2 * k], packed[2 * k + 1] };
}

// Sample j of the unnormalised inverse (N times the inverse DFT) of a PackedSpectrum.
Real naiveInverseSample (const std::vector<float>& packed, const std::vector<Complex>& w, int j)
{
    const int n = int (packed.size());
    Real y = Real (packed[0]) + ((j & 1) != 0 ? -1 : 1) * Real (packed[1]);
    for (int k = 1; k < n / 2; ++k)
        y += 2 * (Complex (packed[size_t (2 * k)], packed[size_t (2 * k + 1)]) * std::conj (w[size_t ((int64_t (k) * j) % n)])).real();
    return y;
}

// Relative 2-norm error of a packed spectrum against the naive DFT of x, all bins.
double spectrumError (const std::vector<float>& x, const float* packed)
{
    const int n = int (x.size());
    const auto w = roots (n);
    Real err = 0, norm = 0;
    for (int k = 0; k <= n / 2; ++k)
    {
        const auto expected = naiveBin (x, w, k);
        const Real weight = (k == 0 || k == n / 2) ? 1 : 2; // the bins above N/2 mirror these
        err += weight * std::norm (packedBin (packed, n, k) - expected);
        norm += weight * std::norm (expected);
    }
    return double (std::sqrt (err / norm));
}

// The bins checked at sizes where a full naive DFT would be slow: both ends, the middle, random ones.
std::vector<int> someBins (int n)
{
    std::vector<int> bins { 0, 1, 2, 3, n / 8, n / 4 - 1, n / 4, n / 4 + 1, n / 2 - 2, n / 2 - 1, n / 2 };
    std::mt19937 rng { unsigned (n) };
    for (int i = 0; i < 24; ++i)
        bins.push_back (int (rng() % unsigned (n / 2 + 1)));
    return bins;
}

Real energy (const std::vector<float>& x)
{
    Real e = 0;
    for (float v : x)
        e += Real (v) * Real (v);
    return e;
}

// An object of the installed level, destroyed by the same level.
struct Handle
{
    Handle (int blockSize, int zeroPadFactor, int windowType)
    {
        result = tvrfFFTCreateInstance (&fft, blockSize, zeroPadFactor, windowType);
    }
    ~Handle()
    {
        if (fft != nullptr)
            tvrfFFTDestroyInstance (&fft);
    }
    Handle (const Handle&) = delete;
    Handle& operator= (const Handle&) = delete;

    CtvrfFFT_If* operator->() const { return fft; }

    CtvrfFFT_If* fft = nullptr;
    int result = -1;
};

class FftLevel : public foundationtest::InstalledLevel {};

TEST_P (FftLevel, ForwardMatchesTheNaiveDftAtEverySize)
{
    // fftSize 2 (order 1) cannot be created: blockSize must be a multiple of 4.
    for (int order = 2; order <= 15; ++order)
    {
        const int n = 1 << order;
        Handle fft (n, 1, tvrfWindowRectangular);
        ASSERT_EQ (fft.result, 0);
        const auto x = randomSignal (n, unsigned (order));
        std::vector<float> out (size_t (n), 0.0f);
        fft->forward (out.data(), x.data());

        if (n <= 4096)
        {
            EXPECT_LT (spectrumError (x, out.data()), typical (n)) << "n=" << n;
            continue;
        }
        // ||X|| = sqrt (N) ||x|| (Parseval): every bin lies within bound x ||X|| of the exact value.
        const auto w = roots (n);
        const double tolerance = bound (n) * double (std::sqrt (Real (n) * energy (x)));
        for (int k : someBins (n))
            ASSERT_LT (double (std::abs (packedBin (out.data(), n, k) - naiveBin (x, w, k))), tolerance) << "n=" << n << " k=" << k;
    }
}

TEST_P (FftLevel, InverseMatchesTheNaiveInverseAtEverySize)
{
    for (int order = 2; order <= 15; ++order)
    {
        const int n = 1 << order;
        Handle fft (n, 1, tvrfWindowRectangular);
        ASSERT_EQ (fft.result, 0);
        const auto packed = randomSignal (n, 100u + unsigned (order)); // any real array is a PackedSpectrum
        std::vector<float> out (size_t (n), 0.0f);
        fft->inverse (out.data(), packed.data());

        const auto w = roots (n);
        // The inverse is N times a unitary map up to scaling, so the same relative bound applies; its
        // exact output has norm^2 = N x (|X0|^2 + |X(N/2)|^2 + 2 sum |X(k)|^2).
        std::vector<int> samples;
        for (int j = 0; j < n; ++j)
            if (n <= 4096 || j < 16 || j % 997 == 0)
                samples.push_back (j);
        Real exactNorm2 = Real (packed[0]) * packed[0] + Real (packed[1]) * packed[1];
        for (int k = 1; k < n / 2; ++k)
            exactNorm2 += 2 * (Real (packed[size_t (2 * k)]) * packed[size_t (2 * k)] + Real (packed[size_t (2 * k + 1)]) * packed[size_t (2 * k + 1)]);
        exactNorm2 *= n;

        Real err = 0;
        const double perSample = bound (n) * double (std::sqrt (exactNorm2));
        for (int j : samples)
        {
            const Real e = out[size_t (j)] - naiveInverseSample (packed, w, j);
            err += e * e;
            ASSERT_LT (double (std::fabs (e)), perSample) << "n=" << n << " j=" << j;
        }
        if (n <= 4096)
        {
            EXPECT_LT (double (std::sqrt (err / exactNorm2)), typical (n)) << "n=" << n;
        }
    }
}

TEST_P (FftLevel, ForwardThenInverseScalesByN)
{
    for (int order = 2; order <= 15; ++order)
    {
        const int n = 1 << order;
        Handle fft (n, 1, tvrfWindowRectangular);
        ASSERT_EQ (fft.result, 0);
        const auto x = randomSignal (n, 200u + unsigned (order));
        std::vector<float> spectrum (size_t (n), 0.0f), back (size_t (n), 0.0f);
        fft->forward (spectrum.data(), x.data());
        fft->inverse (back.data(), spectrum.data());
        Real err = 0;
        for (int j = 0; j < n; ++j)
        {
            const Real e = Real (back[size_t (j)]) - Real (n) * x[size_t (j)];
            err += e * e;
        }
        // Two transforms with uncorrelated errors.
        EXPECT_LT (double (std::sqrt (err / (Real (n) * n * energy (x)))), std::sqrt (2.0) * typical (n)) << "n=" << n;
    }
}

TEST_P (FftLevel, ImpulseGivesAFlatSpectrum)
{
    for (int n : { 4, 64, 2048 })
    {
        Handle fft (n, 1, tvrfWindowRectangular);
        std::vector<float> x (size_t (n), 0.0f), out (size_t (n), 1.0f);
        x[0] = 1.0f;
        fft->forward (out.data(), x.data());
        for (int k = 0; k <= n / 2; ++k)
        {
            EXPECT_NEAR (double (packedBin (out.data(), n, k).real()), 1.0, 1e-6) << "n=" << n << " k=" << k;
            EXPECT_NEAR (double (packedBin (out.data(), n, k).imag()), 0.0, 1e-6) << "n=" << n << " k=" << k;
        }
    }
}

TEST_P (FftLevel, SinesAtBinCentresHitOneBin)
{
    const Real twoPi = 6.283185307179586476925286766559L;
    for (int n : { 8, 64, 1024, 32768 })
    {
        Handle fft (n, 1, tvrfWindowRectangular);
        // Input rounding (u/2 per sample) moves the spectrum by at most sqrt (N) sqrt (N) u/2 in norm,
        // the transform by bound x ||X|| <= bound x N: every bin is within that of the exact value.
        const double tolerance = (bound (n) + u) * n;
        for (int bin : { 0, 1, 3, n / 4, n / 2 - 1, n / 2 })
            for (bool sine : { false, true })
            {
                if (sine && (bin == 0 || bin == n / 2))
                    continue; // identically zero
                std::vector<float> x (size_t (n), 0.0f), out (size_t (n), 0.0f);
                for (int j = 0; j < n; ++j)
                {
                    const Real phase = twoPi * Real ((int64_t (bin) * j) % n) / n;
                    x[size_t (j)] = float (sine ? std::sin (phase) : std::cos (phase));
                }
                fft->forward (out.data(), x.data());
                const Real edge = (bin == 0 || bin == n / 2) ? Real (n) : Real (n) / 2;
                for (int k = 0; k <= n / 2; ++k)
                {
                    const Complex expected = k != bin ? Complex {} : sine ? Complex (0, -edge) : Complex (edge, 0);
                    ASSERT_LT (double (std::abs (packedBin (out.data(), n, k) - expected)), tolerance)
                        << "n=" << n << " bin=" << bin << (sine ? " sine" : " cosine") << " k=" << k;
                }
            }
    }
}

TEST_P (FftLevel, ZeroPaddingTransformsThePaddedWindowedFrame)
{
    for (int zeroPad : { 2, 4, 8 })
        for (int type : { tvrfWindowRectangular, tvrfWindowHann })
        {
            const int blockSize = 64, n = blockSize * zeroPad;
            Handle fft (blockSize, zeroPad, type);
            ASSERT_EQ (fft.result, 0);
            EXPECT_EQ (fft->getFftSize(), n);
            EXPECT_EQ (fft->getBlockSize(), blockSize);

            // An inverse first fills the object's time buffer; the next forward must pad with zeros again.
            const auto junk = randomSignal (n, 7u);
            std::vector<float> samples (size_t (blockSize), 0.0f);
            fft->inverse (samples.data(), junk.data());

            const auto frame = randomSignal (blockSize, unsigned (zeroPad * 10 + type));
            std::vector<float> padded (size_t (n), 0.0f), out (size_t (n), 0.0f);
            for (int j = 0; j < blockSize; ++j)
                padded[size_t (j)] = type == tvrfWindowRectangular ? frame[size_t (j)] : frame[size_t (j)] * fft->getWindow()[j];
            fft->forward (out.data(), frame.data());
            EXPECT_LT (spectrumError (padded, out.data()), typical (n)) << "zeroPad=" << zeroPad << " type=" << type;

            // The inverse returns the first blockSize samples of N times the padded frame.
            fft->inverse (samples.data(), out.data());
            for (int j = 0; j < blockSize; ++j)
                ASSERT_NEAR (samples[size_t (j)], n * padded[size_t (j)], 2 * bound (n) * n * std::sqrt (double (energy (padded))));
        }
}

TEST_P (FftLevel, TransformsInPlace)
{
    const int n = 256;
    Handle fft (n, 1, tvrfWindowRectangular);
    const auto x = randomSignal (n, 3u);
    auto data = x;
    fft->forward (data.data(), data.data());
    EXPECT_LT (spectrumError (x, data.data()), typical (n));
    fft->inverse (data.data(), data.data());
    for (int j = 0; j < n; ++j)
        ASSERT_NEAR (data[size_t (j)], n * x[size_t (j)], 2 * bound (n) * n * std::sqrt (double (energy (x))));
}

TEST_P (FftLevel, ForwardAppliesTheWindowUnlessTypeIsZero)
{
    const int n = 128;
    const auto x = randomSignal (n, 11u);
    std::vector<float> out (size_t (n), 0.0f);
    const std::vector<float> zeros (size_t (n), 0.0f);

    for (int type = 1; type <= 6; ++type)
    {
        Handle fft (n, 1, type);
        std::vector<float> windowed (size_t (n), 0.0f);
        for (int j = 0; j < n; ++j)
            windowed[size_t (j)] = x[size_t (j)] * fft->getWindow()[j];
        fft->forward (out.data(), x.data());
        EXPECT_LT (spectrumError (windowed, out.data()), typical (n)) << "type=" << type;
    }

    // Type 0 never multiplies, whatever window is installed.
    Handle rectangular (n, 1, tvrfWindowRectangular);
    rectangular->setWindow (zeros.data());
    rectangular->forward (out.data(), x.data());
    EXPECT_LT (spectrumError (x, out.data()), typical (n));

    // Type 7 transforms to zero until a window is installed; a null window zero-fills it again.
    Handle installed (n, 1, tvrfWindowZeros);
    installed->forward (out.data(), x.data());
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
    const auto window = randomSignal (n, 12u);
    installed->setWindow (window.data());
    std::vector<float> windowed (size_t (n), 0.0f);
    for (int j = 0; j < n; ++j)
        windowed[size_t (j)] = x[size_t (j)] * window[size_t (j)];
    installed->forward (out.data(), x.data());
    EXPECT_LT (spectrumError (windowed, out.data()), typical (n));
    installed->setWindow (nullptr);
    installed->forward (out.data(), x.data());
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
}

// The examples every level must reproduce.
TEST_P (FftLevel, ReproducesTheReferenceExamples)
{
    {
        Handle fft (4, 1, tvrfWindowRectangular);
        const float x[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
        float out[4] = {};
        fft->forward (out, x);
        // [x0 + x1 + x2 + x3, x0 - x1 + x2 - x3, x0 - x2, x3 - x1]
        EXPECT_FLOAT_EQ (out[0], 10.0f);
        EXPECT_FLOAT_EQ (out[1], -2.0f);
        EXPECT_FLOAT_EQ (out[2], -2.0f);
        EXPECT_FLOAT_EQ (out[3], 2.0f);
    }
    {
        Handle fft (64, 1, tvrfWindowRectangular);
        std::vector<float> c (64, 0.0f), s (64, 0.0f), out (64, 0.0f);
        for (int j = 0; j < 64; ++j)
        {
            c[size_t (j)] = float (std::cos (6.283185307179586 * 4 * j / 64));
            s[size_t (j)] = float (std::sin (6.283185307179586 * 4 * j / 64));
        }
        // Within bound (64) x ||X|| = 8u x 7 x 32 ~ 1e-4 of the exact values.
        fft->forward (out.data(), c.data());
        EXPECT_NEAR (out[8], 32.0f, 1e-4);
        EXPECT_NEAR (out[9], 0.0f, 1e-4);
        fft->forward (out.data(), s.data());
        EXPECT_NEAR (out[8], 0.0f, 1e-4);
        EXPECT_NEAR (out[9], -32.0f, 1e-4);
    }
    {
        Handle fft (64, 1, tvrfWindowHann);
        const auto x = randomSignal (64, 5u);
        std::vector<float> spectrum (64, 0.0f), back (64, 0.0f);
        fft->forward (spectrum.data(), x.data());
        fft->inverse (back.data(), spectrum.data());
        for (int j = 0; j < 64; ++j)
            EXPECT_NEAR (back[size_t (j)], 64.0f * x[size_t (j)] * fft->getWindow()[j], 1e-3);
    }
}

TEST_P (FftLevel, CreationResultsFollowTheSizeRules)
{
    struct Case
    {
        int blockSize, zeroPadFactor, windowType, expected;
    };
    const Case cases[] = {
        { 1024, 1, 0, 0 },
        { 4, 1, 0, 0 },
        { 4, 256, 7, 0 },
        { 32768, 1, 2, 0 },
        { 64, 4, 99, 0 },
        { 2, 1, 0, invalidArgument },  // not a multiple of 4 (so fftSize 2 is never created)
        { 1, 4, 0, invalidArgument },
        { 12, 1, 0, invalidArgument }, // not a power of two
        { 6, 1, 0, invalidArgument },
        { 1024, 3, 0, invalidArgument },
        { 8, 6, 0, invalidArgument },
        { 0, 1, 0, invalidArgument },
        { -4, 1, 0, invalidArgument },
        { 4, 0, 0, invalidArgument },
        { 4, -2, 0, invalidArgument },
        { 1 << 16, 1 << 15, 0, invalidArgument }, // fftSize 2^31 does not fit an int
        { 1 << 16, 1 << 16, 0, invalidArgument }, // 2^32 would wrap to 0
        { 4, 1 << 30, 0, invalidArgument },
    };
    for (const auto& c : cases)
    {
        auto* fft = reinterpret_cast<CtvrfFFT_If*> (uintptr_t (0x10));
        const int result = tvrfFFTCreateInstance (&fft, c.blockSize, c.zeroPadFactor, c.windowType);
        EXPECT_EQ (result, c.expected) << c.blockSize << " x " << c.zeroPadFactor;
        if (result != 0)
        {
            EXPECT_EQ (fft, nullptr);
            continue;
        }
        ASSERT_NE (fft, nullptr);
        EXPECT_EQ (fft->getFftSize(), c.blockSize * c.zeroPadFactor);
        EXPECT_EQ (fft->getBlockSize(), c.blockSize);
        EXPECT_EQ (fft->getWindowType(), c.windowType);
        EXPECT_EQ (fft->getErrorBits(), 0);
        EXPECT_EQ (tvrfFFTDestroyInstance (&fft), 0);
        EXPECT_EQ (fft, nullptr);
    }
    EXPECT_EQ (tvrfFFTCreateInstance (nullptr, 1024, 1, 0), invalidArgument);
}

TEST_P (FftLevel, DestructionAcceptsOnlyALiveObject)
{
    EXPECT_EQ (tvrfFFTDestroyInstance (nullptr), invalidArgument);
    CtvrfFFT_If* none = nullptr;
    EXPECT_EQ (tvrfFFTDestroyInstance (&none), invalidArgument);

    CtvrfFFT_If* fft = nullptr;
    ASSERT_EQ (tvrfFFTCreateInstance (&fft, 256, 2, 2), 0);
    EXPECT_EQ (tvrfFFTDestroyInstance (&fft), 0);
    EXPECT_EQ (fft, nullptr);
    EXPECT_EQ (tvrfFFTDestroyInstance (&fft), invalidArgument);
}

INSTANTIATE_TEST_SUITE_P (Levels, FftLevel, testing::ValuesIn (levels), [] (const auto& testInfo) { return std::string (testInfo.param.name); });

class FftAcrossLevels : public testing::Test
{
protected:
    // Selected first, so that no call through the table re-selects over the installed level.
    void SetUp() override { tvrfInitDispatch (-1); }

    void TearDown() override
    {
        tvrfResetDispatchForTesting();
        tvrfInitDispatch (-1);
    }
};

TEST_F (FftAcrossLevels, EachDestroyerTakesOnlyItsOwnLevelsObjects)
{
    for (const auto& creator : levels)
        for (const auto& destroyer : levels)
        {
            creator.install();
            CtvrfFFT_If* fft = nullptr;
            ASSERT_EQ (tvrfFFTCreateInstance (&fft, 64, 1, 0), 0);

            destroyer.install();
            const bool same = &creator == &destroyer;
            EXPECT_EQ (tvrfFFTDestroyInstance (&fft), same ? 0 : invalidArgument) << creator.name << " by " << destroyer.name;
            if (same)
                continue;

            // Refused: the object is untouched and still works.
            ASSERT_NE (fft, nullptr);
            std::vector<float> x (64, 0.0f), out (64, 0.0f);
            x[0] = 1.0f;
            fft->forward (out.data(), x.data());
            EXPECT_NEAR (out[10], 1.0f, 1e-6);
            creator.install();
            EXPECT_EQ (tvrfFFTDestroyInstance (&fft), 0);
        }
}

TEST_F (FftAcrossLevels, EveryLevelComputesTheSameTransform)
{
    const int blockSize = 2048, zeroPad = 2, n = blockSize * zeroPad;
    const auto x = randomSignal (blockSize, 21u);
    const auto packed = randomSignal (n, 22u);
    std::vector<std::vector<float>> spectra, signals;
    for (const auto& level : levels)
    {
        level.install();
        Handle fft (blockSize, zeroPad, tvrfWindowBlackman);
        ASSERT_EQ (fft.result, 0) << level.name;
        spectra.emplace_back (size_t (n), 0.0f);
        signals.emplace_back (size_t (blockSize), 0.0f);
        fft->forward (spectra.back().data(), x.data());
        fft->inverse (signals.back().data(), packed.data());
    }
    // Two results within the bound of the exact one are within twice the bound of each other.
    const double spectrumTolerance = 2 * bound (n) * std::sqrt (double (n * energy (x)));
    const double signalTolerance = 2 * bound (n) * std::sqrt (double (2 * n * energy (packed)));
    for (size_t l = 1; l < spectra.size(); ++l)
    {
        for (size_t i = 0; i < size_t (n); ++i)
            ASSERT_NEAR (spectra[l][i], spectra[0][i], spectrumTolerance) << levels[l].name;
        for (size_t i = 0; i < size_t (blockSize); ++i)
            ASSERT_NEAR (signals[l][i], signals[0][i], signalTolerance) << levels[l].name;
    }
}

TEST (FftOrder, IsTheBase2LogarithmRoundedUp)
{
    const int cases[][2] = { { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 2 }, { 1000, 10 }, { 1024, 10 }, { 1025, 11 }, { 1 << 30, 30 } };
    for (const auto& c : cases)
        EXPECT_EQ (CtvrfFFT_If::getOrder (c[0]), c[1]) << c[0];
}

// Window values against each formula in long double. The float evaluation rounds an argument below
// 4 pi three times (relative u each, at most 3u x 4 pi ~ 2.3e-6 in the argument), cos and sin move by
// no more than their argument, the coefficients sum to at most 1, and the few output roundings add a
// few u: 4e-6 holds every type, while a wrong formula is off by far more.
TEST_F (FftAcrossLevels, WindowsFollowTheirFormulas)
{
    const Real pi = Real (3.1415927f), twoPi = Real (6.2831855f);
    auto formula = [&] (int type, int n, int j) -> Real {
        switch (type)
        {
            case 0: return 1;
            case 1: return std::sin ((j + 1) * pi / (n + 1));
            case 2: return (1 - std::cos ((j + 1) * twoPi / (n + 1))) / 2;
            case 3: return 0.54L - 0.46L * std::cos (j * twoPi / (n - 1));
            case 4: return 0.42L - 0.5L * std::cos (j * twoPi / (n - 1)) + 0.08L * std::cos (2 * j * twoPi / (n - 1));
            case 5:
            case 6:
            {
                const int i = j < n / 2 ? j : n - 1 - j;
                const Real b = Real (n - 1) / 2;
                const Real v = 1 - (b - i) / b;
                return type == 5 ? v : v * v;
            }
            default: return 0;
        }
    };

    for (const auto& level : { levels[0], levels[4] })
    {
        level.install();
        for (int type : { 0, 1, 2, 3, 4, 5, 6, 7, 8, -1 })
            for (int n : { 4, 8, 64, 1024 })
            {
                Handle fft (n, 1, type);
                ASSERT_EQ (fft.result, 0);
                for (int j = 0; j < n; ++j)
                    ASSERT_NEAR (double (fft->getWindow()[j]), double (formula (type, n, j)), 4e-6)
                        << level.name << " type=" << type << " n=" << n << " j=" << j;
            }
    }
}
} // namespace
