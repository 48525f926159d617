/*
 * Runs each kernel build over many lengths and array placements and compares every output element
 * with a scalar reference computed in the test. A table of function pointers lets one loop body
 * serve the SSE4 and SSE3 builds; the scaled 16-bit kernels also have an AVX build and so bring a
 * table of their own. Inputs come from one shared generator, with edge values then written over
 * the first elements. Results are read back through PlacedArray, whose canaries show whether a
 * kernel wrote outside its output.
 */
#include "KernelTestSupport.h"

#include "foundation/vector/ComplexTypeKernels.h"

#include <cmath>
#include <cstring>
#include <limits>

// Absolute values and complex magnitudes of doubles and integers, every build they exist in: against
// the element-wise double computation, exact integer rounding and the saturation rules.
namespace
{
using namespace kerneltest;
namespace k = tavrin::kernels;

// Lengths on both sides of 4, 8 and 16, so that runs shorter than a vector, whole vectors and
// leftover tails all occur.
const int lengths[] = { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 100 };
const size_t offsets[] = { 0, 4, 8, 12, 2 };

// One row of kernels for one build. For the interleaved magnitudes the length counts complex
// values, so the source holds twice as many numbers as the destination. The last argument of
// magI32Scaled is a power of two to divide by: the result is the magnitude times 2^-scale.
struct TypeBuild
{
    const char* name;
    void (*absF64) (const double*, double*, int);
    void (*absI16) (const int16_t*, int16_t*, int);
    void (*absI32) (const int32_t*, int32_t*, int);
    void (*magF64) (const double*, double*, int);
    void (*magSplitF64) (const double*, const double*, double*, int);
    void (*magI16ToF32) (const int16_t*, float*, int);
    void (*magI32Scaled) (const int32_t*, int32_t*, int, int32_t);
};

// Builds a row by pasting the suffix onto each kernel name. The order must follow the fields of
// TypeBuild: absF64 and magF64 have the same signature, so swapping those two would still compile
// and test the wrong kernel.
#define TALVO_TYPE_BUILD(B)                                                                                             \
    {                                                                                                                   \
#B, k::vecAbsF64_##B, k::vecAbsI16_##B, k::vecAbsI32_##B, k::cplxMagnitudeF64_##B, k::cplxMagnitudeSplitF64_##B, \
            k::cplxMagnitudeI16ToF32_##B, k::cplxMagnitudeI32Scaled_##B                                                 \
    }
const TypeBuild typeBuilds[] = { TALVO_TYPE_BUILD (SSE4), TALVO_TYPE_BUILD (SSE3) };

// Shared by all tests here and never reseeded, so the values a test draws depend on which tests
// ran before it. A failure seen in a full run may need the same test order to come back.
std::mt19937 rng (11);

// Both bounds are inclusive. Drawing in int64_t lets the full 16-bit and 32-bit ranges be passed
// without overflow, and the cast loses nothing as long as lo and hi fit in T.
template <typename T>
std::vector<T> integers (size_t n, int64_t lo, int64_t hi)
{
    std::uniform_int_distribution<int64_t> d (lo, hi);
    std::vector<T> v (n);
    for (auto& x : v)
        x = T (d (rng));
    return v;
}

TEST (ComplexTypeKernels, AbsoluteValuesSaturate)
{
    for (const auto& b : typeBuilds)
        for (const int len : lengths)
            for (const size_t offset : offsets)
            {
                auto s16 = integers<int16_t> (size_t (len), -32768, 32767);
                auto s32 = integers<int32_t> (size_t (len), INT32_MIN, INT32_MAX);
                auto d = std::vector<double> (static_cast<size_t> (len));
                // Spreads the doubles over about 40 binary exponents and flips the sign of every
                // third one, so both signs occur with fractions as well as whole numbers.
                for (size_t i = 0; i < d.size(); ++i)
                    d[i] = (i % 3 == 0 ? -1.0 : 1.0) * std::ldexp (double (s32[i]), -int (i % 40));
                // The edge values go first so that even length 1 tests them. The two integer
                // minimums have no positive counterpart in their type and must saturate.
                s16[0] = -32768;
                s32[0] = INT32_MIN;
                d[0] = -0.0;
                PlacedArray<int16_t> a16 (s16, offset), o16 (std::vector<int16_t> (static_cast<size_t> (len)), 6);
                PlacedArray<int32_t> a32 (s32, offset), o32 (std::vector<int32_t> (static_cast<size_t> (len)), 8);
                PlacedArray<double> ad (d, offset), od (std::vector<double> (static_cast<size_t> (len)), 24);
                b.absI16 (a16.data(), o16.data(), len);
                b.absI32 (a32.data(), o32.data(), len);
                b.absF64 (ad.data(), od.data(), len);
                const auto r16 = o16.values();
                const auto r32 = o32.values();
                const auto rd = od.values();
                for (int i = 0; i < len; ++i)
                {
                    EXPECT_EQ (r16[size_t (i)], s16[size_t (i)] == -32768 ? 32767 : std::abs (s16[size_t (i)])) << b.name << " " << s16[size_t (i)];
                    // INT32_MIN is singled out before std::abs, which is undefined for it. The
                    // 16-bit line above has no such problem, because its operand is promoted to
                    // int.
                    EXPECT_EQ (r32[size_t (i)], s32[size_t (i)] == INT32_MIN ? INT32_MAX : std::abs (s32[size_t (i)])) << b.name;
                    // The sign is checked separately because -0.0 compares equal to 0.0, so the
                    // next line alone would accept a kernel that left the sign of d[0] in place.
                    EXPECT_EQ (std::signbit (rd[size_t (i)]), false);
                    EXPECT_EQ (rd[size_t (i)], std::fabs (d[size_t (i)]));
                }
                EXPECT_TRUE (o16.canariesIntact() && o32.canariesIntact() && od.canariesIntact()) << b.name << " " << len;
            }
}

TEST (ComplexTypeKernels, DoubleAndSixteenBitMagnitudes)
{
    for (const auto& b : typeBuilds)
        for (const int len : lengths)
            for (const size_t offset : offsets)
            {
                std::vector<double> pairs (2 * size_t (len)), re (static_cast<size_t> (len)), im (static_cast<size_t> (len)), expected (static_cast<size_t> (len));
                for (int i = 0; i < len; ++i)
                {
                    // The exponent varies from -30 to 29, so either part may dominate the sum. The
                    // squares stay near 1.5e36 at most, far from overflow in double.
                    re[size_t (i)] = pairs[2 * size_t (i)] = std::ldexp (double (rng()) - 2e9, int (rng() % 60) - 30);
                    im[size_t (i)] = pairs[2 * size_t (i) + 1] = double (rng()) * 1e-3;
                    expected[size_t (i)] = std::sqrt (re[size_t (i)] * re[size_t (i)] + im[size_t (i)] * im[size_t (i)]);
                }
                PlacedArray<double> src (pairs, offset), r (re, 8), m (im, offset), dst (expected, 16);
                b.magF64 (src.data(), dst.data(), len);
                EXPECT_EQ (dst.values(), expected) << b.name << " correctly rounded root, len " << len;
                b.magSplitF64 (r.data(), m.data(), dst.data(), len);
                EXPECT_EQ (dst.values(), expected) << b.name << " split, len " << len;
                EXPECT_TRUE (dst.canariesIntact());

                auto s = integers<int16_t> (2 * size_t (len), -32768, 32767);
                // The first pair's squares add up to 2^31, one more than an int32_t holds, so a
                // signed 32-bit sum would wrap. The second pair gives the zero case checked below.
                if (len > 2)
                    s[0] = s[1] = -32768, s[2] = s[3] = 0;
                PlacedArray<int16_t> p16 (s, offset);
                PlacedArray<float> out (std::vector<float> (static_cast<size_t> (len)), 4);
                b.magI16ToF32 (p16.data(), out.data(), len);
                const auto got = out.values();
                for (int i = 0; i < len; ++i)
                {
                    const double exact = std::sqrt (double (s[2 * size_t (i)]) * s[2 * size_t (i)] + double (s[2 * size_t (i) + 1]) * s[2 * size_t (i) + 1]);
                    // A relative tolerance is useless at zero, so the result must be +0 bit for
                    // bit, which rules out -0 and NaN. Elsewhere about nine float epsilons of
                    // error are allowed.
                    if (exact == 0)
                        EXPECT_EQ (bitsOf (got[size_t (i)]), 0u) << b.name;
                    else
                        EXPECT_NEAR (got[size_t (i)], exact, 1.1e-6 * exact) << b.name << " " << s[2 * size_t (i)] << ", " << s[2 * size_t (i) + 1];
                }
                EXPECT_TRUE (out.canariesIntact());
            }
}

// The exact rounding: sqrt (s) 2^-scale to nearest, an exact half to even, saturated to 32767.
int16_t exactScaled (int32_t re, int32_t im, int scale)
{
    // The squares add up to at most 2^31 and the scaling is by a power of two, so only the root
    // itself can be inexact.
    const long double v = std::sqrt ((long double) re * re + (long double) im * im) * std::ldexp (1.0L, -scale);
    const long double r = std::nearbyint (v); // the default mode: ties to even
    // Clamping comes before the cast, since converting an out-of-range value to int16_t is
    // undefined. No lower clamp is needed because a magnitude is never negative.
    return int16_t (std::min (r, 32767.0L));
}

TEST (ComplexTypeKernels, ScaledSixteenBitMagnitudesRoundExactly)
{
    using Scaled = void (*) (const int16_t*, int16_t*, int, int32_t);
    using SplitScaled = void (*) (const int16_t*, const int16_t*, int16_t*, int, int32_t);
    struct ScaledBuild
    {
        const char* name;
        Scaled interleaved;
        SplitScaled split;
    };
    const ScaledBuild scaledBuilds[] = {
        { "AVX", k::cplxMagnitudeI16Scaled_AVX, k::cplxMagnitudeSplitI16Scaled_AVX },
        { "SSE4", k::cplxMagnitudeI16Scaled_SSE4, k::cplxMagnitudeSplitI16Scaled_SSE4 },
        { "SSE3", k::cplxMagnitudeI16Scaled_SSE3, k::cplxMagnitudeSplitI16Scaled_SSE3 },
    };
    for (const auto& b : scaledBuilds)
    {
        // The edge cases: (3, 4), (7, 0), (5, 12), (-32768, -32768), (0, 0), (20000, 0) at scales 0, 1, -1.
        struct Case
        {
            int16_t re, im;
            int scale;
            int16_t expected;
        };
        // The halves show ties going to even: (3, 4) at scale 1 is 2.5 and gives 2, (7, 0) is 3.5
        // and gives 4, (5, 12) is 6.5 and gives 6. The largest pair is about 46340.95, which
        // saturates at scale 0 but fits as 23170 at scale 1.
        const Case cases[] = { { 3, 4, 0, 5 },   { -32768, -32768, 0, 32767 }, { 0, 0, 0, 0 },      { 3, 4, 1, 2 },
                               { 7, 0, 1, 4 },   { 5, 12, 1, 6 },              { -32768, -32768, 1, 23170 },
                               { 3, 4, -1, 10 }, { 20000, 0, -1, 32767 } };
        for (const auto& c : cases)
        {
            const int16_t pair[] = { c.re, c.im };
            int16_t out = -1;
            b.interleaved (pair, &out, 1, c.scale);
            EXPECT_EQ (out, c.expected) << b.name << " (" << c.re << ", " << c.im << ") scale " << c.scale;
            b.split (&c.re, &c.im, &out, 1, c.scale);
            EXPECT_EQ (out, c.expected) << b.name << " split";
        }
        for (const int scale : { -3, -1, 0, 1, 2, 5, 9 })
            for (const int len : lengths)
            {
                // Negative scales multiply, so full-range inputs would mostly saturate and hide
                // rounding errors. With 3000 as the limit the largest result at scale -3 is about
                // 33941, so saturation remains possible but rare.
                auto s = integers<int16_t> (2 * size_t (len), scale < 0 ? -3000 : -32768, scale < 0 ? 3000 : 32767);
                std::vector<int16_t> re (static_cast<size_t> (len)), im (static_cast<size_t> (len));
                for (int i = 0; i < len; ++i)
                    re[size_t (i)] = s[2 * size_t (i)], im[size_t (i)] = s[2 * size_t (i) + 1];
                PlacedArray<int16_t> src (s, 2), r (re, 6), m (im, 0), dst (std::vector<int16_t> (static_cast<size_t> (len)), 10), dst2 (std::vector<int16_t> (static_cast<size_t> (len)), 0);
                b.interleaved (src.data(), dst.data(), len, scale);
                b.split (r.data(), m.data(), dst2.data(), len, scale);
                const auto got = dst.values(), got2 = dst2.values();
                for (int i = 0; i < len; ++i)
                {
                    const auto expected = exactScaled (re[size_t (i)], im[size_t (i)], scale);
                    EXPECT_EQ (got[size_t (i)], expected) << b.name << " (" << re[size_t (i)] << ", " << im[size_t (i)] << ") scale " << scale;
                    EXPECT_EQ (got2[size_t (i)], expected) << b.name << " split";
                }
                EXPECT_TRUE (dst.canariesIntact() && dst2.canariesIntact());
            }
    }
}

TEST (ComplexTypeKernels, ThirtyTwoBitMagnitudesRoundToNearestInAnyMode)
{
    // The modes are round to nearest, toward zero and down. Scale 40 brings every magnitude below
    // one half, so all results are 0, while -20 multiplies by 2^20 and saturates nearly all random
    // pairs.
    for (const auto& b : typeBuilds)
        for (const int scale : { 0, 1, 7, -1, -20, 40 })
            for (const unsigned int mode : { 0x0000u, 0x6000u, 0x2000u })
            {
                const int len = 33;
                auto s = integers<int32_t> (2 * size_t (len), INT32_MIN, INT32_MAX);
                s[0] = s[1] = INT32_MIN;
                s[2] = 3, s[3] = 4;
                // At scale 1 this is about 0.707, which must give 1; a kernel that followed the
                // caller's toward-zero or downward mode would give 0.
                s[4] = 1, s[5] = 1; // sqrt 2 2^-scale
                std::vector<int32_t> out (static_cast<size_t> (len));
                unsigned int after;
                {
                    // Only the kernel call and the register read belong in this block. The
                    // expected values below use nearbyint, which follows the current mode, so they
                    // must be computed after it closes.
                    ScopedMxcsr csr ((defaultMxcsr & ~0x6000u) | mode);
                    b.magI32Scaled (s.data(), out.data(), len, scale);
                    after = _mm_getcsr();
                }
                EXPECT_EQ (after & 0x6000u, mode) << "the caller's rounding mode is given back";
                for (int i = 0; i < len; ++i)
                {
                    const double re = s[2 * size_t (i)], im = s[2 * size_t (i) + 1];
                    double v = std::sqrt (re * re + im * im) * std::ldexp (1.0, -scale);
                    // The largest magnitude is about 3037000500. From scale 1 upward it is at most
                    // half of that and fits an int32_t, so only scales of 0 and below need the
                    // clamp.
                    if (scale <= 0)
                        v = std::min (v, 2147483647.0);
                    EXPECT_EQ (out[size_t (i)], int32_t (std::nearbyint (v))) << b.name << " scale " << scale << " mode " << mode << " at " << i;
                }
            }
}
} // namespace
