/*
 * Calls the logarithm kernels through tables of function pointers, one row per build, so that a
 * single test body covers the builds in turn. The double and integer tests walk lnBuilds, while
 * the float test at the end has its own list with SSE4 and SSE3 rows. Results are held against
 * logl in long double, against a sibling kernel fed the same values, or against fixed bit
 * patterns. The kernels report through their return value: 0 for ordinary input, 2 when the first
 * special element is a zero, 4 when it is negative. The integer kernels also take a work area from
 * the caller, 16-byte aligned here, which one test reads back after the call.
 */
#include "KernelTestSupport.h"

#include "foundation/vector/LnKernels.h"
#include "foundation/vector/VectorKernelsAVX.h"
#include "foundation/vector/VectorKernelsSSE3.h"
#include "foundation/vector/VectorKernelsSSE4.h"

#include <cmath>
#include <cstring>
#include <limits>

// The logarithm's further members: the double logarithm against long double logl in units in the last
// place, the scaled integer members against the long double product, the out-of-place float member
// against the in-place body, special values and codes, every build.
namespace
{
using namespace kerneltest;
namespace k = tavrin::kernels;

// Builds one LnBuild row from a build's suffix. Aggregate initialisation goes by position, so the
// order here must stay that of the struct's fields. Some fields share a type or nearly do, and the
// compiler would not notice if two entries of one type were swapped.
#define TALVO_LN_BUILD(B)                                                                                            \
    {                                                                                                                \
#B, k::vecLnF64_##B, k::vecLnF64ToF32_##B, k::scaleFromFactor_##B, k::vecLnI32Scaled_##B, k::vecLnI32ScaledInPlace_##B, \
            k::vecLnI32ToI16Scaled_##B, k::vecLnI16Scaled_##B, k::vecLnI16ScaledInPlace_##B                                 \
    }

struct LnBuild
{
    const char* name;
    int (*f64) (const double*, double*, int64_t);
    int (*f64ToF32) (const double*, float*, int64_t);
    // Turns an integer factor into the float scale 2^-factor that the int32 to int32 kernels take
    // by pointer. The kernels with int16 results take the factor itself instead.
    void (*scale) (int32_t, float*);
    // The last argument is the work area. The tests pass 64 bytes aligned to 16, and the first 32
    // bytes hold eight floats after a call.
    int (*i32) (const int32_t*, int32_t*, int64_t, const float*, void*);
    int (*i32InPlace) (int32_t*, int64_t, const float*, void*);
    int (*i32ToI16) (const int32_t*, int16_t*, int64_t, int32_t, void*);
    int (*i16) (const int16_t*, int16_t*, int64_t, int32_t, void*);
    int (*i16InPlace) (int16_t*, int64_t, int32_t, void*);
};

const LnBuild lnBuilds[] = { TALVO_LN_BUILD (AVX), TALVO_LN_BUILD (SSE4), TALVO_LN_BUILD (SSE3) };

uint64_t bits64 (double x)
{
    uint64_t u;
    std::memcpy (&u, &x, 8);
    return u;
}

// Error in units of the gap between the rounded exact value and the next double above it in
// magnitude. llround turns the quotient into a whole number, so an error of 1.4 units counts as 1
// and one of 1.5 counts as 2. The exact value must be finite, because for an infinity the gap
// would be inf - inf, a NaN.
int64_t ulps64 (double got, long double exact)
{
    const double nearest = double (exact);
    const double ulp = std::nextafter (std::fabs (nearest), INFINITY) - std::fabs (nearest);
    return int64_t (std::llround (std::fabs ((long double) got - exact) / ulp));
}

TEST (LnFurtherKernels, DoubleLogarithmWithinOneUnitOverRanges)
{
    struct Range
    {
        const char* name;
        double lo, hi;
        bool logarithmic;
    };
    const Range ranges[] = {
        { "around 1", 0.9, 1.1, false },      { "[1, 2)", 1, 2, false },         { "[0.5, 1)", 0.5, 1, false },
        { "tiny", 1e-300, 1e-200, true },     { "large", 1e200, 1.7e308, true }, { "denormals", 5e-324, 2.2e-308, true },
        { "everything", 1e-307, 1e307, true },
    };
    // Seeded once outside the loops, so the generator runs on from one build and range to the
    // next, and each build sees different values. Reordering the loops or ranges changes the data
    // drawn.
    std::mt19937_64 rng (7);
    for (const auto& b : lnBuilds)
        for (const auto& range : ranges)
        {
            const int n = 4001; // odd: the last element is paired with 1
            // One extra element at either end. The kernels start at index 1, so indices 0 and n +
            // 1 of the outputs keep their -7 unless something is written outside the range, and
            // the data begin 8 bytes past the vector's start.
            std::vector<double> x (n + 2, 0.0);
            // Wide ranges are drawn evenly in the logarithm and then put through exp. A plain
            // uniform draw from 1e-307 to 1e307 would give almost nothing but values near the
            // upper end.
            std::uniform_real_distribution<double> d (range.logarithmic ? std::log (range.lo) : range.lo, range.logarithmic ? std::log (range.hi) : range.hi);
            for (int i = 1; i <= n; ++i)
                x[size_t (i)] = range.logarithmic ? std::exp (d (rng)) : d (rng);
            // Replaces every third element by an integer below 2^52 times the smallest denormal.
            // That product is exact, so the low bits of the denormals are exercised too, which exp
            // alone would not guarantee.
            if (std::string (range.name) == "denormals")
                for (int i = 1; i <= n; i += 3)
                    x[size_t (i)] = double (rng() % (uint64_t (1) << 52)) * 4.9406564584124654e-324;
            std::vector<double> y (n + 2, -7.0);
            std::vector<float> f (n + 2, -7.0f);
            ASSERT_EQ (b.f64 (x.data() + 1, y.data() + 1, n), 0);
            ASSERT_EQ (b.f64ToF32 (x.data() + 1, f.data() + 1, n), 0);
            EXPECT_EQ (y[0], -7.0);
            EXPECT_EQ (y[n + 1], -7.0) << "nothing beyond the last element";
            EXPECT_EQ (f[n + 1], -7.0f);
            int64_t worst = 0;
            for (int i = 1; i <= n; ++i)
            {
                // The logarithm of zero is minus infinity, for which ulps64 has no unit to measure
                // in.
                if (x[size_t (i)] == 0)
                    continue;
                const long double exact = logl ((long double) x[size_t (i)]);
                worst = std::max (worst, ulps64 (y[size_t (i)], exact));
                // Comparing bits with the rounded double ties the float kernel to the double one,
                // so the accuracy bound below covers both and the float result needs no tolerance
                // of its own.
                ASSERT_EQ (bitsOf (f[size_t (i)]), bitsOf (float (y[size_t (i)]))) << "the float result is the double's, rounded";
            }
            EXPECT_LE (worst, 1) << b.name << " " << range.name;
        }
}

TEST (LnFurtherKernels, DoubleSpecialValuesAndCodes)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& b : lnBuilds)
    {
        const double in[] = { 1.0, 2.0, 0.0, -0.0, -1.0, inf, -inf, nan };
        double out[8];
        float outF[8];
        // The zero at index 2 comes before the negative values, so the code is 2 although later
        // elements would give 4 on their own.
        EXPECT_EQ (b.f64 (in, out, 8), 2) << b.name;
        EXPECT_EQ (b.f64ToF32 (in, outF, 8), 2);
        // Comparing bits rather than values also rules out a result of -0.0, which would compare
        // equal to 0.
        EXPECT_EQ (bits64 (out[0]), 0u);
        EXPECT_EQ (out[1], 0.6931471805599453);
        EXPECT_EQ (out[2], -inf);
        // Negative zero, -1 and -inf all give the same quiet NaN with its sign bit set. Only +0.0
        // gives minus infinity, so the sign of a zero matters to these kernels.
        for (const int i : { 3, 4, 6 })
        {
            EXPECT_EQ (bits64 (out[i]), 0xFFF8000000000000ull) << i;
            EXPECT_EQ (bitsOf (outF[i]), 0xFFC00000u) << i;
        }
        EXPECT_EQ (out[5], inf);
        EXPECT_TRUE (std::isnan (out[7]));
        EXPECT_EQ (bitsOf (outF[2]), 0xFF800000u);
        EXPECT_EQ (bitsOf (outF[5]), 0x7F800000u);
        // From index 3 the first element is -0.0, which reports 4 like a negative number and not 2
        // like a zero.
        EXPECT_EQ (b.f64 (in + 3, out, 3), 4) << "the first special decides";
        EXPECT_EQ (b.f64 (in, out, 2), 0);
        EXPECT_EQ (b.f64 (in + 5, out, 1), 0) << "+inf is no warning";
    }
}

TEST (LnFurtherKernels, ScaledIntegersAgainstTheExactProduct)
{
    for (const auto& b : lnBuilds)
    {
        for (int32_t factor = -20; factor <= 20; ++factor)
        {
            float s;
            b.scale (factor, &s);
            // A power of two is exact in float, so equality is the right test: factor 3 gives
            // 0.125 and factor -4 gives 16.
            EXPECT_EQ (s, std::ldexp (1.0f, -factor)) << b.name;
        }
        alignas (16) char work[64];
        std::mt19937 rng (3);
        for (const float scale : { 1.0f, 1000.0f, -37.5f, 1e8f, 0.001f })
            for (const int n : { 1, 3, 4, 5, 17, 100 })
            {
                std::vector<int32_t> x (size_t (n) + 1, 12345);
                // The random right shift of 0 to 30 bits spreads the inputs over small and large
                // magnitudes. Setting the lowest bit keeps each one at least 1, since a zero would
                // change the return code asserted below.
                for (int i = 0; i < n; ++i)
                    x[size_t (i)] = int32_t (rng() % 2147483647u) >> (rng() % 31) | 1;
                std::vector<int32_t> y (size_t (n) + 1, 777);
                ASSERT_EQ (b.i32 (x.data(), y.data(), n, &scale, work), 0);
                EXPECT_EQ (y[size_t (n)], 777);
                for (int i = 0; i < n; ++i)
                {
                    // The reference is clamped to plus or minus 2147483520, which is 2^31 - 128,
                    // the largest float below 2^31. With scale 1e8 an input near 2^31 has a
                    // logarithm of about 21.49, so the product of 2.149e9 is clamped.
                    const long double exact = logl ((long double) x[size_t (i)]) * scale;
                    const long double clamped = std::min (std::max (exact, -2147483520.0L), 2147483520.0L);
                    // Half a unit is for rounding to an integer, and the relative and absolute
                    // terms are for the error of float arithmetic. For x = 3 and scale 1000 the
                    // product is 1098.61, so 1099 passes with an error of 0.39.
                    EXPECT_LE (std::fabs ((long double) y[size_t (i)] - clamped), 0.5L + 1e-6L * std::fabs (clamped) + 1e-4L)
                        << b.name << " " << x[size_t (i)] << " x " << scale;
                }
                auto z = x;
                ASSERT_EQ (b.i32InPlace (z.data(), n, &scale, work), 0);
                EXPECT_EQ (std::vector<int32_t> (z.begin(), z.begin() + n), std::vector<int32_t> (y.begin(), y.begin() + n)) << "in place";
            }
        // Clamps, zero and negative elements, the first one's code.
        const float big = 1e9f;
        // With scale 1e9 the first element far exceeds the clamp. The marker 0x80000000 for zero
        // and negative inputs lies below the lowest clamped value, -2147483520, so it cannot be
        // confused with a clamped result.
        const int32_t in[] = { 2147483647, 1, -5, 0, 2 };
        int32_t out[5];
        EXPECT_EQ (b.i32 (in, out, 5, &big, work), 4);
        EXPECT_EQ (out[0], 2147483520);
        EXPECT_EQ (out[1], 0);
        EXPECT_EQ (uint32_t (out[2]), 0x80000000u);
        EXPECT_EQ (uint32_t (out[3]), 0x80000000u);
        EXPECT_EQ (b.i32 (in + 3, out, 2, &big, work), 2);
        // Elements 3 and 4 lie on either side of a 16-byte boundary, so they show where the copies
        // of the scale end and its product with ln 2 begins. The contents are those left by the
        // call just above.
        float written[8];
        std::memcpy (written, work, 32);
        EXPECT_EQ (written[3], big);
        EXPECT_EQ (written[4], big * 0.693147182f) << "the work area starts with the scale and the scale times ln 2";
    }
}

TEST (LnFurtherKernels, SixteenBitResultsSaturate)
{
    alignas (16) char work[64];
    for (const auto& b : lnBuilds)
        for (const int32_t factor : { 0, -4, -12, 3 })
        {
            // No input is below 1, so no logarithm is negative and only the upper limit can be
            // reached. Factor -12 multiplies by 4096: ln 1000 gives 28294, which fits, while ln
            // 30000 gives 42225 and saturates to 32767.
            const std::vector<int16_t> x { 1, 2, 3, 10, 100, 1000, 30000, 32767, 7 };
            // The same values widened to int32, so the kernel with 32-bit input must agree element
            // for element with the two that read int16.
            const std::vector<int32_t> wide (x.begin(), x.end());
            const int n = int (x.size());
            std::vector<int16_t> y (x.size()), z (x.size()), w = x;
            ASSERT_EQ (b.i16 (x.data(), y.data(), n, factor, work), 0);
            ASSERT_EQ (b.i32ToI16 (wide.data(), z.data(), n, factor, work), 0);
            ASSERT_EQ (b.i16InPlace (w.data(), n, factor, work), 0);
            EXPECT_EQ (y, z);
            EXPECT_EQ (y, w);
            for (int i = 0; i < n; ++i)
            {
                const long double exact = std::min (logl ((long double) x[size_t (i)]) * std::ldexp (1.0L, -factor), 32767.0L);
                EXPECT_LE (std::fabs ((long double) y[size_t (i)] - exact), 0.5L + 1e-6L * exact + 1e-4L) << b.name << " " << x[size_t (i)] << " factor " << factor;
            }
        }
    for (const auto& b : lnBuilds)
    {
        // Zero and negative elements both become -32768, so only the return code tells which came
        // first: the zero here, the -1 in the call on wide below.
        const int16_t in[] = { 30000, 0, -1, 5 };
        int16_t out[4];
        EXPECT_EQ (b.i16 (in, out, 4, -12, work), 2);
        EXPECT_EQ (out[0], 32767);
        EXPECT_EQ (out[1], -32768);
        EXPECT_EQ (out[2], -32768);
        const int32_t wide[] = { -1, 0 };
        EXPECT_EQ (b.i32ToI16 (wide, out, 2, 0, work), 4);
        EXPECT_EQ (out[0], -32768);
    }
}

// Out of place: the in-place body's results and codes, at any offsets and across 256-element chunks.
TEST (LnFurtherKernels, FloatOutOfPlaceIsTheInPlaceBody)
{
    struct F32Build
    {
        const char* name;
        int (*outOfPlace) (const float*, float*, int64_t, void*);
        int (*body) (float*, int64_t, void*);
    };
    const F32Build f32Builds[] = { { "SSE4", k::vecLnF32_SSE4, k::vecLnKernel_SSE4 }, { "SSE3", k::vecLnF32_SSE3, k::vecLnKernel_SSE3 } };
    alignas (16) char scratch[2048];
    for (const auto& b : f32Builds)
        for (const int n : { 1, 7, 31, 32, 100, 256, 600 })
            for (const size_t offset : { size_t (0), size_t (4), size_t (8), size_t (2) })
            {
                auto x = randomValues (size_t (n), unsigned (n), 0.01f, 1000.0f);
                // The negative element lies in the first chunk and the zero at 300 in the second,
                // so for n = 600 the call meets a special value in two chunks and has to report
                // the first one's code, 4.
                if (n > 10)
                    x[10] = -1.0f;
                if (n > 300)
                    x[300] = 0.0f;
                // Offset 2 is not a multiple of a float's size. The destination then sits at 12,
                // so source and destination are aligned differently in that case.
                GuardedArray src (n, offset), dst (n, offset == 2 ? 12 : offset);
                src.fill (x);
                const int code = b.outOfPlace (src.data(), dst.data(), n, nullptr);
                EXPECT_EQ (src.values(), x) << "the source is read only";
                EXPECT_TRUE (dst.canariesIntact());
                int expectedCode = 0;
                for (int start = 0; start < n; start += 256)
                {
                    const int count = std::min (256, n - start);
                    std::vector<float> chunk (x.begin() + start, x.begin() + start + count);
                    // Results are compared bit for bit, so each expected chunk gets the alignment
                    // its counterpart has in dst. A full chunk is 1024 bytes, a multiple of 64, so
                    // with offset 12 the chunk at 256 is again placed at 12.
                    GuardedArray expected (count, ((offset == 2 ? 12 : offset) + 4 * size_t (start)) % 64); // dst + start modulo 64
                    expected.fill (chunk);
                    const int c = b.body (expected.data(), count, scratch);
                    // Keeps the first nonzero code, so a later chunk's code cannot replace it.
                    if (expectedCode == 0)
                        expectedCode = c;
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ (bitsOf (dst.get (size_t (start + i))), bitsOf (expected.get (size_t (i)))) << b.name << " " << n << " at " << start + i;
                }
                EXPECT_EQ (code, expectedCode);
                EXPECT_EQ (code, n > 10 ? 4 : 0);
            }
}
} // namespace
