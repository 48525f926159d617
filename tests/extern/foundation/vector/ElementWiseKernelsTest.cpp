/*
 * Runs vector kernels on generated or hand-written arrays and compares what they leave behind with
 * a scalar expectation. A table of operations pairs a kernel call with a formula in double and its
 * input ranges, and one parameterised sweep walks that table for each build, length and offset.
 * Smaller tests take in-place use, argument errors and special bit patterns separately, reaching
 * the kernels through the same per-build tables. The fill routines are called directly and checked
 * byte by byte against a pattern laid around the target. The last test maps more than 2 GiB itself
 * and skips when the memory is not there.
 */
#include "KernelTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <fstream>
#include <random>

#ifdef _WIN32
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <sys/mman.h>
#endif

// Every element-wise kernel of every build against a double-precision reference, over awkward lengths,
// every destination offset within a 32-byte line and an odd byte address, with canaries around every
// array, under the default MXCSR and under flush-to-zero with denormals-are-zero.
namespace
{
using namespace kerneltest;
using tavrin::kernels::VectorKernelTable;

// One row of the sweep. The kernels differ in argument order and in how many arrays they take, so
// run adapts them to one signature: the sweep passes both sources to each row and the lambda drops
// what its kernel does not use.
struct Operation
{
    // Used in failure messages, but also compared with "vecDiv" in the sweep to turn on random
    // signs for the sources, so renaming that row changes its test data.
    const char* name;
    int sources; // source arrays besides srcDst
    std::function<int (const VectorKernelTable&, float* srcDst, const float* a, const float* b, int len)> run;
    // The expected element from the srcDst element x and the source elements a, b, in double.
    std::function<double (double x, double a, double b)> reference;
    float lo, hi;      // srcDst values
    // Division starts at 0.25 to keep the divisor away from zero. Rows without sources give 0, 0,
    // which still produces source arrays, filled with zeros.
    float srcLo, srcHi; // source values (magnitudes for division, which takes random signs)
    // Tolerance in units in the last place: 0 for one correctly rounded operation; division two
    // correction steps from a 12-bit reciprocal estimate (at most 2), square root one Newton step
    // from a 12-bit estimate (at most 4).
    int ulps;
    bool quantised = false; // values on a grid of 1/4, so that some equal the threshold level
};

// Constants in the formulas are written as double (0.3f), not 0.3, because the kernel receives the
// float and the two values differ. The replace formulas also fix the boundary case: an element
// equal to 0.5 stays in both, since "below" keeps x when 0.5 <= x and "above" replaces only when
// 0.5 < x.
const Operation operations[] = {
    { "vecZero", 0, [] (auto& k, float* d, auto*, auto*, int n) { return k.vecZero (d, n); },
      [] (double, double, double) { return 0.0; }, -2, 2, 0, 0, 0 },
    { "vecReplaceBelow", 0, [] (auto& k, float* d, auto*, auto*, int n) { return k.vecReplaceBelow (d, n, 0.5f, -9.0f); },
      [] (double x, double, double) { return 0.5 <= x ? x : -9.0; }, -2, 2, 0, 0, 0, true },
    { "vecReplaceAbove", 0, [] (auto& k, float* d, auto*, auto*, int n) { return k.vecReplaceAbove (d, n, 0.5f, 9.0f); },
      [] (double x, double, double) { return 0.5 < x ? 9.0 : x; }, -2, 2, 0, 0, 0, true },
    { "vecAddConst", 0, [] (auto& k, float* d, auto*, auto*, int n) { return k.vecAddConst (0.3f, d, n); },
      [] (double x, double, double) { return x + double (0.3f); }, -2, 2, 0, 0, 0 },
    { "vecMulConst", 0, [] (auto& k, float* d, auto*, auto*, int n) { return k.vecMulConst (-1.7f, d, n); },
      [] (double x, double, double) { return x * double (-1.7f); }, -2, 2, 0, 0, 0 },
    { "vecAdd", 1, [] (auto& k, float* d, const float* a, auto*, int n) { return k.vecAdd (a, d, n); },
      [] (double x, double a, double) { return x + a; }, -2, 2, -2, 2, 0 },
    { "vecSub", 1, [] (auto& k, float* d, const float* a, auto*, int n) { return k.vecSub (a, d, n); },
      [] (double x, double a, double) { return x - a; }, -2, 2, -2, 2, 0 },
    { "vecMul", 1, [] (auto& k, float* d, const float* a, auto*, int n) { return k.vecMul (a, d, n); },
      [] (double x, double a, double) { return x * a; }, -2, 2, -2, 2, 0 },
    // Product rounded to float, then the sum: two roundings, never a fused operation.
    { "vecAddProduct", 2, [] (auto& k, float* d, const float* a, const float* b, int n) { return k.vecAddProduct (a, b, d, n); },
      [] (double x, double a, double b) { return double (float (a * b)) + x; }, -2, 2, -2, 2, 0 },
    { "vecDiv", 1, [] (auto& k, float* d, const float* a, auto*, int n) { return k.vecDiv (a, d, n); },
      [] (double x, double a, double) { return x / a; }, -4, 4, 0.25f, 4, 2 },
    { "vecSqrt", 0, [] (auto& k, float* d, auto*, auto*, int n) { return k.vecSqrt (d, n); },
      [] (double x, double, double) { return std::sqrt (x); }, 0, 100, 0, 0, 4 },
    { "vecAbs", 0, [] (auto& k, float* d, auto*, auto*, int n) { return k.vecAbs (d, n); },
      [] (double x, double, double) { return std::fabs (x); }, -2, 2, 0, 0, 0 },
};

// Length 0 exercises the error return. The others lie on and beside multiples of 8, 16 and 32, so
// that leftovers of different sizes follow the full groups: 1027 is 32 * 32 + 3.
const int lengths[] = { 0, 1, 2, 3, 7, 8, 15, 16, 17, 31, 33, 1000, 1027 };
// Destination offsets in bytes from a 64-byte boundary: 0 to 7 floats, and an odd address.
const size_t destinationOffsets[] = { 0, 4, 8, 12, 16, 20, 24, 28, 1 };

// The same arguments give the same values, so a failing combination can be repeated from its n and
// offset alone.
std::vector<float> randomValues (int n, unsigned seed, float lo, float hi, bool quantised, bool randomSign)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (lo, hi);
    // A negative n would become a huge size_t, so it is clamped to an empty vector.
    std::vector<float> v (size_t (n > 0 ? n : 0));
    for (auto& x : v)
    {
        x = d (rng);
        // For example 0.4 becomes 1.6, rounds to 2 and ends as 0.5, exactly the level the replace
        // rows use. Unrounded samples would hardly ever hit it.
        if (quantised)
            x = std::round (x * 4) / 4;
        // Flipping the sign after drawing keeps the magnitude within [lo, hi], so a divisor cannot
        // land between -0.25 and 0.25. The extra draw happens only when randomSign is set, so the
        // flag also changes the values that follow from the same seed.
        if (randomSign && (rng() & 1))
            x = -x;
    }
    return v;
}

struct Sweep
{
    const char* name;
    unsigned int mxcsr;
};

// Empty on purpose: it only gives TEST_P its parameter type.
class ElementWiseSweep : public testing::TestWithParam<Sweep>
{
};

TEST_P (ElementWiseSweep, EveryBuildMatchesTheDoubleReference)
{
    // Stays in scope for the whole test, so the reference arithmetic and its rounding to float run
    // under the same control bits as the kernels.
    const ScopedMxcsr environment (GetParam().mxcsr);
    for (const auto& build : builds)
        for (const auto& op : operations)
            for (int n : lengths)
                for (size_t dstOffset : destinationOffsets)
                    // Sources at the destination's alignment and at another one.
                    for (size_t srcShift : { size_t (0), size_t (12) })
                    {
                        // Wraps within 32 bytes: destination offset 28 with shift 12 gives 8. The
                        // odd destination offset 1 gives sources at 1 and 13, so they stay odd
                        // too.
                        const auto srcOffset = (dstOffset + srcShift) % 32;
                        // Depends on the length and destination offset only, so all builds and
                        // both source shifts see the same random draws. Length 7 at offset 4 gives
                        // 921.
                        const auto seed = unsigned (n * 131 + int (dstOffset));
                        const auto x = randomValues (n, seed, op.lo, op.hi, op.quantised, false);
                        const auto a = randomValues (n, seed + 1, op.srcLo, op.srcHi, false, op.name == std::string ("vecDiv"));
                        const auto b = randomValues (n, seed + 2, op.srcLo, op.srcHi, false, false);
                        // The second source sits 20 bytes further round the line, so it never
                        // shares the first one's offset: 0 leads to 20, and 28 to 16. For the odd
                        // destination one more byte is added, which puts it at 22 or 2, still not
                        // a multiple of 4.
                        GuardedArray dst (n, dstOffset), srcA (n, srcOffset), srcB (n, (srcOffset + 20) % 32 + (dstOffset & 1));
                        dst.fill (x);
                        srcA.fill (a);
                        srcB.fill (b);

                        const auto before = _mm_getcsr();
                        const auto result = op.run (*build.kernels, dst.data(), srcA.data(), srcB.data(), n);
                        const auto where = std::string (build.name) + " " + op.name + " n=" + std::to_string (n)
                                           + " dst+" + std::to_string (dstOffset) + " src+" + std::to_string (srcOffset);

                        // Only the control bits are compared. Arithmetic may legitimately raise
                        // exception flags, but a kernel that changes rounding or denormal handling
                        // must put it back.
                        ASSERT_EQ (_mm_getcsr() & mxcsrControls, before & mxcsrControls) << where;
                        // Checked before the branch for length 0, so a kernel that returns an
                        // error is also held to leaving the surroundings alone.
                        ASSERT_TRUE (dst.canariesIntact() && srcA.canariesIntact() && srcB.canariesIntact()) << where;
                        ASSERT_EQ (srcA.values(), a) << where << ": a source changed";
                        if (n == 0)
                        {
                            ASSERT_EQ (result, -6) << where;
                            continue;
                        }
                        ASSERT_EQ (result, 0) << where;
                        for (size_t i = 0; i < size_t (n); ++i)
                        {
                            // The inputs come from x, since dst has been overwritten by now.
                            // Rounding the double result to float equals one correctly rounded
                            // float operation here: a product of two 24-bit significands needs at
                            // most 48 bits and is exact in double, and for sums, 53 bits are
                            // enough for the second rounding to do no harm. That is why a
                            // tolerance of 0 is possible.
                            const auto expected = float (op.reference (x[i], a[i], b[i]));
                            // The assertion leaves the test function, so the first mismatch ends
                            // the sweep instead of reporting thousands of elements.
                            ASSERT_LE (ulpDistance (dst.get (i), expected), op.ulps)
                                << where << " i=" << i << ": " << dst.get (i) << " vs " << expected;
                        }
                    }
}

// The name becomes part of the test's name, for which GoogleTest accepts only letters, digits and
// underscores, and it must be unique.
INSTANTIATE_TEST_SUITE_P (Mxcsr, ElementWiseSweep,
                          testing::Values (Sweep { "Default", defaultMxcsr },
                                           Sweep { "FlushToZeroAndDenormalsAreZero", defaultMxcsr | flushToZero | denormalsAreZero }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// src and srcDst may be one array: the multiply squares, the add doubles.
TEST (ElementWiseKernels, SourceMayBeTheDestination)
{
    for (const auto& build : builds)
        for (int n : { 5, 40, 1027 })
        {
            auto x = randomValues (n, unsigned (n), -2, 2, false, false);
            // The kernels overwrite these copies, and x keeps the inputs for the expectation. An
            // in-place call works only if an element is read as source before its slot is written.
            auto squared = x, doubled = x;
            build.kernels->vecMul (squared.data(), squared.data(), n);
            build.kernels->vecAdd (doubled.data(), doubled.data(), n);
            for (size_t i = 0; i < size_t (n); ++i)
            {
                ASSERT_EQ (squared[i], x[i] * x[i]) << build.name;
                ASSERT_EQ (doubled[i], x[i] + x[i]) << build.name;
            }
        }
}

// Pointers are checked before the length, and an error writes nothing.
TEST (ElementWiseKernels, NullPointerComesBeforeTheLengthAndWritesNothing)
{
    for (const auto& build : builds)
    {
        const auto& k = *build.kernels;
        // Shared by all cases of a build and never refilled: each call below must fail without
        // writing, so the values have to survive from one case to the next.
        float x[4] = { 1, 2, 3, 4 };
        const float y[4] = { 5, 6, 7, 8 };
        struct Case
        {
            const char* name;
            std::function<int (float*, const float*, const float*, int)> run;
        };
        const Case cases[] = {
            { "vecZero", [&] (float* d, auto*, auto*, int n) { return k.vecZero (d, n); } },
            { "vecReplaceBelow", [&] (float* d, auto*, auto*, int n) { return k.vecReplaceBelow (d, n, 0, 0); } },
            { "vecReplaceAbove", [&] (float* d, auto*, auto*, int n) { return k.vecReplaceAbove (d, n, 0, 0); } },
            { "vecAddConst", [&] (float* d, auto*, auto*, int n) { return k.vecAddConst (1, d, n); } },
            { "vecMulConst", [&] (float* d, auto*, auto*, int n) { return k.vecMulConst (2, d, n); } },
            { "vecAdd", [&] (float* d, const float* a, auto*, int n) { return k.vecAdd (a, d, n); } },
            { "vecSub", [&] (float* d, const float* a, auto*, int n) { return k.vecSub (a, d, n); } },
            { "vecMul", [&] (float* d, const float* a, auto*, int n) { return k.vecMul (a, d, n); } },
            { "vecAddProduct", [&] (float* d, const float* a, const float* b, int n) { return k.vecAddProduct (a, b, d, n); } },
            { "vecDiv", [&] (float* d, const float* a, auto*, int n) { return k.vecDiv (a, d, n); } },
            { "vecSqrt", [&] (float* d, auto*, auto*, int n) { return k.vecSqrt (d, n); } },
            { "vecAbs", [&] (float* d, auto*, auto*, int n) { return k.vecAbs (d, n); } },
        };
        for (const auto& c : cases)
        {
            const auto where = std::string (build.name) + " " + c.name;
            // Both arguments are wrong here. A kernel that tested the length first would return
            // -6, so -8 proves the order.
            EXPECT_EQ (c.run (nullptr, y, y, 0), -8) << where;
            EXPECT_EQ (c.run (nullptr, y, y, 4), -8) << where;
            // A length of zero is an error like a negative one, not a successful call that does
            // nothing.
            EXPECT_EQ (c.run (x, y, y, 0), -6) << where;
            EXPECT_EQ (c.run (x, y, y, -3), -6) << where;
            // Selects the kernels that read a source array. For the rest the lambda discards a, so
            // a null there would never reach the kernel.
            const auto binary = std::string (c.name) == "vecAdd" || std::string (c.name) == "vecSub"
                                || std::string (c.name) == "vecMul" || std::string (c.name) == "vecDiv"
                                || std::string (c.name) == "vecAddProduct";
            if (binary)
            {
                EXPECT_EQ (c.run (x, nullptr, y, 0), -8) << where;
                // Only vecAddProduct takes the second source. For the others the null is dropped
                // by the lambda, and the zero length is what gets reported.
                EXPECT_EQ (c.run (x, y, nullptr, 0), std::string (c.name) == "vecAddProduct" ? -8 : -6) << where;
            }
            EXPECT_EQ (x[0], 1.0f) << where;
            EXPECT_EQ (x[3], 4.0f) << where;
        }
    }
}

// What special inputs become, bit for bit, in every build.
TEST (ElementWiseKernels, SpecialValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The sign bit and the lowest payload bit are both set, so a kernel that replaces this NaN
    // with a default one, or alters its sign, is noticed.
    const float negativeNaN = fromBits (0xffc00001u), subnormal = fromBits (0x00000003u);
    struct Case
    {
        const char* name;
        std::function<int (const VectorKernelTable&, float*, int)> run;
        std::vector<float> in, out;
    };
    // The expectations follow from the comparisons and from IEEE signed zeros. NaN fails "0 <= x"
    // and is replaced below, but also fails "1 < x" and is kept above; -0 equals 0 and stays.
    // Adding -0 is a true identity, whereas adding +0 would turn -0 into +0. A factor of zero has
    // to clear the array rather than multiply, since NaN and -inf times zero would give NaN.
    const Case cases[] = {
        { "replaceBelow level 0 value 0", [] (auto& k, float* d, int n) { return k.vecReplaceBelow (d, n, 0.0f, 0.0f); },
          { nan, -0.0f, 0.0f, -1.0f, 2.0f, -inf }, { 0.0f, -0.0f, 0.0f, 0.0f, 2.0f, 0.0f } },
        { "replaceAbove level 1", [] (auto& k, float* d, int n) { return k.vecReplaceAbove (d, n, 1.0f, 7.0f); },
          { 1.0f, nan, inf, 1.5f, -inf }, { 1.0f, nan, 7.0f, 7.0f, -inf } },
        { "mulConst 1 keeps NaN and -0", [] (auto& k, float* d, int n) { return k.vecMulConst (1.0f, d, n); },
          { negativeNaN, -0.0f, 3.0f }, { negativeNaN, -0.0f, 3.0f } },
        { "mulConst -0 writes +0", [] (auto& k, float* d, int n) { return k.vecMulConst (-0.0f, d, n); },
          { nan, -inf, -3.0f, -0.0f }, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "mulConst NaN writes NaN", [] (auto& k, float* d, int n) { return k.vecMulConst (std::numeric_limits<float>::quiet_NaN(), d, n); },
          { 1.0f, 0.0f, -2.0f }, { nan, nan, nan } },
        { "addConst -0 leaves everything", [] (auto& k, float* d, int n) { return k.vecAddConst (-0.0f, d, n); },
          { -0.0f, negativeNaN, 1.0f }, { -0.0f, negativeNaN, 1.0f } },
        { "abs clears the sign bit", [] (auto& k, float* d, int n) { return k.vecAbs (d, n); },
          { -0.0f, negativeNaN, -inf, -subnormal }, { 0.0f, fromBits (0x7fc00001u), inf, subnormal } },
    };
    for (const auto& build : builds)
        for (const auto& c : cases)
            // Alone, and embedded at the start of a long array so that the vector paths see it too.
            for (int repeat : { 1, 9 })
            {
                // With 9 repeats the cases grow from 3 to 6 elements up to 27 to 54, which also
                // moves each special value to different positions within a group.
                std::vector<float> data;
                for (int r = 0; r < repeat; ++r)
                    data.insert (data.end(), c.in.begin(), c.in.end());
                const auto n = int (data.size());
                EXPECT_EQ (c.run (*build.kernels, data.data(), n), 0) << build.name << " " << c.name;
                for (size_t i = 0; i < data.size(); ++i)
                {
                    const auto expected = c.out[i % c.out.size()];
                    // An expected value with exactly the bits of nan means "some NaN", as its
                    // payload is not fixed. Others, including negativeNaN, are compared by bits,
                    // which also separates -0 from +0 where == would not.
                    if (std::isnan (expected) && bitsOf (expected) == bitsOf (nan))
                        EXPECT_TRUE (std::isnan (data[i])) << build.name << " " << c.name << " i=" << i;
                    else
                        EXPECT_EQ (bitsOf (data[i]), bitsOf (expected)) << build.name << " " << c.name << " i=" << i;
                }
            }
}

// A zero-fill of n bytes writes exactly those bytes, at every alignment and across the size classes of
// the fill bodies (below 16, 64 and 256 bytes, the 32 KiB backward fill, the 512 KiB and 2 MiB limits).
TEST (ZeroFill, WritesExactlyTheBytesAsked)
{
    using Fill = void* (*) (void*, int64_t);
    const struct
    {
        const char* name;
        Fill fill;
    } bodies[] = { { "AVX", tavrin::kernels::zeroBytes_AVX },
                   { "AVX streaming", tavrin::kernels::zeroBytesStreaming_AVX },
                   { "SSE4", tavrin::kernels::zeroBytes_SSE4 },
                   { "SSE3", tavrin::kernels::zeroBytes_SSE3 } };
    // Most sizes come in groups around a limit, such as 255, 256, 257, because an off-by-one in
    // choosing the body shows up only there.
    const int64_t sizes[] = { 1, 2, 3, 4, 7, 8, 12, 15, 16, 17, 63, 64, 65, 255, 256, 257, 1000, 32767, 32768, 32769,
                              32831, 100003, 524288, 524289, 2097152, 2097153, 5000001 };
    for (const auto& body : bodies)
        for (auto bytes : sizes)
            for (size_t offset : { size_t (0), size_t (1), size_t (13), size_t (32), size_t (60) })
            {
                // The extra 256 bytes leave 64 plus the offset in front and, at the largest offset
                // of 60, still 132 behind. The pattern is non-zero, so a stray zero is visible.
                std::vector<unsigned char> buffer (size_t (bytes) + 256, 0xEE);
                auto* start = buffer.data() + 64 + offset;
                const auto* result = body.fill (start, bytes);
                // Like memset, the fill returns its destination.
                ASSERT_EQ (result, start);
                const auto where = std::string (body.name) + " bytes=" + std::to_string (bytes) + " +" + std::to_string (offset);
                for (auto* p = buffer.data(); p < start; ++p)
                    ASSERT_EQ (*p, 0xEE) << where << " before";
                for (int64_t i = 0; i < bytes; ++i)
                    ASSERT_EQ (start[i], 0) << where << " at " << i;
                for (auto* p = start + bytes; p < buffer.data() + buffer.size(); ++p)
                    ASSERT_EQ (*p, 0xEE) << where << " after";
            }
}

// The AVX value fills write count copies of their value and nothing else, aligned or not.
TEST (ZeroFill, ValueFillsOfTheAvxBuild)
{
    // These count elements, not bytes: 70001 elements of 4 bytes are 280004 bytes.
    const int64_t counts[] = { 1, 3, 16, 63, 64, 100, 257, 8191, 9000, 70001 };
    for (size_t elementSize : { size_t (1), size_t (2), size_t (4) })
        for (auto count : counts)
            for (size_t offset : { size_t (0), size_t (1), size_t (2), size_t (4), size_t (12), size_t (36) })
            {
                const auto bytes = size_t (count) * elementSize;
                std::vector<unsigned char> buffer (bytes + 256, 0xEE);
                auto* start = buffer.data() + 64 + offset;
                // The four bytes all differ, so a value written shifted or in the wrong byte order
                // is caught. The narrower fills take its low part: 0xf00d and 0x0d.
                const uint32_t value = 0x8badf00du;
                if (elementSize == 4)
                    tavrin::kernels::fill32_AVX (value, start, count);
                else if (elementSize == 2)
                    tavrin::kernels::fill16_AVX (uint16_t (value), start, count);
                else
                    tavrin::kernels::fill8_AVX (uint8_t (value), start, count);
                // Mismatches are counted so that a bad fill gives one message per combination
                // rather than one per byte.
                size_t wrong = 0;
                for (size_t i = 0; i < buffer.size(); ++i)
                {
                    const auto at = buffer.data() + i;
                    const bool inside = at >= start && at < start + bytes;
                    // The expected byte follows little-endian order within an element: for 4-byte
                    // values the bytes are 0x0d, 0xf0, 0xad, 0x8b and then repeat. Bytes outside
                    // the range must still hold the pattern.
                    const auto expected = inside ? uint8_t (value >> (8 * (size_t (at - start) % elementSize))) : 0xEE;
                    wrong += buffer[i] != expected;
                }
                EXPECT_EQ (wrong, 0u) << elementSize << "-byte value, count " << count << " +" << offset;
            }
}

// What the system could give without swapping (free memory and reclaimable caches); 0 when it
// cannot be read.
int64_t availableMemoryBytes()
{
#ifdef _WIN32
    MEMORYSTATUSEX status {};
    // The call fails unless the structure's size is filled in first.
    status.dwLength = sizeof (status);
    return GlobalMemoryStatusEx (&status) ? int64_t (status.ullAvailPhys) : 0;
#else
    std::ifstream meminfo ("/proc/meminfo");
    std::string key;
    int64_t kilobytes = 0;
    // Reads a name and a number from each line. If the file cannot be opened, the first read fails
    // and the function returns 0.
    while (meminfo >> key >> kilobytes)
    {
        // Extraction stops at white space, so the colon is still part of the key.
        if (key == "MemAvailable:")
            return kilobytes * 1024;
        // Drops the unit and the line end; without it the next key read would be "kB" and the
        // number after it would fail to parse, ending the loop early.
        meminfo.ignore (256, '\n');
    }
    return 0;
#endif
}

// Zero-filled memory straight from the system, so that only the touched pages cost anything
// (asked for in huge pages where the system allows); null when refused.
std::unique_ptr<void, std::function<void (void*)>> mapMemory (size_t bytes)
{
#ifdef _WIN32
    void* memory = VirtualAlloc (nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    return { memory, [] (void* p) { if (p != nullptr) VirtualFree (p, 0, MEM_RELEASE); } };
#else
    void* memory = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, not null, so it is translated here and callers need
    // only one test.
    if (memory == MAP_FAILED)
        return { nullptr, [] (void*) {} };
    // Only advice: the result is ignored because a refusal leaves the mapping usable, just with
    // more page faults.
    madvise (memory, bytes, MADV_HUGEPAGE);
    // munmap needs the length, so the deleter carries it.
    return { memory, [bytes] (void* p) { if (p != nullptr) munmap (p, bytes); } };
#endif
}

// The byte count of vecZero is formed in 64 bits: 2^29 floats and more are one fill, never an
// overflowed count (which would clear nothing or too little).
TEST (ZeroFill, LengthsOfTwoToTheTwentyNineFloatsAndMore)
{
    // The element count fits an int, but its 2147483668 bytes exceed the largest int, 2147483647.
    const int n = (1 << 29) + 5; // 2 GiB and 20 bytes
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "every store of the 2 GiB fill goes through ThreadSanitizer: longer than the test's time-out";
#endif
    // Asks for about twice what is touched, as a margin. An unreadable amount is reported as 0 and
    // therefore skips as well.
    if (availableMemoryBytes() < (int64_t (4) << 30))
        GTEST_SKIP() << "less than 4 GiB of memory available";
    // Touching 2 GiB of huge pages costs a thousand page faults rather than half a million; only the
    // probed elements are set.
    const size_t bytes = (size_t (n) + 16) * sizeof (float);
    const auto memory = mapMemory (bytes);
    if (memory == nullptr)
        GTEST_SKIP() << "no 2 GiB mapping";
    auto* data = static_cast<float*> (memory.get());
    for (const auto& build : builds)
    {
        // Set again for each build, because the previous one left zeros that would hide a fill
        // doing nothing. Elements 2^29 - 1 and 2^29 lie on either side of the 2 GiB byte offset,
        // and element n must not be cleared.
        for (size_t i : { size_t (0), size_t (4), size_t (1) << 28, (size_t (1) << 29) - 1, size_t (1) << 29, size_t (n) - 1, size_t (n) })
            data[i] = 1.0f;
        ASSERT_EQ (build.kernels->vecZero (data, n), 0) << build.name;
        for (size_t i : { size_t (0), size_t (4), size_t (1) << 28, (size_t (1) << 29) - 1, size_t (1) << 29, size_t (n) - 1 })
            EXPECT_EQ (data[i], 0.0f) << build.name << " at " << i;
        EXPECT_EQ (data[size_t (n)], 1.0f) << build.name << ": wrote past the end";
    }
}
} // namespace
