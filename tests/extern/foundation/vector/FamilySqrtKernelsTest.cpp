/*
 * Compares two builds of the root kernels, one table row per build, with answers computed here.
 * The double and complex float sweeps draw random arguments mixed with special values, run a model
 * for the actual destination address and want the same bits back, because that address can decide
 * which arithmetic a value goes through. Complex doubles are held to a tolerance around a long
 * double root. Integer results are judged by exact integer comparison or against a rounded long
 * double root. The other tests pin down chosen inputs: signs of zero, NaNs, saturation, extreme
 * scale factors and the control register.
 */
#include "FamilyKernelTestSupport.h"

#include <complex>
#include <type_traits>

// Square roots of doubles, complex values and scaled integers, both SSE builds: every length around
// the block sizes at every destination phase against scalar models of the block rules and exact
// oracles (integer root predicates, long double principal roots), the special and saturated values.
namespace
{
using namespace familytest;
using namespace tavrin::kernels;

const double dInf = std::numeric_limits<double>::infinity();
const double dNaN = std::numeric_limits<double>::quiet_NaN();
const float fInf = std::numeric_limits<float>::infinity();
const float fNaN = std::numeric_limits<float>::quiet_NaN();

// The field types come from the SSE4 functions, so an SSE3 function with another signature fails
// to compile in the table below.
struct SqrtKernels
{
    decltype (&vecSqrtF64Kernel_SSE4) vecSqrtF64;
    decltype (&cplxSqrtKernel_SSE4) cplxSqrt;
    decltype (&cplxSqrtF64Kernel_SSE4) cplxSqrtF64;
    decltype (&vecSqrtS16Kernel_SSE4) sqrtS16;
    decltype (&vecSqrtU16Kernel_SSE4) sqrtU16;
    decltype (&vecSqrtS32S16Kernel_SSE4) sqrtS32;
    decltype (&vecSqrtS64S16Kernel_SSE4) sqrtS64;
    decltype (&byteTableMap_SSE4) byteTableMap;
    decltype (&cplxSqrtS16Kernel_SSE4) cplxSqrtS16;
    decltype (&cplxSqrtS16ScaledKernel_SSE4) cplxSqrtS16Scaled;
    decltype (&cplxSqrtS16QuotientKernel_SSE4) cplxSqrtS16Quotient;
};

// Row 0 is SSE4 and row 1 is SSE3; the tests and modelCplxSqrt branch on that index, so the rows
// must keep this order. The initialisers are positional and must follow the field order: two
// swapped functions of the same type would still compile.
const SqrtKernels kernels[2] = {
    { vecSqrtF64Kernel_SSE4, cplxSqrtKernel_SSE4, cplxSqrtF64Kernel_SSE4, vecSqrtS16Kernel_SSE4, vecSqrtU16Kernel_SSE4,
      vecSqrtS32S16Kernel_SSE4, vecSqrtS64S16Kernel_SSE4, byteTableMap_SSE4, cplxSqrtS16Kernel_SSE4,
      cplxSqrtS16ScaledKernel_SSE4, cplxSqrtS16QuotientKernel_SSE4 },
    { vecSqrtF64Kernel_SSE3, cplxSqrtKernel_SSE3, cplxSqrtF64Kernel_SSE3, vecSqrtS16Kernel_SSE3, vecSqrtU16Kernel_SSE3,
      vecSqrtS32S16Kernel_SSE3, vecSqrtS64S16Kernel_SSE3, byteTableMap_SSE3, cplxSqrtS16Kernel_SSE3,
      cplxSqrtS16ScaledKernel_SSE3, cplxSqrtS16QuotientKernel_SSE3 },
};

// ---- scalar models ---------------------------------------------------------------------------------

double newtonRoot (double x)
{
    // The steps below copy the order of operations and the float or double width of each product.
    // The sweep compares bits, so an algebraically equal rewrite can change the last bit and fail
    // it.
    int e2;
    std::frexp (x, &e2);              // x = f 2^e2, f in [0.5, 1)
    // For odd e2 the subtraction rounds down, also below zero, so 2k is even and the root of 2^2k
    // is exactly 2^k. With x = 10, e2 = 4, k = 2 and m = 0.625; with x = 5, e2 = 3, k = 1 and m =
    // 1.25.
    const int k = (e2 - (e2 & 1)) / 2; // m = x 2^-2k in [0.5, 2)
    const double m = std::ldexp (x, -2 * k);
    const float mf = float (m);
    const float r0 = rootEstimate (mf);
    // A Newton step for 1 / sqrt (m), that is r (3 - m r^2) / 2 with both factors negated. It runs
    // wholly in float and is widened afterwards; the next step repeats it in double.
    const double r1 = double ((r0 * r0 * mf - 3.0f) * (-0.5f * r0));
    const double r2 = (r1 * r1 * m - 3.0) * (-0.5 * r1);
    // s is already close to sqrt (m), so the last step corrects the root itself, s (3 - r2 s) / 2,
    // instead of the reciprocal. Scaling by 2^k then undoes the reduction to m.
    const double s = m * r2;
    return std::ldexp ((r2 * s - 3.0) * (-0.5 * s), k);
}

// Follows the path for a destination at address dst: one head value if needed to reach a 16-byte
// boundary, blocks of four, then the tail. The flag negative is set but not cleared here, so the
// caller must pass it in as false.
std::vector<double> modelSqrtF64 (const std::vector<double>& x, uintptr_t dst, bool& negative)
{
    const size_t n = x.size();
    std::vector<double> out (n);
    auto exact = [&] (size_t k)
    {
        out[k] = std::sqrt (x[k]);
        // Raising the flag here is enough, because a negative value inside a block makes that
        // block special and so passes through this lambda too. The comparison leaves -0 and NaN
        // out.
        negative = negative || x[k] < 0.0;
    };
    size_t i = 0;
    // A destination 8 bytes past a boundary consumes x[0], so that phase needs at least one value.
    if (dst % 16 == 8)
        exact (i++);
    // Leftovers of one to three values go to the exact loop below, so the same number can give
    // slightly different bits in a block and in the tail.
    for (; n - i >= 4; i += 4)
    {
        // One unsuitable value sends all four through the exact root. The negated comparison
        // catches NaN as well as zero, negatives, subnormals and 2^-1022 itself; infinity needs
        // its own test because it passes the comparison.
        bool special = false;
        for (size_t k = i; k < i + 4; ++k)
            special = special || ! (x[k] > std::numeric_limits<double>::min()) || std::isinf (x[k]);
        for (size_t k = i; k < i + 4; ++k)
            if (special)
                exact (k);
            else
                out[k] = newtonRoot (x[k]);
    }
    for (; i < n; ++i)
        exact (i);
    return out;
}

// Principal root with the halved parts; t and u placed by the signs as each method decides them.
void placed (float t, float u, bool aNeg, bool bNeg, float* out)
{
    // t is the larger part, sqrt ((|a| + |z|) / 2), and u = |b| / (2t) the smaller. A negative a
    // swaps them and b gives the imaginary sign: for -3 - 4i, t = 2 and u = 1 become 1 - 2i.
    out[0] = aNeg ? u : t;
    out[1] = (aNeg ? t : u) * (bNeg ? -1.0f : 1.0f);
}

void modelComplexEstimateSse4 (float a, float b, float* out)
{
    // With halved parts, sqrt (q) is |z| / 2 and |ah| + sqrt (q) is t squared. For 3 + 4i: ah =
    // 1.5, bh = 2, q = 6.25, w = 1.5 + 2.5 = 4, R = 0.5, so t = 2 and u = 2 * 0.5 = 1.
    const float ah = a * 0.5f, bh = b * 0.5f, q = ah * ah + bh * bh;
    // Values whose q is below the smallest normal float become zero, with a -0 imaginary part when
    // b is negative. A NaN q fails this comparison and carries on through the arithmetic below.
    if (q < std::numeric_limits<float>::min())
        return placed (0.0f, 0.0f, false, b < 0.0f, out);
    const float r = rootEstimate (q), n = q * r;
    // q times its reciprocal root estimate gives sqrt (q), and one Newton step refines it. An
    // infinite q meets a zero reciprocal here, which is how overflow ends as NaN.
    const float w = std::fabs (ah) + (0.5f * n) * (3.0f - r * n);
    const float rho = rootEstimate (w);
    // R is the refined 1 / t. One reciprocal serves both parts: w * R is t, and |bh| * R is u, so
    // no division is needed.
    const float R = (0.5f * rho) * (3.0f - w * rho * rho);
    placed (w * R, std::fabs (bh) * R, a < 0.0f, b < 0.0f, out);
}

// signBits chooses how negative is decided: by sign bit, where -0 counts as negative, or by
// comparison, where it does not. For -4 - 0i that is the difference between an imaginary part of
// -2 and +2.
void modelComplexExact (float a, float b, float* out, bool signBits)
{
    const float ah = a * 0.5f, bh = b * 0.5f, q = ah * ah + bh * bh;
    const float t = std::sqrt (std::fabs (ah) + std::sqrt (q));
    // A zero t is replaced by 0.5 as the divisor, so 0 + 0i gives 0 where 0 / 0 would give NaN.
    placed (t, std::fabs (bh) / (t == 0.0f ? 0.5f : t), signBits ? std::signbit (a) : a < 0.0f, signBits ? std::signbit (b) : b < 0.0f, out);
}

void modelComplexEstimateSse3 (float a, float b, float* out)
{
    const float ah = a * 0.5f, bh = b * 0.5f, q = ah * ah + bh * bh;
    const float r = rootEstimate (q);
    // The same refinement as in the SSE4 model with the products grouped differently and both
    // factors negated. The grouping decides the rounding, so the two models cannot share this code
    // while the sweep compares bits.
    const float w = std::fabs (ah) + (-0.5f * q * r) * (q * r * r - 3.0f);
    const float rho = rootEstimate (w);
    const float R = (rho * rho * w - 3.0f) * (-0.5f * rho);
    // Signs come from the sign bits here, so -0 is treated as negative, unlike in the SSE4 model.
    placed (w * R, std::fabs (bh) * R, std::signbit (a), std::signbit (b), out);
}

std::vector<float> modelCplxSqrt (int build, const std::vector<float>& z, uintptr_t dst)
{
    const size_t n = z.size() / 2;
    std::vector<float> out (2 * n);
    // The SSE4 model treats each value by itself, so neither dst nor the neighbours of a value
    // matter. For SSE3 both do.
    if (build == 0)
    {
        for (size_t k = 0; k < n; ++k)
            modelComplexEstimateSse4 (z[2 * k], z[2 * k + 1], &out[2 * k]);
        return out;
    }
    size_t i = 0;
    // A destination 8 bytes past a 16-byte boundary takes one complex value on its own before the
    // blocks. This head decides signs by comparison, while the blocks read sign bits.
    if (n > 0 && dst % 16 == 8)
    {
        const float ah = z[0] * 0.5f, bh = z[1] * 0.5f, q = ah * ah + bh * bh;
        // A zero or NaN q is copied to both parts, so the signs of the input are lost: -0 - 0i
        // gives +0 + 0i here.
        if (q == 0.0f || std::isnan (q))
            out[0] = out[1] = q;
        else
            modelComplexExact (z[0], z[1], &out[0], false);
        i = 1;
    }
    for (; i < n; i += 8)
    {
        // The last block may hold fewer than eight values and follows the same rule as a full one;
        // there is no separate tail.
        const size_t end = std::min (n, i + 8);
        bool tiny = false;
        for (size_t k = i; k < end; ++k)
        {
            const float ah = z[2 * k] * 0.5f, bh = z[2 * k + 1] * 0.5f;
            // One q below the smallest normal float switches the whole block to the exact formula,
            // so ordinary neighbours change their last bits too. A NaN q does not trigger it.
            tiny = tiny || ah * ah + bh * bh < std::numeric_limits<float>::min();
        }
        for (size_t k = i; k < end; ++k)
            if (tiny)
                modelComplexExact (z[2 * k], z[2 * k + 1], &out[2 * k], true);
            else
                modelComplexEstimateSse3 (z[2 * k], z[2 * k + 1], &out[2 * k]);
    }
    return out;
}

// Stricter than ==: it tells -0 from +0 and compares NaNs by their payload, which is why the
// callers accept NaN pairs separately.
template <typename T>
bool sameBits (T x, T y) { return std::memcmp (&x, &y, sizeof x) == 0; }

// ---- doubles and complex floats ------------------------------------------------------------

std::vector<double> rootArguments (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> mantissa (0.5, 1.0);
    // The smallest normal double is 0.5 * 2^-1021, so exponents from -1060 to -1022 give
    // subnormals. Eight of the sixty picks take a special value instead.
    std::uniform_int_distribution<int> exponent (-1060, 1023), pick (0, 59);
    std::vector<double> v (n);
    for (auto& x : v)
    {
        const int p = pick (rng);
        const double specials[] = { 0.0, -0.0, -1.0, dInf, dNaN, 4e-320, std::numeric_limits<double>::min(), -dInf };
        x = p < 8 ? specials[p] : std::ldexp (mantissa (rng), exponent (rng));
    }
    return v;
}

TEST (DoubleAndComplexRoots, EveryLengthAndOffsetMatchesTheScalarModels)
{
    unsigned seed = 1;
    for (int build = 0; build < 2; ++build)
        for (int len : sweepLengths)
            for (size_t off : sweepOffsets)
                for (size_t srcOff : sourceOffsets)
                {
                    ++seed;
                    const size_t n = size_t (len);
                    {
                        const auto x = rootArguments (n, seed);
                        Guarded<double> gs (n, srcOff), gd (n, off);
                        gs.fill (x);
                        bool negative = false;
                        // The model must see the address the kernel writes to, as it decides which
                        // values fall in the head, the blocks and the tail.
                        const auto expected = modelSqrtF64 (x, gd.address(), negative);
                        EXPECT_EQ (kernels[build].vecSqrtF64 (gs.data(), gd.data(), len) != 0, negative) << where (build, len, off, 0);
                        for (size_t i = 0; i < n; ++i)
                            EXPECT_TRUE (sameBits (gd.get (i), expected[i]) || (std::isnan (expected[i]) && std::isnan (gd.get (i)))) << "vecSqrtF64 " << where (build, len, off, i) << " of " << x[i] << ": " << gd.get (i) << " vs " << expected[i];
                        EXPECT_TRUE (gd.canariesIntact() && gs.canariesIntact());
                        // In place: the same.
                        Guarded<double> inPlace (n, off);
                        inPlace.fill (x);
                        kernels[build].vecSqrtF64 (inPlace.data(), inPlace.data(), len);
                        for (size_t i = 0; i < n; ++i)
                            EXPECT_TRUE (sameBits (inPlace.get (i), expected[i]) || std::isnan (expected[i])) << "in place " << where (build, len, off, i);
                    }
                    {
                        std::mt19937 rng (seed);
                        std::uniform_real_distribution<float> val (-1e4f, 1e4f);
                        std::uniform_int_distribution<int> pick (0, 29);
                        std::vector<float> z (2 * n);
                        for (auto& v : z)
                        {
                            const int p = pick (rng);
                            // These steer the block choice: 1e-22 has a square below the normal
                            // floats, and half of 4e19 squared is 4e38, beyond the float maximum
                            // of about 3.4e38, so q becomes infinite.
                            const float specials[] = { 0.0f, -0.0f, 1e-22f, fInf, fNaN, 4e19f };
                            v = p < 6 ? specials[p] : val (rng);
                        }
                        Guarded<float> gs (2 * n, srcOff), gd (2 * n, off);
                        gs.fill (z);
                        kernels[build].cplxSqrt (gs.data(), gd.data(), len);
                        const auto expected = modelCplxSqrt (build, z, gd.address());
                        for (size_t i = 0; i < 2 * n; ++i)
                            EXPECT_TRUE (sameBits (gd.get (i), expected[i]) || (std::isnan (expected[i]) && std::isnan (gd.get (i)))) << "cplxSqrt " << where (build, len, off, i / 2) << " of " << z[i & ~size_t (1)] << " + " << z[i | 1] << "i";
                        EXPECT_TRUE (gd.canariesIntact());
                        Guarded<float> inPlace (2 * n, off);
                        inPlace.fill (z);
                        kernels[build].cplxSqrt (inPlace.data(), inPlace.data(), len);
                        for (size_t i = 0; i < 2 * n; ++i)
                            EXPECT_TRUE (sameBits (inPlace.get (i), expected[i]) || std::isnan (expected[i])) << "in place " << where (build, len, off, i / 2);
                    }
                    {
                        std::mt19937 rng (seed + 5);
                        std::uniform_real_distribution<double> val (-1e6, 1e6);
                        std::vector<double> z (2 * n);
                        for (auto& v : z)
                            v = val (rng);
                        // The third value needs indices 4 and 5, hence more than two complex
                        // values.
                        if (n > 2)
                        {
                            z[0] = 0.0;
                            z[1] = 0.0;
                            // The smallest parts whose halved squares stay normal: no rescaling below.
                            z[4] = 1e-150;
                            z[5] = 0.0;
                        }
                        Guarded<double> gs (2 * n, srcOff), gd (2 * n, off);
                        gs.fill (z);
                        kernels[build].cplxSqrtF64 (gs.data(), gd.data(), len);
                        for (size_t k = 0; k < n; ++k)
                        {
                            // No bit model here: the reference is the long double principal root.
                            // The error of each part is measured against the modulus of the root,
                            // so a small part beside a large one is not held to its own relative
                            // precision. For 0 + 0i the bound is 0 and both parts must be zero.
                            const auto root = std::sqrt (std::complex<long double> (z[2 * k], z[2 * k + 1]));
                            const long double size = std::abs (root);
                            EXPECT_LE (std::fabs (gd.get (2 * k) - root.real()), 1e-15L * size) << "cplxSqrtF64 " << where (build, len, off, k);
                            EXPECT_LE (std::fabs (gd.get (2 * k + 1) - root.imag()), 1e-15L * size) << "cplxSqrtF64 " << where (build, len, off, k);
                        }
                        EXPECT_TRUE (gd.canariesIntact());
                    }
                }
}

TEST (DoubleAndComplexRoots, AccuracyAndSpecialValues)
{
    for (int build = 0; build < 2; ++build)
    {
        const auto& k = kernels[build];
        // Blocks of positive normal values: within 2 units of the correctly rounded root.
        std::mt19937 rng (5);
        std::uniform_real_distribution<double> mantissa (0.5, 1.0);
        // With the mantissa in [0.5, 1) these exponents span the normal range, from 2^-1022 up to
        // just below 2^1024.
        std::uniform_int_distribution<int> exponent (-1021, 1024);
        // The aligned destination leaves no head value, and 4096 is a multiple of 4, so the whole
        // array runs through blocks.
        alignas (16) double x[4096], y[4096];
        for (auto& v : x)
            v = std::ldexp (mantissa (rng), exponent (rng));
        EXPECT_EQ (k.vecSqrtF64 (x, y, 4096), 0);
        for (int i = 0; i < 4096; ++i)
            EXPECT_LE (ulps (y[i], std::sqrt (x[i])), 2) << x[i];
        // 2^-1022 or 0 in a block: every root of the block correctly rounded.
        for (double special : { std::numeric_limits<double>::min(), 0.0 })
        {
            alignas (16) double b[4] = { 3.0, special, 7.0, 1e300 }, r[4];
            EXPECT_EQ (k.vecSqrtF64 (b, r, 4), 0);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (r[i], std::sqrt (b[i]));
        }
        // Lengths 1 and 3 are tail alone, 4 and 8 whole blocks, and 9 two blocks and a tail value,
        // so each special value meets both paths at each position.
        for (int len : { 1, 3, 4, 8, 9 })
            for (int at = 0; at < len; ++at)
            {
                alignas (16) double b[9], r[9];
                for (double special : { dInf, dNaN, -1.0, -0.0, -dInf })
                {
                    for (int i = 0; i < len; ++i)
                        b[i] = 2.0 + i;
                    b[at] = special;
                    const int result = k.vecSqrtF64 (b, r, len);
                    // The flag follows special < 0, which holds for -1 and -infinity but not for
                    // -0 or NaN; -0 must come back as -0.
                    EXPECT_EQ (result != 0, special < 0.0) << special << " at " << at;
                    if (std::isnan (special) || special < 0.0)
                    {
                        EXPECT_TRUE (std::isnan (r[at]));
                    }
                    else
                    {
                        EXPECT_TRUE (sameBits (r[at], special)) << special;
                    }
                    if (special < 0.0)
                    {
                        // SSE gives this quiet NaN with the sign bit set for an invalid operation.
                        EXPECT_EQ (bits (r[at]), 0xFFF8000000000000ull) << "the default NaN";
                    }
                }
            }

        // The caller's controls and invalid flag survive a negative element, with invalid unmasked.
        for (unsigned int csr : { 0x1F80u, 0x1F80u & ~0x80u, 0x1F80u | 0x8040u | 0x6000u })
        {
            // The three settings are the default, the default with the invalid exception unmasked,
            // and one with flush-to-zero, denormals-are-zero and rounding toward zero. With
            // invalid unmasked, a root instruction applied to -1 would trap. The saved state goes
            // back before the expectations, so they run under the normal controls.
            const unsigned int saved = _mm_getcsr();
            _mm_setcsr (csr);
            double b[5] = { -1.0, 4.0, 9.0, -2.0, 16.0 }, r[5];
            const int result = k.vecSqrtF64 (b, r, 5);
            const unsigned int after = _mm_getcsr();
            _mm_setcsr (saved);
            EXPECT_NE (result, 0);
            // The mask ignores the divide-by-zero, overflow, underflow and precision flags. The
            // invalid and denormal flags, the exception masks, the rounding mode and both zero
            // modes must come back unchanged.
            EXPECT_EQ (after & ~0x3Cu, csr & ~0x3Cu) << std::hex << csr << " -> " << after;
        }

        auto croot = [&] (float a, float b, int len, size_t at)
        {
            // Room for ten complex values, the longest length used below. Both arrays are aligned,
            // so the SSE3 build has no head value here and the block rules apply at each position.
            alignas (16) float z[20], r[20];
            for (int i = 0; i < len; ++i)
            {
                z[2 * i] = 5.0f;
                z[2 * i + 1] = 1.0f;
            }
            z[2 * at] = a;
            z[2 * at + 1] = b;
            k.cplxSqrt (z, r, len);
            return std::complex<float> (r[2 * at], r[2 * at + 1]);
        };
        for (int len : { 1, 8, 10 })
            for (size_t at : { size_t (0), size_t (len - 1) })
            {
                auto near = [] (std::complex<float> got, float re, float im)
                {
                    // Relative tolerance for each part. The added 1e-30 allows a tiny residue
                    // where the expected part is 0, since the relative term vanishes there.
                    return std::fabs (got.real() - re) <= 2e-6f * std::fabs (re) + 1e-30f && std::fabs (got.imag() - im) <= 2e-6f * std::fabs (im) + 1e-30f;
                };
                EXPECT_TRUE (near (croot (3.0f, 4.0f, len, at), 2.0f, 1.0f)) << croot (3.0f, 4.0f, len, at);
                EXPECT_TRUE (near (croot (-3.0f, -4.0f, len, at), 1.0f, -2.0f)) << croot (-3.0f, -4.0f, len, at);
                EXPECT_TRUE (sameBits (croot (0.0f, 0.0f, len, at), std::complex<float> (0.0f, 0.0f)));
                EXPECT_TRUE (near (croot (-4.0f, 0.0f, len, at), 0.0f, 2.0f)) << croot (-4.0f, 0.0f, len, at);
                // Half of 1e-20 squared is 2.5e-41, so q = 5e-41 lies below the smallest normal
                // float, about 1.2e-38. SSE4 flushes such a value to zero, while SSE3 turns its
                // block to the exact formula and keeps a positive root.
                const auto tiny = croot (1e-20f, 1e-20f, len, at);
                if (build == 0)
                {
                    EXPECT_EQ (tiny, std::complex<float> (0.0f, 0.0f));
                }
                else
                {
                    EXPECT_TRUE (tiny.real() > 0.0f && tiny.imag() > 0.0f && std::isfinite (tiny.real())) << tiny;
                }
                // -4 - 0i: the SSE4 build compares (-0 is not negative), the SSE3 blocks read the sign bit.
                EXPECT_TRUE (near (croot (-4.0f, -0.0f, len, at), 0.0f, build == 0 ? 2.0f : -2.0f)) << croot (-4.0f, -0.0f, len, at);
                const auto nanPart = croot (fNaN, 1.0f, len, at);
                EXPECT_TRUE (std::isnan (nanPart.real()) && std::isnan (nanPart.imag()));
                // Half of 1e20 squared is 2.5e39, past the float range. Both estimate paths give
                // NaN for the infinite q.
                const auto huge = croot (1e20f, 1e20f, len, at);
                EXPECT_TRUE (std::isnan (huge.real()) && std::isnan (huge.imag())) << "q overflows: " << huge;
            }
        // The SSE3 head value (destination 8 past a 16-byte boundary) is exact IEEE arithmetic.
        if (build == 1)
        {
            // z is aligned, so z + 2 and r + 2 lie 8 bytes past a boundary and the single value is
            // the head.
            alignas (16) float z[6] = { 0, 0, fInf, 0.0f, 0, 0 }, r[6];
            k.cplxSqrt (z + 2, r + 2, 1);
            EXPECT_EQ (r[2], fInf);
            EXPECT_EQ (r[3], 0.0f);
            // q overflows here as in the blocks, but the exact formula gives t = infinity and u =
            // 5e19 / infinity = 0 instead of NaN.
            z[2] = 1e20f;
            z[3] = 1e20f;
            k.cplxSqrt (z + 2, r + 2, 1);
            EXPECT_EQ (r[2], fInf);
            EXPECT_EQ (r[3], 0.0f);
            // The head compares, so -0 is not negative and the imaginary part is +2, where the
            // SSE3 blocks give -2.
            z[2] = -4.0f;
            z[3] = -0.0f;
            k.cplxSqrt (z + 2, r + 2, 1);
            EXPECT_EQ (r[2], 0.0f);
            EXPECT_EQ (r[3], 2.0f);
        }

        // Complex doubles.
        for (int len : { 1, 2, 3, 4, 5, 8 })
            for (int at = 0; at < len; ++at)
            {
                double z[16], r[16];
                for (int i = 0; i < len; ++i)
                {
                    z[2 * i] = 3.0;
                    z[2 * i + 1] = 4.0;
                }
                // For complex doubles both builds compare, so -4 - 0i must give +2i at each
                // position, whether or not it shares a block with ordinary values.
                z[2 * at] = -4.0;
                z[2 * at + 1] = -0.0;
                k.cplxSqrtF64 (z, r, len);
                EXPECT_EQ (r[2 * at], 0.0);
                EXPECT_EQ (r[2 * at + 1], 2.0) << "-0 is not negative";
                for (int i = 0; i < len; ++i)
                    if (i != at)
                    {
                        EXPECT_NEAR (r[2 * i], 2.0, 1e-15);
                    }
            }
        const double three4[2] = { 3.0, 4.0 };
        double r[2];
        k.cplxSqrtF64 (three4, r, 1);
        EXPECT_EQ (r[0], 2.0);
        EXPECT_EQ (r[1], 1.0);
        // A subnormal value beside an ordinary one in a block of 4: no infinite reciprocal.
        const double mixed[8] = { 1e-320, 0.0, 4.0, 0.0, 1e-320, 1e-320, 0.0, -9.0 };
        double m[8];
        k.cplxSqrtF64 (mixed, m, 4);
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE (std::isfinite (m[i])) << i;
        EXPECT_EQ (m[1], 0.0);
    }
}

// ---- integers with scale factor ----------------------------------------------------------------

// Sign of sqrt (x) 2^-s - h / 2, exactly.
int compareHalf (uint64_t x, int s, int64_t h)
{
    using u128 = unsigned __int128;
    // Beyond these factors every comparison with h / 2 <= 65535.5 comes out the same.
    s = s < -20 ? -20 : (s > 40 ? 40 : s);
    // Both sides are doubled and squared, giving 4x against h^2 2^2s without any rounding.
    // Squaring drops the sign of h, so h must not be negative. After the clamp the left side stays
    // below 2^107 and the right below 2^115, so neither shift overflows 128 bits.
    const u128 h2 = u128 (h) * u128 (h);
    const u128 lhs = s <= 0 ? (u128 (x) * 4) << (2 * -s) : u128 (x) * 4;
    const u128 rhs = s <= 0 ? h2 : h2 << (2 * s);
    return lhs < rhs ? -1 : (lhs > rhs ? 1 : 0);
}

// True when r is sqrt (x) 2^-s rounded to nearest even and limited to maximum.
bool isRoundedRoot (uint64_t x, int s, int64_t r, int64_t maximum)
{
    // The maximum also stands for all larger roots, so its lower rounding limit alone is checked.
    if (r == maximum)
        return compareHalf (x, s, 2 * maximum - 1) >= 0;
    // For r = 0 the lower limit would be -1/2, whose square looks like +1/2, so the comparison is
    // skipped and counted as above it.
    const int below = r == 0 ? 1 : compareHalf (x, s, 2 * r - 1);
    const int above = compareHalf (x, s, 2 * r + 1);
    if (below < 0 || above > 0)
        return false;
    // A root exactly on a limit is a tie and needs an even r. For x = 9, s = 1 the root is 1.5: r
    // = 2 compares 36 with 36, a tie with an even r, and passes; r = 1 meets the same tie from
    // below and fails.
    return (below != 0 && above != 0) || r % 2 == 0;
}

// Four picks in ten favour the edges: zero, the upper end, values up to 300 and products up to
// 90000. In a 16-bit Source the larger products wrap, so they may turn negative where it is
// signed.
template <typename Source>
std::vector<Source> integerArguments (size_t n, unsigned seed, int64_t lo, int64_t hi)
{
    std::mt19937_64 rng (seed);
    std::uniform_int_distribution<int64_t> d (lo, hi), small (0, 300);
    std::uniform_int_distribution<int> pick (0, 9);
    std::vector<Source> v (n);
    for (auto& x : v)
    {
        const int p = pick (rng);
        x = Source (p == 0 ? 0 : p == 1 ? hi : p == 2 ? small (rng) : p == 3 ? small (rng) * small (rng) : d (rng));
    }
    return v;
}

// Runs one kernel over lengths, destination offsets and scales and judges each result by
// isRoundedRoot instead of a second implementation. Negative elements must give 0 and raise the
// returned flag.
template <typename Source, typename Result, typename Kernel>
void sweepIntegerRoot (const char* name, Kernel kernel, int build, int64_t lo, int64_t hi, int64_t maximum, const std::vector<int>& scales)
{
    unsigned seed = 17;
    for (int len : sweepLengths)
        for (size_t off : sweepOffsets)
            for (int s : scales)
            {
                const size_t n = size_t (len);
                const auto x = integerArguments<Source> (n, ++seed, lo, hi);
                Guarded<Source> gs (n, 2);
                Guarded<Result> gd (n, off);
                gs.fill (x);
                bool negative = false;
                int result = 0;
                // Kernels that return void have no negative flag; for them result stays 0 and the
                // check after the loop is compiled out.
                if constexpr (std::is_same_v<decltype (kernel (gs.data(), gd.data(), len, s)), void>)
                    kernel (gs.data(), gd.data(), len, s);
                else
                    result = kernel (gs.data(), gd.data(), len, s);
                for (size_t i = 0; i < n; ++i)
                {
                    const int64_t got = gd.get (i);
                    if (x[i] < 0)
                    {
                        negative = true;
                        EXPECT_EQ (got, 0) << name << " " << where (build, len, off, i);
                    }
                    else
                    {
                        EXPECT_TRUE (isRoundedRoot (uint64_t (x[i]), s, got, maximum)) << name << " sqrt (" << int64_t (x[i]) << ") scale " << s << " gave " << got << " " << where (build, len, off, i);
                    }
                }
                if constexpr (! std::is_same_v<decltype (kernel (gs.data(), gd.data(), len, s)), void>)
                {
                    EXPECT_EQ (result != 0, negative) << name << " " << where (build, len, off, 0);
                }
                EXPECT_TRUE (gd.canariesIntact()) << name << " " << where (build, len, off, 0);
            }
}

TEST (ScaledIntegerRoots, EveryLengthOffsetAndScaleIsTheRoundedRoot)
{
    // Each list runs past the factor where even the largest root rounds to 0. For 32-bit sources
    // the top root is about 46341: at 16 it is 0.71 and rounds to 1, at 17 it is 0.35 and gives 0.
    // The strongly negative factors saturate any nonzero root.
    const std::vector<int> scales16 = { -40, -16, -15, -8, -4, -3, -1, 0, 1, 2, 5, 8, 9, 12 };
    const std::vector<int> scales32 = { -40, -16, -1, 0, 1, 3, 8, 15, 16, 17, 30 };
    const std::vector<int> scales64 = { -40, -1, 0, 1, 8, 16, 31, 32, 33, 60 };
    for (int build = 0; build < 2; ++build)
    {
        const auto& k = kernels[build];
        sweepIntegerRoot<int16_t, int16_t> ("S16", k.sqrtS16, build, -32768, 32767, 32767, scales16);
        sweepIntegerRoot<uint16_t, uint16_t> ("U16", k.sqrtU16, build, 0, 65535, 65535, scales16);
        sweepIntegerRoot<int32_t, int16_t> ("S32", k.sqrtS32, build, INT32_MIN, INT32_MAX, 32767, scales32);
        sweepIntegerRoot<int64_t, int16_t> ("S64", k.sqrtS64, build, INT64_MIN, INT64_MAX, 32767, scales64);
    }
}

TEST (ScaledIntegerRoots, TheListedValues)
{
    for (int build = 0; build < 2; ++build)
    {
        const auto& k = kernels[build];
        auto s16 = [&] (int16_t x, int s, bool negative)
        {
            // Starting from 99 shows that the kernel really stores the zeros, also for negative
            // input.
            int16_t y = 99;
            EXPECT_EQ (k.sqrtS16 (&x, &y, 1, s) != 0, negative) << x;
            return int (y);
        };
        EXPECT_EQ (s16 (32767, 0, false), 181);
        EXPECT_EQ (s16 (0, 0, false), 0);
        EXPECT_EQ (s16 (-1, 0, true), 0);
        EXPECT_EQ (s16 (-32768, 9, true), 0) << "negative with a large factor";
        // 9 and 25 at factor 1 give 1.5 and 2.5, both ties that go to the even 2; 1 gives 0.5, a
        // tie that goes to 0.
        EXPECT_EQ (s16 (9, 1, false), 2);
        EXPECT_EQ (s16 (25, 1, false), 2);
        EXPECT_EQ (s16 (1, 1, false), 0);
        // sqrt (1) * 2^15 = 32768, one past the largest result, so it saturates.
        EXPECT_EQ (s16 (1, -15, false), 32767);
        EXPECT_EQ (s16 (1, -16, false), 32767);
        EXPECT_EQ (s16 (0, -16, false), 0);
        EXPECT_EQ (s16 (32767, 9, false), 0);
        EXPECT_EQ (s16 (32767, INT32_MIN, false), 32767) << "the smallest factor";
        EXPECT_EQ (s16 (32767, INT32_MAX, false), 0) << "the largest factor";

        alignas (16) uint16_t u[9] = { 1, 2, 3, 65535, 0, 7, 8, 9, 10 }, v[9];
        // The largest source, 65535, gives 255.998 / 512, just under 0.5, so all nine results are
        // 0.
        k.sqrtU16 (u, v, 9, 9);
        for (auto y : v)
            EXPECT_EQ (y, 0);
        // Here any nonzero root is at least 65536 and saturates, while 0 stays 0 whatever the
        // factor.
        k.sqrtU16 (u, v, 9, -16);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ (v[i], u[i] == 0 ? 0 : 65535);
        k.sqrtU16 (nullptr, v, 9, 40); // zeros without reading the source

        auto s32 = [&] (int32_t x, int s)
        {
            int16_t y;
            k.sqrtS32 (&x, &y, 1, s);
            return int (y);
        };
        EXPECT_EQ (s32 (INT32_MAX, 16), 1);
        EXPECT_EQ (s32 (INT32_MAX, 17), 0);
        EXPECT_EQ (s32 (INT32_MAX, -1), 32767);
        // 2^30 has the root 32768, the first whole number that no longer fits a signed 16-bit
        // result.
        EXPECT_EQ (s32 (1073741824, 0), 32767);
        // The first value has the root 32767 exactly, the other two have far larger ones, so
        // saturation must meet the exact maximum without a step.
        int64_t big[3] = { int64_t (32767) * 32767, INT64_MAX, int64_t (1) << 40 };
        int16_t r[3];
        EXPECT_EQ (k.sqrtS64 (big, r, 3, 0), 0);
        for (auto y : r)
            EXPECT_EQ (y, 32767);
        int64_t neg = INT64_MIN;
        EXPECT_NE (k.sqrtS64 (&neg, r, 1, 0), 0);
        EXPECT_EQ (r[0], 0);

        // An aligned destination and 1 to 7 elements: the same results as inside a longer array.
        alignas (16) int16_t src[32], longOut[32], shortOut[16];
        for (int i = 0; i < 32; ++i)
            src[i] = int16_t (i * 1021 - 5000);
        // The sources start at -5000 and turn positive from index 5, so the short runs see
        // negative values before positive ones.
        k.sqrtS16 (src, longOut, 32, -2);
        for (int len = 1; len <= 7; ++len)
        {
            k.sqrtS16 (src, shortOut, len, -2);
            for (int i = 0; i < len; ++i)
                EXPECT_EQ (shortOut[i], longOut[i]) << len << " " << i;
        }

        uint8_t table[256], bytes[301], mapped[320];
        for (int i = 0; i < 256; ++i)
            table[i] = uint8_t (255 - i * 7);
        for (int i = 0; i < 301; ++i)
            bytes[i] = uint8_t (i * 13);
        for (int len : { 1, 2, 3, 4, 5, 7, 9, 300 })
            for (int off = 0; off < 4; ++off)
            {
                // The fill pattern makes a write just before or just after the mapped range
                // visible.
                std::memset (mapped, 0x77, sizeof mapped);
                k.byteTableMap (bytes, mapped + off, len, table);
                for (int i = 0; i < len; ++i)
                    EXPECT_EQ (mapped[off + i], table[bytes[i]]);
                EXPECT_EQ (mapped[off + len], 0x77);
                if (off > 0)
                {
                    EXPECT_EQ (mapped[off - 1], 0x77);
                }
            }
    }
}

// ---- complex 16-bit integers -----------------------------------------------------------------

// The principal root, each part rounded to nearest even and saturated, from long double arithmetic.
std::pair<int, int> exactComplexRoot (int a, int b, int scaleFactor)
{
    // Uses |z| directly: the parts are sqrt ((|z| + a) / 2) and sqrt ((|z| - a) / 2). For -32768 -
    // 32768i, |z| is about 46341 and they are 82.4 and 198.9, giving (82, -199). The fmax keeps
    // rounding from putting a negative number under the root.
    const long double magnitude = std::sqrt ((long double) a * a + (long double) b * b);
    const long double f = std::ldexp (1.0L, -scaleFactor);
    auto sat = [] (long double v) { return int (std::nearbyint (std::fmax (-32768.0L, std::fmin (32767.0L, v)))); };
    const long double re = std::sqrt ((magnitude + a) / 2) * f, im = std::sqrt (std::fmax (0.0L, magnitude - a) / 2) * f;
    // The sign is applied before saturation, so a large negative imaginary part stops at -32768
    // while a positive one stops at 32767.
    return { sat (re), sat (b < 0 ? -im : im) };
}

TEST (ComplexInt16Roots, EveryLengthAndOffsetMatchesTheExactRoots)
{
    unsigned seed = 3;
    const int scales[] = { -40, -20, -8, -1, 0, 1, 2, 5, 9, 20 };
    for (int build = 0; build < 2; ++build)
        for (int len : sweepLengths)
            for (size_t off : sweepOffsets)
            {
                const size_t n = size_t (len);
                // One scale per combination, taken in turn through the seed, which keeps the sweep
                // short while all ten factors come round.
                const int scale = scales[++seed % 10];
                const auto v32 = integerArguments<int32_t> (2 * n, seed, -32768, 32767);
                std::vector<int16_t> z (v32.begin(), v32.end());
                Guarded<int16_t> gs (2 * n, 2), unscaled (2 * n, off), halfSum (2 * n, off), quotient (2 * n, off);
                gs.fill (z);
                kernels[build].cplxSqrtS16 (gs.data(), unscaled.data(), len);
                kernels[build].cplxSqrtS16Scaled (gs.data(), halfSum.data(), len, scale);
                kernels[build].cplxSqrtS16Quotient (gs.data(), quotient.data(), len, scale);
                for (size_t i = 0; i < n; ++i)
                {
                    const auto e0 = exactComplexRoot (z[2 * i], z[2 * i + 1], 0);
                    const auto e = exactComplexRoot (z[2 * i], z[2 * i + 1], scale);
                    const auto at = where (build, len, off, i) + " of " + std::to_string (z[2 * i]) + " + " + std::to_string (z[2 * i + 1]) + "i";
                    EXPECT_EQ (unscaled.get (2 * i), e0.first) << at;
                    EXPECT_EQ (unscaled.get (2 * i + 1), e0.second) << at;
                    EXPECT_EQ (halfSum.get (2 * i), e.first) << at << " scale " << scale;
                    EXPECT_EQ (halfSum.get (2 * i + 1), e.second) << at << " scale " << scale;
                    // The quotient kernel is checked against the half-sum kernel, whose results
                    // have just been compared with the exact root.
                    EXPECT_EQ (quotient.get (2 * i), halfSum.get (2 * i)) << at << " scale " << scale;
                    EXPECT_EQ (quotient.get (2 * i + 1), halfSum.get (2 * i + 1)) << at << " scale " << scale;
                }
                EXPECT_TRUE (unscaled.canariesIntact() && halfSum.canariesIntact() && quotient.canariesIntact());
                // In place.
                Guarded<int16_t> inPlace (2 * n, off);
                inPlace.fill (z);
                kernels[build].cplxSqrtS16 (inPlace.data(), inPlace.data(), len);
                for (size_t i = 0; i < 2 * n; ++i)
                    EXPECT_EQ (inPlace.get (i), unscaled.get (i)) << "in place " << where (build, len, off, i / 2);
            }
}

TEST (ComplexInt16Roots, AGridOfEveryMagnitudeAndTheListedValues)
{
    for (int build = 0; build < 2; ++build)
    {
        const auto& k = kernels[build];
        // A grid over the whole range, corners included, unscaled.
        std::vector<int16_t> z;
        // 255 steps of 257 land exactly on 32767, but steps of 263 end at 32719, so the list of
        // edge values below adds the remaining corners and the values around zero.
        for (int a = -32768; a <= 32767; a += 257)
            for (int b = -32768; b <= 32767; b += 263)
            {
                z.push_back (int16_t (a));
                z.push_back (int16_t (b));
            }
        for (int a : { -32768, -32767, -1, 0, 1, 32767 })
            for (int b : { -32768, -32767, -1, 0, 1, 32767 })
            {
                z.push_back (int16_t (a));
                z.push_back (int16_t (b));
            }
        std::vector<int16_t> r (z.size()), rs (z.size());
        const int n = int (z.size() / 2);
        k.cplxSqrtS16 (z.data(), r.data(), n);
        k.cplxSqrtS16Scaled (z.data(), rs.data(), n, 0);
        for (int i = 0; i < n; ++i)
        {
            const auto e = exactComplexRoot (z[size_t (2 * i)], z[size_t (2 * i + 1)], 0);
            // ASSERT stops at the first mismatch; the grid holds 64036 values and a broken kernel
            // would otherwise flood the output.
            ASSERT_EQ (r[size_t (2 * i)], e.first) << z[size_t (2 * i)] << " + " << z[size_t (2 * i + 1)] << "i";
            ASSERT_EQ (r[size_t (2 * i + 1)], e.second) << z[size_t (2 * i)] << " + " << z[size_t (2 * i + 1)] << "i";
            ASSERT_EQ (rs[size_t (2 * i)], e.first);
            ASSERT_EQ (rs[size_t (2 * i + 1)], e.second);
        }

        // Returns the scaled kernel's result after requiring the quotient kernel to agree, and the
        // unscaled one as well when s is 0, so each listed value checks all the kernels that
        // apply.
        auto all = [&] (int16_t a, int16_t b, int s)
        {
            const int16_t src[2] = { a, b };
            int16_t x[2], y[2], w[2];
            k.cplxSqrtS16Scaled (src, x, 1, s);
            k.cplxSqrtS16Quotient (src, y, 1, s);
            EXPECT_EQ (x[0], y[0]);
            EXPECT_EQ (x[1], y[1]);
            if (s == 0)
            {
                k.cplxSqrtS16 (src, w, 1);
                EXPECT_EQ (x[0], w[0]);
                EXPECT_EQ (x[1], w[1]);
            }
            return std::pair<int, int> (x[0], x[1]);
        };
        using P = std::pair<int, int>;
        EXPECT_EQ (all (3, 4, 0), P (2, 1));
        EXPECT_EQ (all (-3, -4, 0), P (1, -2));
        EXPECT_EQ (all (-4, 0, 0), P (0, 2));
        // The root of -i is 0.707 - 0.707i, and both parts round away from zero to 1 and -1.
        EXPECT_EQ (all (0, -1, 0), P (1, -1));
        EXPECT_EQ (all (-32768, -32768, 0), P (82, -199));
        EXPECT_EQ (all (0, 0, 0), P (0, 0));
        EXPECT_EQ (all (1, 0, 0), P (1, 0));
        EXPECT_EQ (all (0, 1, 0), P (1, 1));
        // The root 2 + i is halved to 1 + 0.5i, and the tie at 0.5 goes to the even 0.
        EXPECT_EQ (all (3, 4, 1), P (1, 0));
        EXPECT_EQ (all (3, 4, -20), P (32767, 32767));
        EXPECT_EQ (all (3, -4, -40), P (32767, -32768));
        EXPECT_EQ (all (-3, -4, -40), P (32767, -32768));
        EXPECT_EQ (all (3, 4, INT32_MIN), P (32767, 32767)) << "the smallest factor";
        EXPECT_EQ (all (32767, 32767, INT32_MAX), P (0, 0)) << "the largest factor";
        // Zero must stay zero at a factor that saturates any nonzero part.
        EXPECT_EQ (all (0, 0, -40), P (0, 0));
    }
}
} // namespace
