/*
 * Runs single-precision FFT kernels and the forward and inverse real transforms built on them over
 * seeded signals, and holds the outputs to one of two standards. Where the order of operations is
 * fixed, scalar formulas or an earlier run of the same code must match bit for bit; elsewhere the
 * relative error against a long double DFT must stay under a bound that depends on the length.
 * Kernels are reached by table index: a KernelCase goes through entryOf to an index, and call
 * picks the reader that fits its signature. The interface tests build an ExactSpec first, which
 * queries the size and then initialises, and pass its spec to the transforms. Tests that execute
 * kernels or transforms check the processor beforehand.
 */
#include "RealFftReference.h"
#include "foundation/fft/FftKernelsAVX.h"
#include "foundation/fft/RfftAVX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// The AVX real FFT's orders 0 to 7 and the straight-line kernels behind them: the kernel table, the
// 8- and 16-point real kernels bit for bit, every complex kernel and every small order against the
// long double reference, and the buffers the kernels may touch.
namespace
{
using namespace tavrin::kernels;
using namespace fftreference;

// Asked at run time, so the test binary still starts on a processor without AVX. The kernel table
// test does without this check because it compares function addresses and calls no kernel.
bool avxUsable() { return __builtin_cpu_supports ("avx") != 0; }

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and the test body would run on into AVX code.
#define SKIP_WITHOUT_AVX()                                 \
    if (! avxUsable())                                     \
    GTEST_SKIP() << "the processor has no AVX"

// Comparing bits tells +0 from -0 and lets a NaN equal itself, neither of which a float comparison
// does. The copy through memcpy avoids reading a float through an integer pointer.
uint32_t bitsOf (float v)
{
    uint32_t b;
    std::memcpy (&b, &v, sizeof (b));
    return b;
}

// --- the table -----------------------------------------------------------------------------------

TEST (FftSmallAVX, KernelTableHoldsEveryKernelInItsGroup)
{
    // The first index is the direction, forward then inverse, and the second is log2 of the point
    // count. The one- and two-point kernels stand in both rows, because transforms of those
    // lengths are the same in both directions.
    const FftKernel plainReal[2][6] = {
        { rfftKernel1, rfftKernel2_AVX, rfftKernelFwd4_AVX, rfftKernelFwd8_AVX, rfftKernelFwd16_AVX, rfftKernelFwd32_AVX },
        { rfftKernel1, rfftKernel2_AVX, rfftKernelInv4_AVX, rfftKernelInv8_AVX, rfftKernelInv16_AVX, rfftKernelInv32_AVX } };
    const FftScaledKernel scaledReal[2][6] = {
        { rfftKernel1Scaled_AVX, rfftKernel2Scaled_AVX, rfftKernelFwd4Scaled_AVX, rfftKernelFwd8Scaled_AVX,
          rfftKernelFwd16Scaled_AVX, rfftKernelFwd32Scaled_AVX },
        { rfftKernel1Scaled_AVX, rfftKernel2Scaled_AVX, rfftKernelInv4Scaled_AVX, rfftKernelInv8Scaled_AVX,
          rfftKernelInv16Scaled_AVX, rfftKernelInv32Scaled_AVX } };
    const FftKernel plainComplex[2][7] = {
        { cfftKernel1, cfftKernel2_AVX, cfftKernelFwd4_AVX, cfftKernelFwd8_AVX, cfftKernelFwd16_AVX, cfftKernelFwd32_AVX,
          cfftKernelFwd64_AVX },
        { cfftKernel1, cfftKernel2_AVX, cfftKernelInv4_AVX, cfftKernelInv8_AVX, cfftKernelInv16_AVX, cfftKernelInv32_AVX,
          cfftKernelInv64_AVX } };
    const FftScaledKernel scaledComplex[2][7] = {
        { cfftKernel1Scaled_AVX, cfftKernel2Scaled_AVX, cfftKernelFwd4Scaled_AVX, cfftKernelFwd8Scaled_AVX,
          cfftKernelFwd16Scaled_AVX, cfftKernelFwd32Scaled_AVX, cfftKernelFwd64Scaled_AVX },
        { cfftKernel1Scaled_AVX, cfftKernel2Scaled_AVX, cfftKernelInv4Scaled_AVX, cfftKernelInv8Scaled_AVX,
          cfftKernelInv16Scaled_AVX, cfftKernelInv32Scaled_AVX, cfftKernelInv64Scaled_AVX } };

    for (int half = 0; half < 2; ++half)
    {
        // Each direction takes 26 consecutive entries: 6 real, 6 real scaled, 7 complex and 7
        // complex scaled, starting at offsets 0, 6, 12 and 19. With half = 1 and m = 3 the plain
        // complex 8-point inverse is entry 26 + 12 + 3 = 41 and its scaled twin is 48.
        const int base = 26 * half;
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (fftKernelAt_AVX (base + i), plainReal[half][i]) << base + i;
            EXPECT_EQ (fftScaledKernelAt_AVX (base + 6 + i), scaledReal[half][i]) << base + 6 + i;
            // Plain and scaled kernels differ in signature, so each has its own reader. A reader
            // must answer null for an entry of the other kind, or a caller could call a kernel
            // through the wrong function type.
            EXPECT_EQ (fftScaledKernelAt_AVX (base + i), nullptr) << "the wrong group's reader";
            EXPECT_EQ (fftKernelAt_AVX (base + 6 + i), nullptr);
        }
        for (int m = 0; m < 7; ++m)
        {
            EXPECT_EQ (fftKernelAt_AVX (base + 12 + m), plainComplex[half][m]) << base + 12 + m;
            EXPECT_EQ (fftScaledKernelAt_AVX (base + 19 + m), scaledComplex[half][m]) << base + 19 + m;
            EXPECT_EQ (fftScaledKernelAt_AVX (base + 12 + m), nullptr);
            EXPECT_EQ (fftKernelAt_AVX (base + 19 + m), nullptr);
        }
    }
    // The valid entries run from 0 to 51, two directions of 26, so -1 and 52 are the nearest
    // indices outside the table.
    EXPECT_EQ (fftKernelAt_AVX (-1), nullptr);
    EXPECT_EQ (fftKernelAt_AVX (52), nullptr);
    EXPECT_EQ (fftScaledKernelAt_AVX (52), nullptr);
}

// --- the 8- and 16-point real kernels, formula by formula ------------------------------------------

constexpr float h = 0.70710677f, r2 = 1.4142135f, c1 = 0.9238795f, s1 = 0.38268343f;

// Scalar model of the 8-point forward kernel. Sums and differences of samples four apart come
// first; the sums yield the even bins and the differences the odd ones. The grouping of each
// expression is part of the expectation, since regrouping float additions changes the rounding.
std::vector<float> forward8Formula (const float* x, float scale, bool scaled)
{
    float a[4], b[4];
    for (int n = 0; n < 4; ++n)
    {
        a[n] = x[n] + x[n + 4], b[n] = x[n] - x[n + 4];
        // The scale goes in right after the first additions and before the multiplications by h.
        // Scaling the finished outputs would be equal in exact arithmetic but could round to other
        // bits.
        if (scaled)
            a[n] *= scale, b[n] *= scale;
    }
    // Bins 1 and 3 share t and w and differ only in signs. A lone x[1] = 1 gives t = w = 0.7071,
    // so bin 1 is (0.7071, -0.7071) and bin 3 is (-0.7071, -0.7071).
    const float t = h * (b[1] - b[3]), w = h * (b[1] + b[3]);
    // Packed order: the real bins 0 and N/2 take the first two slots, then the real and imaginary
    // parts of bins 1 to 3 follow in pairs.
    return { (a[0] + a[2]) + (a[1] + a[3]), (a[0] + a[2]) - (a[1] + a[3]), b[0] + t, -(w + b[2]), a[0] - a[2], a[3] - a[1], b[0] - t, b[2] - w };
}

// Scalar model of the 16-point forward kernel, with the same opening step as the 8-point one on
// samples eight apart. The even bins come from a[] and the odd bins from b[].
std::vector<float> forward16Formula (const float* x, float scale, bool scaled)
{
    float a[8], b[8];
    for (int n = 0; n < 8; ++n)
    {
        a[n] = x[n] + x[n + 8], b[n] = x[n] - x[n + 8];
        if (scaled)
            a[n] *= scale, b[n] *= scale;
    }
    const float e0 = (a[0] + a[4]) + (a[2] + a[6]), e1 = (a[1] + a[5]) + (a[3] + a[7]);
    const float p = h * (a[1] - a[5]), q = h * (a[3] - a[7]);
    const float hd = h * (b[2] - b[6]), hs = h * (b[2] + b[6]);
    const float g1 = b[0] + hd, g2 = b[0] - hd, k1 = hs + b[4], k2 = hs - b[4];
    // The b[] terms at odd indices are rotated by c1 and s1. Their combinations serve two bins
    // each: u1 + u2 and j1 + j2 go into bins 1 and 7, while j1 - j2 and u2 - u1 go into bins 3 and
    // 5.
    const float u1 = c1 * b[1] - s1 * b[5], u2 = s1 * b[3] - c1 * b[7];
    const float j1 = s1 * b[1] + c1 * b[5], j2 = c1 * b[3] + s1 * b[7];
    // The pairs after the first two slots are bins 1 to 7. Mirrored bins k and 8 - k reuse the
    // same bracketed terms with other signs, as slots 2 and 14 do with g1 and u1 + u2, so an edit
    // to one usually needs its mirror changed too.
    return { e0 + e1,
             e0 - e1,
             g1 + (u1 + u2),
             -((j1 + j2) + k1),
             (a[0] - a[4]) + (p - q),
             -((p + q) + (a[2] - a[6])),
             g2 + (j1 - j2),
             (u2 - u1) - k2,
             (a[0] + a[4]) - (a[2] + a[6]),
             (a[3] + a[7]) - (a[1] + a[5]),
             g2 - (j1 - j2),
             (u2 - u1) + k2,
             (a[0] - a[4]) - (p - q),
             (a[2] - a[6]) - (p + q),
             g1 - (u1 + u2),
             k1 - (j1 + j2) };
}

// Scalar model of the 8-point inverse kernel, reading a packed spectrum and writing samples
// without dividing by N. Bins 1 and 3 are first folded into sums and differences, and the scale is
// applied to these eight values before anything else.
std::vector<float> inverse8Formula (const float* y, float scale, bool scaled)
{
    // Bin 2 is its own partner in this folding, so its parts are doubled instead of added to
    // another bin's. y[4] = 1 alone gives e = 2 and the samples 2, 0, -2, 0, 2, 0, -2, 0.
    float v[8] = { y[0] + y[1], y[0] - y[1], 2.0f * y[4], 2.0f * y[5], y[2] + y[6], y[2] - y[6], y[3] + y[7], y[3] - y[7] };
    if (scaled)
        for (float& value : v)
            value *= scale;
    const float u = v[0], vv = v[1], e = v[2], f = v[3], p = v[4], m = v[5], P = v[6], Q = v[7];
    std::vector<float> x (8);
    x[0] = (u + e) + 2.0f * p, x[4] = (u + e) - 2.0f * p;
    x[2] = (u - e) - 2.0f * Q, x[6] = (u - e) + 2.0f * Q;
    x[1] = (vv - f) + r2 * (m - P), x[5] = (vv - f) - r2 * (m - P);
    x[3] = (vv + f) - r2 * (m + P), x[7] = (vv + f) + r2 * (m + P);
    return x;
}

std::vector<float> inverse16Formula (const float* y, float scale, bool scaled)
{
    // Skips the multiplication altogether when unscaled, so one body describes both the plain and
    // the scaled kernel. The callers pass a scale of 0 with scaled = false, and it must not reach
    // the data.
    const auto sc = [&] (float value) { return scaled ? value * scale : value; };
    const float u = sc (y[0] + y[1]), v = sc (y[0] - y[1]), e = sc (2.0f * y[8]), f = sc (2.0f * y[9]);
    float p[4], m[4], P[4], Q[4];
    // Folds bin k with bin 8 - k; k = 1 combines y[2] with y[14] and y[3] with y[15]. The arrays
    // are indexed by bin, so slot 0 is never filled, and the lines below read only slots 1 to 3.
    for (int k = 1; k <= 3; ++k)
    {
        p[k] = sc (y[2 * k] + y[16 - 2 * k]), m[k] = sc (y[2 * k] - y[16 - 2 * k]);
        P[k] = sc (y[2 * k + 1] + y[17 - 2 * k]), Q[k] = sc (y[2 * k + 1] - y[17 - 2 * k]);
    }
    // These four values are the shared parts of the even samples; F, G, K and L below do the same
    // for the odd ones. Each feeds two samples eight apart, which differ only in the sign of the
    // odd bins' contribution.
    const float A = (u + e) + 2.0f * p[2], B = (u + e) - 2.0f * p[2], C = (u - e) - 2.0f * Q[2], D = (u - e) + 2.0f * Q[2];
    const float F = (v - f) + r2 * (m[2] - P[2]), G = (v + f) - r2 * (m[2] + P[2]);
    const float K = (v - f) - r2 * (m[2] - P[2]), L = (v + f) + r2 * (m[2] + P[2]);
    std::vector<float> x (16);
    // Pairs that share everything but the last sign; the upper sign for the first.
    const auto pair = [&] (int first, int second, float base, float term, bool plusFirst) {
        x[size_t (first)] = plusFirst ? base + term : base - term;
        x[size_t (second)] = plusFirst ? base - term : base + term;
    };
    pair (0, 8, A, 2.0f * (p[1] + p[3]), true);
    pair (4, 12, B, 2.0f * (Q[1] - Q[3]), false);
    pair (2, 10, C, r2 * ((p[1] - p[3]) - (Q[1] + Q[3])), true);
    pair (6, 14, D, r2 * ((p[1] - p[3]) + (Q[1] + Q[3])), false);
    pair (1, 9, F, 2.0f * (c1 * (m[1] - P[3]) - s1 * (P[1] - m[3])), true);
    pair (3, 11, G, 2.0f * (s1 * (m[1] + P[3]) - c1 * (P[1] + m[3])), true);
    pair (5, 13, K, 2.0f * (c1 * (P[1] - m[3]) + s1 * (m[1] - P[3])), false);
    pair (7, 15, L, 2.0f * (s1 * (P[1] + m[3]) + c1 * (m[1] + P[3])), false);
    return x;
}

// Zero results may carry either sign; every other bit is fixed.
void expectSameBitsButZeroSigns (const float* got, const std::vector<float>& expected, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Both sides must be zero for the comparison to be skipped; a NaN or a zero on one side
        // alone still goes to the bit check. ASSERT_EQ leaves only this helper, so the calling
        // loop carries on with its next case.
        if (! (got[i] == 0.0f && expected[i] == 0.0f))
        {
            ASSERT_EQ (bitsOf (got[i]), bitsOf (expected[i])) << what << " output " << i;
        }
    }
}

// Every seed runs the plain kernel, the scaled kernel with a fraction, and the scaled kernel with
// 1. The comparison length comes from the formula's result, so the 8-point cases ignore the rest
// of out.
TEST (FftSmallAVX, EightAndSixteenPointRealKernelsFollowTheirFormulasBitForBit)
{
    SKIP_WITHOUT_AVX();
    struct Case
    {
        const char* name;
        int points;
        FftKernel plain;
        FftScaledKernel scaled;
        std::vector<float> (*formula) (const float*, float, bool);
    };
    const Case cases[] = {
        { "forward 8", 8, rfftKernelFwd8_AVX, rfftKernelFwd8Scaled_AVX, forward8Formula },
        { "forward 16", 16, rfftKernelFwd16_AVX, rfftKernelFwd16Scaled_AVX, forward16Formula },
        { "inverse 8", 8, rfftKernelInv8_AVX, rfftKernelInv8Scaled_AVX, inverse8Formula },
        { "inverse 16", 16, rfftKernelInv16_AVX, rfftKernelInv16Scaled_AVX, inverse16Formula },
    };
    for (const auto& c : cases)
        for (unsigned seed = 0; seed < 200; ++seed)
        {
            auto x = randomSignal (c.points, seed);
            // A quarter of the signals are multiplied by a power of two, from 2^-19 at seed 1 to
            // 2^17 at seed 37. The factor is the same for a whole signal, so the ratios between
            // samples stay as they were.
            if (seed % 4 == 1)
                for (auto& v : x)
                    v = std::ldexp (v, int (seed % 40) - 20); // values of other magnitudes
            // Runs from 1/3 to 1/202. Factors that are not powers of two make the scaling round,
            // so a kernel that scales at another step than the formula can show up as different
            // bits.
            const float scale = 1.0f / float (seed + 3);
            float out[16];
            c.plain (x.data(), out);
            expectSameBitsButZeroSigns (out, c.formula (x.data(), 0.0f, false), c.name);
            c.scaled (x.data(), out, scale);
            expectSameBitsButZeroSigns (out, c.formula (x.data(), scale, true), c.name);
            c.scaled (x.data(), out, 1.0f);
            expectSameBitsButZeroSigns (out, c.formula (x.data(), 0.0f, false), c.name); // scale 1: the unscaled bits
        }
}

// --- every kernel against the reference, and the memory it touches ------------------------------

// The complex DFT of M interleaved values in long double.
std::vector<Real> referenceComplex (const std::vector<float>& z, int sign)
{
    // Unpacks real and imaginary neighbours, lets referenceDft overwrite the array, and
    // interleaves the result again. A sign of -1 asks for the forward transform and +1 for the
    // inverse.
    std::vector<Complex> a (z.size() / 2);
    for (size_t k = 0; k < a.size(); ++k)
        a[k] = Complex (z[2 * k], z[2 * k + 1]);
    referenceDft (a, sign);
    std::vector<Real> out (z.size());
    for (size_t k = 0; k < a.size(); ++k)
        out[2 * k] = a[k].real(), out[2 * k + 1] = a[k].imag();
    return out;
}

// Names a transform without saying whether it is the scaled form. That choice is passed separately
// to entryOf and call, so one case covers both twins.
struct KernelCase
{
    bool complex, inverse;
    int log2Points;
};

std::string nameOf (const KernelCase& c)
{
    return std::string (c.complex ? "complex " : "real ") + (c.inverse ? "inverse " : "forward ") + std::to_string (1 << c.log2Points);
}

// Yields 26 cases, 6 real and 7 complex for each direction. Running every case plain and scaled
// reaches all 52 table entries.
std::vector<KernelCase> everyKernel()
{
    std::vector<KernelCase> cases;
    for (bool inverse : { false, true })
    {
        for (int order = 0; order <= 5; ++order)
            cases.push_back ({ false, inverse, order });
        for (int m = 0; m <= 6; ++m)
            cases.push_back ({ true, inverse, m });
    }
    return cases;
}

// Uses the layout the kernel table test pins down. The scaled inverse complex 8-point kernel, for
// example, is 26 + 19 + 3 = 48. A new kernel size would shift the group offsets here and in every
// literal entry number of these tests.
int entryOf (const KernelCase& c, bool scaled)
{
    const int group = c.complex ? (scaled ? 19 : 12) : (scaled ? 6 : 0);
    return (c.inverse ? 26 : 0) + group + c.log2Points;
}

// One call of a kernel from src to dst.
void call (const KernelCase& c, bool scaled, const float* src, float* dst, float scale)
{
    // The same flag picks the reader and the group in entryOf. They have to agree, because the
    // other reader returns null for that entry and the null pointer would then be called. A plain
    // kernel ignores the scale argument.
    if (scaled)
        fftScaledKernelAt_AVX (entryOf (c, scaled)) (src, dst, scale);
    else
        fftKernelAt_AVX (entryOf (c, scaled)) (src, dst);
}

std::vector<Real> referenceOf (const KernelCase& c, const std::vector<float>& x)
{
    if (c.complex)
        return referenceComplex (x, c.inverse ? +1 : -1);
    // A one-point real signal has no separate N/2 bin to pack, so its transform is the value
    // itself. One-point complex input holds two floats and has already gone through the DFT above.
    if (x.size() == 1)
        return { Real (x[0]) };
    return c.inverse ? referenceInverse (x) : referenceForward (x);
}

TEST (FftSmallAVX, EveryKernelMatchesTheReferenceAndRoundTrips)
{
    SKIP_WITHOUT_AVX();
    for (const auto& c : everyKernel())
    {
        const int points = 1 << c.log2Points, floats = c.complex ? 2 * points : points;
        // The transform length, not the float count: a complex kernel of 64 points handles 128
        // floats but has n = 64, which sets both the error bound and the 1/n factor.
        const int64_t n = c.complex ? points : floats;
        for (unsigned seed = 0; seed < 5; ++seed)
        {
            const auto x = randomSignal (floats, seed + 17u * unsigned (c.log2Points));
            std::vector<float> out (static_cast<size_t> (floats));
            call (c, false, x.data(), out.data(), 0.0f);
            const auto expected = referenceOf (c, x);
            // Only the real forward kernels produce a packed spectrum. Complex outputs are plain
            // interleaved values and the real inverse gives samples, so the error is measured
            // without the packed layout for those.
            const bool packed = ! c.complex && ! c.inverse;
            EXPECT_LT (relativeError (out.data(), expected, packed), typical (n)) << nameOf (c);

            // n is a power of two, so 1/n is exact in float, and the expected values are
            // multiplied by that same float.
            const float scale = 1.0f / float (n);
            call (c, true, x.data(), out.data(), scale);
            std::vector<Real> scaledExpected (expected);
            for (auto& v : scaledExpected)
                v *= Real (scale);
            EXPECT_LT (relativeError (out.data(), scaledExpected, packed), typical (n) + 2 * u) << "scaled " << nameOf (c);
        }

        // Forward then inverse gives n times the input; the scaled twins with 1/n undo it.
        const auto x = randomSignal (floats, 99u);
        // Both copies get their direction set, so the direction of the case itself does not
        // matter. The plain forward kernel followed by the scaled inverse one also shows that the
        // two agree on the layout in between.
        KernelCase forward = c, inverse = c;
        forward.inverse = false, inverse.inverse = true;
        std::vector<float> spectrum (static_cast<size_t> (floats)), back (static_cast<size_t> (floats));
        call (forward, false, x.data(), spectrum.data(), 0.0f);
        call (inverse, true, spectrum.data(), back.data(), 1.0f / float (n));
        const std::vector<Real> input (x.begin(), x.end());
        EXPECT_LT (relativeError (back.data(), input, false), 2 * typical (n) + 2 * u) << "round trip " << nameOf (c);
    }
}

// Exactly the output floats are written (canaries at both ends), the source is left alone, and in
// place or at any alignment the bits are the same.
TEST (FftSmallAVX, KernelsTouchOnlyTheirOutputAndIgnoreAlignment)
{
    SKIP_WITHOUT_AVX();
    constexpr float canary = -1234.5f;
    for (const auto& c : everyKernel())
        for (bool scaled : { false, true })
        {
            const int floats = c.complex ? 2 << c.log2Points : 1 << c.log2Points;
            const auto x = randomSignal (floats, 5u);
            std::vector<float> reference (static_cast<size_t> (floats));
            // The kernel's own first output is the yardstick here. Accuracy is covered by the test
            // above; this one asks whether the bits depend on where the buffers lie.
            call (c, scaled, x.data(), reference.data(), 0.25f);

            // Room for the largest case: 128 floats starting at 16 + 8 end at 152, which leaves 8
            // canaries behind them and at least 16 in front. With the arrays on 32-byte
            // boundaries, shifts 0 and 8 are aligned for AVX and 1, 3 and 5 are not.
            alignas (32) float source[160], target[160];
            for (int srcShift : { 0, 1, 3, 8 })
                for (int dstShift : { 0, 1, 5, 8 })
                    for (bool inPlace : { false, true })
                    {
                        std::fill (std::begin (source), std::end (source), canary);
                        std::fill (std::begin (target), std::end (target), canary);
                        float* src = source + 16 + srcShift;
                        float* dst = inPlace ? src : target + 16 + dstShift;
                        std::copy (x.begin(), x.end(), src);
                        call (c, scaled, src, dst, 0.25f);
                        const std::string where = nameOf (c) + (scaled ? " scaled" : "") + " src+" + std::to_string (srcShift)
                                                  + " dst+" + std::to_string (dstShift) + (inPlace ? " in place" : "");
                        ASSERT_EQ (std::memcmp (dst, reference.data(), size_t (floats) * sizeof (float)), 0) << where;
                        // In place the output lies in source, so that is the array to search for
                        // stray writes. The offset is taken from dst itself and holds for both
                        // arrangements.
                        float* const region = inPlace ? source : target;
                        const int offset = int (dst - region);
                        for (int i = 0; i < 160; ++i)
                        {
                            if (i < offset || i >= offset + floats)
                            {
                                ASSERT_EQ (region[i], canary) << where << ": wrote float " << i - offset;
                            }
                        }
                        if (! inPlace)
                        {
                            ASSERT_EQ (std::memcmp (src, x.data(), size_t (floats) * sizeof (float)), 0) << where << ": the source changed";
                        }
                    }
        }
}

TEST (FftSmallAVX, OnePointKernelsKeepTheBitsAndScaledOnesMultiply)
{
    SKIP_WITHOUT_AVX();
    // A NaN with payload bits, a negative zero and the float just above 1. Arithmetic such as
    // adding zero would turn -0 into +0, so an unchanged pattern points to a plain copy, and the
    // check has to compare bits.
    const uint32_t nanPayload = 0x7FC12345u, negativeZero = 0x80000000u;
    for (uint32_t pattern : { nanPayload, negativeZero, 0x3F800001u })
    {
        float in[2], out[2] = { 0.0f, 0.0f };
        std::memcpy (&in[0], &pattern, 4);
        std::memcpy (&in[1], &pattern, 4);
        // Entries 0 and 26 are the one-point real kernels of the two directions and 12 is the
        // forward complex one, which must carry both floats over.
        fftKernelAt_AVX (0) (in, out);
        EXPECT_EQ (bitsOf (out[0]), pattern);
        fftKernelAt_AVX (26) (in, out);
        EXPECT_EQ (bitsOf (out[0]), pattern);
        fftKernelAt_AVX (12) (in, out);
        EXPECT_EQ (bitsOf (out[0]), pattern);
        EXPECT_EQ (bitsOf (out[1]), pattern);
    }
    // The products 1.5 and -2.5 are exact in float, so equality can be asked for instead of a
    // tolerance.
    float in[2] = { 3.0f, -5.0f }, out[2];
    rfftKernel1Scaled_AVX (in, out, 0.5f);
    EXPECT_EQ (out[0], 1.5f);
    cfftKernel1Scaled_AVX (in, out, 0.5f);
    EXPECT_EQ (out[0], 1.5f);
    EXPECT_EQ (out[1], -2.5f);
}

// Facts of the transforms themselves: impulses, constants, the alternating signal, single bins.
TEST (FftSmallAVX, ImpulsesConstantsAndSingleBins)
{
    SKIP_WITHOUT_AVX();
    for (int order = 1; order <= 5; ++order)
    {
        const int n = 1 << order;
        std::vector<float> x (size_t (n), 0.0f), out (static_cast<size_t> (n));
        x[0] = 1.0f;
        fftKernelAt_AVX (order) (x.data(), out.data());
        // An impulse at sample 0 has the value 1 in every bin. In packed order for N = 8 that
        // reads 1 1 1 0 1 0 1 0: slots 0 and 1 are both real bins, and from there odd slots are
        // imaginary parts. EXPECT_EQ accepts -0 for the zeros.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (out[size_t (i)], (i < 2 || i % 2 == 0) ? 1.0f : 0.0f) << "impulse, N " << n << " bin " << i;

        std::fill (x.begin(), x.end(), 0.75f);
        fftKernelAt_AVX (order) (x.data(), out.data());
        // Every partial sum of the constant 0.75 is exact at these lengths, 24 for N = 32, so bin
        // 0 is compared exactly while the cancelling bins get a tolerance.
        EXPECT_EQ (out[0], 0.75f * float (n));
        for (int i = 1; i < n; ++i)
            EXPECT_NEAR (out[size_t (i)], 0.0, 1e-6) << "constant, N " << n;

        for (int i = 0; i < n; ++i)
            x[size_t (i)] = i % 2 == 0 ? 1.0f : -1.0f;
        fftKernelAt_AVX (order) (x.data(), out.data());
        // The alternating signal is the wave of bin N/2, which the packed layout keeps in slot 1;
        // for N = 4 the samples 1, -1, 1, -1 put 4 there.
        EXPECT_EQ (out[1], float (n));
        for (int i = 0; i < n; ++i)
        {
            if (i != 1)
            {
                EXPECT_NEAR (out[size_t (i)], 0.0, 1e-6) << "alternating, N " << n;
            }
        }

        // The inverse of X (0) = 1 is all ones; of Re X (1) = 1 it is 2 cos (2 pi t / N).
        std::fill (x.begin(), x.end(), 0.0f);
        x[0] = 1.0f;
        fftKernelAt_AVX (26 + order) (x.data(), out.data());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (out[size_t (i)], 1.0f);
        // With N = 2 the spectrum is just the two real end bins; x[2] would lie past the end of
        // the vector.
        if (n >= 4)
        {
            x[0] = 0.0f, x[2] = 1.0f;
            fftKernelAt_AVX (26 + order) (x.data(), out.data());
            // The factor 2 comes from the mirrored bin, which the packed form leaves implied. For
            // N = 4 the samples are 2, 0, -2, 0.
            for (int t = 0; t < n; ++t)
                EXPECT_NEAR (out[size_t (t)], 2.0 * std::cos (6.283185307179586 * t / n), 1e-6) << "N " << n << " t " << t;
        }
    }
    for (int m = 0; m <= 6; ++m)
    {
        const int points = 1 << m;
        std::vector<float> z (size_t (2 * points), 0.0f), out (size_t (2 * points));
        z[0] = 1.0f;
        // The plain complex kernels of both directions: 38 is 26 + 12. An impulse gives the same
        // all-ones result whichever sign the transform uses.
        for (int entry : { 12 + m, 38 + m })
        {
            fftKernelAt_AVX (entry) (z.data(), out.data());
            for (int k = 0; k < points; ++k)
            {
                EXPECT_EQ (out[size_t (2 * k)], 1.0f) << "impulse, M " << points;
                EXPECT_EQ (out[size_t (2 * k + 1)], 0.0f) << "impulse, M " << points;
            }
        }
    }
}

// --- orders 0 to 7 through the interface ---------------------------------------------------------

class FftSmallOrders : public testing::TestWithParam<int>
{
protected:
    // A skip during SetUp keeps the test body from running, so the TEST_P bodies need no check of
    // their own.
    void SetUp() override
    {
        if (! avxUsable())
            GTEST_SKIP() << "the processor has no AVX";
    }
};

// Set-up memory of exactly the reported size, at an odd address, with canaries on both sides; a heap
// block of just that size as well, so that AddressSanitizer sees any access past it.
struct ExactSpec
{
    static constexpr int pad = 64;
    static constexpr uint8_t canary = 0x5A;

    ExactSpec (int order, int flag)
    {
        int initBytes = 0, workBytes = 0;
        sizeResult = rfftGetSize_AVX (order, flag, 1, &specBytes, &initBytes, &workBytes);
        unused = initBytes + workBytes;
        // The 32 extra bytes cover the shift made on the next line, so at least 64 canary bytes
        // remain on each side of the reported size.
        storage.assign (size_t (specBytes + 2 * pad + 32), canary);
        // Moves up to the next 32-byte boundary and then one byte further, so the address is
        // always 1 modulo 32. If storage.data() + pad is 16 past a boundary, the shift is 16 + 1 =
        // 17 bytes.
        memory = storage.data() + pad + 1 + (32 - (reinterpret_cast<uintptr_t> (storage.data() + pad) & 31)) % 32;
        exact.reset (new uint8_t[size_t (specBytes)]);
        initResult = rfftInit_AVX (&spec, order, flag, 1, memory, nullptr);
        RealFftSpec* other = nullptr;
        exactResult = rfftInit_AVX (&other, order, flag, 1, exact.get(), nullptr);
    }

    // Looks at every byte in front of memory and behind the reported size, not at the record in
    // between. It can be asked again after transforms, since those must not write there either.
    bool canariesHold() const
    {
        for (const uint8_t* p = storage.data(); p < memory; ++p)
            if (*p != canary)
                return false;
        for (const uint8_t* p = memory + specBytes; p < storage.data() + storage.size(); ++p)
            if (*p != canary)
                return false;
        return true;
    }

    // The results are kept because a constructor cannot use the ASSERT macros; tests must check
    // initResult before they touch spec. The spec is set up in storage, so it may be used only
    // while this object lives.
    int specBytes = 0, unused = -1, sizeResult = -1, initResult = -1, exactResult = -1;
    std::vector<uint8_t> storage;
    uint8_t* memory = nullptr;
    std::unique_ptr<uint8_t[]> exact;
    RealFftSpec* spec = nullptr;
};

TEST_P (FftSmallOrders, SetUpStaysInsideTheReportedSizeAndNeedsNoOtherBuffer)
{
    const int order = GetParam();
    for (int flag : { 1, 2, 4, 8 })
    {
        ExactSpec s (order, flag);
        ASSERT_EQ (s.sizeResult, status::ok);
        EXPECT_EQ (s.unused, 0) << "orders up to 7 need no init or work buffer";
        ASSERT_EQ (s.initResult, status::ok);
        ASSERT_EQ (s.exactResult, status::ok);
        EXPECT_TRUE (s.canariesHold()) << "order " << order << " flag " << flag;
        EXPECT_EQ (s.spec->tag, RealFftSpec::validTag);
        EXPECT_EQ (s.spec->workBytes, 0);
        // The memory handed over starts one byte past a 32-byte boundary, so the record has to
        // begin at least 31 bytes further in, and the reported size must include that gap.
        EXPECT_EQ (reinterpret_cast<uintptr_t> (s.spec) % 32, 0u);
        if (order >= 5)
        {
            const auto* start = reinterpret_cast<const uint8_t*> (s.spec);
            const auto* split = reinterpret_cast<const uint8_t*> (s.spec->splitTwiddles);
            const auto* merge = reinterpret_cast<const uint8_t*> (s.spec->mergeTwiddles);
            EXPECT_EQ (split - start, 160); // the first boundary behind the header
            // Each entry takes 8 bytes. Order 5 has 32 / 4 = 8 entries, 64 bytes, and order 7 has
            // 32 entries, 256 bytes; the merge table follows with no gap.
            EXPECT_EQ (merge - split, 8 << (order - 2)); // N/4 entries
            EXPECT_LE (merge + (8 << (order - 2)), s.memory + s.specBytes);
        }
    }
}

// Forward and inverse against the reference, the round trip, and every scaling flag.
TEST_P (FftSmallOrders, TransformsMatchTheReferenceUnderEveryFlag)
{
    const int order = GetParam();
    const int64_t n = int64_t (1) << order;
    const auto x = randomSignal (n, 40u + unsigned (order));
    const auto packed = randomSignal (n, 80u + unsigned (order));
    const std::vector<Real> forwardExpected = n == 1 ? std::vector<Real> { x[0] } : referenceForward (x);
    const std::vector<Real> inverseExpected = n == 1 ? std::vector<Real> { packed[0] } : referenceInverse (packed);

    struct Case
    {
        int flag;
        double forwardFactor, inverseFactor;
    };
    const double root = 1.0 / std::sqrt (double (n));
    // Flag 8 leaves both directions unscaled, 1 and 2 put 1/N on the forward or the inverse side,
    // and 4 puts 1/sqrt(N) on each. For N = 16 these factors are 1/16 and 1/4.
    for (const Case c : { Case { 8, 1.0, 1.0 }, Case { 1, 1.0 / double (n), 1.0 }, Case { 2, 1.0, 1.0 / double (n) }, Case { 4, root, root } })
    {
        ExactSpec s (order, c.flag);
        ASSERT_EQ (s.initResult, status::ok);
        // The outputs are filled with -7 beforehand, so a slot the transform fails to write holds
        // a wrong value rather than a plausible zero.
        std::vector<float> spectrum (size_t (n), -7.0f), samples (size_t (n), -7.0f), back (static_cast<size_t> (n));
        ASSERT_EQ (rfftForward_AVX (x.data(), spectrum.data(), s.spec, nullptr), status::ok);
        std::vector<Real> expected (forwardExpected);
        for (auto& v : expected)
            v *= Real (c.forwardFactor);
        EXPECT_LT (relativeError (spectrum.data(), expected, true), typical (n) + 2 * u) << "forward, flag " << c.flag << " N " << n;

        ASSERT_EQ (rfftInverse_AVX (packed.data(), samples.data(), s.spec, nullptr), status::ok);
        expected = inverseExpected;
        for (auto& v : expected)
            v *= Real (c.inverseFactor);
        EXPECT_LT (relativeError (samples.data(), expected, false), typical (n) + 2 * u) << "inverse, flag " << c.flag << " N " << n;

        ASSERT_EQ (rfftInverse_AVX (spectrum.data(), back.data(), s.spec, nullptr), status::ok);
        std::vector<Real> input (x.begin(), x.end());
        // Only the unscaled pair multiplies the input by N. Under the other flags the two factors
        // have the product 1/N, as 1/8 times 1/8 does for N = 64, and the input comes back.
        for (auto& v : input)
            v *= Real (c.flag == 8 ? double (n) : 1.0);
        EXPECT_LT (relativeError (back.data(), input, false), 2 * typical (n) + 4 * u) << "round trip, flag " << c.flag << " N " << n;
        EXPECT_TRUE (s.canariesHold());
    }
}

// The outputs are exactly N floats; in place and at odd offsets the bits are the same.
TEST_P (FftSmallOrders, EveryBufferArrangementGivesTheSameBitsAndWritesOnlyTheOutput)
{
    const int order = GetParam();
    const int n = 1 << order;
    constexpr float canary = 9.5e30f;
    // One flag without scaling and one that scales both directions, so the forward and the inverse
    // transform are each run both ways.
    for (int flag : { 8, 4 })
    {
        ExactSpec s (order, flag);
        ASSERT_EQ (s.initResult, status::ok);
        using Transform = KernelStatus (*) (const float*, float*, const RealFftSpec*, void*);
        for (Transform transform : { Transform (rfftForward_AVX), Transform (rfftInverse_AVX) })
        {
            const auto x = randomSignal (n, 3u);
            std::vector<float> reference (static_cast<size_t> (n));
            ASSERT_EQ (transform (x.data(), reference.data(), s.spec, nullptr), status::ok);
            // Of the 64 spare floats 16 lie in front of the data. The largest shift, 7, still
            // leaves 41 behind it for canaries.
            std::vector<float> storage (size_t (n) + 64), out (size_t (n) + 64);
            for (int srcShift : { 0, 1, 3 })
                for (int dstShift : { 0, 1, 7 })
                    for (bool inPlace : { false, true })
                    {
                        std::fill (storage.begin(), storage.end(), canary);
                        std::fill (out.begin(), out.end(), canary);
                        float* src = storage.data() + 16 + srcShift;
                        float* dst = inPlace ? src : out.data() + 16 + dstShift;
                        std::copy (x.begin(), x.end(), src);
                        ASSERT_EQ (transform (src, dst, s.spec, nullptr), status::ok);
                        ASSERT_EQ (std::memcmp (dst, reference.data(), size_t (n) * sizeof (float)), 0)
                            << "N " << n << " src+" << srcShift << " dst+" << dstShift << (inPlace ? " in place" : "");
                        const auto& region = inPlace ? storage : out;
                        const auto offset = size_t (dst - region.data());
                        for (size_t i = 0; i < region.size(); ++i)
                        {
                            if (i < offset || i >= offset + size_t (n))
                            {
                                ASSERT_EQ (region[i], canary) << "N " << n << ": wrote float " << int64_t (i) - int64_t (offset);
                            }
                        }
                        if (! inPlace)
                        {
                            ASSERT_EQ (std::memcmp (src, x.data(), size_t (n) * sizeof (float)), 0) << "the source changed";
                        }
                    }
        }
    }
}

// Orders 0 and 1 are the formulas themselves.
TEST (FftSmallAVX, OrdersZeroAndOneThroughTheInterface)
{
    SKIP_WITHOUT_AVX();
    ExactSpec zero (0, 8), one (1, 8);
    ASSERT_EQ (zero.initResult, status::ok);
    ASSERT_EQ (one.initResult, status::ok);
    // The value is built from its bits so that the payload is known. With N = 1 and no scaling the
    // transform must hand the pattern through unchanged in both directions.
    float nan;
    const uint32_t payload = 0x7FC00ABCu;
    std::memcpy (&nan, &payload, 4);
    float out = 0.0f;
    ASSERT_EQ (rfftForward_AVX (&nan, &out, zero.spec, nullptr), status::ok);
    EXPECT_EQ (bitsOf (out), payload);
    ASSERT_EQ (rfftInverse_AVX (&nan, &out, zero.spec, nullptr), status::ok);
    EXPECT_EQ (bitsOf (out), payload);

    const float x[2] = { 3.0f, 0.5f };
    float y[2];
    ASSERT_EQ (rfftForward_AVX (x, y, one.spec, nullptr), status::ok);
    // By hand: 3 + 0.5 = 3.5 and 3 - 0.5 = 2.5, and the inverse gives 3.5 + 2.5 = 6 and 3.5 - 2.5
    // = 1. That is twice the input, as flag 8 never divides. The inverse runs in place.
    EXPECT_EQ (y[0], 3.5f);
    EXPECT_EQ (y[1], 2.5f);
    ASSERT_EQ (rfftInverse_AVX (y, y, one.spec, nullptr), status::ok);
    EXPECT_EQ (y[0], 6.0f);
    EXPECT_EQ (y[1], 1.0f);
}

// Range leaves out its end, so this instantiates orders 0 to 7.
INSTANTIATE_TEST_SUITE_P (SmallOrders, FftSmallOrders, testing::Range (0, 8),
                          [] (const auto& testInfo) { return "order" + std::to_string (testInfo.param); });
} // namespace
