/*
 * Drives two tables of FFT kernels and the matching sets of entry points with seeded signals, so
 * that one test body serves both builds. An Entry decodes a table index into direction, group and
 * size, run casts the stored pointer back to its signature and calls it, and expectedOf computes
 * the same transform in long double. The interface tests choose a build from builds and construct
 * a Record, which asks for the sizes, allocates and initialises, before they call forward or
 * inverse. Accuracy is judged by relative error; agreement between tables, buffer offsets and
 * written-out formulas is judged by bits.
 */
#include "foundation/fft/FftKernelsSSE3.h"
#include "foundation/fft/FftKernelsSSE4.h"
#include "foundation/fft/RfftSSE3.h"
#include "foundation/fft/RfftSSE4.h"

#include "RealFftReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The small orders of the SSE builds: the 48 entries of both kernel tables against the long double
// reference and, for the smallest members, against their exact formulas; the two tables against each
// other bit for bit; orders 0 to 6 through the entry points; and the SSE3 build's order 17.
namespace
{
using namespace tavrin::kernels;
using namespace fftreference;

constexpr uint32_t canaryBits = 0x7FC0BEEF; // a NaN no kernel writes

// Built from the bit pattern because the payload is what identifies it; an ordinary NaN constant
// would not carry it.
float canary()
{
    float f;
    std::memcpy (&f, &canaryBits, 4);
    return f;
}

// Has to compare bits: the canary is a NaN, and a NaN compares unequal even to itself.
bool isCanary (float f) { return std::memcmp (&f, &canaryBits, 4) == 0; }

// Stricter than comparing floats: +0 and -0 count as different, while equal NaN patterns count as
// the same.
bool sameBits (const float* a, const float* b, size_t count) { return std::memcmp (a, b, count * sizeof (float)) == 0; }

// What an entry is: direction, group (real, real scaled, complex, complex scaled) and k.
struct Entry
{
    // Each direction has 24 entries in four groups of six, and k is log2 of the point count. Index
    // 38 is inverse; 38 % 24 = 14 and 14 / 6 = 2 make it plain complex; k = 38 % 6 = 2 means 4
    // points, or 8 floats.
    int index;
    bool inverse() const { return index >= 24; }
    int group() const { return (index % 24) / 6; }
    int k() const { return index % 6; }
    bool scaled() const { return group() % 2 == 1; }
    bool complex() const { return group() >= 2; }
    int floats() const { return complex() ? 2 << k() : 1 << k(); }
};

// Runs an entry of a table on src into dst.
void run (const FftCode* table, Entry e, const float* src, float* dst, float scale)
{
    // The table stores one pointer type for two signatures, so the pointer must be cast back to
    // the type its group really has. Calling through the other type is undefined. The scale is
    // dropped for plain entries.
    if (e.scaled())
        reinterpret_cast<FftScaledKernel> (table[e.index]) (src, dst, scale);
    else
        reinterpret_cast<FftKernel> (table[e.index]) (src, dst);
}

// The transform an entry computes, in long double, times scale.
std::vector<Real> expectedOf (Entry e, const std::vector<float>& x, float scale)
{
    std::vector<Real> out;
    if (e.complex())
    {
        // Complex entries take interleaved pairs, so the DFT length is half the float count. The
        // sign is -1 for forward and +1 for inverse.
        std::vector<Complex> a (x.size() / 2);
        for (size_t j = 0; j < a.size(); ++j)
            a[j] = Complex (x[2 * j], x[2 * j + 1]);
        referenceDft (a, e.inverse() ? +1 : -1);
        for (const Complex& z : a)
            out.push_back (z.real()), out.push_back (z.imag());
    }
    else if (x.size() == 1)
        out = { Real (x[0]) };
    else
        out = e.inverse() ? referenceInverse (x) : referenceForward (x);
    // The multiplier is the same float the kernel receives, widened to Real, so the rounding of
    // 0.37 to float does not count as an error of the kernel.
    if (e.scaled())
        for (Real& v : out)
            v *= scale;
    return out;
}

// The SSE4 table stands first, so its results become the bits that the SSE3 table is compared with
// in the test below.
const FftCode* const tables[] = { fftKernelTable_SSE4, fftKernelTable_SSE3 };

// Every entry of both tables against the reference, out of place and in place, at every 4-byte
// offset, with canaries around the destination: the same bits each way, and nothing written outside.
TEST (FftSmallSSE, EveryTableEntryIsItsTransform)
{
    for (int index = 0; index < fftKernelTableEntries; ++index)
    {
        const Entry e { index };
        SCOPED_TRACE ("entry " + std::to_string (index));
        const int count = e.floats();
        const auto x = randomSignal (count, 100u + unsigned (index));
        const float scale = 0.37f;
        const auto expected = expectedOf (e, x, scale);
        // Holds the output of the very first run of an entry: SSE4 table, offset 0, out of place.
        // Only that run is measured against the long double result; the later ones must repeat its
        // bits, which carries the accuracy over to them.
        std::vector<float> first;
        for (const FftCode* table : tables)
            for (int offset : { 0, 1, 2, 3 })
                for (bool inPlace : { false, true })
                {
                    // Fresh buffers for each arrangement. Source and destination move in opposite
                    // directions, from floats 4 and 7 at offset 0 to 7 and 4 at offset 3, so both
                    // see every 4-byte position within 16 bytes. At least 4 canaries stay in front
                    // and 9 behind.
                    std::vector<float> src (size_t (count + 16), canary()), dst (size_t (count + 16), canary());
                    float* s = src.data() + 4 + offset;
                    float* d = inPlace ? s : dst.data() + 7 - offset;
                    std::copy (x.begin(), x.end(), s);
                    run (table, e, s, d, scale);
                    if (first.empty())
                    {
                        first.assign (d, d + count);
                        // A one-point real result is a single value without the packed layout,
                        // hence the count > 1.
                        const bool packed = ! e.complex() && ! e.inverse() && count > 1;
                        EXPECT_LT (relativeError (first.data(), expected, packed), typical (count) + 2 * u);
                    }
                    ASSERT_TRUE (sameBits (d, first.data(), size_t (count)))
                        << (table == fftKernelTable_SSE4 ? "SSE4" : "SSE3") << " offset " << offset << (inPlace ? " in place" : "");
                    const std::vector<float>& around = inPlace ? src : dst;
                    for (size_t i = 0; i < around.size(); ++i)
                    {
                        const float* p = around.data() + i;
                        if (p < d || p >= d + count)
                        {
                            ASSERT_TRUE (isCanary (*p)) << "written outside, float " << i;
                        }
                    }
                    if (! inPlace)
                    {
                        ASSERT_TRUE (sameBits (s, x.data(), size_t (count))) << "the source changed";
                    }
                }
    }
}

// The SSE3 table shares the one- and two-point kernels and the 4-point inverse real kernels with the
// SSE4.2 table, and the one-point copies with every build; every other entry is its own copy.
TEST (FftSmallSSE, WhichEntriesTheTablesShare)
{
    for (int index = 0; index < fftKernelTableEntries; ++index)
    {
        const Entry e { index };
        // Entries 26 and 32 are 24 + 2 and 24 + 6 + 2, the plain and the scaled 4-point inverse
        // real kernels. The equality works in both directions: an entry that starts or stops being
        // shared fails here.
        const bool shared = e.k() <= 1 || index == 26 || index == 32;
        EXPECT_EQ (fftKernelTable_SSE4[index] == fftKernelTable_SSE3[index], shared) << index;
    }
    for (int index : { 0, 24 })
    {
        EXPECT_EQ (fftKernelTable_SSE4[index], reinterpret_cast<FftCode> (rfftKernel1));
    }
    for (int index : { 12, 36 })
    {
        EXPECT_EQ (fftKernelTable_SSE4[index], reinterpret_cast<FftCode> (cfftKernel1));
    }
    // The digit in these names is log2 of the size: rfftKernel1_SSE4 sits at entry 1 and works on
    // two points, and rfftKernelInv2_SSE4 at entry 26 works on four. The rfftKernel1 without a
    // suffix above is the one-point copy.
    EXPECT_EQ (fftKernelTable_SSE4[1], reinterpret_cast<FftCode> (rfftKernel1_SSE4));
    EXPECT_EQ (fftKernelTable_SSE4[25], reinterpret_cast<FftCode> (rfftKernel1_SSE4));
    EXPECT_EQ (fftKernelTable_SSE3[26], reinterpret_cast<FftCode> (rfftKernelInv2_SSE4));
    EXPECT_EQ (fftKernelTable_SSE3[2], reinterpret_cast<FftCode> (rfftKernelFwd2_SSE3));
}

// The smallest members are written out exactly: the same operations in the same order give the same
// bits.
TEST (FftSmallSSE, TheSmallestMembersFollowTheirFormulas)
{
    const auto x = randomSignal (16, 7u);
    const float s = 0.6f;
    float y[16];
    // Compares only as many floats of y as the list holds, so what an earlier, longer kernel left
    // behind does not matter. It reads the shared y and therefore has to follow its run directly.
    const auto expectBits = [&] (std::initializer_list<float> expected, const char* what) {
        EXPECT_TRUE (sameBits (y, std::vector<float> (expected).data(), expected.size())) << what;
    };
    for (const FftCode* table : tables)
    {
        run (table, { 0 }, x.data(), y, 0);
        expectBits ({ x[0] }, "real 1");
        run (table, { 6 }, x.data(), y, s);
        expectBits ({ s * x[0] }, "real 1 scaled");
        run (table, { 1 }, x.data(), y, 0);
        expectBits ({ x[0] + x[1], x[0] - x[1] }, "real 2");
        run (table, { 25 }, x.data(), y, 0);
        expectBits ({ x[0] + x[1], x[0] - x[1] }, "real 2 inverse");
        run (table, { 7 }, x.data(), y, s);
        expectBits ({ s * (x[0] + x[1]), s * (x[0] - x[1]) }, "real 2 scaled");
        {
            // The packed result is bin 0, bin 2, then the real and imaginary part of bin 1. The
            // samples 1, 2, 3, 4 give a = 4, b = -2, c = 6, e = 2 and the output 10, -2, -2, 2.
            const float a = x[0] + x[2], b = x[0] - x[2], c = x[1] + x[3], e = x[3] - x[1];
            run (table, { 2 }, x.data(), y, 0);
            expectBits ({ a + c, a - c, b, e }, "real 4");
        }
        {
            // Bin 1 is doubled to account for its mirrored partner. Fed with 10, -2, -2, 2 this
            // gives a = 8, b = 12, c = -4, e = 4 and the output 4, 8, 12, 16, four times the
            // samples 1, 2, 3, 4.
            const float a = x[0] + x[1], b = x[0] - x[1], c = x[2] + x[2], e = x[3] + x[3];
            run (table, { 26 }, x.data(), y, 0);
            expectBits ({ a + c, b - e, a - c, b + e }, "real 4 inverse");
        }
        {
            float sum[4], dif[4];
            for (int n = 0; n < 4; ++n)
                sum[n] = x[n] + x[n + 4], dif[n] = x[n] - x[n + 4];
            const float c = 0.70710677f, m = c * (dif[1] - dif[3]), p = c * (dif[1] + dif[3]);
            run (table, { 3 }, x.data(), y, 0);
            // The form of the negations matters under a bit comparison: if sum[1] equals sum[3],
            // -(sum[1] - sum[3]) is -0, while sum[3] - sum[1] would be +0.
            expectBits ({ (sum[0] + sum[2]) + (sum[1] + sum[3]), (sum[0] + sum[2]) - (sum[1] + sum[3]), dif[0] + m, -p - dif[2],
                          sum[0] - sum[2], -(sum[1] - sum[3]), dif[0] - m, dif[2] - p },
                        "real 8");
        }
        {
            const float* P = x.data();
            const float r = 1.4142135f, h = P[0] + P[1], e = P[0] - P[1], l = P[4] + P[4], a = P[5] + P[5];
            // Doubling by adding a value to itself is exact unless it overflows, so it adds no
            // rounding. The groupings of the bin 1 and bin 3 terms, slots 2, 3 and 6, 7, do fix
            // the bits.
            const float uu = (P[2] + P[6]) + (P[2] + P[6]), v = (P[3] - P[7]) + (P[3] - P[7]);
            const float m = -r * ((P[2] - P[6]) + (P[3] + P[7])), f = r * ((P[2] - P[6]) - (P[3] + P[7]));
            run (table, { 27 }, x.data(), y, 0);
            expectBits ({ (h + l) + uu, (e - a) + f, (h - l) - v, (e + a) + m, (h + l) - uu, (e - a) - f, (h - l) + v, (e + a) - m },
                        "real 8 inverse");
        }
        run (table, { 12 }, x.data(), y, 0);
        expectBits ({ x[0], x[1] }, "complex 1");
        run (table, { 18 }, x.data(), y, s);
        expectBits ({ s * x[0], s * x[1] }, "complex 1 scaled");
        run (table, { 13 }, x.data(), y, 0);
        expectBits ({ x[0] + x[2], x[1] + x[3], x[0] - x[2], x[1] - x[3] }, "complex 2");
        for (bool inverse : { false, true })
        {
            // a = z0 + z2, b = z0 - z2, c = z1 + z3, e = -+i (z1 - z3).
            const float ar = x[0] + x[4], ai = x[1] + x[5], br = x[0] - x[4], bi = x[1] - x[5];
            const float cr = x[2] + x[6], ci = x[3] + x[7], dr = x[2] - x[6], di = x[3] - x[7];
            // Multiplies z1 - z3 by -i for the forward transform and by +i for the inverse. With
            // dr + i di, the first gives di - i dr and the second -di + i dr.
            const float er = inverse ? -di : di, ei = inverse ? dr : -dr;
            run (table, { inverse ? 38 : 14 }, x.data(), y, 0);
            expectBits ({ ar + cr, ai + ci, br + er, bi + ei, ar - cr, ai - ci, br - er, bi - ei }, inverse ? "complex 4 inverse" : "complex 4");
        }
    }
}

// The entry points of orders 0 to 6 run the table kernels; the record of orders 5 and 6 holds the
// split and merge tables behind its header, and no work buffer is needed.
class FftSmallSSEOrders : public testing::TestWithParam<int>
{
};

// One build as a row of function pointers, so the parameterised tests loop over builds instead of
// being written twice. Callers must ask usable before they call any of the others.
struct EntryPoints
{
    const char* name;
    bool (*usable)();
    KernelStatus (*getSize) (int, int, int, int*, int*, int*);
    KernelStatus (*init) (RealFftSpec**, int, int, int, void*, void*);
    KernelStatus (*forward) (const float*, float*, const RealFftSpec*, void*);
    KernelStatus (*inverse) (const float*, float*, const RealFftSpec*, void*);
};

// The positions matter: the order 17 test takes builds[0] as SSE4 and builds[1] as SSE3. The SSE3
// row reports itself usable without asking the processor.
const EntryPoints builds[] = {
    { "SSE4", [] { return __builtin_cpu_supports ("sse4.2") != 0; }, rfftGetSize_SSE4, rfftInit_SSE4, rfftForward_SSE4,
      rfftInverse_SSE4 },
    { "SSE3", [] { return true; }, rfftGetSize_SSE3, rfftInit_SSE3, rfftForward_SSE3, rfftInverse_SSE3 },
};

// Owns the memory a spec was set up in, so the spec may be used only while the Record lives. Tests
// read result to learn whether initialisation worked.
struct Record
{
    Record (const EntryPoints& b, int order, int flag, int offset = 0)
    {
        int specBytes = 0, initBytes = 0, workBytes = 0;
        // ASSERT macros cannot be used in a constructor, so a failed size query is recorded and
        // construction goes on.
        EXPECT_EQ (b.getSize (order, flag, 1, &specBytes, &initBytes, &workBytes), status::ok);
        // A nonzero offset makes the address handed to init odd while leaving it just the reported
        // number of bytes, so init has to find its alignment within that size.
        memory.assign (size_t (specBytes + offset), 0xEE);
        // One byte is added to this and the next buffer so that data() points at real storage even
        // when the reported size is 0.
        init.assign (size_t (initBytes + 1), 0);
        work.assign (size_t (workBytes + 1), 0);
        result = b.init (&spec, order, flag, 1, memory.data() + offset, init.data());
    }

    std::vector<uint8_t> memory, init, work;
    RealFftSpec* spec = nullptr;
    KernelStatus result = 0;
};

TEST_P (FftSmallSSEOrders, ForwardAndInverseMatchTheReferenceAndRoundTrip)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    for (const EntryPoints& b : builds)
    {
        if (! b.usable())
            continue;
        SCOPED_TRACE (b.name);
        Record r (b, order, FftScaling::NoDivision, 3); // memory 3 bytes off, of exactly the size reported
        ASSERT_EQ (r.result, status::ok);
        EXPECT_EQ (r.spec->workBytes, 0);
        if (order >= 5)
        {
            EXPECT_EQ (reinterpret_cast<const uint8_t*> (r.spec->splitTwiddles), reinterpret_cast<const uint8_t*> (r.spec) + 160);
        }
        const auto x = randomSignal (n, 10u + unsigned (order));
        // The output starts at float 1, which puts it 4 bytes off the vector's start, with
        // canaries right before it and right after its n floats.
        std::vector<float> spectrum (size_t (n + 8), canary()), back (static_cast<size_t> (n));
        ASSERT_EQ (b.forward (x.data(), spectrum.data() + 1, r.spec, nullptr), status::ok); // no work buffer needed
        EXPECT_TRUE (isCanary (spectrum[0]) && isCanary (spectrum[size_t (n + 1)]));
        const auto expected = n == 1 ? std::vector<Real> { Real (x[0]) } : referenceForward (x);
        EXPECT_LT (relativeError (spectrum.data() + 1, expected, n > 1), typical (n) + 2 * u) << "forward";

        const auto packed = randomSignal (n, 20u + unsigned (order));
        ASSERT_EQ (b.inverse (packed.data(), back.data(), r.spec, nullptr), status::ok);
        const auto expectedBack = n == 1 ? std::vector<Real> { Real (packed[0]) } : referenceInverse (packed);
        EXPECT_LT (relativeError (back.data(), expectedBack, false), typical (n) + 2 * u) << "inverse";

        // In place gives the same bits.
        std::vector<float> inPlace (x);
        ASSERT_EQ (b.forward (inPlace.data(), inPlace.data(), r.spec, nullptr), status::ok);
        EXPECT_TRUE (sameBits (inPlace.data(), spectrum.data() + 1, size_t (n)));
        // This call passes a work pointer and the earlier ones pass null. With workBytes at 0 both
        // must be accepted.
        ASSERT_EQ (b.inverse (inPlace.data(), inPlace.data(), r.spec, r.work.data()), status::ok);
        std::vector<Real> scaled (static_cast<size_t> (n));
        // Without division a forward and an inverse transform together multiply the signal by N;
        // the product is formed in Real, so it does not round in float.
        for (int64_t i = 0; i < n; ++i)
            scaled[size_t (i)] = Real (n) * x[size_t (i)];
        EXPECT_LT (relativeError (inPlace.data(), scaled, false), 2 * typical (n) + 2 * u) << "round trip";
    }
}

// Impulses and the two ends of the spectrum: x = delta gives X (0) = X (N/2) = 1 and Re X (j) = 1;
// P[0] = 1 alone gives N ones, P[1] = 1 alone +1, -1, +1, ...
TEST_P (FftSmallSSEOrders, ImpulsesAndTheEndsOfTheSpectrum)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    for (const EntryPoints& b : builds)
    {
        if (! b.usable())
            continue;
        SCOPED_TRACE (b.name);
        Record r (b, order, FftScaling::NoDivision);
        std::vector<float> impulse (size_t (n), 0.0f), out (static_cast<size_t> (n));
        impulse[0] = 1.0f;
        ASSERT_EQ (b.forward (impulse.data(), out.data(), r.spec, nullptr), status::ok);
        for (int64_t i = 0; i < n; ++i)
            ASSERT_EQ (out[size_t (i)], (i < 2 || i % 2 == 0) ? 1.0f : 0.0f) << i;
        for (int end : { 0, 1 })
        {
            // With N = 1 the spectrum has a single slot, so there is no P[1] to set.
            if (n == 1 && end == 1)
                continue;
            std::vector<float> p (size_t (n), 0.0f);
            p[size_t (end)] = 1.0f;
            ASSERT_EQ (b.inverse (p.data(), out.data(), r.spec, nullptr), status::ok);
            // Slot 1 is bin N/2, whose wave changes sign at each sample, while slot 0 is the
            // constant. All values are small integers, so exact equality is asked for.
            for (int64_t i = 0; i < n; ++i)
                ASSERT_EQ (out[size_t (i)], end == 0 || i % 2 == 0 ? 1.0f : -1.0f) << "P[" << end << "] " << i;
        }
    }
}

// Flag 1 or 2 scales one side by 1/N, flag 4 both by 1/sqrt (N): the round trip returns x.
TEST_P (FftSmallSSEOrders, ScaledRoundTripsReturnTheInput)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    const auto x = randomSignal (n, 30u + unsigned (order));
    for (const EntryPoints& b : builds)
    {
        if (! b.usable())
            continue;
        for (int flag : { FftScaling::DivForwardByN, FftScaling::DivInverseByN, FftScaling::DivBySqrtN })
        {
            SCOPED_TRACE (std::string (b.name) + " flag " + std::to_string (flag));
            Record r (b, order, flag);
            ASSERT_EQ (r.result, status::ok);
            // With N = 1 the factor 1/sqrt(N) is 1, so order 0 must keep its values even under the
            // flag that scales both directions.
            if (order == 0 && flag == FftScaling::DivBySqrtN)
            {
                EXPECT_NEAR (r.spec->scale, 1.0f, 1e-7);
            }
            std::vector<float> spectrum (static_cast<size_t> (n)), back (static_cast<size_t> (n));
            ASSERT_EQ (b.forward (x.data(), spectrum.data(), r.spec, nullptr), status::ok);
            ASSERT_EQ (b.inverse (spectrum.data(), back.data(), r.spec, nullptr), status::ok);
            const std::vector<Real> input (x.begin(), x.end());
            EXPECT_LT (relativeError (back.data(), input, false), 2 * typical (n) + 8 * u);
            // N = 2 makes the factor 0.5, which is exact, so these two outputs are compared by
            // equality instead of by relative error.
            if (order == 1 && flag == FftScaling::DivForwardByN)
            {
                EXPECT_EQ (spectrum[0], 0.5f * (x[0] + x[1]));
                EXPECT_EQ (spectrum[1], 0.5f * (x[0] - x[1]));
            }
        }
    }
}

// Range leaves out its end, so the orders run from 0 to 6.
INSTANTIATE_TEST_SUITE_P (Orders, FftSmallSSEOrders, testing::Range (0, 7),
                          [] (const testing::TestParamInfo<int>& orderInfo) { return "order" + std::to_string (orderInfo.param); });

// The order-5 real kernels, which the entry points never select, agree with the order-5 path through
// the 16-value complex kernel and the split step.
TEST (FftSmallSSE, TheUnselectedOrderFiveKernelsAgreeWithTheEntryPoints)
{
    for (const EntryPoints& b : builds)
    {
        if (! b.usable())
            continue;
        // EntryPoints carries no table, so the forward function tells which table belongs to the
        // build. A further row in builds would fall through to the SSE3 table here.
        const FftCode* table = b.forward == rfftForward_SSE4 ? fftKernelTable_SSE4 : fftKernelTable_SSE3;
        Record r (b, 5, FftScaling::NoDivision);
        const auto x = randomSignal (32, 55u);
        std::vector<float> viaPath (32), viaKernel (32);
        ASSERT_EQ (b.forward (x.data(), viaPath.data(), r.spec, nullptr), status::ok);
        run (table, { 5 }, x.data(), viaKernel.data(), 0);
        // The two routes order their operations differently, so their bits may differ. Both sides
        // carry rounding error, which is why the bound is twice that of a single transform.
        const std::vector<Real> wanted (viaPath.begin(), viaPath.end());
        EXPECT_LT (relativeError (viaKernel.data(), wanted, true), 2 * typical (32)) << b.name;
        ASSERT_EQ (b.inverse (x.data(), viaPath.data(), r.spec, nullptr), status::ok);
        // Entry 29 is 24 + 5, the 32-point inverse real kernel. The samples x serve as a spectrum
        // here, since any 32 real values form a valid packed one.
        run (table, { 29 }, x.data(), viaKernel.data(), 0);
        const std::vector<Real> wantedBack (viaPath.begin(), viaPath.end());
        EXPECT_LT (relativeError (viaKernel.data(), wantedBack, false), 2 * typical (32)) << b.name;
    }
}

// The SSE3 build's order 17 (bit reversal and block kernel) against the SSE4.2 build's radix path,
// in place and out of place, with and without scaling.
TEST (FftSmallSSE, TheSse3OrderSeventeenAgreesWithTheSse4RadixPath)
{
    if (! builds[0].usable())
        GTEST_SKIP() << "the processor lacks SSE4";
    const int64_t n = int64_t (1) << 17;
    // With N = 2^17 the factor 1/sqrt(N) is not a power of two, so this flag brings real rounding
    // into the scaling of both directions, which 1/N would not.
    for (int flag : { FftScaling::NoDivision, FftScaling::DivBySqrtN })
    {
        // Each build gets its own record, initialised by its own init function, and the specs are
        // not exchanged between the builds.
        Record r4 (builds[0], 17, flag), r3 (builds[1], 17, flag);
        ASSERT_EQ (r3.result, status::ok);
        const auto x = randomSignal (n, 1717u);
        std::vector<float> a (static_cast<size_t> (n)), c (static_cast<size_t> (n));
        ASSERT_EQ (rfftForward_SSE4 (x.data(), a.data(), r4.spec, r4.work.data()), status::ok);
        for (bool inPlace : { false, true })
        {
            // Copied anew for each pass, because the in-place run overwrites its input. The
            // out-of-place run then checks that this copy is unchanged.
            std::vector<float> b (x);
            ASSERT_EQ (rfftForward_SSE3 (b.data(), inPlace ? b.data() : c.data(), r3.spec, r3.work.data()), status::ok);
            const std::vector<Real> wanted (a.begin(), a.end());
            EXPECT_LT (relativeError (inPlace ? b.data() : c.data(), wanted, true), 2 * typical (n)) << "forward flag " << flag;
            if (! inPlace)
            {
                EXPECT_TRUE (sameBits (b.data(), x.data(), size_t (n))) << "the source changed";
            }
        }
        std::vector<float> back4 (static_cast<size_t> (n)), back3 (static_cast<size_t> (n));
        // Both inverses start from the same spectrum, the SSE4 forward result, so differences
        // between the forward transforms do not enter the comparison. The SSE3 call gets a null
        // work pointer and must manage without that buffer.
        ASSERT_EQ (rfftInverse_SSE4 (a.data(), back4.data(), r4.spec, r4.work.data()), status::ok);
        ASSERT_EQ (rfftInverse_SSE3 (a.data(), back3.data(), r3.spec, nullptr), status::ok);
        const std::vector<Real> wanted (back4.begin(), back4.end());
        EXPECT_LT (relativeError (back3.data(), wanted, false), 2 * typical (n)) << "inverse flag " << flag;
    }
}
} // namespace
