/*
 * Compares the SSE4 and SSE3 division kernels with scalar models that repeat their arithmetic step
 * by step, so results can be matched exactly even where a kernel works from a reciprocal and is
 * not correctly rounded. Where the formula differs between head, blocks and tail, the expected
 * value also depends on the destination address. The sweeps feed seeded random operands with extra
 * zeros to both sides, and further tests compare the kernels with true quotients and hand-computed
 * values. A nonzero return stands for a zero divisor; saturation does not set it.
 */
#include "FamilyKernelTestSupport.h"

#include <functional>

// Division of doubles, complex values and scaled integers, both SSE builds: every length around the
// block sizes at every destination phase against scalar models of the block rules, the exact
// results where the kernels divide exactly, and the zero-divisor, saturation and scale-limit values.
namespace
{
using namespace familytest;
using namespace tavrin::kernels;

const double dInf = std::numeric_limits<double>::infinity();
const double dNaN = std::numeric_limits<double>::quiet_NaN();
// Bits of a positive quiet NaN with an empty payload. The models and tests use the pattern itself
// because a NaN cannot be recognised by comparing values.
constexpr uint64_t defaultNaN = 0x7FF8000000000000ull;

// The pointer types are taken from the SSE4 functions, so an SSE3 counterpart with a different
// signature does not compile.
struct DivisionKernels
{
    decltype (&vecDivDouble_SSE4) vecDivDouble;
    decltype (&cplxDiv_SSE4) cplxDiv;
    decltype (&cplxDivDouble_SSE4) cplxDivDouble;
    decltype (&vecDivInt32Scaled_SSE4) vecDivInt32Scaled;
    decltype (&vecDivInt16Scaled_SSE4) vecDivInt16Scaled;
    decltype (&cplxDivInt16Scaled_SSE4) cplxDivInt16Scaled;
    decltype (&vecDivByConstInt16Scaled_SSE4) vecDivByConstInt16Scaled;
    decltype (&cplxDivByConstInt16Scaled_SSE4) cplxDivByConstInt16Scaled;
    decltype (&vecDivByConstUInt8Scaled_SSE4) vecDivByConstUInt8Scaled;
    decltype (&vecDivUInt8Scaled_SSE4) vecDivUInt8Scaled;
    decltype (&vecDivInt32ByInt16Scaled_SSE4) vecDivInt32ByInt16Scaled;
    decltype (&vecDivConstByVecUInt16_SSE4) vecDivConstByVecUInt16;
};

// Index 0 is SSE4 and index 1 is SSE3, and tests that branch on build == 0 or build == 1 depend on
// that order. The initialisers are positional, so they must follow the order of the struct's
// fields; two entries of the same type could be swapped without a compile error.
const DivisionKernels kernels[2] = {
    { vecDivDouble_SSE4, cplxDiv_SSE4, cplxDivDouble_SSE4, vecDivInt32Scaled_SSE4, vecDivInt16Scaled_SSE4,
      cplxDivInt16Scaled_SSE4, vecDivByConstInt16Scaled_SSE4, cplxDivByConstInt16Scaled_SSE4,
      vecDivByConstUInt8Scaled_SSE4, vecDivUInt8Scaled_SSE4, vecDivInt32ByInt16Scaled_SSE4, vecDivConstByVecUInt16_SSE4 },
    { vecDivDouble_SSE3, cplxDiv_SSE3, cplxDivDouble_SSE3, vecDivInt32Scaled_SSE3, vecDivInt16Scaled_SSE3,
      cplxDivInt16Scaled_SSE3, vecDivByConstInt16Scaled_SSE3, cplxDivByConstInt16Scaled_SSE3,
      vecDivByConstUInt8Scaled_SSE3, vecDivUInt8Scaled_SSE3, vecDivInt32ByInt16Scaled_SSE3, vecDivConstByVecUInt16_SSE3 },
};

bool isNormal (double x)
{
    const double m = std::fabs (x);
    // False for zero, subnormals and infinities, and also for a NaN, since both comparisons with a
    // NaN are false.
    return m >= std::numeric_limits<double>::min() && m <= std::numeric_limits<double>::max();
}

// ---- scalar models ---------------------------------------------------------------------------------

// Head (destination 8 mod 16), blocks of 8 by the lane products, tail.
std::vector<double> modelVecDivDouble (const std::vector<double>& b, const std::vector<double>& a, uintptr_t dst, bool& flag)
{
    const size_t n = b.size();
    std::vector<double> out (n);
    // Division of a single element, used for the head and the tail. With a zero divisor the sign
    // comes from the dividend alone, so 7 / -0.0 gives +infinity where plain division would give
    // -infinity. A zero or NaN dividend fails both sign tests and yields the default NaN.
    auto ieee = [&] (size_t k)
    {
        if (b[k] == 0.0)
        {
            flag = true;
            out[k] = a[k] > 0.0 ? dInf : (a[k] < 0.0 ? -dInf : doubleOf (defaultNaN));
        }
        else
            out[k] = a[k] / b[k];
    };
    size_t i = 0;
    // One double of 8 bytes moves a destination at 8 mod 16 onto the 16-byte boundary. At other
    // phases no head is split off and the blocks start at element 0.
    if (n > 0 && dst % 16 == 8)
        ieee (i++);
    // i does not pass n, so the unsigned difference cannot wrap around.
    for (; n - i >= 8; i += 8)
    {
        const double* B = &b[i];
        const double* A = &a[i];
        double pe[2], po[2], R[2];
        bool product = true;
        // Each lane L combines the four divisors L, L + 2, L + 4 and L + 6 into one product, so
        // that a single division serves all four.
        for (int L = 0; L < 2; ++L)
        {
            pe[L] = B[L] * B[L + 4];
            po[L] = B[L + 2] * B[L + 6];
            const double P = pe[L] * po[L];
            R[L] = 1.0 / P;
            // Both lanes must pass, otherwise all eight elements take the direct division below.
            // The partial products need their own test because P can look harmless: 1e-310 times
            // 1e300 is a normal 1e-10, although the first factor is subnormal.
            product = product && isNormal (P) && isNormal (R[L]) && isNormal (pe[L]) && isNormal (po[L]);
        }
        if (product)
        {
            double inv[8];
            for (int L = 0; L < 2; ++L)
            {
                // Multiplying R by the other partial product leaves the reciprocal of this one,
                // and multiplying by the partner divisor then isolates one reciprocal. With
                // divisors 2, 4, 5 and 10 at L, L + 2, L + 4 and L + 6, pe is 10, po is 40 and R
                // is 1/400, so s is 0.1 and inv[L] is 5 * 0.1 = 0.5, that is 1/2.
                const double s = po[L] * R[L], t = pe[L] * R[L];
                inv[L] = B[L + 4] * s;
                inv[L + 4] = B[L] * s;
                inv[L + 2] = B[L + 6] * t;
                inv[L + 6] = B[L + 2] * t;
            }
            for (int k = 0; k < 8; ++k)
            {
                const double q = inv[k] * A[k];
                // Rounds the bit pattern to a multiple of 4: endings 0 and 1 go down, 2 and 3 go
                // up. A NaN is passed through because adding 2 to a full payload would carry into
                // the sign bit.
                out[i + k] = std::isnan (q) ? q : doubleOf ((bits (q) + 2) & ~uint64_t (3));
            }
            continue;
        }
        for (int k = 0; k < 8; ++k)
        {
            if (B[k] != 0.0)
                out[i + k] = A[k] / B[k];
            else
            {
                // In a block the dividend's sign also reaches the NaN of 0/0, and a NaN dividend
                // is returned through A + A with its payload, whereas the head and tail give the
                // plain default NaN in both cases.
                flag = true;
                const uint64_t sign = bits (A[k]) & 0x8000000000000000ull;
                out[i + k] = std::isnan (A[k]) ? A[k] + A[k] : (A[k] == 0.0 ? doubleOf (defaultNaN | sign) : doubleOf (0x7FF0000000000000ull | sign));
            }
        }
    }
    for (; i < n; ++i)
        ieee (i);
    return out;
}

void modelCplxDiv (const float* b, const float* a, float* q, bool& flag)
{
    // The quotient is a times the conjugate of b, divided by the squared magnitude d; nr and ni
    // are the two parts of that numerator.
    float d = b[0] * b[0] + b[1] * b[1];
    const float nr = b[0] * a[0] + a[1] * b[1];
    const float ni = b[0] * a[1] - b[1] * a[0];
    const bool zero = d == 0.0f;
    if (zero)
        d = 2.0f;
    const float r = reciprocalEstimate (d);
    // One Newton step: if d * r is 1 - e, then d * s is 1 - e * e, so the relative error of the
    // estimate is squared.
    float s = (2.0f - d * r) * r;
    if (zero)
    {
        // The flag is set but not cleared here, so a caller can pass the same variable for a whole
        // array and compare it once at the end.
        flag = true;
        s = floatOf (0x7FC00000u);
    }
    q[0] = nr * s;
    q[1] = ni * s;
}

std::vector<double> modelCplxDivDouble (const std::vector<double>& b, const std::vector<double>& a, bool& flag)
{
    const size_t n = b.size() / 2;
    std::vector<double> out (2 * n);
    // Gives the squared magnitude of divisor k and the two parts of a times the conjugate of b.
    // The order of the operands and sums matters, because the results are compared bit for bit.
    auto sums = [&] (size_t k, double& d, double& nr, double& ni)
    {
        const double br = b[2 * k], bi = b[2 * k + 1], ar = a[2 * k], ai = a[2 * k + 1];
        d = br * br + bi * bi;
        nr = br * ar + ai * bi;
        ni = br * ai - bi * ar;
    };
    auto reciprocal = [&] (double d)
    {
        // A NaN magnitude is not equal to zero, so it goes through the division and leaves the
        // flag alone.
        if (d == 0.0)
        {
            flag = true;
            return doubleOf (defaultNaN);
        }
        return 1.0 / d;
    };
    size_t k = 0;
    // Pairs start at element 0 whatever the destination address is, which is why this model takes
    // no address. An odd last value is handled after the loop.
    for (; n - k >= 2; k += 2)
    {
        double d[2], nr[2], ni[2], s[2];
        sums (k, d[0], nr[0], ni[0]);
        sums (k + 1, d[1], nr[1], ni[1]);
        const double D = d[0] * d[1];
        // One division serves both values when the product is normal. With magnitudes 4 and 5, D
        // is 20 and s[0] is 5 * 0.05 = 0.25, that is 1/4. A zero, overflowing or subnormal product
        // would spoil both results, so each value then gets its own reciprocal.
        if (isNormal (D))
        {
            s[0] = d[1] * (1.0 / D);
            s[1] = d[0] * (1.0 / D);
        }
        else
        {
            s[0] = reciprocal (d[0]);
            s[1] = reciprocal (d[1]);
        }
        for (int j = 0; j < 2; ++j)
        {
            out[2 * (k + j)] = nr[j] * s[j];
            out[2 * (k + j) + 1] = ni[j] * s[j];
        }
    }
    if (k < n)
    {
        double d, nr, ni;
        sums (k, d, nr, ni);
        const double s = reciprocal (d);
        out[2 * k] = nr * s;
        out[2 * k + 1] = ni * s;
    }
    return out;
}

// Bit for bit, except that NaN payloads and signs may differ (the operand order of the NaN-making
// operation picks them); the kernels' own NaN patterns are checked case by case.
template <typename T>
bool sameBits (T x, T y) { return std::memcmp (&x, &y, sizeof x) == 0 || (std::isnan (x) && std::isnan (y)); }

// Random values with some zeros, infinities and NaNs among the divisors.
std::vector<double> divisorsWithSpecials (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> mag (0.25, 4000.0);
    std::uniform_int_distribution<int> pick (0, 39);
    std::vector<double> v (n);
    for (auto& x : v)
    {
        const int p = pick (rng);
        // Six of the 40 draws select a special value. 1e-310 is subnormal and the square of 1e200
        // overflows, so besides the zeros and non-finite values these too can push a block out of
        // the shared reciprocal.
        x = p == 0 ? 0.0 : p == 1 ? -0.0 : p == 2 ? dInf : p == 3 ? dNaN : p == 4 ? 1e-310 : p == 5 ? 1e200 : mag (rng);
        // A second draw decides the sign, so about half the values are negated, whatever the first
        // draw chose; zeros and infinities are included.
        if (pick (rng) < 20)
            x = -x;
    }
    return v;
}

std::vector<double> dividends (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> val (-1e6, 1e6);
    std::uniform_int_distribution<int> pick (0, 29);
    std::vector<double> v (n);
    for (auto& x : v)
    {
        // Three of the 30 draws give +0.0, -0.0 or a NaN. Together with the zero divisors they
        // reach the 0/0 and NaN/0 branches of the models.
        const int p = pick (rng);
        x = p == 0 ? 0.0 : p == 1 ? -0.0 : p == 2 ? dNaN : val (rng);
    }
    return v;
}

// ---- doubles and complex values ------------------------------------------------------------

TEST (DoubleAndComplexDivision, EveryLengthAndOffsetMatchesTheScalarModels)
{
    unsigned seed = 1;
    for (int build = 0; build < 2; ++build)
        for (int len : sweepLengths)
            for (size_t off : sweepOffsets)
                for (size_t srcOff : sourceOffsets)
                {
                    // The seed moves on for each combination, and the small constants added to it
                    // below give divisors and dividends separate sequences.
                    ++seed;
                    const size_t n = size_t (len);
                    {
                        const auto b = divisorsWithSpecials (n, seed), a = dividends (n, seed + 7);
                        // The dividends sit 8 bytes further than the divisors, so the two sources
                        // do not share one alignment phase within 16 bytes.
                        Guarded<double> gb (n, srcOff), ga (n, srcOff + 8), gd (n, off);
                        gb.fill (b);
                        ga.fill (a);
                        bool flag = false;
                        // The model needs the real destination address, since that decides whether
                        // element 0 is a head and therefore which formula applies to each later
                        // element.
                        const auto expected = modelVecDivDouble (b, a, gd.address(), flag);
                        const int result = kernels[build].vecDivDouble (gb.data(), ga.data(), gd.data(), len);
                        EXPECT_EQ (result != 0, flag) << "vecDivDouble " << where (build, len, off, 0);
                        for (size_t i = 0; i < n; ++i)
                            EXPECT_PRED2 (sameBits<double>, gd.get (i), expected[i]) << "vecDivDouble " << where (build, len, off, i) << ": " << a[i] << " / " << b[i];
                        // The sources are checked along with the destination, so a write just
                        // outside one of the three arrays is noticed as well.
                        EXPECT_TRUE (gd.canariesIntact() && gb.canariesIntact() && ga.canariesIntact()) << where (build, len, off, 0);
                        // In place over the dividends: the same results.
                        Guarded<double> inPlace (n, off);
                        // The offset is the same as for gd because the expected values were
                        // computed for that destination phase. A different phase would move the
                        // block borders and change low bits.
                        inPlace.fill (a);
                        kernels[build].vecDivDouble (gb.data(), inPlace.data(), inPlace.data(), len);
                        for (size_t i = 0; i < n; ++i)
                            EXPECT_PRED2 (sameBits<double>, inPlace.get (i), expected[i]) << "in place " << where (build, len, off, i);
                    }
                    {
                        const auto bd = divisorsWithSpecials (2 * n, seed + 3), ad = dividends (2 * n, seed + 5);
                        std::vector<float> b (2 * n), a (2 * n);
                        for (size_t i = 0; i < 2 * n; ++i)
                        {
                            // Infinities and the extreme magnitudes become 0.0f; 1e200, for one,
                            // does not fit a float. A NaN fails all three tests and is kept. Zero
                            // components become more frequent, which makes a divisor with both
                            // parts zero more likely.
                            b[i] = std::isinf (bd[i]) || std::fabs (bd[i]) < 1e-300 || std::fabs (bd[i]) > 1e100 ? 0.0f : float (bd[i]);
                            a[i] = float (ad[i]);
                        }
                        Guarded<float> gb (2 * n, srcOff), ga (2 * n, srcOff), gd (2 * n, off);
                        gb.fill (b);
                        ga.fill (a);
                        bool flag = false;
                        const int result = kernels[build].cplxDiv (gb.data(), ga.data(), gd.data(), len);
                        for (size_t i = 0; i < n; ++i)
                        {
                            float q[2];
                            // The flag collects zero divisors over the whole loop, so the
                            // comparison with the kernel's return value has to wait until after
                            // it.
                            modelCplxDiv (&b[2 * i], &a[2 * i], q, flag);
                            EXPECT_TRUE (sameBits (gd.get (2 * i), q[0]) && sameBits (gd.get (2 * i + 1), q[1])) << "cplxDiv " << where (build, len, off, i);
                        }
                        EXPECT_EQ (result != 0, flag) << "cplxDiv " << where (build, len, off, 0);
                        EXPECT_TRUE (gd.canariesIntact()) << "cplxDiv " << where (build, len, off, 0);
                    }
                    {
                        const auto b = divisorsWithSpecials (2 * n, seed + 11), a = dividends (2 * n, seed + 13);
                        Guarded<double> gb (2 * n, srcOff), ga (2 * n, srcOff), gd (2 * n, off);
                        gb.fill (b);
                        ga.fill (a);
                        bool flag = false;
                        const auto expected = modelCplxDivDouble (b, a, flag);
                        const int result = kernels[build].cplxDivDouble (gb.data(), ga.data(), gd.data(), len);
                        EXPECT_EQ (result != 0, flag) << "cplxDivDouble " << where (build, len, off, 0);
                        // Walks over the 2 * n separate components; i / 2 in the message turns the
                        // component index back into the complex index.
                        for (size_t i = 0; i < 2 * n; ++i)
                            EXPECT_PRED2 (sameBits<double>, gd.get (i), expected[i]) << "cplxDivDouble " << where (build, len, off, i / 2);
                        EXPECT_TRUE (gd.canariesIntact()) << "cplxDivDouble " << where (build, len, off, 0);
                    }
                }
}

// The models agree with true division: exact at the head and tail, within 4 units (two lowest bits
// clear) in the blocks; the complex quotients close to long double ones.
TEST (DoubleAndComplexDivision, QuotientsAreCloseToTrueDivision)
{
    for (int build = 0; build < 2; ++build)
    {
        // With the destination 8 bytes past a boundary, 1001 elements split into head 0 and blocks
        // 1..1000.
        const int len = 1001;
        std::mt19937 rng (77);
        std::uniform_real_distribution<double> val (-1e3, 1e3), mag (1e-3, 1e3);
        Guarded<double> b (len, 8), a (len, 0), q (len, 8);
        for (int i = 0; i < len; ++i)
        {
            // Divisors between 1e-3 and 1e3 in magnitude keep products of four within about
            // 1e-12..1e12, so every block uses the shared reciprocal and none falls back to direct
            // division.
            b.set (size_t (i), mag (rng) * (i % 3 == 0 ? -1 : 1));
            a.set (size_t (i), val (rng));
        }
        ASSERT_EQ (kernels[build].vecDivDouble (b.data(), a.data(), q.data(), len), 0);
        for (int i = 0; i < len; ++i)
        {
            const double exact = a.get (size_t (i)) / b.get (size_t (i));
            const bool inBlock = i >= 1 && i < 1 + (len - 1) / 8 * 8;
            if (inBlock)
            {
                EXPECT_LE (ulps (q.get (size_t (i)), exact), 4) << buildNames[build] << " " << i;
                // The cleared bits prove that the block path ran, since direct division would
                // leave arbitrary low bits in many quotients.
                EXPECT_EQ (bits (q.get (size_t (i))) & 3, 0u) << buildNames[build] << " " << i;
            }
            else
            {
                EXPECT_EQ (q.get (size_t (i)), exact) << buildNames[build] << " " << i;
            }
        }

        const int n = 333;
        std::vector<float> bf (2 * n), af (2 * n), qf (2 * n);
        std::vector<double> bd (2 * n), ad (2 * n), qd (2 * n);
        for (int i = 0; i < 2 * n; ++i)
        {
            // The random value is narrowed to float first and then widened, so the float and
            // double kernels divide exactly the same numbers and can share one reference.
            bd[size_t (i)] = bf[size_t (i)] = float (val (rng));
            ad[size_t (i)] = af[size_t (i)] = float (val (rng));
        }
        ASSERT_EQ (kernels[build].cplxDiv (bf.data(), af.data(), qf.data(), n), 0);
        ASSERT_EQ (kernels[build].cplxDivDouble (bd.data(), ad.data(), qd.data(), n), 0);
        for (int i = 0; i < n; ++i)
        {
            const long double br = bd[size_t (2 * i)], bi = bd[size_t (2 * i + 1)], ar = ad[size_t (2 * i)], ai = ad[size_t (2 * i + 1)];
            const long double d = br * br + bi * bi;
            const long double re = (br * ar + ai * bi) / d, im = (br * ai - bi * ar) / d;
            // The tolerance scales with the magnitude of the whole quotient. The two terms of one
            // part can nearly cancel, which leaves a small part whose error is still in proportion
            // to those larger terms.
            const long double size = std::sqrt (re * re + im * im);
            EXPECT_LE (std::fabs (qf[size_t (2 * i)] - re), 1e-5L * size) << buildNames[build] << " " << i;
            EXPECT_LE (std::fabs (qf[size_t (2 * i + 1)] - im), 1e-5L * size) << buildNames[build] << " " << i;
            EXPECT_LE (std::fabs (qd[size_t (2 * i)] - re), 1e-14L * size) << buildNames[build] << " " << i;
            EXPECT_LE (std::fabs (qd[size_t (2 * i + 1)] - im), 1e-14L * size) << buildNames[build] << " " << i;
        }
    }
}

TEST (DoubleAndComplexDivision, ZeroDivisorsInHeadBodyAndTail)
{
    // 17 doubles at a destination 8 past a 16-byte boundary: head 0, blocks 1..8 and 9..16, no tail;
    // 18: tail 17.
    const struct
    {
        // The expected bits show the rule for the sign: it follows the dividend, so 7 / -0.0 is
        // +infinity.
        double a, b;
        uint64_t expected;
    } cases[] = {
        { 7.0, 0.0, 0x7FF0000000000000ull },
        { -7.0, 0.0, 0xFFF0000000000000ull },
        { 7.0, -0.0, 0x7FF0000000000000ull },
    };
    for (int build = 0; build < 2; ++build)
        for (const auto& c : cases)
            for (int at : { 0, 3, 12, 17 })
            {
                // With 18 elements and the destination at offset 8, the positions 0, 3, 12 and 17
                // fall in the head, the first block, the second block and the tail.
                const int len = 18;
                Guarded<double> b (len, 0), a (len, 0), q (len, 8);
                for (int i = 0; i < len; ++i)
                {
                    b.set (size_t (i), 2.0);
                    a.set (size_t (i), 1.0 + i);
                }
                b.set (size_t (at), c.b);
                a.set (size_t (at), c.a);
                EXPECT_NE (kernels[build].vecDivDouble (b.data(), a.data(), q.data(), len), 0);
                EXPECT_EQ (bits (q.get (size_t (at))), c.expected) << buildNames[build] << " at " << at;
                // The zero's block is divided exactly.
                for (int i = 0; i < len; ++i)
                    if (i != at && (at < 1 || at > 16 || (i - 1) / 8 == (at - 1) / 8))
                    {
                        // For position 3 this covers 1..8 and also element 0, since (0 - 1) / 8
                        // truncates to 0. For positions 0 and 17 it covers every other element:
                        // with all divisors 2 the shared reciprocal is exactly 0.5, and the short
                        // quotients already end in two zero bits.
                        EXPECT_EQ (q.get (size_t (i)), (1.0 + i) / 2.0) << buildNames[build] << " at " << at << " i " << i;
                    }
            }

    for (int build = 0; build < 2; ++build)
    {
        // 0/0 gives a NaN everywhere; a zero and an infinity in one block; overflowing products.
        Guarded<double> b (9, 0), a (9, 0), q (9, 0);
        // Nine elements at offset 0 form one block, 0..7, and a tail, 8.
        for (int i = 0; i < 9; ++i)
        {
            b.set (size_t (i), 3.0);
            a.set (size_t (i), 1.0);
        }
        b.set (0, 0.0);
        a.set (0, 0.0);
        // Elements 0 and 4 are multiplied together, and 0 * infinity is a NaN, so the lane product
        // is not zero although it contains zeros. Looking for a zero product would miss them;
        // requiring a normal one does not.
        b.set (4, dInf);
        b.set (8, 0.0);
        a.set (8, -0.0);
        b.set (2, 0.0);
        a.set (2, -5.0);
        EXPECT_NE (kernels[build].vecDivDouble (b.data(), a.data(), q.data(), 9), 0);
        EXPECT_TRUE (std::isnan (q.get (0)));
        EXPECT_EQ (bits (q.get (2)), 0xFFF0000000000000ull) << "zero hidden by an infinity in its product";
        EXPECT_EQ (q.get (4), 0.0);
        EXPECT_TRUE (std::isnan (q.get (8)));

        for (int i = 0; i < 8; ++i)
        {
            // The even elements make up lane 0, whose product overflows. The 3.0 values of lane 1
            // have to be divided exactly too, since one lane decides for the whole block.
            b.set (size_t (i), i % 2 == 0 ? 1e100 : 3.0);
            a.set (size_t (i), 7.0);
        }
        EXPECT_EQ (kernels[build].vecDivDouble (b.data(), a.data(), q.data(), 8), 0);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (q.get (size_t (i)), 7.0 / b.get (size_t (i))) << "exact block " << i;

        // Partial products out of range though the lane product is normal: exact, not infinite.
        const double tinyHuge[8] = { 1e-155, 3.0, 1e150, 3.0, 1e-155, 3.0, 1e150, 3.0 };
        for (int i = 0; i < 8; ++i)
            b.set (size_t (i), tinyHuge[i]);
        EXPECT_EQ (kernels[build].vecDivDouble (b.data(), a.data(), q.data(), 8), 0);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (q.get (size_t (i)), 7.0 / tinyHuge[i]) << "partial products " << i;

        // A NaN dividend keeps its payload in a block (no carry into the sign).
        for (int i = 0; i < 8; ++i)
            b.set (size_t (i), 3.0);
        // With this pattern the rounding step would add 2 and mask to 0x8000000000000000, which
        // turns the NaN into -0.0.
        a.set (5, doubleOf (0x7FFFFFFFFFFFFFFFull));
        EXPECT_EQ (kernels[build].vecDivDouble (b.data(), a.data(), q.data(), 8), 0);
        EXPECT_TRUE (std::isnan (q.get (5)));
    }

    for (int build = 0; build < 2; ++build)
        for (int len : { 1, 2, 3, 4, 5, 6, 7 })
            for (int at = 0; at < len; ++at)
            {
                // Every position of every length from 1 to 7 gets the zero once, so it meets both
                // places of a pair as well as the odd last value.
                std::vector<float> b (size_t (2 * len), 1.0f), a (size_t (2 * len), 1.0f), q (size_t (2 * len));
                b[size_t (2 * at)] = 0.0f;
                b[size_t (2 * at + 1)] = 0.0f;
                EXPECT_NE (kernels[build].cplxDiv (b.data(), a.data(), q.data(), len), 0);
                // The numerator is zero here, and zero times the NaN factor hands that NaN on, so
                // its exact bits can be checked.
                EXPECT_EQ (bits (q[size_t (2 * at)]), 0x7FC00000u);
                EXPECT_EQ (bits (q[size_t (2 * at + 1)]), 0x7FC00000u);
                for (int i = 0; i < len; ++i)
                    if (i != at)
                    {
                        // A tolerance is needed because the single-precision kernel starts from a
                        // reciprocal estimate. The double kernel below is compared exactly: the
                        // magnitude is 2, its reciprocal 0.5 and the numerator 2.
                        EXPECT_NEAR (q[size_t (2 * i)], 1.0f, 1e-6f);
                    }

                std::vector<double> bd (size_t (2 * len), 1.0), ad (size_t (2 * len), 1.0), qd (size_t (2 * len));
                bd[size_t (2 * at)] = 0.0;
                bd[size_t (2 * at + 1)] = 0.0;
                EXPECT_NE (kernels[build].cplxDivDouble (bd.data(), ad.data(), qd.data(), len), 0);
                EXPECT_EQ (bits (qd[size_t (2 * at)]), defaultNaN) << len << " " << at;
                EXPECT_EQ (bits (qd[size_t (2 * at + 1)]), defaultNaN) << len << " " << at;
                for (int i = 0; i < len; ++i)
                    if (i != at)
                    {
                        EXPECT_EQ (qd[size_t (2 * i)], 1.0) << len << " " << at << " " << i;
                    }
            }
}

TEST (DoubleAndComplexDivision, RangeLimitsOfTheUnscaledMethods)
{
    for (int build = 0; build < 2; ++build)
    {
        // d overflows or underflows in single precision: no rescaling; d == 0 counts as zero.
        const float b[] = { 2e19f, 0.0f, 1e-20f, 0.0f, 1e-30f, 0.0f, 3.0f, 4.0f };
        const float a[] = { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, dNaN, 1.0f };
        float q[8];
        EXPECT_NE (kernels[build].cplxDiv (b, a, q, 4), 0) << "1e-30 squared is zero";
        // An infinite magnitude has the reciprocal 0, and the refinement then multiplies infinity
        // by 0, so a NaN is accepted beside 0.
        EXPECT_TRUE (std::isnan (q[0]) || q[0] == 0.0f);
        EXPECT_TRUE (std::isnan (q[4]) && std::isnan (q[5]));
        EXPECT_TRUE (std::isnan (q[6])) << "a NaN dividend";
        const float nanDivisor[] = { dNaN, 1.0f }, one[] = { 1.0f, 1.0f };
        EXPECT_EQ (kernels[build].cplxDiv (nanDivisor, one, q, 1), 0) << "a NaN divisor is no zero";

        // Squared magnitudes whose product overflows or is subnormal: each its own reciprocal.
        const double bd[] = { 1e80, 0.0, 1e80, 0.0, 1e-80, 0.0, 1e-80, 0.0, 3.0, 4.0 };
        const double ad[] = { 1e80, 1e80, 2e80, 0.0, 1e-80, 0.0, 0.0, 3e-80, 25.0, 0.0 };
        double qd[10];
        EXPECT_EQ (kernels[build].cplxDivDouble (bd, ad, qd, 5), 0);
        const double expected[] = { 1.0, 1.0, 2.0, 0.0, 1.0, 0.0, 0.0, 3.0, 3.0, -4.0 };
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR (qd[i], expected[i], 1e-15) << buildNames[build] << " " << i;
        const double nanD[] = { dNaN, 0.0 };
        EXPECT_EQ (kernels[build].cplxDivDouble (nanD, ad, qd, 1), 0);
        EXPECT_TRUE (std::isnan (qd[0]));
    }
}

// ---- scaled integer division -------------------------------------------------------------------

std::vector<int32_t> randomInts (size_t n, unsigned seed, int32_t lo, int32_t hi, int zeroOneIn)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int32_t> d (lo, hi);
    // About one value in zeroOneIn is forced to zero. Over the full 32-bit range a zero would
    // otherwise hardly occur, and the zero-divisor branch would go untested.
    std::uniform_int_distribution<int> z (0, zeroOneIn - 1);
    std::vector<int32_t> v (n);
    for (auto& x : v)
        x = z (rng) == 0 ? 0 : d (rng);
    return v;
}

int16_t sat16 (double x) { return saturated<int16_t> (nearestInt (x)); }

// Rounded to nearest even and saturated, for any real value (infinities too).
template <typename T>
T saturatedReal (double x)
{
    // Clamping comes before rounding because converting an out-of-range real to an integer type is
    // undefined. In the default rounding mode nearbyint sends halves to the even neighbour, 2.5 to
    // 2 and 3.5 to 4. The argument must not be a NaN, which would pass both comparisons.
    const double lo = double (std::numeric_limits<T>::min()), hi = double (std::numeric_limits<T>::max());
    return T (std::nearbyint (x < lo ? lo : (x > hi ? hi : x)));
}

// The 16-bit element quotient as each path computes it.
int16_t modelInt16Estimate (int16_t a, int16_t b, int scale) // SSE4, scale -5 and up
{
    // The common factor 65536 cancels in the quotient and is exact in float, as it changes just
    // the exponent. The divisor must not be zero; callers handle that case first.
    const float A = float (a) * 65536.0f, D = float (b) * 65536.0f;
    const float r = reciprocalEstimate (D);
    float q = A * ((2.0f - D * r) * r);
    // The scale is applied by adding -scale to the exponent field. Zero has to be left out: with
    // scale 1 its bits would turn into 0xFF800000, which is -infinity. Adding 1 and clearing two
    // bits pulls a quotient lying one unit below an exact half back onto it, so 0x401FFFFF becomes
    // 0x40200000, which is 2.5 and rounds to 2.
    if (q != 0.0f)
        q = floatOf ((bits (q) + uint32_t (int64_t (-scale) * 0x800000) + 1u) & ~3u);
    return sat16 (q);
}

// Moves the scale into one operand, as a multiplier for the divisor when positive and for the
// dividend when negative, so no fraction is lost before dividing. For 7 / 2 at scale 1 the
// operands are 7 and 4. Factors of two keep the 16-bit values exact in float.
void int16Operands (int16_t a, int16_t b, int scale, float& A, float& D)
{
    D = scale >= 0 ? float (int64_t (b) * (int64_t (1) << scale)) : float (b);
    A = scale >= 0 ? float (a) : float (int64_t (a) * (int64_t (1) << -scale));
}

// Division by a refined reciprocal estimate. With e = 1 - D * r the result is q0 * (1 + e) * (1 +
// e * e), which leaves a relative error of about e to the fourth power. For A = 1, D = 4 and r =
// 0.24, e is 0.04, q1 is 0.2496 and the result 0.24999936. Regrouping the operations would change
// low bits and break the exact comparisons.
float secondOrder (float A, float D)
{
    const float r = reciprocalEstimate (D);
    const float e = 1.0f - D * r;
    const float q0 = A * r;
    const float q1 = q0 + e * q0;
    return q1 + (e * e) * q1;
}

int16_t modelInt16Block (int16_t a, int16_t b, int scale) // SSE3 blocks
{
    float A, D;
    int16Operands (a, b, scale, A, D);
    // No test for zero is needed here, because no exponent is added: the bits 0 plus 1, masked,
    // are 0 again.
    return sat16 (floatOf ((bits (secondOrder (A, D)) + 1u) & ~3u));
}

// a 2^-scale / b rounded exactly and saturated; b != 0.
int16_t exactScaled16 (int64_t a, int64_t b, int scale)
{
    // Any nonzero quotient of 16-bit values is at least 2^-15 in magnitude, so a factor of 2^41 or
    // more exceeds the range and the signs alone decide the result.
    if (scale < -40)
        return a == 0 ? 0 : ((a < 0) != (b < 0) ? -32768 : 32767);
    return saturated<int16_t> (roundedScaledQuotient (a, b, scale));
}

// Result for a zero divisor: the limit on the dividend's side, and 0 for 0/0.
int16_t zeroValue16 (int64_t a) { return int16_t (a > 0 ? 32767 : a < 0 ? -32768 : 0); }

TEST (ScaledIntegerDivision, EveryLengthAndOffsetMatchesTheScalarModels)
{
    // The seed picks one scale per combination through literal remainders below, % 10, % 11 and %
    // 10, so those numbers must be changed along with the length of these lists.
    const int scales32[] = { -1023, -40, -31, -1, 0, 1, 5, 31, 32, 1022 };
    const int scales16[] = { -127, -20, -6, -5, -3, -1, 0, 1, 3, 15, 16 };
    const int scalesComplex[] = { -1023, -17, -16, -15, -1, 0, 1, 7, 40, 1022 };
    unsigned seed = 100;
    for (int build = 0; build < 2; ++build)
        for (int len : sweepLengths)
            for (size_t off : sweepOffsets)
            {
                ++seed;
                const size_t n = size_t (len);
                {
                    const int scale = scales32[seed % 10];
                    const auto b = randomInts (n, seed, INT32_MIN, INT32_MAX, 6), a = randomInts (n, seed + 1, INT32_MIN, INT32_MAX, 8);
                    const auto bs = randomInts (n, seed + 2, -100, 100, 6);
                    Guarded<int32_t> gb (n, 4), ga (n, 0), gd (n, off);
                    // Full-range divisors mostly give quotients near zero and small ones give
                    // large quotients, so the alternation covers both rounding and saturation.
                    gb.fill (seed % 2 ? b : bs);
                    ga.fill (a);
                    const int result = kernels[build].vecDivInt32Scaled (gb.data(), ga.data(), gd.data(), len, scale);
                    bool zero = false;
                    for (size_t i = 0; i < n; ++i)
                    {
                        const int32_t bi = gb.get (i), ai = a[i];
                        int32_t expected;
                        // Three cases: a zero divisor gives the limit on the dividend's side,
                        // scales within 60 are rounded exactly, and the two extreme scales have
                        // fixed results. At -1023 even the smallest nonzero quotient, 2^-31,
                        // saturates; at 1022 everything rounds to 0.
                        if (bi == 0)
                        {
                            zero = true;
                            expected = ai > 0 ? INT32_MAX : ai < 0 ? INT32_MIN : 0;
                        }
                        else if (scale >= -60 && scale <= 60)
                            expected = saturated<int32_t> (roundedScaledQuotient (ai, bi, scale));
                        else
                            expected = scale < 0 ? ((ai < 0) != (bi < 0) && ai != 0 ? INT32_MIN : (ai == 0 ? 0 : INT32_MAX)) : 0;
                        EXPECT_EQ (gd.get (i), expected) << "vecDivInt32Scaled scale " << scale << " " << where (build, len, off, i) << ": " << ai << " / " << bi;
                    }
                    EXPECT_EQ (result != 0, zero);
                    EXPECT_TRUE (gd.canariesIntact()) << where (build, len, off, 0);
                }
                {
                    const int scale = scales16[seed % 11];
                    // Two seeds in three use divisors up to 300 in magnitude, where the quotients
                    // have more digits to get wrong than with full-range divisors.
                    const auto b32 = randomInts (n, seed + 3, seed % 3 ? -300 : -32768, seed % 3 ? 300 : 32767, 7);
                    const auto a32 = randomInts (n, seed + 4, -32768, 32767, 9);
                    std::vector<int16_t> b (b32.begin(), b32.end()), a (a32.begin(), a32.end());
                    Guarded<int16_t> gb (n, 2), ga (n, 6), gd (n, off);
                    gb.fill (b);
                    ga.fill (a);
                    const int result = kernels[build].vecDivInt16Scaled (gb.data(), ga.data(), gd.data(), len, scale);
                    // The SSE3 build's blocks of 8 start at the destination's 16-byte boundary.
                    size_t head = n, blocksEnd = n;
                    if (build == 1 && gd.address() % 2 == 0)
                    {
                        // Number of 2-byte elements up to the next 16-byte boundary. At 6 mod 16
                        // that is 10 / 2 = 5; with 24 elements the blocks then end at 5 + 19 / 8 *
                        // 8 = 21. At an odd address no count of elements reaches the boundary, so
                        // head stays n and everything counts as scalar.
                        head = std::min (n, (16 - gd.address() % 16) % 16 / 2);
                        blocksEnd = head + (n - head) / 8 * 8;
                    }
                    bool zero = false;
                    for (size_t i = 0; i < n; ++i)
                    {
                        // The order of the cases matters. Zero divisors come first because the
                        // formulas divide by b, and scales of -6 and below are exact in both
                        // builds, whatever the position.
                        int16_t expected;
                        if (b[i] == 0)
                        {
                            zero = true;
                            expected = zeroValue16 (a[i]);
                        }
                        else if (scale <= -6)
                            expected = exactScaled16 (a[i], b[i], scale);
                        else if (build == 0)
                            expected = modelInt16Estimate (a[i], b[i], scale);
                        else if (i >= head && i < blocksEnd)
                            expected = modelInt16Block (a[i], b[i], scale);
                        else
                            expected = saturated<int16_t> (roundedScaledQuotient (a[i], b[i], scale));
                        EXPECT_EQ (gd.get (i), expected) << "vecDivInt16Scaled scale " << scale << " " << where (build, len, off, i) << ": " << a[i] << " / " << b[i];
                        // Every path is within one of the exact rounding.
                        if (b[i] != 0)
                        {
                            // Bounds the error independently of the models: even if model and
                            // kernel shared a mistake, a result two or more away from the exact
                            // rounding would fail.
                            EXPECT_LE (std::abs (int (gd.get (i)) - int (exactScaled16 (a[i], b[i], scale))), 1);
                        }
                    }
                    EXPECT_EQ (result != 0, zero);
                    EXPECT_TRUE (gd.canariesIntact()) << where (build, len, off, 0);
                }
                {
                    const int scale = scalesComplex[seed % 10];
                    const auto b32 = randomInts (2 * n, seed + 5, seed % 2 ? -40 : -32768, seed % 2 ? 40 : 32767, 5);
                    const auto a32 = randomInts (2 * n, seed + 6, -32768, 32767, 9);
                    std::vector<int16_t> b (b32.begin(), b32.end()), a (a32.begin(), a32.end());
                    Guarded<int16_t> gb (2 * n, 0), ga (2 * n, 4), gd (2 * n, off);
                    gb.fill (b);
                    ga.fill (a);
                    const int result = kernels[build].cplxDivInt16Scaled (gb.data(), ga.data(), gd.data(), len, scale);
                    bool zero = false;
                    for (size_t i = 0; i < n; ++i)
                    {
                        const int64_t br = b[2 * i], bi = b[2 * i + 1], ar = a[2 * i], ai = a[2 * i + 1];
                        // A divisor with both parts zero leaves 0 in both parts whatever the
                        // dividend is, unlike the real kernels, which go to the limits.
                        int16_t re = 0, im = 0;
                        if (br == 0 && bi == 0)
                            zero = true;
                        else
                        {
                            // 2^1023 is still finite, so a zero numerator stays 0 even at the
                            // lowest scale. A nonzero numerator may overflow to infinity, which
                            // saturatedReal clamps to the limit.
                            const double s = std::ldexp (1.0, -scale) / double (br * br + bi * bi);
                            re = saturatedReal<int16_t> (double (ar * br + ai * bi) * s);
                            im = saturatedReal<int16_t> (double (ai * br - ar * bi) * s);
                            // Exact integer rounding is used as a second reference for moderate
                            // scales. A difference of one is allowed, since multiplying by a
                            // rounded reciprocal can land on the other side of a half.
                            if (scale >= -40 && scale <= 40)
                            {
                                const __int128 d = br * br + bi * bi;
                                EXPECT_LE (std::abs (re - saturated<int16_t> (roundedScaledQuotient (ar * br + ai * bi, d, scale))), 1);
                                EXPECT_LE (std::abs (im - saturated<int16_t> (roundedScaledQuotient (ai * br - ar * bi, d, scale))), 1);
                            }
                        }
                        EXPECT_EQ (gd.get (2 * i), re) << "cplxDivInt16Scaled scale " << scale << " " << where (build, len, off, i);
                        EXPECT_EQ (gd.get (2 * i + 1), im) << "cplxDivInt16Scaled scale " << scale << " " << where (build, len, off, i);
                    }
                    EXPECT_EQ (result != 0, zero);
                    EXPECT_TRUE (gd.canariesIntact()) << where (build, len, off, 0);
                }
            }
}

// Every dividend over small and extreme divisors, exact halves among them, in the estimate paths
// (the SSE4 build everywhere, the SSE3 build's blocks of 8 on an aligned destination).
TEST (ScaledIntegerDivision, EveryDividendInTheEstimatePathsMatchesTheModels)
{
    std::vector<int16_t> divisors;
    for (int b = 1; b <= 24; ++b)
    {
        divisors.push_back (int16_t (b));
        divisors.push_back (int16_t (-b));
    }
    for (int b : { 64, 127, 128, 255, 256, 1000, 4096, 32767, -32768 })
        divisors.push_back (int16_t (b));
    std::vector<int16_t> a (65536), b (65536);
    for (int i = 0; i < 65536; ++i)
        a[size_t (i)] = int16_t (i - 32768);
    // The aligned destination and a length divisible by 8 leave no head and no tail, so every SSE3
    // result can be compared with the block model. Being static, the 128 KiB array stays off the
    // stack.
    alignas (16) static int16_t q[65536];
    // All four scales are above -6, because from there down the kernels use the exact path instead
    // of the estimate.
    for (int build = 0; build < 2; ++build)
        for (int scale : { -5, -1, 0, 2 })
            for (int16_t d : divisors)
            {
                std::fill (b.begin(), b.end(), d);
                kernels[build].vecDivInt16Scaled (b.data(), a.data(), q, 65536, scale);
                // Mismatches are counted and reported once per divisor and scale; otherwise one
                // bad divisor could print up to 65536 failures.
                int wrong = 0;
                for (size_t i = 0; i < 65536; ++i)
                {
                    const int16_t expected = build == 0 ? modelInt16Estimate (a[i], d, scale) : modelInt16Block (a[i], d, scale);
                    wrong += q[i] != expected;
                }
                EXPECT_EQ (wrong, 0) << buildNames[build] << " divisor " << d << " scale " << scale;
            }
}

TEST (ScaledIntegerDivision, TheListedValues)
{
    for (int build = 0; build < 2; ++build)
    {
        const auto& k = kernels[build];
        // Divides a single pair, checks the zero-divisor result and returns the quotient for
        // comparison.
        auto div32 = [&] (int32_t a, int32_t b, int scale, int expectedResult)
        {
            int32_t q = 0;
            const int r = k.vecDivInt32Scaled (&b, &a, &q, 1, scale);
            EXPECT_EQ (r != 0, expectedResult != 0) << a << "/" << b;
            return q;
        };
        // The true quotient is 2^31, one more than the type can hold, so it saturates.
        EXPECT_EQ (div32 (INT32_MIN, -1, 0, 0), INT32_MAX);
        // Halves go to the even neighbour: 3.5 becomes 4, while 2.5 becomes 2, both from 5 / 2 and
        // from 5 / 1 halved by scale 1.
        EXPECT_EQ (div32 (7, 2, 0, 0), 4);
        EXPECT_EQ (div32 (5, 2, 0, 0), 2);
        EXPECT_EQ (div32 (5, 1, 1, 0), 2);
        EXPECT_EQ (div32 (1, 0, 0, 1), INT32_MAX);
        EXPECT_EQ (div32 (-1, 0, 0, 1), INT32_MIN);
        EXPECT_EQ (div32 (0, 0, 0, 1), 0);
        EXPECT_EQ (div32 (INT32_MAX, 1, -1023, 0), INT32_MAX) << "the largest factor";
        EXPECT_EQ (div32 (INT32_MIN, 1, 1022, 0), 0) << "the smallest factor";

        // 16-bit: at the head, in a block and in the tail of both builds. 24 elements from 6 bytes
        // past a 16-byte boundary: head 0..4, a block 5..20, tail 21..23; from the boundary: blocks
        // 0..15, tail 16..23.
        for (int shift : { 0, 3 })
            for (int at : { 0, 4, 12, 23 })
            {
                const int len = 24;
                alignas (16) int16_t b[32], a[32], q[32];
                auto run = [&] (int16_t av, int16_t bv, int scale, int16_t expected)
                {
                    // The neighbours get the divisor 3, so the return value depends on the tested
                    // pair alone.
                    for (int i = 0; i < len; ++i)
                    {
                        b[shift + i] = 3;
                        a[shift + i] = int16_t (i);
                    }
                    b[shift + at] = bv;
                    a[shift + at] = av;
                    const int r = k.vecDivInt16Scaled (b + shift, a + shift, q + shift, len, scale);
                    EXPECT_EQ (q[shift + at], expected) << buildNames[build] << " " << av << "/" << bv << " scale " << scale << " at " << at << " shift " << shift;
                    EXPECT_EQ (r != 0, bv == 0);
                };
                // The factor is 64, so 1 / 128 becomes 0.5 and rounds to 0, and 3 / 128 becomes
                // 1.5 and rounds to 2.
                run (1, 128, -6, 0);
                run (3, 128, -6, 2);
                run (1000, 1, -6, 32767);
                run (-1000, 1, -6, -32768);
                for (int scale : { -127, -6, -5, 0, 16 })
                {
                    run (1, 0, scale, 32767);
                    run (-1, 0, scale, -32768);
                    run (0, 0, scale, 0);
                    run (-32768, 0, scale, -32768);
                }
                // 32767 / 65536 lies just under a half and rounds to 0; at scale 15 the quotient
                // 32767 / 32768 is just under 1 and rounds to 1.
                run (32767, 1, 16, 0);
                run (32767, 1, 15, 1);
                run (-32768, -1, 0, 32767);
                run (-32768, 1, -127, -32768);
                run (-32768, -32768, 16, 0);
            }

        auto cdiv = [&] (int16_t ar, int16_t ai, int16_t br, int16_t bi, int scale, int16_t re, int16_t im, bool zero)
        {
            const int16_t b[2] = { br, bi }, a[2] = { ar, ai };
            // The starting value 99 is none of the expected results, so a kernel that leaves the
            // output unwritten fails, even where 0 is expected.
            int16_t q[2] = { 99, 99 };
            EXPECT_EQ (k.cplxDivInt16Scaled (b, a, q, 1, scale) != 0, zero);
            EXPECT_EQ (q[0], re) << ar << "+" << ai << "i / " << br << "+" << bi << "i scale " << scale;
            EXPECT_EQ (q[1], im) << ar << "+" << ai << "i / " << br << "+" << bi << "i scale " << scale;
        };
        cdiv (5, 5, 0, 0, 0, 0, 0, true);
        cdiv (-32768, 0, -1, 0, -16, 32767, 0, false);
        cdiv (-32768, -32768, -32768, -32768, 0, 1, 0, false);
        // (3 + 4i) / (1 + 2i) is (11 - 2i) / 5 = 2.2 - 0.4i, which rounds to 2 and 0.
        cdiv (3, 4, 1, 2, 0, 2, 0, false);
        cdiv (-32768, -32768, 1, 0, -1023, -32768, -32768, false);
        cdiv (32767, 32767, 1, 1, 1022, 0, 0, false);
    }
}

// ---- by a constant, unsigned and mixed width ---------------------------------------------------

TEST (ScaledIntegerDivisionByConstant, EveryLengthAndOffsetMatchesTheScalarModels)
{
    const int scalesConst16[] = { -127, -31, -16, -8, 0, 1, 5, 16, 30, 126 };
    const int scales8[] = { -23, -7, -1, 0, 1, 3, 8, 9, 40, 126 };
    const int scalesMixed[] = { -1023, -20, -5, 0, 1, 8, 16, 31, 1022, -1 };
    const int scalesComplex[] = { -15, -1, 0, 1, 7, 15, 16, 40, 1022, -8 };
    const int16_t constants16[] = { 1, -1, 2, 3, -7, 1000, -32768, 32767, 255, -300 };
    unsigned seed = 900;
    for (int build = 0; build < 2; ++build)
        for (int len : sweepLengths)
            for (size_t off : sweepOffsets)
            {
                ++seed;
                const size_t n = size_t (len);
                // One array of 2 * n values feeds several of the checks below: the real kernels
                // read the first n, the complex one reads all as pairs, and the byte divisors come
                // from the second half.
                const auto s32 = randomInts (2 * n, seed, -32768, 32767, 10);
                std::vector<int16_t> s16 (s32.begin(), s32.end());
                {
                    const int scale = scalesConst16[seed % 10];
                    // The constant's index advances once every ten seeds while the scale's
                    // advances each time, so 100 consecutive seeds pair every scale with every
                    // constant.
                    const int16_t value = constants16[(seed / 10) % 10];
                    Guarded<int16_t> gs (n, 2), gd (n, off);
                    gs.fill (s16);
                    kernels[build].vecDivByConstInt16Scaled (gs.data(), value, gd.data(), len, scale);
                    const float f = std::ldexp (1.0f, -scale) / float (value);
                    for (size_t i = 0; i < n; ++i)
                    {
                        // The product is kept in a float so that it is rounded to single precision
                        // before the integer rounding. Computing it in double could decide a near
                        // half differently.
                        const float p = float (s16[i]) * f;
                        EXPECT_EQ (gd.get (i), saturatedReal<int16_t> (double (p))) << "vecDivByConstInt16Scaled " << value << " scale " << scale << " " << where (build, len, off, i);
                    }
                    EXPECT_TRUE (gd.canariesIntact());
                }
                {
                    const int scale = scalesComplex[seed % 10];
                    const int16_t vr = constants16[seed % 10], vi = constants16[(seed / 3) % 10];
                    Guarded<int16_t> gs (2 * n, 0), gd (2 * n, off);
                    gs.fill (s16);
                    // The real part occupies the low 16 bits and the imaginary part the high ones.
                    // The cast to uint16_t comes first because a negative real part would
                    // otherwise be sign-extended over the imaginary part: 1 and -1 pack to
                    // 0xFFFF0001.
                    const uint32_t packed = uint32_t (uint16_t (vr)) | uint32_t (uint16_t (vi)) << 16;
                    kernels[build].cplxDivByConstInt16Scaled (gs.data(), packed, gd.data(), len, scale);
                    const int64_t d = int64_t (vr) * vr + int64_t (vi) * vi;
                    // The list of constants contains no zero, so d is at least 2 and the factor is
                    // finite.
                    const double f = std::ldexp (1.0, -scale) / double (d);
                    for (size_t i = 0; i < n; ++i)
                    {
                        const int64_t ar = s16[2 * i], ai = s16[2 * i + 1];
                        EXPECT_EQ (gd.get (2 * i), sat16 (double (ar * vr + ai * vi) * f)) << "cplxDivByConst " << where (build, len, off, i);
                        EXPECT_EQ (gd.get (2 * i + 1), sat16 (double (ai * vr - ar * vi) * f)) << "cplxDivByConst " << where (build, len, off, i);
                    }
                    EXPECT_TRUE (gd.canariesIntact());
                }
                std::vector<uint8_t> u8a (n), u8b (n);
                for (size_t i = 0; i < n; ++i)
                {
                    u8a[i] = uint8_t (s32[i] & 0xFF);
                    // Multiples of 7 become zero divisors, roughly one in seven; the other values
                    // take eight bits from further up, so they are not tied to the test for zero.
                    u8b[i] = uint8_t (s32[n + i] % 7 == 0 ? 0 : (s32[n + i] >> 3) & 0xFF);
                }
                {
                    const int scale = scales8[seed % 10] > 126 ? 126 : scales8[seed % 10];
                    // Runs through 1..200 and so does not reach zero, for which this kernel has no
                    // return value to report.
                    const uint8_t value = uint8_t (1 + seed % 200);
                    Guarded<uint8_t> gs (n, 1), gd (n, off);
                    gs.fill (u8a);
                    kernels[build].vecDivByConstUInt8Scaled (gs.data(), value, gd.data(), len, scale);
                    const float f = std::ldexp (1.0f, -scale) / float (value);
                    for (size_t i = 0; i < n; ++i)
                        EXPECT_EQ (gd.get (i), saturatedReal<uint8_t> (double (float (u8a[i]) * f))) << "vecDivByConstUInt8 " << where (build, len, off, i);
                    EXPECT_TRUE (gd.canariesIntact());
                }
                {
                    const int scale = scales8[seed % 10];
                    Guarded<uint8_t> gb (n, 3), ga (n, 0), gd (n, off);
                    gb.fill (u8b);
                    ga.fill (u8a);
                    const int result = kernels[build].vecDivUInt8Scaled (gb.data(), ga.data(), gd.data(), len, scale);
                    // Blocks of 8 bytes start at the destination's next 8-byte boundary: at 3 mod
                    // 8 the head has 5 elements.
                    const size_t head = std::min (n, size_t ((8 - gd.address() % 8) % 8));
                    const size_t blocksEnd = head + (n - head) / 8 * 8;
                    bool zero = false;
                    for (size_t i = 0; i < n; ++i)
                    {
                        uint8_t expected;
                        // From scale 16 on, even 255 / 1 rounds to 0, so capping the scale does
                        // not change any result and keeps the shifts below within 32 bits. At the
                        // other end 255 << 23 is 2139095040, which still fits an int.
                        const int s = std::min (scale, 16);
                        if (u8b[i] == 0)
                        {
                            zero = true;
                            expected = u8a[i] != 0 ? 255 : 0;
                        }
                        else if (i >= head && i < blocksEnd)
                        {
                            const float D = s >= 0 ? float (u8b[i] << s) : float (u8b[i]);
                            const float A = s >= 0 ? float (u8a[i]) : float (u8a[i] << -s);
                            expected = saturatedReal<uint8_t> (double (secondOrder (A, D)));
                        }
                        else
                            expected = saturated<uint8_t> (roundedScaledQuotient (u8a[i], u8b[i], s));
                        EXPECT_EQ (gd.get (i), expected) << "vecDivUInt8Scaled scale " << scale << " " << where (build, len, off, i) << ": " << int (u8a[i]) << "/" << int (u8b[i]);
                        if (u8b[i] != 0)
                        {
                            // The bound of one applies to blocks and scalar elements alike and
                            // does not depend on the block model.
                            EXPECT_LE (std::abs (int (gd.get (i)) - int (saturated<uint8_t> (roundedScaledQuotient (u8a[i], u8b[i], s)))), 1);
                        }
                    }
                    EXPECT_EQ (result != 0, zero);
                    EXPECT_TRUE (gd.canariesIntact());
                }
                {
                    const int scale = scalesMixed[seed % 10];
                    // Odd seeds use the full 32-bit range, where most quotients saturate at
                    // moderate scales; even ones stay within 100000, so that rounding is tested
                    // too.
                    const auto a = randomInts (n, seed + 9, seed % 2 ? INT32_MIN : -100000, seed % 2 ? INT32_MAX : 100000, 9);
                    Guarded<int16_t> gb (n, 6), gd (n, off);
                    Guarded<int32_t> ga (n, 4);
                    gb.fill (s16);
                    ga.fill (a);
                    const int result = kernels[build].vecDivInt32ByInt16Scaled (gb.data(), ga.data(), gd.data(), len, scale);
                    // The destination holds 2-byte elements and the blocks write four of them from
                    // an 8-byte boundary, so 6 mod 8 gives a head of one. An odd address makes the
                    // head the whole array.
                    const size_t head = std::min (n, gd.address() % 2 ? n : size_t ((8 - gd.address() % 8) % 8 / 2));
                    const size_t blocksEnd = head + (n - head) / 4 * 4;
                    const double f = std::ldexp (1.0, -scale);
                    bool zero = false;
                    for (size_t i = 0; i < n; ++i)
                    {
                        int16_t expected;
                        if (s16[i] == 0)
                        {
                            zero = true;
                            expected = zeroValue16 (a[i]);
                        }
                        else
                        {
                            double q;
                            if (i >= head && i < blocksEnd)
                            {
                                const size_t base = head + (i - head) / 4 * 4, lane = (i - head) % 4;
                                // A zero divisor is replaced by 1 inside the product. Otherwise
                                // one zero would make the shared reciprocal infinite and ruin the
                                // lane paired with it.
                                auto bd = [&] (size_t j) { return s16[base + j] == 0 ? 1.0 : double (s16[base + j]); };
                                // Lanes 0 and 2 share one division, as do 1 and 3, and multiplying
                                // by the partner cancels it again. With divisors 4 and 5 and f =
                                // 1, g is 0.05 and lane 0 gets 5 * 0.05 = 0.25, that is 1/4. The
                                // order of the factors is kept because the results are compared
                                // exactly.
                                const double g = f / (bd (lane % 2) * bd (lane % 2 + 2));
                                q = (bd ((lane + 2) % 4) * g) * double (a[i]);
                            }
                            else
                                q = (double (a[i]) / double (s16[i])) * f;
                            expected = saturatedReal<int16_t> (q);
                            if (scale >= -40 && scale <= 40)
                            {
                                EXPECT_LE (std::abs (expected - saturated<int16_t> (roundedScaledQuotient (a[i], s16[i], scale))), 1);
                            }
                        }
                        EXPECT_EQ (gd.get (i), expected) << "vecDivInt32ByInt16Scaled scale " << scale << " " << where (build, len, off, i) << ": " << a[i] << "/" << s16[i];
                    }
                    EXPECT_EQ (result != 0, zero);
                    EXPECT_TRUE (gd.canariesIntact());
                }
                {
                    const uint16_t c = uint16_t (seed * 7919u);
                    std::vector<uint16_t> b (n);
                    // Multiples of 5 become zero divisors. Even seeds limit the rest to 0..63, so
                    // that quotients become large; odd seeds use all 16 bits.
                    for (size_t i = 0; i < n; ++i)
                        b[i] = uint16_t (s32[i] % 5 == 0 ? 0 : s32[n + i] & (seed % 2 ? 0xFFFF : 0x3F));
                    Guarded<uint16_t> gb (n, 2), gd (n, off);
                    gb.fill (b);
                    const int result = kernels[build].vecDivConstByVecUInt16 (gb.data(), c, gd.data(), len);
                    // Blocks of eight 2-byte elements start at the destination's 16-byte boundary;
                    // at an odd address everything is scalar.
                    const size_t head = gd.address() % 2 ? n : std::min (n, size_t ((16 - gd.address() % 16) % 16 / 2));
                    const size_t blocksEnd = head + (n - head) / 8 * 8;
                    bool zero = false;
                    for (size_t i = 0; i < n; ++i)
                    {
                        uint16_t expected;
                        if (b[i] == 0)
                        {
                            zero = true;
                            // The limit is returned even when the constant itself is zero, unlike
                            // the other kernels here, which give 0 for 0/0.
                            expected = 65535;
                        }
                        else if (i >= head && i < blocksEnd)
                            expected = saturatedReal<uint16_t> (double (secondOrder (float (c), float (b[i]))));
                        else
                            expected = saturated<uint16_t> (roundedQuotient (c, b[i]));
                        EXPECT_EQ (gd.get (i), expected) << "vecDivConstByVecUInt16 " << c << "/" << b[i] << " " << where (build, len, off, i);
                    }
                    EXPECT_EQ (result != 0, zero);
                    EXPECT_TRUE (gd.canariesIntact());
                }
            }
}

TEST (ScaledIntegerDivisionByConstant, TheListedValues)
{
    for (int build = 0; build < 2; ++build)
    {
        const auto& k = kernels[build];
        // In a block and alone: 17 copies, every one the same.
        auto c16 = [&] (int16_t x, int16_t v, int scale)
        {
            // All 17 inputs are equal, so a difference between two results means that the
            // positions were computed by formulas that disagree.
            int16_t xs[17], q[17];
            std::fill (xs, xs + 17, x);
            k.vecDivByConstInt16Scaled (xs, v, q, 17, scale);
            for (int i = 1; i < 17; ++i)
                EXPECT_EQ (q[i], q[0]) << x << "/" << v << " scale " << scale << " at " << i;
            return q[0];
        };
        EXPECT_EQ (c16 (7, 2, 0), 4);
        EXPECT_EQ (c16 (5, 2, 0), 2);
        EXPECT_EQ (c16 (-32768, -1, -16), 32767) << "32768 f = -2^31 exactly";
        // The scale -8 multiplies by 256, and 256000 is beyond the range. At scale 16 the next
        // line gets 32767 / 65536, just under a half, and rounds to 0.
        EXPECT_EQ (c16 (1000, 1, -8), 32767);
        EXPECT_EQ (c16 (32767, 1, 16), 0);
        EXPECT_EQ (c16 (-32768, 1, -127), -32768);
        EXPECT_EQ (c16 (32767, -1, -127), -32768);
        EXPECT_EQ (c16 (32767, 1, 126), 0);

        auto c8 = [&] (uint8_t x, uint8_t v, int scale)
        {
            uint8_t xs[17], q[17];
            std::fill (xs, xs + 17, x);
            k.vecDivByConstUInt8Scaled (xs, v, q, 17, scale);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ (q[i], q[16]) << int (x) << "/" << int (v) << " scale " << scale << " at " << i;
            return int (q[16]);
        };
        EXPECT_EQ (c8 (255, 1, -23), 255);
        // 3 / 2 is a half that rounds up to the even 2, and 1 / 2 one that rounds down to 0.
        EXPECT_EQ (c8 (3, 2, 0), 2);
        EXPECT_EQ (c8 (1, 2, 0), 0);
        EXPECT_EQ (c8 (255, 255, 126), 0);

        auto cc = [&] (int16_t ar, int16_t ai, int16_t vr, int16_t vi, int scale, int16_t re, int16_t im)
        {
            const int16_t a[2] = { ar, ai };
            int16_t q[2];
            k.cplxDivByConstInt16Scaled (a, uint32_t (uint16_t (vr)) | uint32_t (uint16_t (vi)) << 16, q, 1, scale);
            EXPECT_EQ (q[0], re) << ar << "+" << ai << "i / " << vr << "+" << vi << "i";
            EXPECT_EQ (q[1], im) << ar << "+" << ai << "i / " << vr << "+" << vi << "i";
        };
        cc (3, 4, 1, 2, 0, 2, 0);
        cc (-32768, -32768, -32768, -32768, 0, 1, 0);
        // Scale -15 cancels the divisor's magnitude 32768, which leaves (5 + 7i) / -i = (5 + 7i) *
        // i = -7 + 5i.
        cc (5, 7, 0, -32768, -15, -7, 5);
        cc (32767, -32768, 1, 0, -15, 32767, -32768);
        cc (32767, 32767, 1, 1, 1022, 0, 0);

        // Element-wise 8-bit: zero divisors in the head, the blocks and the tail.
        for (size_t start : { size_t (0), size_t (3) })
            for (int at : { 0, 9, 20 })
            {
                // From start 3 the head is 0..4, the blocks 5..20 and the tail 21..23, so the
                // zeros at 20 and 21 fall on both sides of the last border. From start 0 all 24
                // elements lie in blocks.
                alignas (16) uint8_t b[40], a[40], q[40];
                for (int i = 0; i < 40; ++i)
                {
                    b[i] = 1;
                    a[i] = 1;
                }
                b[start + size_t (at)] = 0;
                a[start + size_t (at)] = 5;
                // A 0/0 stands right beside the 5/0, which shows that 255 and 0 are chosen element
                // by element.
                b[start + size_t (at) + 1] = 0;
                a[start + size_t (at) + 1] = 0;
                EXPECT_NE (k.vecDivUInt8Scaled (b + start, a + start, q + start, 24, 0), 0);
                EXPECT_EQ (q[start + size_t (at)], 255) << start << " " << at;
                EXPECT_EQ (q[start + size_t (at) + 1], 0) << start << " " << at;
            }
        auto d8 = [&] (uint8_t a, uint8_t b, int scale, int len)
        {
            alignas (16) uint8_t bs[16], as[16], q[16];
            for (int i = 0; i < 16; ++i)
            {
                bs[i] = b;
                as[i] = a;
            }
            EXPECT_EQ (k.vecDivUInt8Scaled (bs, as, q, len, scale), 0);
            // The last element shows which path was taken on this aligned buffer: length 1 has no
            // block, length 8 ends inside one, and length 9 ends with a single element after it.
            return int (q[len - 1]);
        };
        for (int len : { 1, 8, 9 })
        {
            // 255 / 256 is just under 1 and rounds to 1; one scale further 255 / 512 is just under
            // a half and rounds to 0.
            EXPECT_EQ (d8 (255, 1, 8, len), 1);
            EXPECT_EQ (d8 (255, 1, 9, len), 0);
            EXPECT_EQ (d8 (255, 1, 30, len), 0) << "beyond the 32-bit shift";
            EXPECT_EQ (d8 (255, 1, 200, len), 0);
            EXPECT_EQ (d8 (1, 1, -7, len), 128);
            EXPECT_EQ (d8 (255, 1, -23, len), 255);
        }

        // On the aligned buffer these lengths give no block, one block, one and a remainder, two
        // blocks, and two and a remainder.
        for (int len : { 1, 8, 9, 16, 17 })
        {
            alignas (16) uint16_t b[24], q[24];
            auto run = [&] (uint16_t c, uint16_t bv)
            {
                for (int i = 0; i < len; ++i)
                    b[i] = bv;
                const int r = k.vecDivConstByVecUInt16 (b, c, q, len);
                EXPECT_EQ (r != 0, bv == 0);
                for (int i = 1; i < len; ++i)
                    EXPECT_EQ (q[i], q[0]) << c << "/" << bv << " len " << len << " at " << i;
                return int (q[0]);
            };
            EXPECT_EQ (run (65535, 1), 65535);
            // 32767.5 is a half and goes to the even 32768.
            EXPECT_EQ (run (65535, 2), 32768);
            EXPECT_EQ (run (40000, 3), 13333);
            EXPECT_EQ (run (7, 0), 65535);
            EXPECT_EQ (run (0, 0), 65535);
            EXPECT_EQ (run (0, 9), 0);
        }

        auto mixed = [&] (int32_t a, int16_t b, int scale)
        {
            // A single element cannot fill a block of four, so this helper checks the scalar
            // formula, the plain quotient times the scale factor.
            int16_t q;
            const int r = k.vecDivInt32ByInt16Scaled (&b, &a, &q, 1, scale);
            EXPECT_EQ (r != 0, b == 0);
            return int (q);
        };
        EXPECT_EQ (mixed (INT32_MAX, 1, 0), 32767);
        EXPECT_EQ (mixed (INT32_MIN, -1, -5), 32767);
        EXPECT_EQ (mixed (100, 0, 0), 32767);
        EXPECT_EQ (mixed (-100, 0, 0), -32768);
        EXPECT_EQ (mixed (0, 0, 0), 0);
        EXPECT_EQ (mixed (1, 1, -1023), 32767);
        EXPECT_EQ (mixed (INT32_MIN, 1, 1022), 0);
        // Halving INT32_MIN still leaves -2^30, far below the 16-bit range, so the result is the
        // lower limit.
        EXPECT_EQ (mixed (INT32_MIN, 1, 1), -32768);
        EXPECT_EQ (mixed (5, 2, 0), 2) << "a half to even at the head";
    }
}
} // namespace
