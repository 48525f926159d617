/*
 * Runs each SSE build's FFT kernels on random signals and impulses and compares the results with
 * that build's radix kernel, with the other build, or with a long double DFT. A table of function
 * pointers per build lets one test body serve both, and a tables object supplies the bit-reversal
 * and twiddle data a kernel needs for its size. Signals are first put in the order the kernel
 * expects: bit-reversed for the block and in-place split kernels, natural for the out-of-place
 * split ones. The stride-8 tests work in two stages, since the final pass takes as input what two
 * sub-transform calls have written. Output mostly lands in guarded buffers, which are checked for
 * stray writes after the call.
 */
#include "foundation/fft/FftBlocksSSE3.h"
#include "foundation/fft/FftBlocksSSE4.h"
#include "foundation/fft/RfftSSE3.h"
#include "foundation/fft/RfftSSE4.h"

#include "RealFftReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The SSE builds' kernels around the radix complex FFT: the block kernels on bit-reversed input, the
// bit-reversal permutations, the split-array transforms and the SSE4.2 stride-8 sub-transforms and
// radix-8 final passes. The radix kernels are held to the long double reference in RfftSSETest.cpp;
// here the promise is the same bits as theirs, and the reference where no radix kernel computes the
// same thing. Buffers carry canaries on both sides at odd offsets, so a stray write shows here and,
// under AddressSanitizer, a stray read too.
namespace
{
using namespace tavrin::kernels;
using namespace fftreference;

using Radix = void (*) (const float*, float*, uint64_t, const float*, const int32_t*, float*);
using Block = void (*) (float*, int64_t, const float*, float*, int32_t);
using Split = void (*) (const float*, const float*, float*, float*, int32_t, const float*, const int32_t*, float*);
using SplitInPlace = void (*) (float*, float*, int64_t, const float*, float*);

// One build's kernels behind common signatures, so a test picks a build by pointer and a direction
// by index. The two-element arrays are indexed directly with the bool inverse, which converts to 0
// or 1; the forward entry must therefore stay first in each of them.
struct Kernels
{
    const char* name;
    bool (*usable)();
    float* (*twiddles) (int, const float*, int, float*);
    float* (*quarterSine) (int, float*);
    Radix radix[2]; // forward, inverse
    Block block[2];
    void (*reverseInPlace) (float*, int64_t, const int32_t*);
    void (*reverseCopy) (const float*, float*, int64_t, const int32_t*);
    Split split[2];
    SplitInPlace splitInPlace[2];
};

// The usable check runs on the processor executing the test, so a binary built with these kernels
// can still skip them on a machine without SSE4.2.
const Kernels sse4 { "SSE4",
                     [] { return __builtin_cpu_supports ("sse4.2") != 0; },
                     cfftTwiddles_SSE4,
                     fftComputeTwiddles_SSE4,
                     { cfftForwardRadix_SSE4, cfftInverseRadix_SSE4 },
                     { cfftForwardBlock_SSE4, cfftInverseBlock_SSE4 },
                     fftBitReverseInPlace_SSE4,
                     fftBitReverseCopy_SSE4,
                     { cfftForwardSplit_SSE4, cfftInverseSplit_SSE4 },
                     { cfftForwardSplitInPlace_SSE4, cfftInverseSplitInPlace_SSE4 } };

// This build reports itself usable unconditionally, so its cases run on any machine that runs the
// test.
const Kernels sse3 { "SSE3",
                     [] { return true; },
                     cfftTwiddles_SSE3,
                     fftComputeTwiddles_SSE3,
                     { cfftForwardRadix_SSE3, cfftInverseRadix_SSE3 },
                     { cfftForwardBlock_SSE3, cfftInverseBlock_SSE3 },
                     fftBitReverseInPlace_SSE3,
                     fftBitReverseCopy_SSE3,
                     { cfftForwardSplit_SSE3, cfftInverseSplit_SSE3 },
                     { cfftForwardSplitInPlace_SSE3, cfftInverseSplitInPlace_SSE3 } };

const Kernels* const allKernels[] = { &sse4, &sse3 };

constexpr uint32_t canaryBits = 0x7FC0CAFE; // a NaN no kernel writes

// The bits are copied with memcpy because the exact payload matters: the guards are recognised by
// their 32 bits, not by being some NaN.
float canary()
{
    float f;
    std::memcpy (&f, &canaryBits, 4);
    return f;
}

// A floating-point comparison could not work here, since a NaN compares unequal even to itself.
// Comparing bits also tells the canary from a NaN that arithmetic produced with another payload.
bool isCanary (float f) { return std::memcmp (&f, &canaryBits, 4) == 0; }

// count floats starting `offset` floats past a 16-byte boundary, with guard floats before and after.
class Guarded
{
public:
    // The whole storage starts as canaries, the data region included, so a region that was never
    // filled can later show whether a kernel wrote to it. The 8 floats beyond the two guards cover
    // the shift to a 16-byte boundary (up to 3 floats) plus the offset (up to 3 in these tests).
    Guarded (int64_t count, int offset) : count (count), storage (size_t (count + 2 * guard + 8), canary())
    {
        const auto address = reinterpret_cast<uintptr_t> (storage.data() + guard);
        // Rounds the first address after the guard up to 16 bytes, then adds the offset. If that
        // address is 4 past a boundary, (16 - 4) % 16 / 4 gives 3 floats; an aligned address gives
        // 16 % 16 = 0, so no step is wasted.
        start = storage.data() + guard + ((16 - address % 16) % 16) / 4 + offset;
    }

    float* data() { return start; }
    float& operator[] (int64_t i) { return start[i]; }

    // Scans from both ends of the storage up to the region, so the alignment slack is checked
    // along with the guards proper. At least 13 floats are watched in front of the region and,
    // with offsets up to 3, at least 15 behind it.
    bool guardsIntact() const
    {
        for (const float* p = storage.data(); p < start; ++p)
            if (! isCanary (*p))
                return false;
        for (const float* p = start + count; p < storage.data() + storage.size(); ++p)
            if (! isCanary (*p))
                return false;
        return true;
    }

    // Whether every float of the region still holds the canary.
    bool untouched() const
    {
        return std::all_of (start, start + count, [] (float f) { return isCanary (f); });
    }

    // Copies v.size() floats without a check against count, so the caller must pass a vector no
    // longer than the region.
    void fill (const std::vector<float>& v) { std::copy (v.begin(), v.end(), start); }
    std::vector<float> values() const { return std::vector<float> (start, start + count); }

private:
    static constexpr int64_t guard = 13;
    int64_t count;
    std::vector<float> storage;
    float* start = nullptr;
};

// Stricter than comparing floats: +0 and -0 count as different, while two NaNs with the same bits
// count as equal. Differing sizes fail before any memory is compared.
bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Moves bit b of i to bit bits - 1 - b. With 4 bits, 3 = 0011 becomes 1100 = 12. It is computed
// bit by bit without the kernels' table, which makes it an independent check of the permutation,
// and applying it twice gives i back.
int64_t reversed (int64_t i, int bits)
{
    int64_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((i >> b) & 1) << (bits - 1 - b);
    return r;
}

// The radix tables of m points of a build, 16-byte aligned as the record holds them.
struct Tables
{
    Tables (const Kernels& k, int m)
    {
        // The twiddles for 2^m points are drawn from a sine table of order at least m + 1. Up to m
        // = 9 the ready-made table of order 10 is enough; m = 17 needs order 18, which is computed
        // here.
        const int sineOrder = std::max (10, m + 1);
        std::vector<float> sine;
        const float* source = fftSineTable;
        if (sineOrder > 10)
        {
            // The 16 extra floats leave room for moving the start to a 32-byte boundary, which
            // takes at most 7 of them. The vector may be local because no member keeps a pointer
            // to it once the constructor returns.
            sine.resize (size_t ((int64_t (1) << sineOrder) / 4 + 16));
            source = aligned (sine.data());
            k.quarterSine (sineOrder, aligned (sine.data()));
        }
        // One allocation serves both tables: n/4 slots for the bit-reversal integers, which are as
        // wide as a float, then 2n floats for the twiddles, each part with 16 spare slots for
        // alignment.
        storage.assign (size_t ((int64_t (1) << m) / 4 + 16 + (int64_t (2) << m) + 16), 0.0f);
        bitReverse = reinterpret_cast<int32_t*> (aligned (storage.data()));
        // The table builder returns the address where the twiddles are to go, so it has to run
        // before the twiddle function. Both pointers refer into storage, which must not be resized
        // afterwards.
        twiddles = reinterpret_cast<float*> (fftBuildBitReverseTable (m, bitReverse));
        k.twiddles (m, source, sineOrder, twiddles);
    }

    // Rounds an address up to a multiple of 32, which also meets a 16-byte requirement: 100
    // becomes 131 & ~31 = 128, and 128 stays as it is. The result can lie 28 bytes further on, so
    // callers allocate at least 8 floats more than they use.
    static float* aligned (float* p) { return reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (p) + 31) & ~uintptr_t (31)); }

    std::vector<float> storage;
    int32_t* bitReverse = nullptr;
    float* twiddles = nullptr;
};

// Quad split blocks back to interleaved values.
std::vector<float> interleaved (const std::vector<float>& quadSplit)
{
    // Each block of 8 floats holds four real parts and then their four imaginary parts. Point 1 of
    // the first block is read from positions 1 and 5 and written to 2 and 3. The input length has
    // to be a multiple of 8, as floats after the last full block would not be carried over.
    std::vector<float> out (quadSplit.size());
    for (size_t b = 0; b < quadSplit.size() / 8; ++b)
        for (size_t i = 0; i < 4; ++i)
            out[8 * b + 2 * i] = quadSplit[8 * b + i], out[8 * b + 2 * i + 1] = quadSplit[8 * b + 4 + i];
    return out;
}

// Yields the result the block and split kernels are measured against. It takes x in natural order
// and hands the bit-reversal table to the radix kernel, so the caller does not permute anything
// first. The tables must come from the same build k and match the length of x.
std::vector<float> radixOf (const Kernels& k, const Tables& t, bool inverse, const std::vector<float>& x)
{
    const int64_t n = int64_t (x.size()) / 2;
    std::vector<float> out (x.size()), work (x.size() + 8);
    k.radix[inverse] (x.data(), out.data(), uint64_t (n), t.twiddles, t.bitReverse, Tables::aligned (work.data()));
    return out;
}

// --- block kernels -------------------------------------------------------------------------------

struct SizeCase
{
    const Kernels* kernels;
    int m;
};

// The test framework needs a distinct name for each parameter, made of letters, digits and
// underscores. Build and size together give that, for example SSE4_m6.
std::string sizeCaseName (const testing::TestParamInfo<SizeCase>& info)
{
    return std::string (info.param.kernels->name) + "_m" + std::to_string (info.param.m);
}

class FftBlocksSSE : public testing::TestWithParam<SizeCase>
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so no kernel of an
        // unsupported build is called. It returns before m and n are set.
        if (! k().usable())
            GTEST_SKIP() << "the processor lacks " << k().name;
        m = GetParam().m;
        n = int64_t (1) << m;
    }

    const Kernels& k() const { return *GetParam().kernels; }

    int m = 0;
    int64_t n = 0;
};

// Bit-reversed by the build's own permutation, through the block kernel: the radix kernel's bits,
// interleaved or quad split, aligned or 8 bytes off; the work buffer only when the data is off.
TEST_P (FftBlocksSSE, BlockKernelGivesTheRadixKernelsBits)
{
    const Tables tables (k(), m);
    for (bool inverse : { false, true })
    {
        const auto x = randomSignal (2 * n, unsigned (m) + (inverse ? 50u : 0u));
        const auto expected = radixOf (k(), tables, inverse, x);
        // Offsets count floats, so the data starts 0, 8 or 4 bytes past a 16-byte boundary.
        for (int offset : { 0, 2, 1 })
            for (int final : { 1, 0 })
            {
                SCOPED_TRACE (std::string (inverse ? "inverse" : "forward") + " offset " + std::to_string (offset) + " final "
                              + std::to_string (final));
                Guarded source (2 * n, 0), data (2 * n, offset), work (2 * n, 0);
                source.fill (x);
                k().reverseCopy (source.data(), data.data(), n, tables.bitReverse);
                k().block[inverse] (data.data(), n, tables.twiddles, work.data(), final);
                // With final 1 the kernel leaves interleaved values, with 0 quad split blocks,
                // which are rearranged so that both forms can be held to the same expected bits.
                const auto got = final == 1 ? data.values() : interleaved (data.values());
                EXPECT_TRUE (sameBits (got, expected));
                EXPECT_TRUE (data.guardsIntact());
                EXPECT_TRUE (work.guardsIntact());
                if (offset == 0)
                {
                    // The work buffer was never filled, so a single float written to it would have
                    // replaced a canary.
                    EXPECT_TRUE (work.untouched()) << "the work buffer was used for aligned data";
                }
            }
    }
}

TEST_P (FftBlocksSSE, BitReversalInPlaceAndByCopy)
{
    const Tables tables (k(), m);
    const auto x = randomSignal (2 * n, 3u);
    for (int offset : { 0, 1, 2, 3 })
    {
        // The copy's offset runs against the source's, giving the pairs 0 and 3, 1 and 2, 2 and 1,
        // 3 and 0, so source and destination differ in alignment in every round.
        Guarded source (2 * n, offset), copy (2 * n, 3 - offset), inPlace (2 * n, offset);
        source.fill (x);
        inPlace.fill (x);
        k().reverseCopy (source.data(), copy.data(), n, tables.bitReverse);
        k().reverseInPlace (inPlace.data(), n, tables.bitReverse);
        EXPECT_TRUE (sameBits (source.values(), x)) << "the source changed";
        for (int64_t i = 0; i < n; ++i)
        {
            const int64_t r = reversed (i, m);
            // Eight bytes are one complex point. Because bit reversal maps the indices one to one,
            // running i over all n points checks every position of the output. The ASSERT ends the
            // test at the first wrong point instead of reporting up to 131072 of them.
            ASSERT_EQ (std::memcmp (&copy[2 * r], &x[size_t (2 * i)], 8), 0) << "copy, point " << i;
            ASSERT_EQ (std::memcmp (&inPlace[2 * r], &x[size_t (2 * i)], 8), 0) << "in place, point " << i;
        }
        EXPECT_TRUE (copy.guardsIntact());
        EXPECT_TRUE (inPlace.guardsIntact());
    }
}

// Split arrays out of place (natural order) and in place (bit-reversed storage): the radix kernel's
// bits, whatever the arrays' offsets; the destinations may be the sources. Only the SSE3 build's 16
// points, direct code in its radix kernel, agree to rounding only.
TEST_P (FftBlocksSSE, SplitArraysGiveTheRadixKernelsBits)
{
    const Tables tables (k(), m);
    const bool roundingOnly = n == 16 && GetParam().kernels == &sse3;
    for (bool inverse : { false, true })
    {
        const auto x = randomSignal (2 * n, 70u + unsigned (m) + (inverse ? 1u : 0u));
        const auto expected = radixOf (k(), tables, inverse, x);
        std::vector<float> re (static_cast<size_t> (n)), im (static_cast<size_t> (n));
        for (int64_t j = 0; j < n; ++j)
            re[size_t (j)] = x[size_t (2 * j)], im[size_t (j)] = x[size_t (2 * j + 1)];
        // Joins the separate real and imaginary arrays into the interleaved layout of the expected
        // values. The same check then serves the out-of-place and the in-place kernels.
        const auto check = [&] (const float* gotRe, const float* gotIm, const char* what) {
            std::vector<float> got (size_t (2 * n));
            for (int64_t j = 0; j < n; ++j)
                got[size_t (2 * j)] = gotRe[j], got[size_t (2 * j + 1)] = gotIm[j];
            if (roundingOnly)
            {
                const std::vector<Real> wanted (expected.begin(), expected.end());
                EXPECT_LT (relativeError (got.data(), wanted, false), typical (n)) << what;
            }
            else
                EXPECT_TRUE (sameBits (got, expected)) << what;
        };
        for (int offset : { 0, 1, 2, 3 })
            for (bool sameArrays : { false, true })
            {
                SCOPED_TRACE (std::string (inverse ? "inverse" : "forward") + " offset " + std::to_string (offset)
                              + (sameArrays ? " in place" : ""));
                // The four arrays get four different offsets, for example 1, 2, 3 and 0 when
                // offset is 1, so no two of them share an alignment. The work buffer stays on a
                // 16-byte boundary.
                Guarded srcRe (n, offset), srcIm (n, (offset + 1) % 4), dstRe (n, (offset + 2) % 4), dstIm (n, (offset + 3) % 4);
                Guarded work (2 * n, 0);
                srcRe.fill (re);
                srcIm.fill (im);
                float* outRe = sameArrays ? srcRe.data() : dstRe.data();
                float* outIm = sameArrays ? srcIm.data() : dstIm.data();
                k().split[inverse] (srcRe.data(), srcIm.data(), outRe, outIm, int32_t (n), tables.twiddles, tables.bitReverse,
                                    work.data());
                check (outRe, outIm, "out of place");
                if (! sameArrays)
                {
                    EXPECT_TRUE (sameBits (srcRe.values(), re) && sameBits (srcIm.values(), im)) << "the sources changed";
                }
                // The loop takes pointers because start points into each buffer's own storage, so
                // the buffers have to be examined where they are.
                for (const Guarded* g : { &srcRe, &srcIm, &dstRe, &dstIm, &work })
                    EXPECT_TRUE (g->guardsIntact());
                if (n == 8)
                {
                    EXPECT_TRUE (work.untouched());
                }
                else
                {
                    // The work buffer holds n complex values, that is 2n floats, and a single
                    // canary left among them fails the test.
                    EXPECT_TRUE (std::none_of (work.data(), work.data() + 2 * n, isCanary)) << "the work buffer is not written whole";
                }

                // The in-place kernels do not depend on sameArrays, so they run once for each
                // offset, in the pass with separate destinations.
                if (n < 64 || sameArrays)
                    continue;
                Guarded revRe (n, offset), revIm (n, 3 - offset), work2 (2 * n, 0);
                // The in-place kernel receives no bit-reversal table, so its input must already be
                // permuted. For 64 points the value of index 1 goes to position 32.
                for (int64_t j = 0; j < n; ++j)
                    revRe[reversed (j, m)] = re[size_t (j)], revIm[reversed (j, m)] = im[size_t (j)];
                k().splitInPlace[inverse] (revRe.data(), revIm.data(), n, tables.twiddles, work2.data());
                check (revRe.data(), revIm.data(), "in place");
                EXPECT_TRUE (revRe.guardsIntact() && revIm.guardsIntact() && work2.guardsIntact());
            }
    }
}

// Lists both builds for each size from 2^from to 2^17 points, whether or not the processor
// supports them; SetUp skips the unusable ones at run time. Starting from 6 gives 12 sizes and 24
// cases.
std::vector<SizeCase> sizeCases (int from)
{
    std::vector<SizeCase> cases;
    for (const Kernels* k : allKernels)
        for (int m = from; m <= 17; ++m)
            cases.push_back ({ k, m });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Sizes, FftBlocksSSE, testing::ValuesIn (sizeCases (6)), sizeCaseName);

// A fixture of its own is needed because every TEST_P of a fixture runs with all the sizes that
// fixture is given. It inherits the skip check, m, n and k(), but none of the tests written for
// the base fixture.
class FftSplitSmallSSE : public FftBlocksSSE
{
};

TEST_P (FftSplitSmallSSE, SplitArraysGiveTheRadixKernelsBits)
{
    // The sizes below the block kernels' (8 to 32 points) run through the out-of-place form only.
    const Tables tables (k(), m);
    const bool roundingOnly = n == 16 && GetParam().kernels == &sse3;
    for (bool inverse : { false, true })
    {
        const auto x = randomSignal (2 * n, 90u + unsigned (m));
        const auto expected = radixOf (k(), tables, inverse, x);
        Guarded re (n, 1), im (n, 3), work (2 * n, 0);
        for (int64_t j = 0; j < n; ++j)
            re[j] = x[size_t (2 * j)], im[j] = x[size_t (2 * j + 1)];
        // The sources are also the destinations here, at offsets 1 and 3, so the kernel has to
        // cope with overwriting its input. The expected values were computed from x beforehand and
        // are not affected.
        k().split[inverse] (re.data(), im.data(), re.data(), im.data(), int32_t (n), tables.twiddles, tables.bitReverse,
                            work.data());
        std::vector<float> got (size_t (2 * n));
        for (int64_t j = 0; j < n; ++j)
            got[size_t (2 * j)] = re[j], got[size_t (2 * j + 1)] = im[j];
        if (roundingOnly)
        {
            const std::vector<Real> wanted (expected.begin(), expected.end());
            EXPECT_LT (relativeError (got.data(), wanted, false), typical (n));
        }
        else
            EXPECT_TRUE (sameBits (got, expected)) << (inverse ? "inverse" : "forward");
        EXPECT_TRUE (re.guardsIntact() && im.guardsIntact() && work.guardsIntact());
        if (n == 8)
        {
            EXPECT_TRUE (work.untouched());
        }
    }
}

// Covers 8, 16 and 32 points for both builds, six cases in all.
std::vector<SizeCase> smallSplitCases()
{
    std::vector<SizeCase> cases;
    for (const Kernels* k : allKernels)
        for (int m = 3; m <= 5; ++m)
            cases.push_back ({ k, m });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Sizes, FftSplitSmallSSE, testing::ValuesIn (smallSplitCases()), sizeCaseName);

// With the same plan (64 and 2048 points) both builds' block kernels give the same bits; on the
// other sizes they agree to rounding.
TEST (FftBlocksSSEBuilds, BothBuildsAgreeBitForBitWhereTheirPlansAgree)
{
    if (! sse4.usable())
        GTEST_SKIP() << "the processor lacks SSE4";
    for (int m : { 6, 11, 7, 17 })
        for (bool inverse : { false, true })
        {
            const int64_t n = int64_t (1) << m;
            // Each build gets the twiddles made by its own function, since a block kernel is meant
            // to read the table of its own build.
            const Tables t4 (sse4, m), t3 (sse3, m);
            const auto x = randomSignal (2 * n, 400u + unsigned (m));
            std::vector<float> reversedX (x.size()), a, b, work (x.size() + 8);
            // One permuted signal feeds both builds, so a difference can come only from the block
            // kernels and their twiddles, not from the input order.
            fftBitReverseCopy_SSE4 (x.data(), reversedX.data(), n, t4.bitReverse);
            a = b = reversedX;
            cfftForwardBlock_SSE4 (a.data(), n, t4.twiddles, Tables::aligned (work.data()), 1);
            cfftForwardBlock_SSE3 (b.data(), n, t3.twiddles, Tables::aligned (work.data()), 1);
            // The forward kernels have overwritten a and b, so both are loaded again before the
            // inverse runs.
            if (inverse)
            {
                a = b = reversedX;
                cfftInverseBlock_SSE4 (a.data(), n, t4.twiddles, Tables::aligned (work.data()), 1);
                cfftInverseBlock_SSE3 (b.data(), n, t3.twiddles, Tables::aligned (work.data()), 1);
            }
            if (m == 6 || m == 11)
            {
                EXPECT_TRUE (sameBits (a, b)) << "m " << m;
            }
            else
            {
                // The other build's result stands in for the reference here. It carries rounding
                // error of its own, hence twice the usual bound.
                const std::vector<Real> wanted (a.begin(), a.end());
                EXPECT_LT (relativeError (b.data(), wanted, false), 2 * typical (n)) << "m " << m;
            }
        }
}

// Impulses at the smallest and the largest size: x[0] = 1 gives ones, x[1] = 1 the roots of unity;
// and forward, bit reversal, inverse gives n x.
TEST (FftBlocksSSEBuilds, ImpulsesAndTheRoundTrip)
{
    for (const Kernels* k : allKernels)
    {
        // An unusable build is passed over rather than skipped, because GTEST_SKIP would end the
        // whole test and drop the other build with it.
        if (! k->usable())
            continue;
        for (int m : { 6, 17 })
        {
            SCOPED_TRACE (std::string (k->name) + " m " + std::to_string (m));
            const int64_t n = int64_t (1) << m;
            const Tables t (*k, m);
            std::vector<float> data (size_t (2 * n)), work (size_t (2 * n + 8));
            float* w = Tables::aligned (work.data());
            for (bool inverse : { false, true })
            {
                std::fill (data.begin(), data.end(), 0.0f);
                data[0] = 1.0f;
                k->block[inverse] (data.data(), n, t.twiddles, w, 1);
                // Exact comparison is possible because an impulse at index 0 gives 1 + 0i at every
                // output point. Index 0 is its own bit reversal, so the impulse needs no
                // permutation. The == accepts a zero of either sign.
                for (int64_t j = 0; j < n; ++j)
                    ASSERT_TRUE (data[size_t (2 * j)] == 1.0f && data[size_t (2 * j + 1)] == 0.0f) << j;
                std::fill (data.begin(), data.end(), 0.0f);
                data[size_t (2 * (n / 2))] = 1.0f; // x[1] at position rev (1) = n/2
                k->block[inverse] (data.data(), n, t.twiddles, w, 1);
                for (int64_t j = 0; j < n; ++j)
                {
                    // Output j is the root at angle 2 pi j / n, turned clockwise by the forward
                    // transform and counterclockwise by the inverse. For n = 64 and j = 16 the
                    // angle is pi / 2, so the expected values are (0, -1) forward and (0, 1)
                    // inverse.
                    const Real angle = 6.283185307179586476925286766559L * Real (j) / Real (n);
                    ASSERT_NEAR (data[size_t (2 * j)], double (std::cos (angle)), 1e-6) << j;
                    ASSERT_NEAR (data[size_t (2 * j + 1)], double ((inverse ? 1 : -1) * std::sin (angle)), 1e-6) << j;
                }
            }
            const auto x = randomSignal (2 * n, 5u);
            k->reverseCopy (x.data(), data.data(), n, t.bitReverse);
            k->block[0] (data.data(), n, t.twiddles, w, 1);
            // The forward kernel leaves its result in natural order while the inverse one expects
            // bit-reversed input, so the spectrum has to be permuted between the two calls.
            k->reverseInPlace (data.data(), n, t.bitReverse);
            k->block[1] (data.data(), n, t.twiddles, w, 1);
            // Neither direction divides by n, so the round trip returns the signal n times as
            // large. The bound is doubled because the data has passed through two transforms.
            std::vector<Real> scaled (x.size());
            for (size_t i = 0; i < x.size(); ++i)
                scaled[i] = Real (n) * x[i];
            EXPECT_LT (relativeError (data.data(), scaled, false), 2 * typical (n));
        }
    }
}

TEST (FftBlocksSSEBuilds, BitReversalOfTheSmallestSizes)
{
    for (const Kernels* k : allKernels)
        for (int m : { 2, 3, 4 })
        {
            const int64_t n = int64_t (1) << m;
            // Permuting needs no twiddles, so a small table on the stack replaces the full tables
            // object. It is aligned to 32 bytes, as the larger tables are.
            alignas (32) int32_t table[16];
            fftBuildBitReverseTable (m, table);
            const auto x = randomSignal (2 * n, 9u);
            Guarded inPlace (2 * n, 1), copy (2 * n, 3);
            inPlace.fill (x);
            k->reverseInPlace (inPlace.data(), n, table);
            k->reverseCopy (x.data(), copy.data(), n, table);
            for (int64_t i = 0; i < n; ++i)
            {
                ASSERT_EQ (std::memcmp (&inPlace[2 * reversed (i, m)], &x[size_t (2 * i)], 8), 0) << k->name << " n " << n;
                ASSERT_EQ (std::memcmp (&copy[2 * reversed (i, m)], &x[size_t (2 * i)], 8), 0) << k->name << " n " << n;
            }
            EXPECT_TRUE (inPlace.guardsIntact() && copy.guardsIntact());
        }
}

// --- SSE4.2: stride-8 sub-transforms and radix-8 final passes ------------------------------------

// The length-s DFTs of x (8t + q), in long double, interleaved one after another for q = 0 .. 7.
std::vector<Complex> strideDfts (const std::vector<float>& x, int64_t s, int sign)
{
    // x holds 8s complex points, and sub-transform q takes those whose index leaves remainder q
    // modulo 8. Bin k of sub-transform q ends up at index q s + k. With s = 64 and q = 2 the
    // inputs are points 2, 10, 18 up to 506 and the results occupy 128 to 191.
    std::vector<Complex> all;
    for (int64_t q = 0; q < 8; ++q)
    {
        std::vector<Complex> a (static_cast<size_t> (s));
        for (int64_t t = 0; t < s; ++t)
            a[size_t (t)] = Complex (x[size_t (2 * (8 * t + q))], x[size_t (2 * (8 * t + q) + 1)]);
        referenceDft (a, sign);
        all.insert (all.end(), a.begin(), a.end());
    }
    return all;
}

// The parameter is the base-2 logarithm of s, the length of one sub-transform; the full signal has
// 8s points.
class FftStride8SSE4 : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (! sse4.usable())
            GTEST_SKIP() << "the processor lacks SSE4";
        s = int64_t (1) << GetParam();
    }

    int64_t s = 0;
};

// Both halves of the eight sub-transforms against the reference; positions 8t + 4 .. 8t + 7 of a
// call's input are NaN and never read; unaligned outputs and the split members give the same bits.
TEST_P (FftStride8SSE4, SubTransformsAreTheStrideDfts)
{
    // The tables are made for s points, not 8s, because each sub-transform has length s.
    const Tables t (sse4, GetParam());
    for (bool inverse : { false, true })
    {
        SCOPED_TRACE (inverse ? "inverse" : "forward");
        auto x = randomSignal (16 * s, 600u + unsigned (s));
        const auto expected = strideDfts (x, s, inverse ? +1 : -1);
        const auto sub = inverse ? cfftInverseSubTransforms_SSE4 : cfftForwardSubTransforms_SSE4;
        const auto subSplit = inverse ? cfftInverseSubTransformsSplit_SSE4 : cfftForwardSubTransformsSplit_SSE4;
        // One call computes four of the eight sub-transforms: half 0 those with remainders 0 to 3,
        // half 1 those with 4 to 7.
        for (int half = 0; half < 2; ++half)
        {
            // The unread residues poisoned.
            auto poisoned = x;
            // Points belonging to the other half become NaN. If one of them entered the
            // arithmetic, the NaN would spread into the results.
            for (int64_t p = 0; p < 8 * s; ++p)
                if ((p % 8) / 4 != half)
                    poisoned[size_t (2 * p)] = poisoned[size_t (2 * p + 1)] = std::numeric_limits<float>::quiet_NaN();
            Guarded input (16 * s, 1);
            input.fill (poisoned);
            std::vector<float> first;
            for (int offset : { 0, 2 })
            {
                Guarded out (8 * s, offset), work (8 * s, 0);
                // The input pointer moves by 8 floats, which is four complex points, so for half 1
                // the remainders 4 to 7 appear at positions 0 to 3 of each group of eight. The
                // output is four transforms of s complex points, 8s floats in quad split form.
                sub (input.data() + 8 * half, out.data(), uint64_t (s), t.twiddles, t.bitReverse, work.data());
                EXPECT_TRUE (out.guardsIntact() && work.guardsIntact());
                if (offset == 0)
                {
                    EXPECT_TRUE (work.untouched());
                }
                const auto got = interleaved (out.values());
                // The aligned run comes first and sets the bits that the run 8 bytes off must
                // reproduce.
                if (first.empty())
                    first = got;
                EXPECT_TRUE (sameBits (got, first)) << "offset " << offset;
            }
            std::vector<Real> wanted (size_t (8 * s));
            // The reference holds all eight transforms in a row, so this half starts at index 4 s
            // half. With s = 64, half 1 covers 256 to 511.
            for (int64_t i = 0; i < 4 * s; ++i)
                wanted[size_t (2 * i)] = expected[size_t (4 * s * half + i)].real(),
                                 wanted[size_t (2 * i + 1)] = expected[size_t (4 * s * half + i)].imag();
            EXPECT_LT (relativeError (first.data(), wanted, false), typical (s)) << "half " << half;

            // Split members, inputs 4 bytes off.
            Guarded re (8 * s, 1), im (8 * s, 1), out (8 * s, 0);
            for (int64_t p = 0; p < 8 * s; ++p)
                re[p] = poisoned[size_t (2 * p)], im[p] = poisoned[size_t (2 * p + 1)];
            // The split arrays hold one float per point, so the shift to the second half is 4
            // floats here instead of 8.
            subSplit (re.data() + 4 * half, im.data() + 4 * half, out.data(), uint64_t (s), t.twiddles, t.bitReverse);
            EXPECT_TRUE (sameBits (interleaved (out.values()), first)) << "split, half " << half;
            EXPECT_TRUE (out.guardsIntact());
        }
    }
}

// The eight sub-transforms (two calls), the final pass: the DFT of all 8s points; count s/2 leaves
// the second half of every output segment alone; any output offset gives the same bits.
TEST_P (FftStride8SSE4, Radix8FinalCombinesTheSubTransforms)
{
    const Tables t (sse4, GetParam());
    // Runs of four j, seven blocks of cos and -sin of 2 pi p j / 8s.
    std::vector<float> twiddleStorage (size_t (14 * s + 8));
    float* w = Tables::aligned (twiddleStorage.data());
    // Each run of four j values takes 7 blocks of 8 floats, 56 in all, so run j0 starts at 14 j0.
    // For j0 = 4, p = 2 and i = 1 the cosine lies at 56 + 8 + 1 = 65 and the negated sine at 69,
    // both for the angle 2 pi 2 5 / 8s. The same table is given to the forward and the inverse
    // pass.
    for (int64_t j0 = 0; j0 < s; j0 += 4)
        for (int p = 1; p < 8; ++p)
            for (int64_t i = 0; i < 4; ++i)
            {
                const Real angle = 6.283185307179586476925286766559L * Real (p * (j0 + i)) / Real (8 * s);
                w[14 * j0 + 8 * (p - 1) + i] = float (std::cos (angle));
                w[14 * j0 + 8 * (p - 1) + 4 + i] = float (-std::sin (angle));
            }
    for (bool inverse : { false, true })
    {
        SCOPED_TRACE (inverse ? "inverse" : "forward");
        const auto x = randomSignal (16 * s, 700u + unsigned (s));
        std::vector<float> subStorage (size_t (16 * s + 8)), work (size_t (8 * s + 8));
        float* subs = Tables::aligned (subStorage.data());
        const auto sub = inverse ? cfftInverseSubTransforms_SSE4 : cfftForwardSubTransforms_SSE4;
        // The final pass expects all eight sub-transforms in one array, so the first call fills
        // the lower 8s floats with remainders 0 to 3 and the second the upper 8s with 4 to 7. Both
        // calls must precede the final pass.
        sub (x.data(), subs, uint64_t (s), t.twiddles, t.bitReverse, work.data());
        sub (x.data() + 8, subs + 8 * s, uint64_t (s), t.twiddles, t.bitReverse, work.data());
        const auto final = inverse ? cfftInverseRadix8Final_SSE4 : cfftForwardRadix8Final_SSE4;
        const auto finalSplit = inverse ? cfftInverseRadix8FinalSplit_SSE4 : cfftForwardRadix8FinalSplit_SSE4;
        // A copy taken before the final passes, to show afterwards that they leave their input as
        // it was; the later calls read the same array again.
        const std::vector<float> subsBefore (subs, subs + 16 * s);

        std::vector<float> first;
        for (int offset : { 0, 1, 2 })
        {
            Guarded out (16 * s, offset);
            final (subs, out.data(), uint64_t (s), int64_t (s), w);
            EXPECT_TRUE (out.guardsIntact());
            if (first.empty())
                first = out.values();
            EXPECT_TRUE (sameBits (out.values(), first)) << "offset " << offset;
        }
        EXPECT_TRUE (sameBits (std::vector<float> (subs, subs + 16 * s), subsBefore)) << "the input changed";
        std::vector<Complex> a (static_cast<size_t> (8 * s));
        for (int64_t p = 0; p < 8 * s; ++p)
            a[size_t (p)] = Complex (x[size_t (2 * p)], x[size_t (2 * p + 1)]);
        // The reference is one DFT over all 8s points, so it tests the sub-transforms, the twiddle
        // table and the final pass together, with the error bound of the full length.
        referenceDft (a, inverse ? +1 : -1);
        std::vector<Real> wanted (size_t (16 * s));
        for (int64_t p = 0; p < 8 * s; ++p)
            wanted[size_t (2 * p)] = a[size_t (p)].real(), wanted[size_t (2 * p + 1)] = a[size_t (p)].imag();
        EXPECT_LT (relativeError (first.data(), wanted, false), typical (8 * s));

        // Half the positions; split arrays 4 and 8 bytes off.
        Guarded half (16 * s, 0), re (8 * s, 1), im (8 * s, 2);
        // The count covers the first s/2 positions of each of the eight output segments. The
        // buffer still holds canaries everywhere, so the untouched positions can be recognised
        // below.
        final (subs, half.data(), uint64_t (s), int64_t (s / 2), w);
        finalSplit (subs, re.data(), im.data(), uint64_t (s), int32_t (s), w);
        for (int64_t p = 0; p < 8 * s; ++p)
        {
            // With s = 64, points 0 to 31 and 64 to 95 are written, while 32 to 63 and 96 to 127
            // must keep their canaries. The split pass ran with the full count, so its arrays are
            // compared at every p.
            const bool written = p % s < s / 2;
            if (written)
            {
                ASSERT_EQ (std::memcmp (&half[2 * p], &first[size_t (2 * p)], 8), 0) << p;
            }
            else
                ASSERT_TRUE (isCanary (half[2 * p]) && isCanary (half[2 * p + 1])) << p;
            ASSERT_EQ (std::memcmp (&re[p], &first[size_t (2 * p)], 4), 0) << p;
            ASSERT_EQ (std::memcmp (&im[p], &first[size_t (2 * p + 1)], 4), 0) << p;
        }
        EXPECT_TRUE (half.guardsIntact() && re.guardsIntact() && im.guardsIntact());
    }
}

// Sub-transforms of 64 to 512 points, which the final pass combines into transforms of 512 to 4096
// points. The test names show s itself, such as s64, not its logarithm.
INSTANTIATE_TEST_SUITE_P (Sizes, FftStride8SSE4, testing::Values (6, 7, 8, 9), [] (const testing::TestParamInfo<int>& sizeInfo) {
    return "s" + std::to_string (1 << sizeInfo.param);
});
} // namespace
