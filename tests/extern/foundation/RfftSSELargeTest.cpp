/*
 * Checks the large-order paths of the SSE4 and SSE3 real FFT builds against rules and results
 * worked out independently of them. The plan tests build a record per order and compare its table
 * offsets, contents and work size with formulas restated here, while the transform tests run the
 * same records on random signals and measure the error against the double-precision reference. The
 * rest calls single kernels directly: tile reversal, one deeper level, byte copies, permutations,
 * split blocks and radix-2 stages. The helpers at the top supply bit reversal, 32-byte alignment
 * and rounding of offsets. The streaming copy test replaces the processor's CPUID answers, so the
 * stored cache size must be reset before and after it.
 */
#include "FakeCpu.h"
#include "RfftSSELargeSupport.h"

#include "foundation/vector/CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// The large orders of the SSE builds: the plan's layout and tables, the bit reversals, a deeper level
// on its own, the transforms up to order 22 against a double-precision reference (23 and 24 are in the
// slow tests), the byte copy and the further permutations.
namespace
{
using namespace rfftsselarge;

// Shifts the low bits of v out one at a time and into r from the right, so the first bit out ends
// up highest. With v = 3 and bits = 4, r goes 1, 3, 6, 12. Bits of v above the given count are
// ignored.
int64_t reversed (int64_t v, int bits)
{
    int64_t r = 0;
    for (int i = 0; i < bits; ++i, v >>= 1)
        r = (r << 1) | (v & 1);
    return r;
}

// Moves p up to the next 32-byte boundary, or leaves it if it is already there. A float pointer
// advances by at most 7 elements, so a buffer aligned this way needs spare elements at its end.
template <typename T>
T* aligned32 (T* p)
{
    return reinterpret_cast<T*> ((reinterpret_cast<uintptr_t> (p) + 31) & ~uintptr_t (31));
}

// The same rounding for byte counts and offsets, for example 136 becomes 160 and 160 stays 160.
int64_t roundUp32 (int64_t v) { return (v + 31) & ~int64_t (31); }

// --- plan ----------------------------------------------------------------------------------------

// Where each table of the plan lies, from the layout's rules alone, for every order up to 24 (the
// larger records are sized by the sizing tests and not built here).
TEST (RfftSSELarge, PlanLayoutOfEveryOrderUpTo24)
{
    for (const auto* b : largeBuilds)
        for (int order = b->firstOrder; order <= 24; ++order)
        {
            SCOPED_TRACE (std::string (b->name) + " order " + std::to_string (order));
            // A real transform of 2^order samples runs as a complex one of half the length, so the
            // plan's levels and tables follow m, not order.
            const int m = order - 1;
            Built built (order, FftScaling::NoDivision, b->getSize, b->init);
            ASSERT_EQ (built.result, status::ok);
            const auto* spec = built.spec;
            // Byte distance from the start of the record, which makes the expected layout
            // independent of where the record landed in its memory.
            const auto at = [spec] (const void* p) { return reinterpret_cast<const uint8_t*> (p) - reinterpret_cast<const uint8_t*> (spec); };

            // Bit reversal tables, then the leaf table, the deeper level's table, the top level's.
            int64_t expected = 136;
            EXPECT_EQ (at (spec->bitReverseTable), expected);
            // Below tilesFrom there is one table of 2^(m-2) + 1 entries; from there on, 2^(m-12)
            // tile partners followed by a 1025-entry swap list. For SSE4 at m = 18 that is 136 + 4
            // * 65537 = 262284, rounded up to 262304.
            expected = m < b->tilesFrom ? roundUp32 (expected + 4 * ((int64_t (1) << (m - 2)) + 1))
                                        : roundUp32 (expected + 4 * (int64_t (1) << (m - 12)) + 4 * 1025);
            // Each level takes split bits off the order, and another level follows while the
            // remainder still reaches leafLimit. For the orders here one level is enough: m = 23
            // less 8 leaves 15, below both limits.
            std::vector<int> levels { m };
            while (levels.back() - b->split (levels.back()) >= b->leafLimit)
                levels.push_back (levels.back() - b->split (levels.back()));
            const int leaf = levels.back() - b->split (levels.back());
            EXPECT_EQ (at (spec->twiddles), expected);
            // The leaf table takes 8 bytes for each of the 2^leaf points, and the work memory must
            // hold at least one whole leaf of the same size.
            expected += 8 * (int64_t (1) << leaf);
            int64_t work = roundUp32 (8 * (int64_t (1) << leaf));
            // Runs from the deepest level to the top, because that is the order in which the
            // tables lie in memory. The work memory is shared, so it is the largest single demand
            // and not a sum: for SSE4 at m = 18 the leaf needs 131072 bytes, the block 8192, and
            // the leaf decides.
            for (size_t d = levels.size(); d-- > 0;)
            {
                EXPECT_EQ (at (spec->levelTwiddles[d]), expected) << "depth " << d;
                expected += 8 * (int64_t (1) << (levels[d] - 1));
                work = std::max (work, 8 * (int64_t (1) << b->block (levels[d])));
            }
            // Slots past the last level in use have to be null, which is how a record shows its
            // depth.
            for (size_t d = levels.size(); d < 3; ++d)
                EXPECT_EQ (spec->levelTwiddles[d], nullptr);
            EXPECT_EQ (at (spec->splitTwiddles), expected);
            if (m >= b->tilesFrom)
            {
                // The tile path sets a lower bound for the work memory. It need not be the
                // deciding one: for SSE4 at m = 20 the block of 2^14 points already asks for
                // 131072 bytes.
                work = std::max (work, int64_t (65536));
            }
            EXPECT_EQ (spec->workBytes, work);
            EXPECT_EQ (spec->reserved2[0], nullptr);
            EXPECT_EQ (spec->reserved2[1], nullptr);
            // The size query reports 32 bytes more than the record's own workBytes. The extra byte
            // that Built adds to make its pointer unaligned is taken off first.
            EXPECT_EQ (int64_t (built.workMemory.size()) - 1, work + 32);
            // The merge table ends inside the memory the size query asked for.
            const int64_t split = order < (b == &sse4 ? 21 : 19) ? roundUp32 (2 * (int64_t (1) << order))
                                                                 : roundUp32 (8 * (int64_t (1) << (order - 12)) + 8192);
            // The last term is the distance from the start of the caller's memory to the record,
            // which need not begin at the first byte. Without it a table could run past the
            // allocation by that distance and still pass.
            EXPECT_LE (at (spec->mergeTwiddles) + split + (reinterpret_cast<const uint8_t*> (spec) - built.specMemory.data()),
                       int64_t (built.specMemory.size()));
            if (m >= b->tilesFrom)
            {
                // Entry 1 is the partner of tile 1: the reversal of 1 in m - 12 bits, times 64. At
                // m = 19 that is 2^6 * 64 = 4096.
                EXPECT_EQ (spec->bitReverseTable[1], int32_t (int64_t (1) << (m - 12 - 1)) * 64);
            }
        }
}

// Every stored value is cos and -sin of its angle, in the order batch, pass, row group, run of four
// columns, power; the last pass holds half the row groups and two powers.
TEST (RfftSSELarge, LevelTablesHoldTheRootsInTheOrderThePassesReadThem)
{
    struct Case
    {
        const LargeBuild* build;
        int order;
    };
    // Together the cases cover the splits 4, 6 and 8, and so the pass sequences 4-4, 4-4-4 and
    // 8-8-4.
    for (const auto c : { Case { &sse4, 21 }, Case { &sse3, 18 }, Case { &sse3, 22 }, Case { &sse4, 19 } })
    {
        const auto& b = *c.build;
        const int n = c.order - 1, v = b.split (n);
        SCOPED_TRACE (std::string (b.name) + " level " + std::to_string (n));
        Built built (c.order, FftScaling::NoDivision, b.getSize, b.init);
        ASSERT_EQ (built.result, status::ok);
        // s is the row length and cols the number of columns handled in one batch. SSE4 with n =
        // 20 splits off 8 bits, which gives rows of 4096 points taken 64 columns at a time, so 64
        // batches.
        const int64_t s = int64_t (1) << (n - v), cols = int64_t (1) << (b.block (n) - v);
        // Walks the table from its first value to its last without being reset, so one wrong count
        // in a pass shifts all later comparisons.
        const float* w = built.spec->levelTwiddles[0];
        int64_t perBatch = 0;
        for (int64_t d = 0; d < s; d += cols)
        {
            // p is the product of the radices of the passes already done, which is also the number
            // of row groups in the next one.
            int64_t p = 1, written = 0;
            for (int stages = 0; stages < v;)
            {
                // Radix 4 is taken when 2, 4 or 6 stages remain and radix 8 otherwise, so that the
                // remainder always comes out even at the end: 8 stages become 8, 8, 4 and 6 stages
                // become 4, 4, 4.
                const int r = (v - stages == 2 || v - stages == 4 || v - stages == 6) ? 4 : 8;
                const int bits = r == 4 ? 2 : 3;
                const bool last = stages + bits == v;
                // Length of the transforms this pass completes. In the last pass p * r is 2^v, so
                // g is the full 2^n.
                const int64_t g = s * p * r;
                // Only the first, middle and last batches are compared, to keep the run short. The
                // loops below still run in full for the others, since w has to advance through
                // them.
                const bool checked = d == 0 || d + cols >= s || d == s / 2;
                for (int64_t i = 0; i < (last ? p / 2 : p); ++i)
                    for (int64_t j = 0; j < cols; j += 4)
                        for (int t = 1; t <= (last ? 2 : r - 1); ++t, w += 8, written += 4)
                            for (int q = 0; q < 4 && checked; ++q)
                            {
                                // The point's position within its transform is row group times row
                                // length plus column, and t is the power of the root. The
                                // tolerance is about 2^-24, the spacing of floats just below 1.
                                // Each run stores four cosines and then four negated sines.
                                const long double angle = 6.283185307179586476925286766559L * (long double) (t * (i * s + d + j + q)) / (long double) g;
                                ASSERT_NEAR (w[q], double (std::cos (angle)), 6e-8) << "batch " << d << " i " << i << " j " << j << " t " << t;
                                ASSERT_NEAR (w[4 + q], double (-std::sin (angle)), 6e-8) << "batch " << d << " i " << i << " j " << j << " t " << t;
                            }
                stages += bits;
                p *= r;
            }
            perBatch = written;
        }
        // Worked count for passes 8, 8, 4 over 64 columns: 1 * 64 * 7 = 448, then 8 * 64 * 7 =
        // 3584, then half of 64 groups with two powers, 32 * 64 * 2 = 4096, together 8128. At n =
        // 20 the 64 batches fill 4161536 of the 4194304 bytes reserved.
        if (v == 8 && cols == 64)
        {
            EXPECT_EQ (perBatch, 8128);
        }
        // The table stays inside its reserved 8 2^(n-1) bytes.
        EXPECT_LE (reinterpret_cast<const uint8_t*> (w) - reinterpret_cast<const uint8_t*> (built.spec->levelTwiddles[0]),
                   8 * (int64_t (1) << (n - 1)));
    }
}

// Both builders are held to the same expected lists, so a list from either build can serve the
// other's kernels, as the permutation tests below rely on.
TEST (RfftSSELarge, SwapListAndTilePartners)
{
    using SwapPairs = int32_t* (*) (int, int32_t*);
    using Tables = int32_t* (*) (int, int, int32_t*);
    for (const auto& [pairs, tables] : { std::pair<SwapPairs, Tables> { fftBuildSwapPairs_SSE4, fftBuildLargeBitReverseTables_SSE4 },
                                         std::pair<SwapPairs, Tables> { fftBuildSwapPairs_SSE3, fftBuildLargeBitReverseTables_SSE3 } })
    {
        // Filled with -1, a value the list never holds, so that entries the builder leaves alone
        // can be told from written ones.
        std::vector<int32_t> list (1100, -1);
        const int32_t* end = pairs (12, list.data());
        // The returned pointer is where the next table may start: past the 1025 entries and
        // rounded up to 32 bytes as an address, not as an offset into the list.
        EXPECT_EQ (reinterpret_cast<uintptr_t> (end), (reinterpret_cast<uintptr_t> (list.data() + 1025) + 31) & ~uintptr_t (31));
        // Pairs k < bitrev (k), then the 0, then the self-reversed k in descending order, then the final 0.
        size_t e = 0;
        for (int k = 1; k < 1024; ++k)
        {
            // Keeping only k below its reversal lists each exchange once; listing both halves
            // would undo the swap. Indices are stored times four, so k = 1 with partner 512 gives
            // 4 and 2048.
            if (k < reversed (k, 10))
            {
                ASSERT_EQ (list[e], 4 * k);
                ASSERT_EQ (list[e + 1], 4 * reversed (k, 10));
                e += 2;
            }
        }
        // Zero can mark the end of the pairs because index 0 reverses to itself and so never
        // occurs in one.
        EXPECT_EQ (list[e++], 0);
        for (int k = 1023; k >= 1; --k)
            if (k == reversed (k, 10))
            {
                ASSERT_EQ (list[e++], 4 * k) << k;
            }
        // Of the 1024 indices 32 read the same reversed, zero among them. That leaves 496 pairs or
        // 992 entries, the zero, and 31 self-reversed indices: 1024 entries before the final zero.
        EXPECT_EQ (e, 1024u);
        EXPECT_EQ (list[1024], 0);
        EXPECT_EQ (list[1025], -1);
        // A one-bit reversal changes nothing, so the builder must write no entries and hand back
        // the pointer it was given.
        EXPECT_EQ (pairs (1, list.data()), list.data());

        std::vector<int32_t> t ((1 << 9) + 1100, -1);
        // Order 21 less the 12 bits of a tile leaves 9 bits of tile number, hence 512 partners.
        // The argument 6 shows as the factor 64: tile 1 has partner 256 * 64 = 16384. The swap
        // list must follow directly behind.
        tables (21, 6, t.data());
        for (int j = 0; j < (1 << 9); ++j)
            ASSERT_EQ (t[size_t (j)], reversed (j, 9) * 64) << j;
        EXPECT_TRUE (std::equal (list.begin(), list.begin() + 1025, t.begin() + (1 << 9)));
    }
}

// The tile reversal by the swap list is the 12-bit reversal of 8-byte points at 16-, 8- and 4-byte
// alignment.
TEST (RfftSSELarge, TileReversalIsTheBitReversalAtAnyAlignment)
{
    using TileReverse = void (*) (float*, int, const int32_t*);
    std::vector<int32_t> list (1100);
    fftBuildSwapPairs_SSE4 (12, list.data());
    for (TileReverse reverse : { TileReverse (fftBitReverseTile_SSE4), TileReverse (fftBitReverseTile_SSE3) })
        for (const int offset : { 0, 2, 1 })
        {
            // The 16 spare floats cover up to 7 lost to alignment and the offset of up to 2.
            std::vector<float> memory (2 * 4096 + 16);
            float* data = aligned32 (memory.data()) + offset;
            for (int i = 0; i < 2 * 4096; ++i)
                data[i] = float (i);
            reverse (data, 4096, list.data());
            for (int i = 0; i < 4096; ++i)
            {
                // Each point carries its own index in both floats, so a point that is moved
                // wrongly, or split between real and imaginary part, is seen at once.
                const int64_t to = reversed (i, 12);
                ASSERT_EQ (data[2 * to], float (2 * i)) << "offset " << offset << " i " << i;
                ASSERT_EQ (data[2 * to + 1], float (2 * i + 1)) << "offset " << offset << " i " << i;
            }
        }
}

// A level of depth 1 on its own (what the two-level plans run in each of their rows): leaves inside
// it, its own table in slot 1, the output left in blocks of four, each leaf scaled once.
TEST (RfftSSELarge, ADeeperLevelScalesItsLeavesAndLeavesBlocksOfFour)
{
    using BuildLevel = void* (*) (RealFftSpec*, int, const float*, int, int, void*, void*);
    using Level = void (*) (const RealFftSpec*, float*, int, int, void*);
    using Sine = float* (*) (int, float*);
    struct Case
    {
        const char* name;
        BuildLevel build;
        Level forward, inverse;
        Sine sine;
        int n, leaf;
    };
    // Each leaf order is the level's order less its split of 4: 18 gives 14 and 17 gives 13.
    for (const auto& c : { Case { "SSE4", rfftBuildLevel_SSE4, rfftForwardLevel_SSE4, rfftInverseLevel_SSE4, fftComputeTwiddles_SSE4, 18, 14 },
                           Case { "SSE3", rfftBuildLevel_SSE3, rfftForwardLevel_SSE3, rfftInverseLevel_SSE3, fftComputeTwiddles_SSE3, 17, 13 } })
    {
        if (c.name == std::string ("SSE4") && ! sse4.usable())
            continue;
        SCOPED_TRACE (c.name);
        const int64_t n = int64_t (1) << c.n;
        std::vector<float> sine (size_t (n / 2 + 64)), tables (size_t (3 * n + 64));
        // The sine table of a real order two above the level, as a deeper level of a larger plan reads.
        std::vector<float> bigSine (size_t (n + 64));
        // The table belongs to a larger transform than the level, and the builder is told its
        // order, c.n + 2, so it must pick the roots it needs from a finer table.
        c.sine (c.n + 2, aligned32 (bigSine.data()));
        // Starts as all zeros, so the check below that slot 0 is null proves that building at
        // depth 1 leaves the top level's slot alone.
        RealFftSpec spec {};
        spec.scaleForward = 1;
        // A power of two scales floats without rounding, so the factor adds nothing to the error
        // measured below. If leaves were scaled twice the result would be off by a factor of 4.
        spec.scale = 0.25f;
        void* end = c.build (&spec, c.n, aligned32 (bigSine.data()), c.n + 2, 1, aligned32 (tables.data()), nullptr);
        EXPECT_EQ (spec.twiddles, aligned32 (tables.data()));
        EXPECT_EQ (spec.levelTwiddles[0], nullptr);
        EXPECT_EQ (reinterpret_cast<const uint8_t*> (spec.levelTwiddles[1]),
                   reinterpret_cast<const uint8_t*> (aligned32 (tables.data())) + 8 * (int64_t (1) << c.leaf));
        // The level table takes 8 * 2^(n-1) bytes, which is four times the number of points:
        // 1048576 bytes at order 18.
        EXPECT_EQ (static_cast<const uint8_t*> (end), reinterpret_cast<const uint8_t*> (spec.levelTwiddles[1]) + 4 * n);

        const auto y = randomSignal (2 * n, unsigned (c.n));
        for (const int sign : { -1, +1 })
        {
            std::vector<float> data (size_t (2 * n + 8)), work (size_t (spec.workBytes / 4 + 8));
            for (int64_t i = 0; i < n; ++i)
            {
                // The level does no reordering of its own, so the samples are put in bit-reversed
                // order here, as the preceding permutation would leave them.
                const int64_t from = reversed (i, c.n);
                aligned32 (data.data())[2 * i] = y[size_t (2 * from)], aligned32 (data.data())[2 * i + 1] = y[size_t (2 * from + 1)];
            }
            std::vector<Complex> a (static_cast<size_t> (n));
            for (int64_t t = 0; t < n; ++t)
                a[size_t (t)] = Complex (y[size_t (2 * t)], y[size_t (2 * t + 1)]);
            complexFft (a, sign);
            const double scale = sign < 0 ? 0.25 : 1.0; // only the forward direction scales here
            std::vector<double> expected (size_t (2 * n));
            for (int64_t t = 0; t < n; ++t)
                expected[size_t (2 * t)] = scale * a[size_t (t)].real(), expected[size_t (2 * t + 1)] = scale * a[size_t (t)].imag();
            (sign < 0 ? c.forward : c.inverse) (&spec, aligned32 (data.data()), c.n, 1, aligned32 (work.data()));
            std::vector<float> got (size_t (2 * n));
            for (int64_t i = 0; i < n; ++i)
            {
                // Undoes the blocks of four, in which four real parts are followed by their four
                // imaginary parts. Point 5 has its real part at 8 * 1 + 1 = 9 and its imaginary
                // part at 13.
                const int64_t re = 8 * (i / 4) + i % 4;
                got[size_t (2 * i)] = aligned32 (data.data())[re], got[size_t (2 * i + 1)] = aligned32 (data.data())[re + 4];
            }
            EXPECT_LT (relativeError (got.data(), expected, false), typical (n)) << "sign " << sign;
        }
    }
}

// --- real transforms -----------------------------------------------------------------------------

class RfftSSELargeOrders : public testing::TestWithParam<BuildAndOrder>
{
protected:
    // A skip raised in SetUp keeps the test body from running, so no SSE4 kernel is called on a
    // processor without it.
    void SetUp() override
    {
        if (! GetParam().build->usable())
            GTEST_SKIP() << "the processor lacks " << GetParam().build->name;
    }
};

TEST_P (RfftSSELargeOrders, ForwardInverseAndRoundTripMatchTheReference)
{
    const auto& b = *GetParam().build;
    const int order = GetParam().order;
    const int64_t n = int64_t (1) << order;
    Built built (order, FftScaling::NoDivision, b.getSize, b.init);
    ASSERT_EQ (built.result, status::ok);

    const auto x = randomSignal (n, unsigned (order));
    // The fill lies outside the signal's range of -1 to 1, so places the transform fails to write
    // add a large error.
    std::vector<float> spectrum (size_t (n), -7.0f);
    ASSERT_EQ (b.forward (x.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (spectrum.data(), referenceForward (x), true), typical (n)) << "forward";

    const auto packed = randomSignal (n, 1000u + unsigned (order));
    std::vector<float> samples (size_t (n), -7.0f);
    ASSERT_EQ (b.inverse (packed.data(), samples.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (samples.data(), referenceInverse (packed), false), typical (n)) << "inverse";

    // Runs in place on the spectrum computed above. Neither direction divides, so the result is N
    // times x, and the errors of two transforms add in quadrature, hence the factor sqrt (2).
    ASSERT_EQ (b.inverse (spectrum.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (spectrum.data(), timesN (x), false), std::sqrt (2.0) * typical (n)) << "round trip";
}

// Out of place, in place, a destination 4 or 8 bytes off, no work buffer: the same bits; src unchanged.
TEST_P (RfftSSELargeOrders, EveryBufferArrangementGivesTheSameBits)
{
    const auto& b = *GetParam().build;
    const int order = GetParam().order;
    const int64_t n = int64_t (1) << order;
    Built built (order, FftScaling::NoDivision, b.getSize, b.init);
    ASSERT_EQ (built.result, status::ok);
    const auto x = randomSignal (n, 77u + unsigned (order));
    for (Transform transform : { b.forward, b.inverse })
    {
        // The input is handed over as a copy, so that a transform writing to its source is caught
        // by comparing with x afterwards.
        std::vector<float> reference (size_t (n), 0.0f), source = x;
        ASSERT_EQ (transform (source.data(), reference.data(), built.spec, built.work()), status::ok);
        EXPECT_EQ (source, x);
        for (const int offset : { 1, 2 })
        {
            // Offsets of 1 and 2 floats are the 4 and 8 bytes of misalignment. These runs also
            // pass no work buffer, so the results must depend on neither.
            std::vector<float> memory (size_t (n) + 2, 0.0f);
            ASSERT_EQ (transform (x.data(), memory.data() + offset, built.spec, nullptr), status::ok);
            EXPECT_EQ (std::memcmp (memory.data() + offset, reference.data(), size_t (n) * sizeof (float)), 0) << "offset " << offset;
        }
        std::vector<float> inPlace = x;
        ASSERT_EQ (transform (inPlace.data(), inPlace.data(), built.spec, built.work()), status::ok);
        // Compares bytes and not values, so even a zero of the other sign counts as a difference.
        EXPECT_EQ (std::memcmp (inPlace.data(), reference.data(), size_t (n) * sizeof (float)), 0) << "in place";
    }
}

// Starts at each build's own first large order: 19 to 22 for SSE4 and 18 to 22 for SSE3, nine
// cases in all.
std::vector<BuildAndOrder> largeOrdersUpTo22()
{
    std::vector<BuildAndOrder> cases;
    for (const auto* b : largeBuilds)
        for (int order = b->firstOrder; order <= 22; ++order)
            cases.push_back ({ b, order });
    return cases;
}

// The generated names read like SSE4Order19, so a single case can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P (LargeOrders, RfftSSELargeOrders, testing::ValuesIn (largeOrdersUpTo22()),
                          [] (const testing::TestParamInfo<BuildAndOrder>& p) { return nameOf (p.param); });

// The scaling flags on the large path: each direction scales once, by 1/N or about 1/sqrt (N).
TEST (RfftSSELarge, ScaledTransformsRoundTripToTheInput)
{
    for (const auto* b : largeBuilds)
    {
        if (! b->usable())
            continue;
        const int order = b->firstOrder;
        const int64_t n = int64_t (1) << order;
        const auto x = randomSignal (n, 5u);
        const auto expected = referenceForward (x);
        for (const int flag : { FftScaling::DivForwardByN, FftScaling::DivInverseByN, FftScaling::DivBySqrtN })
        {
            SCOPED_TRACE (std::string (b->name) + " flag " + std::to_string (flag));
            Built built (order, flag, b->getSize, b->init);
            ASSERT_EQ (built.result, status::ok);
            std::vector<float> spectrum (static_cast<size_t> (n));
            ASSERT_EQ (b->forward (x.data(), spectrum.data(), built.spec, built.work()), status::ok);
            // The factor the forward direction alone must apply. With DivInverseByN it stays 1,
            // since the division comes later. At N = 2^18 the square root case is exactly 1/512,
            // at 2^19 about 1/724.
            const double factor = flag == FftScaling::DivForwardByN ? 1.0 / double (n)
                                  : flag == FftScaling::DivBySqrtN  ? 1.0 / std::sqrt (double (n))
                                                                    : 1.0;
            std::vector<double> scaled (expected);
            for (auto& v : scaled)
                v *= factor;
            EXPECT_LT (relativeError (spectrum.data(), scaled, true), 2.0 * typical (n));
            ASSERT_EQ (b->inverse (spectrum.data(), spectrum.data(), built.spec, built.work()), status::ok);
            // Compared with x itself and not N x, because with each of these flags the two
            // directions together divide by N once.
            EXPECT_LT (relativeError (spectrum.data(), std::vector<double> (x.begin(), x.end()), false), 3.0 * typical (n));
        }
    }
}

// --- byte copy -----------------------------------------------------------------------------------

using CopyKernel = void* (*) (const void*, void*, int64_t);
using Copy = KernelStatus (*) (const void*, void*, int);

// The two entries of one build's copy: the kernel takes a 64-bit length and returns the
// destination, and the other takes an int length, checks its arguments and returns a status.
struct CopyBuild
{
    const char* name;
    bool (*usable)();
    CopyKernel kernel;
    Copy copy;
};

const CopyBuild copyBuilds[] = {
    { "SSE4", sse4.usable, copyBytesKernel_SSE4, copyBytes_SSE4 },
    { "SSE3", sse3.usable, copyBytesKernel_SSE3, copyBytes_SSE3 },
};

// Copies between two buffers at the given offsets, guards around the destination.
struct CopyBench
{
    // The 8192 spare bytes hold the alignment, the largest offset of 4080 and the guards on both
    // sides.
    explicit CopyBench (int64_t largest) : source (size_t (largest + 8192)), target (size_t (largest + 8192))
    {
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t (i * 131 + 7 + (i >> 11));
    }

    ::testing::AssertionResult run (CopyKernel kernel, int64_t bytes, int64_t srcOffset, int64_t dstOffset)
    {
        const uint8_t* s = aligned32 (source.data()) + srcOffset;
        // Starts 64 bytes past the boundary to leave room for the front guard without disturbing
        // the alignment.
        uint8_t* d = aligned32 (target.data()) + 64 + dstOffset;
        // Fills the range itself as well as the guards, so bytes left over from an earlier run
        // can't pass for copied ones.
        std::fill (d - 64, d + bytes + 64, uint8_t (0xEE));
        if (kernel (s, d, bytes) != d)
            return ::testing::AssertionFailure() << "result is not dst";
        if (std::memcmp (d, s, size_t (bytes)) != 0)
            return ::testing::AssertionFailure() << "bytes differ";
        if (! std::all_of (d - 64, d, [] (uint8_t v) { return v == 0xEE; }) || ! std::all_of (d + bytes, d + bytes + 64, [] (uint8_t v) { return v == 0xEE; }))
            return ::testing::AssertionFailure() << "wrote outside the range";
        return ::testing::AssertionSuccess();
    }

    std::vector<uint8_t> source, target;
};

// Every small length at every alignment; lengths around the 64-byte steps and the streaming
// thresholds at a few; source-destination distances within a 4 KiB page on both sides of the
// backward-copy bounds (0, 160, -3936).
TEST (CopyBytesSSE, CopiesAsMemcpyDoesOverSizesOffsetsAndDistances)
{
    CopyBench bench ((int64_t (1) << 20) + 4200);
    for (const auto& b : copyBuilds)
    {
        if (! b.usable())
            continue;
        SCOPED_TRACE (b.name);
        for (int64_t bytes = 1; bytes <= 200; ++bytes)
            for (int64_t so = 0; so < 16; ++so)
                for (int64_t dof = 0; dof < 16; ++dof)
                    ASSERT_TRUE (bench.run (b.kernel, bytes, so, dof)) << bytes << " bytes, offsets " << so << ", " << dof;
        for (const int64_t bytes : std::vector<int64_t> { 255, 256, 257, 4095, 4096, 4097, 65599, (int64_t (1) << 19) - 1, int64_t (1) << 19,
                                     (int64_t (1) << 20) - 3, int64_t (1) << 20, (int64_t (1) << 20) + 77 })
            for (const int64_t so : { 0, 4, 8, 12, 1, 7 })
                for (const int64_t dof : { 0, 4, 9 })
                    ASSERT_TRUE (bench.run (b.kernel, bytes, so, dof)) << bytes << " bytes, offsets " << so << ", " << dof;
        // Distance d = (src mod 4096) - (dst mod 4096) with both 16-byte aligned.
        for (const int64_t d : { 0, 16, 160, 176, 4080, -16, -3936, -3952 })
        {
            // A positive distance moves the source and a negative one the destination, which keeps
            // both offsets at zero or more. The values are multiples of 16, so the alignment
            // within 16 bytes stays the same.
            const int64_t so = d >= 0 ? d : 0, dof = d >= 0 ? 0 : -d;
            for (const int64_t bytes : { 64, 1000, 9000 })
                ASSERT_TRUE (bench.run (b.kernel, bytes, so, dof)) << bytes << " bytes, distance " << d;
        }
    }
}

TEST (CopyBytesSSE, RefusesNullPointersThenEmptyLengths)
{
    for (const auto& b : copyBuilds)
    {
        uint8_t a[8] = { 1, 2, 3, 4, 5, 6, 7, 8 }, t[8] = {};
        EXPECT_EQ (b.copy (nullptr, t, 4), status::nullPointer);
        // Both arguments are bad here, and the null pointer must be reported, which fixes the
        // order of the two checks.
        EXPECT_EQ (b.copy (a, nullptr, 0), status::nullPointer);
        EXPECT_EQ (b.copy (a, t, 0), status::badSize);
        EXPECT_EQ (b.copy (a, t, -5), status::badSize);
        // The refused calls must not have touched the destination, so this has to come before the
        // copy that succeeds.
        EXPECT_TRUE (std::all_of (t, t + 8, [] (uint8_t v) { return v == 0; }));
        EXPECT_EQ (b.copy (a, t, 8), status::ok);
        EXPECT_EQ (std::memcmp (a, t, 8), 0);
    }
}

// A stand-in processor with a small cache makes the large copies stream (and a non-Intel one keeps
// them ordinary): the bytes are memcpy's either way, and the cache is asked once, not per copy.
TEST (CopyBytesSSE, StreamingCopiesWithAnInjectedCacheSize)
{
    struct Case
    {
        const char* vendor;
        uint32_t descriptors; // leaf-2 EAX (AL = 1)
        uint32_t leaf4Eax;
        int64_t share; // what the SSE3 build streams past
    };
    const Case cases[] = {
        { "GenuineIntel", 0x00430001, 0, 524288 },       // 512 KiB
        { "GenuineIntel", 0x00440001, 1u << 26, 524288 }, // 1 MiB shared by two threads
        { "GenuineIntel", 0x00010001, 0, 0 },           // no listed descriptor
        { "AuthenticAMD", 0x00430001, 0, 0 },
    };
    // Sized for the longest copy below, 3 MiB and 37 bytes. The shortest, 1 MiB, already exceeds
    // the 524288-byte share of the first two cases.
    CopyBench bench ((int64_t (3) << 20) + 100);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.vendor) + " leaf 2 " + std::to_string (c.descriptors));
        FakeCpu fake;
        fake.setVendor (c.vendor, 4);
        fake.leaves[2] = { c.descriptors, 0, 0, 0 };
        // In CPUID leaf 4 a cache type of 0 in the low bits of EAX means no cache, so the low bit
        // is set to keep the entry a valid one.
        fake.subleaves[4] = { FakeCpu::Leaf { c.leaf4Eax | 1, 0, 0, 0 } };
        // Comes after the leaves are filled in, so that the next request for the cache size reads
        // them and not a value kept from an earlier case.
        tavrin::kernels::resetCacheSizeForTesting();
        EXPECT_EQ (cpuLeaf2CacheShare(), c.share);
        for (const auto& b : copyBuilds)
        {
            if (! b.usable())
                continue;
            for (const int64_t bytes : { int64_t (1) << 20, (int64_t (3) << 20) + 37, (int64_t (5) << 19) + 16 })
                for (const int64_t so : { 0, 4, 3 })
                    for (const int64_t dof : { 0, 5 })
                        ASSERT_TRUE (bench.run (b.kernel, bytes, so, dof)) << b.name << " " << bytes << " bytes, offsets " << so << ", " << dof;
        }
        // Taken after the first copies, when whatever is asked once has been asked. The repeated 3
        // MiB copies below must then leave the count unchanged.
        const int calls = fake.cpuidCalls;
        for (const auto& b : copyBuilds)
        {
            if (b.usable())
            {
                for (int i = 0; i < 4; ++i)
                    ASSERT_TRUE (bench.run (b.kernel, int64_t (3) << 20, 0, 0));
            }
        }
        EXPECT_EQ (fake.cpuidCalls, calls) << "no cpuid per copy";
    }
    // The last fake processor is gone by now; dropping its cache size lets later tests work with
    // the real one.
    tavrin::kernels::resetCacheSizeForTesting();
}

// --- further permutations ------------------------------------------------------------------------

template <typename Point>
std::vector<Point> numbered (int64_t n)
{
    // The two extra elements let callers start at element 1, which moves the data off the vector's
    // own alignment and leaves one element on each side.
    std::vector<Point> v (size_t (n) + 2);
    for (size_t i = 0; i < v.size(); ++i)
    {
        std::vector<uint8_t> bytes (sizeof (Point));
        // Bytes within an element differ by 3 from one to the next, so an element whose halves are
        // exchanged or mixed with another's is noticed.
        for (size_t k = 0; k < sizeof (Point); ++k)
            bytes[k] = uint8_t (i * 7 + k * 3 + (i >> 8));
        std::memcpy (&v[i], bytes.data(), sizeof (Point));
    }
    return v;
}

// True if original[i] stands at the reversed index for every i. It compares bytes because the
// patterns made by numbered may be NaNs as floats, which are unequal even to themselves.
template <typename Point>
bool isReversal (const Point* got, const Point* original, int64_t n, int bits)
{
    for (int64_t i = 0; i < n; ++i)
        if (std::memcmp (got + reversed (i, bits), original + i, sizeof (Point)) != 0)
            return false;
    return true;
}

// Stands for a 16-byte element. The kernels take it as double pointers while their count stays in
// elements, so the lambdas below cast the pointers only.
struct Bytes16
{
    double d[2];
};

// The table-driven reversals of 4-, 8- and 16-byte elements, in place and into another array, across
// the orders where the copy changes which array it walks.
TEST (FftPermutationsSSE, TableReversalsOfEveryElementSize)
{
    // Visits m = 3 to 8 one by one, then 13 and 18.
    for (int m = 3; m <= 18; m += (m < 8 ? 1 : 5))
    {
        SCOPED_TRACE ("m " + std::to_string (m));
        const int64_t n = int64_t (1) << m;
        // One table per order serves both builds and all element sizes, since it depends on m
        // alone.
        std::vector<int32_t> table (size_t (n / 4 + 16));
        fftBuildBitReverseTable (m, table.data());
        // The tag is passed only for its type, which selects the element size. Both calls start at
        // element 1, and the copy reads the untouched original, not the array already permuted in
        // place.
        const auto check = [&] (auto tag, auto inPlace, auto copy, const char* what) {
            using P = decltype (tag);
            const auto original = numbered<P> (n);
            auto data = original;
            inPlace (data.data() + 1, n, table.data());
            EXPECT_TRUE (isReversal (data.data() + 1, original.data() + 1, n, m)) << what << " in place";
            std::vector<P> out (size_t (n) + 2);
            copy (original.data() + 1, out.data() + 1, n, table.data());
            EXPECT_TRUE (isReversal (out.data() + 1, original.data() + 1, n, m)) << what << " copy";
        };
        check (float {}, fftBitReverseInPlaceReal_SSE4, fftBitReverseCopyReal_SSE4, "real SSE4");
        check (float {}, fftBitReverseInPlaceReal_SSE3, fftBitReverseCopyReal_SSE3, "real SSE3");
        check (double {}, fftBitReverseInPlace64_SSE4, fftBitReverseCopy64_SSE4, "64 SSE4");
        check (double {}, fftBitReverseInPlace64_SSE3, fftBitReverseCopy64_SSE3, "64 SSE3");
        const auto in128 = [] (auto f) { return [f] (Bytes16* d, int64_t count, const int32_t* t) { f (reinterpret_cast<double*> (d), count, t); }; };
        const auto copy128 = [] (auto f) {
            return [f] (const Bytes16* s, Bytes16* d, int64_t count, const int32_t* t) { f (reinterpret_cast<const double*> (s), reinterpret_cast<double*> (d), count, t); };
        };
        check (Bytes16 {}, in128 (fftBitReverseInPlace128_SSE4), copy128 (fftBitReverseCopy128_SSE4), "128 SSE4");
        check (Bytes16 {}, in128 (fftBitReverseInPlace128_SSE3), copy128 (fftBitReverseCopy128_SSE3), "128 SSE3");
    }
}

// The swap-list reversals of a block given as a record, for every element size, in place and into
// another array (blocks below 8 points permuted directly).
TEST (FftPermutationsSSE, SwapListRecordReversals)
{
    for (int bits = 1; bits <= 12; ++bits)
    {
        SCOPED_TRACE ("bits " + std::to_string (bits));
        const int n = 1 << bits;
        // Zero-filled because with one bit the builder writes nothing, and the record below still
        // reads the first two entries.
        std::vector<int32_t> list (size_t (n / 4 + 16), 0);
        fftBuildSwapPairs_SSE3 (bits, list.data());
        // The record holds the first two list entries by value and points to the rest. At 12 bits
        // these are 4 and 2048, the first pair.
        const SwapListRecord record { list[0], list[1], list.data() + 2 };
        const auto inPlace = [&] (auto tag, auto f, const char* what) {
            using P = decltype (tag);
            const auto original = numbered<P> (n);
            auto data = original;
            f (data.data() + 1, n, &record);
            EXPECT_TRUE (bits < 2 || isReversal (data.data() + 1, original.data() + 1, n, bits)) << what;
        };
        // The in-place kernels are called from 4 points on, whereas the copies further down also
        // run with 2 points, where the reversal leaves the order as it is.
        if (bits >= 2)
        {
            inPlace (float {}, fftBitReverseTileReal_SSE4, "real SSE4");
            inPlace (float {}, fftBitReverseTileReal_SSE3, "real SSE3");
            using F8 = void (*) (float*, int, const SwapListRecord*);
            // These kernels take 8-byte points through a float pointer, so the points are numbered
            // as doubles and only the pointer is cast.
            for (F8 f : { F8 (fftBitReverseTileScalar_SSE4), F8 (fftBitReverseTileRec_SSE4), F8 (fftBitReverseTileScalar_SSE3), F8 (fftBitReverseTileRec_SSE3) })
                inPlace (double {}, [f] (double* d, int k, const SwapListRecord* r) { f (reinterpret_cast<float*> (d), k, r); }, "8-byte");
            for (auto f : { fftBitReverseTile128_SSE4, fftBitReverseTile128_SSE3 })
                inPlace (Bytes16 {}, [f] (Bytes16* d, int k, const SwapListRecord* r) { f (reinterpret_cast<double*> (d), k, r); }, "16-byte");
        }
        const auto copy = [&] (auto tag, auto f, const char* what) {
            using P = decltype (tag);
            const auto original = numbered<P> (n);
            std::vector<P> out (size_t (n) + 2);
            f (original.data() + 1, out.data() + 1, n, &record);
            EXPECT_TRUE (isReversal (out.data() + 1, original.data() + 1, n, bits)) << what;
        };
        copy (float {}, fftBitReverseTileCopyReal_SSE4, "copy real SSE4");
        copy (float {}, fftBitReverseTileCopyReal_SSE3, "copy real SSE3");
        for (auto f : { fftBitReverseTileCopy_SSE4, fftBitReverseTileCopy_SSE3 })
            copy (double {}, [f] (const double* s, double* d, int k, const SwapListRecord* r) {
                f (reinterpret_cast<const float*> (s), reinterpret_cast<float*> (d), k, r);
            }, "copy 8-byte");
    }
}

TEST (FftPermutationsSSE, SplitGatherAndScatterRoundTrip)
{
    // A block of 16 rows by 32 columns out of rows 100 floats apart. Starting at column 3 makes
    // the source unaligned, while the block itself is aligned to 32 bytes.
    const int rows = 16, cols = 32;
    const int64_t stride = 100;
    std::vector<float> re (size_t (rows * stride)), im (size_t (rows * stride));
    // The imaginary part is the negated real part, so taking one for the other shows in the sign.
    for (size_t i = 0; i < re.size(); ++i)
        re[i] = float (i), im[i] = -float (i);
    using Gather = void (*) (const float*, const float*, float*, int64_t, int, int);
    using Scatter = void (*) (float*, float*, const float*, int64_t, int, int);
    for (const auto& [gather, scatter] : { std::pair<Gather, Scatter> { fftGatherBlockSplit_SSE4, fftScatterBlockSplit_SSE4 },
                                           std::pair<Gather, Scatter> { fftGatherBlockSplit_SSE3, fftScatterBlockSplit_SSE3 } })
    {
        std::vector<float> block (size_t (2 * rows * cols) + 8);
        float* blk = aligned32 (block.data());
        gather (re.data() + 3, im.data() + 3, blk, stride, rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
            {
                // Row 1, column 5 lands at 2 * 32 + 8 + 1 = 73 and comes from re[108]; its
                // imaginary part sits four places on, at 77.
                ASSERT_EQ (blk[2 * (r * cols) + 8 * (c / 4) + c % 4], re[size_t (r * stride + 3 + c)]);
                ASSERT_EQ (blk[2 * (r * cols) + 8 * (c / 4) + 4 + c % 4], im[size_t (r * stride + 3 + c)]);
            }
        std::vector<float> re2 (re.size(), 0.0f), im2 (im.size(), 0.0f);
        scatter (re2.data() + 3, im2.data() + 3, blk, stride, rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                ASSERT_EQ (re2[size_t (r * stride + 3 + c)], re[size_t (r * stride + 3 + c)]);
        // Column 0 lies before the first scattered column and must keep its zero.
        EXPECT_EQ (re2[0], 0.0f);
    }
}

// Radix-2 stages combining already transformed blocks give the DFT of the whole.
TEST (FftPermutationsSSE, RadixTwoStagesCombineTransformedBlocks)
{
    using Combine = void (*) (float*, int64_t, int64_t, const float*, int, int);
    const int64_t total = 1024;
    std::vector<float> table (size_t (total / 2));
    // Only a quarter of a turn is stored, 256 roots, while the last stage of 1024 points uses 512.
    // The kernels have to get the second half from the first by a quarter turn. Both directions
    // receive this same table with negated sines.
    for (int64_t j = 0; j < total / 4; ++j)
    {
        const long double angle = 6.283185307179586476925286766559L * j / total;
        table[size_t (2 * j)] = float (std::cos (angle)), table[size_t (2 * j + 1)] = float (-std::sin (angle));
    }
    const auto y = randomSignal (2 * total, 9u);
    for (const int64_t block : { int64_t (1), int64_t (8), int64_t (64) })
        for (const int sign : { -1, +1 })
        {
            // Blocks of bit-reversed samples, each transformed by the reference.
            std::vector<float> data (size_t (2 * total));
            const int bits = 10, blockBits = int (std::log2 (double (block)));
            for (int64_t b0 = 0; b0 < total; b0 += block)
            {
                std::vector<Complex> part (static_cast<size_t> (block));
                for (int64_t p = 0; p < block; ++p)
                {
                    // The block holds samples in bit-reversed order, but the reference wants
                    // natural order, so p is reversed within the block first. With blocks of 8, b0
                    // = 8 and p = 1 this is reversed (8 + 4, 10) = 192, and p = 0 gives 64: steps
                    // of 1024 / 8.
                    const int64_t from = reversed (b0 + reversed (p, blockBits), bits);
                    part[size_t (p)] = Complex (y[size_t (2 * from)], y[size_t (2 * from + 1)]);
                }
                complexFft (part, sign);
                for (int64_t p = 0; p < block; ++p)
                    data[size_t (2 * (b0 + p))] = float (part[size_t (p)].real()), data[size_t (2 * (b0 + p) + 1)] = float (part[size_t (p)].imag());
            }
            for (Combine combine : { sign < 0 ? fftCombineRadix2Fwd_SSE4 : fftCombineRadix2Inv_SSE4, sign < 0 ? fftCombineRadix2Fwd_SSE3 : fftCombineRadix2Inv_SSE3 })
            {
                // The stages work in place, so each build gets its own copy of the prepared
                // blocks.
                auto work = data;
                combine (work.data(), total, block, table.data(), 0, 0);
                std::vector<Complex> a (static_cast<size_t> (total));
                for (int64_t t = 0; t < total; ++t)
                    a[size_t (t)] = Complex (y[size_t (2 * t)], y[size_t (2 * t + 1)]);
                // The expected result is one transform of all samples in natural order, which does
                // not depend on the block size the stages started from.
                complexFft (a, sign);
                std::vector<double> expected (size_t (2 * total));
                for (int64_t t = 0; t < total; ++t)
                    expected[size_t (2 * t)] = a[size_t (t)].real(), expected[size_t (2 * t + 1)] = a[size_t (t)].imag();
                EXPECT_LT (relativeError (work.data(), expected, false), 2 * typical (total)) << "block " << block << " sign " << sign;
            }
        }
}
} // namespace
