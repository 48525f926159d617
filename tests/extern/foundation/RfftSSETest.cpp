#include "foundation/fft/RfftSSE3.h"
#include "foundation/fft/RfftSSE4.h"

#include "RealFftReference.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The SSE4.2 and SSE3 real FFT at the kernel interface: sizes, the record, the tables, the radix
// kernels, the split and merge steps and the transforms of the orders they compute, against a long
// double reference (RealFftReference.h derives the tolerances) and against each other where the
// builds promise the same bits.
namespace
{
using namespace tavrin::kernels;
using namespace fftreference;

using Transform = KernelStatus (*) (const float*, float*, const RealFftSpec*, void*);
using ComplexKernel = void (*) (const float*, float*, uint64_t, const float*, const int32_t*, float*);
using TableBuilder = float* (*) (int, const float*, int, float*);

// One build's entries and what the tests hold it to.
struct Build
{
    const char* name;
    bool (*usable)();
    KernelStatus (*getSize) (int, int, int, int*, int*, int*);
    KernelStatus (*init) (RealFftSpec**, int, int, int, void*, void*);
    Transform forward, inverse;
    ComplexKernel cfftForward, cfftInverse;
    float* (*computeTwiddles) (int, float*);
    TableBuilder cfftTwiddles, splitTwiddles, mergeTwiddles;
    void (*splitForward) (float*, int, const float*);
    void (*mergeInverse) (const float*, float*, int, const float*);
    KernelStatus (*clearSpec) (void*, int);
    void* (*allocWork) (int);
    int lastOrder;      // the last order the radix path computes
    int lastSizedRadix; // the last order sized as a radix order
    int twoLevelOrder;  // split and merge tables are two-level from here
    bool blocks;        // split and merge tables as blocks of four first and four second parts
    // The radices after the first pass, for m = 4 .. 17.
    std::vector<std::vector<int>> plans;
    // The large-order plans for m = 17 .. 28: the levels (n, V) and the leaf order; B by level order.
    std::vector<std::pair<std::vector<std::pair<int, int>>, int>> largePlans;
    int (*blockExponent) (int n);
    int tilesFrom;
};

using Levels = std::vector<std::pair<int, int>>;

const Build sse4 {
    "SSE4",
    [] { return __builtin_cpu_supports ("sse4.2") != 0; },
    rfftGetSize_SSE4, rfftInit_SSE4, rfftForward_SSE4, rfftInverse_SSE4, cfftForwardRadix_SSE4, cfftInverseRadix_SSE4,
    fftComputeTwiddles_SSE4, cfftTwiddles_SSE4, rfftSplitTwiddles_SSE4, rfftMergeTwiddles_SSE4, rfftSplitForward_SSE4,
    rfftMergeInverse_SSE4, rfftClearSpec_SSE4, rfftAllocWork_SSE4, 18, 18, 21, false,
    { { 4 }, { 8 }, { 4, 4 }, { 4, 8 }, { 8, 8 }, { 4, 4, 8 }, { 4, 8, 8 }, { 8, 8, 8 }, { 4, 4, 8, 8 }, { 4, 8, 8, 8 },
      { 8, 8, 8, 8 }, { 4, 4, 8, 8, 8 }, { 4, 8, 8, 8, 8 }, { 8, 8, 8, 8, 8 } },
    { { {}, 0 }, // m = 17 runs on the radix path
      { Levels { { 18, 4 } }, 14 }, { Levels { { 19, 4 } }, 15 }, { Levels { { 20, 8 } }, 12 }, { Levels { { 21, 8 } }, 13 },
      { Levels { { 22, 8 } }, 14 }, { Levels { { 23, 8 } }, 15 }, { Levels { { 24, 8 } }, 16 }, { Levels { { 25, 8 } }, 17 },
      { Levels { { 26, 8 }, { 18, 4 } }, 14 }, { Levels { { 27, 8 }, { 19, 4 } }, 15 }, { Levels { { 28, 8 }, { 20, 8 } }, 12 } },
    [] (int n) { return n <= 19 ? 10 : 14; },
    19,
};

const Build sse3 {
    "SSE3",
    [] { return true; }, // SSE2 code
    rfftGetSize_SSE3, rfftInit_SSE3, rfftForward_SSE3, rfftInverse_SSE3, cfftForwardRadix_SSE3, cfftInverseRadix_SSE3,
    fftComputeTwiddles_SSE3, cfftTwiddles_SSE3, rfftSplitTwiddles_SSE3, rfftMergeTwiddles_SSE3, rfftSplitForward_SSE3,
    rfftMergeInverse_SSE3, rfftClearSpec_SSE3, rfftAllocWork_SSE3, 16, 17, 19, true,
    { { 4 }, { 8 }, { 4, 4 }, { 8, 4 }, { 4, 4, 4 }, { 4, 8, 4 }, { 8, 8, 4 }, { 8, 8, 8 }, { 4, 8, 8, 4 }, { 8, 8, 8, 4 },
      { 8, 8, 8, 8 }, { 4, 8, 8, 8, 4 }, { 4, 8, 8, 8, 8 }, { 4, 8, 8, 8, 4, 4 } },
    { { Levels { { 17, 4 } }, 13 }, { Levels { { 18, 4 } }, 14 }, { Levels { { 19, 4 } }, 15 }, { Levels { { 20, 4 } }, 16 },
      { Levels { { 21, 6 } }, 15 }, { Levels { { 22, 8 } }, 14 }, { Levels { { 23, 8 } }, 15 }, { Levels { { 24, 8 } }, 16 },
      { Levels { { 25, 8 }, { 17, 4 } }, 13 }, { Levels { { 26, 8 }, { 18, 4 } }, 14 }, { Levels { { 27, 8 }, { 19, 4 } }, 15 },
      { Levels { { 28, 8 }, { 20, 4 } }, 16 } },
    [] (int n) { return n == 17 ? 9 : n <= 20 ? 10 : n == 21 ? 13 : 15; },
    20,
};

const Build* const builds[] = { &sse4, &sse3 };

template <typename T>
T* aligned32 (T* p)
{
    return reinterpret_cast<T*> ((reinterpret_cast<uintptr_t> (p) + 31) & ~uintptr_t (31));
}

int64_t roundUp32 (int64_t v) { return (v + 31) & ~int64_t (31); }

// Set-up record, init and work memory of one order and flag, and the built record.
struct Built
{
    Built (const Build& build, int order, int flag = FftScaling::NoDivision)
    {
        int specBytes = 0, initBytes = 0, workBytes = 0;
        getSize = build.getSize (order, flag, 1, &specBytes, &initBytes, &workBytes);
        specMemory.assign (size_t (specBytes), 0xAB);
        initMemory.assign (size_t (initBytes) + 1, 0);
        workMemory.assign (size_t (workBytes) + 1, 0);
        result = build.init (&spec, order, flag, 1, specMemory.data(), initMemory.data());
    }

    void* work() { return workMemory.data(); }

    int getSize = 0, result = 0;
    RealFftSpec* spec = nullptr;
    std::vector<uint8_t> specMemory, initMemory, workMemory;
};

// The sine source rfftInit uses for an order: fftSineTable up to order 10, else a computed table.
struct Sine
{
    Sine (const Build& build, int order)
    {
        if (order > 10)
        {
            storage.resize (size_t ((int64_t (1) << order) / 4 + 16));
            build.computeTwiddles (order, aligned32 (storage.data()));
            table = aligned32 (storage.data());
            sineOrder = order;
        }
    }

    std::vector<float> storage;
    const float* table = fftSineTable;
    int sineOrder = 10;
};

// --- sizes and checks ----------------------------------------------------------------------------

struct Sizes
{
    int64_t spec, init, work;
};

// The sizes from the sizing formulas, the large orders from the table of plans.
Sizes expectedSizes (const Build& b, int order)
{
    if (order <= 4)
        return { 168, 0, 0 };
    const int64_t n = int64_t (1) << order, half = n / 2;
    const int m = order - 1;
    const int64_t c = order < b.twoLevelOrder ? roundUp32 (2 * n) : roundUp32 (8 * (n / 4096) + 8192);
    Sizes part { 0, 0, 0 };
    if (order >= 7 && order <= b.lastSizedRadix)
        part = { ((8 * half + 39) & ~int64_t (31)) + ((half + 35) & ~int64_t (31)), 0, roundUp32 (8 * half) };
    else if (order > b.lastSizedRadix)
    {
        const auto& plan = b.largePlans[size_t (m - 17)];
        const int64_t leafBytes = 8 * (int64_t (1) << plan.second);
        part = { (leafBytes + 39) & ~int64_t (31), 0, roundUp32 (leafBytes) };
        for (const auto& [levelOrder, split] : plan.first)
        {
            part.spec += 8 * (int64_t (1) << (levelOrder - 1));
            part.work = std::max (part.work, 8 * (int64_t (1) << b.blockExponent (levelOrder)));
        }
        if (m < b.tilesFrom)
            part.spec += ((int64_t (1) << m) + 35) & ~int64_t (31);
        else
        {
            part.spec += 4 * (int64_t (1) << (m - 12)) + 4128;
            part.work = std::max (part.work, int64_t (65536));
        }
    }
    return { part.spec + 2 * c + 192, order <= 10 ? 0 : part.init + ((n + 35) & ~int64_t (31)) + 32,
             part.work > 0 ? part.work + 32 : 0 };
}

TEST (RfftSSE, SizesOfEveryOrderFollowTheTableAndTheSizingFormulas)
{
    struct Row
    {
        int order, spec, init, work;
    };
    // Sizes of a few orders worked out by hand; the same in both builds.
    const Row table[] = { { 0, 168, 0, 0 },           { 4, 168, 0, 0 },           { 5, 320, 0, 0 },
                          { 6, 448, 0, 0 },           { 7, 1344, 0, 544 },        { 10, 8960, 0, 4128 },
                          { 11, 17664, 2112, 8224 },  { 12, 35072, 4160, 16416 }, { 13, 69888, 8256, 32800 },
                          { 14, 139520, 16448, 65568 } };
    for (const Build* b : builds)
    {
        SCOPED_TRACE (b->name);
        for (const Row& row : table)
        {
            int spec = -1, init = -1, work = -1;
            ASSERT_EQ (b->getSize (row.order, 8, 1, &spec, &init, &work), status::ok);
            EXPECT_EQ (spec, row.spec) << "order " << row.order;
            EXPECT_EQ (init, row.init) << "order " << row.order;
            EXPECT_EQ (work, row.work) << "order " << row.order;
        }
        for (int order = 0; order <= 29; ++order)
            for (int flag : { 1, 2, 4, 8 })
                for (int hint : { 0, 1, -7 })
                {
                    int spec = -1, init = -1, work = -1;
                    ASSERT_EQ (b->getSize (order, flag, hint, &spec, &init, &work), status::ok) << order;
                    const Sizes expected = expectedSizes (*b, order);
                    ASSERT_EQ (spec, expected.spec) << "order " << order;
                    ASSERT_EQ (init, expected.init) << "order " << order;
                    ASSERT_EQ (work, expected.work) << "order " << order;
                }
    }

    // Sizes of large plans added up by hand from their tables and work areas.
    int spec = 0, init = 0, work = 0;
    ASSERT_EQ (rfftGetSize_SSE4 (19, 8, 1, &spec, &init, &work), status::ok);
    EXPECT_EQ (spec, (131072 + 32) + 1048576 + (262144 + 32) + 2 * 1048576 + 192);
    EXPECT_EQ (work, 131072 + 32);
    ASSERT_EQ (rfftGetSize_SSE4 (21, 8, 1, &spec, &init, &work), status::ok);
    EXPECT_EQ (work, 131072 + 32);
    ASSERT_EQ (rfftGetSize_SSE3 (18, 8, 1, &spec, &init, &work), status::ok);
    EXPECT_EQ (work, 65536 + 32);
}

TEST (RfftSSE, SizeQueryChecksInOrderAndWritesNothingOnFailure)
{
    struct Case
    {
        int order, flag;
        bool nullPointer;
        KernelStatus expected;
    };
    const Case cases[] = {
        { -1, 8, false, status::fftOrder }, { 31, 3, false, status::fftOrder }, { 31, 8, true, status::fftOrder },
        { 30, 8, true, status::nullPointer }, { 30, 3, false, status::fftFlag }, { 30, 8, false, status::fftOrder },
        { 12, 0, false, status::fftFlag }, { 12, 3, false, status::fftFlag }, { 12, 16, false, status::fftFlag },
        { 12, 8, true, status::nullPointer },
    };
    for (const Build* b : builds)
        for (const auto& c : cases)
        {
            int spec = -5, init = -5, work = -5;
            EXPECT_EQ (b->getSize (c.order, c.flag, 1, c.nullPointer ? nullptr : &spec, &init, &work), c.expected)
                << b->name << " order " << c.order << " flag " << c.flag;
            EXPECT_EQ (spec, -5);
            EXPECT_EQ (init, -5);
            EXPECT_EQ (work, -5);
        }
}

TEST (RfftSSE, InitChecksInOrderAndLeavesTheOutputUnwritten)
{
    alignas (32) static uint8_t memory[1 << 16];
    static uint8_t init[1 << 14];
    struct Case
    {
        bool nullOut;
        int order, flag;
        bool nullMemory, nullInit;
        KernelStatus expected;
    };
    for (const Build* b : builds)
    {
        const Case cases[] = {
            { true, 40, 3, true, true, status::nullPointer },  { false, 30, 3, true, true, status::fftOrder },
            { false, -1, 8, false, false, status::fftOrder },  { false, 12, 8, true, false, status::nullPointer },
            { false, 11, 5, false, true, status::fftFlag },    { false, 11, 8, false, true, status::nullPointer },
            { false, 10, 8, false, true, status::ok },         { false, 7, 8, false, true, status::ok },
            { false, 0, 8, false, true, status::ok },          { false, 6, 8, false, true, status::ok },
        };
        for (const auto& c : cases)
        {
            auto* const untouched = reinterpret_cast<RealFftSpec*> (uintptr_t (0x40));
            RealFftSpec* spec = untouched;
            const auto result = b->init (c.nullOut ? nullptr : &spec, c.order, c.flag, 1, c.nullMemory ? nullptr : memory,
                                         c.nullInit ? nullptr : init);
            EXPECT_EQ (result, c.expected) << b->name << " order " << c.order << " flag " << c.flag;
            if (c.expected != status::ok)
                EXPECT_EQ (spec, untouched);
            else
                EXPECT_EQ (spec, reinterpret_cast<RealFftSpec*> (memory));
        }
    }
}

TEST (RfftSSE, TransformsCheckTheSpecBeforeTheBuffers)
{
    for (const Build* b : builds)
    {
        if (! b->usable())
            continue;
        Built built (*b, 12);
        ASSERT_EQ (built.result, status::ok);
        std::vector<float> x (4096, 0.0f), y (4096, 0.0f);
        for (Transform transform : { b->forward, b->inverse })
        {
            EXPECT_EQ (transform (x.data(), y.data(), nullptr, built.work()), status::nullPointer);
            EXPECT_EQ (transform (x.data(), nullptr, built.spec, built.work()), status::nullPointer);
            EXPECT_EQ (transform (nullptr, y.data(), built.spec, built.work()), status::nullPointer);
            RealFftSpec forged = *built.spec;
            forged.tag = 5;
            EXPECT_EQ (transform (nullptr, nullptr, &forged, built.work()), status::wrongSpec);
            forged.tag = RealFftSpec::validTag;
            forged.order = 30; // a valid-looking record of an order no build computes
            EXPECT_EQ (transform (x.data(), y.data(), &forged, built.work()), status::fftOrder);
            EXPECT_EQ (transform (x.data(), y.data(), built.spec, built.work()), status::ok);
        }
    }
}

// The record is valid only once its tables exist: a failed (re-)initialisation, a missing init buffer
// above order 10 among them, leaves a record that the transforms refuse, never one with tag 6 and
// no tables.
TEST (RfftSSE, AFailedInitialisationLeavesARecordTheTransformsRefuse)
{
    for (const Build* b : builds)
    {
        if (! b->usable())
            continue;
        SCOPED_TRACE (b->name);
        Built built (*b, 12);
        ASSERT_EQ (built.result, status::ok);
        std::vector<float> x (4096, 1.0f), y (4096, 0.0f);
        ASSERT_EQ (b->forward (x.data(), y.data(), built.spec, built.work()), status::ok);

        RealFftSpec* again = nullptr;
        EXPECT_EQ (b->init (&again, 12, 5, 1, built.specMemory.data(), built.initMemory.data()), status::fftFlag);
        EXPECT_EQ (built.spec->tag, 0);
        EXPECT_EQ (b->forward (x.data(), y.data(), built.spec, built.work()), status::wrongSpec);
        EXPECT_EQ (b->inverse (x.data(), y.data(), built.spec, built.work()), status::wrongSpec);

        ASSERT_EQ (b->init (&again, 12, 8, 1, built.specMemory.data(), built.initMemory.data()), status::ok);
        EXPECT_EQ (b->init (&again, 12, 8, 1, built.specMemory.data(), nullptr), status::nullPointer);
        EXPECT_NE (built.spec->tag, RealFftSpec::validTag);
        EXPECT_EQ (b->forward (x.data(), y.data(), built.spec, built.work()), status::wrongSpec);
        EXPECT_EQ (b->inverse (x.data(), y.data(), built.spec, built.work()), status::wrongSpec);

        // An order out of range is refused before the memory is touched: the record stays usable.
        ASSERT_EQ (b->init (&again, 12, 8, 1, built.specMemory.data(), built.initMemory.data()), status::ok);
        EXPECT_EQ (b->init (&again, 30, 8, 1, built.specMemory.data(), built.initMemory.data()), status::fftOrder);
        EXPECT_EQ (b->forward (x.data(), y.data(), built.spec, built.work()), status::ok);
    }
}

TEST (RfftSSE, AllocatorAndClearingHelpers)
{
    for (const Build* b : builds)
    {
        EXPECT_EQ (b->allocWork (0), nullptr);
        EXPECT_EQ (b->allocWork (-32), nullptr);
        auto* block = static_cast<uint8_t*> (b->allocWork (100));
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (block) & 31, 0u);
        std::memset (block, 0x5A, 100);
        EXPECT_EQ (b->clearSpec (block + 1, 98), status::ok);
        EXPECT_EQ (block[0], 0x5A);
        EXPECT_EQ (block[99], 0x5A);
        for (int i = 1; i < 99; ++i)
            ASSERT_EQ (block[i], 0) << i;
        EXPECT_EQ (b->clearSpec (nullptr, 8), status::nullPointer);
        EXPECT_EQ (b->clearSpec (block, 0), status::badSize);
        EXPECT_EQ (block[0], 0x5A);
        kernelFree (block);
    }
}

TEST (RfftSSE, TheRecordHeaderAndItsTables)
{
    for (const Build* b : builds)
        for (int order : { 7, 11, b->lastOrder })
            for (size_t offset : { size_t (0), size_t (4), size_t (31) })
            {
                SCOPED_TRACE (std::string (b->name) + " order " + std::to_string (order) + " offset " + std::to_string (offset));
                int specBytes = 0, initBytes = 0, workBytes = 0;
                ASSERT_EQ (b->getSize (order, 8, 1, &specBytes, &initBytes, &workBytes), status::ok);
                std::vector<uint8_t> memory (size_t (specBytes) + 64, 0xCD), init (size_t (initBytes), 0);
                auto* start = aligned32 (memory.data()) + offset;
                RealFftSpec* spec = nullptr;
                ASSERT_EQ (b->init (&spec, order, 8, 3, start, init.data()), status::ok);
                const auto* base = reinterpret_cast<uint8_t*> (spec);
                EXPECT_EQ (base, start + (offset == 0 ? 0 : 32 - offset));
                EXPECT_EQ (spec->tag, 6);
                EXPECT_EQ (spec->order, order);
                EXPECT_EQ (spec->scaleForward, 0);
                EXPECT_EQ (spec->scaleInverse, 0);
                EXPECT_EQ (spec->scale, 0.0f);
                EXPECT_EQ (spec->hint, 3);
                EXPECT_EQ (spec->workBytes, workBytes - 32);
                EXPECT_EQ (spec->workBytes, 8 << (order - 1));
                EXPECT_EQ (spec->reserved0, 0);
                EXPECT_EQ (spec->reserved1, 0);
                for (const void* p : { spec->reserved2[0], spec->reserved2[1], spec->reserved3[0], spec->reserved3[1],
                                       spec->reserved3[2], static_cast<const void*> (spec->levelTwiddles[0]),
                                       static_cast<const void*> (spec->levelTwiddles[1]),
                                       static_cast<const void*> (spec->levelTwiddles[2]) })
                    EXPECT_EQ (p, nullptr);
                const int64_t n = int64_t (1) << order, half = n / 2;
                // The bit-reverse table of M/4 + 1 entries, the 8 M bytes of the stage twiddles, then the
                // split and merge tables of N/4 entries each, every one on a 32-byte boundary.
                const auto* bits = reinterpret_cast<const uint8_t*> (spec->bitReverseTable);
                const auto* twiddles = reinterpret_cast<const uint8_t*> (spec->twiddles);
                const auto* split = reinterpret_cast<const uint8_t*> (spec->splitTwiddles);
                const auto* merge = reinterpret_cast<const uint8_t*> (spec->mergeTwiddles);
                EXPECT_EQ (bits, base + 136);
                EXPECT_EQ (twiddles, aligned32 (bits + 4 * (half / 4 + 1)));
                EXPECT_EQ (split, twiddles + 8 * half);
                EXPECT_EQ (merge, split + 2 * n);
                EXPECT_LE (merge + 2 * n, start + specBytes);
                EXPECT_EQ (spec->bitReverseTable[half / 4], 0);
            }
}

TEST (RfftSSE, ScalingFlagsSetTheScaleFields)
{
    for (const Build* b : builds)
        for (int order : { 7, 12 })
        {
            const float n = float (1 << order);
            Built forward (*b, order, FftScaling::DivForwardByN), inverse (*b, order, FftScaling::DivInverseByN),
                both (*b, order, FftScaling::DivBySqrtN);
            EXPECT_EQ (forward.spec->scaleForward, 1);
            EXPECT_EQ (forward.spec->scaleInverse, 0);
            EXPECT_EQ (forward.spec->scale, 1.0f / n);
            EXPECT_EQ (inverse.spec->scaleForward, 0);
            EXPECT_EQ (inverse.spec->scaleInverse, 1);
            EXPECT_EQ (inverse.spec->scale, 1.0f / n);
            EXPECT_EQ (both.spec->scaleForward, 1);
            EXPECT_EQ (both.spec->scaleInverse, 1);
            // One Newton step on a 12-bit estimate: relative error below 3 (1.5 2^-12)^2 / 2 plus rounding.
            EXPECT_NEAR (both.spec->scale * std::sqrt (double (n)), 1.0, 2e-6) << order;
        }
}

// --- tables --------------------------------------------------------------------------------------

TEST (RfftSSE, QuarterSineTable)
{
    for (const Build* b : builds)
    {
        std::vector<float> storage (520 + 16, 99.0f);
        float* table = aligned32 (storage.data());
        EXPECT_EQ (b->computeTwiddles (11, table), table + 520); // 513 floats, rounded up
        EXPECT_EQ (table[0], 0.0f);
        EXPECT_EQ (table[512], 1.0f);
        EXPECT_EQ (table[256], float (std::sqrt (0.5L)));
        for (int k = 0; k <= 512; ++k)
            ASSERT_NEAR (table[k], double (std::sin (6.283185307179586476925286766559L * k / 2048)), 6e-8) << k;
        EXPECT_EQ (table[513], 99.0f);
    }
}

// Every stage twiddle against cos and -sin of its angle, in the order of the plans; the region
// reserved is 8 2^m bytes, of which the last 32 stay unwritten.
TEST (RfftSSE, StageTwiddlesFollowThePlans)
{
    for (const Build* b : builds)
        for (int m = 4; m <= 17; ++m)
        {
            SCOPED_TRACE (std::string (b->name) + " m " + std::to_string (m));
            const Sine sine (*b, m <= 9 ? 10 : m + 1);
            std::vector<float> storage (size_t (2 << m) + 16, 99.0f);
            float* out = aligned32 (storage.data());
            EXPECT_EQ (b->cfftTwiddles (m, sine.table, sine.sineOrder, out), out + (2 << m));

            const float* w = out;
            int64_t span = 4;
            for (int r : b->plans[size_t (m - 4)])
            {
                const int64_t d = span * r;
                for (int64_t k0 = 0; k0 < span; k0 += 4)
                    for (int p = 1; p < r; ++p, w += 8)
                        for (int64_t i = 0; i < 4; ++i)
                        {
                            const Real angle = 6.283185307179586476925286766559L * Real (p * (k0 + i)) / Real (d);
                            ASSERT_NEAR (w[i], double (std::cos (angle)), 6e-8) << "d " << d << " p " << p << " k " << k0 + i;
                            ASSERT_NEAR (w[4 + i], double (-std::sin (angle)), 6e-8) << "d " << d << " p " << p << " k " << k0 + i;
                            if (k0 + i == 0)
                            {
                                ASSERT_EQ (w[i], 1.0f);
                                ASSERT_EQ (w[4 + i], 0.0f);
                            }
                        }
                span = d;
            }
            EXPECT_EQ (span, int64_t (1) << m);
            EXPECT_EQ (w, out + (2 << m) - 8); // n - 4 values
            for (const float* rest = w; rest < out + (2 << m) + 8; ++rest)
                ASSERT_EQ (*rest, 99.0f);
        }
    // Counted by hand: m = 6 in the SSE4.2 build holds 120 floats.
    std::vector<float> storage (256 + 16, 99.0f);
    float* out = aligned32 (storage.data());
    EXPECT_EQ (cfftTwiddles_SSE4 (6, fftSineTable, 10, out), out + 128);
    EXPECT_NE (out[119], 99.0f);
    EXPECT_EQ (out[120], 99.0f);
}

// Every value is a sine table entry or its negation: the same angle gives the same bits from either
// sine source and in either build.
TEST (RfftSSE, StageTwiddlesAreTheSameBitsInBothBuildsAndFromEitherSineSource)
{
    for (const Build* b : builds)
    {
        const Sine eleven (*b, 11);
        std::vector<float> fromTen ((2 << 10) + 16), fromEleven ((2 << 10) + 16);
        b->cfftTwiddles (10, fftSineTable, 10, aligned32 (fromTen.data()));
        b->cfftTwiddles (10, eleven.table, 11, aligned32 (fromEleven.data()));
        EXPECT_EQ (std::memcmp (aligned32 (fromTen.data()), aligned32 (fromEleven.data()), (8 << 10) - 32), 0) << b->name;
    }

    for (int m = 4; m <= 17; ++m)
    {
        // angle 2 pi a / 2^17 -> bits of (cos, -sin), from the SSE4.2 table; then the SSE3 table's.
        std::map<int64_t, std::pair<uint64_t, uint64_t>> seen;
        for (const Build* b : builds)
        {
            const Sine sine (*b, m <= 9 ? 10 : m + 1);
            std::vector<float> storage (size_t (2 << m) + 16);
            float* out = aligned32 (storage.data());
            b->cfftTwiddles (m, sine.table, sine.sineOrder, out);
            const float* w = out;
            int64_t span = 4;
            for (int r : b->plans[size_t (m - 4)])
            {
                const int64_t d = span * r;
                for (int64_t k0 = 0; k0 < span; k0 += 4)
                    for (int p = 1; p < r; ++p, w += 8)
                        for (int64_t i = 0; i < 4; ++i)
                        {
                            const int64_t angle = p * (k0 + i) * ((int64_t (1) << 17) / d);
                            uint32_t re = 0, im = 0;
                            std::memcpy (&re, w + i, 4);
                            std::memcpy (&im, w + 4 + i, 4);
                            const auto [at, inserted] = seen.emplace (angle, std::make_pair (uint64_t (re), uint64_t (im)));
                            if (! inserted)
                            {
                                ASSERT_EQ (at->second, std::make_pair (uint64_t (re), uint64_t (im)))
                                    << b->name << " m " << m << " angle " << angle;
                            }
                        }
                span = d;
            }
        }
    }
}

// The entries of the split (halves) or merge (cos, -sin) table of bin k, by build arrangement.
std::pair<float, float> tableEntry (const Build& b, const float* table, int64_t e)
{
    if (! b.blocks)
        return { table[2 * e], table[2 * e + 1] };
    return { table[8 * (e / 4) + e % 4], table[8 * (e / 4) + 4 + e % 4] };
}

int64_t binOfEntry (int64_t e) { return (e & 1) == 0 ? e + 2 : e; } // k = 2, 1, 4, 3, ...

TEST (RfftSSE, SplitAndMergeTables)
{
    for (const Build* b : builds)
        for (int order : { 5, 8, 12, 16, b->twoLevelOrder - 1 })
        {
            SCOPED_TRACE (std::string (b->name) + " order " + std::to_string (order));
            const int64_t n = int64_t (1) << order, quarter = n / 4;
            const Sine sine (*b, order);
            std::vector<float> splitStorage (size_t (2 * quarter + 16)), mergeStorage (size_t (2 * quarter + 16));
            float* split = aligned32 (splitStorage.data());
            float* merge = aligned32 (mergeStorage.data());
            EXPECT_EQ (b->splitTwiddles (order, sine.table, sine.sineOrder, split), split + 2 * quarter);
            EXPECT_EQ (b->mergeTwiddles (order, sine.table, sine.sineOrder, merge), merge + 2 * quarter);
            for (int64_t e = 0; e < quarter; ++e)
            {
                const int64_t k = binOfEntry (e);
                const Real angle = 6.283185307179586476925286766559L * Real (k) / Real (n);
                const auto [a, bHalf] = tableEntry (*b, split, e);
                const auto [c, s] = tableEntry (*b, merge, e);
                ASSERT_NEAR (a, double (0.5L * std::cos (angle)), 3e-8) << k;
                ASSERT_NEAR (bHalf, double (0.5L - 0.5L * std::sin (angle)), 3e-8) << k;
                ASSERT_NEAR (c, double (std::cos (angle)), 6e-8) << k;
                ASSERT_NEAR (s, double (-std::sin (angle)), 6e-8) << k;
                // a is half the merge table's cosine exactly.
                ASSERT_EQ (a, 0.5f * c) << k;
            }
        }

    // Worked out by hand for N = 32: first entry k = 2, the last two k = 8 and 7.
    alignas (32) float pairs[16], blocks[16];
    rfftSplitTwiddles_SSE4 (5, fftSineTable, 10, pairs);
    rfftSplitTwiddles_SSE3 (5, fftSineTable, 10, blocks);
    EXPECT_EQ (pairs[0], 0.5f * fftSineTable[256 - 64]);
    EXPECT_EQ (pairs[1], float (0.5 - 0.5 * double (fftSineTable[64])));
    EXPECT_EQ (pairs[12], 0.0f);
    EXPECT_EQ (pairs[13], 0.0f);
    EXPECT_EQ (pairs[14], 0.5f * fftSineTable[256 - 7 * 32]);
    // The SSE3 build holds the same values, four first parts then four second parts.
    for (int e = 0; e < 8; ++e)
    {
        EXPECT_EQ (blocks[8 * (e / 4) + e % 4], pairs[2 * e]) << e;
        EXPECT_EQ (blocks[8 * (e / 4) + 4 + e % 4], pairs[2 * e + 1]) << e;
    }
}

TEST (RfftSSE, SplitAndMergeTablesOfTheSmallestAndTheTwoLevelOrders)
{
    for (const Build* b : builds)
    {
        SCOPED_TRACE (b->name);
        // Orders 3 and below: two entries reserved, bins 0 .. N/4 - 1 in natural order.
        alignas (32) float tiny[16];
        std::fill (tiny, tiny + 16, 99.0f);
        EXPECT_EQ (b->splitTwiddles (3, fftSineTable, 10, tiny), tiny + 8);
        EXPECT_EQ (tiny[0], 0.5f);
        EXPECT_EQ (tiny[1], 0.5f);
        EXPECT_EQ (tiny[2], 0.5f * fftSineTable[128]);
        EXPECT_EQ (tiny[3], float (0.5 - 0.5 * double (fftSineTable[128])));
        EXPECT_EQ (tiny[4], 99.0f);

        // At the threshold: 1024 fine entries W^k and N/4096 coarse ones W^(1024 t), no halves.
        const int order = b->twoLevelOrder;
        const int64_t n = int64_t (1) << order;
        const Sine sine (*b, order);
        std::vector<float> storage (size_t (2 * (1024 + n / 4096) + 16));
        float* split = aligned32 (storage.data());
        EXPECT_EQ (b->splitTwiddles (order, sine.table, sine.sineOrder, split), split + 2 * (1024 + n / 4096));
        for (int64_t e = 0; e < 1024; ++e)
        {
            const Real angle = 6.283185307179586476925286766559L * Real (binOfEntry (e)) / Real (n);
            const auto [c, s] = tableEntry (*b, split, e);
            ASSERT_NEAR (c, double (std::cos (angle)), 6e-8) << e;
            ASSERT_NEAR (s, double (-std::sin (angle)), 6e-8) << e;
        }
        for (int64_t t = 0; t < n / 4096; ++t)
        {
            const Real angle = 6.283185307179586476925286766559L * Real (1024 * t) / Real (n);
            ASSERT_NEAR (split[2048 + 2 * t], double (std::cos (angle)), 6e-8) << t;
            ASSERT_NEAR (split[2048 + 2 * t + 1], double (-std::sin (angle)), 6e-8) << t;
        }
        std::vector<float> merge (storage.size());
        b->mergeTwiddles (order, sine.table, sine.sineOrder, aligned32 (merge.data()));
        EXPECT_EQ (std::memcmp (aligned32 (merge.data()), split, 8 * size_t (1024 + n / 4096)), 0);
    }
}

// --- the radix complex FFT -----------------------------------------------------------------------

struct KernelCase
{
    const Build* build;
    int m;
};

std::string kernelCaseName (const testing::TestParamInfo<KernelCase>& info)
{
    return std::string (info.param.build->name) + "_m" + std::to_string (info.param.m);
}

class RfftSSERadix : public testing::TestWithParam<KernelCase>
{
protected:
    void SetUp() override
    {
        if (! GetParam().build->usable())
            GTEST_SKIP() << "the processor lacks " << GetParam().build->name;
        const int m = GetParam().m;
        n = int64_t (1) << m;
        const Sine sine (*GetParam().build, m <= 9 ? 10 : m + 1);
        tables.assign (size_t (n / 4 + 8 + 2 * n + 16), 0.0f);
        bitReverse = reinterpret_cast<int32_t*> (aligned32 (tables.data()));
        twiddles = reinterpret_cast<float*> (fftBuildBitReverseTable (m, bitReverse));
        GetParam().build->cfftTwiddles (m, sine.table, sine.sineOrder, twiddles);
    }

    // The kernel on x (interleaved) from src + srcShift floats to dst + dstShift floats, or in place.
    std::vector<float> run (bool inverse, const std::vector<float>& x, int srcShift, int dstShift, bool inPlace, float* work)
    {
        std::vector<float> srcStorage (size_t (2 * n + 16)), dstStorage (size_t (2 * n + 16), -3.0f);
        float* src = aligned32 (srcStorage.data()) + srcShift;
        float* dst = inPlace ? src : aligned32 (dstStorage.data()) + dstShift;
        std::copy (x.begin(), x.end(), src);
        (inverse ? GetParam().build->cfftInverse : GetParam().build->cfftForward) (src, dst, uint64_t (n), twiddles, bitReverse, work);
        if (! inPlace)
        {
            EXPECT_EQ (std::memcmp (src, x.data(), x.size() * sizeof (float)), 0) << "the source changed";
        }
        return std::vector<float> (dst, dst + 2 * n);
    }

    bool direct() const { return n == 8 || (n == 16 && GetParam().build == &sse3); }

    int64_t n = 0;
    std::vector<float> tables;
    int32_t* bitReverse = nullptr;
    float* twiddles = nullptr;
};

TEST_P (RfftSSERadix, MatchesTheReferenceBothWays)
{
    std::vector<float> work (static_cast<size_t> (2 * n + 16));
    for (bool inverse : { false, true })
    {
        const auto x = randomSignal (2 * n, unsigned (n) + (inverse ? 1u : 0u));
        const auto y = run (inverse, x, 0, 0, false, aligned32 (work.data()));
        std::vector<Complex> a (static_cast<size_t> (n));
        for (int64_t j = 0; j < n; ++j)
            a[size_t (j)] = Complex (x[size_t (2 * j)], x[size_t (2 * j + 1)]);
        referenceDft (a, inverse ? +1 : -1);
        std::vector<Real> expected (static_cast<size_t> (2 * n));
        for (int64_t j = 0; j < n; ++j)
            expected[size_t (2 * j)] = a[size_t (j)].real(), expected[size_t (2 * j + 1)] = a[size_t (j)].imag();
        EXPECT_LT (relativeError (y.data(), expected, false), typical (n)) << (inverse ? "inverse" : "forward");
    }

    // The round trip gives n x.
    const auto x = randomSignal (2 * n, 5u);
    const auto back = run (true, run (false, x, 0, 0, false, aligned32 (work.data())), 0, 0, false, aligned32 (work.data()));
    std::vector<Real> scaled (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        scaled[i] = Real (n) * x[i];
    EXPECT_LT (relativeError (back.data(), scaled, false), std::sqrt (2.0) * typical (n));
}

TEST_P (RfftSSERadix, ImpulsesGiveOnesAndTheRoots)
{
    std::vector<float> work (static_cast<size_t> (2 * n + 16));
    for (bool inverse : { false, true })
    {
        std::vector<float> x (size_t (2 * n), 0.0f);
        x[0] = 1.0f;
        const auto ones = run (inverse, x, 0, 0, false, aligned32 (work.data()));
        for (int64_t k = 0; k < n; ++k)
        {
            ASSERT_EQ (ones[size_t (2 * k)], 1.0f) << k;
            ASSERT_EQ (ones[size_t (2 * k + 1)], 0.0f) << k;
        }
        std::fill (x.begin(), x.end(), 0.0f);
        x[2] = 1.0f;
        const auto roots = run (inverse, x, 0, 0, false, aligned32 (work.data()));
        for (int64_t k = 0; k < n; ++k)
        {
            const Real angle = 6.283185307179586476925286766559L * Real (k) / Real (n);
            // log2 n stages of roundings of values of size 1.
            ASSERT_NEAR (roots[size_t (2 * k)], double (std::cos (angle)), 1e-6) << k;
            ASSERT_NEAR (roots[size_t (2 * k + 1)], double ((inverse ? 1 : -1) * std::sin (angle)), 1e-6) << k;
        }
    }
}

// Source and destination shifted, in place, work buffer or none: the same bits. The work buffer is
// touched only when the destination cannot hold the working array, and never by the direct sizes.
TEST_P (RfftSSERadix, EveryBufferArrangementGivesTheSameBits)
{
    constexpr uint32_t sentinel = 0x7FC01234; // a NaN that no transform writes
    std::vector<float> work (static_cast<size_t> (2 * n + 16));
    float* w = aligned32 (work.data());
    const auto fillWork = [&] {
        for (int64_t i = 0; i < 2 * n; ++i)
            std::memcpy (w + i, &sentinel, 4);
    };
    const auto workUntouched = [&] {
        for (int64_t i = 0; i < 2 * n; ++i)
            if (std::memcmp (w + i, &sentinel, 4) != 0)
                return false;
        return true;
    };
    for (bool inverse : { false, true })
    {
        const auto x = randomSignal (2 * n, 11u + unsigned (n));
        fillWork();
        const auto reference = run (inverse, x, 0, 0, false, direct() ? nullptr : w);
        EXPECT_TRUE (workUntouched()) << "aligned out of place";
        for (int srcShift : { 0, 1, 2 })
            for (int dstShift : { 0, 1, 2 })
                for (bool inPlace : { false, true })
                {
                    fillWork();
                    const auto y = run (inverse, x, srcShift, dstShift, inPlace, direct() ? nullptr : w);
                    ASSERT_EQ (std::memcmp (y.data(), reference.data(), y.size() * sizeof (float)), 0)
                        << "src+" << srcShift << " dst+" << dstShift << (inPlace ? " in place" : "");
                    if (! inPlace && dstShift == 0)
                    {
                        EXPECT_TRUE (workUntouched()) << "src+" << srcShift;
                    }
                }
    }
}

// sqrt (1/2) as the radix-8 passes hold it (one unit in the last place above the nearest float) and
// as the direct 8 points hold it (the nearest float): an impulse at point 1 meets it with nothing else.
TEST (RfftSSE, TheTwoConstantsOfSqrtHalf)
{
    for (const Build* b : builds)
    {
        if (! b->usable())
            continue;
        SCOPED_TRACE (b->name);
        alignas (32) int32_t bits[16];
        alignas (32) float twiddles[64], work[64], x[64] = {}, y[64];
        x[2] = 1.0f;
        const auto bitsOf = [] (float v) {
            uint32_t w = 0;
            std::memcpy (&w, &v, 4);
            return w;
        };
        // 32 points run 4 then 8 in both builds: X (4) = W_32^4 comes from the radix-8 rotation alone.
        b->cfftTwiddles (5, fftSineTable, 10, twiddles);
        fftBuildBitReverseTable (5, bits);
        b->cfftForward (x, y, 32, twiddles, bits, work);
        EXPECT_EQ (bitsOf (y[8]), 0x3F3504F4u);
        EXPECT_EQ (bitsOf (-y[9]), 0x3F3504F4u);
        b->cfftForward (x, y, 8, nullptr, nullptr, nullptr);
        EXPECT_EQ (bitsOf (y[2]), 0x3F3504F3u);
        EXPECT_EQ (bitsOf (-y[3]), 0x3F3504F3u);
    }
}

std::vector<KernelCase> kernelCases()
{
    std::vector<KernelCase> cases;
    for (const Build* b : builds)
        for (int m = 3; m <= 17; ++m)
            cases.push_back ({ b, m });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Sizes, RfftSSERadix, testing::ValuesIn (kernelCases()), kernelCaseName);

// --- split and merge -----------------------------------------------------------------------------

// The split of the half-size spectrum of a real signal (in long double, rounded to float) gives its
// real spectrum; floats 0 and 1 are the entry points' and stay as they are.
TEST (RfftSSE, SplitGivesTheRealSpectrumAndLeavesTheEndsAlone)
{
    for (const Build* b : builds)
        for (int order = 5; order <= 11; ++order)
        {
            SCOPED_TRACE (std::string (b->name) + " order " + std::to_string (order));
            const int64_t n = int64_t (1) << order, half = n / 2;
            const auto x = randomSignal (n, unsigned (order));
            std::vector<Complex> z (static_cast<size_t> (half));
            for (int64_t j = 0; j < half; ++j)
                z[size_t (j)] = Complex (x[size_t (2 * j)], x[size_t (2 * j + 1)]);
            referenceDft (z, -1);
            std::vector<float> storage (size_t (n + 16)), tableStorage (size_t (n / 2 + 16));
            for (int shift : { 0, 2 })
            {
                float* data = aligned32 (storage.data()) + shift;
                for (int64_t j = 0; j < half; ++j)
                    data[2 * j] = float (z[size_t (j)].real()), data[2 * j + 1] = float (z[size_t (j)].imag());
                data[0] = 111.0f;
                data[1] = 222.0f;
                float* table = aligned32 (tableStorage.data());
                const Sine sine (*b, order);
                b->splitTwiddles (order, sine.table, sine.sineOrder, table);
                b->splitForward (data, int (half), table);
                EXPECT_EQ (data[0], 111.0f);
                EXPECT_EQ (data[1], 222.0f);
                auto expected = referenceForward (x);
                expected[0] = 111.0f, expected[1] = 222.0f;
                // One step of rounding on values already rounded once.
                EXPECT_LT (relativeError (data, expected, true), 4 * u) << "shift " << shift;
            }
        }
}

TEST (RfftSSE, MergeReadsItsSourceOnlyAndAlignmentChangesNoBit)
{
    for (const Build* b : builds)
        for (int order : { 5, 9, 12 })
        {
            SCOPED_TRACE (std::string (b->name) + " order " + std::to_string (order));
            const int64_t n = int64_t (1) << order, half = n / 2;
            const Sine sine (*b, order);
            std::vector<float> tableStorage (static_cast<size_t> (n / 2 + 16));
            float* table = aligned32 (tableStorage.data());
            b->mergeTwiddles (order, sine.table, sine.sineOrder, table);
            const auto x = randomSignal (n, 3u);
            std::vector<float> srcStorage (size_t (n + 16)), dstStorage (size_t (n + 16));
            std::vector<float> reference;
            for (int srcShift : { 0, 2, 1 })
                for (int dstShift : { 0, 2, 1, -1 }) // -1: in place
                {
                    float* src = aligned32 (srcStorage.data()) + srcShift;
                    float* dst = dstShift < 0 ? src : aligned32 (dstStorage.data()) + dstShift;
                    std::copy (x.begin(), x.end(), src);
                    if (dst != src)
                        std::fill (dst, dst + n, -5.0f);
                    b->mergeInverse (src, dst, int (half), table);
                    if (dst != src)
                    {
                        ASSERT_EQ (std::memcmp (src, x.data(), size_t (n) * sizeof (float)), 0) << "the source changed";
                        EXPECT_EQ (dst[0], -5.0f);
                        EXPECT_EQ (dst[1], -5.0f);
                    }
                    std::vector<float> got (dst + 2, dst + n);
                    if (reference.empty())
                        reference = got;
                    ASSERT_EQ (std::memcmp (got.data(), reference.data(), got.size() * sizeof (float)), 0)
                        << "src+" << srcShift << " dst+" << dstShift;
                }
        }
}

// --- the real transforms -------------------------------------------------------------------------

struct OrderCase
{
    const Build* build;
    int order;
};

std::string orderCaseName (const testing::TestParamInfo<OrderCase>& info)
{
    return std::string (info.param.build->name) + "_order" + std::to_string (info.param.order);
}

class RfftSSEOrders : public testing::TestWithParam<OrderCase>
{
protected:
    void SetUp() override
    {
        if (! b().usable())
            GTEST_SKIP() << "the processor lacks " << b().name;
        order = GetParam().order;
        n = int64_t (1) << order;
    }

    const Build& b() const { return *GetParam().build; }

    int order = 0;
    int64_t n = 0;
};

TEST_P (RfftSSEOrders, ForwardAndInverseMatchTheReference)
{
    Built built (b(), order);
    ASSERT_EQ (built.result, status::ok);

    const auto x = randomSignal (n, unsigned (order));
    std::vector<float> spectrum (size_t (n), -7.0f);
    ASSERT_EQ (b().forward (x.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (spectrum.data(), referenceForward (x), true), typical (n)) << "forward";

    const auto packed = randomSignal (n, 1000u + unsigned (order)); // any real array is a PackedSpectrum
    std::vector<float> samples (size_t (n), -7.0f);
    ASSERT_EQ (b().inverse (packed.data(), samples.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (samples.data(), referenceInverse (packed), false), typical (n)) << "inverse";

    // The round trip gives N x.
    std::vector<float> back (static_cast<size_t> (n));
    ASSERT_EQ (b().inverse (spectrum.data(), back.data(), built.spec, built.work()), status::ok);
    std::vector<Real> scaled (static_cast<size_t> (n));
    for (int64_t i = 0; i < n; ++i)
        scaled[size_t (i)] = Real (n) * x[size_t (i)];
    EXPECT_LT (relativeError (back.data(), scaled, false), std::sqrt (2.0) * typical (n)) << "round trip";
}

// In place, out of place, misaligned buffers, no work buffer: the same arithmetic, the same bits.
TEST_P (RfftSSEOrders, EveryBufferArrangementGivesTheSameBits)
{
    Built built (b(), order);
    ASSERT_EQ (built.result, status::ok);
    for (Transform transform : { b().forward, b().inverse })
    {
        const auto x = randomSignal (n, 7u + unsigned (order));
        std::vector<float> reference (static_cast<size_t> (n));
        ASSERT_EQ (transform (x.data(), reference.data(), built.spec, built.work()), status::ok);

        std::vector<float> storage (size_t (n) + 16), out (size_t (n) + 16);
        for (int srcShift : { 0, 1, 2, 3 })
            for (int dstShift : { 0, 1, 2 })
                for (bool inPlace : { false, true })
                    for (bool ownWork : { false, true })
                    {
                        float* src = aligned32 (storage.data()) + srcShift;
                        float* dst = inPlace ? src : aligned32 (out.data()) + dstShift;
                        std::copy (x.begin(), x.end(), src);
                        if (! inPlace)
                            std::fill (dst, dst + n, -3.0f);
                        void* work = ownWork ? nullptr : static_cast<void*> (built.workMemory.data() + 1); // start rounded up
                        ASSERT_EQ (transform (src, dst, built.spec, work), status::ok);
                        ASSERT_EQ (std::memcmp (dst, reference.data(), size_t (n) * sizeof (float)), 0)
                            << "src+" << srcShift << " dst+" << dstShift << (inPlace ? " in place" : "") << (ownWork ? " own work" : "");
                        if (! inPlace)
                        {
                            ASSERT_EQ (std::memcmp (src, x.data(), size_t (n) * sizeof (float)), 0) << "the source changed";
                        }
                    }
    }
}

// The last 32 bytes reserved for the stage twiddles are never read: poisoned, they change no bit.
TEST_P (RfftSSEOrders, TheTailOfTheTwiddleRegionIsNeverRead)
{
    Built built (b(), order);
    ASSERT_EQ (built.result, status::ok);
    const auto x = randomSignal (n, 19u);
    std::vector<float> plain (static_cast<size_t> (n)), poisoned (static_cast<size_t> (n));
    std::vector<float> plainBack (static_cast<size_t> (n)), poisonedBack (static_cast<size_t> (n));
    ASSERT_EQ (b().forward (x.data(), plain.data(), built.spec, built.work()), status::ok);
    ASSERT_EQ (b().inverse (x.data(), plainBack.data(), built.spec, built.work()), status::ok);
    auto* tail = const_cast<float*> (built.spec->twiddles) + n - 8; // 8 M bytes reserved, M = n / 2
    std::fill (tail, tail + 8, std::numeric_limits<float>::quiet_NaN());
    ASSERT_EQ (b().forward (x.data(), poisoned.data(), built.spec, built.work()), status::ok);
    ASSERT_EQ (b().inverse (x.data(), poisonedBack.data(), built.spec, built.work()), status::ok);
    EXPECT_EQ (std::memcmp (plain.data(), poisoned.data(), size_t (n) * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (plainBack.data(), poisonedBack.data(), size_t (n) * sizeof (float)), 0);
}

// Flush-to-zero and denormals-are-zero change no result for normal data, and the control register
// is as the caller left it.
TEST_P (RfftSSEOrders, ResultsDoNotDependOnTheCallersControlState)
{
    Built built (b(), order);
    ASSERT_EQ (built.result, status::ok);
    const auto x = randomSignal (n, 31u);
    std::vector<float> plain (static_cast<size_t> (n)), flushed (static_cast<size_t> (n));
    std::vector<float> plainBack (static_cast<size_t> (n)), flushedBack (static_cast<size_t> (n));

    const unsigned saved = _mm_getcsr();
    ASSERT_EQ (b().forward (x.data(), plain.data(), built.spec, built.work()), status::ok);
    ASSERT_EQ (b().inverse (plain.data(), plainBack.data(), built.spec, built.work()), status::ok);
    EXPECT_EQ (_mm_getcsr(), saved);

    const unsigned ftzDaz = (saved | 0x8040u);
    _mm_setcsr (ftzDaz);
    const auto forward = b().forward (x.data(), flushed.data(), built.spec, built.work());
    const auto inverse = b().inverse (flushed.data(), flushedBack.data(), built.spec, built.work());
    const unsigned after = _mm_getcsr();
    _mm_setcsr (saved);
    ASSERT_EQ (forward, status::ok);
    ASSERT_EQ (inverse, status::ok);
    EXPECT_EQ (after & ~0x3Fu, ftzDaz & ~0x3Fu); // the control bits; the sticky flags may gain bits
    EXPECT_EQ (std::memcmp (plain.data(), flushed.data(), size_t (n) * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (plainBack.data(), flushedBack.data(), size_t (n) * sizeof (float)), 0);
}

TEST_P (RfftSSEOrders, ScaledTransformsRoundTripToTheInput)
{
    const auto x = randomSignal (n, 77u);
    Built plain (b(), order);
    std::vector<float> expectedSpectrum (static_cast<size_t> (n));
    ASSERT_EQ (b().forward (x.data(), expectedSpectrum.data(), plain.spec, plain.work()), status::ok);

    struct Case
    {
        int flag;
        double forwardFactor;
    };
    for (const Case c : { Case { FftScaling::DivForwardByN, 1.0 / double (n) }, Case { FftScaling::DivInverseByN, 1.0 },
                          Case { FftScaling::DivBySqrtN, 1.0 / std::sqrt (double (n)) } })
    {
        Built built (b(), order, c.flag);
        ASSERT_EQ (built.result, status::ok);
        std::vector<float> spectrum (static_cast<size_t> (n)), back (static_cast<size_t> (n));
        ASSERT_EQ (b().forward (x.data(), spectrum.data(), built.spec, built.work()), status::ok);
        std::vector<Real> scaledSpectrum (static_cast<size_t> (n));
        for (int64_t i = 0; i < n; ++i)
            scaledSpectrum[size_t (i)] = Real (c.forwardFactor) * expectedSpectrum[size_t (i)];
        EXPECT_LT (relativeError (spectrum.data(), scaledSpectrum, true), 4 * u) << "flag " << c.flag; // one product more
        ASSERT_EQ (b().inverse (spectrum.data(), back.data(), built.spec, built.work()), status::ok);
        const std::vector<Real> input (x.begin(), x.end());
        EXPECT_LT (relativeError (back.data(), input, false), 2 * typical (n) + 8 * u) << "flag " << c.flag;
    }
}

// Physical facts of the packing: a cosine and a sine on bin k, and an impulse.
TEST_P (RfftSSEOrders, TonesLandOnTheirBinsWithTheirSigns)
{
    Built built (b(), order);
    const int64_t bin = n / 8 + 3;
    std::vector<float> c (static_cast<size_t> (n)), s (static_cast<size_t> (n)), out (static_cast<size_t> (n));
    for (int64_t t = 0; t < n; ++t)
    {
        const Real angle = 6.283185307179586476925286766559L * Real ((bin * t) % n) / Real (n);
        c[size_t (t)] = float (std::cos (angle));
        s[size_t (t)] = float (std::sin (angle));
    }
    // Each output sums N products of rounded values: errors near sqrt (N) u N.
    const double tolerance = 4e-6 * double (n);
    ASSERT_EQ (b().forward (c.data(), out.data(), built.spec, built.work()), status::ok);
    EXPECT_NEAR (out[size_t (2 * bin)], double (n) / 2, tolerance);
    EXPECT_NEAR (out[size_t (2 * bin + 1)], 0.0, tolerance);
    ASSERT_EQ (b().forward (s.data(), out.data(), built.spec, built.work()), status::ok);
    EXPECT_NEAR (out[size_t (2 * bin)], 0.0, tolerance);
    EXPECT_NEAR (out[size_t (2 * bin + 1)], -double (n) / 2, tolerance);

    std::vector<float> impulse (size_t (n), 0.0f);
    impulse[0] = 1.0f;
    ASSERT_EQ (b().forward (impulse.data(), out.data(), built.spec, built.work()), status::ok);
    for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ (out[size_t (i)], (i < 2 || (i & 1) == 0) ? 1.0f : 0.0f) << i;
}

std::vector<OrderCase> orderCases()
{
    std::vector<OrderCase> cases;
    for (const Build* b : builds)
        for (int order = 7; order <= b->lastSizedRadix; ++order)
            cases.push_back ({ b, order });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (RadixOrders, RfftSSEOrders, testing::ValuesIn (orderCases()), orderCaseName);
} // namespace
