#include "KernelTestSupport.h"

#include <cmath>
#include <limits>
#include <random>

// Division and square root: the special values of every build, bit for bit, wherever they stand in
// the array (head, vector part, tail); the warnings after every element was written; the caller's
// floating-point environment around the square root.
namespace
{
using namespace kerneltest;

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t quietNaN = 0x7fc00000u;

// Positions that land in the head, the middle of a vector pass and the tail of a 37-element array,
// whose storage starts 4 bytes past a 32-byte boundary.
const int positions[] = { 0, 1, 8, 17, 30, 36 };
constexpr int arrayLength = 37;

struct DivCase
{
    const char* name;
    float dividend, divisor;
    uint32_t expected; // bit pattern; quietNaN for the zero-divisor NaN; 0xffffffff: any NaN
    int status;
};

TEST (DivisionKernels, SpecialValuesInEveryPosition)
{
    const DivCase cases[] = {
        { "-1 / -0", -1.0f, -0.0f, 0xff800000u, 6 },
        { "5 / +0", 5.0f, 0.0f, 0x7f800000u, 6 },
        { "-5 / +0", -5.0f, 0.0f, 0xff800000u, 6 },
        { "inf / 0", inf, 0.0f, 0x7f800000u, 6 },
        // The SSE builds ignore the zero's sign; the AVX build gives the dividend's sign: the same here.
        { "5 / -0", 5.0f, -0.0f, 0x7f800000u, 6 },
        { "0 / 0", 0.0f, 0.0f, quietNaN, 6 },
        { "-0 / 0", -0.0f, 0.0f, quietNaN, 6 },
        { "NaN / 0", nan, 0.0f, quietNaN, 6 },
        { "5 / inf", 5.0f, inf, 0xffffffffu, 0 }, // the estimate formula gives NaN, not 0
        { "0 / 5", 0.0f, 5.0f, 0x00000000u, 0 },
        { "-0 / 5", -0.0f, 5.0f, 0x80000000u, 0 },
        { "NaN / 2", nan, 2.0f, 0xffffffffu, 0 },
    };
    for (const auto& build : builds)
        for (const auto& c : cases)
            for (int at : positions)
            {
                GuardedArray divisor (arrayLength, 4), dividend (arrayLength, 4);
                for (size_t i = 0; i < size_t (arrayLength); ++i)
                {
                    divisor.set (i, 2.0f);
                    dividend.set (i, float (i) + 1.0f);
                }
                divisor.set (size_t (at), c.divisor);
                dividend.set (size_t (at), c.dividend);
                const auto where = std::string (build.name) + " " + c.name + " at " + std::to_string (at);

                EXPECT_EQ (build.kernels->vecDiv (divisor.data(), dividend.data(), arrayLength), c.status) << where;
                const auto q = bitsOf (dividend.get (size_t (at)));
                if (c.expected == 0xffffffffu)
                    EXPECT_TRUE (std::isnan (dividend.get (size_t (at)))) << where;
                else
                    EXPECT_EQ (q, c.expected) << where << std::hex << ": got 0x" << q;
                // Every other quotient is written, exactly or within the estimate's 2 units.
                for (size_t i = 0; i < size_t (arrayLength); ++i)
                {
                    if (int (i) == at)
                        continue;
                    EXPECT_LE (ulpDistance (dividend.get (i), (float (i) + 1.0f) / 2.0f), 2) << where << " i=" << i;
                }
                EXPECT_TRUE (dividend.canariesIntact() && divisor.canariesIntact()) << where;
            }
}

// 0/0 never yields a signalling NaN (exponent all ones, quiet bit clear) in any build.
TEST (DivisionKernels, ZeroOverZeroIsTheSameQuietNaNInEveryBuild)
{
    for (const auto& build : builds)
        for (int n : { 1, 3, 8, 9, 16, 40 })
        {
            std::vector<float> divisor (size_t (n), 0.0f), dividend (size_t (n), 0.0f);
            EXPECT_EQ (build.kernels->vecDiv (divisor.data(), dividend.data(), n), 6) << build.name;
            for (auto q : dividend)
                EXPECT_EQ (bitsOf (q), quietNaN) << build.name << " n=" << n;
        }
}

// The SSE kernels behind the entries, called directly: out of place equals in place, and the
// constant-dividend kernel divides its scalar.
TEST (DivisionKernels, SseKernelsOutOfPlaceAndConstantDividend)
{
    using tavrin::kernels::vecDivConstByVec_SSE3;
    using tavrin::kernels::vecDivConstByVec_SSE4;
    using tavrin::kernels::vecDivKernel_SSE3;
    using tavrin::kernels::vecDivKernel_SSE4;
    const struct
    {
        const char* name;
        int (*divide) (const float*, const float*, float*, int);
        int (*divideConstant) (const float*, const float*, float*, int);
    } kernels[] = { { "SSE4", vecDivKernel_SSE4, vecDivConstByVec_SSE4 }, { "SSE3", vecDivKernel_SSE3, vecDivConstByVec_SSE3 } };
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> d (0.5f, 3.0f);
    for (const auto& k : kernels)
        for (int n : { 1, 2, 3, 5, 8, 13, 16, 33, 100 })
            for (size_t offset : { size_t (0), size_t (4), size_t (8), size_t (1) })
            {
                GuardedArray divisor (n, offset), dividend (n, (offset + 4) % 16), dst (n, offset), inPlace (n, offset);
                for (size_t i = 0; i < size_t (n); ++i)
                {
                    divisor.set (i, d (rng));
                    dividend.set (i, d (rng));
                    inPlace.set (i, dividend.get (i));
                }
                if (n > 9)
                    divisor.set (9, 0.0f); // a zero in a body block: the whole block exactly
                const auto expectedFlag = n > 9 ? 1 : 0;
                EXPECT_EQ (k.divide (divisor.data(), dividend.data(), dst.data(), n), expectedFlag) << k.name;
                EXPECT_EQ (k.divide (divisor.data(), inPlace.data(), inPlace.data(), n), expectedFlag) << k.name;
                for (size_t i = 0; i < size_t (n); ++i)
                {
                    EXPECT_EQ (bitsOf (dst.get (i)), bitsOf (inPlace.get (i))) << k.name << " n=" << n << " i=" << i;
                    EXPECT_LE (ulpDistance (dst.get (i), dividend.get (i) / divisor.get (i)), 2) << k.name << " i=" << i;
                }

                const float value = -3.0f;
                EXPECT_EQ (k.divideConstant (divisor.data(), &value, dst.data(), n), expectedFlag) << k.name;
                for (size_t i = 0; i < size_t (n); ++i)
                    EXPECT_LE (ulpDistance (dst.get (i), value / divisor.get (i)), 2) << k.name << " const i=" << i;
                EXPECT_TRUE (dst.canariesIntact() && inPlace.canariesIntact()) << k.name;
            }
}

TEST (SquareRootKernels, SpecialValuesInEveryPosition)
{
    struct Case
    {
        const char* name;
        float in;
        uint32_t expected; // 0xffffffff: any NaN
        int status;
    };
    const Case cases[] = {
        { "-0", -0.0f, 0x80000000u, 0 },
        { "+0", 0.0f, 0x00000000u, 0 },
        { "-1", -1.0f, 0xffffffffu, 3 },
        { "-inf", -inf, 0xffffffffu, 3 },
        { "+inf", inf, 0x7f800000u, 0 },
        { "NaN", nan, 0xffffffffu, 0 },
        { "negative NaN", fromBits (0xffc00000u), 0xffffffffu, 0 },
    };
    for (const auto& build : builds)
        for (const auto& c : cases)
            for (int at : positions)
            {
                GuardedArray x (arrayLength, 4);
                for (size_t i = 0; i < size_t (arrayLength); ++i)
                    x.set (i, float (i) + 2.0f);
                x.set (size_t (at), c.in);
                const auto where = std::string (build.name) + " " + c.name + " at " + std::to_string (at);
                EXPECT_EQ (build.kernels->vecSqrt (x.data(), arrayLength), c.status) << where;
                if (c.expected == 0xffffffffu)
                    EXPECT_TRUE (std::isnan (x.get (size_t (at)))) << where;
                else
                    EXPECT_EQ (bitsOf (x.get (size_t (at))), c.expected) << where;
                for (size_t i = 0; i < size_t (arrayLength); ++i)
                {
                    if (int (i) == at)
                        continue;
                    EXPECT_LE (ulpDistance (x.get (i), float (std::sqrt (double (i) + 2.0))), 4) << where << " i=" << i;
                }
                EXPECT_TRUE (x.canariesIntact()) << where;
            }
}

// [-0, -1, 4] gives [-0, NaN, 2] and warning 3.
TEST (SquareRootKernels, NegativeZeroNegativeAndFour)
{
    for (const auto& build : builds)
    {
        float x[3] = { -0.0f, -1.0f, 4.0f };
        EXPECT_EQ (build.kernels->vecSqrt (x, 3), 3) << build.name;
        EXPECT_EQ (bitsOf (x[0]), 0x80000000u) << build.name;
        EXPECT_TRUE (std::isnan (x[1])) << build.name;
        EXPECT_EQ (x[2], 2.0f) << build.name;
    }
}

// Positive subnormals get their square roots in every position (the estimate takes them for zero, so
// their block is computed exactly); under denormals-are-zero they count as zero.
TEST (SquareRootKernels, Subnormals)
{
    for (const auto& build : builds)
        for (unsigned int mxcsr : { defaultMxcsr, defaultMxcsr | denormalsAreZero | flushToZero })
        {
            const ScopedMxcsr environment (mxcsr);
            std::vector<float> x (70);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = fromBits (uint32_t (1 + 997 * i) & 0x7fffffu);
            auto roots = x;
            EXPECT_EQ (build.kernels->vecSqrt (roots.data(), int (roots.size())), 0) << build.name;
            for (size_t i = 0; i < x.size(); ++i)
            {
                const auto expected = (mxcsr & denormalsAreZero) ? 0.0f : float (std::sqrt (double (x[i])));
                EXPECT_EQ (roots[i], expected) << build.name << " i=" << i << " mxcsr=" << std::hex << mxcsr;
            }
        }
}

// The caller's masks, rounding, flush-to-zero and denormals-are-zero come back, and so do its invalid
// and divide-by-zero flags; with the invalid exception unmasked a negative element does not trap.
TEST (SquareRootKernels, CallersFloatingPointEnvironmentSurvives)
{
    const unsigned int environments[] = {
        defaultMxcsr,
        defaultMxcsr | flushToZero | denormalsAreZero,
        (defaultMxcsr & ~0x0080u) | 0x2000u, // invalid unmasked, round down
        (defaultMxcsr & ~0x0280u) | 0x0001u, // invalid and divide-by-zero unmasked, invalid flag already set
    };
    for (const auto& build : builds)
        for (auto caller : environments)
            for (int n : { 1, 5, 40, 100 })
            {
                std::vector<float> x (static_cast<size_t> (n));
                for (size_t i = 0; i < x.size(); ++i)
                    x[i] = i % 3 == 1 ? -float (i) : float (i);
                const ScopedMxcsr environment (caller);
                const auto status = build.kernels->vecSqrt (x.data(), n);
                const auto after = _mm_getcsr();
                _mm_setcsr (defaultMxcsr);
                EXPECT_EQ (status, n > 1 ? 3 : 0) << build.name;
                EXPECT_EQ (after & mxcsrControls, caller & mxcsrControls) << build.name << std::hex << " caller 0x" << caller;
                EXPECT_EQ (after & 0x05u, caller & 0x05u) << build.name << " invalid / divide-by-zero flags";
            }
}
} // namespace
