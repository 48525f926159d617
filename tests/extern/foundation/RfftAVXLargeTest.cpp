/*
 * Exercises the large real FFT from the outside in: first the byte counts, then the tables the
 * set-up writes, then the complex transforms those tables drive, and last the whole real
 * transforms. Results are compared with a double-precision reference by relative error, while runs
 * that differ only in buffers or output layout must agree bit for bit. A Built holds the record
 * and its memory, and the transforms read the tables through that record, so the set-up result is
 * asserted before anything uses it. Index formulas in the table tests restate the storage order,
 * so a change of layout has to be made in both places. The byte copy tests at the end stand alone
 * and need no record.
 */
#include "RfftLargeReference.h"
#include "foundation/fft/FftLargeAVX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

// The large orders of the AVX real FFT: sizes, the plan's tables, the transforms from bit-reversed
// input, the transforms of orders 20 to 22 against a double-precision reference, and the byte copies.
// Orders 23 and 24 are in the slow tests.
namespace
{
using namespace rfftlarge;

#define SKIP_WITHOUT_AVX()                                 \
    if (! avxUsable())                                     \
    GTEST_SKIP() << "the processor has no AVX"

// Moves the lowest bit of v into r once per step, so the first bit taken ends up highest: reversed
// (3, 4) goes 1, 3, 6, 12. Bits of v at or above the given count are ignored, and for values below
// 2^bits a second call gives the value back.
int64_t reversed (int64_t v, int bits)
{
    int64_t r = 0;
    for (int i = 0; i < bits; ++i, v >>= 1)
        r = (r << 1) | (v & 1);
    return r;
}

// --- sizes ---------------------------------------------------------------------------------------

TEST (RfftAVXLarge, PlanSharesAndTotalsOfEveryLargeOrder)
{
    struct Row
    {
        // m is the exponent of the half-length complex transform, so the real order is m + 1: the
        // row for m = 19 describes a real transform of N = 2^20 samples.
        int m;
        int64_t planSpec, planWork;
        int spec, init, work;
    };
    // The columns are tied together. With N = 2^(m+1), init is N + 64 bytes and work is the plan's
    // work plus 32. The full spec exceeds the plan's share by 192 bytes and twice 8 (1024 +
    // N/4096): for m = 19 that is 192 + 2 * 10240 = 20672 = 2384640 - 2363968. The plan's work
    // does not grow steadily but starts again at 262144 for m = 19, 23 and 27.
    const Row rows[] = {
        { 19, 2363968, 262144, 2384640, 1048640, 262176 },        { 20, 4723776, 524288, 4748544, 2097216, 524320 },
        { 21, 9443392, 1048576, 9476352, 4194368, 1048608 },      { 22, 18882624, 2097152, 18931968, 8388672, 2097184 },
        { 23, 33828928, 262144, 33911040, 16777280, 262176 },     { 24, 67653696, 524288, 67801344, 33554496, 524320 },
        { 25, 135303232, 1048576, 135581952, 67108928, 1048608 }, { 26, 270602304, 2097152, 271143168, 134217792, 2097184 },
        { 27, 539365440, 262144, 540430592, 268435520, 262176 },  { 28, 1078726720, 524288, 1080840448, 536870976, 524320 },
    };
    for (const auto& row : rows)
    {
        // The start value -1 is no valid size, so an output that the query leaves unwritten fails
        // the comparison.
        int64_t spec = -1, init = -1, work = -1;
        rfftGetSizeLarge_AVX (row.m, &spec, &init, &work);
        EXPECT_EQ (spec, row.planSpec) << "m " << row.m;
        EXPECT_EQ (init, 0) << "m " << row.m;
        EXPECT_EQ (work, row.planWork) << "m " << row.m;
        // The sizes must not depend on the scaling flag, so a buffer sized for one flag serves the
        // others of the same order.
        for (const int flag : { 1, 2, 4, 8 })
        {
            int s = -1, i = -1, w = -1;
            ASSERT_EQ (rfftGetSize_AVX (row.m + 1, flag, 0, &s, &i, &w), status::ok);
            EXPECT_EQ (s, row.spec) << "order " << row.m + 1;
            EXPECT_EQ (i, row.init) << "order " << row.m + 1;
            EXPECT_EQ (w, row.work) << "order " << row.m + 1;
        }
    }
}

// --- tables --------------------------------------------------------------------------------------

TEST (RfftAVXLarge, SwapListOfSixBits)
{
    // The -1 fill marks untouched entries, which is how the check of t[17] shows that the list
    // stops after 17 values.
    std::vector<int32_t> t (64, -1);
    int32_t* end = fftBuildSwapPairs_AVX (6, t.data());
    // The list works on the 4-bit values 0 to 15, each stored times 4. The six pairs come first: 1
    // reverses to 8, giving 4, 32, and 11 reverses to 13, giving 44, 52. The values that are their
    // own reverse follow, 0, 15, 9 and 6 as 0, 60, 36, 24, and a zero closes the list: 12 + 4 + 1
    // = 17 entries.
    const std::vector<int32_t> expected { 4, 32, 8, 16, 12, 48, 20, 40, 28, 56, 44, 52, 0, 60, 36, 24, 0 };
    EXPECT_EQ (std::vector<int32_t> (t.begin(), t.begin() + 17), expected);
    EXPECT_EQ (t[17], -1);
    const auto start = reinterpret_cast<uintptr_t> (t.data());
    // The returned end is the next 32-byte boundary after the 17 * 4 = 68 bytes written, so
    // another table can start there. With one bit there is nothing to swap, and the pointer comes
    // back unmoved.
    EXPECT_EQ (reinterpret_cast<uintptr_t> (end), (start + 68 + 31) & ~uintptr_t (31));
    EXPECT_EQ (fftBuildSwapPairs_AVX (1, t.data()), t.data());
}

// The swap list drives an exact bit reversal of 8-byte elements at any alignment.
TEST (RfftAVXLarge, SwapListReversalIsTheBitReversal)
{
    for (int bits = 2; bits <= 12; ++bits)
    {
        const int count = 1 << bits;
        // A list takes count / 4 + 1 entries, 17 for six bits and 1025 for twelve; the other 15
        // are spare.
        std::vector<int32_t> list (size_t (count / 4 + 16));
        fftBuildSwapPairs_AVX (bits, list.data());
        for (const int offset : { 0, 4, 8 })
        {
            std::vector<uint8_t> raw (size_t (count) * 8 + 16);
            for (int i = 0; i < count; ++i)
            {
                // The multiplier is odd, so different i give different 64-bit values and an
                // element in the wrong place cannot pass for the right one. The values go in and
                // out by memcpy because offset 4 leaves them off their natural alignment.
                const uint64_t v = uint64_t (i) * 0x9E3779B97F4A7C15ull;
                std::memcpy (raw.data() + offset + 8 * i, &v, 8);
            }
            bitReverseSwap8_AVX (raw.data() + offset, count, list.data());
            for (int i = 0; i < count; ++i)
            {
                uint64_t v;
                std::memcpy (&v, raw.data() + offset + 8 * reversed (i, bits), 8);
                ASSERT_EQ (v, uint64_t (i) * 0x9E3779B97F4A7C15ull) << bits << " bits, offset " << offset << ", i " << i;
            }
        }
    }
    // Two elements are already in bit-reversed order, so this count needs no list and a null one
    // is accepted.
    uint64_t three[3] = { 1, 2, 3 };
    bitReverseSwap8_AVX (three, 2, nullptr);
    EXPECT_EQ (three[1], 2u);
}

// The partner table comes first with 2^(m-12) entries, and the twelve-bit swap list follows
// directly, without padding between them. Entry j is the reversed tile index times 64: for m = 19
// there are seven bits, so j = 1 reverses to 64 and is stored as 4096, and j = 3 reverses to 96
// and is stored as 6144.
TEST (RfftAVXLarge, PartnerTableReversesTheTileIndex)
{
    for (const int m : { 19, 23 })
    {
        const int bits = m - 12;
        // The 1100 entries beyond the partners hold the 1025 of the swap list and the rounding of
        // the end to 32 bytes.
        std::vector<int32_t> t (size_t ((1 << bits) + 1100), -1);
        int32_t* end = fftBuildLargeBitReverseTables_AVX (m, 6, t.data());
        for (int j = 0; j < (1 << bits); ++j)
            ASSERT_EQ (t[size_t (j)], reversed (j, bits) * 64) << "m " << m << " j " << j;
        std::vector<int32_t> list (1100);
        fftBuildSwapPairs_AVX (12, list.data());
        EXPECT_TRUE (std::equal (list.begin(), list.begin() + 1025, t.begin() + (1 << bits)));
        EXPECT_EQ (reinterpret_cast<uintptr_t> (end) & 31, 0u);
    }
    std::vector<int32_t> t (1200);
    fftBuildLargeBitReverseTables_AVX (19, 6, t.data());
    EXPECT_EQ (std::vector<int32_t> (t.begin(), t.begin() + 5), (std::vector<int32_t> { 0, 4096, 2048, 6144, 1024 }));
}

// The offsets follow from the sizes. The tables start 136 bytes into the record; 128 partners and
// 1025 swap entries take 4612 bytes, and 4748 rounds up to 4768. The twiddles there take 8 * 2^15
// = 262144 bytes, which puts the level table at 266912, and its 4 * 2^19 bytes lead to the split
// table.
TEST (RfftAVXLarge, OrderTwentyLayout)
{
    SKIP_WITHOUT_AVX();
    Built built (20);
    ASSERT_EQ (built.result, status::ok);
    const auto* r = reinterpret_cast<const uint8_t*> (built.spec);
    const auto at = [r] (const void* p) { return reinterpret_cast<const uint8_t*> (p) - r; };
    EXPECT_EQ (reinterpret_cast<uintptr_t> (r) & 31, 0u);
    EXPECT_EQ (at (built.spec->bitReverseTable), 136);
    EXPECT_EQ (built.spec->bitReverseTable[1], 4096);
    EXPECT_EQ (built.spec->bitReverseTable[128], 4); // the swap list behind the 128 partners
    EXPECT_EQ (at (built.spec->twiddles), 4768);
    EXPECT_EQ (at (built.spec->levelTwiddles[0]), 266912);
    // This order needs a single level, so the other two level slots stay null.
    EXPECT_EQ (built.spec->levelTwiddles[1], nullptr);
    EXPECT_EQ (built.spec->levelTwiddles[2], nullptr);
    EXPECT_EQ (at (built.spec->splitTwiddles), 266912 + 4 * (1 << 19));
    EXPECT_EQ (built.spec->reserved2[0], nullptr);
    EXPECT_EQ (built.spec->reserved2[1], nullptr);
    EXPECT_EQ (built.spec->workBytes, 262144);
    // The merge table's end (1024 fine and 256 coarse entries) lies inside the set-up record's memory.
    const auto end = at (built.spec->mergeTwiddles) + 8 * (1024 + 256);
    // The offsets above count from the record, which may start a little inside the vector because
    // it is aligned. Adding that distance turns the end into an offset from the start of the
    // allocation, the only one comparable with its size.
    EXPECT_LE (end + (r - built.specMemory.data()), int64_t (built.specMemory.size()));
}

// Every stored value is cos and -sin of its angle: per tile, per stage, per run of 8 positions.
TEST (RfftAVXLarge, LevelTwiddlesFollowTheTileOrder)
{
    SKIP_WITHOUT_AVX();
    Built built (20);
    ASSERT_EQ (built.result, status::ok);
    // The distance between the columns of the level's first stage. The 2^19 points are 16 d, which
    // the level covers with two radix-4 stages of lengths 4 d and 16 d.
    const int64_t d = int64_t (1) << 15;
    const float* w = built.spec->levelTwiddles[0];
    // The angle is formed in long double, so the error measured is the table's own. The bound 6e-8
    // is about one float step, 2^-24, for values in [0.5, 1). A failed assertion leaves only this
    // lambda, and the loops around it go on.
    const auto expectRoot = [] (const float* re, const float* im, int64_t j, int64_t length, const char* what) {
        const long double angle = 6.283185307179586476925286766559L * (long double) j / (long double) length;
        ASSERT_NEAR (*re, double (std::cos (angle)), 6e-8) << what << " j " << j << " L " << length;
        ASSERT_NEAR (*im, double (-std::sin (angle)), 6e-8) << what << " j " << j << " L " << length;
    };
    // The first tile's first run: angle indices 0, 8, .., 56 of the order-20 table.
    for (int p = 0; p < 8; ++p)
    {
        // One run is 48 floats: eight cosines and eight negated sines for the first power, then
        // the same 16 floats for the square and for the cube.
        expectRoot (w + p, w + 8 + p, p, 4 * d, "first run");
        expectRoot (w + 16 + p, w + 24 + p, 2 * p, 4 * d, "first run, squared");
        expectRoot (w + 32 + p, w + 40 + p, 3 * p, 4 * d, "first run, cubed");
    }
    // The first tile, its neighbour and the last one. A wrong tile stride already shows in the
    // second, and an error that builds up shows in the last.
    for (const int64_t g : { int64_t (0), int64_t (64), d - 64 })
    {
        // A tile covers 64 columns and takes 3584 bytes: 1536 for the first stage, which is 8 runs
        // of 48 floats, and 2048 for the last stage's first half, which is 16 runs of 32 floats.
        const float* tile = w + (g / 64) * (3584 / 4);
        for (int64_t p = 0; p < 64; ++p) // radix 4, span 64, L = 4 d
            for (int power = 1; power <= 3; ++power)
            {
                // For g = 64, p = 9 and power 2 the run starts at float 896 + 48 + 16 = 960. Its
                // cosine is at 961 and its negated sine at 969, both for the angle index 2 * 73.
                const float* run = tile + (p / 8) * 48 + (power - 1) * 16;
                expectRoot (run + p % 8, run + 8 + p % 8, power * (g + p), 4 * d, "first stage");
            }
        const float* last = tile + 1536 / 4;
        for (int64_t p = 0; p < 128; ++p) // the last stage's first half, span 256, L = 16 d
        {
            // The span of 256 is four legs of 64 columns, and p / 64 picks the leg, which lies d
            // further on. For g = 64 and p = 70 the index is d + 70.
            const int64_t j = (p / 64) * d + g + p % 64;
            for (int power = 1; power <= 2; ++power)
            {
                // Here a run has two powers, not three, so the stride is 32 floats.
                const float* run = last + (p / 8) * 32 + (power - 1) * 16;
                expectRoot (run + p % 8, run + 8 + p % 8, power * j, 16 * d, "last stage");
            }
        }
    }
}

// --- transforms from bit-reversed input ----------------------------------------------------------

TEST (RfftAVXLarge, FromReversedTransformsMatchTheReference)
{
    SKIP_WITHOUT_AVX();
    for (const int k : { 12, 13, 15 })
    {
        const int64_t n = int64_t (1) << k;
        // The sine table belongs to order k + 1, twice the transform length, and its quarter wave
        // has n / 2 + 1 floats. The rest is room for moving the start up to a 32-byte boundary,
        // which costs at most 31 bytes.
        std::vector<float> twiddleMemory (size_t (2 * n + 64)), sine (size_t (n / 2 + 64));
        float* s = reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (sine.data()) + 31) & ~uintptr_t (31));
        fftComputeTwiddles_AVX (k + 1, s);
        float* twiddles = reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (twiddleMemory.data()) + 31) & ~uintptr_t (31));
        cfftTwiddles_AVX (k, s, k + 1, twiddles);
        std::vector<float> workMemory (size_t (2 * n + 8));
        float* work = reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (workMemory.data()) + 31) & ~uintptr_t (31));

        const auto y = randomSignal (2 * n, unsigned (k));
        for (const int sign : { -1, +1 })
        {
            std::vector<Complex> a (static_cast<size_t> (n));
            for (int64_t t = 0; t < n; ++t)
                a[size_t (t)] = Complex (y[size_t (2 * t)], y[size_t (2 * t + 1)]);
            complexFft (a, sign);
            std::vector<double> expected (size_t (2 * n));
            for (int64_t t = 0; t < n; ++t)
                expected[size_t (2 * t)] = a[size_t (t)].real(), expected[size_t (2 * t + 1)] = a[size_t (t)].imag();

            // Keeps the output of the first arrangement, interleaved and aligned. The other three
            // must match its bits once they are brought into the same order, because layout and
            // alignment may change where values go but not the arithmetic.
            std::vector<float> firstBits;
            for (const int interleaved : { 1, 0 })
                for (const int offset : { 0, 2 }) // 32-byte aligned, and 8 bytes off
                {
                    std::vector<float> memory (size_t (2 * n + 16));
                    float* data = reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (memory.data()) + 31) & ~uintptr_t (31)) + offset;
                    for (int64_t i = 0; i < n; ++i)
                    {
                        // These transforms expect their input in bit-reversed order and do not
                        // reorder it themselves, so position i receives sample reversed (i).
                        const int64_t from = reversed (i, k);
                        data[2 * i] = y[size_t (2 * from)], data[2 * i + 1] = y[size_t (2 * from + 1)];
                    }
                    if (sign < 0)
                        cfftForwardFromReversed_AVX (data, int (n), twiddles, work, interleaved);
                    else
                        cfftInverseFromReversed_AVX (data, int (n), twiddles, work, interleaved);
                    std::vector<float> got (size_t (2 * n));
                    // Brings both layouts to plain complex order. In the split layout, i = 13 is
                    // in run 1 at place 5, so its real part is at 16 + 5 = 21 and its imaginary
                    // part at 29.
                    for (int64_t i = 0; i < n; ++i)
                    {
                        // Run r of 8 values: 8 real parts, then 8 imaginary parts.
                        const int64_t re = interleaved ? 2 * i : 16 * (i / 8) + i % 8, im = interleaved ? re + 1 : re + 8;
                        got[size_t (2 * i)] = data[re], got[size_t (2 * i + 1)] = data[im];
                    }
                    EXPECT_LT (relativeError (got.data(), expected, false), typical (n))
                        << "k " << k << " sign " << sign << " interleaved " << interleaved << " offset " << offset;
                    if (firstBits.empty())
                        firstBits = got;
                    else
                        EXPECT_EQ (std::memcmp (got.data(), firstBits.data(), got.size() * sizeof (float)), 0)
                            << "k " << k << " sign " << sign << " interleaved " << interleaved << " offset " << offset;
                }
        }
    }
}

// The depth-1 level that orders 28 and 29 run in each of their 256 blocks, here of order 19 on its
// own: a level table in slot 1, the leaves inside it, and output left in the 8-wide split layout.
TEST (RfftAVXLarge, ADeeperLevelLeavesTheSplitLayout)
{
    SKIP_WITHOUT_AVX();
    const int k = 19;
    const int64_t n = int64_t (1) << k;
    const auto aligned = [] (auto& v) {
        using T = std::remove_reference_t<decltype (v[0])>;
        return reinterpret_cast<T*> ((reinterpret_cast<uintptr_t> (v.data()) + 31) & ~uintptr_t (31));
    };
    std::vector<float> sine (size_t (n / 2 + 64)), tables (size_t (3 * n + 64));
    fftComputeTwiddles_AVX (k + 1, aligned (sine));
    // The record starts zeroed, so the null check of slot 0 below shows that building level 1
    // leaves that slot alone.
    RealFftSpec spec {};
    void* end = fftLargeLevelTwiddles_AVX (&spec, k, aligned (sine), k + 1, 1, aligned (tables), nullptr);
    EXPECT_EQ (spec.twiddles, aligned (tables));
    EXPECT_EQ (spec.levelTwiddles[0], nullptr);
    EXPECT_EQ (reinterpret_cast<const uint8_t*> (spec.levelTwiddles[1]), reinterpret_cast<const uint8_t*> (aligned (tables)) + 8 * (1 << 15));
    // The leaves' tables come first with 8 bytes for each of their 2^15 points, then the level
    // table with 4 bytes for each of the n points. The returned end is where a next table would
    // go.
    EXPECT_EQ (static_cast<const uint8_t*> (end), reinterpret_cast<const uint8_t*> (spec.levelTwiddles[1]) + 4 * n);
    EXPECT_EQ (spec.workBytes, 8 * (1 << 15));

    const auto y = randomSignal (2 * n, 19u);
    // The work buffer takes its size from workBytes, which building the tables has set, so this
    // line cannot move above that call. The 8 extra floats pay for the alignment.
    std::vector<float> data (size_t (2 * n + 8)), work (size_t (spec.workBytes / 4 + 8));
    for (int64_t i = 0; i < n; ++i)
    {
        const int64_t from = reversed (i, k);
        aligned (data)[2 * i] = y[size_t (2 * from)], aligned (data)[2 * i + 1] = y[size_t (2 * from + 1)];
    }
    std::vector<Complex> a (static_cast<size_t> (n));
    for (int64_t t = 0; t < n; ++t)
        a[size_t (t)] = Complex (y[size_t (2 * t)], y[size_t (2 * t + 1)]);
    complexFft (a, -1);
    std::vector<double> expected (size_t (2 * n));
    for (int64_t t = 0; t < n; ++t)
        expected[size_t (2 * t)] = a[size_t (t)].real(), expected[size_t (2 * t + 1)] = a[size_t (t)].imag();

    cfftForwardLargeLevel_AVX (&spec, aligned (data), k, 1, aligned (work));
    std::vector<float> got (size_t (2 * n));
    for (int64_t i = 0; i < n; ++i)
    {
        const int64_t re = 16 * (i / 8) + i % 8;
        got[size_t (2 * i)] = aligned (data)[re], got[size_t (2 * i + 1)] = aligned (data)[re + 8];
    }
    EXPECT_LT (relativeError (got.data(), expected, false), typical (n));
}

// --- real transforms -----------------------------------------------------------------------------

class RfftAVXLargeOrders : public testing::TestWithParam<int>
{
protected:
    // A skip raised in SetUp keeps GoogleTest from running the test body, so the parameterised
    // tests need no check of their own.
    void SetUp() override
    {
        if (! avxUsable())
            GTEST_SKIP() << "the processor has no AVX";
    }
};

TEST_P (RfftAVXLargeOrders, ForwardAndInverseMatchTheReference)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    Built built (order);
    ASSERT_EQ (built.result, status::ok);

    const auto x = randomSignal (n, unsigned (order));
    // The fill of -7 makes an element that the transform fails to write show up as a large error.
    std::vector<float> spectrum (size_t (n), -7.0f);
    ASSERT_EQ (rfftForward_AVX (x.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (spectrum.data(), referenceForward (x), true), typical (n)) << "forward, N " << n;

    const auto packed = randomSignal (n, 1000u + unsigned (order));
    std::vector<float> samples (size_t (n), -7.0f);
    ASSERT_EQ (rfftInverse_AVX (packed.data(), samples.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (samples.data(), referenceInverse (packed), false), typical (n)) << "inverse, N " << n;

    // The round trip gives N x, in place.
    ASSERT_EQ (rfftInverse_AVX (spectrum.data(), spectrum.data(), built.spec, built.work()), status::ok);
    std::vector<double> scaled (static_cast<size_t> (n));
    for (int64_t i = 0; i < n; ++i)
        scaled[size_t (i)] = double (n) * x[size_t (i)];
    // The round trip goes through two transforms whose rounding errors are about equal and
    // independent. They add as squares, hence the factor sqrt (2).
    EXPECT_LT (relativeError (spectrum.data(), scaled, false), std::sqrt (2.0) * typical (n)) << "round trip, N " << n;
}

// In place, out of place, a misaligned destination, no work buffer: the same bits; src unchanged.
TEST_P (RfftAVXLargeOrders, EveryBufferArrangementGivesTheSameBits)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    Built built (order);
    ASSERT_EQ (built.result, status::ok);
    const auto x = randomSignal (n, 77u + unsigned (order));
    using Transform = KernelStatus (*) (const float*, float*, const RealFftSpec*, void*);
    for (Transform transform : { Transform (rfftForward_AVX), Transform (rfftInverse_AVX) })
    {
        // The transform reads a copy, so comparing it with x afterwards reveals a write to the
        // source.
        std::vector<float> reference (size_t (n), 0.0f), source = x;
        ASSERT_EQ (transform (source.data(), reference.data(), built.spec, built.work()), status::ok);
        EXPECT_EQ (source, x);

        // One float past the start of the vector puts the destination 4 bytes off. The null work
        // pointer in the same call makes the transform provide its own buffer.
        std::vector<float> memory (size_t (n) + 1, 0.0f);
        ASSERT_EQ (transform (x.data(), memory.data() + 1, built.spec, nullptr), status::ok);
        EXPECT_EQ (std::memcmp (memory.data() + 1, reference.data(), size_t (n) * sizeof (float)), 0) << "misaligned, own work";

        std::vector<float> inPlace = x;
        ASSERT_EQ (transform (inPlace.data(), inPlace.data(), built.spec, built.work()), status::ok);
        EXPECT_EQ (std::memcmp (inPlace.data(), reference.data(), size_t (n) * sizeof (float)), 0) << "in place";
    }
}

// The upper bound of Range is exclusive, so this runs orders 20, 21 and 22.
INSTANTIATE_TEST_SUITE_P (LargeOrders, RfftAVXLargeOrders, testing::Range (20, 23),
                          [] (const testing::TestParamInfo<int>& p) { return "Order" + std::to_string (p.param); });

// The scaling flags: each direction scales once, by 1/N or about 1/sqrt (N).
TEST (RfftAVXLarge, ScaledTransformsRoundTripToTheInput)
{
    SKIP_WITHOUT_AVX();
    const int order = 20;
    const int64_t n = int64_t (1) << order;
    const auto x = randomSignal (n, 5u);
    const auto expected = referenceForward (x);
    for (const int flag : { FftScaling::DivForwardByN, FftScaling::DivInverseByN, FftScaling::DivBySqrtN })
    {
        Built built (order, flag);
        ASSERT_EQ (built.result, status::ok);
        std::vector<float> spectrum (static_cast<size_t> (n));
        ASSERT_EQ (rfftForward_AVX (x.data(), spectrum.data(), built.spec, built.work()), status::ok);
        // For N = 2^20 the root is 1024. Whatever the flag, the forward and the inverse factor
        // multiply to 1/N, which is why the inverse below must return the input itself.
        const double factor = flag == FftScaling::DivForwardByN ? 1.0 / double (n) : flag == FftScaling::DivBySqrtN ? 1.0 / 1024.0 : 1.0;
        std::vector<double> scaled (expected);
        for (auto& v : scaled)
            v *= factor;
        EXPECT_LT (relativeError (spectrum.data(), scaled, true), 2.0 * typical (n)) << "flag " << flag;
        ASSERT_EQ (rfftInverse_AVX (spectrum.data(), spectrum.data(), built.spec, built.work()), status::ok);
        const std::vector<double> input (x.begin(), x.end());
        EXPECT_LT (relativeError (spectrum.data(), input, false), 3.0 * typical (n)) << "flag " << flag;
    }
}

// --- byte copies ---------------------------------------------------------------------------------

// Each copy lands exactly on its range: guard bytes around it keep their pattern.
TEST (CopyBytesAVX, CopiesAsMemcpyDoesForEverySizeAndAlignment)
{
    std::vector<int> sizes;
    for (int size = 1; size <= 300; ++size)
        sizes.push_back (size);
    // Around the backward copy (16384) and the string moves (32768); counts that are not multiples of
    // 64 copy their last 64 bytes twice.
    for (const int size : { 511, 512, 4097, 16320, 16383, 16384, 16385, 16447, 20000, 32767, 32768, 32769, 40001, 100003 })
        sizes.push_back (size);
    // The source needs up to 31 bytes to reach alignment and 31 of offset. The target needs the
    // same plus 32 guard bytes before the range and 64 after it, 158 in all.
    std::vector<uint8_t> source (100003 + 64), target (100003 + 160);
    // The step 131 is odd, so the pattern repeats only after 256 bytes, and a copy shifted by
    // fewer bytes than that cannot match.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t (i * 131 + 7);
    const auto base = [] (std::vector<uint8_t>& v) {
        return v.data() + ((32 - (reinterpret_cast<uintptr_t> (v.data()) & 31)) & 31);
    };
    uint8_t* src0 = base (source);
    uint8_t* dst0 = base (target) + 32;
    for (const int size : sizes)
    {
        const bool big = size > 300;
        // Small sizes run through all 1024 pairs of offsets. Large ones step by 3 and 5, which
        // leaves 11 * 7 = 77 pairs and keeps the run time down.
        for (int srcOffset = 0; srcOffset < 32; srcOffset += big ? 3 : 1)
            for (int dstOffset = 0; dstOffset < 32; dstOffset += big ? 5 : 1)
            {
                uint8_t* d = dst0 + dstOffset;
                // Refills the range as well as the guards, so bytes left from the previous copy
                // cannot pass for copied ones.
                std::fill (d - 32, d + size + 64, uint8_t (0xEE));
                ASSERT_EQ (copyBytes_AVX (src0 + srcOffset, d, size), status::ok);
                ASSERT_EQ (std::memcmp (d, src0 + srcOffset, size_t (size)), 0) << size << " bytes, offsets " << srcOffset << ", " << dstOffset;
                ASSERT_TRUE (std::all_of (d - 32, d, [] (uint8_t b) { return b == 0xEE; })) << size << " bytes";
                ASSERT_TRUE (std::all_of (d + size, d + size + 64, [] (uint8_t b) { return b == 0xEE; })) << size << " bytes";
            }
    }
}

TEST (CopyBytesAVX, RefusesNullPointersFirstThenEmptyRanges)
{
    uint8_t a[8] = { 1, 2, 3, 4, 5, 6, 7, 8 }, b[8] = {};
    // A null pointer is reported even when the size is also invalid, so the pointer check has to
    // stay ahead of the size check.
    EXPECT_EQ (copyBytes_AVX (nullptr, b, 0), status::nullPointer);
    EXPECT_EQ (copyBytes_AVX (a, nullptr, -3), status::nullPointer);
    EXPECT_EQ (copyBytes_AVX (a, b, 0), status::badSize);
    EXPECT_EQ (copyBytes_AVX (a, b, -1), status::badSize);
    EXPECT_TRUE (std::all_of (b, b + 8, [] (uint8_t v) { return v == 0; }));
}

#if defined(__GNUC__) && defined(__x86_64__)
// The string moves run forward even when the caller left the direction flag set, and leave it set.
TEST (CopyBytesAVX, BigCopiesRunForwardAndKeepTheDirectionFlag)
{
    std::vector<uint8_t> source (40000), target (40000, 0);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t (i * 7 + 1);
    for (const int offset : { 0, 1, 2, 4 })
    {
        std::fill (target.begin(), target.end(), uint8_t (0));
        const uint8_t* s = source.data();
        uint8_t* d = target.data() + offset;
        uint64_t flags = 0;
        KernelStatus result;
        // From here to the cld below, only the copy may run. The x86-64 calling convention expects
        // the direction flag clear, so a GoogleTest macro or a library call in between could run
        // its string instructions backwards. The results are therefore kept in locals and checked
        // afterwards.
        asm volatile ("std" ::: "memory");
        result = copyBytes_AVX (s, d, 32768);
        // Reads the flags before cld clears the one under test; bit 0x400 is the direction flag.
        // The memory clobbers keep the compiler from moving memory accesses across either
        // statement.
        asm volatile ("pushfq\n\tpopq %0\n\tcld" : "=r"(flags)::"memory");
        EXPECT_EQ (result, status::ok);
        EXPECT_NE (flags & 0x400, 0u) << "offset " << offset;
        EXPECT_EQ (std::memcmp (d, s, 32768), 0) << "offset " << offset;
    }
}
#endif
} // namespace
