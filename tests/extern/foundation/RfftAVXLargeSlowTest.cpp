#include "RfftLargeReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(_WIN32)
    #define NOMINMAX
    #include <windows.h>
#else
    #include <unistd.h>
#endif

// The largest orders of the AVX real FFT, ctest label "slow". Orders 23 and 24 (8 and 16 million
// points, about half a gigabyte at the peak): the two plans with 256 blocks (radix-8 combining
// stages) and the out-of-place forward transform that copies before it permutes, against the
// double-precision reference. Orders 25 to 29 (up to 5.3 GB at the peak): the two-level plans of 27
// and 28 complex and arrays of 2^31 bytes, against a closed-form spectrum.
namespace
{
using namespace rfftlarge;

// The machine's physical memory in bytes, 0 where unknown.
uint64_t physicalMemory()
{
#if defined(_WIN32)
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof (status);
    return GlobalMemoryStatusEx (&status) != 0 ? uint64_t (status.ullTotalPhys) : 0;
#else
    const long pages = sysconf (_SC_PHYS_PAGES), pageSize = sysconf (_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? uint64_t (pages) * uint64_t (pageSize) : 0;
#endif
}

class RfftAVXLargestOrders : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (! avxUsable())
            GTEST_SKIP() << "the processor has no AVX";
    }
};

TEST_P (RfftAVXLargestOrders, MatchTheReferenceInAndOutOfPlace)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    Built built (order);
    ASSERT_EQ (built.result, status::ok);

    const auto x = randomSignal (n, unsigned (order));
    std::vector<float> source = x, spectrum (size_t (n), -7.0f);
    ASSERT_EQ (rfftForward_AVX (source.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_EQ (source, x);
    EXPECT_LT (relativeError (spectrum.data(), referenceForward (x), true), typical (n)) << "forward, N " << n;
    ASSERT_EQ (rfftForward_AVX (source.data(), source.data(), built.spec, built.work()), status::ok);
    EXPECT_EQ (std::memcmp (source.data(), spectrum.data(), size_t (n) * sizeof (float)), 0) << "in place";

    // The round trip, in place, gives N x.
    ASSERT_EQ (rfftInverse_AVX (source.data(), source.data(), built.spec, built.work()), status::ok);
    {
        std::vector<double> scaled (static_cast<size_t> (n));
        for (int64_t i = 0; i < n; ++i)
            scaled[size_t (i)] = double (n) * x[size_t (i)];
        EXPECT_LT (relativeError (source.data(), scaled, false), std::sqrt (2.0) * typical (n)) << "round trip, N " << n;
    }

    const auto packed = randomSignal (n, 1000u + unsigned (order));
    ASSERT_EQ (rfftInverse_AVX (packed.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (spectrum.data(), referenceInverse (packed), false), typical (n)) << "inverse, N " << n;
}

INSTANTIATE_TEST_SUITE_P (LargestOrders, RfftAVXLargestOrders, testing::Values (23, 24),
                          [] (const testing::TestParamInfo<int>& p) { return "Order" + std::to_string (p.param); });

// --- orders 25 to 29 -----------------------------------------------------------------------------

// A signal whose spectrum is known in closed form, so that the largest orders need no reference
// transform: an offset, a Nyquist tone, three sinusoids on bins k of their own and two impulses,
//   x[t] = c + d (-1)^t + sum Re (C_j e^(2 pi i k_j t / N)) + a_0 [t = t_0] + a_1 [t = t_1],
//   X(k) = a_0 W^(k t_0) + a_1 W^(k t_1) + N C_j / 2 at k = k_j, W = e^(-2 pi i / N),
// with N c and N d added to X(0) and X(N/2). The impulses fill every bin; their sizes, about
// sqrt (N), give them as much energy as the sinusoids' peaks, so neither hides the other's errors.
class KnownSpectrum
{
public:
    explicit KnownSpectrum (int order)
        : n (int64_t (1) << order), fineBits ((order + 1) / 2), fine (size_t (1) << fineBits), coarse (size_t (1) << (order - fineBits))
    {
        // W^m = coarse[m >> fineBits] fine[m & mask], each factor from long double cos and sin.
        for (size_t i = 0; i < fine.size(); ++i)
            fine[i] = rootOf (int64_t (i), n, -1);
        for (size_t i = 0; i < coarse.size(); ++i)
            coarse[i] = rootOf (int64_t (i) << fineBits, n, -1);
        const int64_t half = n / 2;
        const double root = std::sqrt (double (n));
        tones[0] = { 1, std::polar (1.0, 0.3) };
        tones[1] = { half - 1, std::polar (0.5, -1.1) };
        tones[2] = { (int64_t (0x2AAAAAAB) & (half - 1)) | 1, std::polar (0.75, 2.0) };
        impulses[0] = { n / 3, float (0.75 * root) };
        impulses[1] = { n - 5, float (-0.5 * root) };
    }

    int64_t size() const { return n; }
    // W^m for any m >= 0.
    Complex power (uint64_t m) const
    {
        m &= uint64_t (n - 1);
        return coarse[size_t (m >> fineBits)] * fine[size_t (m & ((uint64_t (1) << fineBits) - 1))];
    }

    float sample (int64_t t) const
    {
        double v = offset + ((t & 1) != 0 ? -nyquist : nyquist);
        for (const auto& tone : tones)
            v += (tone.c * std::conj (power (uint64_t (tone.k) * uint64_t (t)))).real();
        for (const auto& impulse : impulses)
            if (t == impulse.t)
                v += impulse.a;
        return float (v);
    }

    // X(k) for 0 <= k <= N/2.
    Complex bin (int64_t k) const
    {
        Complex x = 0;
        for (const auto& impulse : impulses)
            x += double (impulse.a) * power (uint64_t (k) * uint64_t (impulse.t));
        for (const auto& tone : tones)
            if (k == tone.k)
                x += 0.5 * double (n) * tone.c;
        if (k == 0)
            x += double (n) * offset;
        if (k == n / 2)
            x += double (n) * nyquist;
        return x;
    }

private:
    struct Tone
    {
        int64_t k;
        Complex c;
    };
    struct Impulse
    {
        int64_t t;
        float a;
    };

    static constexpr double offset = 0.25, nyquist = -0.125;
    int64_t n;
    int fineBits;
    std::vector<Complex> fine, coarse;
    Tone tones[3];
    Impulse impulses[2];
};

// The relative L2 error, and the largest error relative to the largest value. Rounding leaves every
// value within a few u of the largest (measured: 1.7e-7 at most over orders 20 to 29, below
// typical (N) = 5.5e-7 .. 6.5e-7). A value wrong by the size of a typical one (an impulses' bin, a
// sample without the impulses) is at least 1.3 / sqrt (N) of the largest: 5.8e-5 at order 29, 90
// times the tolerance.
struct Deviation
{
    double relative = 0, worst = 0;

    template <typename Expected>
    static Deviation of (const float* got, int64_t count, Expected expected)
    {
        double err = 0, norm = 0, worstError = 0, largest = 0;
        for (int64_t i = 0; i < count; ++i)
        {
            const double e = expected (i), d = double (got[i]) - e;
            err += d * d;
            norm += e * e;
            worstError = std::max (worstError, std::abs (d));
            largest = std::max (largest, std::abs (e));
        }
        return { std::sqrt (err / norm), worstError / largest };
    }
};

class RfftAVXTopOrders : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (! avxUsable())
            GTEST_SKIP() << "the processor has no AVX";
    }
};

// Forward against the closed form at every bin, in place equal to out of place in both directions,
// and the round trip to N x, with two arrays of N floats (order 29: 2 GiB each, 2^31 bytes, past
// what a 32-bit offset reaches).
TEST_P (RfftAVXTopOrders, MatchTheClosedFormInAndOutOfPlace)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    // The record and two arrays of N floats; skipped where they would take more than half the memory.
    int specBytes = 0, initBytes = 0, workBytes = 0;
    ASSERT_EQ (rfftGetSize_AVX (order, FftScaling::NoDivision, 1, &specBytes, &initBytes, &workBytes), status::ok);
    const uint64_t peak = uint64_t (specBytes) + std::max (uint64_t (initBytes), 8 * uint64_t (n)) + uint64_t (workBytes);
    // A sanitizer keeps shadow memory beside what the test touches: ThreadSanitizer about four bytes
    // a byte, AddressSanitizer an eighth plus what it holds back of freed blocks.
#if defined(__SANITIZE_THREAD__)
    constexpr uint64_t footprint = 5;
#elif defined(__SANITIZE_ADDRESS__)
    constexpr uint64_t footprint = 2;
#else
    constexpr uint64_t footprint = 1;
#endif
    const uint64_t memory = physicalMemory();
    if (memory != 0 && peak * footprint > memory / 2)
        GTEST_SKIP() << "order " << order << " needs " << (peak * footprint >> 20) << " MiB here, the machine has "
                     << (memory >> 20);

    const KnownSpectrum known (order);
    Built built (order);
    ASSERT_EQ (built.result, status::ok);

    std::unique_ptr<float[]> a (new float[size_t (n)]), b (new float[size_t (n)]);
    for (int64_t t = 0; t < n; ++t)
        a[size_t (t)] = known.sample (t);
    ASSERT_EQ (rfftForward_AVX (a.get(), b.get(), built.spec, built.work()), status::ok);
    {
        int64_t cached = -1;
        Complex x;
        const auto expected = [&] (int64_t i) {
            if (i < 2)
                return known.bin (i == 0 ? 0 : n / 2).real();
            if (i / 2 != cached)
                cached = i / 2, x = known.bin (cached);
            return (i & 1) != 0 ? x.imag() : x.real();
        };
        const auto forward = Deviation::of (b.get(), n, expected);
        EXPECT_LT (forward.relative, typical (n)) << "forward, N " << n;
        EXPECT_LT (forward.worst, typical (n)) << "forward, N " << n;
    }
    int64_t changed = 0;
    for (int64_t t = 0; t < n; ++t)
        changed += a[size_t (t)] != known.sample (t) ? 1 : 0;
    EXPECT_EQ (changed, 0) << "source values changed";

    ASSERT_EQ (rfftForward_AVX (a.get(), a.get(), built.spec, built.work()), status::ok);
    EXPECT_EQ (std::memcmp (a.get(), b.get(), size_t (n) * sizeof (float)), 0) << "forward in place";

    ASSERT_EQ (rfftInverse_AVX (b.get(), a.get(), built.spec, built.work()), status::ok);
    const auto roundTrip = Deviation::of (a.get(), n, [&] (int64_t t) { return double (n) * known.sample (t); });
    EXPECT_LT (roundTrip.relative, std::sqrt (2.0) * typical (n)) << "round trip, N " << n;
    EXPECT_LT (roundTrip.worst, typical (n)) << "round trip, N " << n;
    ASSERT_EQ (rfftInverse_AVX (b.get(), b.get(), built.spec, built.work()), status::ok);
    EXPECT_EQ (std::memcmp (a.get(), b.get(), size_t (n) * sizeof (float)), 0) << "inverse in place";
}

INSTANTIATE_TEST_SUITE_P (TopOrders, RfftAVXTopOrders, testing::Range (25, 30),
                          [] (const testing::TestParamInfo<int>& p) { return "Order" + std::to_string (p.param); });
} // namespace
