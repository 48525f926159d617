/*
 * Checks the real FFT through its public calls, from the size query through the set-up to the two
 * transforms, and also checks the table builders on their own. Callers go through a fixed
 * sequence: ask for the sizes, provide the memory, build the record in it, then transform with
 * that record and a work buffer or a null one. The refusals are tested together with their order,
 * since a call with several bad arguments must report one particular error. Accuracy is judged
 * against the reference, whereas runs that differ only in buffers or control state must give
 * identical bits. The parameterised tests at the end repeat this for orders 8 to 19.
 */
#include "foundation/fft/RfftAVX.h"

#include "RealFftReference.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The AVX real FFT at the kernel interface: sizes, the record, the tables, and the transforms of the
// orders it computes against a long double reference (RealFftReference.h, which derives the
// tolerances).
namespace
{
using namespace tavrin::kernels;
using namespace fftreference;

// The processor is asked at run time, so a binary that contains AVX code can still start on a
// machine without it and skip.
bool avxUsable() { return __builtin_cpu_supports ("avx") != 0; }

// GTEST_SKIP returns from the function it stands in, so the macro has to be used directly in a
// test body; inside a helper it would end only the helper.
#define SKIP_WITHOUT_AVX()                                 \
    if (! avxUsable())                                     \
    GTEST_SKIP() << "the processor has no AVX"

// Aligned spec, init and work memory of one order and flag, and the built record.
struct Built
{
    // Runs the size query, allocates what it reports and builds the record there. It asserts
    // nothing itself, so a test must look at result before using spec. The fill of 0xAB means the
    // set-up cannot lean on memory that happens to be zero.
    explicit Built (int order, int flag = FftScaling::NoDivision)
    {
        int specBytes = 0, initBytes = 0, workBytes = 0;
        getSize = rfftGetSize_AVX (order, flag, 1, &specBytes, &initBytes, &workBytes);
        specMemory.assign (size_t (specBytes), 0xAB);
        // The extra byte keeps data() non-null when the size is 0. In the work buffer it also lets
        // a test start one byte later and still have the full queried size.
        initMemory.assign (size_t (initBytes) + 1, 0);
        workMemory.assign (size_t (workBytes) + 1, 0);
        result = rfftInit_AVX (&spec, order, flag, 1, specMemory.data(), initMemory.data());
    }

    void* work() { return workMemory.data(); }

    int getSize = 0, result = 0;
    // Points into specMemory and owns nothing. A copy of a Built would still refer to the
    // original's memory.
    RealFftSpec* spec = nullptr;
    std::vector<uint8_t> specMemory, initMemory, workMemory;
};

// --- sizes and checks ----------------------------------------------------------------------------

TEST (RfftAVX, SizesOfEveryOrderFollowTheTable)
{
    struct Row
    {
        // Byte counts, with the row index as the order. Orders 0 to 4 share 168 bytes, the 136
        // that lie ahead of the first table plus 32.
        int spec, init, work;
    };
    // Init memory is needed from order 11 on and is N + 64 bytes: 2112 for N = 2048. Smaller
    // orders use the built-in sine table. Work is 4 N + 32 bytes for orders 8 to 19, so 1056 for N
    // = 256, and drops to 262176 at order 20, where the transform is cut into smaller blocks.
    const Row table[30] = {
        { 168, 0, 0 },          { 168, 0, 0 },          { 168, 0, 0 },          { 168, 0, 0 },
        { 168, 0, 0 },          { 320, 0, 0 },          { 448, 0, 0 },          { 704, 0, 0 },
        { 2432, 0, 1056 },      { 4608, 0, 2080 },      { 8960, 0, 4128 },      { 17664, 2112, 8224 },
        { 35072, 4160, 16416 }, { 69888, 8256, 32800 }, { 139520, 16448, 65568 }, { 278784, 32832, 131104 },
        { 557312, 65600, 262176 }, { 1114368, 131136, 524320 }, { 2228480, 262208, 1048608 },
        { 2377984, 524352, 2097184 }, { 2384640, 1048640, 262176 }, { 4748544, 2097216, 524320 },
        { 9476352, 4194368, 1048608 }, { 18931968, 8388672, 2097184 }, { 33911040, 16777280, 262176 },
        { 67801344, 33554496, 524320 }, { 135581952, 67108928, 1048608 }, { 271143168, 134217792, 2097184 },
        { 540430592, 268435520, 262176 }, { 1080840448, 536870976, 524320 },
    };
    for (int order = 0; order <= 29; ++order)
        for (int flag : { 1, 2, 4, 8 })
            for (int hint : { 0, 1, 7 })
            {
                int spec = -1, init = -1, work = -1;
                ASSERT_EQ (rfftGetSize_AVX (order, flag, hint, &spec, &init, &work), status::ok) << order;
                EXPECT_EQ (spec, table[order].spec) << "order " << order;
                EXPECT_EQ (init, table[order].init) << "order " << order;
                EXPECT_EQ (work, table[order].work) << "order " << order;
            }
}

TEST (RfftAVX, SizeQueryChecksInOrderAndWritesNothingOnFailure)
{
    struct Case
    {
        int order, flag;
        bool nullPointer;
        KernelStatus expected;
    };
    // The rows fix the order of the checks. Orders outside 0 to 30 are refused before anything
    // else, even with a bad flag or a null pointer. Order 30 passes that first check and is
    // refused only after the pointers and the flag have been accepted. Flag 3 combines two valid
    // flags and is refused like 0 and 16.
    const Case cases[] = {
        { -1, 8, false, status::fftOrder }, { 31, 3, false, status::fftOrder }, { 31, 8, true, status::fftOrder },
        { 30, 8, true, status::nullPointer }, { 30, 3, false, status::fftFlag }, { 30, 8, false, status::fftOrder },
        { 12, 0, false, status::fftFlag }, { 12, 3, false, status::fftFlag }, { 12, 16, false, status::fftFlag },
        { 12, 8, true, status::nullPointer },
    };
    for (const auto& c : cases)
    {
        // The value -5 matches no size, so it shows that a refused query has not written even the
        // outputs whose pointers were good.
        int spec = -5, init = -5, work = -5;
        EXPECT_EQ (rfftGetSize_AVX (c.order, c.flag, 1, c.nullPointer ? nullptr : &spec, &init, &work), c.expected)
            << "order " << c.order << " flag " << c.flag;
        EXPECT_EQ (spec, -5);
        EXPECT_EQ (init, -5);
        EXPECT_EQ (work, -5);
    }
}

TEST (RfftAVX, InitChecksInOrderAndLeavesTheOutputUnwritten)
{
    // The alignment makes the record start at the first byte of memory, which the success cases
    // compare exactly. The 65536 bytes cover the 35072 of order 12. Order 21 would need 4748544,
    // so its case relies on the null init pointer being refused before any table is written.
    alignas (32) static uint8_t memory[1 << 16];
    static uint8_t init[1 << 14];
    struct Case
    {
        bool nullOut;
        int order, flag;
        bool nullMemory, nullInit;
        KernelStatus expected;
    };
    // The output pointer is checked first, then the order, where 30 is already refused. The flag
    // is checked before the init pointer. A null init pointer is an error only for orders that
    // need init memory: order 11 refuses it and order 10 accepts it.
    const Case cases[] = {
        { true, 40, 3, true, true, status::nullPointer },   { false, 30, 3, true, true, status::fftOrder },
        { false, -1, 8, false, false, status::fftOrder },   { false, 12, 8, true, false, status::nullPointer },
        { false, 11, 5, false, true, status::fftFlag },     { false, 11, 8, false, true, status::nullPointer },
        { false, 10, 8, false, true, status::ok },          { false, 3, 8, false, false, status::ok },
        { false, 21, 8, false, true, status::nullPointer },
    };
    for (const auto& c : cases)
    {
        // An address that is compared but never dereferenced. If it is still there after a
        // failure, the output pointer was not written.
        auto* const untouched = reinterpret_cast<RealFftSpec*> (uintptr_t (0x40));
        RealFftSpec* spec = untouched;
        const auto result = rfftInit_AVX (c.nullOut ? nullptr : &spec, c.order, c.flag, 1, c.nullMemory ? nullptr : memory,
                                          c.nullInit ? nullptr : init);
        EXPECT_EQ (result, c.expected) << "order " << c.order << " flag " << c.flag;
        if (c.expected != status::ok)
            EXPECT_EQ (spec, untouched);
        else
            EXPECT_EQ (spec, reinterpret_cast<RealFftSpec*> (memory));
    }
}

TEST (RfftAVX, TransformsCheckTheSpecBeforeTheBuffers)
{
    SKIP_WITHOUT_AVX();
    Built built (12);
    ASSERT_EQ (built.result, status::ok);
    std::vector<float> x (4096, 0.0f), y (4096, 0.0f);
    using Transform = KernelStatus (*) (const float*, float*, const RealFftSpec*, void*);
    for (Transform transform : { Transform (rfftForward_AVX), Transform (rfftInverse_AVX) })
    {
        EXPECT_EQ (transform (x.data(), y.data(), nullptr, built.work()), status::nullPointer);
        EXPECT_EQ (transform (x.data(), nullptr, built.spec, built.work()), status::nullPointer);
        EXPECT_EQ (transform (nullptr, y.data(), built.spec, built.work()), status::nullPointer);
        // A copy of the record whose table pointers still lead into the original's memory, so
        // single fields can be spoilt without harming the original. With tag 5 and both buffers
        // null the answer is wrongSpec, which shows that the tag is checked before the buffers.
        RealFftSpec forged = *built.spec;
        forged.tag = 5;
        EXPECT_EQ (transform (nullptr, nullptr, &forged, built.work()), status::wrongSpec);
        forged.tag = RealFftSpec::validTag;
        forged.order = 30; // a valid-looking record of an order no build computes
        EXPECT_EQ (transform (x.data(), y.data(), &forged, built.work()), status::fftOrder);
        // The untouched original still works, so the refusals above came from the forged fields
        // alone.
        EXPECT_EQ (transform (x.data(), y.data(), built.spec, built.work()), status::ok);
    }
}

// A failed re-initialisation must not leave a record that still claims to be valid.
TEST (RfftAVX, AFailedReinitialisationLeavesARecordTheTransformsRefuse)
{
    SKIP_WITHOUT_AVX();
    Built built (12);
    ASSERT_EQ (built.result, status::ok);
    std::vector<float> x (4096, 1.0f), y (4096, 0.0f);
    ASSERT_EQ (rfftForward_AVX (x.data(), y.data(), built.spec, built.work()), status::ok);

    RealFftSpec* again = nullptr;
    // The same memory gives the same record address, so this call works on the record that has
    // just been used. The tag must go to 0 although the flag is refused; otherwise the next
    // transform would accept a record in an unknown state.
    EXPECT_EQ (rfftInit_AVX (&again, 12, 5, 1, built.specMemory.data(), built.initMemory.data()), status::fftFlag);
    EXPECT_EQ (built.spec->tag, 0);
    EXPECT_EQ (rfftForward_AVX (x.data(), y.data(), built.spec, built.work()), status::wrongSpec);
    EXPECT_EQ (rfftInverse_AVX (x.data(), y.data(), built.spec, built.work()), status::wrongSpec);

    // Builds a valid record again before the next failure. Without this, the refusal that follows
    // could be left over from the previous failure and would prove nothing.
    ASSERT_EQ (rfftInit_AVX (&again, 12, 8, 1, built.specMemory.data(), built.initMemory.data()), status::ok);
    EXPECT_EQ (rfftInit_AVX (&again, 12, 8, 1, built.specMemory.data(), nullptr), status::nullPointer);
    EXPECT_EQ (rfftForward_AVX (x.data(), y.data(), built.spec, built.work()), status::wrongSpec);

    ASSERT_EQ (rfftInit_AVX (&again, 12, 8, 1, built.specMemory.data(), built.initMemory.data()), status::ok);
    EXPECT_EQ (rfftInit_AVX (&again, 21, 8, 1, built.specMemory.data(), nullptr), status::nullPointer); // every order is computed now
    EXPECT_EQ (rfftForward_AVX (x.data(), y.data(), built.spec, built.work()), status::wrongSpec);
}

// A size of zero or less gives a null pointer, and freeing null is allowed. For a real block, the
// allocation's own address is kept in the 8 bytes just below the aligned one, so kernelFree can
// find it.
TEST (RfftAVX, AllocatorAndClearingHelpers)
{
    EXPECT_EQ (kernelMalloc (0), nullptr);
    EXPECT_EQ (kernelMalloc (-32), nullptr);
    EXPECT_EQ (rfftAllocWork_AVX (0), nullptr);
    kernelFree (nullptr);
    for (int bytes : { 1, 31, 32, 33, 4096, 100000 })
    {
        auto* block = static_cast<uint8_t*> (kernelMalloc (bytes));
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (block) & 31, 0u) << bytes;
        // The raw address below the block: at least 8 and at most 39 bytes lower.
        uintptr_t raw = 0;
        // At least 8 bytes are needed to store that address, and rounding up to 32 adds at most
        // 31, which gives the range 8 to 39.
        std::memcpy (&raw, block - 8, sizeof (raw));
        EXPECT_GE (reinterpret_cast<uintptr_t> (block) - raw, 8u) << bytes;
        EXPECT_LE (reinterpret_cast<uintptr_t> (block) - raw, 39u) << bytes;
        // Filling the block with a non-zero value also gives the clearing call something to clear;
        // fresh memory might be zero already.
        std::memset (block, 0x5A, size_t (bytes)); // the whole block is usable
        EXPECT_EQ (rfftClearSpec_AVX (block, bytes), status::ok);
        for (int i = 0; i < bytes; ++i)
            ASSERT_EQ (block[i], 0) << i;
        kernelFree (block);
    }
    uint8_t byte = 1;
    EXPECT_EQ (rfftClearSpec_AVX (nullptr, 4), status::nullPointer);
    EXPECT_EQ (rfftClearSpec_AVX (&byte, 0), status::badSize);
    EXPECT_EQ (rfftClearSpec_AVX (&byte, -1), status::badSize);
    EXPECT_EQ (byte, 1);
}

// The one-point kernels copy the bit pattern: a NaN keeps its payload, -0 stays -0.
TEST (RfftAVX, OnePointKernelsCopyTheBits)
{
    // A quiet NaN with a payload, -0, 1 and the smallest denormal. An ordinary comparison would
    // fail here, because a NaN differs from itself and -0 equals 0, so the bits are compared
    // instead.
    for (uint32_t bits : { 0x7FC01234u, 0x80000000u, 0x3F800000u, 0x00000001u })
    {
        float in[2], out[2] = { 5.0f, 6.0f };
        std::memcpy (&in[0], &bits, 4);
        in[1] = -2.5f;
        // The real kernel writes one float and must leave out[1] at 6. The complex kernel writes
        // two.
        rfftKernel1 (in, out);
        EXPECT_EQ (std::memcmp (&out[0], &bits, 4), 0);
        EXPECT_EQ (out[1], 6.0f);
        cfftKernel1 (in, out);
        EXPECT_EQ (std::memcmp (out, in, sizeof (in)), 0);
    }
}

// --- the record ----------------------------------------------------------------------------------

TEST (RfftAVX, RecordHeaderAndTablesLieInsideTheSpecMemory)
{
    for (int order : { 8, 11, 12, 15, 19 })
        for (size_t offset : { size_t (0), size_t (4), size_t (31) })
        {
            int specBytes = 0, initBytes = 0, workBytes = 0;
            ASSERT_EQ (rfftGetSize_AVX (order, 8, 1, &specBytes, &initBytes, &workBytes), status::ok);
            // The 64 spare bytes cover up to 31 for alignment and up to 31 of deliberate offset.
            // For order 8 no init bytes are needed, so init.data() may be null, which the set-up
            // accepts for that order.
            std::vector<uint8_t> memory (size_t (specBytes) + 64, 0xCD), init (size_t (initBytes), 0);
            auto* start = reinterpret_cast<uint8_t*> ((reinterpret_cast<uintptr_t> (memory.data()) + 31) & ~uintptr_t (31)) + offset;
            RealFftSpec* spec = nullptr;
            ASSERT_EQ (rfftInit_AVX (&spec, order, 8, 3, start, init.data()), status::ok);
            const auto* base = reinterpret_cast<uint8_t*> (spec);
            // The record starts at the next 32-byte boundary: an offset of 4 moves it 28 bytes on,
            // and one of 31 moves it a single byte.
            EXPECT_EQ (base, start + (offset == 0 ? 0 : 32 - offset)) << order;
            EXPECT_EQ (spec->tag, 6);
            EXPECT_EQ (spec->order, order);
            EXPECT_EQ (spec->scaleForward, 0);
            EXPECT_EQ (spec->scaleInverse, 0);
            EXPECT_EQ (spec->scale, 0.0f);
            EXPECT_EQ (spec->hint, 3);
            // The record keeps the work size without the 32 bytes that the query adds, which leave
            // room for rounding up the caller's address.
            EXPECT_EQ (spec->workBytes, workBytes - 32);
            EXPECT_EQ (spec->reserved0, 0);
            EXPECT_EQ (spec->reserved1, 0);
            // Orders up to 19 use no level tables, so these slots must be null although the memory
            // was filled with 0xCD beforehand.
            for (const void* p : { spec->reserved2[0], spec->reserved2[1], spec->reserved3[0], spec->reserved3[1], spec->reserved3[2],
                                   static_cast<const void*> (spec->levelTwiddles[0]), static_cast<const void*> (spec->levelTwiddles[1]),
                                   static_cast<const void*> (spec->levelTwiddles[2]) })
                EXPECT_EQ (p, nullptr);
            EXPECT_EQ (reinterpret_cast<const uint8_t*> (spec->bitReverseTable), base + 136);
            const int64_t n = int64_t (1) << order;
            // The tables follow one another, so the start of each one bounds the one before it.
            // The last entry is the end of the merge table: 2 N bytes, or N/4 complex values,
            // below order 19. At order 19 the table is split into 1024 fine and N/4096 = 128
            // coarse values, 9216 bytes.
            const uint8_t* ends[] = { reinterpret_cast<const uint8_t*> (spec->twiddles), reinterpret_cast<const uint8_t*> (spec->splitTwiddles),
                                      reinterpret_cast<const uint8_t*> (spec->mergeTwiddles),
                                      reinterpret_cast<const uint8_t*> (spec->mergeTwiddles) + (order < 19 ? 2 * n : 8 * (1024 + n / 4096)) };
            for (const uint8_t* p : ends)
            {
                EXPECT_EQ (reinterpret_cast<uintptr_t> (p) & 31, 0u) << order;
                EXPECT_LE (p, start + specBytes) << order;
            }
        }
}

TEST (RfftAVX, ScalingFlagsSetTheScaleFields)
{
    SKIP_WITHOUT_AVX();
    for (int order : { 8, 12 })
    {
        // N is a power of two, so 1/N is exact in a float and the scale can be compared for
        // equality. The root scale comes from an estimate and gets a tolerance.
        const float n = float (1 << order);
        Built forward (order, FftScaling::DivForwardByN), inverse (order, FftScaling::DivInverseByN), both (order, FftScaling::DivBySqrtN);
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

TEST (RfftAVX, SineTableHoldsTheNearestFloats)
{
    // A quarter wave of a 1024-step period with both ends, 0 at k = 0 and 1 at k = 256, hence 257
    // entries. The comparison is exact: each entry must be the long double sine rounded to float.
    for (int k = 0; k <= 256; ++k)
        EXPECT_EQ (fftSineTable[k], float (std::sin (6.283185307179586476925286766559L * k / 1024))) << k;
    // The 4097 values round up to 4104 floats, a multiple of 8, which is exactly the size of this
    // array.
    alignas (32) float computed[(1 << 14) / 4 + 8];
    EXPECT_EQ (fftComputeTwiddles_AVX (14, computed), computed + 4104); // 4097 floats, rounded up
    for (int k = 0; k <= 4096; ++k)
        ASSERT_NEAR (computed[k], std::sin (6.283185307179586 * k / 16384), 6e-8) << k;
    EXPECT_EQ (computed[4096], 1.0f);
}

TEST (RfftAVX, BitReverseTables)
{
    alignas (32) int32_t table[64];
    // A fill that is not zero, so the zeros expected below must really have been written.
    std::memset (table, 0x55, sizeof (table));
    // The table has 2^(bits-2) entries and a closing zero, and the returned end is rounded up to 8
    // integers. Two bits give one entry, four bits give four. One bit gives no table at all, and
    // the pointer comes back unmoved.
    EXPECT_EQ (fftBuildBitReverseTable (2, table), table + 8);
    EXPECT_EQ (table[0], 0);
    EXPECT_EQ (table[1], 0);
    EXPECT_EQ (fftBuildBitReverseTable (4, table), table + 8);
    const int32_t four[] = { 0, 4, 2, 6, 0 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (table[i], four[i]) << i;
    EXPECT_EQ (fftBuildBitReverseTable (1, table), table);

    std::vector<int32_t> big ((1 << 16) + 16);
    auto* aligned = reinterpret_cast<int32_t*> ((reinterpret_cast<uintptr_t> (big.data()) + 31) & ~uintptr_t (31));
    fftBuildBitReverseTable (18, aligned);
    for (int32_t i = 0; i < (1 << 16); ++i)
    {
        // Each bit is placed on its own, independently of how the builder does it. For i = 1 the
        // 16-bit reverse is 32768, and the stored entry is twice that, 65536.
        int32_t r = 0;
        for (int b = 0; b < 16; ++b)
            r |= ((i >> b) & 1) << (15 - b);
        ASSERT_EQ (aligned[i], 2 * r) << i;
    }
    EXPECT_EQ (aligned[1 << 16], 0);
}

// Every stage twiddle against cos and -sin of its angle, in the table's order.
TEST (RfftAVX, StageTwiddlesFollowTheRadixPlan)
{
    struct Plan
    {
        // The complex transform has 2^m points. The first stage is a radix 4 without stored
        // twiddles, so 4 times the product of the radices gives the length: 4 * 4 * 8 = 128 for m
        // = 7.
        int m;
        std::vector<int> radices; // after the first stage
    };
    const Plan plans[] = {
        { 7, { 4, 8 } }, { 8, { 4, 4, 4 } }, { 9, { 4, 8, 4 } }, { 10, { 4, 8, 8 } }, { 11, { 4, 8, 4, 4 } },
        { 12, { 4, 4, 4, 4, 4 } }, { 13, { 4, 8, 4, 4, 4 } }, { 14, { 4, 4, 4, 4, 4, 4 } }, { 18, { 4, 4, 4, 4, 4, 4, 4, 4 } },
    };
    for (const auto& plan : plans)
    {
        // The smallest sine table available is the built-in one of order 10. Larger transforms
        // need one of order m + 1, twice their own length.
        const int m = plan.m, sineOrder = m <= 9 ? 10 : m + 1;
        std::vector<float> sine (size_t ((1 << sineOrder) / 4 + 16));
        const float* table = fftSineTable;
        if (sineOrder > 10)
        {
            fftComputeTwiddles_AVX (sineOrder, sine.data());
            table = sine.data();
        }
        std::vector<float> storage (size_t (2 << m) + 16, 99.0f);
        auto* out = reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (storage.data()) + 31) & ~uintptr_t (31));
        EXPECT_EQ (cfftTwiddles_AVX (m, table, sineOrder, out), out + (2 << m)) << m;

        const float* w = out;
        int64_t length = 4, values = 0;
        for (int r : plan.radices)
        {
            length *= r;
            // The span is the length reached by the stages before. At length 16 it is only 4, too
            // short for a run of 8 values, so that stage stores groups of 4.
            const int64_t span = length / r, group = length == 16 ? 4 : 8;
            // The order is by group of positions, then by power, and within a power the cosines
            // come before the negated sines. That lets one pass over the positions read the table
            // straight through.
            for (int64_t j0 = 0; j0 < span; j0 += group)
                for (int p = 1; p < r; ++p, w += 2 * group, values += group)
                    for (int64_t j = j0; j < j0 + group; ++j)
                    {
                        const Real angle = 6.283185307179586476925286766559L * Real (p * j) / Real (length);
                        ASSERT_NEAR (w[j - j0], double (std::cos (angle)), 6e-8) << "m " << m << " L " << length << " p " << p << " j " << j;
                        ASSERT_NEAR (w[group + j - j0], double (-std::sin (angle)), 6e-8) << "m " << m << " L " << length << " p " << p << " j " << j;
                    }
        }
        EXPECT_EQ (length, int64_t (1) << m);
        // A stage stores (r - 1) * span values, which is its length minus the previous one, so the
        // sum over the stages is N - 4. For m = 7 the stages store 12 and 112 values, 124 in all.
        EXPECT_EQ (values, (int64_t (1) << m) - 4) << m;
    }
}

TEST (RfftAVX, SplitAndMergeTablesArePairExchanged)
{
    for (int order : { 8, 12, 16 })
    {
        // Both tables hold N/4 complex values for k = 1 to N/4. There is no entry for k = 0.
        const int64_t n = int64_t (1) << order, quarter = n / 4;
        const int sineOrder = order <= 10 ? 10 : order;
        std::vector<float> sine (size_t (quarter + 16));
        const float* table = fftSineTable;
        if (order > 10)
        {
            fftComputeTwiddles_AVX (order, sine.data());
            table = sine.data();
        }
        std::vector<float> splitStorage (size_t (2 * quarter + 16)), mergeStorage (size_t (2 * quarter + 16));
        auto* split = reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (splitStorage.data()) + 31) & ~uintptr_t (31));
        auto* merge = reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (mergeStorage.data()) + 31) & ~uintptr_t (31));
        EXPECT_EQ (rfftSplitTwiddles_AVX (order, table, sineOrder, split), split + 2 * quarter) << order;
        EXPECT_EQ (rfftMergeTwiddles_AVX (order, table, sineOrder, merge), merge + 2 * quarter) << order;
        for (int64_t e = 0; e < quarter; ++e)
        {
            // Neighbouring entries are swapped: entries 0, 1, 2, 3 hold k = 2, 1, 4, 3. An odd
            // entry e holds k = e and an even one holds k = e + 2.
            const int64_t k = (e & 1) == 0 ? e + 2 : e; // entries hold k = 2, 1, 4, 3, ...
            const Real angle = 6.283185307179586476925286766559L * Real (k) / Real (n);
            // The split values carry a factor of one half, so their tolerance is half of that for
            // the merge values.
            ASSERT_NEAR (split[size_t (2 * e)], double (0.5L * std::cos (angle)), 3e-8) << order << " k " << k;
            ASSERT_NEAR (split[size_t (2 * e + 1)], double (0.5L - 0.5L * std::sin (angle)), 3e-8) << order << " k " << k;
            ASSERT_NEAR (merge[size_t (2 * e)], double (std::cos (angle)), 6e-8) << order << " k " << k;
            ASSERT_NEAR (merge[size_t (2 * e + 1)], double (-std::sin (angle)), 6e-8) << order << " k " << k;
        }
        // k = N/4 sits in entry N/4 - 2.
        EXPECT_EQ (split[size_t (2 * (quarter - 2))], 0.0f);
        EXPECT_EQ (split[size_t (2 * (quarter - 2) + 1)], 0.0f);
        // At k = N/4 the angle is a quarter turn. Its cosine must be exactly 0 and not the small
        // remainder that a computed cosine would leave, so these entries are compared for
        // equality.
        EXPECT_EQ (merge[size_t (2 * (quarter - 2))], 0.0f);
        EXPECT_EQ (merge[size_t (2 * (quarter - 2) + 1)], -1.0f);
    }
}

// --- transforms ----------------------------------------------------------------------------------

class RfftAVXOrders : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (! avxUsable())
            GTEST_SKIP() << "the processor has no AVX";
    }
};

TEST_P (RfftAVXOrders, ForwardAndInverseMatchTheReference)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    Built built (order);
    ASSERT_EQ (built.result, status::ok);

    const auto x = randomSignal (n, unsigned (order));
    std::vector<float> spectrum (size_t (n), -7.0f);
    // The spectrum made here is used again for the round trip below, so the forward transform has
    // to come before it.
    ASSERT_EQ (rfftForward_AVX (x.data(), spectrum.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (spectrum.data(), referenceForward (x), true), typical (n)) << "forward, N " << n;

    const auto packed = randomSignal (n, 1000u + unsigned (order)); // any real array is a PackedSpectrum
    std::vector<float> samples (size_t (n), -7.0f);
    ASSERT_EQ (rfftInverse_AVX (packed.data(), samples.data(), built.spec, built.work()), status::ok);
    EXPECT_LT (relativeError (samples.data(), referenceInverse (packed), false), typical (n)) << "inverse, N " << n;

    // The round trip gives N x.
    std::vector<float> back (static_cast<size_t> (n));
    ASSERT_EQ (rfftInverse_AVX (spectrum.data(), back.data(), built.spec, built.work()), status::ok);
    // Without a scaling flag neither direction divides, so the expected result is the input times
    // N, formed in the reference's precision.
    std::vector<Real> scaled (static_cast<size_t> (n));
    for (int64_t i = 0; i < n; ++i)
        scaled[size_t (i)] = Real (n) * x[size_t (i)];
    EXPECT_LT (relativeError (back.data(), scaled, false), std::sqrt (2.0) * typical (n)) << "round trip, N " << n;
}

// In place, out of place, misaligned buffers, no work buffer: the same arithmetic, the same bits.
TEST_P (RfftAVXOrders, EveryBufferArrangementGivesTheSameBits)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    Built built (order);
    ASSERT_EQ (built.result, status::ok);
    using Transform = KernelStatus (*) (const float*, float*, const RealFftSpec*, void*);
    for (Transform transform : { Transform (rfftForward_AVX), Transform (rfftInverse_AVX) })
    {
        // One random array serves both directions, since as a packed spectrum it is just as valid
        // as it is as a signal.
        const auto x = randomSignal (n, 7u + unsigned (order));
        std::vector<float> reference (static_cast<size_t> (n));
        ASSERT_EQ (transform (x.data(), reference.data(), built.spec, built.work()), status::ok);

        std::vector<float> storage (size_t (n) + 16), out (size_t (n) + 16);
        // The shifts count floats, so 1 and 3 put the source 4 and 12 bytes off a 32-byte
        // boundary. The 16 spare floats cover the 7 lost to alignment and the largest shift.
        for (int srcShift : { 0, 1, 3 })
            for (int dstShift : { 0, 1, 2 })
                for (bool inPlace : { false, true })
                    for (bool ownWork : { false, true })
                    {
                        float* src = reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (storage.data()) + 31) & ~uintptr_t (31)) + srcShift;
                        float* dst = inPlace ? src : reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (out.data()) + 31) & ~uintptr_t (31)) + dstShift;
                        // The source is written anew each time because an in-place run has
                        // overwritten it with its result.
                        std::copy (x.begin(), x.end(), src);
                        if (! inPlace)
                            std::fill (dst, dst + n, -3.0f);
                        // Starting one byte late forces the kernel to round the work address up.
                        // The null pointer makes it provide the work memory itself.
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

// The caller's control state holds: flush-to-zero and denormals-are-zero change no result for normal
// data, and the register is as the caller left it.
TEST_P (RfftAVXOrders, ResultsDoNotDependOnTheCallersControlState)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    Built built (order);
    ASSERT_EQ (built.result, status::ok);
    const auto x = randomSignal (n, 31u);
    std::vector<float> plain (static_cast<size_t> (n)), flushed (static_cast<size_t> (n)), plainBack (static_cast<size_t> (n)), flushedBack (static_cast<size_t> (n));

    // Holds the SSE control and status register, which is set back further down because it belongs
    // to the whole thread.
    const unsigned saved = _mm_getcsr();
    ASSERT_EQ (rfftForward_AVX (x.data(), plain.data(), built.spec, built.work()), status::ok);
    ASSERT_EQ (rfftInverse_AVX (plain.data(), plainBack.data(), built.spec, built.work()), status::ok);
    EXPECT_EQ (_mm_getcsr(), saved);

    // 0x8000 is flush-to-zero and 0x0040 is denormals-are-zero.
    const unsigned ftzDaz = (saved | 0x8040u);
    _mm_setcsr (ftzDaz);
    // The statuses are only stored here and asserted after the register is restored. An assertion
    // that returned early would leave the changed mode on for the tests that follow.
    const auto forward = rfftForward_AVX (x.data(), flushed.data(), built.spec, built.work());
    const auto inverse = rfftInverse_AVX (flushed.data(), flushedBack.data(), built.spec, built.work());
    const unsigned after = _mm_getcsr();
    _mm_setcsr (saved);
    ASSERT_EQ (forward, status::ok);
    ASSERT_EQ (inverse, status::ok);
    EXPECT_EQ (after & ~0x3Fu, ftzDaz & ~0x3Fu); // the control bits; the sticky flags may gain bits
    EXPECT_EQ (std::memcmp (plain.data(), flushed.data(), size_t (n) * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (plainBack.data(), flushedBack.data(), size_t (n) * sizeof (float)), 0);
}

TEST_P (RfftAVXOrders, ScaledTransformsRoundTripToTheInput)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    const auto x = randomSignal (n, 77u);
    // The unscaled transform serves as the expected value in place of the reference. Its rounding
    // errors are shared by the scaled run and cancel, so the tolerance can cover one
    // multiplication and need not grow with N.
    Built plain (order);
    std::vector<float> expectedSpectrum (static_cast<size_t> (n));
    ASSERT_EQ (rfftForward_AVX (x.data(), expectedSpectrum.data(), plain.spec, plain.work()), status::ok);

    struct Case
    {
        int flag;
        // The factor that the forward direction applies under this flag. DivInverseByN leaves the
        // forward result unscaled, so its factor is 1.
        double forwardFactor;
    };
    for (const Case c : { Case { FftScaling::DivForwardByN, 1.0 / double (n) }, Case { FftScaling::DivInverseByN, 1.0 },
                          Case { FftScaling::DivBySqrtN, 1.0 / std::sqrt (double (n)) } })
    {
        Built built (order, c.flag);
        ASSERT_EQ (built.result, status::ok);
        std::vector<float> spectrum (static_cast<size_t> (n)), back (static_cast<size_t> (n));
        ASSERT_EQ (rfftForward_AVX (x.data(), spectrum.data(), built.spec, built.work()), status::ok);
        std::vector<Real> scaledSpectrum (static_cast<size_t> (n));
        for (int64_t i = 0; i < n; ++i)
            scaledSpectrum[size_t (i)] = Real (c.forwardFactor) * expectedSpectrum[size_t (i)];
        EXPECT_LT (relativeError (spectrum.data(), scaledSpectrum, true), 4 * u) << "flag " << c.flag; // one product more
        ASSERT_EQ (rfftInverse_AVX (spectrum.data(), back.data(), built.spec, built.work()), status::ok);
        const std::vector<Real> input (x.begin(), x.end());
        // The bound allows for the two transforms and, beyond them, for the rounding of the scale
        // factors.
        EXPECT_LT (relativeError (back.data(), input, false), 2 * typical (n) + 8 * u) << "flag " << c.flag;
    }
}

// Physical facts of the packing: a cosine and a sine on bin k, and an impulse.
TEST_P (RfftAVXOrders, TonesLandOnTheirBinsWithTheirSigns)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    Built built (order);
    // A bin away from the special ones: 35 for N = 256, well below N/2.
    const int64_t bin = n / 8 + 3;
    std::vector<float> c (static_cast<size_t> (n)), s (static_cast<size_t> (n)), out (static_cast<size_t> (n));
    for (int64_t t = 0; t < n; ++t)
    {
        // Reducing bin * t modulo N first keeps the angle within one turn, so no accuracy is lost
        // for large t. The product needs 64 bits: at order 19 it reaches about 3.4e10.
        const Real angle = 6.283185307179586476925286766559L * Real ((bin * t) % n) / Real (n);
        c[size_t (t)] = float (std::cos (angle));
        s[size_t (t)] = float (std::sin (angle));
    }
    // Each output sums N products of rounded values: errors near sqrt (N) u N.
    const double tolerance = 4e-6 * double (n);
    ASSERT_EQ (rfftForward_AVX (c.data(), out.data(), built.spec, built.work()), status::ok);
    // A cosine shares its sum N between the bin and its mirror image, which leaves N/2 in the real
    // part. For N = 256 that is 128 at out[70]. The sine gives -N/2 in the imaginary part, at
    // out[71], because the forward transform turns with a negative exponent.
    EXPECT_NEAR (out[size_t (2 * bin)], double (n) / 2, tolerance);
    EXPECT_NEAR (out[size_t (2 * bin + 1)], 0.0, tolerance);
    ASSERT_EQ (rfftForward_AVX (s.data(), out.data(), built.spec, built.work()), status::ok);
    EXPECT_NEAR (out[size_t (2 * bin)], 0.0, tolerance);
    EXPECT_NEAR (out[size_t (2 * bin + 1)], -double (n) / 2, tolerance);

    std::vector<float> impulse (size_t (n), 0.0f);
    impulse[0] = 1.0f;
    ASSERT_EQ (rfftForward_AVX (impulse.data(), out.data(), built.spec, built.work()), status::ok);
    // An impulse at time 0 has the value 1 in each bin. The first two floats are the purely real
    // bins 0 and N/2, so both are 1; after them real and imaginary parts alternate, 1 and 0. The
    // comparison is exact.
    for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ (out[size_t (i)], (i < 2 || (i & 1) == 0) ? 1.0f : 0.0f) << i;
}

// The upper bound is exclusive, so the last order run here is 19.
INSTANTIATE_TEST_SUITE_P (MiddleOrders, RfftAVXOrders, testing::Range (8, 20),
                          [] (const auto& testInfo) { return "order" + std::to_string (testInfo.param); });
} // namespace
