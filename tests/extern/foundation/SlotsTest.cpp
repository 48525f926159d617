/*
 * Checks the kernels reached through the global dispatch table against reference results computed
 * in double precision or worked out by hand. The suite is parameterized on a Level, a name paired
 * with an install function, so one test body runs once for each of the five tables listed at the
 * end. Tests call slots only through the fixture's table reference, so the installed table decides
 * which kernels run. Status codes are part of the contract: 0 for success, negative for rejected
 * arguments, positive for warnings where the work was still done.
 */
#include "FakeCpu.h"
#include "InstalledLevel.h"

#include "foundation/tvrfDispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

// Every level's table against double-precision formulas written here, over awkward lengths.
namespace
{
using foundationtest::Level;

class Slots : public foundationtest::InstalledLevel
{
protected:
    // The generator is seeded explicitly and callers derive the seed from the length, so a failing
    // case gets the same input on every run. Neighbouring seeds such as n and n + 1 give the two
    // operands different data.
    static std::vector<float> randomVector (int n, unsigned seed, float lo = -2.0f, float hi = 2.0f)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> d (lo, hi);
        std::vector<float> v (static_cast<size_t> (n));
        for (auto& x : v)
            x = d (rng);
        return v;
    }

    // A reference, not a copy: entries written into the global table after the fixture is
    // constructed are still seen here.
    const TvrfDispatchTable& t = tvrfDispatchTable;
};

// Lengths on, just below and just above multiples of eight make both block loops and leftovers
// run: 8 is one full block, 7 and 31 fall one short, and 1027 is 128 blocks plus 3.
const int lengths[] = { 1, 3, 7, 8, 17, 31, 1000, 1027 };

// Element-wise slots: result[i] must equal the double formula rounded to float (one rounding), but
// for the kernels that refine the processor's estimates: division within 2 units in the last place
// (two correction steps from a 12-bit reciprocal), square root within 4 (one Newton step).
struct ElementWise
{
    const char* name;
    // The first array is both left operand and destination. Slots that take one array ignore the
    // second, and the return value is the slot's status.
    std::function<int (const TvrfDispatchTable&, float*, const float*, int)> run;
    // Receives the original destination element first and the source element second, so sub means
    // destination minus source.
    std::function<double (double, double)> reference;
    // Lower bound of the random inputs; the upper bound is 2. Division uses 0.5 to keep divisors
    // away from zero, and square root uses 0 to avoid negative input.
    float lo;
    // Zero demands the very same float, except that +0 and -0 count as equal.
    int ulps = 0;
};

// Floats of the same sign are ordered like their bit patterns, so the integer difference counts
// the steps between them: 1.0f is 0x3F800000 and the next float 0x3F800001, a distance of 1.
int ulpDistance (float a, float b)
{
    int32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    // Across signs the integer difference could overflow and would mean nothing. Only +0 against
    // -0 passes; any other pair gets a distance far beyond every tolerance used here.
    if ((x < 0) != (y < 0))
        return a == b ? 0 : 1 << 30;
    return std::abs (x - y);
}

TEST_P (Slots, ElementWiseOperationsMatchTheFormula)
{
    const ElementWise cases[] = {
        { "add", [] (auto& t, float* d, const float* s, int n) { return t.add (d, s, n); }, [] (double a, double b) { return a + b; }, -2 },
        { "sub", [] (auto& t, float* d, const float* s, int n) { return t.sub (d, s, n); }, [] (double a, double b) { return a - b; }, -2 },
        { "mul", [] (auto& t, float* d, const float* s, int n) { return t.mul (d, s, n); }, [] (double a, double b) { return a * b; }, -2 },
        { "div", [] (auto& t, float* d, const float* s, int n) { return t.div (d, s, n); }, [] (double a, double b) { return a / b; }, 0.5f, 2 },
        { "max", [] (auto& t, float* d, const float* s, int n) { return t.maxEvery (d, s, n); }, [] (double a, double b) { return std::max (a, b); }, -2 },
        { "addConst", [] (auto& t, float* d, const float*, int n) { return t.addConst (d, 0.75f, n); }, [] (double a, double) { return a + 0.75; }, -2 },
        { "mulConst", [] (auto& t, float* d, const float*, int n) { return t.mulConst (d, -1.5f, n); }, [] (double a, double) { return a * -1.5; }, -2 },
        { "abs", [] (auto& t, float* d, const float*, int n) { return t.abs (d, n); }, [] (double a, double) { return std::fabs (a); }, -2 },
        { "sqrt", [] (auto& t, float* d, const float*, int n) { return t.sqrt (d, n); }, [] (double a, double) { return std::sqrt (a); }, 0.0f, 4 },
        { "replaceBelow", [] (auto& t, float* d, const float*, int n) { return t.replaceBelow (d, 0.5f, -9.0f, n); }, [] (double a, double) { return a < 0.5 ? -9.0 : a; }, -2 },
        { "replaceAbove", [] (auto& t, float* d, const float*, int n) { return t.replaceAbove (d, 0.5f, 9.0f, n); }, [] (double a, double) { return a > 0.5 ? 9.0 : a; }, -2 },
    };
    for (const auto& c : cases)
        for (int n : lengths)
        {
            auto x = randomVector (n, unsigned (n), c.lo, 2.0f);
            // A lower bound of 0 would allow zero in the second operand, so it starts at 0.5
            // instead. In the present list only sqrt has that bound, and it ignores this array.
            const auto y = randomVector (n, unsigned (n) + 1, c.lo == 0.0f ? 0.5f : c.lo, 2.0f);
            auto expected = x;
            // The expected values must be computed before the slot runs, because the slot
            // overwrites x with its result.
            for (int i = 0; i < n; ++i)
                expected[size_t (i)] = float (c.reference (x[size_t (i)], y[size_t (i)]));
            EXPECT_EQ (c.run (t, x.data(), y.data(), n), 0) << c.name;
            for (int i = 0; i < n; ++i)
                ASSERT_LE (ulpDistance (x[size_t (i)], expected[size_t (i)]), c.ulps)
                    << c.name << " n=" << n << " i=" << i << ": " << x[size_t (i)] << " vs " << expected[size_t (i)];
        }
}

TEST_P (Slots, TranscendentalsAreWithinAFewUlps)
{
    for (int n : lengths)
    {
        auto x = randomVector (n, 7u + unsigned (n), -10.0f, 10.0f);
        auto e = x;
        // exp works in place and so gets a copy; x has to survive for sinCos and for the reference
        // values.
        t.exp (e.data(), n);
        std::vector<float> s (static_cast<size_t> (n)), c (static_cast<size_t> (n));
        t.sinCos (s.data(), c.data(), x.data(), n);
        for (size_t i = 0; i < size_t (n); ++i)
        {
            const double ref = std::exp (double (x[i]));
            // The tolerance is relative because exp spans many magnitudes here, from about 4.5e-5
            // to 22026. Sine and cosine cross zero, where a relative bound would shrink to
            // nothing, so theirs is absolute.
            EXPECT_NEAR (e[i], ref, ref * 4e-7);
            EXPECT_NEAR (s[i], std::sin (double (x[i])), 4e-7);
            EXPECT_NEAR (c[i], std::cos (double (x[i])), 4e-7);
        }
        // Despite the name, the range starts at -1, so some inputs can fall below the floor and
        // must come out as ln(0.001), about -6.908.
        auto positive = randomVector (n, 9u + unsigned (n), -1.0f, 100.0f);
        auto logs = positive;
        t.lnWithFloor (logs.data(), 1e-3f, 1e-3f, n);
        for (size_t i = 0; i < size_t (n); ++i)
            EXPECT_NEAR (logs[i], std::log (std::max (double (positive[i]), 1e-3)), 1e-5 * (1 + std::fabs (logs[i])));
    }
}

TEST_P (Slots, ReductionsMatchDoublePrecision)
{
    for (int n : lengths)
    {
        const auto x = randomVector (n, 11u + unsigned (n));
        const auto y = randomVector (n, 12u + unsigned (n));
        double sum = 0, squares = 0, dot = 0;
        for (size_t i = 0; i < size_t (n); ++i)
        {
            sum += x[i];
            // The cast comes first so that the product is formed in double, not rounded to float
            // before it is added.
            squares += double (x[i]) * x[i];
            dot += double (x[i]) * y[i];
        }
        const double mean = sum / n;
        double deviation = 0;
        for (auto v : x)
            deviation += (v - mean) * (v - mean);

        float out = 0;
        // Single-precision results of sums over up to ~1000 terms of magnitude 2: 1e-5 relative covers them.
        EXPECT_EQ (t.mean (x.data(), &out, n), 0);
        EXPECT_NEAR (out, mean, 1e-5);
        EXPECT_EQ (t.rms (x.data(), &out, n), 0);
        EXPECT_NEAR (out, std::sqrt (squares / n), 1e-5);
        EXPECT_EQ (t.dotProduct (x.data(), y.data(), &out, n), 0);
        // Positive and negative terms can cancel to a dot product near zero, so the bound is
        // relative only once the magnitude exceeds 1 and stays at 1e-5 below that.
        EXPECT_NEAR (out, dot, 1e-5 * std::max (1.0, std::fabs (dot)));
        // The deviation divides by n - 1, so a single element has no result and must be refused
        // with the status used for bad lengths.
        if (n >= 2)
        {
            EXPECT_EQ (t.stdDev (x.data(), &out, n), 0);
            EXPECT_NEAR (out, std::sqrt (deviation / (n - 1)), 1e-5);
        }
        else
            EXPECT_EQ (t.stdDev (x.data(), &out, n), -6);

        float best;
        int index;
        EXPECT_EQ (t.maxIndex (x.data(), &best, &index, n), 0);
        EXPECT_EQ (best, *std::max_element (x.begin(), x.end()));
        // std::max_element returns the first of equal maxima, so a tie must report the lowest
        // index.
        EXPECT_EQ (index, int (std::max_element (x.begin(), x.end()) - x.begin()));
        EXPECT_EQ (t.minIndex (x.data(), &best, &index, n), 0);
        EXPECT_EQ (best, *std::min_element (x.begin(), x.end()));
        EXPECT_EQ (index, int (std::min_element (x.begin(), x.end()) - x.begin()));
    }
}

// A null pointer gives -8 and a length of zero or less gives -6. The first and last elements are
// read at the end to show that the refused calls left the array alone.
TEST_P (Slots, ArgumentErrorsWriteNothing)
{
    float x[4] = { 1, 2, 3, 4 };
    const float y[4] = { 1, 1, 1, 1 };
    EXPECT_EQ (t.add (nullptr, y, 4), -8);
    EXPECT_EQ (t.add (x, nullptr, 4), -8);
    EXPECT_EQ (t.add (x, y, 0), -6);
    EXPECT_EQ (t.zero (x, -1), -6);
    EXPECT_EQ (t.sqrt (nullptr, 4), -8);
    EXPECT_EQ (x[0], 1.0f);
    EXPECT_EQ (x[3], 4.0f);
}

// Positive codes are warnings: the slot still processes the whole array, so 2 / 0 yields infinity
// and the valid 4 beside an invalid -1 still becomes 2.
TEST_P (Slots, WarningsForDivisionByZeroAndInvalidArguments)
{
    float x[3] = { 1, 2, 3 };
    const float zeroDivisor[3] = { 1, 0, 1 };
    EXPECT_EQ (t.div (x, zeroDivisor, 3), 6);
    EXPECT_TRUE (std::isinf (x[1]));
    float negative[2] = { 4, -1 };
    EXPECT_EQ (t.sqrt (negative, 2), 3);
    EXPECT_EQ (negative[0], 2.0f);
    // The floor of -1 lies below the input 0, so the zero is not lifted and its logarithm raises
    // 7. Likewise -1 stays above a floor of -5 and raises 8.
    float logs[2] = { 0, 1 };
    EXPECT_EQ (t.lnWithFloor (logs, -1.0f, 0.0f, 2), 7);
    float negLogs[2] = { -1, 1 };
    EXPECT_EQ (t.lnWithFloor (negLogs, -5.0f, 0.0f, 2), 8);
}

TEST_P (Slots, MultiplyAndAddConstantShortcuts)
{
    float x[3] = { 1, std::nanf (""), 3 };
    t.mulConst (x, 1.0f, 3); // value 1 leaves everything, NaN included
    EXPECT_TRUE (std::isnan (x[1]));
    // An ordinary multiplication would keep the NaN, since 0 * NaN is NaN, so this passes only if
    // the slot fills with zeros.
    t.mulConst (x, 0.0f, 3); // value 0 zero-fills, NaN included
    EXPECT_EQ (x[1], 0.0f);
    t.addConst (x, 0.0f, 3);
    EXPECT_EQ (x[0], 0.0f);
    float acc[3] = { 1, 1, 1 };
    const float a[3] = { 2, 3, 4 }, b[3] = { 5, 6, 7 };
    // Accumulates instead of overwriting: the last element is 1 + 4 * 7 = 29.
    t.addProduct (acc, a, b, 3);
    EXPECT_EQ (acc[2], 29.0f);
}

TEST_P (Slots, PackedAndSplitConversions)
{
    const float re[5] = { 10, 11, 12, 13, 14 }, im[3] = { 21, 22, 23 };
    float packed[8];
    t.packedFromSplit (packed, re, im, 8);
    // For N = 8 there are five real and three imaginary parts, as bins 0 and 4 are purely real.
    // They share the first pair, re[0] then re[4]; after that bin k is re[k], im[k - 1], so bin 1
    // is 11, 21.
    const float expected[8] = { 10, 14, 11, 21, 12, 22, 13, 23 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (packed[i], expected[i]);
    float re2[5] = {}, im2[3] = {};
    t.splitFromPacked (re2, im2, packed, 8);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (re2[i], re[i]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (im2[i], im[i]);

    float conj[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    t.packedConjugate (conj, 8);
    // Only the imaginary parts at 3, 5 and 7 change sign. Index 1 holds a real bin and must keep
    // its sign, which is also why a packed length of 2 changes nothing.
    const float conjExpected[8] = { 1, 2, 3, -4, 5, -6, 7, -8 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (conj[i], conjExpected[i]);
    float small[2] = { 1, 2 };
    t.packedConjugate (small, 2);
    EXPECT_EQ (small[1], 2.0f);
}

TEST_P (Slots, PackedSpectrumArithmetic)
{
    // Pair 0 holds the two real bins X(0) and X(N/2); the others are complex.
    float a[6] = { 2, 3, 1, 2, 0, -1 };
    const float b[6] = { 5, 7, 3, -1, 2, 2 };
    t.packedMul (a, b, 3);
    // The count is in pairs, so 3 means six floats. Pair 0 multiplies separately, 2 * 5 and 3 * 7;
    // pair 1 is (1 + 2i)(3 - i) = 5 + 5i and pair 2 is -i(2 + 2i) = 2 - 2i.
    const float product[6] = { 10, 21, 1 * 3 - 2 * -1, 1 * -1 + 2 * 3, 0 * 2 - -1 * 2, 0 * 2 + -1 * 2 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (a[i], product[i]) << i;

    float acc[6] = { 1, 1, 1, 1, 1, 1 };
    // Repeats the original contents of a, which packedMul has overwritten with the product.
    const float c[6] = { 2, 3, 1, 2, 0, -1 };
    t.packedMulAdd (acc, c, b, 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (acc[i], product[i] + 1) << i;

    float spectrum[6] = { -3, 9, 3, 4, 0, -2 };
    float magnitude[3];
    t.packedMagnitude (magnitude, spectrum, 3);
    // Bin 0 must ignore the 9 stored beside it: |-3| is 3, while treating the pair as complex
    // would give about 9.49. The phase of bin 0 is pi for the same reason.
    EXPECT_EQ (magnitude[0], 3.0f);
    EXPECT_EQ (magnitude[1], 5.0f);
    EXPECT_EQ (magnitude[2], 2.0f);
    EXPECT_EQ (spectrum[1], 9.0f); // restored

    float phase[3];
    t.packedPhase (phase, spectrum, 3);
    EXPECT_FLOAT_EQ (phase[0], 3.1415927f);
    EXPECT_FLOAT_EQ (phase[1], std::atan2 (4.0f, 3.0f));
    EXPECT_FLOAT_EQ (phase[2], -3.1415927f / 2);

    // Output i lands at or before its input pair 2i, 2i + 1, so the result may share the
    // spectrum's memory and fills its first three floats.
    float inPlace[6] = { -3, 9, 3, 4, 0, -2 };
    t.packedMagnitude (inPlace, inPlace, 3);
    EXPECT_EQ (inPlace[0], 3.0f);
    EXPECT_EQ (inPlace[1], 5.0f);
    EXPECT_EQ (inPlace[2], 2.0f);
}

TEST_P (Slots, WrapPhaseLandsInMinusPiToPi)
{
    const float pi = 3.1415927f;
    // Each expected value is the source shifted by a whole number of turns: pi + 0.5 loses 2 pi,
    // and 7 pi + 0.25 loses 8 pi. Pi itself must stay pi and not flip to -pi.
    const float src[5] = { 0.0f, pi, pi + 0.5f, -pi - 0.5f, 7 * pi + 0.25f };
    float dst[5];
    t.wrapPhase (dst, src, 5);
    EXPECT_NEAR (dst[0], 0.0f, 1e-6);
    EXPECT_NEAR (dst[1], pi, 1e-6);
    EXPECT_NEAR (dst[2], 0.5f - pi, 1e-6);
    EXPECT_NEAR (dst[3], pi - 0.5f, 1e-6);
    // Floats near 22 are about 1.9e-6 apart, so the input itself is too coarse for the 1e-6 bound
    // used above.
    EXPECT_NEAR (dst[4], -pi + 0.25f, 1e-5);
}

TEST_P (Slots, IntegerHelpers)
{
    EXPECT_EQ (t.twice (21), 42);
    EXPECT_EQ (t.twicePlusOne (21), 43);
    t.noOperation();
    float x[2] = { 1, 2 };
    EXPECT_EQ (t.zero (x, 2), 0);
    EXPECT_EQ (x[1], 0.0f);
    float y[4] = { 1, 2, 3, 4 };
    const float z[4] = { 1, 1, 1, 1 };
    // The count is in complex numbers: 2 covers all four floats, so the last one becomes 4 + 1.
    t.complexAdd (y, z, 2);
    EXPECT_EQ (y[3], 5.0f);
}

// A level added here runs through every test of the suite. Its name becomes part of the test name,
// so it must be unique and made of characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P (Levels, Slots,
                          testing::Values (Level { "generic", installGenericTable }, Level { "sse2", installSse2Table },
                                           Level { "sse3", installSse3Table }, Level { "sse42", installSse42Table },
                                           Level { "avx", installAvxTable }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
