// Sums and standard deviations of doubles, int16 and complex values, and the scaled int32 helpers,
// in the SSE4 and SSE3 builds. Every kernel fixes its order of operations, so each is checked bit for
// bit against a scalar model of that order, at every byte offset and across block boundaries; the
// int16 sums against exact 64-bit integers.
#include "KernelTestSupport.h"
#include "TypedKernelTestSupport.h"

#include "foundation/vector/TypedKernels.h"

#include <cmath>
#include <limits>
#include <string>

using namespace tavrin::kernels;

namespace
{
// One row per instruction set. The pointer types come from the SSE4 declarations, so an SSE3
// function with a different signature fails to compile instead of being called wrongly.
struct SumBuild
{
    const char* name;
    decltype (&vecSumF64_SSE4) sumF64;
    // Takes the result pointer before the count, as cplxSumI16 does; the other sums take the count
    // first.
    decltype (&vecSumI16_SSE4) sumI16;
    decltype (&cplxSumI16_SSE4) cplxSumI16;
    decltype (&cplxSumBlocked_SSE4) cplxSumBlocked;
    decltype (&cplxSumDouble_SSE4) cplxSumDouble;
    decltype (&cplxSumF64_SSE4) cplxSumF64;
    decltype (&vecStdDevF64_SSE4) stdDevF64;
    decltype (&vecStdDevI16Scaled_SSE4) stdDevI16Scaled;
    decltype (&scaleToInt32_SSE4) scaleToInt32;
    decltype (&cplxScaleToInt32_SSE4) cplxScaleToInt32;
};

const SumBuild sumBuilds[] = {
    { "SSE4", vecSumF64_SSE4, vecSumI16_SSE4, cplxSumI16_SSE4, cplxSumBlocked_SSE4, cplxSumDouble_SSE4, cplxSumF64_SSE4, vecStdDevF64_SSE4,
      vecStdDevI16Scaled_SSE4, scaleToInt32_SSE4, cplxScaleToInt32_SSE4 },
    { "SSE3", vecSumF64_SSE3, vecSumI16_SSE3, cplxSumI16_SSE3, cplxSumBlocked_SSE3, cplxSumDouble_SSE3, cplxSumF64_SSE3, vecStdDevF64_SSE3,
      vecStdDevI16Scaled_SSE3, scaleToInt32_SSE3, cplxScaleToInt32_SSE3 },
};

// 15 = 8 + 4 + 2 + 1 goes through every step of sumF64Model when no leading value is split off,
// and 16 does when one is.
const std::vector<int> sumLengths = { 1, 2, 3, 4, 5, 7, 8, 9, 11, 15, 16, 17, 33, 100, 257, 1000 };

// Two-lane double pairs as the kernels hold them.
struct Pair
{
    double lo = 0, hi = 0;
    void add (double a, double b)
    {
        lo += a;
        hi += b;
    }
    void add (const Pair& p) { add (p.lo, p.hi); }
};

// x is a plain copy of the data; address is where the kernel's own copy lies, and only decides
// whether one value is split off first. For n = 15 at 8 mod 16, x[0] starts lane lo, x[1] to x[8]
// take the 8-step, and the last six take the 4-step and the 2-step.
double sumF64Model (const double* x, int n, uintptr_t address)
{
    Pair a[4];
    int i = 0;
    if ((address & 15) >= 8)
    {
        a[0].lo = x[0];
        i = 1;
    }
    for (; n - i >= 8; i += 8)
        for (int j = 0; j < 4; ++j)
            a[j].add (x[i + 2 * j], x[i + 2 * j + 1]);
    // Folded as (a0 + a1) + (a2 + a3). Another grouping can differ in the last bit, which the
    // comparison would report.
    Pair s01 = a[0], s23 = a[2];
    s01.add (a[1]);
    s23.add (a[3]);
    s01.add (s23);
    a[0] = s01;
    if (n - i >= 4)
    {
        a[0].add (x[i], x[i + 1]);
        a[0].add (x[i + 2], x[i + 3]);
        i += 4;
    }
    if (n - i >= 2)
    {
        a[0].add (x[i], x[i + 1]);
        i += 2;
    }
    if (i < n)
        a[0].lo += x[i];
    return a[0].hi + a[0].lo;
}

// lo totals the real parts and hi the imaginary ones, each float widened before it is added. The
// steps depend on n alone, so no address is passed. For n = 7, values 0 to 3 go to p[0] to p[3],
// then 4 to p[0], 5 to p[1] and 6 to p[0].
Pair cplxSumDoubleModel (const float* x, int64_t n)
{
    Pair p[4];
    int64_t k = 0;
    if (n >= 4)
    {
        for (; n - k >= 4; k += 4)
            for (int j = 0; j < 4; ++j)
                p[j].add (double (x[2 * (k + j)]), double (x[2 * (k + j) + 1]));
        // Only half folded: p[0] and p[1] stay apart through the tail, unlike in cplxSumF64Model,
        // which folds to one pair before its tail.
        p[0].add (p[2]);
        p[1].add (p[3]);
    }
    if (n - k >= 2)
    {
        p[0].add (double (x[2 * k]), double (x[2 * k + 1]));
        p[1].add (double (x[2 * k + 2]), double (x[2 * k + 3]));
        k += 2;
    }
    if (k < n)
        p[0].add (double (x[2 * k]), double (x[2 * k + 1]));
    p[0].add (p[1]);
    return p[0];
}

// When shifted, x[0] is set aside and each pair reads (imaginary, next real), so lo totals the
// imaginary parts and hi the real ones. For count = 3, hi is x[0] + x[2] + x[4] and lo is x[1] +
// x[3] + x[5]; the return swaps them back.
Pair cplxSumF64Model (const double* x, int count, uintptr_t address)
{
    const bool shifted = (address & 15) >= 8;
    const double* pairs = shifted ? x + 1 : x;
    const uintptr_t pairsAddress = shifted ? address + 8 : address;
    const int64_t n = shifted ? count - 1 : count;
    Pair a[4];
    if (shifted)
        a[0].hi = x[0];
    int64_t k = 0;
    // The 4-step needs pairs on a 16-byte boundary. At 4 mod 16 nothing is shifted and the
    // boundary is still missed, so the pairs go one by one into a[0], which rounds differently.
    if ((pairsAddress & 15) == 0 && n >= 4)
    {
        for (; n - k >= 4; k += 4)
            for (int j = 0; j < 4; ++j)
                a[j].add (pairs[2 * (k + j)], pairs[2 * (k + j) + 1]);
        Pair s02 = a[0], s13 = a[1];
        s02.add (a[2]);
        s13.add (a[3]);
        s02.add (s13);
        a[0] = s02;
    }
    for (; k < n; ++k)
        a[0].add (pairs[2 * k], pairs[2 * k + 1]);
    if (shifted)
        return { a[0].hi, a[0].lo + x[2 * int64_t (count) - 1] };
    return a[0];
}

// Sample deviation, sqrt ((n * q - s * s) / (n * (n - 1))), with s the sum and q the sum of
// squares. Needs n >= 2, as n = 1 divides by zero. For 1, 2, 3: s = 6, q = 14, (42 - 36) / 6 = 1.
double stdDevF64Model (const double* x, int n, uintptr_t address)
{
    Pair s0, s1, q0, q1;
    int i = 0;
    if ((address & 15) >= 8)
    {
        s0.lo = x[0];
        q0.lo = x[0] * x[0];
        i = 1;
    }
    for (; n - i >= 8; i += 8)
    {
        const double* p = x + i;
        s0.add (p[0], p[1]);
        s1.add (p[2], p[3]);
        s0.add (p[4], p[5]);
        s1.add (p[6], p[7]);
        // Two squares are added to each other before they join a total, while the 4-step below
        // sends them to separate totals. Both orders are part of the expected bits.
        q0.add (p[0] * p[0] + p[2] * p[2], p[1] * p[1] + p[3] * p[3]);
        q1.add (p[4] * p[4] + p[6] * p[6], p[5] * p[5] + p[7] * p[7]);
    }
    if (n - i >= 4)
    {
        const double* p = x + i;
        s0.add (p[0], p[1]);
        s1.add (p[2], p[3]);
        q0.add (p[0] * p[0], p[1] * p[1]);
        q1.add (p[2] * p[2], p[3] * p[3]);
        i += 4;
    }
    if (n - i >= 2)
    {
        s0.add (x[i], x[i + 1]);
        q0.add (x[i] * x[i], x[i + 1] * x[i + 1]);
        i += 2;
    }
    if (i < n)
    {
        s0.lo += x[i];
        q0.lo += x[i] * x[i];
    }
    s0.add (s1);
    q0.add (q1);
    const double dn = n, s = s0.lo + s0.hi, q = q0.lo + q0.hi;
    double v = dn * q - s * s;
    // Negated so that NaN lands here too: an infinite input makes both terms infinite, their
    // difference is NaN and the result 0. Rounding can also leave a small negative value for
    // nearly equal inputs.
    if (! (v > 0))
        v = 0;
    return std::sqrt (v / (dn * (dn - 1)));
}

// The float block sum: four 4-lane sums 16 a step, folded as (r0 + r2) + (r1 + r3), then 4 a step,
// 2 and 1 into lanes 0 and 1; even = l0 + l2, odd = l1 + l3.
void sumFloatBlockModel (const float* x, int64_t n, float& even, float& odd)
{
    float s[4] = {};
    int64_t i = 0;
    if (n >= 16)
    {
        float r[4][4] = {};
        for (; n - i >= 16; i += 16)
            for (int j = 0; j < 4; ++j)
                for (int l = 0; l < 4; ++l)
                    r[j][l] += x[i + 4 * j + l];
        for (int l = 0; l < 4; ++l)
            s[l] = (r[0][l] + r[2][l]) + (r[1][l] + r[3][l]);
    }
    for (; n - i >= 4; i += 4)
        for (int l = 0; l < 4; ++l)
            s[l] += x[i + l];
    if (n - i >= 2)
    {
        s[0] += x[i];
        s[1] += x[i + 1];
        i += 2;
    }
    // Even-indexed values land in lanes 0 and 2 whatever the length, which keeps real and
    // imaginary parts apart: for n = 7 the last value, index 6, goes to lane 0.
    if (n - i == 1)
        s[0] += x[i];
    even = s[0] + s[2];
    odd = s[1] + s[3];
}

Pair cplxSumBlockedModel (const float* x, int count, uintptr_t address)
{
    const int64_t n = 2 * int64_t (count);
    int64_t h = 0;
    const bool multipleOf4 = (address & 3) == 0;
    // The head is added in double until the address is a multiple of 16 or, for floats off a
    // 4-byte boundary, less than 4 past one. From 6 mod 16 that takes 3 floats: 6, 10, 14, then 2
    // stops it.
    while (h < n && (multipleOf4 ? ((address + 4 * h) & 15) != 0 : ((address + 4 * h) & 15) >= 4))
        ++h;
    double parts[2] = { 0, 0 };
    for (int64_t j = 0; j < h; ++j)
        parts[j & 1] += double (x[j]);
    for (int64_t i = h; i < n;)
    {
        const int64_t block = n - i > 32768 ? 32768 : n - i;
        float even, odd;
        sumFloatBlockModel (x + i, block, even, odd);
        // After an odd head the block opens with an imaginary part, so its even sum belongs to
        // parts[1]. A full block has an even length, so the choice holds for the next block too.
        parts[h & 1] += double (even);
        parts[1 - (h & 1)] += double (odd);
        i += block;
    }
    return { parts[0], parts[1] };
}

// 2^-sf as the exponent field 1023 - sf clamped to 0..2047.
double scaleOf (int sf)
{
    // Widened first, since 1023 - INT32_MIN does not fit an int. An sf of 3 gives 1020 and so
    // 2^-3; from 1023 up the scale is 0, not a subnormal, and from -1024 down it is infinity.
    const int64_t e = 1023 - int64_t (sf);
    if (e <= 0)
        return 0.0;
    if (e >= 2047)
        return std::numeric_limits<double>::infinity();
    return std::ldexp (1.0, int (e - 1023));
}

// The range ends are settled before the cast, which is undefined for values that do not fit. The
// negated test sends NaN to INT32_MIN. nearbyint follows the current rounding mode, by default to
// nearest even: 2.5 gives 2.
int32_t toInt32Model (double x)
{
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (! (x > -2147483648.0))
        return INT32_MIN;
    return int32_t (std::nearbyint (x));
}

// For 0 and 4 with sf = -1: s = 4, q = 16, v = (32 - 16) / 2 = 8, and sqrt (8) * 2 = 5.66 rounds
// to 6.
int32_t stdDevI16ScaledModel (const std::vector<int16_t>& x, int sf)
{
    int64_t s = 0;
    uint64_t q = 0;
    for (const int16_t v : x)
    {
        s += v;
        q += uint64_t (int64_t (v) * v);
    }
    const double n = double (x.size()), sd = double (s), qd = double (q);
    double v = n * qd - sd * sd;
    if (! (v >= 0))
        v = 0;
    v = v / (n * (n - 1));
    double r = std::sqrt (v) * scaleOf (sf);
    // NaN becomes INT32_MAX here, where toInt32Model gives INT32_MIN. It arises when a zero
    // deviation meets an infinite scale, as with 7, 7, 7 and sf = -1024.
    if (! (r < 2147483647.0))
        r = 2147483647.0;
    return int32_t (std::nearbyint (r));
}

std::string where (const SumBuild& b, int len, size_t offset) { return std::string (b.name) + " len " + std::to_string (len) + " +" + std::to_string (offset); }
} // namespace

TEST (SumTypesKernels, DoubleSumsBitForBit)
{
    std::mt19937 rng (216);
    for (const auto& b : sumBuilds)
        for (const int len : sumLengths)
            for (size_t offset = 0; offset < 16; ++offset)
            {
                std::uniform_real_distribution<double> d (-1e3, 1e3);
                std::vector<double> x (2 * size_t (len));
                // About one value in seven shrinks to 1e-9 or less; next to sums near 1e3 it keeps
                // only its upper bits, so a changed order of additions is likelier to show.
                for (auto& v : x)
                    v = d (rng) * (rng() % 7 == 0 ? 1e-12 : 1.0);
                kerneltest::GuardedBuffer<double> a (x.size(), offset);
                a.fill (x);
                const auto address = reinterpret_cast<uintptr_t> (a.data());
                double s = 0, sd = 0, c[2] = {};
                b.sumF64 (a.data(), len, &s);
                EXPECT_TRUE (kerneltest::sameBits (s, sumF64Model (x.data(), len, address))) << where (b, len, offset) << " vecSumF64 " << s;
                b.cplxSumF64 (a.data(), len, c);
                const auto expected = cplxSumF64Model (x.data(), len, address);
                EXPECT_TRUE (kerneltest::sameBits (c[0], expected.lo) && kerneltest::sameBits (c[1], expected.hi)) << where (b, len, offset) << " cplxSumF64";
                if (len >= 2)
                {
                    b.stdDevF64 (a.data(), len, &sd);
                    EXPECT_TRUE (kerneltest::sameBits (sd, stdDevF64Model (x.data(), len, address))) << where (b, len, offset) << " vecStdDevF64 " << sd;
                }
                EXPECT_TRUE (a.canariesIntact()) << where (b, len, offset);
            }
}

TEST (SumTypesKernels, ComplexFloatSumsBitForBit)
{
    std::mt19937 rng (217);
    std::vector<int> lengths = sumLengths;
    lengths.push_back (16384);
    lengths.push_back (16391);
    lengths.push_back (40000); // three blocks of 32768 floats
    for (const auto& b : sumBuilds)
        for (const int len : lengths)
            for (size_t offset = 0; offset < 16; ++offset)
            {
                if (len > 1000 && offset % 3 != 0)
                    continue;
                auto x = kerneltest::randomValues (2 * size_t (len), unsigned (len + offset), -1.0f, 1.0f);
                // Real parts far from imaginary ones: a part added to the wrong total shows.
                for (size_t k = 0; k < x.size(); k += 2)
                    x[k] += 1000.0f;
                kerneltest::GuardedBuffer<float> a (x.size(), offset);
                a.fill (x);
                const auto address = reinterpret_cast<uintptr_t> (a.data());
                double c[2] = {};
                b.cplxSumBlocked (a.data(), len, c);
                const auto blocked = cplxSumBlockedModel (x.data(), len, address);
                EXPECT_TRUE (kerneltest::sameBits (c[0], blocked.lo) && kerneltest::sameBits (c[1], blocked.hi))
                    << where (b, len, offset) << " cplxSumBlocked " << c[0] << " " << c[1] << " vs " << blocked.lo << " " << blocked.hi;
                // c still holds the previous kernel's totals, so this passes only if the kernel
                // stores its result instead of adding to it.
                b.cplxSumDouble (a.data(), len, c);
                const auto wide = cplxSumDoubleModel (x.data(), len);
                EXPECT_TRUE (kerneltest::sameBits (c[0], wide.lo) && kerneltest::sameBits (c[1], wide.hi)) << where (b, len, offset) << " cplxSumDouble";
                EXPECT_TRUE (a.canariesIntact()) << where (b, len, offset);
            }
    (void) rng;
}

TEST (SumTypesKernels, Int16SumsExact)
{
    std::mt19937 rng (218);
    std::vector<int> lengths = sumLengths;
    // 140001 values of -32768 would total about -4.6e9, beyond int32, while 65536 of them just
    // fit.
    lengths.push_back (65536);
    lengths.push_back (140001);
    for (const auto& b : sumBuilds)
        for (const int len : lengths)
            for (size_t offset = 0; offset < 16; ++offset)
            {
                if (len > 1000 && offset % 5 != 0)
                    continue;
                std::vector<int16_t> x (2 * size_t (len));
                for (auto& v : x)
                    v = int16_t (rng() % 4 == 0 ? -32768 : int (rng() % 65536) - 32768);
                kerneltest::GuardedBuffer<int16_t> a (x.size(), offset);
                a.fill (x);
                int64_t all = 0, re = 0, im = 0;
                for (size_t k = 0; k < size_t (len); ++k)
                {
                    all += x[k];
                    re += x[2 * k];
                    im += x[2 * k + 1];
                }
                double s = 0, c[2] = {};
                b.sumI16 (a.data(), &s, len);
                EXPECT_EQ (s, double (all)) << where (b, len, offset);
                b.cplxSumI16 (a.data(), c, len);
                EXPECT_EQ (c[0], double (re)) << where (b, len, offset);
                EXPECT_EQ (c[1], double (im)) << where (b, len, offset);
                if (len >= 2)
                    for (const int sf : { 0, 3, -2 })
                    {
                        int32_t r = 0;
                        b.stdDevI16Scaled (a.data(), len, &r, sf);
                        EXPECT_EQ (r, stdDevI16ScaledModel (std::vector<int16_t> (x.begin(), x.begin() + len), sf)) << where (b, len, offset) << " sf " << sf;
                    }
                EXPECT_TRUE (a.canariesIntact()) << where (b, len, offset);
            }
}

TEST (SumTypesKernels, EdgeCases)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const auto& b : sumBuilds)
    {
        SCOPED_TRACE (b.name);
        const std::vector<int16_t> lowest (65536, -32768);
        double s = 0;
        b.sumI16 (lowest.data(), &s, 65536);
        EXPECT_EQ (s, -2147483648.0);

        // At 2 mod 4 the real sum still comes first.
        alignas (16) int16_t shifted[9] = { 0, 1, 100, 2, 200, 3, 300, 4, 400 };
        double c[2];
        b.cplxSumI16 (shifted + 1, c, 4);
        EXPECT_EQ (c[0], 10.0);
        EXPECT_EQ (c[1], 1000.0);

        struct StdDevCase
        {
            std::vector<int16_t> x;
            int sf;
            int32_t expected;
        };
        // -32768 and 32767 deviate by 65535 / sqrt (2) = 46340.2. A scale of 0 gives 0, and an
        // infinite one saturates, even for three equal values.
        const StdDevCase cases[] = {
            { { -32768, 32767 }, 0, 46340 }, { { 0, 4 }, -1, 6 },      { { 1, 2, 3 }, 0, 1 },
            { { 0, 4 }, 1023, 0 },           { { 0, 4 }, 5000, 0 },    { { 7, 7, 7 }, -1024, INT32_MAX },
            { { 0, 4 }, -1024, INT32_MAX },  { { 0, 4 }, INT32_MIN, INT32_MAX }, { { -32768, 32767 }, -20, INT32_MAX },
        };
        for (const auto& e : cases)
        {
            int32_t r = 0;
            b.stdDevI16Scaled (e.x.data(), int (e.x.size()), &r, e.sf);
            EXPECT_EQ (r, e.expected) << "sf " << e.sf;
        }

        // 5 and 3 halved are 2.5 and 1.5, ties that both go to the even 2; -7 halved is -3.5 and
        // goes to -4.
        const double five = 5.0, big = 3.0e9, negBig = -3.0e9, three = 3.0, part[2] = { 5.0, -7.0 };
        EXPECT_EQ (b.scaleToInt32 (&five, 1), 2);
        EXPECT_EQ (b.scaleToInt32 (&three, 1), 2);
        EXPECT_EQ (b.scaleToInt32 (&big, 0), INT32_MAX);
        EXPECT_EQ (b.scaleToInt32 (&negBig, 0), INT32_MIN);
        EXPECT_EQ (b.scaleToInt32 (&nan, 0), INT32_MIN);
        EXPECT_EQ (b.scaleToInt32 (&five, -1024), INT32_MAX);
        EXPECT_EQ (b.scaleToInt32 (&five, 2000), 0);
        std::mt19937 rng (219);
        std::uniform_real_distribution<double> d (-3e9, 3e9);
        for (int k = 0; k < 2000; ++k)
        {
            // Whole and half values (ties), random ones, and the int32 range's borders.
            const double values[] = { std::round (d (rng)) / 2, d (rng), 2147483647.4, 2147483647.5, -2147483648.5, -2147483648.4 };
            // Scaling these values by such powers of two is exact, so the conversion is the only
            // rounding compared.
            for (const double v : values)
                for (const int sf : { 0, 1, -1, 3, -3, 31, -31 })
                    ASSERT_EQ (b.scaleToInt32 (&v, sf), toInt32Model (v * scaleOf (sf))) << v << " sf " << sf;
        }
        int32_t pair[2];
        b.cplxScaleToInt32 (part, pair, 1);
        EXPECT_EQ (pair[0], 2);
        EXPECT_EQ (pair[1], -4);

        // Rounding to nearest whatever the caller's mode; the caller's mode comes back.
        for (const unsigned rounding : { 0x2000u, 0x4000u, 0x6000u })
        {
            // Each mode would break a result: upward turns 2.5 into 3, toward zero turns -3.5 into
            // -3, and downward turns 5.66 into 5. The expected values are literals because
            // nearbyint in the models would follow the changed mode.
            const kerneltest::ScopedMxcsr csr (0x1F80u | rounding);
            EXPECT_EQ (b.scaleToInt32 (&five, 1), 2);
            b.cplxScaleToInt32 (part, pair, 1);
            EXPECT_EQ (pair[1], -4);
            int32_t r = 0;
            b.stdDevI16Scaled (cases[1].x.data(), 2, &r, -1);
            EXPECT_EQ (r, 6);
            EXPECT_EQ (_mm_getcsr() & 0x6000u, rounding);
        }

        // The special value visits each position, so it passes through the 8-step as well as the
        // tails: 17 is 8 + 8 + 1 and 5 is 4 + 1.
        for (const int len : { 2, 5, 9, 17 })
            for (const double special : { nan, inf, -inf })
                for (int at = 0; at < len; ++at)
                {
                    std::vector<double> x (size_t (len), 1.5);
                    x[size_t (at)] = special;
                    // Starts at a value other than the expected 0, so a kernel that writes nothing
                    // fails.
                    double sd = 7;
                    b.stdDevF64 (x.data(), len, &sd);
                    EXPECT_EQ (sd, 0.0) << len << " " << special << " at " << at;
                }
    }
}
