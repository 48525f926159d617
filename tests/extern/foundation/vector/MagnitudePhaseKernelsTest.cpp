/*
 * Runs magnitude, phase and the packed product through the AVX, SSE4 and SSE3 kernel tables and
 * compares them with references computed in the test. Ordinary values are allowed an error of
 * about 1e-6, while special values, the packed product and in-place results must match in every
 * bit. Guarded arrays supply the odd alignments and show writes outside the data. Other tests
 * check the exception flags the phase leaves behind and the codes for bad arguments, -8 for a null
 * pointer and -6 for a length below 1. The last test changes the process-wide dispatch index,
 * which it expects to find at 0 and sets back to 0 after each run.
 */
#include "KernelTestSupport.h"

#include "foundation/vector/ComplexKernels.h"
#include "foundation/vector/SpectrumKernelsMid.h"

#include <cmath>
#include <limits>
#include <random>

// Magnitude, phase and the packed-spectrum product of every build against double-precision
// references, over short and tail-leaving lengths and every offset within a 32-byte line, with canaries.
namespace
{
using namespace kerneltest;

const int lengths[] = { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 257, 1025 };
// Offset 1 is no multiple of a float's size, so stepping over whole elements can never bring such
// a pointer to an aligned address.
const size_t offsets[] = { 0, 4, 8, 12, 16, 20, 24, 28, 1 };

const float inf = std::numeric_limits<float>::infinity();
// Given as bit patterns so that the expected phases are fixed to the last bit and do not depend on
// how a decimal constant is rounded.
const float pi = fromBits (0x40490FDB), halfPi = fromBits (0x3FC90FDB), quarterPi = fromBits (0x3F490FDB),
            threeQuarterPi = fromBits (0x4016CBE4);

TEST (ComplexKernels, MagnitudeAndPhaseAgainstDoubleOverLengthsAndOffsets)
{
    for (const auto& build : builds)
        for (const int len : lengths)
            for (const size_t dstOffset : offsets)
                for (const size_t srcOffset : { size_t (0), size_t (4), size_t (1) })
                {
                    SCOPED_TRACE (std::string (build.name) + " len " + std::to_string (len) + " dst+" + std::to_string (dstOffset)
                                  + " src+" + std::to_string (srcOffset));
                    GuardedArray src (2 * len, srcOffset), mag (len, dstOffset), phase (len, dstOffset);
                    // The seed leaves out the build and the source offset, so for one length and
                    // destination offset the three builds are tested on identical data.
                    auto values = randomValues (2 * size_t (len), unsigned (len * 31 + dstOffset), -3, 3);
                    if (len > 5)
                        values[10] = values[11] = 0; // a zero element: its group takes the exact root
                    src.fill (values);
                    ASSERT_EQ (build.kernels->cplxMagnitude (src.data(), mag.data(), len), 0);
                    ASSERT_EQ (build.kernels->cplxPhase (src.data(), phase.data(), len), 0);
                    for (int i = 0; i < len; ++i)
                    {
                        const double re = values[2 * size_t (i)], im = values[2 * size_t (i) + 1];
                        const double m = std::sqrt (re * re + im * im);
                        // The tolerance is relative and shrinks to zero for a zero element, so
                        // there the magnitude must be exactly 0. The bit check below also excludes
                        // -0.0.
                        EXPECT_NEAR (mag.get (i), m, 1e-6 * m) << i;
                        if (m == 0)
                        {
                            EXPECT_EQ (bitsOf (mag.get (i)), 0u) << i;
                        }
                        else
                        {
                            // An absolute tolerance in radians. The phase of a zero element is
                            // skipped here and is pinned down in the special-value test instead.
                            EXPECT_NEAR (phase.get (i), std::atan2 (im, re), 1e-6) << i;
                        }
                    }
                    EXPECT_TRUE (src.canariesIntact());
                    EXPECT_TRUE (mag.canariesIntact());
                    EXPECT_TRUE (phase.canariesIntact());
                }
}

// Element i is read from floats 2i and 2i + 1 and written to float i, so writing in ascending
// order never gets ahead of the input still to be read. The results fill the first half of the
// buffer.
TEST (ComplexKernels, InPlaceGivesTheSameResults)
{
    for (const auto& build : builds)
        for (const int len : { 1, 3, 8, 13, 1025 })
        {
            const auto values = randomValues (2 * size_t (len), 7, -5, 5);
            std::vector<float> out (len), inPlace = values;
            build.kernels->cplxMagnitude (values.data(), out.data(), len);
            build.kernels->cplxMagnitude (inPlace.data(), inPlace.data(), len);
            for (int i = 0; i < len; ++i)
                EXPECT_EQ (bitsOf (inPlace[i]), bitsOf (out[i])) << build.name << " magnitude " << i;
            // The magnitudes have overwritten the first half of the input, so it is restored
            // before the phase runs.
            inPlace = values;
            build.kernels->cplxPhase (values.data(), out.data(), len);
            build.kernels->cplxPhase (inPlace.data(), inPlace.data(), len);
            for (int i = 0; i < len; ++i)
                EXPECT_EQ (bitsOf (inPlace[i]), bitsOf (out[i])) << build.name << " phase " << i;
        }
}

TEST (ComplexKernels, PhaseSpecialValuesAtEveryPositionOfAGroup)
{
    // The expected result for each NaN case is 0x7FC12345: the payload survives and the sign bit
    // is cleared.
    const float nan = fromBits (0xFFC12345); // a negative NaN with a payload
    struct Case
    {
        float re, im;
        uint32_t expected;
    };
    // The results are written out because they are not those of std::atan2 throughout. For (-0,
    // -0) the kernels give 0 where atan2 gives -pi, and for (inf, -1) they give +0 where atan2
    // gives -0. The sign of a zero imaginary part does count beside a nonzero finite real part:
    // (1, -0) gives -0 and (-1, -0) gives -pi.
    const Case cases[] = {
        { 1, 0, 0 }, { 1, -0.0f, 0x80000000 }, { -1, 0, 0x40490FDB }, { -1, -0.0f, 0xC0490FDB },
        { 0, 1, bitsOf (halfPi) }, { 0, -1, bitsOf (-halfPi) }, { 0, 0, 0 }, { -0.0f, -0.0f, 0 },
        { 0, nan, 0x7FC12345 }, { -0.0f, inf, bitsOf (halfPi) }, { 0, -inf, bitsOf (-halfPi) },
        { nan, 1, 0x7FC12345 }, { nan, 0, 0x7FC12345 },
        { -inf, inf, bitsOf (threeQuarterPi) }, { -inf, -inf, bitsOf (-threeQuarterPi) }, { -inf, nan, 0x7FC12345 },
        { -inf, 2, bitsOf (pi) }, { -inf, -2, bitsOf (-pi) },
        { inf, inf, bitsOf (quarterPi) }, { inf, -inf, bitsOf (-quarterPi) }, { inf, nan, 0x7FC12345 },
        { inf, -1, 0 }, { inf, 1, 0 },
        { 3, inf, bitsOf (halfPi) }, { -3, -inf, bitsOf (-halfPi) }, { 3, nan, 0x7FC12345 },
    };
    for (const auto& build : builds)
        for (const auto& c : cases)
            for (const int len : { 1, 4, 7, 9 })
                for (int at = 0; at < len; ++at)
                {
                    // The other elements are the ordinary points (2 + i, 1). They are checked as
                    // well, because a special value must not disturb the results of the elements
                    // processed along with it.
                    std::vector<float> src (2 * size_t (len));
                    for (int i = 0; i < len; ++i)
                    {
                        src[2 * size_t (i)] = 2.0f + i;
                        src[2 * size_t (i) + 1] = 1.0f;
                    }
                    src[2 * size_t (at)] = c.re;
                    src[2 * size_t (at) + 1] = c.im;
                    std::vector<float> dst (len);
                    ASSERT_EQ (build.kernels->cplxPhase (src.data(), dst.data(), len), 0);
                    EXPECT_EQ (bitsOf (dst[at]), c.expected) << build.name << " (" << c.re << ", " << c.im << ") len " << len << " at " << at;
                    for (int i = 0; i < len; ++i)
                        if (i != at)
                        {
                            EXPECT_NEAR (dst[i], std::atan2 (1.0, 2.0 + i), 1e-6) << build.name << " neighbour " << i;
                        }
                }
}

TEST (ComplexKernels, PhaseOfOrdinaryAnglesAndAMixedGroup)
{
    for (const auto& build : builds)
    {
        // One group of four that mixes an infinity with ordinary points. The last one, (-1e30, 1),
        // has an angle that differs from pi by only 1e-30, far less than the tolerance.
        const float src[8] = { 0, 1, inf, 1, 1, 1, -1e30f, 1 };
        float dst[4];
        build.kernels->cplxPhase (src, dst, 4);
        EXPECT_EQ (bitsOf (dst[0]), bitsOf (halfPi)) << build.name;
        EXPECT_EQ (bitsOf (dst[1]), 0u) << build.name;
        EXPECT_NEAR (dst[2], M_PI / 4, 1e-6) << build.name;
        EXPECT_NEAR (dst[3], M_PI, 1e-6) << build.name;
    }
}

TEST (ComplexKernels, MagnitudeEdgeValues)
{
    for (const auto& build : builds)
    {
        // For 1e-30 the squares are about 1e-60, below the smallest float denormal, so the sum
        // rounds to 0 and so does the expected root. For 1e19 the squares add up to 2e38, which is
        // still below the float maximum of about 3.4e38, so the result must be finite.
        const float src[] = { 3, 4, 0, 0, -0.0f, 0, 1e-30f, 1e-30f, 1e19f, 1e19f, 2, 0, 0, -5 };
        float dst[7];
        build.kernels->cplxMagnitude (src, dst, 7);
        EXPECT_NEAR (dst[0], 5, 5e-6) << build.name;
        EXPECT_EQ (bitsOf (dst[1]), 0u) << build.name;
        EXPECT_EQ (bitsOf (dst[2]), 0u) << build.name;
        // Below the smallest normal float: the exact root of the (rounded) sum of squares.
        EXPECT_EQ (dst[3], std::sqrt (1e-30f * 1e-30f + 1e-30f * 1e-30f)) << build.name;
        EXPECT_NEAR (dst[4], 1.41421356e19, 1e13) << build.name;
        EXPECT_NEAR (dst[5], 2, 2e-6) << build.name;
        EXPECT_NEAR (dst[6], 5, 5e-6) << build.name;
    }
}

// The phase's estimates raise invalid and underflow; the call clears those it raised and keeps what
// the caller had set, and touches no control bit.
TEST (ComplexKernels, PhaseKeepsTheCallersExceptionFlags)
{
    const float tiny = 1e-40f; // its reciprocal estimate overflows: invalid in an estimate group
    const float src[8] = { tiny, 1, 1, 1, 2, 3, 4, 5 };
    float dst[4];
    for (const auto& build : builds)
        for (const unsigned int flagsBefore : { 0u, 0x01u, 0x10u, 0x11u, 0x3Fu })
            for (const unsigned int controls : { defaultMxcsr, defaultMxcsr | flushToZero | denormalsAreZero, 0x1F80u | 0x6000u })
            {
                ScopedMxcsr scoped (controls | flagsBefore);
                build.kernels->cplxPhase (src, dst, 4);
                // Read straight after the call, before any other floating-point work can raise
                // flags of its own.
                const unsigned int after = _mm_getcsr();
                EXPECT_EQ (after & mxcsrControls, controls) << build.name;
                // Invalid and underflow must come back exactly as they were, neither added nor
                // lost. Starting from 0x01, a result with 0x11 in these bits would fail.
                EXPECT_EQ (after & 0x11u, flagsBefore & 0x11u) << build.name << " flags " << flagsBefore;
                // For the remaining flags the rule is weaker: the call may add one, such as
                // inexact, but may not clear one that was already set.
                EXPECT_EQ (after & flagsBefore, flagsBefore) << build.name;
            }
}

TEST (ComplexKernels, PackedProductOverLengthsAndOffsets)
{
    for (const auto& build : builds)
        for (const int len : { 1, 2, 3, 4, 5, 6, 9, 10, 11, 16, 17, 18, 33, 258, 1025 })
            for (const size_t offset : offsets)
            {
                SCOPED_TRACE (std::string (build.name) + " len " + std::to_string (len) + " +" + std::to_string (offset));
                // The second operand sits at 28 minus the first one's offset, so the two are
                // usually aligned differently: offset 4 pairs with 24 and offset 0 with 28.
                GuardedArray a (len, offset), b (len, offset == 1 ? 0 : 28 - offset);
                const auto x = randomValues (size_t (len), unsigned (len), -2, 2), y = randomValues (size_t (len), 99, -2, 2);
                a.fill (x);
                b.fill (y);
                ASSERT_EQ (build.kernels->packedMul (b.data(), a.data(), len), 0);
                // An even length starts with two purely real values and an odd length with one;
                // complex pairs follow. Length 6 has reals at 0 and 1 and pairs at 2 and 4, while
                // length 5 has a real at 0 and pairs at 1 and 3.
                const int first = len % 2 == 0 ? 2 : 1;
                std::vector<float> expected (x);
                for (int i = 0; i < first; ++i)
                    expected[i] = x[i] * y[i];
                for (int k = first; k + 1 < len; k += 2)
                {
                    // The result is compared by bits, so the steps must round as the kernel's do:
                    // four products, then one subtraction and one addition. For y = 1 + 2i and x =
                    // 3 + 4i they are 3, 8, 6 and 4, giving -5 + 10i.
                    const float p = y[k] * x[k], q = y[k + 1] * x[k + 1], r = y[k + 1] * x[k], s = y[k] * x[k + 1];
                    expected[k] = p - q;
                    expected[k + 1] = r + s;
                }
                for (int i = 0; i < len; ++i)
                    EXPECT_EQ (bitsOf (a.get (i)), bitsOf (expected[i])) << i;
                EXPECT_TRUE (a.canariesIntact());
                EXPECT_TRUE (b.canariesIntact());
            }
}

TEST (ComplexKernels, NullPointerBeforeBadLengthAndNothingWritten)
{
    for (const auto& build : builds)
    {
        float src[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        float dst[4] = { 9, 9, 9, 9 };
        const auto& k = *build.kernels;
        for (auto* op : { k.cplxMagnitude, k.cplxPhase })
        {
            // Pointer and length are both bad here, and -8 shows that the null pointer is reported
            // first.
            EXPECT_EQ (op (nullptr, dst, -1), -8);
            EXPECT_EQ (op (src, nullptr, 0), -8);
            EXPECT_EQ (op (src, dst, 0), -6);
            EXPECT_EQ (op (src, dst, -3), -6);
        }
        EXPECT_EQ (k.packedMul (nullptr, dst, 0), -8);
        EXPECT_EQ (k.packedMul (src, nullptr, 4), -8);
        EXPECT_EQ (k.packedMul (src, dst, 0), -6);
        for (const float d : dst)
            EXPECT_EQ (d, 9);
    }
}
// The processor-independent entries run the SSE3 build on every processor; whichever build the index
// selects (the fourth build included), the results are the same bits.
TEST (ComplexKernels, EveryBuildOfTheDispatchingEntriesGivesTheSameBits)
{
    const int len = 1025;
    const auto src = randomValues (2 * size_t (len), 11, -4, 4);
    std::vector<float> reference (len), out (len);
    // The index is shared by the whole process. The reference below is meant to come from index 0,
    // so the test stops if something else has left another value there.
    ASSERT_EQ (tavrin::kernels::kernelCpuTypeIndex.load(), 0);
    for (const bool phase : { false, true })
    {
        auto run = [&] (std::vector<float>& dst)
        { return phase ? tavrin::kernels::cplxPhase (src.data(), dst.data(), len) : tavrin::kernels::cplxMagnitude (src.data(), dst.data(), len); };
        ASSERT_EQ (run (reference), 0);
        std::vector<float> sse3 (len);
        (phase ? tavrin::kernels::cplxPhase_SSE3 : tavrin::kernels::cplxMagnitude_SSE3) (src.data(), sse3.data(), len);
        EXPECT_EQ (sse3, reference);
        for (const int index : { 1, 2, 3, 4, 5, 6, -1 })
        {
            tavrin::kernels::kernelCpuTypeIndex = index;
            // No magnitude is negative and no phase lies beyond pi in size, so an element left at
            // -9 shows up as a mismatch.
            std::fill (out.begin(), out.end(), -9.0f);
            EXPECT_EQ (run (out), 0);
            // Set back before the comparisons, because a failing ASSERT leaves the test at once
            // and would otherwise pass the changed index on to later tests.
            tavrin::kernels::kernelCpuTypeIndex = 0;
            for (int i = 0; i < len; ++i)
                ASSERT_EQ (bitsOf (out[i]), bitsOf (reference[i])) << "index " << index << " phase " << phase << " " << i;
        }
        // One float is destination enough for these calls, since each must return its code without
        // writing; the value 3 is checked at the end.
        float dst = 3;
        EXPECT_EQ (tavrin::kernels::cplxMagnitude (nullptr, &dst, 0), -8);
        EXPECT_EQ (tavrin::kernels::cplxPhase (src.data(), &dst, 0), -6);
        EXPECT_EQ (tavrin::kernels::cplxMagnitude_Mid (src.data(), nullptr, 1), -8);
        EXPECT_EQ (tavrin::kernels::cplxPhase_Mid (src.data(), &dst, -1), -6);
        EXPECT_EQ (dst, 3);
    }
}
} // namespace
