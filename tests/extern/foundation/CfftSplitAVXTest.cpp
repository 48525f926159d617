/*
 * Runs random signals of 2^m complex values through the split-array FFT routines and holds the
 * results against two yardsticks: the radix routines on interleaved data and a directly computed
 * reference DFT. Tables must be built for the same m before any of these transforms is called,
 * because the routines take its twiddles, and some also its bit reversal, as plain pointers. The
 * helpers convert between the two layouts, so that one error measure serves both. The last test
 * checks the radix-2 stages alone, with twiddles it computes itself and blocks that were
 * transformed by the reference.
 */
#include "RealFftReference.h"
#include "foundation/fft/CfftSplitAVX.h"
#include "foundation/fft/RfftAVX.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The complex transforms over separate real and imaginary arrays: bit for bit the radix path's
// results on the interleaved values, the long double DFT, in place, the already reversed input, and
// the radix-2 combining stages.
namespace
{
using namespace tavrin::kernels;
using namespace fftreference;

bool avxUsable() { return __builtin_cpu_supports ("avx") != 0; }

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would carry on into AVX code.
#define SKIP_WITHOUT_AVX()                                 \
    if (! avxUsable())                                     \
    GTEST_SKIP() << "the processor has no AVX"

// The radix path's tables for m, as the real FFT's set-up builds them.
struct Tables
{
    // Builds everything for n = 2^m in one block: for m above 9 a sine table comes first and the
    // twiddles follow it, otherwise the twiddles start at the aligned base.
    explicit Tables (int m)
    {
        const int64_t n = int64_t (1) << m;
        // For m = 6 this is 4 * 64 + 256 = 512 floats. The part added to 4n also has to cover what
        // the rounding below skips.
        storage.assign (size_t (4 * n + 256), 0.0f);
        // Rounds the address up to the next multiple of 32, the size of an AVX register: an
        // address ending in 0x14 moves to 0x20, one already aligned stays.
        float* base = reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (storage.data()) + 31) & ~uintptr_t (31));
        const float* sine = fftSineTable;
        int sineOrder = 10;
        // The ready-made sine table is passed with order 10, which is enough for m + 1 up to m =
        // 9. Longer transforms compute a table of order m + 1 at the base, and the returned
        // pointer is where the twiddles go.
        if (m > 9)
        {
            sine = base;
            sineOrder = m + 1;
            base = fftComputeTwiddles_AVX (m + 1, base);
        }
        bitReverse.assign (size_t (n / 4 + 16), 0);
        fftBuildBitReverseTable (m, bitReverse.data());
        twiddles = base;
        cfftTwiddles_AVX (m, sine, sineOrder, base);
    }

    std::vector<float> storage;
    std::vector<int32_t> bitReverse;
    // Points into storage, so it is valid only while this object lives; a copied Tables would
    // still point into the block of the original.
    const float* twiddles = nullptr;
};

// Puts value t at places 2t and 2t + 1, the layout the radix routines read. The length comes from
// re, so im must hold at least as many values.
std::vector<float> interleave (const std::vector<float>& re, const std::vector<float>& im)
{
    std::vector<float> z (2 * re.size());
    for (size_t t = 0; t < re.size(); ++t)
        z[2 * t] = re[t], z[2 * t + 1] = im[t];
    return z;
}

// Computes the reference transform of interleaved floats and returns it interleaved too, but in
// the wider Real type, so that rounding to float does not enter the yardstick. The sign is that of
// the exponent: -1 forward, +1 inverse.
std::vector<Real> referenceOf (const std::vector<float>& z, int sign)
{
    std::vector<Complex> a (z.size() / 2);
    for (size_t k = 0; k < a.size(); ++k)
        a[k] = Complex (z[2 * k], z[2 * k + 1]);
    referenceDft (a, sign);
    std::vector<Real> out (z.size());
    for (size_t k = 0; k < a.size(); ++k)
        out[2 * k] = a[k].real(), out[2 * k + 1] = a[k].imag();
    return out;
}

// A heap block of exactly the reported work size, so that AddressSanitizer sees any access past it.
std::unique_ptr<uint8_t[]> exactWork (int n) { return std::unique_ptr<uint8_t[]> (new uint8_t[size_t (cfftSplitWorkBytes_AVX (n))]); }

using SplitTransform = void (*) (const float*, const float*, float*, float*, int, const float*, const int32_t*, void*);
using RadixTransform = void (*) (const float*, float*, int, const float*, const int32_t*, float*);

// The parameter is m, the base-2 logarithm of the length. A skip in SetUp keeps the test body from
// running, so the bodies need no check of their own.
class CfftSplitOrders : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (! avxUsable())
            GTEST_SKIP() << "the processor has no AVX";
    }
};

TEST_P (CfftSplitOrders, SplitArraysGiveTheRadixPathsBitsAndTheDft)
{
    const int m = GetParam();
    const int n = 1 << m;
    const Tables tables (m);
    // The two parts get different seeds; with equal arrays, an exchange of real and imaginary
    // parts could go unnoticed.
    const auto re = randomSignal (n, unsigned (m)), im = randomSignal (n, 100u + unsigned (m));
    const auto z = interleave (re, im);
    struct Direction
    {
        SplitTransform split;
        RadixTransform radix;
        int sign;
    };
    // Both directions share one set of tables; only the routines and the sign of the reference
    // differ.
    for (const Direction d : { Direction { cfftForwardRadixSplit_AVX, cfftForwardRadix_AVX, -1 },
                               Direction { cfftInverseRadixSplit_AVX, cfftInverseRadix_AVX, +1 } })
    {
        // The 8 spare floats are 32 bytes, which leaves room for rounding the start up to a
        // 32-byte boundary.
        std::vector<float> radixOut (2 * size_t (n) + 8);
        float* aligned = reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (radixOut.data()) + 31) & ~uintptr_t (31));
        d.radix (z.data(), aligned, n, tables.twiddles, tables.bitReverse.data(), nullptr);

        // Destinations at odd offsets between canaries; work of exactly the reported size, unaligned.
        constexpr float canary = -8.5e20f;
        std::vector<float> outRe (size_t (n) + 32, canary), outIm (size_t (n) + 32, canary);
        auto work = exactWork (n);
        d.split (re.data(), im.data(), outRe.data() + 3, outIm.data() + 5, n, tables.twiddles, tables.bitReverse.data(), work.get() + 0);
        for (int t = 0; t < n; ++t)
        {
            // Comparing bytes is stricter than ==, which would take -0 and +0 for equal.
            ASSERT_EQ (std::memcmp (&outRe[size_t (t) + 3], &aligned[2 * t], 4), 0) << "n " << n << " re " << t;
            ASSERT_EQ (std::memcmp (&outIm[size_t (t) + 5], &aligned[2 * t + 1], 4), 0) << "n " << n << " im " << t;
        }
        // For n = 64 each array has 96 floats. The real output fills 3 to 66 and the imaginary one
        // 5 to 68; everything outside must still hold the canary.
        for (size_t i = 0; i < outRe.size(); ++i)
        {
            if (i < 3 || i >= size_t (n) + 3)
            {
                ASSERT_EQ (outRe[i], canary) << i;
            }
            if (i < 5 || i >= size_t (n) + 5)
            {
                ASSERT_EQ (outIm[i], canary) << i;
            }
        }
        // Only the radix result is measured against the DFT. The split result has just matched it
        // bit for bit, so the bound holds for both.
        EXPECT_LT (relativeError (aligned, referenceOf (z, d.sign), false), typical (n)) << "n " << n;

        // In place, with the work buffer at an odd address.
        std::vector<uint8_t> oddWork (size_t (cfftSplitWorkBytes_AVX (n)) + 1);
        // The transform overwrites its input here, so it works on copies; re and im are needed
        // again for the other direction and the round trip.
        std::vector<float> ioRe (re), ioIm (im);
        d.split (ioRe.data(), ioIm.data(), ioRe.data(), ioIm.data(), n, tables.twiddles, tables.bitReverse.data(), oddWork.data() + 1);
        ASSERT_EQ (std::memcmp (ioRe.data(), outRe.data() + 3, size_t (n) * 4), 0) << "in place, n " << n;
        ASSERT_EQ (std::memcmp (ioIm.data(), outIm.data() + 5, size_t (n) * 4), 0) << "in place, n " << n;
    }

    // Forward then inverse: n times the input.
    std::vector<float> fRe (static_cast<size_t> (n)), fIm (static_cast<size_t> (n)), bRe (static_cast<size_t> (n)), bIm (static_cast<size_t> (n));
    auto work = exactWork (n);
    cfftForwardRadixSplit_AVX (re.data(), im.data(), fRe.data(), fIm.data(), n, tables.twiddles, tables.bitReverse.data(), work.get());
    cfftInverseRadixSplit_AVX (fRe.data(), fIm.data(), bRe.data(), bIm.data(), n, tables.twiddles, tables.bitReverse.data(), work.get());
    // Neither direction divides by n, so for m = 6 the round trip returns 64 times the input. The
    // bound is doubled because two transforms add their errors.
    std::vector<Real> scaled (2 * size_t (n));
    for (size_t i = 0; i < z.size(); ++i)
        scaled[i] = Real (n) * z[i];
    EXPECT_LT (relativeError (interleave (bRe, bIm).data(), scaled, false), 2 * typical (n)) << "round trip, n " << n;
    // The same seed gives the same signal again, so any write to the source array shows up here.
    EXPECT_EQ (re, randomSignal (n, unsigned (m))) << "the source changed";
}

// The end of the range is exclusive: m runs from 6 to 15, lengths 64 to 32768, which covers both
// ways of getting the sine table in Tables.
INSTANTIATE_TEST_SUITE_P (Orders, CfftSplitOrders, testing::Range (6, 16),
                          [] (const auto& testInfo) { return "m" + std::to_string (testInfo.param); });

// Mirrors the lowest bits of i: with 3 bits, 1 (001) becomes 4 (100) and 3 (011) becomes 6 (110).
int64_t reverseBits (int64_t i, int bits)
{
    int64_t r = 0;
    for (int k = 0; k < bits; ++k)
        r |= ((i >> k) & 1) << (bits - 1 - k);
    return r;
}

TEST (CfftSplitAVX, FromReversedInputGivesTheTransformOfTheNaturalOrder)
{
    SKIP_WITHOUT_AVX();
    for (int m = 12; m <= 16; ++m)
    {
        const int n = 1 << m;
        const Tables tables (m);
        const auto re = randomSignal (n, 7u * unsigned (m)), im = randomSignal (n, 9u * unsigned (m));
        std::vector<float> rRe (static_cast<size_t> (n)), rIm (static_cast<size_t> (n));
        // Feeds the routine the order it expects: for m = 12, place 1 receives input value 2048.
        // No bit-reversal table is passed to it below.
        for (int i = 0; i < n; ++i)
            rRe[size_t (i)] = re[size_t (reverseBits (i, m))], rIm[size_t (i)] = im[size_t (reverseBits (i, m))];
        auto work = exactWork (n);
        for (bool inverse : { false, true })
        {
            // The routine works in place, so each direction starts from fresh copies of the
            // reversed input.
            std::vector<float> ioRe (rRe), ioIm (rIm), eRe (static_cast<size_t> (n)), eIm (static_cast<size_t> (n));
            (inverse ? cfftInverseFromReversedSplit_AVX : cfftForwardFromReversedSplit_AVX) (ioRe.data(), ioIm.data(), n, tables.twiddles, work.get());
            (inverse ? cfftInverseRadixSplit_AVX : cfftForwardRadixSplit_AVX) (re.data(), im.data(), eRe.data(), eIm.data(), n, tables.twiddles,
                                                                               tables.bitReverse.data(), work.get());
            EXPECT_EQ (ioRe, eRe) << "n " << n << (inverse ? " inverse" : " forward");
            EXPECT_EQ (ioIm, eIm) << "n " << n << (inverse ? " inverse" : " forward");
            EXPECT_LT (relativeError (interleave (ioRe, ioIm).data(), referenceOf (interleave (re, im), inverse ? +1 : -1), false), typical (n))
                << "n " << n;
        }
    }
}

// Blocks that hold the transforms of the decimated sequences combine into the whole transform.
TEST (CfftSplitAVX, RadixTwoStagesCombineBlocksIntoTheWholeTransform)
{
    SKIP_WITHOUT_AVX();
    const Real twoPi = 6.283185307179586476925286766559L;
    for (int count : { 64, 1024 })
    {
        std::vector<float> twiddles (static_cast<size_t> (count));
        // Entry j is the pair cos, -sin of 2 * pi * j / count: for count 64, j = 16 gives (0, -1)
        // up to rounding. The same table serves both signs.
        for (int j = 0; j < count / 2; ++j)
        {
            twiddles[size_t (2 * j)] = float (std::cos (twoPi * j / count));
            twiddles[size_t (2 * j + 1)] = float (-std::sin (twoPi * j / count));
        }
        const auto z = randomSignal (2 * count, unsigned (count));
        // With blocks of 1 the stages do the whole transform; with blocks of count / 2 a single
        // combining stage is left.
        for (int blockLen : { 1, 4, 16, count / 2 })
            for (int sign : { -1, +1 })
            {
                const int blocks = count / blockLen;
                int bits = 0;
                while ((1 << bits) < blocks)
                    ++bits;
                std::vector<float> data (2 * size_t (count));
                // Block b takes every blocks-th value, starting at b with its bits reversed. For
                // count 64 and blocks of 16 there are 4 blocks and 2 bits, so block 1 holds the
                // transform of values 2, 6, 10 and so on. In any other block order the stages
                // would combine the wrong halves.
                for (int b = 0; b < blocks; ++b)
                {
                    std::vector<float> sub (2 * size_t (blockLen));
                    const int64_t first = reverseBits (b, bits);
                    for (int t = 0; t < blockLen; ++t)
                        sub[size_t (2 * t)] = z[size_t (2 * (first + int64_t (t) * blocks))],
                                         sub[size_t (2 * t + 1)] = z[size_t (2 * (first + int64_t (t) * blocks) + 1)];
                    const auto transformed = referenceOf (sub, sign);
                    for (size_t i = 0; i < transformed.size(); ++i)
                        data[size_t (2 * b * blockLen) + i] = float (transformed[i]);
                }
                (sign < 0 ? cfftForwardRadix2Passes_AVX : cfftInverseRadix2Passes_AVX) (data.data(), count, blockLen, twiddles.data(), sign, 0);
                EXPECT_LT (relativeError (data.data(), referenceOf (z, sign), false), 2 * typical (count))
                    << "count " << count << " blocks of " << blockLen << " sign " << sign;
            }
    }
}
} // namespace
